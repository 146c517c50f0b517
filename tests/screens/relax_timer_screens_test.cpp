// The relax timer screens on the simulated controller: the relax timer and freeswing level at their
// limits, screen 1100's own buttons and its two key modes, the input-sum widget's null arguments and
// its failed read, the store-and-recall offer after a freeswing change, and the control-mode read of
// the switch window and relax timer builds, which Escape may cancel.
#include "screens/SettingsScreensFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int K_HOME = 0x4700, K_END = 0x4F00, K_PAGE_UP = 0x4900, K_PAGE_DOWN = 0x5100, K_PLUS = 0x0D2B;
constexpr int K_MINUS = 0x0C2D, K_ENTER = 0x1C0D, K_ESCAPE = 0x011B, K_F1 = 0x3B00;
constexpr int K_UP = 0x4800, K_DOWN = 0x5000, K_LEFT = 0x4B00, K_RIGHT = 0x4D00;

class RelaxTimerScreens : public SettingsScreensTest {
protected:
    void RunHw() {
        Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 6);
        screen_ = Scrn_RelaxTimerCtrl;
        id_ = 1100;
        ASSERT_EQ(Enter(screen_, id_), id_);
    }
    void RunElbow() {
        Product(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 6);
        screen_ = Scrn_ElbowRelaxTimerCtrl;
        id_ = 11100;
        ASSERT_EQ(Enter(screen_, id_), id_);
    }
    // The selected button of screen 1100's own array or of the shared one.
    int SelectedNow() const {
        return id_ == 11100 ? Selected(GLBL_BUTTONS, 8) : Selected(RelaxTimerCtrlButtons(), 7);
    }
};

TEST_F(RelaxTimerScreens, TheRelaxTimerAndTheFreeswingLevelStopAtTheirLimits) {
    struct CASE {
        const char* what;
        bool elbow;
        int reg, start, key, expected;
    };
    const CASE cases[] = {
        {"relax timer 50, Home", false, 117, 50, K_HOME, 50},
        {"relax timer 1, End", false, 117, 1, K_END, 1},
        {"relax timer 1, -", false, 117, 1, K_MINUS, 1},
        {"relax timer 1, Page Up", false, 117, 1, K_PAGE_UP, 6},
        {"elbow relax timer 1, Page Up", true, 117, 1, K_PAGE_UP, 6},
        {"freeswing 19, Page Up", true, 125, 19, K_PAGE_UP, 20},
        {"freeswing 19, Home", true, 125, 19, K_HOME, 20},
        {"freeswing 2, Page Down", true, 125, 2, K_PAGE_DOWN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreens();
        if (c.elbow)
            RunElbow();
        else
            RunHw();
        SetUser(c.reg, c.start);
        Settle();
        // Selected after the build: "Relax Timer" (2); Right leads to the relax timer's "+/-" (6), and on
        // the elbow's screen once more to the freeswing level's (7).
        Press(K_RIGHT);
        if (c.reg == 125) Press(K_RIGHT);
        Press(c.key);
        EXPECT_EQ(UserNow(c.reg), c.expected);
    }
}

TEST_F(RelaxTimerScreens, Screen1100BuildsItsOwnButtonsWithTheirTextsPlacesAndPressCodes) {
    GLBL_CL2CanDoCtrlModeSwitch = 0;
    RunHw();
    BUTTON** b = RelaxTimerCtrlButtons();
    ASSERT_NE(b, nullptr);
    struct CASE {
        const char* text;
        int x, y, pressCode;
    };
    const CASE cases[] = {
        {"Hand Settings", 20, 140, 600}, {"Switch Control", 20, 170, 1000}, {"Relax Timer", 20, 200, 1100},
        {"Main Menu", 20, 230, 500},     {"Help", 20, 260, K_PRESS_HELP},   {"Save / Recall", 20, 290, 1200},
        {"+/-", 358, 390, K_NO_VALUE},   {nullptr, 349, 360, K_NO_VALUE},
    };
    for (int i = 0; i < 8; ++i) {
        const CASE& c = cases[i];
        SCOPED_TRACE(i);
        if (c.text) EXPECT_STREQ(ButtonText(b[i]), c.text);
        EXPECT_EQ(std::pair(b[i]->TLXploc, b[i]->TLYploc), std::pair(c.x, c.y));
        EXPECT_EQ(b[i]->PressCode, c.pressCode);
        EXPECT_EQ(b[i]->CanClick, i < 7 ? 1 : 0);
        if (i < 6) EXPECT_EQ(b[i]->LRwide, 128);
    }
    EXPECT_EQ(b[2]->BackColor, LogicalColor(9)) << "the current screen's button stands out";
    EXPECT_EQ(SelectedNow(), 2);
    // In control mode 14 the settings link leads to the force settings, with the wrist's name where the
    // controller switches between hand and wrist.
    ResetScreens();
    GLBL_CL2CanDoCtrlModeSwitch = 1;
    Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 14);
    ASSERT_EQ(Enter(Scrn_RelaxTimerCtrl, 1100), 1100);
    EXPECT_STREQ(ButtonText(b[0]), "Wrist Settings");
    EXPECT_EQ(b[0]->PressCode, 1014);
}

TEST_F(RelaxTimerScreens, Screen1100PressesOnAnyOtherKeyButStepsOnlyOnItsAdjustButton) {
    RunHw();
    SetUser(117, 10);
    Settle();
    // "+/-" selected: Enter does nothing, '+' raises the relax timer by one step (0.05 s).
    Press(K_RIGHT);
    ASSERT_EQ(SelectedNow(), 6);
    EXPECT_EQ(Press(K_ENTER), 1100);
    EXPECT_EQ(Press(K_PLUS), 1100);
    EXPECT_EQ(UserNow(117), 11);
    // "Main Menu" selected: '+' presses it.
    Press(K_DOWN); // 6 wraps to 0
    Press(K_DOWN);
    Press(K_DOWN);
    Press(K_DOWN);
    ASSERT_EQ(SelectedNow(), 3);
    Press(K_PLUS);
    // The relax timer was changed: store and recall first, which then returns to the main menu.
    EXPECT_EQ(Leave(Scrn_RelaxTimerCtrl, 1100), 1200);
    EXPECT_EQ(storeTargets.back(), 500);
}

// What the program asks before it ends: a value changed on the screen and not yet stored, and where
// "store" sends the user (the store-and-recall screen, which then ends the program).
TEST_F(RelaxTimerScreens, AChangedRelaxTimerIsAnUnstoredChangeUntilItIsBackWhereItStarted) {
    Product(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 6);
    SetUser(117, 10);
    screen_ = Scrn_RelaxTimerCtrl;
    id_ = 1100;
    ASSERT_EQ(Enter(screen_, id_), id_);
    // Steps long enough for the screen to show what the controller holds.
    const auto steps = [this] {
        for (int i = 0; i < 6; ++i) {
            clock.Advance(160);
            EXPECT_EQ(screen_(), id_);
        }
    };
    steps();
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 0) << "nothing changed yet";
    EXPECT_EQ(LeaveSteppedScreenToStore(K_END_PROGRAM), 0);
    steps(); // the screen stays

    Press(K_RIGHT);
    Press(K_PLUS);
    steps();
    ASSERT_EQ(UserNow(117), 11);
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 1);
    ForgetSteppedScreen(); // a scheduler step that runs no screen
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 0);
    steps();
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 1) << "known again once the screen steps";
    Press(K_MINUS);
    steps();
    ASSERT_EQ(UserNow(117), 10);
    EXPECT_EQ(SteppedScreenHasUnstoredChange(), 0) << "back at the value it started with";

    Press(K_PLUS);
    steps();
    ASSERT_EQ(LeaveSteppedScreenToStore(K_END_PROGRAM), 1);
    EXPECT_EQ(Leave(Scrn_RelaxTimerCtrl, 1100), 1200);
    ASSERT_FALSE(storeTargets.empty());
    EXPECT_EQ(storeTargets.back(), K_END_PROGRAM)
        << "the store-and-recall screen ends the program afterwards";
}

TEST_F(RelaxTimerScreens, Screen1100LeftAndRightMoveBetweenTheColumnAndItsAdjustButton) {
    struct CASE {
        int from, key, to;
    };
    const CASE cases[] = {{0, K_LEFT, 6},  {3, K_LEFT, 6}, {5, K_RIGHT, 6}, {6, K_LEFT, 5},
                          {6, K_RIGHT, 0}, {0, K_UP, 6},   {6, K_DOWN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << std::hex << c.key);
        ResetScreens();
        RunHw();
        // From "Relax Timer" (2) downwards or upwards to the start.
        while (SelectedNow() != c.from)
            Press(c.from > SelectedNow() ? K_DOWN : K_UP);
        Press(c.key);
        EXPECT_EQ(SelectedNow(), c.to);
    }
}

TEST_F(RelaxTimerScreens, F1OpensTheHelpAndChangesNeitherSelectionNorScreen) {
    for (const bool elbow : {false, true}) {
        SCOPED_TRACE(elbow);
        ResetScreens();
        helpTopics.clear();
        if (elbow)
            RunElbow();
        else
            RunHw();
        EXPECT_EQ(Press(K_F1), id_);
        EXPECT_EQ(helpTopics.size(), 1u);
        EXPECT_EQ(SelectedNow(), 2);
        clock.Advance(160);
        EXPECT_EQ(screen_(), id_);
    }
}

TEST_F(RelaxTimerScreens, LeavingAfterAFreeswingChangeOffersStoreAndRecall) {
    RunElbow();
    SetUser(125, 5);
    Settle();
    Press(K_RIGHT);
    Press(K_RIGHT);
    ASSERT_EQ(SelectedNow(), 7);
    Press(K_PLUS);
    ASSERT_EQ(UserNow(125), 6);
    Press(K_ESCAPE);
    EXPECT_EQ(Leave(Scrn_ElbowRelaxTimerCtrl, 11100), 1200);
    EXPECT_EQ(storeTargets.back(), K_END_PROGRAM);
}

TEST_F(RelaxTimerScreens, AnUnreadableFreeswingLevelIsAFailedReadNotAStaleLevel) {
    RunElbow();
    static int failures;
    failures = 0;
    const auto real = GLBL_ScreenCalls.AccessScaledRegister;
    static int (*realCall)(int, int*, int, int, int, int);
    realCall = real;
    GLBL_ScreenCalls.AccessScaledRegister = [](int op, int* result, int value, int reg, int polls,
                                               int tries) {
        if (reg == 125 && op != 'C') {
            ++failures;
            return -2;
        }
        return realCall(op, result, value, reg, polls, tries);
    };
    clock.Advance(160);
    EXPECT_EQ(Scrn_ElbowRelaxTimerCtrl(), -2);
    EXPECT_EQ(failures, 1);
    // The screen builds again: its next step is the build, which reads nothing of the level.
    GLBL_ScreenCalls.AccessScaledRegister = real;
    EXPECT_EQ(Enter(Scrn_ElbowRelaxTimerCtrl, 11100), 11100);
}

TEST_F(RelaxTimerScreens, TheInputSumWidgetReportsANullButtonAndStops) {
    BUTTON* b = GLBL_BUTTONS[0];
    struct CASE {
        BUTTON* adjust;
        BUTTON* display;
        const char* argument;
    };
    for (const CASE c : {CASE{nullptr, b, "BTN_ThreshAdjust"}, CASE{b, nullptr, "BTN_DisplayField"}}) {
        SCOPED_TRACE(c.argument);
        boxes.boxes.clear();
        EXPECT_EQ(Manage_ElbowCtrlSigSumDisplay(K_WIDGET_BUILD, 2, c.adjust, c.display), -2);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("Manage_ElbowCtrlSigSumDisplay"), std::string::npos);
        EXPECT_NE(boxes.boxes[0].text.find(c.argument), std::string::npos);
        EXPECT_EQ(GLBL_ExitRequested, 1);
        GLBL_ExitRequested = 0;
    }
}

} // namespace
namespace {

// Register 130 unreadable at the build of an elbow screen: the program ends with the screen's message,
// and the screen's result is the program's end, not a failure on which its dispatcher adds a second one.
TEST_F(SettingsScreensTest, AnUnreadableControlModeAtAnElbowScreensBuildShowsOneMessage) {
    struct CASE {
        int (*screen)();
        int id;
        const char* number;
    };
    for (const CASE c :
         {CASE{Scrn_ElbowRelaxTimerCtrl, 11100, "(420)"}, CASE{Scrn_ElbowSwWindowCtl, 11000, "(400)"}}) {
        SCOPED_TRACE(c.id);
        ResetScreens();
        Product(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 6);
        const auto saved = GLBL_ScreenCalls.ReadRegister;
        GLBL_ScreenCalls.ReadRegister = [](int address, int polls, int rounds, int cancel, int ref, int age,
                                           int pump) {
            return address == 130 ? -2 : ReadRegister(address, polls, rounds, cancel, ref, age, pump);
        };
        boxes.boxes.clear();
        clock.Advance(160);
        ASSERT_EQ(c.screen(), c.id); // the re-read
        clock.Advance(160);
        EXPECT_EQ(c.screen(), K_END_PROGRAM);
        GLBL_ScreenCalls.ReadRegister = saved;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text.rfind(c.number, 0), 0u) << boxes.boxes[0].text;
        EXPECT_EQ(GLBL_ExitRequested, 1);
        GLBL_ExitRequested = 0;
    }
}

} // namespace

namespace {

int gModeRead = 0;

// Register 130 read by a screen's build from a controller that has stopped answering, the user pressing
// Escape while the lost-communications message is shown: the read gives up there, after one dialog.
TEST_F(SettingsScreensTest, EscapeOnTheLostLinkMessageCancelsTheBuildsControlModeRead) {
    struct CASE {
        int (*screen)();
        int id;
        int controller;
    };
    const CASE cases[] = {{Scrn_SwWindowCtl, 1000, K_HAND_WRIST_CONTROLLER},
                          {Scrn_ElbowSwWindowCtl, 11000, K_ELBOW_CONTROLLER},
                          {Scrn_RelaxTimerCtrl, 1100, K_HAND_WRIST_CONTROLLER},
                          {Scrn_ElbowRelaxTimerCtrl, 11100, K_ELBOW_CONTROLLER}};
    const auto savedRead = GLBL_ScreenCalls.ReadRegister;
    const auto savedMessage = GLBL_RuntimeCalls.ShowTimedErrorMessage;
    const int savedCountdown = GLBL_CommLostCountdown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ResetScreens();
        Product(K_CTRL_SYSTEM_OSTREL_ARM_3, c.controller, 6);
        GLBL_ScreenCalls.ReadRegister = [](int address, int polls, int rounds, int cancel, int ref, int age,
                                           int pump) {
            if (address != 130) return ReadRegister(address, polls, rounds, cancel, ref, age, pump);
            GLBL_SimNode.repliesDisabled = 1;
            RegTimeStamps[130] = 0;
            GLBL_CommLostCountdown = 0;
            gModeRead = ReadRegister(address, polls, rounds, cancel, ref, age, pump);
            GLBL_SimNode.repliesDisabled = 0;
            return gModeRead;
        };
        GLBL_RuntimeCalls.ShowTimedErrorMessage = [](const char* text, int, int, int) {
            return std::string(text).find("Lost communications") != std::string::npos ? K_END_PROGRAM : 0;
        };
        gModeRead = 0;
        commLostDialogs = 0;
        clock.Advance(160);
        ASSERT_EQ(c.screen(), c.id); // the re-read
        clock.Advance(160);
        const int r = c.screen();
        GLBL_ScreenCalls.ReadRegister = savedRead;
        GLBL_RuntimeCalls.ShowTimedErrorMessage = savedMessage;
        EXPECT_NE(r, c.id);
        EXPECT_EQ(gModeRead, RC_USER_CANCEL);
        EXPECT_EQ(commLostDialogs, 1);
        GLBL_ExitRequested = 0; // the elbow screens end the program on a failed mode read
    }
    GLBL_CommLostCountdown = savedCountdown;
}

} // namespace
