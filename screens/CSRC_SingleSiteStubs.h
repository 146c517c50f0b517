// Stand-ins for widgets that are being built elsewhere and that the single-site screens embed: the
// elbow's lock override and after-braking buttons. Each does the least that lets the screens run; this
// file goes when the real widgets arrive, and the screens then include their header instead.
#pragma once

struct BUTTON;

struct ON_OFF_LOOKS {
    int backOff = -32767, textOff = -32767, backOn = -32767, textOn = -32767;
};
struct LOCK_OVERRIDE_BTN {
    int counter = 0;
    int shown = -32767;
    ON_OFF_LOOKS looks{};
};
ON_OFF_LOOKS OnOffLooksOf(const BUTTON* button);
void BuildLockOverrideBtn(LOCK_OVERRIDE_BTN& w, const BUTTON* button);
int UpdateLockOverrideBtn(LOCK_OVERRIDE_BTN& w, BUTTON* button);
int KeyLockOverrideBtn(LOCK_OVERRIDE_BTN& w, int key);
int UpdateAfterBrakingBtn(BUTTON* button, const ON_OFF_LOOKS& looks);
int KeyAfterBrakingBtn(int key);
