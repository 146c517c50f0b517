// A main menu that waits for input lets the scheduler leave its steps out. What must stay as it was when
// it does: only menus whose steps have nothing to do say so, the simulated controller has run through
// every tick meanwhile and been sent nothing, and a menu not stepped for more than 20 s is still built
// afresh.
#include "screens/MenuScreensFixture.h"

#include "link/CSRC_LinkMgmt.h"
#include "platform/CSRC_VclTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

class IdleMenus : public MenuScreensTest {
protected:
    // Steps the screen until it runs (built, waiting for input).
    void BringUp(const std::function<int()>& screen, int id) {
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Step(screen), id);
    }
};

TEST_F(IdleMenus, OnlyAMenuThatWaitsForInputAndHasNothingToCheckLetsItsStepsBeLeftOut) {
    const struct {
        const char* what;
        int system, controller;
        bool elbowMenu;
        std::function<void()> then; // after the menu's step, before the question
        bool quiet;
    } cases[] = {
        {"Corlan 2 main menu", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, false, nullptr, true},
        {"Vantor Arm main menu", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, false, nullptr, true},
        {"K9 hand main menu", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, false, nullptr, true},
        {"K9 elbow main menu", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, true, nullptr, true},
        // The hand/wrist menu checks on every step that the controller answers; a real one may stop
        // between any two steps. The elbow menu reads nothing from the controller.
        {"hand/wrist menu with a real controller", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, false,
         [] { GLBL_DemoMode = 0; }, false},
        {"elbow menu with a real controller", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, true,
         [] { GLBL_DemoMode = 0; }, true},
        {"a key waits", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, false, [] { QueueKey(K_KEY_DOWN); },
         false},
        {"a key waits on the elbow menu", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, true,
         [] { QueueKey(K_KEY_ENTER); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMainMenuScreens();
        FlushKeyQueue();
        GLBL_DemoMode = 1;
        UseProduct(c.system, c.controller);
        SetMode(6);
        BringUp(c.elbowMenu ? Elbow : Hw, c.elbowMenu ? 10060 : 500);
        if (c.then) c.then();
        const int quiet = SteppedScreenQuietSteps();
        GLBL_DemoMode = 1;
        if (!c.quiet) {
            EXPECT_EQ(quiet, 0);
            continue;
        }
        EXPECT_GT(quiet, 0);
        // Steps left out must never make the menu look stale to its next step.
        EXPECT_LT(quiet * int(K_TIMER_TICK_FLOOR_MS), int(K_SCREEN_STALE_MS));
    }
    FlushKeyQueue();

    // A menu that has chosen where to go leaves on its next step; the control-type screen re-reads the
    // control mode on its steps.
    UseProduct(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    SetMode(6);
    ResetMainMenuScreens();
    BringUp(Hw, 500);
    QueueKey(K_KEY_ENTER);
    ASSERT_EQ(Step(Hw), 500);
    EXPECT_EQ(SteppedScreenQuietSteps(), 0) << "leaving";
    EXPECT_EQ(Step(Hw), 600);
    Scrn_SelectControlType(500);
    BringUp(HwType, 1400);
    EXPECT_EQ(SteppedScreenQuietSteps(), 0) << "control type";
    // A step of another screen from inside this one answers for nothing.
    ForgetSteppedScreen();
    EXPECT_EQ(SteppedScreenQuietSteps(), 0);
}

TEST_F(IdleMenus, AfterStepsLeftOutTheSimulatedControllerHasRunEveryTickAndWasSentNothing) {
    // An auto-calibration runs: it keeps the extremes of the inputs it saw at each tick, so a controller
    // that skipped ticks would end with other gains.
    SetMode(6);
    BringUp(Hw, 500);
    Sim(121) |= 0x01;
    SimNodeAutoCal(-1);
    ASSERT_EQ(Step(Hw), 500);
    const SIM_NODE before = GLBL_SimNode;
    const size_t requestsBefore = GLBL_SimNode.requests.size();
    constexpr uint32_t K_SPAN_MS = 3000; // 60 ticks: most of the calibration

    // Stepped at every scheduler call.
    for (uint32_t ms = 0; ms < K_SPAN_MS;) {
        const uint32_t step = std::min(K_TIMER_TICK_FLOOR_MS, K_SPAN_MS - ms);
        clock.Advance(step);
        ms += step;
        ASSERT_EQ(Hw(), 500);
    }
    const SIM_NODE everyCall = GLBL_SimNode;
    EXPECT_EQ(GLBL_SimNode.requests.size(), requestsBefore);

    // The same three seconds with every step but the last left out: the controller as it was, its clock
    // shifted by the span.
    GLBL_SimNode = before;
    GLBL_SimNode.lastTickMs += K_SPAN_MS;
    clock.Advance(K_SPAN_MS);
    ASSERT_EQ(Hw(), 500);
    EXPECT_EQ(GLBL_SimNode.t, everyCall.t);
    EXPECT_EQ(GLBL_SimNode.t - before.t, int(K_SPAN_MS / 50));
    EXPECT_EQ(GLBL_SimNode.autoCalMaxA, everyCall.autoCalMaxA);
    EXPECT_EQ(GLBL_SimNode.autoCalMaxB, everyCall.autoCalMaxB);
    EXPECT_EQ(GLBL_SimNode.autoCalCounter, everyCall.autoCalCounter);
    for (int a : {91, 92, 104, 118, 121, 128, 606, 607, 608, 609})
        EXPECT_EQ(int(Sim(a)), int(everyCall.map[size_t(a)])) << "register " << a;
    EXPECT_EQ(GLBL_SimNode.requests.size(), requestsBefore) << "nothing was sent";
}

TEST_F(IdleMenus, AMenuLeftAloneForMoreThanTwentySecondsIsStillBuiltAfresh) {
    int builds = 0;
    static int* counter = nullptr;
    counter = &builds;
    GLBL_ScreenCalls.SelectReplyStream = [](int id, int preset) {
        ++*counter;
        return SelectReplyStream(id, preset);
    };
    const struct {
        const char* what;
        int system, controller;
        std::function<int()> menu;
        int id;
    } cases[] = {
        {"hand/wrist main menu", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, Hw, 500},
        {"elbow main menu", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, Elbow, 10060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMainMenuScreens();
        UseProduct(c.system, c.controller);
        SetMode(6);
        BringUp(c.menu, c.id);
        ASSERT_GT(SteppedScreenQuietSteps(), 0);
        builds = 0;
        // The longest sleep the scheduler takes: up to the next link upkeep, 61 calls.
        clock.Advance(61 * K_TIMER_TICK_FLOOR_MS);
        EXPECT_EQ(c.menu(), c.id);
        EXPECT_EQ(builds, 0) << "a sleep is no absence";
        clock.Advance(K_SCREEN_STALE_MS);
        EXPECT_EQ(c.menu(), c.id);
        EXPECT_EQ(builds, 0) << "exactly 20000 ms is not stale";
        clock.Advance(K_SCREEN_STALE_MS + 1);
        EXPECT_EQ(c.menu(), c.id);
        EXPECT_EQ(builds, 1) << "after 20001 ms it rebuilds";
        EXPECT_GT(SteppedScreenQuietSteps(), 0) << "and waits for input again";
    }
    counter = nullptr;
}

} // namespace
