#include "SimNodeFixture.h"

#include "link/CSRC_DevCaps.h"

#include <vector>

namespace {

class SimModels : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        Start();
        GetMsTickCount();
        Ticks(1); // the clock's first step counts nothing
    }
};

TEST_F(SimModels, AnAutoCalibrationRequestRunsAHundredTicks) {
    Map(121) = 0x01;
    SimNodeAutoCal(-1);
    Ticks(1);
    EXPECT_EQ(Map(121) & 0x0C, 0x04); // running
    Ticks(88);                        // counter 89: gains and thresholds from the signals seen
    EXPECT_EQ(Map(121) & 0x0C, 0x04);
    const int maxA = GLBL_SimNode.autoCalMaxA;
    ASSERT_GT(maxA, 0);
    EXPECT_EQ(Map(606), (2047 / maxA) & 0xFF);
    EXPECT_EQ(Map(608), GLBL_SimNode.autoCalMinA < 63 ? 80 : (GLBL_SimNode.autoCalMinA + 17) & 0xFF);
    Ticks(2); // counter 91
    EXPECT_EQ(Map(606), 50);
    EXPECT_EQ(Map(607), 50);
    EXPECT_EQ(Map(608), 80);
    EXPECT_EQ(Map(609), 80);
    Ticks(9);                         // counter 100
    EXPECT_EQ(Map(121) & 0x0C, 0x08); // done
    EXPECT_EQ(Map(606), 50);
    // Without a request the model reports nothing running and nothing done.
    Map(121) = 0;
    Ticks(1);
    EXPECT_EQ(Map(121) & 0x0C, 0);
}

TEST_F(SimModels, TheRelaxTimeCountsDownWhileBothInputsAreBelowThreshold) {
    Map(606) = Map(607) = 0; // no gain: both inputs stay at 0
    Map(608) = Map(609) = 30;
    Map(117) = 30; // 300 ms
    Map(120) &= ~1;
    Ticks(1);
    const int first = Map(128);
    EXPECT_GT(first, 0);
    Ticks(2);
    EXPECT_LT(Map(128), first);
    EXPECT_EQ(Map(120) & 1, 0);
    Ticks(4);
    EXPECT_EQ(Map(128), 0);
    EXPECT_EQ(Map(120) & 1, 1);
    EXPECT_EQ(Map(138) & 1, 1);
    // An input above its threshold reloads the time and clears the flags.
    Map(606) = 255;
    Map(608) = 0;
    Map(415) = 7;
    Ticks(1);
    ASSERT_GT(Map(91), 0);
    EXPECT_EQ(Map(128), 30);
    EXPECT_EQ(Map(134), 7);
    EXPECT_EQ(Map(120) & 1, 0);
    EXPECT_EQ(Map(138) & 1, 0);
}

TEST_F(SimModels, TheRelaxTimeOfSingleChannelModesFollowsTheWristSelection) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20030311u;
    Map(91) = 100;
    Map(608) = 0;
    Map(123) = 11;
    Map(125) = 22;
    Map(117) = 33;
    Map(121) = 0x10;
    SimNodeMotorModel(5.0);
    EXPECT_EQ(Map(128), 11);
    Map(121) = 0;
    SimNodeMotorModel(5.0);
    EXPECT_EQ(Map(128), 22);
    GLBL_HandDevCaps.SingleSiteControlModeType = 20030310u;
    SimNodeMotorModel(5.0);
    EXPECT_EQ(Map(128), 33);
}

TEST_F(SimModels, TheStrongerInputAboveItsThresholdSetsTheMotorDirection) {
    Map(91) = 50;
    Map(92) = 150;
    Map(608) = Map(609) = 20;
    SimNodeMotorModel(1.0);
    EXPECT_EQ(Map(138) & 0x20, 0);
    EXPECT_EQ(Map(118), int(100 * 255.0 / 235));
    Map(91) = 200;
    SimNodeMotorModel(2.0);
    EXPECT_EQ(Map(138) & 0x20, 0x20);
    Map(91) = 150; // equal drive keeps the direction
    SimNodeMotorModel(3.0);
    EXPECT_EQ(Map(138) & 0x20, 0x20);
    EXPECT_EQ(Map(118), 0);
}

TEST_F(SimModels, TheElbowStepsByItsDrive) {
    auto moves = [&](int drive, bool up, int ticks) {
        std::vector<int> positions;
        Map(118) = static_cast<unsigned char>(drive);
        Map(138) = up ? 0x20 : 0;
        for (int i = 0; i < ticks; ++i) {
            ++GLBL_SimNode.t;
            SimNodeElbowPosition();
            positions.push_back(Map(105));
        }
        return positions;
    };
    // Drive 8: one step up on every fifth tick.
    GLBL_SimNode.t = 0;
    GLBL_SimNode.elbowLastStep = 0;
    EXPECT_EQ(moves(8, true, 10), (std::vector<int>{8, 8, 8, 8, 24, 24, 24, 24, 24, 40}));
    // Drive 3: never.
    EXPECT_EQ(moves(3, true, 10), std::vector<int>(10, 40));
    // Full drive runs to the stops: 15 at the top (248), 0 at the bottom (8).
    EXPECT_EQ(moves(255, true, 20).back(), 248);
    EXPECT_EQ(moves(255, false, 20).back(), 8);
}

TEST_F(SimModels, TheElbowControllerTakesItsPositionAndLockFromTheModels) {
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Start();
    GetMsTickCount();
    Ticks(1);
    Map(133) = 0x04;
    Ticks(9);
    EXPECT_EQ(Map(121) & 0x10, 0);
    Ticks(1);
    EXPECT_EQ(Map(121) & 0x10, 0x10);
    EXPECT_EQ(Map(104), std::min(Map(91) + Map(92), 255) / 12);
    EXPECT_EQ(Map(105) % 16, 8);
}

TEST_F(SimModels, AutoSwitchBackCountsDownEveryEighteenTicks) {
    GLBL_SimNode.switchBackTicks = 0;
    Map(415) = 2;
    Map(134) = 2;
    Map(121) = 0x10;
    Map(606) = Map(607) = 0;
    Map(120) |= 1; // relaxed: the motor model leaves 134 alone
    SimNodeAutoSwitchBack(17);
    EXPECT_EQ(Map(134), 2);
    SimNodeAutoSwitchBack(1);
    EXPECT_EQ(Map(134), 1);
    SimNodeAutoSwitchBack(18);
    EXPECT_EQ(Map(134), 0);
    EXPECT_EQ(Map(121) & 0x10, 0);
    SimNodeAutoSwitchBack(18);
    EXPECT_EQ(Map(134), 2); // reloaded while the wrist is not selected
}

TEST_F(SimModels, EachSignalFollowsItsWaveAndGainWithinTheNoise) {
    // Times where the pulse sines peak (or are zero), so the value is known up to the noise (at most
    // 0.02 before the scale and the gain).
    struct CASE {
        const char* what;
        void (*model)(double);
        int gainRegister;
        int gain;
        int target;
        double t;
        int low, high;
    };
    const CASE cases[] = {
        {"EMG A at rest", [](double t) { SimNodeEmgA(t, 0); }, 606, 8, 91, 0.0, 4, 5},
        {"EMG A at its pulse's peak", [](double t) { SimNodeEmgA(t, 0); }, 606, 8, 91, 25.0, 28, 29},
        {"EMG A past its pulse", [](double t) { SimNodeEmgA(t, 0); }, 606, 8, 91, 75.0, 5, 6},
        {"EMG A capped", [](double t) { SimNodeEmgA(t, 0); }, 606, 255, 91, 25.0, 255, 255},
        {"EMG A while calibrating", [](double t) { SimNodeEmgA(t, 1); }, 606, 255, 91, 25.0, 28, 29},
        {"EMG B at its pulse's peak", [](double t) { SimNodeEmgB(t, 0); }, 607, 8, 92, 22.5, 29, 29},
        {"EMG B gain doubled", [](double t) { SimNodeEmgB(t, 0); }, 607, 16, 92, 22.5, 58, 59},
        {"hand signal", SimNodeHandSignal, 123, 8, 104, 25.0, 230, 235},
        {"signal 612 at rest", SimNodeSignal612, 610, 200, 612, 0.0, 100, 108},
        {"signal 612 at its pulse's peak", SimNodeSignal612, 610, 100, 612, 17.5, 161, 165},
        {"signal 613 at its pulse's peak", SimNodeSignal613, 611, 100, 613, 12.5, 160, 164},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        for (int seed = 1; seed <= 12; ++seed) {
            SimNodeSeedRandom(unsigned(seed));
            Map(c.gainRegister) = static_cast<unsigned char>(c.gain);
            c.model(c.t);
            EXPECT_GE(Map(c.target), c.low);
            EXPECT_LE(Map(c.target), c.high);
        }
    }
}

TEST_F(SimModels, TheSameSeedGivesTheSameSignals) {
    Map(606) = Map(607) = 8;
    Map(610) = Map(611) = 100;
    auto trace = [&] {
        SimNodeSeedRandom(42);
        std::vector<int> v;
        for (int t = 1; t <= 40; ++t) {
            SimNodeEmgA(t, 0);
            SimNodeSignal612(t);
            v.push_back(Map(91));
            v.push_back(Map(612));
        }
        return v;
    };
    EXPECT_EQ(trace(), trace());
}

TEST_F(SimModels, CatchingUpRunsTheTicksThatPassedAndLeavesTheLastToTheCallersStep) {
    struct CASE {
        const char* what;
        uint32_t absentMs;
        int ticksRun; // by the catch-up; the caller's own step runs the last
    } cases[] = {
        {"one tick", 50, 0},
        {"a second", 1000, 19},
        {"a minute", 60000, 1199},
        {"ten minutes: all but the last minute in one step", 600000, 11999},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        Ticks(1);
        const int t0 = GLBL_SimNode.t;
        clock.Advance(c.absentMs);
        EXPECT_EQ(SimNodeCatchUp(), c.ticksRun);
        EXPECT_EQ(GLBL_SimNode.t - t0, c.ticksRun);
        SimNodeTick(K_SIM_TICK_STEP);
        EXPECT_EQ(GLBL_SimNode.t - t0, int(c.absentMs / 50));
    }
    // A stopped simulator runs nothing.
    SimNodePower(K_SIM_STOP);
    clock.Advance(1000);
    EXPECT_EQ(SimNodeCatchUp(), 0);
}

TEST_F(SimModels, TheClockWaitsOutTheHoldAndCarriesAcrossTheClockRestart) {
    SimNodePower(K_SIM_STOP);
    SimNodePower(K_SIM_START_WITH_HOLD);
    SimNodeTick(K_SIM_TICK_STEP);
    Ticks(49);
    EXPECT_EQ(GLBL_SimNode.hold, 1);
    EXPECT_EQ(GLBL_SimNode.t, 0);
    Ticks(1);
    EXPECT_EQ(GLBL_SimNode.hold, 0);
    Ticks(3);
    EXPECT_EQ(GLBL_SimNode.t, 3);
    // Across the program clock's restart at 0x20000000 (which itself drops the part of a tick that
    // passes 0x20000000) the ticks keep counting forward one by one.
    GLBL_MsTickCount = K_MS_CLOCK_RESTART - 60;
    GLBL_SimNode.lastTickMs = ((K_MS_CLOCK_RESTART - 60) / 50) * 50;
    Ticks(3);
    EXPECT_EQ(GLBL_SimNode.t, 5);
    Ticks(1);
    EXPECT_EQ(GLBL_SimNode.t, 6);
}

} // namespace
