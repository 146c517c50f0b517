// The set-up wizard's navigator and the control-mode validity check.
#pragma once

constexpr int K_WIZNAV_STAY = -4004;

// Stepped by the scheduler's wizard states: -2013 resets, -2000 steps.
int RunCfgWizardNavigator(int code, int controller, int next);
// 1 when the active controller's mode is supported, -2 otherwise.
int EnforceControlModeValidity(int switchAndVerify);
