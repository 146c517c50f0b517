// The runtime layer's state as a whole: one call puts its globals back as they are when the program
// starts.
#pragma once

// Frees every tracked block, as the program end does: the higher layers' resets come first, let go of what
// their blocks hold and drop their pointers to them.
void RuntimeResetState();
