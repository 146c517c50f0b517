// The auto-calibration screen (id 200).
#pragma once

// -32767 runs one step and returns the next screen id; any other value is stored as the return target,
// the screen is reset and -31000 comes back.
int EstablishGlobalAutoCalRefCfg(int arg);
