// The single-site sleep timer screens: the hand/wrist controller's (1310, hand and wrist sleep times) and
// the elbow controller's (11310, sleep time and freeswing level), each with the time running out.
#pragma once

constexpr int K_SCREEN_ID_SLEEP_TIMER = 1310;
constexpr int K_SCREEN_ID_ELBOW_SLEEP_TIMER = 11310;

int Scrn_SnglChanSleepTimerCtrl();
int Scrn_ElbowSnglChanSleepTimerCtrl();
// Hands a return target to a screen, which then starts afresh (-31000).
int Scrn_SnglChanSleepTimerCtrl(int arg);
int Scrn_ElbowSnglChanSleepTimerCtrl(int arg);

// Tests: both screens start afresh.
void ResetSleepTimerScreens();

// Back to the state at program start: the above, and the hand screen's flag button dropped.
void SleepTimersResetState();
