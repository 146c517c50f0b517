// The screen toolkit's shared objects: the 36 drawn buttons and the 8 bar-graph boxes that the
// controller screens load from the screen objects file when they build.
#pragma once

// Builds the boxes of GLBL_BGBS (unnamed) and the buttons of GLBL_BUTTONS ("GLBL_BUTTONS_000" ...);
// called once at start-up, later calls change nothing.
void InitScreenToolkitGlobals();
