// The relax timer screens: how long the inputs must stay quiet before the user counts as relaxed, on the
// hand/wrist controller (1100) and on the elbow (11100, with the freeswing level).
#pragma once

struct BUTTON;

constexpr int K_SCREEN_ID_RELAX_TIMER = 1100;
constexpr int K_SCREEN_ID_ELBOW_RELAX_TIMER = 11100;

// One step each: the own id to stay, 200, 1200, a press code, -31000 or -2.
int Scrn_RelaxTimerCtrl();
int Scrn_ElbowRelaxTimerCtrl();
// Screen 1100's own control buttons (8), made at its first build; null before.
BUTTON** RelaxTimerCtrlButtons();
// Tests and a new connection: every screen starts again from its first state.
void ResetRelaxTimerScreens();
// Back to the state at program start: the above, and the screens' own buttons dropped.
void RelaxTimerScreensResetState();
