// The dual-site switch window screens on the simulated controller: the switch window's limits by
// record, the rates and lock times at their limits, the measured values drawn on the scale of the
// settings beside them, the highlight of a rate box over six steps, the fixed navigation of the elbow's
// screen around its after-braking button, the lock override's command, and the elbow's registers read
// from the elbow even after a look at the hand/wrist controller.
#include "screens/SettingsScreensFixture.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "screenkit/CSRC_DrawingLayer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr int K_HOME = 0x4700, K_END = 0x4F00, K_PAGE_UP = 0x4900, K_PLUS = 0x0D2B, K_ENTER = 0x1C0D;
constexpr int K_UP = 0x4800, K_DOWN = 0x5000, K_LEFT = 0x4B00, K_RIGHT = 0x4D00, K_F1 = 0x3B00;
constexpr int K_SHIFT_TAB = 0x0F00, K_TAB = 0x0F09;

// Rows of a two-bar box filled by one channel (0 the left bar, 1 the right), counted up from the bottom
// of the graph area on the picture.
int FilledRows(const BAR_GRAPH_BOX* b, int channel) {
    const int colour = channel == 0 ? b->SigColor : b->SigColor2;
    const QColor fill = QColorFromTColor(ImgPaletteColor(colour));
    const int x = (channel == 0 ? b->TLXgs : b->BRXgs) + GLBL_DrawOrigin.x;
    int rows = 0;
    for (int y = b->BRYgs - 1; y >= b->TLYgs; --y, ++rows)
        if (QColor(MainPicture().pixel(x, y + GLBL_DrawOrigin.y)) != fill) break;
    return rows;
}

int RequestsOf(int reg, size_t from, int command) {
    int n = 0;
    const auto& log = GLBL_SimNode.requests;
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].command == command && log[i].d[0] * 256 + log[i].d[1] == reg) ++n;
    return n;
}

class SwitchWindowScreens : public SettingsScreensTest {
protected:
    void RunHw(int system) {
        Product(system, K_HAND_WRIST_CONTROLLER, 6);
        screen_ = Scrn_SwWindowCtl;
        id_ = 1000;
        ASSERT_EQ(Enter(screen_, id_), id_);
    }
    // Screen 11000, its after-braking button shown or hidden by what the hand/wrist controller reports.
    void RunElbow(bool afterBraking) {
        Product(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 6);
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = 1;
        GLBL_ElbowOldLockScheme = 0;
        GLBL_HandDevCaps.SingleSiteControlModeType = K_SSCM_20030506;
        // Sequential/simultaneous and separate inputs, where either generation of firmware keeps them.
        Sim(184) = afterBraking ? 0x06 : 0x00;
        Sim(351) = afterBraking ? 1 : 0;
        Sim(1) = static_cast<unsigned char>(afterBraking ? (Sim(1) | 1) : (Sim(1) & ~1));
        clock.Advance(2000); // what the mirror holds of them is too old to count
        screen_ = Scrn_ElbowSwWindowCtl;
        id_ = 11000;
        const int r = Enter(screen_, id_);
        for (const auto& b : boxes.boxes)
            ADD_FAILURE() << b.text;
        ASSERT_EQ(r, id_);
    }
    // Selects a button by a click (which presses it too: nothing on a value's "+/-").
    void ClickOn(int index) {
        const BUTTON* b = GLBL_BUTTONS[index];
        Click(K_MOUSE_LEFT, b->TLXploc + b->LRwide / 2, b->TLYploc + b->TBhigh / 2);
        clock.Advance(160);
        screen_();
        ASSERT_EQ(Selected(GLBL_BUTTONS, 12), index);
    }
};

TEST_F(SwitchWindowScreens, TheSwitchWindowStepsWithinTheLimitsOfItsRecord) {
    struct CASE {
        const char* what;
        int system;
        int start, key, expected;
    };
    const CASE cases[] = {
        {"K9 hand/wrist: 5 is its limit", K_CTRL_SYSTEM_OSTREL_ARM_3, 5, K_PLUS, 5},
        {"Vantor Arm: up to 10", K_CTRL_SYSTEM_VANTOR_ARM, 5, K_PLUS, 6},
        {"Home from 1", K_CTRL_SYSTEM_OSTREL_ARM_3, 1, K_HOME, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreens();
        RunHw(c.system);
        Sim(116) = static_cast<unsigned char>(5 * c.start);
        Settle();
        ClickOn(11);
        const size_t from = RequestCount();
        Press(c.key);
        EXPECT_EQ(Sim(116), 5 * c.expected);
        // At the limit the limit is written again.
        EXPECT_EQ(RequestsOf(116, from, 87) + RequestsOf(116, from, 82), 1);
    }
}

TEST_F(SwitchWindowScreens, MeasuredValuesAreDrawnOnTheScaleOfTheSettingsBesideThem) {
    struct CASE {
        const char* what;
        int system;
        int box;
        int measuredReg, measuredRaw; // left bar
        int settingReg, settingUser;  // right bar
        int rows;                     // of each bar
    };
    // Rate boxes: 0-100 over 210 rows; a rate of 255 raw is 100 %. Switch-window box: full scale halved
    // to 50 over 210 rows. Vantor lock box: 0-250 raw over 130 rows.
    const CASE cases[] = {
        {"rate A at its maximum", K_CTRL_SYSTEM_CORLAN_2, 1, 612, 255, 610, 100, 210},
        {"rate B at half", K_CTRL_SYSTEM_CORLAN_2, 2, 613, 128, 611, 50, 105},
        {"switch window 0.25 s", K_CTRL_SYSTEM_CORLAN_2, 0, 127, 25, 116, 5, 105},
        {"Vantor lock delay 0.50 s", K_CTRL_SYSTEM_VANTOR_ARM, 3, 104, 50, 105, 10, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreens();
        RunHw(c.system);
        // The controller's signal models stand still: the values below stay as set.
        SimNodePower(K_SIM_STOP);
        Sim(c.measuredReg) = static_cast<unsigned char>(c.measuredRaw);
        SetUser(c.settingReg, c.settingUser);
        Settle();
        Press(-1);
        Press(-1);
        const BAR_GRAPH_BOX* b = GLBL_BGBS[c.box];
        EXPECT_EQ(FilledRows(b, 0), c.rows) << "measured";
        EXPECT_EQ(FilledRows(b, 1), c.rows) << "setting";
    }
}

TEST_F(SwitchWindowScreens, TargetRatesAndLockTimesStopAtTheirLimits) {
    struct CASE {
        const char* what;
        bool elbow;
        int button, reg, start, key, expected;
    };
    const CASE cases[] = {
        {"rate A 95, Home", false, 9, 610, 95, K_HOME, 100},
        {"rate B 15, End", false, 10, 611, 15, K_END, 0},
        {"lock time 2, End", true, 10, 123, 2, K_END, 2},
        {"lock time 2, Page Up", true, 10, 123, 2, K_PAGE_UP, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreens();
        if (c.elbow)
            RunElbow(false);
        else
            RunHw(K_CTRL_SYSTEM_CORLAN_2);
        SetUser(c.reg, c.start);
        Settle();
        ClickOn(c.button);
        Press(c.key);
        EXPECT_EQ(UserNow(c.reg), c.expected);
    }
}

TEST_F(SwitchWindowScreens, ARateBitSeenOnceHighlightsItsBoxOnThatStepAndTheFiveAfter) {
    RunHw(K_CTRL_SYSTEM_CORLAN_2);
    auto step = [&](bool bit) {
        Sim(120) = static_cast<unsigned char>(bit ? 0x08 : 0x00);
        RegisterMirror[120] = Sim(120);
        clock.Advance(160);
        screen_();
        return GLBL_BGBS[1]->FrameNormColor >= K_BGB_FRAME_MARK; // the highlight frame is on screen
    };
    EXPECT_FALSE(step(false));
    EXPECT_TRUE(step(true));
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(step(false)) << "step " << i << " after";
    EXPECT_FALSE(step(false)) << "the sixth step after";
    EXPECT_FALSE(GLBL_BGBS[2]->FrameNormColor >= K_BGB_FRAME_MARK) << "rate B never saw its bit";
}

// Rows of the elbow screen's navigation tables: from a selected operation, a key, the operation selected.
struct NAV_CASE {
    int from, key, to;
};

class ElbowNavigation : public SwitchWindowScreens {
protected:
    // The simulated controller keeps the hand/wrist bits in its stored settings, which each look at the
    // hand/wrist controller reloads: one state of the after-braking button per test.
    void Check(bool shown, std::initializer_list<NAV_CASE> cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << c.from << ", key " << std::hex << c.key);
            ResetScreens();
            RunElbow(shown);
            ASSERT_EQ(GLBL_BUTTONS[11]->Visible, shown ? 1 : 0);
            // From operation 1 (selected after the build) along the table's own rows.
            if (c.from == 0) Press(K_UP);
            if (c.from == 6 || c.from == 11)
                for (int i = 1; i < 6; ++i)
                    Press(K_DOWN);
            if (c.from == 11) Press(K_DOWN);
            for (int i = 7; i <= c.from && c.from <= 10; ++i)
                Press(K_RIGHT);
            ASSERT_EQ(Selected(GLBL_BUTTONS, 12), c.from);
            Press(c.key);
            EXPECT_EQ(Selected(GLBL_BUTTONS, 12), c.to);
        }
    }
};

TEST_F(ElbowNavigation, AHiddenAfterBrakingButtonIsPassedOverAlongTheSameRow) {
    Check(false, {{6, K_DOWN, 7},
                  {7, K_UP, 6},
                  {7, K_LEFT, 10},
                  {9, K_DOWN, 0},
                  {0, K_RIGHT, 7},
                  {10, K_RIGHT, 0},
                  {6, K_TAB, 7},
                  {7, K_SHIFT_TAB, 6}});
}

TEST_F(ElbowNavigation, AShownAfterBrakingButtonIsReachedFromItsNeighbours) {
    Check(
        true,
        {{6, K_DOWN, 11}, {7, K_UP, 11}, {7, K_LEFT, 11}, {11, K_DOWN, 7}, {11, K_UP, 6}, {11, K_RIGHT, 7}});
}

TEST_F(SwitchWindowScreens, EnterOnTheLockOverrideSendsTheOnConfigurationAndRereadsIt) {
    RunElbow(false);
    for (int i = 0; i < 5; ++i)
        Press(K_DOWN);
    ASSERT_EQ(Selected(GLBL_BUTTONS, 12), 6);
    ASSERT_STREQ(ButtonText(GLBL_BUTTONS[6]), "Off");
    const size_t from = RequestCount();
    Press(K_ENTER);
    bool sent = false;
    const auto& log = GLBL_SimNode.requests;
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].command == 65 && log[i].d[0] == 'E' && log[i].d[1] == 0x0F && log[i].d[2] == 0x00 &&
            log[i].d[3] == 0x00 && log[i].d[4] == 0x0F)
            sent = true;
    EXPECT_TRUE(sent);
    EXPECT_EQ(Sim(181), 0x09);
    clock.Advance(160);
    screen_();
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[6]), "On");
}

TEST_F(SwitchWindowScreens, TheElbowScreenReadsItsRegistersFromTheElbowAfterAskingTheHandWrist) {
    unsigned char elbow[3], hand[3];
    SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    std::memcpy(hand, GLBL_FamilyHeader, 3);
    SelectFamilyBytes(K_ELBOW_CONTROLLER);
    std::memcpy(elbow, GLBL_FamilyHeader, 3);
    const auto& log = GLBL_SimNode.requests;
    auto from = [&](const unsigned char* header, size_t first) {
        int n = 0;
        for (size_t i = first; i < log.size(); ++i)
            n += std::equal(header, header + 3, log[i].header.begin()) ? 1 : 0;
        return n;
    };
    // The re-read and the build step, the build asking the hand/wrist controller whether the
    // after-braking button applies.
    Product(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 6);
    GLBL_ElbowDevCaps.SupportsCtrlType_15 = 1;
    GLBL_ElbowOldLockScheme = 0;
    Sim(184) = 0x06;
    Sim(351) = 1;
    clock.Advance(2000);
    const size_t build = RequestCount();
    clock.Advance(160);
    ASSERT_EQ(Scrn_ElbowSwWindowCtl(), 11000);
    clock.Advance(160);
    ASSERT_EQ(Scrn_ElbowSwWindowCtl(), 11000);
    ASSERT_EQ(GLBL_BUTTONS[11]->Visible, 1);
    EXPECT_GE(from(hand, build), 1);
    EXPECT_EQ(GLBL_ActiveController, K_ELBOW_CONTROLLER);

    // The first running step, with every value too old to be taken from the mirror.
    clock.Advance(2000);
    const size_t running = RequestCount();
    EXPECT_EQ(Scrn_ElbowSwWindowCtl(), 11000);
    for (const int reg : {116, 610, 611, 123}) {
        SCOPED_TRACE(reg);
        int fromElbow = 0, fromHand = 0;
        for (size_t i = running; i < log.size(); ++i) {
            if (log[i].command != 68 || log[i].d[0] * 256 + log[i].d[1] != reg) continue;
            if (std::equal(elbow, elbow + 3, log[i].header.begin())) ++fromElbow;
            if (std::equal(hand, hand + 3, log[i].header.begin())) ++fromHand;
        }
        EXPECT_GE(fromElbow, 1);
        EXPECT_EQ(fromHand, 0);
    }
}

TEST_F(SwitchWindowScreens, F1OpensTheHelpExceptOnTheAutoSwitchButton) {
    RunHw(K_CTRL_SYSTEM_CORLAN_2);
    Press(K_F1);
    EXPECT_EQ(helpTopics.size(), 1u);
    ClickOn(6);
    helpTopics.clear();
    Press(K_F1);
    EXPECT_TRUE(helpTopics.empty());
}

} // namespace
