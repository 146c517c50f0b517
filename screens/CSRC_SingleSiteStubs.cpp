#include "screens/CSRC_SingleSiteStubs.h"

#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"

namespace {
// Builds and updates succeed; every key is passed on.
int WidgetResult(int code) {
    return code == K_SCRN_BUILD || code == K_SCRN_RUNNING ? 1 : K_KEY_PASSED_ON;
}
} // namespace

int DeadZoneToggle(BUTTON*, int code, int, int) {
    return WidgetResult(code);
}

int AltDirToggle(BUTTON*, int code, int, int) {
    return WidgetResult(code);
}

int AltDirTogglePair(BUTTON*, BUTTON*, int code, int, int, int) {
    return WidgetResult(code);
}

ON_OFF_LOOKS OnOffLooksOf(const BUTTON* button) {
    ON_OFF_LOOKS looks;
    if (button) looks = {button->BackColor0, button->btext_color, button->BackColor1, button->btext_color2};
    return looks;
}

void BuildLockOverrideBtn(LOCK_OVERRIDE_BTN& w, const BUTTON* button) {
    w = LOCK_OVERRIDE_BTN{};
    w.looks = OnOffLooksOf(button);
}

int UpdateLockOverrideBtn(LOCK_OVERRIDE_BTN&, BUTTON*) {
    return 1;
}

int KeyLockOverrideBtn(LOCK_OVERRIDE_BTN&, int) {
    return 0;
}

int UpdateAfterBrakingBtn(BUTTON*, const ON_OFF_LOOKS&) {
    return 1;
}

int KeyAfterBrakingBtn(int) {
    return 0;
}
