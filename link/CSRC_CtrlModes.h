// Control-mode classification and transitions.
#pragma once

// Register 121 read fresh (-2018) or from the mirror: 1 when no enabled auto-calibration is running, 0
// while one runs, -2 when the fresh read failed.
int ReadAutoCalStatus(int mode);
