// The dispatchers' screen tables lead the auto-calibration and store-and-recall ids to their screens on
// both controller sides, so a settings screen's detour there comes back.
#include "shell/CSRC_ScreenDispatch.h"

#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_StoreRecallScreens.h"

#include <gtest/gtest.h>

namespace {

int (*StepOf(const SCREEN_ROUTINE* table, int count, int id))(int) {
    for (int i = 0; i < count; ++i)
        if (table[i].id == id) return table[i].step;
    return nullptr;
}

TEST(ScreenTables, IdsTwoHundredAndTwelveHundredRunTheirScreensOnBothSides) {
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 200), &EstablishGlobalAutoCalRefCfg);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 200), &EstablishGlobalAutoCalRefCfg);
    EXPECT_EQ(StepOf(GLBL_HwScreens, K_HW_SCREEN_COUNT, 1200), &Scrn_SaveRecallSettings);
    EXPECT_EQ(StepOf(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 1200), &Scrn_SaveRecallSettings);
}

} // namespace
