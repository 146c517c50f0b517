// The working copy of the node configuration as the settings screens compare it on leaving.
#pragma once

// The value of entry `cfgIdx` of MEMBLK_SCR_NODE_CONFIG in the user units of register `reg`, or
// K_NO_VALUE when the working copy does not hold it.
int ScrCfgUserValue(int cfgIdx, int reg);
