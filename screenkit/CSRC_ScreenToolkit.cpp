#include "screenkit/CSRC_ScreenToolkit.h"

#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawnButtons.h"

void InitScreenToolkitGlobals() {
    for (BAR_GRAPH_BOX*& box : GLBL_BGBS)
        ConstructBarGraphBox(&box, "");
    AllocButtonArray(&GLBL_BUTTONS, K_GLBL_BUTTONS_COUNT, "GLBL_BUTTONS");
}
