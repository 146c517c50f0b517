/*
 * Puts the screens' shared state back to its starting values by calling the reset routine of one
 * screen module after another. Two sets of replaceable calls are assigned directly instead: the
 * connection calls get their defaults first, and both EMG trace calls become null.
 */
#include "screens/CSRC_ScreensState.h"

#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_ForceInputScreens.h"
#include "screens/CSRC_HandFeatures.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_MemBlkDisplays.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_RelaxTimerScreens.h"
#include "screens/CSRC_SingleSiteScreens.h"
#include "screens/CSRC_SleepTimers.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "screens/CSRC_SwitchWindowScreens.h"
#include "screens/CSRC_SystemSettings.h"
#include "screens/CSRC_UserChoices.h"
#include "screens/CSRC_Welcome.h"

// A screen module that keeps state between steps needs its reset in this list, or old values
// outlive the reset.
void ScreensResetState() {
    GLBL_ConnectionCalls = DefaultConnectionCalls();
    AutoCalScreenResetState();
    MainMenusResetState();
    MemBlkDisplaysResetState();
    UserChoicesResetState();
    FeedbackSignalsResetState();
    SleepTimersResetState();
    StoreRecallScreensResetState();
    ResetHandFeatureScreens();
    ResetEMGSettingsScreens();
    ResetForceInputScreens();
    ResetSwitchWindowScreens();
    RelaxTimerScreensResetState();
    ResetSingleSiteScreens();
    GLBL_EmgTraceCalls = {nullptr, nullptr};
    ProgramStartUpResetState();
    SystemSettingsResetState();
    WelcomeResetState();
}
