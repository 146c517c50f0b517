// The screen toolkit's shared objects: the drawn buttons and the bar-graph boxes that the controller
// screens load when they build.
#pragma once

// Builds the shared buttons and bar-graph boxes; called once at start-up.
void InitScreenToolkitGlobals();
