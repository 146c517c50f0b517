// The auto-calibration screen (id 200): while an enabled automatic calibration runs in the active
// controller it takes over the picture and shows the gains, outputs and thresholds as the controller
// sets them, for at most 30 s; before it hands back it makes sure the reference configuration set
// belongs to the active controller and control system.
#pragma once

constexpr int K_AUTOCAL_SCREEN_ID = 200;
constexpr unsigned K_AUTOCAL_WAIT_MS = 30000;
constexpr unsigned K_AUTOCAL_FAILURE_SHOWN_MS = 1500;

// -32767 runs one step: 200 while it waits, the return target when it is done, -2 after a failure or
// after a calibration that did not end. Any other value is stored as the return target, the screen is
// reset and -31000 comes back.
int EstablishGlobalAutoCalRefCfg(int arg);

// The displays of the three layouts: -2013 loads their boxes and draws the texts, -2000 redraws the bars
// from the mirror. 0.
int AutoCalSingleEMGDisplay(int code);
int AutoCalSingleForceDisplay(int code);
int AutoCalDualDisplay(int code);

// Back to the state at program start: no wait in progress.
void AutoCalScreenResetState();
