// The simulated controller's state as a whole: one call puts its globals back as they are when the
// program starts.
#pragma once

// The file packs and blocks it made are forgotten, not freed: the runtime's reset frees every block.
void SimResetState();
