// The check that the active controller runs a control mode it supports, made on connecting and before the
// screens that depend on the mode.
#pragma once

// 1 when the active controller's mode is supported (or was switched to mode 6 and, with switchAndVerify
// 1, verified), -2 otherwise.
int EnforceControlModeValidity(int switchAndVerify);
