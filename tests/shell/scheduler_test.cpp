/*
 * Drives the program's main scheduler, its screen dispatchers, the selection of the active
 * controller and the drawn-cursor option with no real controller attached. A fixture points the
 * scheduler's call table at fakes that log calls and answer with values the test can set; a test
 * then picks a state, calls the scheduler a number of times and reads the log, the global state
 * and the recorded message boxes. Dispatcher tests also put their own routines into the screen
 * tables and pass ids through them. Dispatchers remember their current screen id between calls, so
 * several tests first walk one back to its main menu. Demo-mode tests select the simulated
 * controller with a forced-mode file in a temporary folder.
 */
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_fpktcomm.h"
#include "link/scan/CSRC_FirmwareVersionError.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_Scheduler.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "support/KeyInjector.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "support/MsgBoxRecorder.h"

#include <QWindow>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the scheduler asked of the other modules, and what they answer.
struct Calls {
    // Calls in the order they were made, each with the one argument the tests look at; fakes
    // without a useful argument log 0. Tests that read log[1] or log.back() depend on this order.
    std::vector<std::pair<std::string, int>> log;
    // Answer to every register read, whatever the address. Mode 6 is accepted on both sides
    // without a message (1506 for the hand, 11506 for the elbow), so a mode check succeeds unless
    // a test changes this.
    int registerValue = 6;
    // 100 keeps the scheduler in the connection state with result 0, so a test can make dozens of
    // calls there and have each one run the same step.
    int welcomeResult = 100;
    int systemSettingsResult = 110;
    // Keeps the scheduler in the wizard-run state; a test that wants the wizard to finish or fail
    // sets another value.
    int navigatorResult = -4004;
    // With 1 SelectActiveController goes on to make the controller active; with -2 it gives up and
    // returns -2.
    int testLinkResult = 1;
    std::function<void()> duringStartUp;
} gCalls;

void Record(const char* what, int arg) {
    gCalls.log.emplace_back(what, arg);
}
// Counts by name alone. Tests that care about the argument as well walk the log themselves.
int Count(const char* what) {
    int n = 0;
    for (const auto& entry : gCalls.log)
        if (entry.first == what) ++n;
    return n;
}

// Assigning a fresh Calls empties the log, restores the default answers and drops the start-up
// hook, so a test may call this again between cases. Nothing else is reset: the scheduler state,
// the control system and the upkeep count keep their values.
void InstallFakes() {
    gCalls = Calls();
    GLBL_SchedCalls.ProgramStartUp = [] {
        Record("ProgramStartUp", 0);
        // The hook runs while RunMainScheduler is still on the stack, which lets a test make
        // nested calls or request an exit in the middle of a step. The check is needed because
        // calling an empty std::function throws.
        if (gCalls.duringStartUp) gCalls.duringStartUp();
        return 0;
    };
    GLBL_SchedCalls.RunCfgWizardNavigator = [](int code, int, int) {
        Record("Navigator", code);
        return gCalls.navigatorResult;
    };
    GLBL_SchedCalls.Scrn_Welcome = [](int controller) {
        Record("Welcome", controller);
        return gCalls.welcomeResult;
    };
    GLBL_SchedCalls.Scrn_SystemSettings = [](int arg) {
        Record("SystemSettings", arg);
        return gCalls.systemSettingsResult;
    };
    GLBL_SchedCalls.CmdMuteController = [](int family) {
        Record("Mute", family);
        return 1;
    };
    GLBL_SchedCalls.CmdUnmuteController = [](int family) {
        Record("Unmute", family);
        return 1;
    };
    GLBL_SchedCalls.FullSettingsRecallJob = [](int op, int, const void*) {
        Record("RecallJob", op);
        return 1;
    };
    GLBL_SchedCalls.FullSettingsStoreJob = [](int op, int, const void*, int, int) {
        Record("StoreJob", op);
        return 1;
    };
    GLBL_SchedCalls.ReadRegister = [](int address, int, int, int, int, int, int) {
        Record("ReadRegister", address);
        return gCalls.registerValue;
    };
    GLBL_SchedCalls.ShowLostCommMessage = [](int code, int, int) {
        Record("LostComm", code);
        return 0;
    };
    GLBL_SchedCalls.ReestablishElbowLink = [](int mode) {
        Record("ReestablishElbow", mode);
        return 1;
    };
    GLBL_SchedCalls.ReestablishHandWristLink = [](int mode) {
        Record("ReestablishHandWrist", mode);
        return 1;
    };
    GLBL_SchedCalls.TestControllerLink = [] {
        Record("TestLink", 0);
        return gCalls.testLinkResult;
    };
    GLBL_SchedCalls.SelectFamilyBytes = [](int family) {
        Record("SelectFamily", family);
        return 1;
    };
    GLBL_SchedCalls.InitRegAttrTable = [](int, int controller) {
        Record("InitRegAttr", controller);
        return 1;
    };
    GLBL_SchedCalls.ClearAllFreshBits = [] { Record("ClearFresh", 0); };
    GLBL_SchedCalls.ResetRegTimeStamps = [] { Record("ResetStamps", 0); };
    // This entry and the next two report success without being logged, so SelectActiveController
    // gets through by default. A test of one of these failures replaces the single entry after
    // SetUp has run.
    GLBL_SchedCalls.EstablishDeviceCapabilities = [] { return 1; };
    GLBL_SchedCalls.EnforceControlModeValidity = [](int) { return 1; };
    GLBL_SchedCalls.NameTbl_NodeCfgRegs = [](int*, const char*) { return "FILE_LOADED"; };
}

// Shared fixture. The fakes are installed anew before each test, but the scheduler's own globals
// are not touched here, so a test that needs a certain state or control system sets it itself.
class Scheduler : public ::testing::Test {
protected:
    void SetUp() override { InstallFakes(); }
    // Injected keys are global state; a key left down by one test would still count as held in the
    // next.
    void TearDown() override { KeyStateClearForTests(); }
    // Calls the scheduler n times and returns the last result.
    int Run(int n = 1) {
        // Results before the last are dropped, so a test that checks what a particular call
        // returned makes that call with Run() alone.
        int result = 0;
        for (int i = 0; i < n; ++i)
            result = RunMainScheduler();
        return result;
    }
    // Entries pile up over a whole test. Loops over cases therefore clear boxes.boxes first, while
    // tests that expect several boxes look at back().
    MessageBoxRecorder boxes;
};

// ---------------------------------------------------------------------------------------------------------
// Upkeep, re-entry and Tab

TEST_F(Scheduler, TheCorlanSystemMutesTheCombinedArmEvery61stCallAndUnmutesItselfEverySecondTime) {
    // In the connection state the default welcome result changes nothing, so the calls are all
    // alike and the number of calls alone decides when upkeep comes.
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_SchedState = K_SCHED_CONNECT;
    // Calls 1 to 60 only count and call 61 mutes. The count then starts again, so the second
    // upkeep is call 122; it mutes and, being the second, unmutes too, which gives totals of 2 and
    // 1.
    Run(60);
    EXPECT_EQ(Count("Mute"), 0);
    Run(1);
    ASSERT_EQ(Count("Mute"), 1);
    EXPECT_EQ(Count("Unmute"), 0);
    Run(60);
    EXPECT_EQ(Count("Mute"), 1);
    Run(1);
    EXPECT_EQ(Count("Mute"), 2);
    EXPECT_EQ(Count("Unmute"), 1);
    // The two commands go to different families: the mute addresses the combined arm, the unmute
    // the Corlan system's own controller. The counts alone would not show a mix-up.
    for (const auto& entry : gCalls.log) {
        if (entry.first == "Mute") {
            EXPECT_EQ(entry.second, K_VANTOR_ARM_CONTROLLER);
        }
        if (entry.first == "Unmute") {
            EXPECT_EQ(entry.second, K_CORLAN_2_CONTROLLER);
        }
    }
}

TEST_F(Scheduler, TheArmSystemMutesTheControllerThatIsNotActiveAndTheVantorArmGetsNoUpkeep) {
    struct Case {
        int system;
        int active;
        int mutedFamily; // 0: none
    } cases[] = {
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, K_ELBOW_CONTROLLER},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, K_HAND_WRIST_CONTROLLER},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 0},
    };
    for (const Case& c : cases) {
        // Clears the log so that the counts below belong to this case alone.
        InstallFakes();
        GLBL_ControlSystem = c.system;
        GLBL_ActiveController = c.active;
        GLBL_SchedState = K_SCHED_CONNECT;
        // Exactly one upkeep period. The count is back at its start after the 61st call, so the
        // next case begins under the same conditions; any other number here would shift the upkeep
        // of later cases.
        Run(61);
        if (c.mutedFamily == 0) {
            EXPECT_EQ(Count("Mute") + Count("Unmute"), 0);
        } else {
            ASSERT_EQ(Count("Mute"), 1) << c.active;
            for (const auto& entry : gCalls.log) {
                if (entry.first == "Mute") {
                    EXPECT_EQ(entry.second, c.mutedFamily);
                }
            }
        }
    }
}

TEST_F(Scheduler, CallsLeftOutWhileTheWizardWaitsStillBringTheUpkeepWithEvery61stCall) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_SchedState = K_SCHED_WIZARD_RUN;
    gCalls.navigatorResult = K_WIZNAV_STAY;
    // Called directly and not through the call table, so it is not logged; it puts the navigator's
    // own pending state to waiting. Together with the wizard-run state this is what allows
    // SchedulerQuietCalls to be above zero.
    RunCfgWizardNavigator(-2000, 0, 0); // nothing pending: the wizard's windows wait for the user
    ASSERT_EQ(WizNavigatorPending(), K_WIZNAV_WAITING);
    Run(1);
    EXPECT_EQ(SchedulerQuietCalls(), 59) << "calls 2 to 60 only count";
    // One call made and 59 credited make 60, so the next real call is the 61st and must not be
    // left out.
    SchedulerCountQuietCalls(59);
    EXPECT_EQ(SchedulerQuietCalls(), 0) << "the next call is the upkeep";
    Run(1);
    EXPECT_EQ(Count("Mute"), 1);
    // After the upkeep the count starts from the beginning, and a credit of 500 is cut to the 60
    // calls before the next one. A single call then gives the second upkeep, which also unmutes: 2
    // mutes, 1 unmute, and no upkeep carried over from the excess.
    SchedulerCountQuietCalls(500); // a long sleep counts no further than the next upkeep
    Run(1);
    EXPECT_EQ(Count("Mute"), 2);
    EXPECT_EQ(Count("Unmute"), 1);

    // Where a call has work, none is left out.
    const struct {
        const char* what;
        // undo has to take away the reason that set introduced, because the cases run one after
        // the other and a leftover reason would make the next case pass without testing anything.
        std::function<void()> set, undo;
    } busy[] = {
        {"a controller screen", [] { GLBL_SchedState = K_SCHED_CONNECT; },
         [] { GLBL_SchedState = K_SCHED_WIZARD_RUN; }},
        {"a request to restart the wizard", [] { GLBL_NavRequest = K_NAV_RESTART_WIZARD; },
         [] { GLBL_NavRequest = K_NO_VALUE; }},
        {"a full-settings job", [] { GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_STORE; },
         [] { GLBL_BackgroundJob = 0; }},
        {"a connection attempt", [] { RunCfgWizardNavigator(K_WIZNAV_CONNECTING, 0, 0); },
         [] { ResetCfgWizNavigatorState(); }},
    };
    for (const auto& b : busy) {
        SCOPED_TRACE(b.what);
        b.set();
        // The last call made was an upkeep, so the next upkeep is far off and a zero here can come
        // only from the work that set has created.
        EXPECT_EQ(SchedulerQuietCalls(), 0);
        b.undo();
    }
    ResetCfgWizNavigatorState();
}

// Covers events handled inside a long step that call the scheduler again. The nested call has to
// be turned away before the upkeep count, or time spent in one step would bring mute commands in
// the middle of it.
TEST_F(Scheduler, ACallFromInsideARunningStepReturnsZeroAtOnceWithoutUpkeep) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    std::vector<int> innerResults;
    gCalls.duringStartUp = [&] {
        for (int i = 0; i < 200; ++i)
            innerResults.push_back(RunMainScheduler());
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(innerResults.size(), 200u);
    for (int r : innerResults)
        EXPECT_EQ(r, 0);
    // 200 nested calls would have muted three times had they counted.
    EXPECT_EQ(Count("Mute"), 0);
    // The nested calls arrive before the outer start-up step has finished. A count of one shows
    // that none of them ran that step a second time, and the state has moved on by just one.
    EXPECT_EQ(Count("ProgramStartUp"), 1);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_WIZARD_SHOW);
}

// The key state is set directly here, so the scheduler sees a key that is down or up at each call.
// It has to react to the change from up to down and not to the key being down.
TEST_F(Scheduler, HoldingTabQueuesOneTabCodeAndEveryNewPressAnother) {
    QWidget window;
    ShowAndActivate(window);
    GLBL_KeyPollForm = &window;
    GLBL_SchedState = K_SCHED_CONNECT;
    // Codes left in the queue would be returned by the first GetKeyFromQueue below in place of the
    // Tab.
    FlushKeyQueue();
    KeyStateInjectForTests(VK_SHIFT, true); // Shift held too: still the plain Tab code
    KeyStateInjectForTests(VK_TAB, true);
    // Thirty calls with the key down still give one code. The second read of the queue proves that
    // the other 29 added nothing.
    Run(30);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_TAB);
    EXPECT_EQ(KeyQueueHasKey(), 0);
    // The release queues nothing itself, but the scheduler has to see it: without calls while the
    // key is up, the press below would look like the same long hold.
    KeyStateInjectForTests(VK_TAB, false);
    Run(3);
    EXPECT_EQ(KeyQueueHasKey(), 0);
    KeyStateInjectForTests(VK_TAB, true);
    Run(5);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_TAB);
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

TEST_F(Scheduler, ATabTapBetweenTwoCallsQueuesOneTabAndAutoRepeatNoMore) {
    QWidget window;
    ShowAndActivate(window);
    GLBL_KeyPollForm = &window;
    GLBL_SchedState = K_SCHED_CONNECT;
    KeyInjector keys(&window);
    struct Case {
        const char* name;
        std::function<void()> keysAndCalls;
        int tabCodes;
    } cases[] = {
        {"a tap within one tick",
         [&] {
             // Press and release both happen before the scheduler runs, so the key is already up
             // when it looks. The press has to be remembered for a code to be queued, and the
             // second call must not queue it again.
             keys.Tap(Qt::Key_Tab);
             Run(2);
         },
         1},
        {"a Shift-Tab tap within one tick",
         [&] {
             // Qt reports Tab with Shift held as Key_Backtab, a different key value; it still has
             // to arrive as the one plain Tab code.
             keys.Tap(Qt::Key_Backtab, Qt::ShiftModifier);
             Run(2);
         },
         1},
        {"two taps in two ticks",
         [&] {
             keys.Tap(Qt::Key_Tab);
             Run(1);
             keys.Tap(Qt::Key_Tab);
             Run(1);
         },
         2},
        {"a held key repeating, released after several ticks",
         [&] {
             keys.Press(Qt::Key_Tab);
             Run(2);
             for (int i = 0; i < 3; ++i) {
                 // Qt delivers auto-repeat as release and press pairs marked as such. Taken at
                 // face value, the three pairs here would count as three new presses and give 4
                 // codes where 1 is expected.
                 keys.Release(Qt::Key_Tab, Qt::NoModifier, /*autoRepeat=*/true);
                 keys.Press(Qt::Key_Tab, Qt::NoModifier, /*autoRepeat=*/true);
                 Run(1);
             }
             keys.Release(Qt::Key_Tab);
             Run(2);
         },
         1},
    };
    for (const Case& c : cases) {
        FlushKeyQueue();
        c.keysAndCalls();
        int tabs = 0;
        // Drains the queue to its end, so nothing is left for the next case, and counts Tab codes
        // only.
        while (KeyQueueHasKey())
            if (GetKeyFromQueue() == K_KEY_TAB) ++tabs;
        EXPECT_EQ(tabs, c.tabCodes) << c.name;
    }
    GLBL_KeyPollForm = nullptr;
}

// The job fakes answer 1 and do not touch GLBL_BackgroundJob, so a job goes on for as long as the
// test leaves the variable set.
TEST_F(Scheduler, ARunningFullSettingsJobStepsOncePerCallBesideTheScreens) {
    GLBL_SchedState = K_SCHED_CONNECT;
    GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_RECALL;
    // Three calls give three job steps and three runs of the connection screen: the job takes its
    // turn in addition to the screen and does not replace it.
    Run(3);
    EXPECT_EQ(Count("RecallJob"), 3);
    EXPECT_EQ(Count("Welcome"), 3);
    GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_STORE;
    Run(2);
    EXPECT_EQ(Count("StoreJob"), 2);
    // With no job set, one more call leaves the sum at the 3 recall and 2 store steps already
    // made.
    GLBL_BackgroundJob = 0;
    Run(1);
    EXPECT_EQ(Count("RecallJob") + Count("StoreJob"), 5);
}

// ---------------------------------------------------------------------------------------------------------
// States

TEST_F(Scheduler, StartUpLeadsThroughTheWizardToTheConnectionScreen) {
    // Expects the scheduler to be in its start state. Each call moves it by one state at most, so
    // start-up, showing the wizard and running it take a call each.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_WIZARD_SHOW);
    Run();
    EXPECT_EQ(GLBL_SchedState, K_SCHED_WIZARD_RUN);
    Run(3);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_WIZARD_RUN);
    // A control system as the navigator's result means that the wizard is finished; the same call
    // then moves on to the connection screen.
    gCalls.navigatorResult = K_CTRL_SYSTEM_VANTOR_ARM;
    Run();
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    ASSERT_GE(gCalls.log.size(), 2u);
    // log[0] is the start-up call. The navigator's first call comes from the state that shows the
    // wizard and asks it to build its page, before the calls that run it.
    EXPECT_EQ(gCalls.log[1], std::make_pair(std::string("Navigator"), K_SCRN_BUILD));
}

TEST_F(Scheduler, StartUpEndsTheProgramWhenAnExitWasRequested) {
    // The request comes up while start-up is running, so the scheduler has to look at the flag
    // after the step returns; the same call then ends the program.
    gCalls.duringStartUp = [] { GLBL_ExitRequested = 1; };
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

TEST_F(Scheduler, TheWizardEndsTheProgramOnAnyResultItDoesNotKnow) {
    GLBL_SchedState = K_SCHED_WIZARD_RUN;
    gCalls.navigatorResult = 12345;
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

TEST_F(Scheduler, TheConnectionScreenChoosesTheCheckOfTheActiveControllerOrPassesOtherResultsOn) {
    struct Case {
        int welcome;
        int active;
        int state;
        int result;
    } cases[] = {
        {100, K_HAND_WRIST_CONTROLLER, K_SCHED_CONNECT, 0},
        {110, K_HAND_WRIST_CONTROLLER, K_SCHED_SYSTEM_SETTINGS, 0},
        {500, K_HAND_WRIST_CONTROLLER, K_SCHED_HW_CHECK_MODE, 0},
        {10060, K_ELBOW_CONTROLLER, K_SCHED_ELBOW_CHECK_MODE, 0},
        {500, K_ELBOW_CONTROLLER, K_SCHED_ELBOW_CHECK_MODE, 0},
        {777, K_HAND_WRIST_CONTROLLER, K_SCHED_CONNECT, 777},
    };
    for (const Case& c : cases) {
        // Set again for each case, because the case before may have moved the scheduler to another
        // state.
        GLBL_SchedState = K_SCHED_CONNECT;
        GLBL_ActiveController = c.active;
        // The active controller decides, not the id alone: 500 leads to the hand check or to the
        // elbow check. 777 is an id the scheduler does not know, so the state stays as it is and
        // 777 itself becomes the result.
        gCalls.welcomeResult = c.welcome;
        EXPECT_EQ(Run(), c.result) << c.welcome;
        EXPECT_EQ(GLBL_SchedState, c.state) << c.welcome;
    }
}

TEST_F(Scheduler, TheSystemSettingsScreenStartsTheWizardOrReturnsToTheConnectionScreen) {
    struct Case {
        int settings;
        int state;
        int result;
    } cases[] = {
        {110, K_SCHED_SYSTEM_SETTINGS, 0},
        {106, K_SCHED_WIZARD_SHOW, 0},
        {100, K_SCHED_CONNECT, 0},
        {-3006, K_SCHED_CONNECT, 0},
        {5, K_SCHED_SYSTEM_SETTINGS, K_END_PROGRAM},
    };
    for (const Case& c : cases) {
        GLBL_SchedState = K_SCHED_SYSTEM_SETTINGS;
        // 110 stays on the screen, 106 shows the wizard, and 100 and -3006 both go back to the
        // connection screen. An unknown result such as 5 ends the program with the state
        // unchanged, unlike the connection screen, where unknown results are passed on.
        gCalls.systemSettingsResult = c.settings;
        EXPECT_EQ(Run(), c.result) << c.settings;
        EXPECT_EQ(GLBL_SchedState, c.state) << c.settings;
    }
}

TEST_F(Scheduler, SwitchStatesRequestTheOtherControllerAndUnknownStatesEndTheProgram) {
    // A switch state takes one call: it leaves a request for the other controller in
    // GLBL_RequestedController and goes to the connection screen.
    GLBL_SchedState = K_SCHED_TO_ELBOW;
    Run();
    EXPECT_EQ(GLBL_RequestedController, K_ELBOW_CONTROLLER);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    GLBL_SchedState = K_SCHED_TO_HAND_WRIST;
    Run();
    EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);
    GLBL_SchedState = 4711;
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

TEST_F(Scheduler, AnUnreadableControlModeRestartsStartUpOnTheHandSideAndEndsTheProgramOnTheElbowSide) {
    gCalls.registerValue = -2;
    GLBL_SchedState = K_SCHED_HW_CHECK_MODE;
    // Two calls are needed. The first runs the check, stores -2 in GLBL_CtrlTypeCode and reports
    // the lost connection; the second acts on the stored code and goes back to start-up.
    Run();
    EXPECT_EQ(GLBL_CtrlTypeCode, -2);
    EXPECT_EQ(Count("LostComm"), 1);
    Run();
    EXPECT_EQ(GLBL_SchedState, K_SCHED_START);

    // The register still answers -2. On this side the check shows its own message box and stores
    // K_END_PROGRAM, which the following call returns.
    GLBL_SchedState = K_SCHED_ELBOW_CHECK_MODE;
    Run();
    EXPECT_EQ(GLBL_CtrlTypeCode, K_END_PROGRAM);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Lost communications with Elbow Controller!\n");
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

TEST_F(Scheduler, AWizardRestartRequestShowsTheFirstPageAndRunsTheWizardStateInTheSameCall) {
    // Plain widgets are enough here because the pages are found by their object names; other names
    // would leave them untouched.
    QWidget page0100, page0300;
    page0100.setObjectName("FRM_CfgWizPg0100");
    page0300.setObjectName("FRM_CfgWizPg0300");
    page0300.show();
    GLBL_SchedState = K_SCHED_CONNECT;
    GLBL_NavRequest = K_NAV_RESTART_WIZARD;
    // One call does all of it: page 0300 is hidden, page 0100 shown, the request cleared and the
    // navigator run once. Had the restart only changed the state, the navigator count would still
    // be 0.
    Run();
    EXPECT_TRUE(page0100.isVisible());
    EXPECT_FALSE(page0300.isVisible());
    EXPECT_EQ(GLBL_NavRequest, K_NO_VALUE);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_WIZARD_RUN);
    EXPECT_EQ(Count("Navigator"), 1);
    EXPECT_EQ(CheckWizardRestartRequest(), K_NO_VALUE);
    // Any other request belongs to someone else, so the check must report nothing and leave the
    // value in place.
    GLBL_NavRequest = 5;
    EXPECT_EQ(CheckWizardRestartRequest(), K_NO_VALUE);
    EXPECT_EQ(GLBL_NavRequest, 5);
}

// ---------------------------------------------------------------------------------------------------------
// Control-mode checks

struct ModeCase {
    int mode;
    int caps; // the SupportsCtrlType flag of the mode
    // Control type that the check returns. In the tables below, 1400 and 11400 come with a message
    // and the other codes come without one.
    int code;
    const char* text; // nullptr: no message
    const char* caption;
};

// Each case reads its mode from the register, with `otherBits` above it, while the capability flags
// `flags` of `caps` have the case's value, and checks the result and the message of `check`.
void ExpectModes(MessageBoxRecorder& boxes, std::span<const ModeCase> cases, VX_DIVA_DEV_CAPS* caps,
                 std::initializer_list<unsigned char VX_DIVA_DEV_CAPS::*> flags, int otherBits,
                 int (*check)()) {
    for (const ModeCase& c : cases) {
        // Boxes and capabilities start from nothing for each row, so the result depends on that
        // row alone and not on flags set by the one before.
        boxes.boxes.clear();
        *caps = VX_DIVA_DEV_CAPS();
        // All the listed flags get the row's value, although a row concerns a single mode. A row
        // with caps 1 therefore also shows that a flag meant for another mode does not help: hand
        // mode 11 is refused even then.
        for (unsigned char VX_DIVA_DEV_CAPS::*flag : flags)
            caps->*flag = static_cast<unsigned char>(c.caps);
        // The mode fills the low four bits, so the two parts do not overlap. With 0x30 above it,
        // mode 12 reads as 0x3C and must still be treated as 12.
        gCalls.registerValue = otherBits | c.mode;
        EXPECT_EQ(check(), c.code) << "mode " << c.mode;
        if (c.text) {
            // A failing ASSERT leaves this helper only, not the test that called it; the remaining
            // rows are then skipped.
            ASSERT_EQ(boxes.boxes.size(), 1u) << "mode " << c.mode;
            EXPECT_EQ(boxes.boxes[0].text, c.text);
            EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        } else {
            EXPECT_TRUE(boxes.boxes.empty()) << "mode " << c.mode;
        }
    }
}

TEST_F(Scheduler, HandWristControlModesMapToTheirControlTypesOrToAMessage) {
    const char* sorry = "Sorry...";
    const char* sorryHw = "Sorry...        {#J7G2A9Q5}";
    // Modes 12, 13 and 15 appear twice. With their flag they share the codes of modes 6, 8 and 10
    // (1506, 1508, 1510); without it they give 1400 and a message. Mode 7 shares 1506 with mode 6,
    // and mode 14 has its own code and needs no flag.
    const ModeCase cases[] = {
        {0, 0, 1400,
         "Please make sure the system is powered up\nand configured correctly. Check motor and sensor "
         "connections.\n",
         "Reported Control Mode: CANNOT_OPERATE.\n"},
        {1, 0, 1400, "Bimova Dual-EMG Servo Control Mode is not supported.", sorry},
        {2, 0, 1400, "Bimova Dual-EMG Rate Control Mode is not supported.", sorry},
        {3, 0, 1400, "Bimova Single-EMG Servo Control Mode is not supported.", sorry},
        {4, 0, 1400, "Bimova Single-EMG Rate Control Mode is not supported.", sorry},
        {5, 0, 1400, "Dual-EMG Servo Control Mode is not supported.", sorry},
        {6, 0, 1506, nullptr, nullptr},
        {7, 0, 1506, nullptr, nullptr},
        {8, 0, 1508, nullptr, nullptr},
        {9, 0, 1509, nullptr, nullptr},
        {10, 0, 1510, nullptr, nullptr},
        {11, 1, 1400, "Control mode #11 is not supported.", sorryHw},
        {12, 1, 1506, nullptr, nullptr},
        {12, 0, 1400, "Filtered Dual-EMG Control Mode is not supported.", sorryHw},
        {13, 1, 1508, nullptr, nullptr},
        {13, 0, 1400, "Filtered Single Channel Rate Control Mode is not supported.", sorryHw},
        {14, 0, 1514, nullptr, nullptr},
        {15, 1, 1510, nullptr, nullptr},
        {15, 0, 1400, "Filtered Dual-EMG First-Over Control Mode is not supported.", sorryHw},
    };
    // The capability bits above the mode do not count.
    ExpectModes(boxes, cases, &GLBL_HandDevCaps,
                {&VX_DIVA_DEV_CAPS::SupportsCtrlType_12, &VX_DIVA_DEV_CAPS::SupportsCtrlType_13,
                 &VX_DIVA_DEV_CAPS::SupportsCtrlType_15},
                0x30, CheckHandWristControlMode);
}

TEST_F(Scheduler, ElbowControlModesMapToTheirControlTypesOrToAMessage) {
    const char* sorry = "Sorry...";
    const char* sorryEl = "Sorry...        {#H5F3W6U2}";
    // The elbow's rules differ from the hand's: modes 6 and 7 have separate codes, 11 is accepted
    // without a flag, and 10 needs one. When supported, 10, 12 and 15 all end up at 11506, the
    // code of mode 6.
    const ModeCase cases[] = {
        {0, 0, 11400,
         "Please make sure the Elbow Control system is powered up\nand configured correctly. Check motor and "
         "sensor connections.\n",
         "Reported Control Mode: CANNOT_OPERATE.\n"},
        {3, 0, 11400, "Bimova Single-EMG Servo Control Mode is not supported.", sorry},
        {5, 0, 11400, "Dual-EMG Servo Control Mode is not supported.", sorry},
        {6, 0, 11506, nullptr, nullptr},
        {7, 0, 11507, nullptr, nullptr},
        {8, 0, 11508, nullptr, nullptr},
        {9, 0, 11509, nullptr, nullptr},
        {10, 1, 11506, nullptr, nullptr},
        {10, 0, 11400, "Dual-EMG First-Over Control Mode is not supported.", sorryEl},
        {11, 0, 11511, nullptr, nullptr},
        {12, 1, 11506, nullptr, nullptr},
        {12, 0, 11400, "Filtered Dual-EMG Control Mode is not supported.", sorryEl},
        {13, 1, 11508, nullptr, nullptr},
        {13, 0, 11400, "Filtered Single Channel Rate Control Mode is not supported.", sorryEl},
        {14, 0, 11514, nullptr, nullptr},
        {15, 1, 11506, nullptr, nullptr},
        {15, 0, 11400, "Filtered Dual-EMG First-Over Control Mode is not supported.", sorryEl},
    };
    ExpectModes(boxes, cases, &GLBL_ElbowDevCaps,
                {&VX_DIVA_DEV_CAPS::SupportsCtrlType_10, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12,
                 &VX_DIVA_DEV_CAPS::SupportsCtrlType_13, &VX_DIVA_DEV_CAPS::SupportsCtrlType_15},
                0, CheckElbowControlMode);
}

TEST_F(Scheduler,
       AnUnsupportedHandModeEndsTheProgramWhileAnUnsupportedElbowModeReturnsToTheConnectionScreen) {
    gCalls.registerValue = 12; // filtered dual-site, not supported by the firmware
    GLBL_SchedState = K_SCHED_HW_CHECK_MODE;
    // This call only stores the code for the unsupported mode; the next one acts on it. The hand's
    // 1400 ends the program, while the elbow's 11400 below returns 0 and goes to the connection
    // screen, from where the user can carry on.
    Run();
    EXPECT_EQ(Run(), K_END_PROGRAM);

    GLBL_SchedState = K_SCHED_ELBOW_CHECK_MODE;
    Run();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
}

// ---------------------------------------------------------------------------------------------------------
// Dispatchers

int gMainMenuRuns = 0;
// These values live outside the tests because the screen tables hold plain function pointers, and
// a lambda converts to one only if it captures nothing.
int gMainMenuResult = 500;
int gElbowScreenResult = 10060;
int gElbowScreenRuns = 0;

// Puts a test routine into the table entry with this id; an id that is not in the table changes
// nothing and gives no error. The table is global and is not restored here, so a test that needs
// the real routine afterwards has to save it first.
void InstallScreen(SCREEN_ROUTINE* table, int count, int id, int (*plain)()) {
    for (int i = 0; i < count; ++i)
        if (table[i].id == id) {
            table[i].plain = plain;
            // An entry can hold a routine of either kind. The step routine is cleared so that the
            // plain one is the one to run.
            table[i].step = nullptr;
        }
}

TEST_F(Scheduler, AHandControlModeSevenSelectsTheDualSiteRateDispatcher) {
    gMainMenuRuns = 0;
    gCalls.registerValue = 7;
    InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 500, [] {
        ++gMainMenuRuns;
        return 500;
    });
    GLBL_SchedState = K_SCHED_HW_CHECK_MODE;
    Run();
    // The check has turned mode 7 into 1506, and the dispatcher is looked up by that code. The
    // second call below goes through it and runs the main menu, the screen that a fresh dispatcher
    // starts with.
    EXPECT_EQ(GLBL_CtrlTypeCode, K_CTRLTYPE_HW_DUAL_EMG_RATE);
    EXPECT_EQ(DispatcherOfCtrlType(GLBL_CtrlTypeCode), &RunHwDualEMGRateScreens);
    Run();
    EXPECT_EQ(gMainMenuRuns, 1);
}

TEST_F(Scheduler, AStaleScreenGoesToTheConnectionScreenAndTheDispatcherResumesAtItsMainMenu) {
    gMainMenuRuns = 0;
    gMainMenuResult = K_LINK_STALE;
    InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 500, [] {
        ++gMainMenuRuns;
        return gMainMenuResult;
    });
    GLBL_CtrlTypeCode = K_CTRLTYPE_HW_SINGLE_EMG_RATE;
    GLBL_SchedState = K_SCHED_HW_SCREENS;
    Run();
    EXPECT_EQ(gMainMenuRuns, 1);
    // The dispatcher's result takes the place of the control type. The second call finds the stale
    // code there and goes to the connection screen without running the menu again.
    EXPECT_EQ(GLBL_CtrlTypeCode, K_LINK_STALE);
    Run();
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    // The dispatcher stored -3006: its next call returns the main menu's id without running a screen,
    // the call after runs the main menu.
    gMainMenuResult = 500;
    EXPECT_EQ(RunHwSingleEMGRateScreens(), 500);
    EXPECT_EQ(gMainMenuRuns, 1);
    EXPECT_EQ(RunHwSingleEMGRateScreens(), 500);
    EXPECT_EQ(gMainMenuRuns, 2);
}

TEST_F(Scheduler, HandDispatcherResultsMoveTheScheduler) {
    struct Case {
        int screenResult;
        int state;
        int result;
    } cases[] = {
        {-2, K_SCHED_START, 0},
        {K_END_PROGRAM, K_SCHED_HW_SCREENS, K_END_PROGRAM},
        {-4000, K_SCHED_HW_SCREENS, K_END_PROGRAM},
        {106, K_SCHED_WIZARD_SHOW, 0},
        {10051, K_SCHED_TO_ELBOW, 0},
        {1200, K_SCHED_HW_SCREENS, 0},
    };
    // Only the dispatcher's handling of the results is under test: the store-and-recall screen that 1200
    // runs is a stand-in that hands straight back to the main menu (the real one needs a controller).
    SCREEN_ROUTINE* store = nullptr;
    for (int i = 0; i < K_HW_SCREEN_COUNT; ++i)
        if (GLBL_HwScreens[i].id == 1200) store = &GLBL_HwScreens[i];
    ASSERT_NE(store, nullptr);
    // Copied whole, because InstallScreen overwrites the plain routine and clears the step routine
    // as well.
    const SCREEN_ROUTINE realStore = *store;
    InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 1200, [] { return 500; });
    for (const Case& c : cases) {
        gMainMenuResult = c.screenResult;
        InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 500, [] { return gMainMenuResult; });
        // The 1512 dispatcher's stored id is always the main menu's after a fallback.
        RunHwCtrlType1512Screens(); // settle to 500 whatever the last case left
        // Example with -2: a call on a stored -2 falls back and returns 500, the next runs the
        // menu and returns -2, which ends the loop with -2 stored. The call after the loop falls
        // back to 500 once more, so the scheduler's own call below is sure to run the menu and get
        // this case's result.
        while (RunHwCtrlType1512Screens() != c.screenResult) {
        }
        RunHwCtrlType1512Screens(); // the stored id is the result now: back to 500 (fallback)
        GLBL_CtrlTypeCode = K_CTRLTYPE_HW_1512;
        GLBL_SchedState = K_SCHED_HW_SCREENS;
        EXPECT_EQ(Run(), c.result) << c.screenResult;
        EXPECT_EQ(GLBL_SchedState, c.state) << c.screenResult;
    }
    // After the last case the stored id is 1200, so this call runs the replaced 1200 screen. It
    // has to come before the real entry is put back, or the real screen would run.
    RunHwCtrlType1512Screens(); // the dispatcher back on the main menu, as it started
    *store = realStore;
}

TEST_F(Scheduler, HandIdsOutsideTheDispatcherOrNotYetBuiltFallBackToTheMainMenu) {
    // 612 belongs to the 1512 dispatcher only; 100 means back to the main menu; 600 has no routine yet.
    int runs612 = 0;
    // The lambda below may use a static but not the local counter itself. The pointer is set again
    // each time the test runs, so it does not keep the address of an earlier local.
    static int* counter = nullptr;
    counter = &runs612;
    InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 500, [] { return 612; });
    InstallScreen(GLBL_HwScreens, K_HW_SCREEN_COUNT, 612, [] {
        ++*counter;
        return 100;
    });
    // The menu hands over 612 and the call returns it without checking it. The next call finds
    // that 612 is not one of this dispatcher's screens and returns 500 without running anything.
    EXPECT_EQ(RunHwDualEMGRateScreens(), 612);
    EXPECT_EQ(RunHwDualEMGRateScreens(), 500);
    EXPECT_EQ(runs612, 0);
    EXPECT_EQ(RunHwCtrlType1512Screens(), 612);
    EXPECT_EQ(RunHwCtrlType1512Screens(), 100);
    EXPECT_EQ(runs612, 1);
    // 100 is a way back to the menu and not a screen, so this call only changes the stored id; the
    // count of 612 runs stays at 1.
    EXPECT_EQ(RunHwCtrlType1512Screens(), 500);
    EXPECT_EQ(runs612, 1);
    // The first-over dispatcher shares the dual-site rate dispatcher's current id.
    EXPECT_EQ(RunHwDualEMGFirstOverScreens(), 612);
    // This dispatcher's own last result was 500, so with an id of its own it would run the menu
    // now and return 612. It returns 500 because the call before left 612 in the id they share.
    EXPECT_EQ(RunHwDualEMGRateScreens(), 500);
}

TEST_F(Scheduler, TheDualForceElbowDispatcherLeads10100To10600AndThenToTheMainMenu) {
    gElbowScreenRuns = 0;
    InstallScreen(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10060, [] {
        ++gElbowScreenRuns;
        return 10100;
    });
    InstallScreen(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10600, [] { return 10600; });
    // Of these three calls, only the first runs a screen: the menu returns 10100. The second turns
    // 10100 into 10600, and the third finds that 10600 is not run by this dispatcher and goes back
    // to 10060. That is why the menu's run count stays at 1.
    EXPECT_EQ(RunElbowDualForceRateScreens(), 10100);
    EXPECT_EQ(RunElbowDualForceRateScreens(), 10600);
    EXPECT_EQ(RunElbowDualForceRateScreens(), 10060);
    EXPECT_EQ(gElbowScreenRuns, 1);
    // The dual-site EMG rate dispatcher runs 10600.
    EXPECT_EQ(RunElbowDualEMGRateScreens(), 10100);
    EXPECT_EQ(RunElbowDualEMGRateScreens(), 10600);
    // Here the 10600 screen really runs and answers with its own id. A fallback would have shown
    // up as 10060.
    EXPECT_EQ(RunElbowDualEMGRateScreens(), 10600);
}

TEST_F(Scheduler, AnElbowScreenThatLosesItsControllerEndsTheProgramWithItsMessage) {
    struct Case {
        int (*dispatcher)();
        const char* text; // nullptr: no message
    } cases[] = {
        {RunElbowSingleEMGRateScreens, "Please connect the Elbow Controller communications cable.\nPlease "
                                       "make sure the Elbow Control system is "
                                       "powered up.\n"},
        {RunElbowDualEMGRateScreens, nullptr},
    };
    InstallScreen(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10060, [] { return -2; });
    for (const Case& c : cases) {
        boxes.boxes.clear();
        // The first case leaves the exit flag set, and the check below must see only what its own
        // dispatcher did.
        GLBL_ExitRequested = 0;
        // The same -2 from the same screen is handled in two ways: one dispatcher shows a message,
        // sets the exit flag and returns the end code, the other hands -2 to its caller.
        const int result = c.dispatcher();
        if (c.text) {
            EXPECT_EQ(result, K_END_PROGRAM);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.text);
            EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
            EXPECT_EQ(GLBL_ExitRequested, 1);
        } else {
            EXPECT_EQ(result, -2);
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
    // Either way the elbow side ends the program.
    GLBL_CtrlTypeCode = K_CTRLTYPE_ELBOW_DUAL_EMG_RATE;
    GLBL_SchedState = K_SCHED_ELBOW_SCREENS;
    RunElbowDualEMGRateScreens(); // fallback from the stored -2
    // The scheduler turns the -2 that was passed on into the end of the program. On the hand side
    // a -2 leads back to start-up instead.
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

TEST_F(Scheduler, ElbowDispatcherResultsMoveTheScheduler) {
    struct Case {
        int screenResult;
        int state;
        int result;
    } cases[] = {
        {106, K_SCHED_WIZARD_SHOW, 0},
        {10052, K_SCHED_TO_HAND_WRIST, 0},
        {-4000, K_SCHED_ELBOW_SCREENS, K_END_PROGRAM},
        {10060, K_SCHED_ELBOW_SCREENS, 0},
    };
    for (const Case& c : cases) {
        gElbowScreenResult = c.screenResult;
        InstallScreen(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, 10060, [] { return gElbowScreenResult; });
        // Stops as soon as the main menu's id comes back, which is then the stored one. With 106,
        // for example, the menu returns 106 and the next call falls back to 10060. The scheduler's
        // call below therefore runs the menu itself.
        while (RunElbowEMGServoScreens() != K_ELBOW_FALLBACK_SCREEN) {
        }
        GLBL_CtrlTypeCode = K_CTRLTYPE_ELBOW_EMG_SERVO;
        GLBL_SchedState = K_SCHED_ELBOW_SCREENS;
        EXPECT_EQ(Run(), c.result) << c.screenResult;
        EXPECT_EQ(GLBL_SchedState, c.state) << c.screenResult;
    }
    // The code for an unsupported mode has no screens, so the scheduler goes to the connection
    // screen. A code that does not belong to the elbow at all, as in the next check, ends the
    // program.
    GLBL_CtrlTypeCode = K_CTRLTYPE_ELBOW_UNSUPPORTED;
    GLBL_SchedState = K_SCHED_ELBOW_SCREENS;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    GLBL_CtrlTypeCode = 1506; // a hand code on the elbow side
    GLBL_SchedState = K_SCHED_ELBOW_SCREENS;
    EXPECT_EQ(Run(), K_END_PROGRAM);
}

// Every id of every dispatcher: the main menu hands the id over, then the screen of that id fails.
enum class MenuMode { ReturnMenu, ReturnTarget, Fail };
// Role of the menu routine in the next dispatcher call: return its own id, hand over the id under
// test, or act as the screen under test.
MenuMode gMenuMode = MenuMode::ReturnMenu;
int gMenuId = 0;
int gTarget = 0;
int gFailRuns = 0;
int gFailResult = -2;

// Plays the main menu in the table tests. The third role is needed because the menu's own id, 500
// or 10060, is also a row in the tables, so the menu has to count its run and fail like any other
// screen.
int TableMenu() {
    if (gMenuMode == MenuMode::ReturnMenu) return gMenuId;
    if (gMenuMode == MenuMode::ReturnTarget) return gTarget;
    ++gFailRuns;
    return gFailResult;
}
// Plays every screen but the menu. The run count tells the test whether the dispatcher really
// called a screen or only changed its stored id.
int TableScreen() {
    ++gFailRuns;
    return gFailResult;
}

// Replaces the routines of the whole table, so a dispatcher that picked a wrong screen would still
// reach a counted fake and not a real screen.
void InstallTableScreens(SCREEN_ROUTINE* table, int count, int menuId) {
    for (int i = 0; i < count; ++i) {
        if (table[i].id == K_NO_VALUE) continue;
        table[i].step = nullptr;
        table[i].plain = table[i].id == menuId ? TableMenu : TableScreen;
    }
}

// Each cell takes three dispatcher calls: one to get back to the menu, one in which the menu hands
// over the id, and one that either runs that id's screen or falls back. Example: 612 in the first
// column is 'n', so the third call runs nothing and returns 500; in the last column it is 'y', so
// one screen runs and 4242 comes back.
TEST_F(Scheduler, EachHandDispatcherRunsExactlyTheScreensOfItsControlType) {
    // Columns: 1506 (and 1510), 1514, 1508, 1509, 1512. 'y' runs the screen, 'n' falls back to 500.
    const struct {
        int id;
        const char* use;
    } rows[] = {
        {110, "yyyyy"},  {200, "yyyyy"},  {400, "yyyyn"},  {410, "yyyyn"},  {500, "yyyyy"},  {600, "ynnnn"},
        {610, "nnyyy"},  {612, "nnnny"},  {1000, "yynnn"}, {1010, "nnyyy"}, {1014, "nynnn"}, {1100, "yynnn"},
        {1110, "yyyyn"}, {1120, "yyyyn"}, {1200, "yyyyy"}, {1300, "yyyyy"}, {1310, "nnyyy"}, {1400, "yyyyy"},
    };
    // The order has to match the letters of each row, since the column number selects both the
    // dispatcher and the letter.
    int (*const dispatchers[])() = {RunHwDualEMGRateScreens, RunHwDualForceRateScreens,
                                    RunHwSingleEMGRateScreens, RunHwSingleForceRateScreens,
                                    RunHwCtrlType1512Screens};
    InstallTableScreens(GLBL_HwScreens, K_HW_SCREEN_COUNT, K_HW_FALLBACK_SCREEN);
    gMenuId = K_HW_FALLBACK_SCREEN;
    // Differs from the fallback id 500, so the result alone already tells a run from a fallback.
    gFailResult = 4242; // passed on unchanged
    for (const auto& row : rows) {
        for (int column = 0; column < 5; ++column) {
            int (*const dispatch)() = dispatchers[column];
            gMenuMode = MenuMode::ReturnMenu;
            // Works from either starting point: a stored 4242 from the cell before falls back to
            // 500, and a stored 500 runs the menu, which returns 500 in this role.
            dispatch(); // the stored id is the main menu's now
            gMenuMode = MenuMode::ReturnTarget;
            gTarget = row.id;
            // Handing over always succeeds, even for an id the dispatcher does not run; the id is
            // judged only on the next call.
            ASSERT_EQ(dispatch(), row.id);
            gMenuMode = MenuMode::Fail;
            gFailRuns = 0;
            const int result = dispatch();
            if (row.use[column] == 'y') {
                EXPECT_EQ(gFailRuns, 1) << row.id << " column " << column;
                EXPECT_EQ(result, 4242) << row.id << " column " << column;
            } else {
                EXPECT_EQ(gFailRuns, 0) << row.id << " column " << column;
                EXPECT_EQ(result, K_HW_FALLBACK_SCREEN) << row.id << " column " << column;
            }
        }
    }
    // The hand dispatchers fall back and pass results on silently; none of the cells may have
    // brought up a message.
    EXPECT_TRUE(boxes.boxes.empty());
}

// Same three calls per cell as for the hand, but the screen fails with -2 to show what each
// dispatcher makes of a lost controller. Example: 10610 is "nnEEnn", so the third and fourth
// dispatchers run it and stop with messageE, and the other four return 10060 without running it.
TEST_F(Scheduler, EachElbowDispatcherRunsItsScreensAndStopsWithTheirMessageWhenTheControllerIsLost) {
    // Columns: 11506, 11514, 11508, 11509, 11507, 11511. 'y' runs the screen and passes its -2 on, 'E' and
    // 'G' run it and turn -2 into a stop with that message, 'n' falls back to 10060.
    const struct {
        int id;
        const char* use;
    } rows[] = {
        {110, "yyyyyy"},   {200, "yEEEEE"},   {1200, "yGGGGG"},  {1300, "yyyyyy"},  {10060, "yEEEEE"},
        {10400, "yGGGGG"}, {10410, "yGGGGG"}, {10600, "ynnnnn"}, {10610, "nnEEnn"}, {11000, "yGnnnn"},
        {11010, "nnGGGG"}, {11100, "yGnnnn"}, {11310, "nnGGGG"}, {11400, "yEEEEE"}, {11407, "nnnnEn"},
        {11411, "nnnnnE"}, {11414, "nEnnnn"},
    };
    const std::string messageE = "Please connect the Elbow Controller communications cable.\n"
                                 "Please make sure the Elbow Control system is powered up.\n";
    const std::string messageG =
        "Please connect the communications cable.\nPlease make sure the system is powered up.\n";
    // Has to stay in the order of the letters in each row, as the column number indexes both.
    int (*const dispatchers[])() = {RunElbowDualEMGRateScreens,   RunElbowDualForceRateScreens,
                                    RunElbowSingleEMGRateScreens, RunElbowSingleForceRateScreens,
                                    RunElbowForceServoScreens,    RunElbowEMGServoScreens};
    InstallTableScreens(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, K_ELBOW_FALLBACK_SCREEN);
    gMenuId = K_ELBOW_FALLBACK_SCREEN;
    gFailResult = -2;
    for (const auto& row : rows) {
        for (int column = 0; column < 6; ++column) {
            int (*const dispatch)() = dispatchers[column];
            gMenuMode = MenuMode::ReturnMenu;
            dispatch(); // the stored id is the main menu's now (also after a stored -2)
            gMenuMode = MenuMode::ReturnTarget;
            gTarget = row.id;
            ASSERT_EQ(dispatch(), row.id);
            gMenuMode = MenuMode::Fail;
            gFailRuns = 0;
            // A cell marked 'E' or 'G' leaves a box and the exit flag behind, so both are cleared
            // before the call under test.
            boxes.boxes.clear();
            GLBL_ExitRequested = 0;
            const int result = dispatch();
            const char use = row.use[column];
            const std::string where = std::to_string(row.id) + " column " + std::to_string(column);
            // The three letters other than 'n' mean that the screen ran once; they differ only in
            // how its -2 is treated.
            EXPECT_EQ(gFailRuns, use == 'n' ? 0 : 1) << where;
            if (use == 'E' || use == 'G') {
                EXPECT_EQ(result, K_END_PROGRAM) << where;
                ASSERT_EQ(boxes.boxes.size(), 1u) << where;
                EXPECT_EQ(boxes.boxes[0].text, use == 'E' ? messageE : messageG) << where;
                EXPECT_EQ(GLBL_ExitRequested, 1) << where;
            } else {
                // Neither outcome may show a box: the -2 is passed on to the caller, or the screen
                // was never run.
                EXPECT_EQ(result, use == 'y' ? -2 : K_ELBOW_FALLBACK_SCREEN) << where;
                EXPECT_TRUE(boxes.boxes.empty()) << where;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Selecting the active controller

TEST_F(Scheduler, SelectingAControllerReestablishesItsLinkAndMakesItActive) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    // A switch restores the elbow's link and then sets up the register attributes, freshness bits
    // and time stamps again. The counts of one below check that each part happens, and that it
    // happens once.
    EXPECT_EQ(SelectActiveController(K_ELBOW_CONTROLLER, -6001), 1);
    EXPECT_EQ(GLBL_ActiveController, K_ELBOW_CONTROLLER);
    EXPECT_EQ(Count("ReestablishElbow"), 1);
    EXPECT_EQ(Count("InitRegAttr"), 1);
    EXPECT_EQ(Count("ClearFresh"), 1);
    EXPECT_EQ(Count("ResetStamps"), 1);
}

TEST_F(Scheduler, TheCorlanSystemAlwaysSelectsTheHandWristController) {
    // The request for the elbow is overridden on this system: the link that gets re-established is
    // the hand-wrist one, and the elbow's is not tried at all.
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    EXPECT_EQ(SelectActiveController(K_ELBOW_CONTROLLER, -6001), 1);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(Count("ReestablishElbow"), 0);
    EXPECT_EQ(Count("ReestablishHandWrist"), 1);
}

TEST_F(Scheduler, AControllerThatDoesNotAnswerLeavesTheActiveOneWithItsOwnFamilyBytes) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    // The elbow does not answer the link test, so the selection has to fail without changing which
    // controller is active.
    gCalls.testLinkResult = -2;
    EXPECT_EQ(SelectActiveController(K_ELBOW_CONTROLLER, -6001), -2);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    ASSERT_FALSE(gCalls.log.empty());
    // It has to be the last entry. The attempt at the elbow may have selected the elbow's family
    // bytes, and since the hand-wrist controller stays active, its own bytes must be the ones in
    // force when the call returns.
    EXPECT_EQ(gCalls.log.back(), std::make_pair(std::string("SelectFamily"), K_HAND_WRIST_CONTROLLER));
    EXPECT_EQ(Count("InitRegAttr"), 0);
}

TEST_F(Scheduler, AFailedNameTableLoadTellsTheUser) {
    // Overrides a single entry on top of the fakes. The next test's SetUp installs all of them
    // again, so nothing has to be put back.
    GLBL_SchedCalls.NameTbl_NodeCfgRegs = [](int*, const char*) { return ""; };
    EXPECT_EQ(SelectActiveController(K_HAND_WRIST_CONTROLLER, -6001), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Check the control mode selection!");
    EXPECT_EQ(boxes.boxes[0].caption, "Unable to initialize name table!");
}

TEST_F(Scheduler, AControllerThatCannotBeUsedEndsTheProgramAfterTellingTheUser) {
    struct Case {
        const char* what;
        int capabilities;
        int enforce;
        const char* nameTable;
        bool firmwareForm; // the firmware-version form is shown instead of a message box
        const char* text;
        const char* caption;
        bool stops; // the program is asked to stop
    } cases[] = {
        {"unknown firmware", -2, 1, "FILE_LOADED", true, nullptr, nullptr, true},
        {"invalid mode", 1, -2, "FILE_LOADED", false, "Please re-start the user interface program!\n",
         "Shutting Down...", true},
        {"no name table", 1, 1, "", false, "Check the control mode selection!",
         "Unable to initialize name table!", false},
    };
    TFirmwareErrorForm form;
    // Static so that the lambdas below can read them without a capture; the loop changes the
    // values for each case.
    static int capabilities, enforce;
    static const char* nameTable;
    GLBL_SchedCalls.EstablishDeviceCapabilities = [] { return capabilities; };
    GLBL_SchedCalls.EnforceControlModeValidity = [](int) { return enforce; };
    GLBL_SchedCalls.NameTbl_NodeCfgRegs = [](int*, const char*) { return nameTable; };
    for (const Case& c : cases) {
        capabilities = c.capabilities;
        enforce = c.enforce;
        nameTable = c.nameTable;
        boxes.boxes.clear();
        GLBL_ExitRequested = 0;
        bool formShown = false;
        // Set up before the call because in the first case the selection waits inside the modal
        // form. The timer fires in the form's own event loop, notes that it is visible and modal,
        // and closes it so that the call can return.
        QTimer::singleShot(50, [&] {
            formShown = form.isVisible() && form.isModal();
            form.reject();
        });
        EXPECT_EQ(SelectActiveController(K_HAND_WRIST_CONTROLLER, -6001), -2) << c.what;
        if (!c.firmwareForm) form.reject(); // the timer must not meet a later case
        QCoreApplication::processEvents();
        // 60 ms is longer than the timer's 50, so a timer that has not fired yet is due by now and
        // runs in the next processEvents. This has to happen within the loop body, because the
        // timer refers to formShown, which ends with this case.
        QThread::msleep(60);
        QCoreApplication::processEvents();
        EXPECT_EQ(formShown, c.firmwareForm) << c.what;
        if (c.text) {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes.boxes[0].text, c.text);
            EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        } else {
            EXPECT_TRUE(boxes.boxes.empty()) << c.what;
        }
        // All three cases return -2, but a missing name table leaves the program running, while
        // unknown firmware and an invalid mode ask it to stop.
        EXPECT_EQ(GLBL_ExitRequested, c.stops ? 1 : 0) << c.what;
    }
}

TEST_F(Scheduler, OnlyAFirstArgumentSetHighBandwidthLetsTheIdleEventRunTheScheduler) {
    struct Case {
        std::vector<std::string> args;
        int lowBandwidth;
    } cases[] = {
        {{"SET_HIGH_BANDWIDTH"}, 0},         {{"set_High_bandwidth", "DEMO"}, 0}, {{}, 1},
        {{"DEMO", "SET_HIGH_BANDWIDTH"}, 1}, {{"SET_HIGH_BANDWIDTH_"}, 1},
    };
    // The first argument has to match as a whole, in any letter case. In second place it does not
    // count, and neither does the same word with an underscore added.
    for (const Case& c : cases) {
        SetCmdLineArgsForTests(&c.args);
        // 7 is neither of the two results, so a check that left the flag alone would be noticed in
        // every case.
        GLBL_LowBandwidthMode = 7;
        EXPECT_EQ(CheckHighBandwidthCmdLineArg(), 0);
        EXPECT_EQ(GLBL_LowBandwidthMode, c.lowBandwidth) << (c.args.empty() ? "(none)" : c.args.front());
    }
    // The arguments were handed over by address and belong to the local cases, so the pointer is
    // taken back before they go out of scope.
    SetCmdLineArgsForTests(nullptr);
}

// In demo mode the simulated controller answers with the mode forced by its file; the capabilities are
// established while it runs, and a forced-mode file that cannot be read ends the program.
class DemoSelection : public Scheduler {
protected:
    void SetUp() override {
        // Comes first because it installs the whole call table; run later, it would overwrite the
        // capabilities entry set below.
        Scheduler::SetUp();
        ASSERT_TRUE(folder.isValid());
        SetProgramFolderForTests(folder.path().toStdString());
        GLBL_DemoMode = 1;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        SimNodeResetState();
        SimNodePower(K_SIM_STOP); // the connection step has switched the simulator on before
        GLBL_SchedCalls.EstablishDeviceCapabilities = [] {
            // Logs the mode in the low four bits of the simulated register at the moment the
            // firmware is identified. A look at the register after the selection could not tell
            // what it held at that time.
            Record("Capabilities", SimNodeMap[130] & 0x0F);
            return 1;
        };
    }
    void TearDown() override {
        GLBL_DemoMode = 0;
        SetProgramFolderForTests("");
    }
    // Writes the forced-mode file into the test's program folder. The file is closed when the
    // QFile goes out of scope, so the text is complete on disk before the selection reads it.
    void ForceMode(const char* text) {
        QFile file(folder.filePath("$$CL2_CTLMOD.SET"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir folder;
};

TEST_F(DemoSelection, TheSimulatedControllerRunsTheForcedModeWhileItsFirmwareIsIdentified) {
    ForceMode("SINGLE_CHANNEL_RATE_EMG\n");
    EXPECT_EQ(SelectActiveController(K_HAND_WRIST_CONTROLLER, -6001), 1);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    // The mode is checked at two moments: in the log as it was during identification, and in the
    // register after the selection. Both have to be 8, the mode this file's text stands for.
    ASSERT_EQ(Count("Capabilities"), 1);
    for (const auto& entry : gCalls.log) {
        if (entry.first == "Capabilities") {
            EXPECT_EQ(entry.second, 8);
        }
    }
    EXPECT_EQ(SimNodeMap[130] & 0x0F, 8);
    // The temporary folder was empty at the start apart from the forced-mode file, so this file
    // was created in the course of the selection.
    EXPECT_TRUE(QFile::exists(folder.filePath("$$CFGJMP.SIM")));
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(DemoSelection, AnUnreadableForcedModeEndsTheProgramBeforeAnythingIsIdentified) {
    ForceMode("");
    EXPECT_EQ(SelectActiveController(K_HAND_WRIST_CONTROLLER, -6001), -2);
    // Identification was never asked for, so the selection has given up before that step and has
    // not worked with a mode it could not determine.
    EXPECT_EQ(Count("Capabilities"), 0);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "SelectActiveController: Cannot determine the control mode!\n");
}

TEST_F(DemoSelection, UnrecognisedFirmwareOfTheSimulatedControllerIsFatal) {
    ForceMode("DUAL_EMG_RATE\n");
    // The same answer brings up the firmware form outside demo mode. With the simulated controller
    // the outcome is a message box and a request to exit.
    GLBL_SchedCalls.EstablishDeviceCapabilities = [] { return -2; };
    EXPECT_EQ(SelectActiveController(K_HAND_WRIST_CONTROLLER, -6001), -2);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(boxes.boxes.back().text,
              "SelectActiveController: Controller firmware version is not recognized!\n");
}

// ---------------------------------------------------------------------------------------------------------
// Cursor option

TEST_F(Scheduler, TheDrawnCursorOptionFollowsTheModeUnlessStdcursorTxtExists) {
    TFRM_MainScreen form;
    FRM_MainScreen = &form;
    // Keeps timed scheduler calls out of the test, so that only the calls made here change the
    // cursor.
    form.TMR_SchedMain->SetEnabled(false);
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // stdcursor.txt is looked up by a relative name, so the test moves to an empty folder where it
    // alone decides whether the file exists. The old folder is set again at the end because the
    // current directory belongs to the whole process.
    QDir::setCurrent(folder.path());

    EXPECT_EQ(SetDrawnCursorOption(0), 1);
    EXPECT_EQ(GLBL_DrawnCursorOff, 0);
    EXPECT_FALSE(form.SHP_MouseCursor->isHidden());
    EXPECT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(SetDrawnCursorOption(1), 2);
    EXPECT_EQ(GLBL_DrawnCursorOff, 1);
    EXPECT_TRUE(form.SHP_MouseCursor->isHidden());
    EXPECT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::ArrowCursor);

    QFile marker("stdcursor.txt");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The drawn cursor is asked for, but the marker keeps the arrow. The option was already 1
    // here; the last step, where it stays 0, shows that the marker leaves the option as it finds
    // it.
    EXPECT_EQ(SetDrawnCursorOption(0), 3);
    EXPECT_EQ(GLBL_DrawnCursorOff, 1);
    EXPECT_TRUE(form.SHP_MouseCursor->isHidden());
    EXPECT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::ArrowCursor);

    // A marker that turns up while the drawn cursor is on takes the arrow back; the option itself stays.
    ASSERT_TRUE(QFile::remove("stdcursor.txt"));
    EXPECT_EQ(SetDrawnCursorOption(0), 4);
    // The drawn cursor has to be on first, or the arrow found after the next call would prove
    // nothing.
    ASSERT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::BlankCursor);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(SetDrawnCursorOption(1), 5);
    EXPECT_EQ(GLBL_DrawnCursorOff, 0);
    EXPECT_TRUE(form.SHP_MouseCursor->isHidden());
    EXPECT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::ArrowCursor);
    QDir::setCurrent(previous);
    FRM_MainScreen = nullptr;
}

TEST_F(Scheduler, TheDrawnCursorIsHiddenWhenTheMouseHasLeftThePictureAndTheArrowIsLeftAlone) {
    TFRM_MainScreen form;
    FRM_MainScreen = &form;
    form.TMR_SchedMain->SetEnabled(false);
    form.IMG_MainScreen->show();
    form.show();
    GLBL_SchedState = K_SCHED_CONNECT;
    GLBL_DrawnCursorOff = 0;
    // Another program window over the picture, as the trace window lies over it.
    QWidget other;
    other.setGeometry(form.geometry());
    other.show();
    // A widget has a window handle only once its native window exists, which show() brings about.
    ASSERT_NE(other.windowHandle(), nullptr);
    // The mouse position is the one the last mouse event on a program window brought.
    enum { NONE, MAIN, OTHER };
    struct Case {
        QPoint at; // in picture coordinates
        bool overOurWindows;
        // Whether the drawn cursor is still shown after the call. The edge rows place the inside
        // of the picture at x 1 to 792 and y 1 to 576, ends included: {1, 1} and {792, 576} keep
        // it, while 0, 793 and 577 hide it.
        bool stays;
        int window = NONE; // the window the last mouse event came to
    } cases[] = {
        {{1, 1}, true, true},           {{792, 576}, true, true},       {{0, 300}, true, false},
        {{400, 0}, true, false},        {{793, 300}, true, false},      {{400, 577}, true, false},
        {{400, 300}, false, false}, // the mouse has left the windows where it was last seen
        {{400, 300}, true, true, MAIN}, {{500, 200}, true, true, MAIN}, // the window came under a still
                                                                        // mouse: the cursor goes there {{400,
                                                                        // 300}, true, false, OTHER}, // it
                                                                        // left the main window for one lying
                                                                        // over the picture
    };
    for (const Case& c : cases) {
        // Shows the drawn cursor at a known place, so that each case starts with it visible
        // whatever the case before did.
        form.IMG_MainScreenMouseMove(400, 300);
        ASSERT_FALSE(form.SHP_MouseCursor->isHidden());
        const QObject* window = c.window == MAIN    ? static_cast<QObject*>(form.windowHandle())
                                : c.window == OTHER ? static_cast<QObject*>(other.windowHandle())
                                                    : nullptr;
        // The mouse position is kept in screen coordinates, so the picture coordinates of the case
        // are converted first.
        MousePositionInjectForTests(form.IMG_MainScreen->mapToGlobal(c.at), c.overOurWindows, window);
        Run();
        EXPECT_EQ(!form.SHP_MouseCursor->isHidden(), c.stays) << c.at.x() << "," << c.at.y();
        // The cursor shape sits 5 pixels above the mouse position. For {500, 200} it has to be at
        // (500, 195), although the last move put the mouse at (400, 300), so the scheduler's call
        // itself has moved it.
        if (c.stays && c.window == MAIN) EXPECT_EQ(form.SHP_MouseCursor->pos(), c.at - QPoint(0, 5));
        // Hiding the drawn cursor must not bring the arrow back: the picture keeps its blank
        // cursor in either case.
        EXPECT_EQ(form.IMG_MainScreen->cursor().shape(), Qt::BlankCursor) << c.at.x() << "," << c.at.y();
    }
    // The injected position is global, so it is replaced by one outside the program's windows
    // before the forms of this test are gone.
    MousePositionInjectForTests(QPoint(), false);
    FRM_MainScreen = nullptr;
}

} // namespace
