// Placeholder until the control-mode routines are built: no calibration ever runs.
#include "link/CSRC_CtrlModes.h"

int ReadAutoCalStatus(int mode) {
    return 1;
}
