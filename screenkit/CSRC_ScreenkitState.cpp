#include "screenkit/CSRC_ScreenkitState.h"

#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"

void ScreenkitResetState() {
    GLBL_DrawOrigin = {80, 60};
    GLBL_TextOffset = {0, 0};
    ScreenGeometryResetState();
    BarGraphBoxesResetState();
    DrawnButtonsResetState();
    ScreenProtocolResetState();
}
