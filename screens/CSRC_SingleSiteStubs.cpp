/*
 * Copies a button's two colour pairs into an ON_OFF_LOOKS, which keeps its -32767 defaults when
 * the button is null. The update calls answer 1 and the key calls 0, whatever they are given.
 */
#include "screens/CSRC_SingleSiteStubs.h"

#include "screenkit/CSRC_DrawnButtons.h"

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
