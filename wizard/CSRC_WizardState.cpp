/*
 * Resets the wizard's state in one call, the navigator's before the common part.
 */
#include "wizard/CSRC_WizardState.h"

#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_WizCommon.h"

void WizardResetState() {
    ResetCfgWizNavigatorState();
    WizCommonResetState();
}
