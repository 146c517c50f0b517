/*
 * Tests the step-driven screen skeleton: a SCREEN_DEF describes a screen, a SCREEN_STATE carries
 * its progress, and RunScreenStep moves it through re-read, build, running and leaving. Calls to
 * other modules go through GLBL_ScreenCalls, which the fixture swaps for fakes that record their
 * arguments in gLog and answer with results the test sets there. A test builds a screen, queues a
 * key or a click, runs one step, then checks the returned id, the state, the recorded calls and
 * sometimes pixels. Time comes from a fake clock, so a test has to advance it to make a screen
 * stale.
 */
#include "screenkit/ScreenTestSupport.h"

#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "platform/CSRC_HelpViewer.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the skeleton asked of the other modules.
struct CallLog {
    std::vector<std::pair<std::string, int>> help; // file, context
    std::vector<std::pair<int, int>> writes;       // register, user value
    std::vector<std::pair<int, int>> writeEfforts; // polls, tries
    std::vector<std::pair<int, int>> streams;      // id, preset
    std::vector<int> autoCalTargets, saveRecallTargets;
    int acquires = 0;
    int acquireResult = 1;
    std::vector<int> flushes;
    int writeResult = 1;
    int refDiffers = 0;
    int autoCalStatus = 1;
    uint32_t commSystem = 0;
};
// Namespace-scope log that the fakes write to directly, since their lambdas capture nothing. SetUp
// replaces it before each test, and tests that loop over cases clear the parts they count.
CallLog gLog;

// Initialised by position, so the order of the lambdas must match the member order of
// SCREEN_CALLS. The last entry is not a lambda but ReadRegister itself.
const SCREEN_CALLS K_FAKES = {
    [](int op, int* result, int value, int reg, int polls, int tries) {
        gLog.writes.push_back({reg, value});
        // The requested value is echoed back as the written one, even when writeResult reports a
        // failure.
        gLog.writeEfforts.push_back({polls, tries});
        *result = value;
        return gLog.writeResult;
    },
    [](int id, int preset) {
        gLog.streams.push_back({id, preset});
        return 1;
    },
    [] {
        ++gLog.acquires;
        return gLog.acquireResult;
    },
    [] { return gLog.refDiffers; },
    [](int) { return gLog.autoCalStatus; },
    [](int arg) {
        gLog.autoCalTargets.push_back(arg);
        return K_END_PROGRAM;
    },
    [](int arg) {
        gLog.saveRecallTargets.push_back(arg);
        return K_END_PROGRAM;
    },
    [] { return gLog.commSystem; },
    [](int idx) {
        gLog.flushes.push_back(idx);
        return 1;
    },
    [](const std::string& file, int context) {
        gLog.help.push_back({file, context});
        return 1;
    },
    ReadRegister,
};

constexpr int K_MENU_ID = 600;
constexpr int K_SETTINGS_ID = 700;

// A menu of six buttons. Titles and help topics have one entry per control system, and the third
// is the one used under the fixture's K_CTRL_SYSTEM_OSTREL_ARM_3.
SCREEN_DEF MenuDef(int navigation = K_NAV_CYCLE, int staleRule = K_STALE_REBUILD) {
    SCREEN_DEF def;
    def.name = "Scrn_TestMenu";
    def.ownId = K_MENU_ID;
    def.kind = K_SCREEN_MENU;
    def.staleRule = staleRule;
    def.navigation = navigation;
    def.buttonCount = 6;
    def.titles = {"Vantor Arm Test", "Corlan 2 Test", "K9 Test"};
    def.helpTopics = {"Vantor_Arm_Main_Menu", "Corlan_2_Main_Menu", "K9_Hand_Main_Menu"};
    return def;
}

// A settings screen whose button 0 shows the value of register 606, stepped by 1 and by 10.
struct SettingsScreen {
    // The hooks in def capture this, so they keep pointing at the object they were made in. Use a
    // SettingsScreen where it was constructed; a copy's hooks would still change the original.
    SCREEN_DEF def;
    int shown = 20;
    // The value shown is compared with. It stays at 20 unless a test changes it, so a single
    // accepted step already counts as an edit.
    int working = 20;
    SettingsScreen() {
        def.name = "Scrn_TestSettings";
        def.ownId = K_SETTINGS_ID;
        def.kind = K_SCREEN_SETTINGS;
        def.staleRule = K_STALE_REREAD;
        def.buttonCount = 2;
        def.replyPreset = 18;
        def.helpTopics = {"Vantor_Arm_User_Settings", "Corlan_2_User_Settings", "K9_Hand_User_Settings"};
        // Returns 0 when the key is no step for this button, and otherwise fills in register and
        // new value and returns 1. It does not touch shown, which follows only after the write.
        // From 20, a plus key asks for 21 and Page Up for 30.
        def.stepValue = [this](SCREEN_STATE& st, int key, int* reg, int* value) {
            if (st.selectedIdx != 0) return 0;
            const int adjust = ScanCodeToAdjustCode(key);
            const int step = adjust == K_ADJ_PLUS      ? 1
                             : adjust == K_ADJ_MINUS   ? -1
                             : adjust == K_ADJ_PAGE_UP ? 10
                                                       : 0;
            if (step == 0) return 0;
            *reg = 606;
            *value = shown + step;
            return 1;
        };
        // Takes over the last written value at the next running step. Because this runs before
        // that step's key is handled, two presses in a row add up: 20 to 21, then Page Up to 31.
        def.update = [this](SCREEN_STATE& st) {
            if (st.lastWrittenValue != K_NO_VALUE) shown = st.lastWrittenValue;
            return 1;
        };
        // Tells the skeleton whether there are unsaved changes, which decides if leaving goes by
        // way of save and recall.
        def.editedDiffers = [this](SCREEN_STATE&) { return shown != working ? 1 : 0; };
    }
};

class ScreenProtocol : public ScreenkitTest {
protected:
    // The base set-up runs first, so the values assigned here are the ones a test starts with. The
    // real call table is kept in saved_ for TearDown.
    void SetUp() override {
        ScreenkitTest::SetUp();
        gLog = CallLog{};
        saved_ = GLBL_ScreenCalls;
        GLBL_ScreenCalls = K_FAKES;
        GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        GLBL_HelpFilePaths = {"/p/VANTOR ARM HELP.HLP", "/p/CORLAN 2 HELP.HLP", "/p/OSTREL ARM 3 HELP.HLP"};
    }
    void TearDown() override {
        // The real calls go back before the base tear-down, so nothing after this point reaches
        // the fakes.
        GLBL_ScreenCalls = saved_;
        ScreenkitTest::TearDown();
    }
    // Runs the screen until it is running.
    static void Build(const SCREEN_DEF& def, SCREEN_STATE& st) {
        // A menu needs one step, while a settings screen needs two, a re-read and then a build;
        // the bound of three stops a screen that never gets to run. The assertions are fatal only
        // to this helper: after a failure here, the calling test still goes on.
        for (int i = 0; i < 3 && st.state != K_SCRN_RUNNING; ++i)
            ASSERT_EQ(RunScreenStep(def, st, K_SCRN_RUN_STEP), def.ownId);
        ASSERT_EQ(st.state, K_SCRN_RUNNING);
    }
    // Left edge of button i in a grid of two columns: even buttons at 100, odd ones at 300.
    static int xs(int i) { return i % 2 ? 300 : 100; }
    // Top edge of button i. The integer division puts two buttons in a row, so button 5 is at 100
    // + 60 * 2 = 220.
    static int ys(int i) { return 100 + 60 * (i / 2); }
    static int Step(const SCREEN_DEF& def, SCREEN_STATE& st) {
        return RunScreenStep(def, st, K_SCRN_RUN_STEP);
    }
    // Queues the key and runs exactly one step, so the result is that of the step which handled
    // the key. A press that leaves the screen needs one more Step to return the target.
    static int Press(const SCREEN_DEF& def, SCREEN_STATE& st, int key) {
        QueueKey(key);
        return Step(def, st);
    }

    // A member with an initialiser, so the clock is already faked when SetUp runs and stays so
    // until after TearDown.
    FakeClockScope clock{5000};
    SCREEN_CALLS saved_{};
};

TEST_F(ScreenProtocol, BuildDrawsTheButtonsWhereTheFileSaysAndSelectsTheFirst) {
    const SCREEN_DEF def = MenuDef();
    SCREEN_STATE st = NewScreenState(def);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
    // This point lies in button 5, whose corner is at (300, 220), so a click kept across the build
    // could act on a real button.
    Click(0, 340, 230);
    EXPECT_EQ(Step(def, st), K_MENU_ID);
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
    EXPECT_EQ(st.selectedIdx, 0);
    EXPECT_EQ(GLBL_MouseClickBtn, K_NO_VALUE); // a click from before the build is dropped
    // Positions written out instead of computed. These arrays hide the fixture's xs and ys
    // functions within this test.
    const int xs[] = {100, 300, 100, 300, 100, 300};
    const int ys[] = {100, 100, 160, 160, 220, 220};
    for (int i = 0; i < 6; ++i) {
        // Three probes per button: 3 pixels inside the corner is the face, 2 outside is the frame
        // that shows the selection, and 3 outside is already beyond that frame.
        EXPECT_EQ(At(xs[i] + 3, ys[i] + 3), Palette(7)) << i;
        EXPECT_EQ(At(xs[i] - 3, ys[i] - 3), Palette(0)) << i;
        EXPECT_EQ(At(xs[i] - 2, ys[i] - 2), i == 0 ? Palette(14) : Palette(15)) << i;
    }
    EXPECT_TRUE(gLog.autoCalTargets.empty()); // menus do not send to auto-calibration
}

// Each key starts from the selection the previous one left, so a wrong move also upsets the later
// expectations of its row. With buttons 0 and 1 in the top row and 4 and 5 in the bottom one, the
// routines differ mostly at the edges: Up from 0 gives 5 when cycling, Down from 4 gives 0 in the
// sorted routine, and Up from 1 gives 4 in the centre scan.
TEST_F(ScreenProtocol, NavigationKeysMoveTheHighlightByTheScreensRoutine) {
    struct Case {
        int navigation;
        std::vector<int> keys;
        std::vector<int> selections;
    };
    const std::vector<Case> cases = {
        {K_NAV_CYCLE, {K_KEY_TAB, K_KEY_TAB, 0x4800, K_KEY_SHIFT_TAB, 0x4800}, {1, 2, 1, 0, 5}},
        {K_NAV_SORTED_XY, {0x5000, 0x5000, 0x5000, 0x4D00, K_KEY_TAB}, {2, 4, 0, 1, 0}},
        {K_NAV_WRAP_DISTANCE, {0x4D00, 0x5000, 0x5000, 0x4B00}, {1, 3, 5, 4}},
        {K_NAV_CENTRE_SCAN, {0x5000, 0x4D00, 0x4800, 0x4800}, {2, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        const SCREEN_DEF def = MenuDef(c.navigation);
        SCREEN_STATE st = NewScreenState(def);
        Build(def, st);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(Press(def, st, c.keys[i]), K_MENU_ID);
            EXPECT_EQ(st.selectedIdx, c.selections[i]) << "navigation " << c.navigation << " key " << i;
            // The flag and the drawn frame are checked separately, because a move must both update
            // the button and repaint it.
            EXPECT_EQ(st.buttons[st.selectedIdx]->Highlight, 1);
            EXPECT_EQ(At(xs(st.selectedIdx) - 2, ys(st.selectedIdx) - 2), Palette(14));
        }
        EXPECT_EQ(st.state, K_SCRN_RUNNING);
    }
}

// Leaving takes two steps: the press puts the screen in K_SCRN_LEAVING and still returns its own
// id, and the next step returns the target, clears the highlight and goes back to the build state.
// That is why each part below builds the screen again.
TEST_F(ScreenProtocol, PressCodeOfTheSelectedButtonIsReturnedOnTheNextStep) {
    const SCREEN_DEF def = MenuDef();
    SCREEN_STATE st = NewScreenState(def);
    // An argument other than K_SCRN_RUN_STEP is stored as the return target and runs no step of
    // the screen.
    EXPECT_EQ(RunScreenStep(def, st, 100), K_END_PROGRAM); // the return target
    Build(def, st);
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), K_MENU_ID);
    EXPECT_EQ(st.state, K_SCRN_LEAVING);
    EXPECT_EQ(Step(def, st), 500);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
    EXPECT_EQ(st.buttons[0]->Highlight, 0);

    // Back (press code 27) goes to the return target; on a menu any key presses.
    Build(def, st);
    Press(def, st, K_KEY_TAB);
    EXPECT_EQ(Press(def, st, 0x1E61), K_MENU_ID);
    EXPECT_EQ(Step(def, st), 100);

    // A click on a menu button presses it.
    Build(def, st);
    // The point is in button 4, at (100, 220), which carries 620. One click both selects and
    // presses it.
    Click(0, 140, 230);
    EXPECT_EQ(Step(def, st), K_MENU_ID);
    EXPECT_EQ(st.selectedIdx, 4);
    EXPECT_EQ(Step(def, st), 620);

    // Escape ends the program.
    Build(def, st);
    Press(def, st, K_KEY_ESCAPE);
    EXPECT_EQ(Step(def, st), K_END_PROGRAM);
}

TEST_F(ScreenProtocol, F1AndTheHelpPressCodeOpenTheScreensTopicAndTheScreenStays) {
    struct Case {
        int system;
        std::string file;
        int context;
    };
    // The context is 1100 in all three rows, so the file name is what shows which system was used.
    const std::vector<Case> cases = {{K_CTRL_SYSTEM_OSTREL_ARM_3, "/p/OSTREL ARM 3 HELP.HLP", 1100},
                                     {K_CTRL_SYSTEM_VANTOR_ARM, "/p/VANTOR ARM HELP.HLP", 1100},
                                     {K_CTRL_SYSTEM_CORLAN_2, "/p/CORLAN 2 HELP.HLP", 1100}};
    const SCREEN_DEF def = MenuDef();
    for (const Case& c : cases) {
        GLBL_ControlSystem = c.system;
        gLog.help.clear();
        SCREEN_STATE st = NewScreenState(def);
        Build(def, st);
        EXPECT_EQ(Press(def, st, K_KEY_F1), K_MENU_ID);
        EXPECT_EQ(st.state, K_SCRN_RUNNING);
        ASSERT_EQ(gLog.help.size(), 1u);
        EXPECT_EQ(gLog.help[0], std::make_pair(c.file, c.context));
        EXPECT_EQ(ApplicationHelpFile(), c.file);
    }
    // A screen of the arm system alone opens that system's file and table under every system.
    SCREEN_DEF elbow = MenuDef();
    elbow.helpTopics = {"K9_Elbow_Main_Menu", "K9_Elbow_Main_Menu", "K9_Elbow_Main_Menu"};
    // Names the system for the help lookup explicitly, so the current control system no longer
    // decides file or context.
    elbow.helpSystems.fill(K_CTRL_SYSTEM_OSTREL_ARM_3);
    for (const int system : {K_CTRL_SYSTEM_VANTOR_ARM, K_CTRL_SYSTEM_CORLAN_2, K_CTRL_SYSTEM_OSTREL_ARM_3}) {
        GLBL_ControlSystem = system;
        gLog.help.clear();
        SCREEN_STATE st = NewScreenState(elbow);
        Build(elbow, st);
        Press(elbow, st, K_KEY_F1);
        ASSERT_EQ(gLog.help.size(), 1u);
        EXPECT_EQ(gLog.help[0], std::make_pair(std::string("/p/OSTREL ARM 3 HELP.HLP"), 8300)) << system;
    }

    gLog.help.clear();
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    Press(def, st, K_KEY_TAB);
    Press(def, st, K_KEY_TAB); // button 2 carries press code 350
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), K_MENU_ID);
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
    // Help opened by a press code behaves as with F1: one call, and the screen keeps running
    // instead of leaving.
    EXPECT_EQ(gLog.help.size(), 1u);
}

// The limit is strict: an absence of 20000 ms is still fresh and 20001 is stale. The rule then
// decides between rebuilding in the same step, reporting K_LINK_STALE, and doing nothing.
TEST_F(ScreenProtocol, StalenessAppliesAfterMoreThanTwentySeconds) {
    struct Case {
        int rule;
        uint32_t absence;
        int result;
        int state;
    };
    const std::vector<Case> cases = {
        {K_STALE_REBUILD, 20000, K_MENU_ID, K_SCRN_RUNNING},
        {K_STALE_REBUILD, 20001, K_MENU_ID, K_SCRN_RUNNING}, // rebuilt within the step
        {K_STALE_REPORT, 20000, K_MENU_ID, K_SCRN_RUNNING},
        {K_STALE_REPORT, 20001, K_LINK_STALE, K_SCRN_BUILD},
        {K_STALE_NONE, 60000, K_MENU_ID, K_SCRN_RUNNING},
    };
    for (const Case& c : cases) {
        const SCREEN_DEF def = MenuDef(K_NAV_CYCLE, c.rule);
        SCREEN_STATE st = NewScreenState(def);
        Build(def, st);
        // Moves the selection to button 1 and then blanks the picture, so a rebuild gives itself
        // away twice: the selection is back at 0 and the face of button 0 is drawn again.
        Press(def, st, K_KEY_TAB);
        ImgClearDevice();
        clock.Advance(c.absence);
        EXPECT_EQ(Step(def, st), c.result) << c.rule << " " << c.absence;
        EXPECT_EQ(st.state, c.state) << c.rule << " " << c.absence;
        const bool rebuilt = c.rule == K_STALE_REBUILD && c.absence > 20000;
        EXPECT_EQ(At(103, 103) == Palette(7), rebuilt) << c.rule << " " << c.absence;
        if (rebuilt) {
            EXPECT_EQ(st.selectedIdx, 0);
        }
        if (c.result == K_LINK_STALE) {
            EXPECT_EQ(st.buttons[1]->Highlight, 0);
        }
    }
}

TEST_F(ScreenProtocol, StalenessMeasuresAcrossTheClockRestart) {
    const SCREEN_DEF def = MenuDef(K_NAV_CYCLE, K_STALE_REPORT);
    SCREEN_STATE st = NewScreenState(def);
    // The clock has 3 seconds to go before it restarts, and 10 seconds pass. The absence must come
    // out as 10 seconds, below the limit of 20, although the later reading is the smaller number.
    GLBL_MsTickCount = K_MS_CLOCK_RESTART - 3000;
    Build(def, st);
    clock.Advance(10000); // the program clock restarts at 0 meanwhile
    // Makes sure the restart really happened; without it the test would prove nothing about it.
    EXPECT_LT(GetMsTickCount(), 20000u);
    EXPECT_EQ(Step(def, st), K_MENU_ID);
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
}

// Follows one settings screen through re-read, build, steps by key and mouse, a failed write and a
// stale return. The order matters, since each expected value builds on the one before.
TEST_F(ScreenProtocol, SettingsScreenRereadsWhenStaleAndStepsItsValue) {
    SettingsScreen s;
    SCREEN_STATE st = NewScreenState(s.def);
    // Unlike a menu, a screen with K_STALE_REREAD begins by reading the configuration before its
    // first build.
    EXPECT_EQ(st.state, K_SCRN_STALE_REBUILD);
    gLog.commSystem = 20051117;
    EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID); // re-read
    EXPECT_EQ(gLog.acquires, 1);
    ASSERT_EQ(gLog.streams.size(), 1u);
    EXPECT_EQ(gLog.streams[0], std::make_pair(165, 18));
    EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID); // build
    // The build gives the screen's own id to both auto-calibration and save/recall as the place to
    // come back to.
    EXPECT_EQ(gLog.autoCalTargets, std::vector<int>{K_SETTINGS_ID});
    EXPECT_EQ(gLog.saveRecallTargets, std::vector<int>{K_SETTINGS_ID});
    EXPECT_EQ(st.state, K_SCRN_RUNNING);

    // 0x0D2B is the plus step and 0x4900 is Page Up: 20 + 1 = 21, then 21 + 10 = 31.
    Press(s.def, st, 0x0D2B);
    Press(s.def, st, 0x4900);
    ASSERT_EQ(gLog.writes.size(), 2u);
    EXPECT_EQ(gLog.writes[0], std::make_pair(606, 21));
    EXPECT_EQ(gLog.writes[1], std::make_pair(606, 31));

    // A left click on the selected button steps up, a right click down.
    Click(0, 140, 110);
    Step(s.def, st);
    Click(1, 140, 110);
    Step(s.def, st);
    // Both clicks hit button 0, already selected, so on a settings screen they step rather than
    // press: 31 + 1 = 32, then back to 31.
    EXPECT_EQ(gLog.writes[2], std::make_pair(606, 32));
    EXPECT_EQ(gLog.writes[3], std::make_pair(606, 31));

    // A failed write rebuilds and reports the failure.
    gLog.writeResult = -2;
    EXPECT_EQ(Press(s.def, st, 0x0D2B), -2);
    EXPECT_EQ(st.state, K_SCRN_BUILD);

    // Stale: re-read even from the build state.
    clock.Advance(20001);
    EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID);
    EXPECT_EQ(gLog.acquires, 2);
}

TEST_F(ScreenProtocol, LeavingAfterAChangeOffersToStoreItFirst) {
    SettingsScreen s;
    SCREEN_STATE st = NewScreenState(s.def);
    EXPECT_EQ(RunScreenStep(s.def, st, 500), K_END_PROGRAM);
    Build(s.def, st);
    // The write makes shown 21 while working stays at 20. The next presses run the update hook, so
    // the difference is known by the time the screen leaves.
    Press(s.def, st, 0x0D2B);
    Press(s.def, st, K_KEY_TAB);
    Press(s.def, st, K_KEY_ENTER); // back
    // The build has already logged the screen's own id here; clearing leaves just what the leaving
    // step adds.
    gLog.saveRecallTargets.clear();
    EXPECT_EQ(Step(s.def, st), K_SCREEN_ID_SAVE_RECALL);
    // The original back target is passed on, so save and recall can continue to 500 afterwards.
    // The screen itself is left in the state that re-reads first.
    EXPECT_EQ(gLog.saveRecallTargets, std::vector<int>{500});
    EXPECT_EQ(st.state, K_SCRN_STALE_REBUILD);

    // Unchanged, the back target comes at once.
    s.working = s.shown;
    Build(s.def, st);
    Press(s.def, st, K_KEY_TAB);
    Press(s.def, st, K_KEY_ENTER);
    gLog.saveRecallTargets.clear();
    EXPECT_EQ(Step(s.def, st), 500);
    EXPECT_TRUE(gLog.saveRecallTargets.empty());
}

// Covers the two ways to auto-calibration: a differing reference, noticed in the build step, and a
// running calibration, noticed while the screen runs. Both leave the screen ready to build again.
TEST_F(ScreenProtocol, SettingsScreenHandsOverToAutoCalibration) {
    SettingsScreen s;
    SCREEN_STATE st = NewScreenState(s.def);
    gLog.refDiffers = 1;
    // This step is the re-read; the difference counts only in the build step that follows.
    Step(s.def, st);
    EXPECT_EQ(Step(s.def, st), K_SCREEN_ID_AUTOCAL);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
    gLog.refDiffers = 0;
    Build(s.def, st);
    gLog.autoCalStatus = 0; // a calibration is running
    EXPECT_EQ(Step(s.def, st), K_SCREEN_ID_AUTOCAL);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
    EXPECT_EQ(st.buttons[0]->Highlight, 0);
}

TEST_F(ScreenProtocol, WidgetsTakeTheirKeysBeforeTheScreen) {
    SCREEN_DEF def = MenuDef();
    int offered = 0;
    // Places a widget on button 0 that owns Enter and 0x0D2B. The hook sees each key before the
    // screen does and decides whether the screen may act on it.
    def.offerKey = [&](SCREEN_STATE& st, int key) {
        ++offered;
        return WidgetKeyDisposition(key, st.selectedIdx, 0, {K_KEY_ENTER, 0x0D2B});
    };
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    EXPECT_EQ(Press(def, st, 0x1E61), K_MENU_ID); // a letter on the widget: swallowed
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), K_MENU_ID); // the widget's own key: consumed
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
    EXPECT_EQ(Press(def, st, 0x5000), K_MENU_ID); // an arrow moves on
    EXPECT_EQ(st.selectedIdx, 1);
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), K_MENU_ID); // not the widget's button: the screen presses
    EXPECT_EQ(st.state, K_SCRN_LEAVING);
    // Each of the four presses was offered once, including those passed on to the screen.
    EXPECT_EQ(offered, 4);

    struct Case {
        int key, selected, widget, result;
    };
    // Away from its button the widget claims nothing, not even its own key. 0x4B34 has the high
    // byte of the Left key 0x4B00 with a nonzero low byte, and is passed on rather than rejected
    // like the letter 0x1E61.
    const std::vector<Case> cases = {{0x1E61, 0, 0, K_KEY_REJECTED},
                                     {K_KEY_ENTER, 0, 0, K_KEY_CONSUMED},
                                     {K_KEY_TAB, 0, 0, K_KEY_PASSED_ON},
                                     {K_KEY_ENTER, 1, 0, K_KEY_PASSED_ON},
                                     {0x4B34, 0, 0, K_KEY_PASSED_ON}};
    for (const Case& c : cases)
        EXPECT_EQ(WidgetKeyDisposition(c.key, c.selected, c.widget, {K_KEY_ENTER}), c.result)
            << std::hex << c.key;
}

TEST_F(ScreenProtocol, WidgetReadsArePacedByTheFiftyMillisecondTick) {
    GLBL_MsTickCount = 1000; // tick 20
    WIDGET_PACER pacer;
    std::vector<int> reads;
    for (int i = 0; i < 12; ++i) {
        reads.push_back(NextWidgetRead(pacer, 3));
        clock.Advance(20);
    }
    // One register per update; a new cycle once more than two ticks have passed since the last began.
    const std::vector<int> expected = {0, 1, 2, -1, -1, -1, -1, -1, 0, 1, 2, -1};
    EXPECT_EQ(reads, expected);

    // A clock that went back renews the stamp only.
    WIDGET_PACER back;
    // A stamp 100 ticks ahead of now. That call reads nothing, but it resets the stamp; otherwise
    // reading would pause until the clock had caught up.
    back.lastStamp = Get50msTickCount() + 100;
    EXPECT_EQ(NextWidgetRead(back, 3), -1);
    EXPECT_EQ(back.lastStamp, Get50msTickCount());
}

TEST_F(ScreenProtocol, GivingAReturnTargetResetsARunningScreen) {
    const SCREEN_DEF def = MenuDef();
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    EXPECT_EQ(RunScreenStep(def, st, 300), K_END_PROGRAM);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
    EXPECT_EQ(st.returnTarget, 300);
    // A state that matches no phase makes the step fail with -2.
    st.state = 12345;
    EXPECT_EQ(Step(def, st), -2);
}

TEST_F(ScreenProtocol, RereadShowsPleaseWaitPicksTheReplyStreamAndFailsWithoutTheConfiguration) {
    struct Case {
        uint32_t commSystem;
        bool skipPleaseWait;
        int acquireResult;
        std::pair<int, int> rereadStream, endOfBuildStream;
        int result;
    };
    // The first two rows differ by one in commSystem, which is enough to switch from stream 165
    // with the screen's preset to stream 0 with K_NO_VALUE. In the last row the stream is still
    // selected although acquiring fails; its endOfBuildStream is never compared.
    const std::vector<Case> cases = {
        {20051117, false, 1, {165, 18}, {165, 4}, K_SETTINGS_ID},
        {20051116, false, 1, {0, K_NO_VALUE}, {0, K_NO_VALUE}, K_SETTINGS_ID},
        {20051117, true, 1, {165, 18}, {165, 4}, K_SETTINGS_ID},
        {20051117, false, -2, {165, 18}, {0, 0}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commSystem << " " << c.skipPleaseWait << " " << c.acquireResult);
        SettingsScreen s;
        s.def.skipPleaseWait = c.skipPleaseWait;
        // Differs from the replyPreset of 18, so the two stream selections can be told apart.
        s.def.endOfBuildPreset = 4;
        // SetUp runs once for the whole test, so each row needs its own fresh log.
        gLog = CallLog{};
        gLog.commSystem = c.commSystem;
        gLog.acquireResult = c.acquireResult;
        SCREEN_STATE st = NewScreenState(s.def);
        ImgClearDevice();
        ImgSetFillColor(0, 12);
        ImgFillBar(0, 0, 0, 0); // a mark that only a cleared picture loses
        EXPECT_EQ(Step(s.def, st), c.result);
        EXPECT_EQ(st.state, K_SCRN_BUILD);
        ASSERT_EQ(gLog.streams.size(), 1u);
        EXPECT_EQ(gLog.streams[0], c.rereadStream);
        EXPECT_EQ(At(0, 0) == Palette(12), c.skipPleaseWait);
        int waitPixels = 0;
        // Counts pixels of the text colour in the area of the message. The test asks whether
        // anything is written there, not what it says.
        for (int x = 230; x < 400; ++x)
            for (int y = 220; y < 250; ++y)
                waitPixels += At(x, y) == Palette(15) ? 1 : 0;
        EXPECT_EQ(waitPixels > 0, !c.skipPleaseWait);
        if (c.result != K_SETTINGS_ID) continue;

        // The build selects the stream again with its end-of-build preset.
        EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID);
        ASSERT_EQ(gLog.streams.size(), 2u);
        EXPECT_EQ(gLog.streams[1], c.endOfBuildStream);
    }
}

TEST_F(ScreenProtocol, BuildDiscardsReceivedBytesOutsideDemoModeAndShowsHelpOnlyWithATopic) {
    struct Case {
        int demo;
        bool help;
        std::vector<int> flushes;
    };
    const std::vector<Case> cases = {{0, true, {2}}, {1, true, {}}, {0, false, {2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.demo << " " << c.help);
        SCREEN_DEF def = MenuDef();
        if (!c.help) def.helpTopics = {};
        GLBL_DemoMode = c.demo;
        GLBL_CommPortIdx = 2;
        gLog.flushes.clear();
        SCREEN_STATE st = NewScreenState(def);
        Build(def, st);
        EXPECT_EQ(gLog.flushes, c.flushes);
        int helpPixels = 0;
        for (int x = 480; x < 640; ++x)
            for (int y = 460; y < 480; ++y)
                helpPixels += At(x, y) != Palette(0) ? 1 : 0;
        EXPECT_EQ(helpPixels > 0, c.help);
    }
    // Set back by hand, so the demo mode and port of the last case do not reach later tests.
    GLBL_DemoMode = 0;
    GLBL_CommPortIdx = K_NO_VALUE;
}

TEST_F(ScreenProtocol, ControlModeIsCheckedEveryThirtySecondStepAndAFailedReadRebuilds) {
    SCREEN_DEF def = MenuDef();
    int checks = 0, updates = 0, updateResult = 1, checkResult = 1;
    // The hooks capture the result variables by reference, so changing one below alters the hook's
    // answer without a new definition.
    def.checkCtrlMode = [&](SCREEN_STATE&) {
        ++checks;
        return checkResult;
    };
    def.update = [&](SCREEN_STATE&) {
        ++updates;
        return updateResult;
    };
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    for (int i = 0; i < 65; ++i)
        EXPECT_EQ(Step(def, st), K_MENU_ID);
    // Equal to the number of steps in the loop, which shows that the build step does not call the
    // update hook.
    EXPECT_EQ(updates, 65);
    EXPECT_EQ(checks, 3); // steps 0, 32 and 64

    // A control mode the screen does not serve: its result, and the screen builds again next time.
    RunScreenStep(def, st, 100);
    Build(def, st);
    checkResult = 1400;
    EXPECT_EQ(Step(def, st), 1400);
    EXPECT_EQ(st.state, K_SCRN_BUILD);

    checkResult = 1;
    Build(def, st);
    ASSERT_EQ(st.stepCounter, 0);
    updateResult = -2;
    // The failed update wins over the queued Enter: the screen goes to the build state, not to
    // leaving.
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), -2);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
}

TEST_F(ScreenProtocol, PressCodeOfTheScreenItselfStaysAndLeaveResultReplacesTheTarget) {
    SCREEN_DEF def = MenuDef();
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    // A target equal to the screen's own id is treated as staying, so the screen does not pass
    // through K_SCRN_LEAVING.
    st.buttons[0]->PressCode = K_MENU_ID;
    EXPECT_EQ(Press(def, st, K_KEY_ENTER), K_MENU_ID);
    EXPECT_EQ(st.state, K_SCRN_RUNNING);

    // The control-type screen reports a changed control mode instead of its target.
    def.leaveResult = [](SCREEN_STATE&) { return K_LINK_STALE; };
    st.buttons[0]->PressCode = 500;
    Press(def, st, K_KEY_ENTER);
    EXPECT_EQ(Step(def, st), K_LINK_STALE);
    EXPECT_EQ(st.state, K_SCRN_BUILD);

    // The welcome screen's rule: stale only while it runs.
    const SCREEN_DEF welcome = MenuDef(K_NAV_CYCLE, K_STALE_REBUILD_WHEN_RUNNING);
    SCREEN_STATE ws = NewScreenState(welcome);
    Build(welcome, ws);
    Press(welcome, ws, K_KEY_ENTER);
    ASSERT_EQ(ws.state, K_SCRN_LEAVING);
    clock.Advance(20001);
    EXPECT_EQ(Step(welcome, ws), 500); // leaving is not interrupted
}

TEST_F(ScreenProtocol, SelectableButtonsAndColumnsDecideWhereNavigationAndTheMouseGo) {
    // Columns 0-2 and 4-5; button 3 belongs to neither but Up, Down and Tab reach it.
    SCREEN_DEF def = MenuDef();
    def.selectableCount = 6;
    def.useColumns = true;
    // Pairs of first and last button. Right goes from 0 to the start of the second column and from
    // its end back to 0; Left from 4 goes to 2, the end of the first. From button 3, outside both,
    // Right leads to 0 and Left to 2.
    def.columns = {0, 2, 4, 5};
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    const int right = 0x4D00, left = 0x4B00, down = 0x5000, up = 0x4800;
    const std::vector<std::pair<int, int>> moves = {
        {right, 4},
        {right, 5},
        {right, 0},
        {left, 5},
        {left, 4},
        {left, 2},
        {down, 3},
        {right, 0},
        {up, 5},
        {K_KEY_TAB, 0},
        {K_KEY_SHIFT_TAB, 5},
        {left, 4},
        {up, 3},
        {left, 2},
    };
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(Press(def, st, moves[i].first), K_MENU_ID);
        EXPECT_EQ(st.selectedIdx, moves[i].second) << "move " << i;
        EXPECT_EQ(st.buttons[st.selectedIdx]->Highlight, 1);
    }
    // A hidden button is passed over within its column.
    st.buttons[4]->Visible = 0;
    // Sets the selection directly and does not move the highlight, so only the index is checked
    // after this move.
    st.selectedIdx = 0;
    EXPECT_EQ(Press(def, st, right), K_MENU_ID);
    EXPECT_EQ(st.selectedIdx, 5);
    st.buttons[4]->Visible = 1;

    // Only the first four buttons: the others are out of reach of the keys and the mouse.
    def = MenuDef();
    def.selectableCount = 4;
    // A new state goes with the new definition, instead of one built under the column rules.
    st = NewScreenState(def);
    Build(def, st);
    for (const int expected : {1, 2, 3, 0}) {
        EXPECT_EQ(Press(def, st, down), K_MENU_ID);
        EXPECT_EQ(st.selectedIdx, expected);
    }
    // The point (310, 230) is in button 5, which is drawn but lies beyond selectableCount. The
    // click neither selects it nor sets a target.
    Click(0, xs(5) + 10, ys(5) + 10);
    EXPECT_EQ(Step(def, st), K_MENU_ID);
    EXPECT_EQ(st.selectedIdx, 0);
    EXPECT_EQ(st.nextTarget, K_NO_VALUE);
}

TEST_F(ScreenProtocol, ScreensChooseTheirWriteEffortTitlePlaceButtonGroupAndHelpTopic) {
    SettingsScreen s;
    s.def.writePolls = 1000;
    s.def.writeTries = 50000;
    // The name no longer matches a button group, so buttonGroup has to supply it. The Back code
    // and the position of button 1 then show that the group was found.
    s.def.name = "Scrn_PickedAtRunTime";
    s.def.buttonGroup = [](SCREEN_STATE&) { return std::string("OPBTN_Scrn_TestSettings"); };
    s.def.titles = {"Vantor Arm Values", "Corlan 2 Values", "K9 Values"};
    s.def.titleX = {150, 160, 170};
    s.def.titleY = -20;
    // The topic depends on what the screen finds at its build.
    s.def.prepare = [](SCREEN_STATE& st) {
        st.helpTopic = "K9_Elbow_Main_Menu";
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        return 1;
    };
    SCREEN_STATE st = NewScreenState(s.def);
    Build(s.def, st);
    EXPECT_EQ(st.buttons[1]->PressCode, K_PRESS_BACK);
    EXPECT_EQ(st.buttons[1]->TLXploc, 300);

    // Compares the title by drawing it again: the picture is saved and wiped white, the text is
    // drawn with the expected font, colours and place, and just its box is compared. Both draw
    // calls count from GLBL_DrawOrigin, whereas the box needs picture coordinates. The saved
    // picture is put back for the steps that follow.
    QImage drawn = MainPicture().copy();
    MainPicture().fill(Qt::white);
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(170, -20, "K9 Values");
    const QRect box(170 + GLBL_DrawOrigin.x, -20 + GLBL_DrawOrigin.y, ImgTextWidth("K9 Values"),
                    ImgTextHeight("K9 Values"));
    EXPECT_EQ(MainPicture().copy(box), drawn.copy(box));
    MainPicture() = drawn;

    EXPECT_EQ(Press(s.def, st, 0x0D2B), K_SETTINGS_ID);
    ASSERT_EQ(gLog.writeEfforts.size(), 1u);
    EXPECT_EQ(gLog.writeEfforts[0], std::pair(1000, 50000));

    EXPECT_EQ(Press(s.def, st, K_KEY_F1), K_SETTINGS_ID);
    ASSERT_EQ(gLog.help.size(), 1u);
    EXPECT_EQ(gLog.help[0].second,
              HelpTopicContextOfSystem(K_CTRL_SYSTEM_OSTREL_ARM_3, "K9_Elbow_Main_Menu"));
    EXPECT_EQ(gLog.help[0].first, HelpFilePathOfSystem(K_CTRL_SYSTEM_OSTREL_ARM_3));
}

TEST_F(ScreenProtocol, AHookEndsTheStepEarlyWithItsResultAndState) {
    SCREEN_DEF def = MenuDef();
    int calls = 0;
    // EndScreenStepEarly lets a hook choose both the result and the next state, where a plain -2
    // always means a rebuild.
    def.update = [&calls](SCREEN_STATE& st) {
        ++calls;
        return EndScreenStepEarly(st, 4321, K_SCRN_LEAVING);
    };
    def.leaveResult = [](SCREEN_STATE&) { return 777; };
    SCREEN_STATE st = NewScreenState(def);
    Build(def, st);
    QueueKey(K_KEY_ENTER);
    EXPECT_EQ(Step(def, st), 4321);
    EXPECT_EQ(st.state, K_SCRN_LEAVING);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_ENTER); // the step ended before it looked for input
    // The state set by the hook is honoured: this step leaves, and leaveResult supplies 777.
    EXPECT_EQ(Step(def, st), 777);
    // A plain failure of the hook is the skeleton's -2 and rebuild.
    def.update = [](SCREEN_STATE&) { return -2; };
    Build(def, st);
    EXPECT_EQ(Step(def, st), -2);
    EXPECT_EQ(st.state, K_SCRN_BUILD);
}

TEST_F(ScreenProtocol, ACalibrationLeftRunningDoesNotSendTheUserBackUntilItEnds) {
    SettingsScreen s;
    // Chooses the state the screen is left in when it hands over; without it, the earlier
    // hand-over test ends in K_SCRN_BUILD.
    s.def.autoCalState = K_SCRN_STALE_REBUILD;
    SCREEN_STATE st = NewScreenState(s.def);
    Build(s.def, st);
    const int saved = GLBL_AutoCalLeftRunning;
    // While this flag is set, a running calibration is tolerated. The first status other than
    // running clears it, and from then on a status of 0 sends the user to auto-calibration again.
    GLBL_AutoCalLeftRunning = 1;
    gLog.autoCalStatus = 0;
    EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID);
    EXPECT_EQ(st.state, K_SCRN_RUNNING);
    gLog.autoCalStatus = 1; // that calibration ended
    EXPECT_EQ(Step(s.def, st), K_SETTINGS_ID);
    EXPECT_EQ(GLBL_AutoCalLeftRunning, 0);
    gLog.autoCalStatus = 0; // the next one sends the user to it, leaving the screen to re-read
    EXPECT_EQ(Step(s.def, st), K_SCREEN_ID_AUTOCAL);
    EXPECT_EQ(st.state, K_SCRN_STALE_REBUILD);
    GLBL_AutoCalLeftRunning = saved;
}

} // namespace
