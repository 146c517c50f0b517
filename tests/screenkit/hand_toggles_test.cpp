// The single-site hand toggles over the simulated controller: what they show after the build and after a
// read cycle, which keys they act on, and what they send.
#include "screenkit/DemoWidgetFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_RegisterMap.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_HandToggles.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int K_OWN = 4, K_OTHER = 5;

class HandToggles : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        GLBL_CL2CanDoCtrlModeSwitch = 0;
        ResetHandToggles();
        first_ = GLBL_BUTTONS[K_OWN];
        second_ = GLBL_BUTTONS[K_OTHER];
        for (BUTTON* b : {first_, second_}) {
            InitButtonObject(b, b->id->SIDstr, 100, 100, 24, 60, 2);
            b->Visible = 1;
        }
        second_->TLXploc = 200;
    }
    void TearDown() override {
        ResetHandToggles();
        DemoWidgetTest::TearDown();
    }
    // Firmware whose single-site features date from `date`.
    static void Firmware(uint32_t date) { GLBL_HandDevCaps.SingleSiteControlModeType = date; }
    static std::string Shown(const BUTTON* b) { return ButtonText(b); }

    BUTTON* first_ = nullptr;
    BUTTON* second_ = nullptr;
};

TEST_F(HandToggles, DeadZoneActsOnlyOnAdjustmentKeysWhileItsButtonIsSelected) {
    Firmware(20030200u); // the dead-zone command's firmware
    Hold(K_DEAD_ZONE_REG, 0);
    ASSERT_EQ(DeadZoneToggle(first_, K_WIDGET_BUILD, K_OWN, K_OWN), 1);
    EXPECT_EQ(Shown(first_), "No");

    const struct {
        int key, selected, result;
    } cases[] = {
        {K_KEY_SPACE, K_OTHER, K_KEY_PASSED_ON}, // another button is selected
        {K_KEY_DOWN, K_OWN, K_KEY_PASSED_ON},    // navigation
        {K_KEY_TAB, K_OWN, K_KEY_PASSED_ON},     {0x2D78, K_OWN, K_KEY_PASSED_ON}, // 'x' is no adjustment key
        {K_KEY_F1, K_OWN, K_KEY_PASSED_ON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        GLBL_SimNode.command = 0;
        EXPECT_EQ(DeadZoneToggle(first_, c.key, c.selected, K_OWN), c.result);
        EXPECT_EQ(LastCommand(), 0);
    }

    // Space on the selected toggle sends the opposite of what it shows: on.
    EXPECT_EQ(DeadZoneToggle(first_, K_KEY_SPACE, K_OWN, K_OWN), K_KEY_CONSUMED);
    EXPECT_EQ(LastCommand(), K_CMD_SYSTEM_OP);
    EXPECT_EQ(LastData(2), 'A');
    EXPECT_EQ(LastData(3), 255);
}

TEST_F(HandToggles, AToggleFollowsItsRegisterThroughTheReadCycleAndSendsTheOppositeState) {
    Firmware(20040601u);
    Hold(K_ALT_DIR_FLAGS_REG, 0);
    ASSERT_EQ(AltDirToggle(first_, K_WIDGET_BUILD, K_OTHER, K_OWN), 1);
    EXPECT_EQ(Shown(first_), "No");
    EXPECT_EQ(first_->Highlight, 0);

    Hold(K_ALT_DIR_FLAGS_REG, 255);
    EXPECT_TRUE(RunUntil([&] { AltDirToggle(first_, K_WIDGET_UPDATE, K_OWN, K_OWN); },
                         [&] { return Shown(first_) == "Yes"; }));
    EXPECT_EQ(first_->Highlight, 1);

    // Shown on: Enter switches it off.
    EXPECT_EQ(AltDirToggle(first_, K_KEY_ENTER, K_OWN, K_OWN), K_KEY_CONSUMED);
    EXPECT_EQ(LastCommand(), K_CMD_SYSTEM_OP);
    EXPECT_EQ(LastData(2), 'C');
    EXPECT_EQ(LastData(3), 0);
}

TEST_F(HandToggles, ThePairShowsEachFlagByItsOwnTestAlsoOnSwitchingControllers) {
    Firmware(20040601u);
    const struct {
        int value;
        const char* first;
        const char* second;
    } cases[] = {{0, "No", "No"}, {1, "Yes", "No"}, {255, "No", "Yes"}, {254, "Yes", "Yes"}};
    for (const int switching : {0, 1}) {
        GLBL_CL2CanDoCtrlModeSwitch = switching;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(switching) + " / " + std::to_string(c.value));
            Hold(K_ALT_DIR_FLAGS_REG, c.value);
            ASSERT_EQ(AltDirTogglePair(first_, second_, K_WIDGET_BUILD, K_OWN, K_OWN, K_OTHER), 1);
            EXPECT_EQ(Shown(first_), c.first);
            EXPECT_EQ(Shown(second_), c.second);
        }
    }
}

TEST_F(HandToggles, ThePairSendsTheFlagOfTheSelectedButtonWithTheByteItRead) {
    Firmware(20040601u);
    Hold(K_ALT_DIR_FLAGS_REG, 1); // the first flag on
    ASSERT_EQ(AltDirTogglePair(first_, second_, K_WIDGET_BUILD, K_OWN, K_OWN, K_OTHER), 1);

    // The second flag goes on as well: both.
    EXPECT_EQ(AltDirTogglePair(first_, second_, K_KEY_SPACE, K_OTHER, K_OWN, K_OTHER), K_KEY_CONSUMED);
    EXPECT_TRUE(RunUntil([&] { AltDirTogglePair(first_, second_, K_WIDGET_UPDATE, K_OTHER, K_OWN, K_OTHER); },
                         [&] { return Shown(second_) == "Yes" && Shown(first_) == "Yes"; }));
    EXPECT_EQ(Sim(K_ALT_DIR_FLAGS_REG), 254);

    // Without either button nothing is read, drawn or sent.
    GLBL_SimNode.command = 0;
    for (const int code : {K_WIDGET_BUILD, K_WIDGET_UPDATE, K_KEY_SPACE})
        EXPECT_EQ(AltDirTogglePair(nullptr, nullptr, code, K_OWN, K_OWN, K_OTHER), K_KEY_PASSED_ON);
    EXPECT_EQ(LastCommand(), 0);
}

} // namespace
