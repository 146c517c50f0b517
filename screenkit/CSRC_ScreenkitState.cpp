/*
 * Puts the drawing, input and widget state that the screens share back to its starting values: the
 * drawing origin and text offset first, then each part's own reset, then the navigation request,
 * the mouse click and the error report.
 */
#include "screenkit/CSRC_ScreenkitState.h"

#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_HandToggles.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "screenkit/CSRC_ScreenStates.h"
#include "screenkit/CSRC_SmallWindows.h"

void ScreenkitResetState() {
    GLBL_DrawOrigin = {80, 60};
    GLBL_TextOffset = {0, 0};
    ScreenGeometryResetState();
    BarGraphBoxesResetState();
    DrawnButtonsResetState();
    ScreenProtocolResetState();
    ScreenWidgetsResetState();
    ElbowWidgetsResetState();
    SettingButtonsResetState();
    ResetHandToggles();
    GLBL_NavRequest = K_NO_VALUE;
    GLBL_MouseClickBtn = K_NO_VALUE;
    GLBL_MouseClickX = K_NO_VALUE;
    GLBL_MouseClickY = K_NO_VALUE;
    // Freed before the pointer is cleared; deleting a null pointer does nothing, so a repeated
    // reset is harmless.
    delete GLBL_RptErr;
    GLBL_RptErr = nullptr;
}
