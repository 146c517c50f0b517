// The storage layer's state as a whole: one call puts its globals back as they are when the program
// starts.
#pragma once

// The hooks that the shell wires into this layer (display-mode keywords, node-configuration context, the
// device-capabilities record) are back to none: wiring them again is the shell's job.
void StorageResetState();
