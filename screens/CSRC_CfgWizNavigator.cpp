// Placeholder until the wizard navigator is built: the wizard is passed straight to the connection screen.
#include "screens/CSRC_CfgWizNavigator.h"

int RunCfgWizardNavigator(int code, int controller, int next) {
    return 110;
}
int EnforceControlModeValidity(int switchAndVerify) {
    return 1;
}
