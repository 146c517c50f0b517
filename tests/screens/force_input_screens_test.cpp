// The force input settings screens on the simulated controller: the steps and limits of the gains and
// thresholds, the auto-calibration refusal (which the force servo screen's output gain never meets), the
// mouse on the selected value, the S key, and the store-and-recall offer on leaving.
#include "screens/SettingsScreensFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int K_HOME = 0x4700, K_PAGE_DOWN = 0x5100, K_PLUS = 0x0D2B, K_DOWN = 0x5000, K_KEY_S = 0x1F73;
constexpr int K_ENTER = 0x1C0D, K_ESCAPE = 0x011B, K_ALT_H = 0x2300;
constexpr const char* K_REFUSED = "TO ADJUST THIS SETTING, AUTO-CAL MUST BE TURNED OFF";

// Writes of `reg` that reached the simulated controller from log entry `from` on.
int WritesTo(int reg, size_t from) {
    int n = 0;
    const auto& log = GLBL_SimNode.requests;
    for (size_t i = from; i < log.size(); ++i) {
        const SIM_REQUEST& r = log[i];
        const bool write = r.command == 82 || (r.command >= 87 && r.command <= 90);
        if (write && r.d[0] * 256 + r.d[1] == reg) ++n;
    }
    return n;
}

class ForceScreens : public SettingsScreensTest {
protected:
    // A screen running with button `selected` selected (the Down key walks there).
    void Run(SCREEN screen, int id, int selected) {
        screen_ = screen;
        id_ = id;
        ASSERT_EQ(Enter(screen, id), id);
        // A click on another button selects it (and presses it: nothing on a value button).
        if (selected != Selected(GLBL_BUTTONS, selectable_)) {
            const BUTTON* b = GLBL_BUTTONS[selected];
            Click(K_MOUSE_LEFT, b->TLXploc + b->LRwide / 2, b->TLYploc + b->TBhigh / 2);
            clock.Advance(160);
            screen();
        }
        ASSERT_EQ(Selected(GLBL_BUTTONS, selectable_), selected);
    }
    void RunHwDual(int selected) {
        Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 14);
        selectable_ = 13;
        Run(Scrn_HW_DualForceSettingsCtl, 1014, selected);
    }
    void RunServo(int selected) {
        Product(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 7);
        selectable_ = 9;
        Run(Scrn_ElbowSnglForceServoStgCtl, 11407, selected);
    }
    // Auto-calibration enabled or not, as the controller reports it; the screen sees it at its next steps.
    void AutoCal(bool on) {
        Sim(121) = on ? 0x03 : 0x00;
        clock.Advance(2000);
        for (int i = 0; i < 3; ++i) {
            clock.Advance(160);
            screen_();
        }
    }
    int selectable_ = 13;
};

TEST_F(ForceScreens, StepKeysMoveTheSelectedValueByItsStepWithinItsLimits) {
    struct CASE {
        const char* what;
        int button, reg, key, step;
        int start; // user units; -1 and -2: 3 inside the upper and the lower limit
    };
    const CASE cases[] = {
        {"Home on a gain", 9, 606, K_HOME, 50, 20},
        {"Home on a threshold", 11, 608, K_HOME, 25, 20},
        {"Page Down on a gain", 10, 607, K_PAGE_DOWN, -20, 60},
        {"Page Down on a threshold", 12, 609, K_PAGE_DOWN, -10, 60},
        {"+ on a gain", 9, 606, K_PLUS, 1, 20},
        {"Home at the upper limit", 9, 606, K_HOME, 50, -1},
        {"Page Down at the lower limit", 11, 608, K_PAGE_DOWN, -10, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreens();
        RunHwDual(c.button);
        const REG_ATTR& a = RegAttrOf(c.reg);
        const int start = c.start == -1 ? a.limitMax - 3 : c.start == -2 ? a.limitMin + 3 : c.start;
        SetUser(c.reg, start);
        clock.Advance(2000);
        Press(-1);
        const size_t from = RequestCount();
        Press(c.key);
        const int expected = std::clamp(start + c.step, a.limitMin, a.limitMax);
        EXPECT_EQ(UserNow(c.reg), expected);
        EXPECT_EQ(WritesTo(c.reg, from), 1) << "one write per key";
        EXPECT_EQ(Press(K_ESCAPE), 1014) << "the leave step comes next";
    }
}

TEST_F(ForceScreens, WithAutoCalOnAGainIsRefusedWithAMessageAndNothingIsWritten) {
    RunHwDual(9);
    SetUser(606, 30);
    AutoCal(true);
    const size_t from = RequestCount();
    TakeTimedMessage();
    Press(K_PLUS);
    EXPECT_EQ(TakeTimedMessage(), std::string(" ") + K_REFUSED);
    EXPECT_EQ(UserNow(606), 30);
    EXPECT_EQ(WritesTo(606, from), 0);
}

TEST_F(ForceScreens, TheServoScreensOutputGainChangesWhileAutoCalRefusesTheInputGain) {
    RunServo(7);
    SetUser(606, 30);
    SetUser(607, 30);
    AutoCal(true);
    size_t from = RequestCount();
    Press(K_PLUS);
    EXPECT_EQ(UserNow(607), 31);
    EXPECT_EQ(WritesTo(607, from), 1);
    const BUTTON* input = GLBL_BUTTONS[6];
    Click(K_MOUSE_LEFT, input->TLXploc + 5, input->TLYploc + 5);
    clock.Advance(160);
    Scrn_ElbowSnglForceServoStgCtl();
    ASSERT_EQ(Selected(GLBL_BUTTONS, 9), 6);
    from = RequestCount();
    TakeTimedMessage();
    Press(K_PLUS);
    EXPECT_EQ(TakeTimedMessage(), std::string(" ") + K_REFUSED);
    EXPECT_EQ(WritesTo(606, from), 0);
}

TEST_F(ForceScreens, ALeftClickOnTheSelectedGainAddsOneAndARightClickTakesOne) {
    RunHwDual(10);
    SetUser(607, 40);
    const BUTTON* b = GLBL_BUTTONS[10];
    const int x = b->TLXploc + b->LRwide / 2, y = b->TLYploc + b->TBhigh / 2;
    Click(K_MOUSE_LEFT, x, y);
    clock.Advance(160);
    Scrn_HW_DualForceSettingsCtl();
    EXPECT_EQ(UserNow(607), 41);
    Click(K_MOUSE_RIGHT, x, y);
    clock.Advance(160);
    Scrn_HW_DualForceSettingsCtl();
    Click(K_MOUSE_RIGHT, x, y);
    clock.Advance(160);
    Scrn_HW_DualForceSettingsCtl();
    EXPECT_EQ(UserNow(607), 39);
}

TEST_F(ForceScreens, TheSKeyLeavesThroughTheStoreButtonsPressCode) {
    RunHwDual(0);
    Press(K_KEY_S);
    EXPECT_EQ(Leave(Scrn_HW_DualForceSettingsCtl, 1014), GLBL_BUTTONS[5]->PressCode);
}

TEST_F(ForceScreens, LeavingAfterAThresholdChangeOffersStoreAndRecallOnlyWithAutoCalOff) {
    struct CASE {
        bool autoCalOnBeforeLeaving;
        int result;
    };
    for (const CASE c : {CASE{false, 1200}, CASE{true, 500}}) {
        SCOPED_TRACE(c.autoCalOnBeforeLeaving);
        ResetScreens();
        storeTargets.clear();
        RunHwDual(11);
        SetUser(608, 30);
        clock.Advance(2000);
        Press(-1);
        Press(K_PLUS); // a change made with auto-cal off
        ASSERT_EQ(UserNow(608), 31);
        if (c.autoCalOnBeforeLeaving) AutoCal(true);
        Press(0x4800); // Up to the store button, then to "Main Menu"
        Press(0x4800);
        Press(0x4800);
        Press(0x4800);
        Press(0x4800);
        Press(0x4800);
        Press(0x4800);
        Press(0x4800);
        ASSERT_EQ(Selected(GLBL_BUTTONS, 13), 3);
        Press(K_ENTER);
        EXPECT_EQ(Leave(Scrn_HW_DualForceSettingsCtl, 1014), c.result);
        if (c.result == 1200)
            EXPECT_EQ(storeTargets.back(), 500) << "the store screen returns to the chosen target";
    }
}

// The check before the program ends runs between steps, perhaps inside another step's wait: it tells a
// change from the values alone and sends nothing (the leaving step's power-level check asks the
// controller).
TEST_F(ForceScreens, TheUnstoredChangeCheckSeesAThresholdChangeWithoutTalkingToTheController) {
    Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 14);
    SetUser(608, 30);
    selectable_ = 13;
    Run(Scrn_HW_DualForceSettingsCtl, 1014, 11);
    size_t sent = RequestCount();
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 0);
    EXPECT_EQ(RequestCount(), sent);
    Press(K_PLUS);
    ASSERT_EQ(UserNow(608), 31);
    for (int i = 0; i < 6; ++i) { // until the screen shows what it wrote
        clock.Advance(160);
        screen_();
    }
    sent = RequestCount();
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 1);
    EXPECT_EQ(RequestCount(), sent);
}

TEST_F(ForceScreens, AnUntouchedValueWithAUserMinimumAboveZeroDoesNotLookChanged) {
    // A gain record whose user range does not start at 0: converting the working copy onto 0 .. maximum
    // would differ from what the screen reads.
    Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 14);
    REG_ATTR& a = GLBL_RegAttrs[GLBL_RegAttrIdx[606] % K_REG_ATTR_COUNT];
    a.userMin = 10;
    a.limitMin = std::max(a.limitMin, 10);
    SetUser(606, 60);
    ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
    selectable_ = 13;
    Run(Scrn_HW_DualForceSettingsCtl, 1014, 0);
    Press(0x4800); // Up wraps to the last value, up again to the value of 606, which stays untouched
    Press(0x4800);
    Press(0x4800);
    Press(0x4800);
    ASSERT_EQ(Selected(GLBL_BUTTONS, 13), 9);
    Press(K_ESCAPE);
    EXPECT_EQ(Leave(Scrn_HW_DualForceSettingsCtl, 1014), K_END_PROGRAM);
    EXPECT_NE(storeTargets.back(), K_END_PROGRAM);
}

TEST_F(ForceScreens, AltHTwiceRestoresTheHandPolarityAndWritesTheSettingsFileEachTime) {
    RunHwDual(0);
    int index = -1;
    NameTbl_UIPgmSettings(&index, "ReverseAnimatedHandPolarity");
    ASSERT_GE(index, 0);
    Press(K_ALT_H);
    EXPECT_EQ(GLBL_UIPgmSettings->mem[index], 1);
    EXPECT_NE(Slurp(Path("$$UIPGM.SET")).find("ReverseAnimatedHandPolarity=00001"), std::string::npos);
    Press(K_ALT_H);
    EXPECT_EQ(GLBL_UIPgmSettings->mem[index], 0);
    EXPECT_NE(Slurp(Path("$$UIPGM.SET")).find("ReverseAnimatedHandPolarity=00000"), std::string::npos);
}

TEST_F(ForceScreens, TheThreeScreensLoadTheirSetsAndBoxes) {
    struct CASE {
        int system, controller, mode;
        SCREEN screen;
        int id;
        const char* firstButton;
        const char* boxA;
        const char* message;
    };
    const CASE cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 14, Scrn_HW_DualForceSettingsCtl, 1014,
         "Hand Settings", "BGB_EMG_GAIN_A", "Set Gains and Thresholds by pressing +/- keys."},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 14, Scrn_ElbowDualForceSettingsCtl, 11414,
         "Elbow Settings", "BGB_EMG_GAIN_A", "Set Gains and Thresholds by pressing +/- keys."},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 7, Scrn_ElbowSnglForceServoStgCtl, 11407,
         "Elbow Settings", "BGB_SingleEMGrateCtrlEMG_InputGain",
         "Scale Input for 100% input signal, Output for 100% Motor Power"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ResetScreens();
        Product(c.system, c.controller, c.mode);
        EXPECT_EQ(Enter(c.screen, c.id), c.id);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), c.firstButton);
        EXPECT_STREQ(GLBL_BGBS[0]->id->SIDstr, c.boxA);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[c.id == 11407 ? 28 : 24]), c.message);
    }
    for (const auto& b : boxes.boxes)
        ADD_FAILURE() << b.text;
}

} // namespace

namespace {

TEST_F(ForceScreens, AltOneTwoThreeChooseThePowerLevelAndThePowerButtonsFollow) {
    RunHwDual(0);
    struct CASE {
        int key, choice;
        const char* on; // the power-level button shown on
    };
    const CASE cases[] = {{0x7800, 1, "Smooth"}, {0x7900, 2, "Medium"}, {0x7A00, 3, "Quick"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const size_t from = RequestCount();
        Press(c.key);
        bool sent = false;
        for (size_t i = from; i < GLBL_SimNode.requests.size(); ++i)
            sent = sent || GLBL_SimNode.requests[i].command == 81;
        EXPECT_TRUE(sent);
        clock.Advance(2000);
        Press(-1);
        int shownOn = -1;
        for (int i = 6; i <= 8; ++i)
            if (GLBL_BUTTONS[i]->BackColor == LogicalColor(15)) shownOn = i;
        ASSERT_GE(shownOn, 6);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[shownOn]), c.on);
    }
}

} // namespace
