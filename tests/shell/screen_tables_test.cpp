// The dispatchers' screen tables lead the auto-calibration and store-and-recall ids to their screens on
// both controller sides, so a settings screen's detour there comes back, and the menu ids to the menus.
#include "shell/CSRC_ScreenDispatch.h"

#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_ForceInputScreens.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_RelaxTimerScreens.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "screens/CSRC_SwitchWindowScreens.h"
#include "screens/CSRC_UserChoices.h"

#include <gtest/gtest.h>

namespace {

// Returns a pointer to a function taking an int and returning int. The scan stops at the first
// entry with a matching id, so a later duplicate is never seen. A null result means either that no
// entry has the id or that the matching entry's step is null.
int (*StepOf(const SCREEN_ROUTINE* table, int count, int id))(int) {
    for (int i = 0; i < count; ++i)
        if (table[i].id == id) return table[i].step;
    return nullptr;
}

// Both tables must hold these two ids under the same number and with the same function, whereas
// the other ids tested here differ between the sides, such as 600 and 10600.
TEST(ScreenTables, IdsTwoHundredAndTwelveHundredRunTheirScreensOnBothSides) {
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 200), &EstablishGlobalAutoCalRefCfg);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 200), &EstablishGlobalAutoCalRefCfg);
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 1200), &Scrn_SaveRecallSettings);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 1200), &Scrn_SaveRecallSettings);
}

// Same first-match scan as StepOf, but for screens that take no argument. The two signatures are
// distinct pointer types, so each expectation has to use the lookup that fits its screen's
// signature.
int (*PlainOf(const SCREEN_ROUTINE* table, int count, int id))() {
    for (int i = 0; i < count; ++i)
        if (table[i].id == id) return table[i].plain;
    return nullptr;
}

TEST(ScreenTables, TheForceSwitchWindowAndRelaxTimerIdsRunTheirScreens) {
    struct ROW {
        bool elbow;
        int id;
        int (*screen)();
    };
    // Elbow ids can't be derived by adding a fixed offset: 1000 pairs with 11000, but 1014 pairs
    // with 11414, so each row spells out its id.
    const ROW rows[] = {
        {false, 1014, Scrn_HW_DualForceSettingsCtl},   {true, 11414, Scrn_ElbowDualForceSettingsCtl},
        {true, 11407, Scrn_ElbowSnglForceServoStgCtl}, {false, 1000, Scrn_SwWindowCtl},
        {true, 11000, Scrn_ElbowSwWindowCtl},          {false, 1100, Scrn_RelaxTimerCtrl},
        {true, 11100, Scrn_ElbowRelaxTimerCtrl},
    };
    for (const auto& r : rows) {
        // All rows share one expectation, so the id is added to the failure message to show which
        // row broke.
        SCOPED_TRACE(r.id);
        // The table and its count must follow the same flag, since a count from the other side
        // could end the scan early or run it past the array.
        const SCREEN_ROUTINE* table = r.elbow ? GLBL_ElbowScreens : GLBL_HwScreens;
        EXPECT_EQ(PlainOf(table, r.elbow ? K_ELBOW_SCREEN_COUNT : K_HW_SCREEN_COUNT, r.id), r.screen);
    }
}

// The two main menus, 500 and 10060, are looked up through plain, and the other ids here through
// step.
TEST(ScreenTables, TheMenuUserChoicesFeedbackAndControlTypeIdsRunTheirScreens) {
    EXPECT_EQ(PlainOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 500), &Scrn_EMG_MainMenu);
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 400), &Scrn_ManageAllSwitchCtrlBtns);
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 410), &Scrn_FeedbackSignalBtns);
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 1400), &Scrn_SelectControlType);
    EXPECT_EQ(PlainOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10060), &Scrn_K9_Elbow_MainMenu);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10400), &Scrn_ManageAllElbowSwitchCtrlBtns);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10410), &Scrn_ElbowFeedbackSignalBtns);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 11400), &Scrn_SelectElbowControlType);
}

TEST(ScreenTables, TheDualSiteEMGIdsRunTheirScreens) {
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 600), &Scrn_EMG_SettingsCtrl);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10600), &Scrn_ElbowEMG_SettingsCtrl);
    // Neither side may offer a step under the other side's id. Null here also covers an entry
    // whose step is unset.
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 10600), nullptr);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 600), nullptr);
}

} // namespace
