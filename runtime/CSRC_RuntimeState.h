// The runtime layer's state as a whole: one call puts its globals back as they are when the program
// starts.
#pragma once

// Frees every tracked block, as the program end does: every layer's own reset then drops its pointers.
void RuntimeResetState();
