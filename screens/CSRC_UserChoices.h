// The user choices screens: the yes/no options of the active controller (motor polarities, the ways an
// auto-calibration may start, grip force sensor mode, wrist control and, in the combined arm, the
// hand/elbow coordination, the wrist scheme and the elbow lock options), the motor that the single input
// drives and the elbow lock; the hand/wrist screen (400) and the elbow screen (10400).
#pragma once

struct BUTTON;

constexpr int K_SCREEN_ID_USER_CHOICES = 400;
constexpr int K_SCREEN_ID_ELBOW_USER_CHOICES = 10400;
constexpr int K_KEY_ALT_A = 0x1E00;

// -32767: one step (the own id to stay, the chosen target, 1200 to offer storing first, 200 or -2); any
// other value becomes the return target, the screen is reset and -31000 comes back.
int Scrn_ManageAllSwitchCtrlBtns(int arg);
int Scrn_ManageAllElbowSwitchCtrlBtns(int arg);

// The hand/wrist screen's refresh of its buttons, one phase of eight at a time up to its next request or
// update. 1, or -2 when the motor selection of the single input cannot be read.
int CycleHwChoiceFlagBtns(BUTTON** buttons);
// The elbow screen's three flag buttons and its lock button. 0, or -2 when the lock state cannot be read.
int RefreshElbowChoiceBtns(BUTTON** buttons);

// Tests: the screens' static state back to the start of a program run.
void ResetUserChoicesScreens();

// Back to the state at program start: the above, and the elbow screen's buttons dropped.
void UserChoicesResetState();
