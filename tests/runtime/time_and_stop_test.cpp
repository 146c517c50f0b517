/*
 * Checks the program's millisecond clock, its waits, the single background-job slot and the ways a
 * stop of the program is requested, all on a fake clock that moves only when a test or a sleep
 * advances it. Outside conditions change in the middle of a wait through the sleep hook, which
 * sets a key or a flag once enough fake time has passed. The tests share global state such as the
 * exit request, the job slot and the poll window, so the order of claiming, tapping, releasing and
 * waiting decides each outcome. The fixtures at the end add a serial port and a main window.
 */
#include "runtime/CSRC_TimeAndStop.h"

#include "link/CSRC_SerialDriver.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "platform/CSRC_VclTimer.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "support/FakeClock.h"
#include "support/ProgramWiring.h"
#include "support/FakeSerialOs.h"
#include "support/KeyInjector.h"
#include "support/MsgBoxRecorder.h"

#include <QLabel>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// ---- The program clock ----

TEST(MsClock, StartsAtZeroAndCountsSystemMilliseconds) {
    // The system count starts far from zero, so a first reading of 0 can only come from the
    // program clock counting from its own start.
    FakeClockScope clock(123456);
    EXPECT_EQ(GetMsTickCount(), 0u);
    clock.Advance(7);
    EXPECT_EQ(GetMsTickCount(), 7u);
    clock.Advance(100);
    EXPECT_EQ(GetMsTickCount(), 107u);
    // The 50 ms count is rounded down: 107 ms holds two whole steps, and the remaining 7 ms do not
    // count.
    EXPECT_EQ(Get50msTickCount(), 2);
}

TEST(MsClock, AWrapOfTheSystemCountAddsOnlyTheMillisecondsThatPassed) {
    // 0xFFFFFFF0 plus 0x20 exceeds 32 bits and leaves 0x10. The unsigned difference between the
    // two readings is still 0x20, which is the 32 ms expected below.
    FakeClockScope clock(0xFFFFFFF0u);
    EXPECT_EQ(GetMsTickCount(), 0u);
    clock.Advance(0x20); // the system count reads 0x10 now
    ASSERT_EQ(clock.Now(), 0x10u);
    EXPECT_EQ(GetMsTickCount(), 32u);
}

TEST(MsClock, RestartsAtZeroOnReaching0x20000000) {
    FakeClockScope clock;
    // This reading comes before the count is overwritten, so the clock already has its system
    // reference and the next reading adds only the 9 ms advanced after it.
    GetMsTickCount();
    GLBL_MsTickCount = K_MS_CLOCK_RESTART - 10;
    clock.Advance(9);
    EXPECT_EQ(GetMsTickCount(), K_MS_CLOCK_RESTART - 1);
    // From one below the restart value, 5 ms more would pass it by 4. The clock reads 0 and not 4:
    // the excess is dropped, and counting goes on from there, as the next 4 ms show.
    clock.Advance(5);
    EXPECT_EQ(GetMsTickCount(), 0u);
    clock.Advance(4);
    EXPECT_EQ(GetMsTickCount(), 4u);
}

TEST(MsClock, ElapsedTimeStaysSmallAcrossTheRestart) {
    EXPECT_EQ(MsElapsed(100, 350), 250u);
    // A later reading that is smaller than the earlier one means the clock restarted in between.
    // The 100 ms up to the restart are added to the new reading, so 25 gives 100 + 25 = 125.
    EXPECT_EQ(MsElapsed(K_MS_CLOCK_RESTART - 100, 0), 100u);
    EXPECT_EQ(MsElapsed(K_MS_CLOCK_RESTART - 100, 25), 125u);
}

TEST(MsClock, SpinningWaitsLastTheirTime) {
    FakeClockScope clock;
    GetMsTickCount();
    const uint32_t t0 = clock.Now();
    BusyWaitMs(2);
    EXPECT_GE(clock.Now() - t0, 2u);
    const uint32_t t1 = clock.Now();
    DelaySeconds(1);
    EXPECT_GE(clock.Now() - t1, 1000u);
    // The upper bound allows a small overshoot but would catch a wait that counts its time twice.
    EXPECT_LT(clock.Now() - t1, 1010u);
}

// ---- DelayMs ----

TEST(DelayMs, ZeroReturnsAtOnceWithZero) {
    FakeClockScope clock;
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(DelayMs(0), 0);
    // Equality shows that not even one sleep took place.
    EXPECT_EQ(clock.Now(), t0);
}

TEST(DelayMs, WaitsTheTimeAndGivesTheLastReceiveResult) {
    FakeClockScope clock;
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(DelayMs(100), K_NO_VALUE); // nothing arrives on a closed link
    EXPECT_GE(clock.Now() - t0, 100u);
    // The 3 ms above the requested time leave room for one whole pass of the wait loop.
    EXPECT_LE(clock.Now() - t0, 103u);
}

TEST(DelayMs, AWaitInProgressWhenTheClockRestartsRunsItsFullTime) {
    FakeClockScope clock;
    GetMsTickCount();
    // With 100 ms left before the restart, a 500 ms wait has to cross it. A wait that compared raw
    // readings against a fixed end value could miss its end here.
    GLBL_MsTickCount = K_MS_CLOCK_RESTART - 100;
    const uint32_t t0 = clock.Now();
    DelayMs(500);
    // The clock drops the step that crosses the restart, so the wait may run one step longer.
    EXPECT_GE(clock.Now() - t0, 500u);
    EXPECT_LE(clock.Now() - t0, 506u);
    // Proves that the restart really happened during the wait: the count is now near 400, where
    // without a restart it would lie above K_MS_CLOCK_RESTART.
    EXPECT_LT(GLBL_MsTickCount, 500u);
}

// Where Escape goes and what runs around it, and whether the wait that follows it ends at once (and asks
// the program to end) or lasts its whole time.
class EscapeDuringDelay;
// One row of a case table. The arrange function is a plain pointer, so the lambdas in the tables
// cannot capture anything and get the fixture as their argument; that is why the fixture class is
// declared ahead of this struct.
struct ESCAPE_CASE {
    const char* name;
    void (*arrange)(EscapeDuringDelay& t);
    uint32_t waitMs;
    bool ends;
};
// GoogleTest finds this overload through the argument's type and prints the case name in a
// failure, where it would otherwise print the bytes of the struct.
void PrintTo(const ESCAPE_CASE& c, std::ostream* out) {
    *out << c.name;
}
// The result becomes part of the test's name, so each case name must be unique within its table
// and hold only letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<ESCAPE_CASE>& info) {
    return info.param.name;
}

// The members are public because the arrange functions work on the fixture from outside. The clock
// is declared first, so it is in place before the windows are built and outlives them.
class EscapeDuringDelay : public ::testing::TestWithParam<ESCAPE_CASE> {
public:
    FakeClockScope clock;
    QWidget pollForm;
    QWidget otherWindow;
    MessageBoxRecorder boxes;

    // Both steps are needed for Escape to count: the window must be the active one and must also
    // be registered as the poll window. The cases below take away one or the other.
    void PollFormActive() {
        ShowAndActivate(pollForm);
        GLBL_KeyPollForm = &pollForm;
    }
    // The wait's result and how long it lasted, with `during` run on every sleep of the wait.
    std::pair<int, uint32_t> Delay(uint32_t n, const std::function<void(uint32_t elapsed)>& during) {
        // The hook gets the system tick, so the start is kept to turn it into elapsed time. Both
        // captures are copies. The hook is removed right after the wait so that it cannot run on
        // sleeps outside the measured span.
        const uint32_t t0 = clock.Now();
        SysClockSetSleepHook([t0, during](uint32_t tick) { during(tick - t0); });
        const int result = DelayMs(n);
        SysClockSetSleepHook(nullptr);
        return {result, clock.Now() - t0};
    }
    // A wait that ends early must also have set the exit request, and one that lasts must have
    // left it at 0. The limit endsWithinMs is exclusive and applies only to the cases that end.
    void ExpectEndsOrLasts(int result, uint32_t lasted, uint32_t endsWithinMs) {
        const ESCAPE_CASE& c = GetParam();
        if (c.ends) {
            EXPECT_EQ(result, K_ESC_ABORT);
            EXPECT_LT(lasted, endsWithinMs);
            EXPECT_EQ(GLBL_ExitRequested, 1);
        } else {
            EXPECT_EQ(result, K_NO_VALUE);
            EXPECT_GE(lasted, c.waitMs);
            EXPECT_EQ(GLBL_ExitRequested, 0);
        }
    }
};

// Escape goes down 30 ms into the wait.
using EscapeHeldDuringAWait = EscapeDuringDelay;

// The suite takes its name from the alias, so the held and the tapped cases have separate tables
// while sharing one fixture class.
TEST_P(EscapeHeldDuringAWait, EndsItOnlyOnTheActivePollWindowWhileNoBackgroundJobRuns) {
    GetParam().arrange(*this);
    const auto [result, lasted] = Delay(GetParam().waitMs, [](uint32_t elapsed) {
        // The test is for 30 or more, not for exactly 30, because a pass of the wait may step over
        // that value. Setting the key again on later sleeps changes nothing.
        if (elapsed >= 30) KeyStateInjectForTests(VK_ESCAPE, true);
    });
    // The key goes down at about 30 ms, so a limit of 40 gives the wait a few passes to notice it,
    // far below the 1000 ms requested.
    ExpectEndsOrLasts(result, lasted, 40);
}

const ESCAPE_CASE K_ESCAPE_HELD[] = {
    {"EndsTheWaitAndRequestsTheStopWhenThePollWindowIsActive",
     [](EscapeDuringDelay& t) { t.PollFormActive(); }, 1000, true},
    {"IsIgnoredWhileAnotherWindowIsActive",
     [](EscapeDuringDelay& t) {
         // The poll window stays registered but loses the activation to the second window, so this
         // case depends on the active window alone.
         t.PollFormActive();
         ShowAndActivate(t.otherWindow);
     },
     200, false},
    {"IsIgnoredWithoutAPollWindow", [](EscapeDuringDelay&) { GLBL_KeyPollForm = nullptr; }, 200, false},
    {"NeitherEndsTheWaitNorTheProgramWhileABackgroundJobRuns",
     [](EscapeDuringDelay& t) {
         t.PollFormActive();
         // The slot stays claimed on purpose, since the job must still be running during the wait
         // that follows. A failed ASSERT leaves only this lambda, not the test that called it.
         ASSERT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE), 1);
     },
     200, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, EscapeHeldDuringAWait, ::testing::ValuesIn(K_ESCAPE_HELD), CaseName);

// Escape was pressed and released before the wait began.
using EscapeTappedBeforeAWait = EscapeDuringDelay;

TEST_P(EscapeTappedBeforeAWait, EndsItOnlyWhenThePollWindowTookItAndNothingAnsweredIt) {
    GetParam().arrange(*this);
    // The hook does nothing, so only the earlier tap can end this wait.
    const auto [result, lasted] = Delay(GetParam().waitMs, [](uint32_t) {});
    // Less than 4 ms means that the wait ended in its first pass.
    ExpectEndsOrLasts(result, lasted, 4);
}

const ESCAPE_CASE K_ESCAPE_TAPPED[] = {
    // The press reached the window (and its own key handler) while an earlier wait pumped messages; the
    // next wait must not hold the program for its whole length.
    {"ATapJustBeforeTheWaitEndsItAtOnce",
     [](EscapeDuringDelay& t) {
         t.PollFormActive();
         KeyInjector(&t.pollForm).Tap(Qt::Key_Escape);
     },
     1000, true},
    // An Escape that dismissed a message box or a dialog went to that window, not to the poll window.
    {"AnEscapeThatClosedAnotherWindowDoesNotCount",
     [](EscapeDuringDelay& t) {
         t.PollFormActive();
         KeyInjector(&t.otherWindow).Tap(Qt::Key_Escape);
     },
     100, false},
    // The window asked (a message box) instead of ending the program, and the user chose to stay.
    {"AnEscapeThatAWindowAnsweredWithAQuestionDoesNotEndTheNextWait",
     [](EscapeDuringDelay& t) {
         t.PollFormActive();
         KeyInjector(&t.pollForm).Tap(Qt::Key_Escape);
         // The question has to follow the tap. Asked before it, the box would leave the press
         // unanswered, and the next wait would end as in the first case.
         t.boxes.answers = {IDCANCEL};
         EXPECT_EQ(AppMessageBox("End the program?", "Question", MB_OKCANCEL), IDCANCEL);
     },
     100, false},
    {"ATapMadeWhileABackgroundJobRanDoesNotEndTheFirstWaitAfterIt",
     [](EscapeDuringDelay& t) {
         t.PollFormActive();
         ASSERT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_RECALL), 1);
         KeyInjector(&t.pollForm).Tap(Qt::Key_Escape);
         // The job is released before the wait starts, so the wait itself runs without one. What
         // differs from the first case is only that the slot was taken at the moment of the tap,
         // and such a tap is not kept for later.
         ReleaseBackgroundJob();
     },
     100, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, EscapeTappedBeforeAWait, ::testing::ValuesIn(K_ESCAPE_TAPPED), CaseName);

TEST(DelayMs, TheExitRequestEndsTheWaitWithinAPassUnlessABackgroundJobRuns) {
    // Set before the wait (a close request handled by an earlier pump) or during it (handled by this
    // wait's own pump): either way the program is to end, and every wait still to come must not hold it.
    struct Case {
        const char* name;
        uint32_t requestAfterMs; // 0 = already set
        int job;
        int result;
        // Both bounds are inclusive. A request already set allows no time at all (0 to 0), one
        // made at 30 ms allows about one more pass (up to 34), and with a job running the whole
        // 1000 ms must pass.
        uint32_t minMs, maxMs;
    };
    const Case cases[] = {
        {"set before the wait", 0, 0, K_ESC_ABORT, 0, 0},
        {"set during the wait", 30, 0, K_ESC_ABORT, 30, 34},
        {"set during a full-settings job", 30, K_JOB_FULL_SETTINGS_RECALL, K_NO_VALUE, 1000, 1003},
    };
    for (const Case& c : cases) {
        // All cases run in one test and share the globals. Without this reset the exit request
        // left at 1 by one case would end the next wait at once.
        TimeAndStopResetState();
        FakeClockScope clock;
        if (c.job != 0) ClaimBackgroundJob(c.job);
        if (c.requestAfterMs == 0) GLBL_ExitRequested = 1;
        const uint32_t t0 = clock.Now();
        SysClockSetSleepHook([t0, after = c.requestAfterMs](uint32_t tick) {
            // The check for 0 keeps the hook out of the first case, where the flag was set before
            // the wait; otherwise the comparison would be true on every sleep.
            if (after != 0 && tick - t0 >= after) GLBL_ExitRequested = 1;
        });
        EXPECT_EQ(DelayMs(1000), c.result) << c.name;
        SysClockSetSleepHook(nullptr);
        EXPECT_GE(clock.Now() - t0, c.minMs) << c.name;
        EXPECT_LE(clock.Now() - t0, c.maxMs) << c.name;
        // This holds for the job case too: the running job keeps the wait going, but the request
        // stays set for whoever looks next.
        EXPECT_EQ(GLBL_ExitRequested, 1) << c.name;
        ReleaseBackgroundJob();
    }
}

TEST(DelayMs, AOneMillisecondWaitLastsOneMillisecond) {
    // Rounds of 1-ms waits bound some waits for the controller; a whole 3-ms pass would triple them.
    FakeClockScope clock;
    const uint32_t t0 = clock.Now();
    for (int i = 0; i < 100; ++i)
        DelayMs(1);
    // An exact total over 100 rounds shows up even a single extra millisecond, which one short
    // wait could hide in a tolerance.
    EXPECT_EQ(clock.Now() - t0, 100u);
}

TEST(PollFormKey, SeesAKeyOnlyOnTheActiveVisibleWindow) {
    QWidget form;
    // The key is down from the start, so the first three results differ only through the window:
    // none given, not shown, then shown and active.
    KeyStateInjectForTests(VK_TAB, true);
    EXPECT_EQ(PollFormKey(VK_TAB, nullptr), 0);
    EXPECT_EQ(PollFormKey(VK_TAB, &form), 0); // not shown
    ShowAndActivate(form);
    EXPECT_EQ(PollFormKey(VK_TAB, &form), 2);
    EXPECT_EQ(PollFormKey(VK_ESCAPE, &form), 0);
    KeyStateInjectForTests(VK_TAB, false);
    EXPECT_EQ(PollFormKey(VK_TAB, &form), 0);
}

// ---- Background job slot and the stop request ----

TEST(BackgroundJob, OneJobHoldsTheSlotUntilReleased) {
    EXPECT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_RECALL), 1);
    EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_RECALL);
    EXPECT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE), 0);
    EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_RECALL);
    // A claim of 0 also returns 0, but unlike the refused claim above it empties the slot. A
    // result of 0 therefore does not say that the earlier job still holds it.
    EXPECT_EQ(ClaimBackgroundJob(0), 0);
    EXPECT_EQ(GLBL_BackgroundJob, 0);
    EXPECT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE), 1);
    ReleaseBackgroundJob();
    EXPECT_EQ(GLBL_BackgroundJob, 0);
}

TEST(StopRequest, SetsTheExitRequestUnlessABackgroundJobRuns) {
    ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE);
    RequestProgramShutDown(0);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    ReleaseBackgroundJob();
    // The request is made a second time because the one during the job left the flag at 0.
    RequestProgramShutDown(0);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// ---- Fatal path ----

TEST(FatalPath, AFatalMessageIsShownCaptionedShuttingDownAndRequestsTheExit) {
    MessageBoxRecorder boxes;
    ShowFatalErrorMessage("Cannot read the settings file");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The function adds a line break to the text it is given. The flags of 0 checked below are
    // those of a box with a single OK button.
    EXPECT_EQ(boxes.boxes[0].text, "Cannot read the settings file\n");
    EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
    EXPECT_EQ(boxes.boxes[0].flags, 0u);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// In contrast to RequestProgramShutDown, a fatal message sets the exit request even while a job
// holds the slot. Null and empty text are treated alike: no box, but still the request.
TEST(FatalPath, AnEmptyFatalMessageShowsNoBoxButStillRequestsTheExitAlsoDuringAJob) {
    MessageBoxRecorder boxes;
    ClaimBackgroundJob(K_JOB_FULL_SETTINGS_RECALL);
    ShowFatalErrorMessage("");
    ShowFatalErrorMessage(nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(FatalPath, ANullArgumentNamesTheFunctionAndTheArgumentWhenBothAreKnown) {
    struct Case {
        const char* function;
        const char* argument;
        const char* text;
    };
    const Case cases[] = {
        {"ReadSettingsRecord", "buffer", "ReadSettingsRecord(): Argument \"buffer\" is NULL"},
        {nullptr, "buffer", "Null argument error!"},
        {"", "buffer", "Null argument error!"},
        {"ReadSettingsRecord", nullptr, "Null argument error!"},
        {"ReadSettingsRecord", "", "Null argument error!"},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        // Each case sets the flag, so it is cleared first to show that this very call requested
        // the exit.
        GLBL_ExitRequested = 0;
        NullArgumentError(c.function, c.argument);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // The text is compared without a line break at its end, unlike the text of
        // ShowFatalErrorMessage.
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
        EXPECT_EQ(boxes.boxes[0].flags, 0u);
        EXPECT_EQ(GLBL_ExitRequested, 1) << c.text;
    }
}

// Here the running job does hold back the exit, as it does for the ordinary stop request and not
// for a fatal message. The user still sees the box.
TEST(FatalPath, ANullArgumentDuringABackgroundJobIsShownButDoesNotStopTheProgram) {
    MessageBoxRecorder boxes;
    ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE);
    NullArgumentError("StepJob", "file");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST(AppMessageBox, GivesTheButtonChosenWithTheFlagsPassedOn) {
    MessageBoxRecorder boxes;
    boxes.answers = {IDNO};
    EXPECT_EQ(AppMessageBox("Store the settings?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
}

// ---- The link's open port on the way out and behind a message box ----

class OpenLinkPort : public ::testing::Test {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    OpenLinkPort() {
        // The constructor body runs after all members exist, so the fake serial system declared
        // further down is ready for this open. EXPECT is used because the ASSERT macros return
        // from the function, which a constructor does not allow.
        EXPECT_EQ(CommPortOpen(K_PORT, 1024, 512), 0);
        GLBL_CommPortIdx = K_PORT;
    }
    // The body runs before the members are destroyed, so the port is closed while the fake serial
    // system still exists. One test has closed the port by itself before this point.
    ~OpenLinkPort() override {
        GLBL_DemoMode = 0;
        GLBL_CommPortIdx = K_NO_VALUE;
        CommPortClose(K_PORT);
    }
    // Asks the fake system for open handles, because GLBL_CommPortIdx keeps its value after a
    // close and cannot tell whether the port is open.
    bool PortOpen() const { return !os.openHandles.empty(); }

    static constexpr int K_PORT = 2;
    FakeClockScope clock{5000};
    FakeSerialOs os;
};

TEST_F(OpenLinkPort, AMessageBoxDiscardsWhatCameMeanwhileUnlessInDemoModeAndLeavesThePortOpen) {
    for (const int demo : {0, 1}) {
        GLBL_DemoMode = demo;
        os.rx.clear();
        MessageBoxRecorder boxes;
        os.Queue({0x55, 0xAA, 0x01, 0x02});
        EXPECT_EQ(AppMessageBox("Settings stored", "Store", MB_OK), IDOK);
        // The four queued bytes are thrown away behind the box in normal operation, and all four
        // stay in demo mode.
        EXPECT_EQ(os.rx.size(), demo == 1 ? 4u : 0u) << "demo mode " << demo;
        EXPECT_TRUE(PortOpen()) << "demo mode " << demo;
    }
}

TEST_F(OpenLinkPort, TheStopRequestClosesThePortAndKeepsItsIndexButNotDuringABackgroundJob) {
    ClaimBackgroundJob(K_JOB_FULL_SETTINGS_RECALL);
    RequestProgramShutDown(0);
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(GLBL_ExitRequested, 0);
    ReleaseBackgroundJob();

    RequestProgramShutDown(0);
    EXPECT_FALSE(PortOpen());
    EXPECT_EQ(GLBL_CommPortIdx, K_PORT);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(OpenLinkPort, AFatalMessageLeavesThePortToTheStopRequestThatFollowsIt) {
    MessageBoxRecorder boxes;
    ShowFatalErrorMessage("Cannot read the settings file");
    // Showing the message only sets the flag. The port stays open until RequestProgramShutDown
    // runs, which this test does not call.
    EXPECT_TRUE(PortOpen());
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// ---- Timed messages ----

class TimedMessage : public ::testing::Test {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    TimedMessage() {
        // The window's own scheduler would move the program on while the message waits.
        mainScreen.TMR_SchedMain->SetEnabled(false);
        FRM_MainScreen = &mainScreen;
        GLBL_KeyPollForm = &mainScreen;
    }
    ~TimedMessage() override {
        // Some hooks capture locals of the test body by reference, so none may stay installed once
        // the body has ended. The two window pointers are cleared here, before the window they
        // point to is destroyed as a member.
        SysClockSetSleepHook(nullptr);
        FRM_MainScreen = nullptr;
        GLBL_KeyPollForm = nullptr;
    }
    QString LabelText() const { return mainScreen.Label1->text(); }

    FakeClockScope clock;
    TFRM_MainScreen mainScreen;
};

TEST_F(TimedMessage, AnEmptyTextShowsNothingAndReturnsAtOnce) {
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(ShowTimedErrorMessage("", 50, 50, 1500), 0);
    EXPECT_EQ(ShowTimedErrorMessage(nullptr, 50, 50, 1500), 0);
    EXPECT_EQ(clock.Now(), t0);
    EXPECT_TRUE(LabelText().isEmpty());
    EXPECT_NE(GLBL_RptErr, nullptr);
}

TEST_F(TimedMessage, ShowsTheTextInTheStatusLineForItsDurationThenBlanksIt) {
    QString shownText;
    // The label is blank again when the call returns, so its text has to be read during the wait.
    // The first text found is kept.
    SysClockSetSleepHook([&](uint32_t) {
        if (shownText.isEmpty()) shownText = LabelText();
    });
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(ShowTimedErrorMessage("Settings stored", 50, 50, 500), 0);
    // The status line puts a space in front of the message.
    EXPECT_EQ(shownText, QString(" Settings stored"));
    EXPECT_GE(clock.Now() - t0, 500u);
    EXPECT_LE(clock.Now() - t0, 510u);
    EXPECT_TRUE(LabelText().isEmpty());
}

TEST_F(TimedMessage, KeysPressedBeforeOrWhileItIsShownAreDropped) {
    // This key is queued before the message starts, so dropping only the keys that arrive during
    // it would not pass.
    TranslateKeyToScanCode(13, 0);
    SysClockSetSleepHook([t0 = clock.Now()](uint32_t tick) {
        if (tick - t0 == 100) TranslateKeyToScanCode(32, 0);
    });
    EXPECT_EQ(ShowTimedErrorMessage("Please wait", 50, 50, 300), 0);
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

TEST_F(TimedMessage, EndsTheProgramWhenTheExitIsRequested) {
    GLBL_ExitRequested = 1;
    EXPECT_EQ(ShowTimedErrorMessage("Lost link", 50, 50, 2000), K_END_PROGRAM);
}

TEST_F(TimedMessage, EscapeHeldOnTheActiveMainWindowEndsTheProgram) {
    ShowAndActivate(mainScreen);
    SysClockSetSleepHook([t0 = clock.Now()](uint32_t tick) {
        if (tick - t0 >= 100) KeyStateInjectForTests(VK_ESCAPE, true);
    });
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(ShowTimedErrorMessage("Lost link", 50, 50, 2000), K_END_PROGRAM);
    // Escape goes down 100 ms into a 2000 ms message, and the message must give up within the next
    // few passes.
    EXPECT_LT(clock.Now() - t0, 110u);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(TimedMessage, AnEscapeTapOnTheActiveMainWindowEndsTheProgramButNotDuringABackgroundJob) {
    ShowAndActivate(mainScreen);
    KeyInjector keys(&mainScreen);
    ASSERT_EQ(ClaimBackgroundJob(K_JOB_FULL_SETTINGS_STORE), 1);
    keys.Tap(Qt::Key_Escape);
    // The result of 0 means the message ran its course: a tap made while the job runs does not end
    // the program.
    EXPECT_EQ(ShowTimedErrorMessage("Reading", 50, 50, 200), 0);
    ReleaseBackgroundJob();

    keys.Tap(Qt::Key_Escape);
    GLBL_ExitRequested = 0; // the window's own key handler already asked; the tap alone must do
    const uint32_t t0 = clock.Now();
    EXPECT_EQ(ShowTimedErrorMessage("Lost link", 50, 50, 2000), K_END_PROGRAM);
    EXPECT_LT(clock.Now() - t0, 5u);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

} // namespace
