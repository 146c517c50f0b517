// Stand-in until the relax-timer screens bring the full display: it keeps only the freeswing level's
// read and its value text, which the sleep timer screen steps from.
#include "screenkit/CSRC_SigSumStub.h"

#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"

namespace {
constexpr int kFreeswingReg = 125;
int gLevel = 0;
} // namespace

int Manage_ElbowCtrlSigSumDisplay(int code, int labelKind, BUTTON* threshAdjust, BUTTON* displayField) {
    (void)labelKind;
    if (threshAdjust == nullptr || displayField == nullptr) return -2;
    if (code == K_WIDGET_BUILD) return 1;
    if (code != K_WIDGET_UPDATE) return gLevel;
    int level = 0;
    if (GLBL_ScreenCalls.AccessScaledRegister('R', &level, 0, kFreeswingReg, K_SCREEN_WRITE_POLLS,
                                              K_SCREEN_WRITE_TRIES) != 1)
        return -2;
    gLevel = level;
    ShowButtonRegValue(displayField, level, kFreeswingReg, 0, 2);
    return level;
}
