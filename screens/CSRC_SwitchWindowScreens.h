// The dual-site switch window screens: the co-contraction switch of the hand/wrist controller (1000)
// and the elbow's lock and unlock by co-contraction (11000): the switch window, the target rates of both
// inputs, the lock time, with live bars of what the controller measures.
#pragma once

constexpr int K_SCREEN_ID_SW_WINDOW = 1000;
constexpr int K_SCREEN_ID_ELBOW_SW_WINDOW = 11000;

// One step each: the own id to stay, 200, 1200, a press code, -31000 or -2.
int Scrn_SwWindowCtl();
int Scrn_ElbowSwWindowCtl();
// Tests and a new connection: every screen starts again from its first state.
void ResetSwitchWindowScreens();
