// The dual-site EMG input settings screens: the gain and threshold of each of the two input channels,
// watched against the live signals, the motor power and the animated limb. Id 600 serves the hand/wrist
// controller, id 10600 the elbow controller; one implementation with a table of their differences.
#pragma once

constexpr int K_EMG_SETTINGS_SCREEN_ID = 600;
constexpr int K_ELBOW_EMG_SETTINGS_SCREEN_ID = 10600;
constexpr int K_PRESS_EMG_TRACE = 1001;
constexpr int K_EMG_ADJUST_MESSAGE_MS = 2000;

// -32767 runs one step; any other value is stored as the return target, the screen is reset and -31000
// comes back.
int Scrn_EMG_SettingsCtrl(int arg);
int Scrn_ElbowEMG_SettingsCtrl(int arg);

// The EMG trace window belongs to a higher layer, which installs these (none: nothing happens).
struct EMG_TRACE_CALLS {
    void (*SetEmgGains)(int gainA, int gainB);
    void (*OpenTraceWindows)();
};
extern EMG_TRACE_CALLS GLBL_EmgTraceCalls;

// Tests: both screens start afresh.
void ResetEMGSettingsScreens();
