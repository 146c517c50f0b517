// Placeholder until the installation and display routines are built: the display is never changed.
#include "runtime/CSRC_Install.h"

void RestoreDisplayMode() {}
