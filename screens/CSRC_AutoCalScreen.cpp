// Placeholder until the auto-calibration screen is built: it takes its target and hands back at once.
#include "screens/CSRC_AutoCalScreen.h"

int EstablishGlobalAutoCalRefCfg(int arg) {
    static int target = -31000;
    if (arg != -32767) {
        target = arg;
        return -31000;
    }
    return target;
}
