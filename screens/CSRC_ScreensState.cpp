#include "screens/CSRC_ScreensState.h"

#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_SystemSettings.h"
#include "screens/CSRC_Welcome.h"

void ScreensResetState() {
    ProgramStartUpResetState();
    SystemSettingsResetState();
    WelcomeResetState();
}
