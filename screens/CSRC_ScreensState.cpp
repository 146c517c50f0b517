#include "screens/CSRC_ScreensState.h"

#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_SystemSettings.h"
#include "screens/CSRC_Welcome.h"

void ScreensResetState() {
    GLBL_ConnectionCalls = DefaultConnectionCalls();
    AutoCalScreenResetState();
    ProgramStartUpResetState();
    SystemSettingsResetState();
    WelcomeResetState();
}
