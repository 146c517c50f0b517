// The storage layer's state as a whole: one call puts its globals back as they are when the program
// starts.
#pragma once

// The hooks that higher layers hand this layer (display-mode keywords, node-configuration context) are
// cleared: those layers install them again in their own reset.
void StorageResetState();
