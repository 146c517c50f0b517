// Placeholder until the wizard common module is built: no click timing is kept.
#include "wizard/CSRC_WizCommon.h"

int WizClickDebounce(int code) {
    return 0;
}
