// The force input settings screens: the gains and thresholds of the two force channels in dual-site
// rate control on the hand/wrist controller (1014) and on the elbow (11414), and the input gain, output
// gain and home threshold of the elbow's single-channel force servo control (11407).
#pragma once

constexpr int K_SCREEN_ID_HW_DUAL_FORCE = 1014;
constexpr int K_SCREEN_ID_ELBOW_DUAL_FORCE = 11414;
constexpr int K_SCREEN_ID_ELBOW_FORCE_SERVO = 11407;

// One step each: the own id to stay, a target id, 1200, 200, -2 or -31000.
int Scrn_HW_DualForceSettingsCtl();
int Scrn_ElbowDualForceSettingsCtl();
int Scrn_ElbowSnglForceServoStgCtl();
// Tests and a new connection: every screen starts again from its first state.
void ResetForceInputScreens();
