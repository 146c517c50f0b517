// Placeholder until the shared screen objects are built: start-up has nothing to prepare yet.
#include "screenkit/CSRC_ScreenToolkit.h"

void InitScreenToolkitGlobals() {}
