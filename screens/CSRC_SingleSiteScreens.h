// The screens of the single-site control modes, where one input channel drives the motor: the input
// settings of the hand/wrist controller (610, also run as 612) and of the elbow (10610, and 11411 in the
// servo mode), and the rate switch threshold screens of the hand/wrist controller (1010) and the elbow
// (11010). Each takes no argument and runs one step per call.
#pragma once

constexpr int K_SCREEN_ID_SNGL_SETTINGS = 610;
constexpr int K_SCREEN_ID_SNGL_SETTINGS_ALT = 612;
constexpr int K_SCREEN_ID_ELBOW_SNGL_SETTINGS = 10610;
constexpr int K_SCREEN_ID_ELBOW_SERVO_SETTINGS = 11411;
constexpr int K_SCREEN_ID_SNGL_RATE_SWITCH = 1010;
constexpr int K_SCREEN_ID_ELBOW_RATE_SWITCH = 11010;

// The refusal while auto-calibration may change the input gain and the threshold.
constexpr const char* K_AUTOCAL_REFUSAL = "TO ADJUST THIS SETTING, AUTO-CAL MUST BE TURNED OFF";

int Scrn_SnglChanEMG_SettingsCtl();
int Scrn_ElbowSnglChanEMG_SettingsCtl();
int Scrn_ElbowSnglEMGServoStgCtl();
int Scrn_SnglChanEMGRateSwThrshCtl();
int Scrn_ElbowSnglChnEMGRateSwThrCtl();

// 1 when the hand/wrist input settings screen (610) found the first alternating-direction flag set in
// register 363 at its last step (its midpoint then stands for the relax-rate threshold), else 0; 0 too
// before that screen has run.
int SnglSiteScreenFirstFlagSet();

// Tests and a new program folder: every screen back to its first entry.
void ResetSingleSiteScreens();
