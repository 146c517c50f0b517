/*
 * Checks a timer that calls its handler from the Qt event loop and whose short intervals are
 * raised to a 16 ms tick. The handler, the interval and the enabled flag together decide whether
 * it runs, and changing one of them takes effect at once. Tests that count calls must keep
 * processing events, because no handler runs without the loop.
 */
#include "platform/CSRC_VclTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for `ms` of real time and counts the timer's calls.
int FiresDuring(TVclTimer& timer, int ms) {
    int fired = 0;
    timer.SetOnTimer([&fired] { ++fired; });
    QElapsedTimer elapsed;
    elapsed.start();
    // The 5 ms limit on each pass lets the loop check the clock again even when the timer never
    // fires.
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The handler refers to the local counter, so it must be removed before this function returns.
    timer.SetOnTimer(nullptr);
    return fired;
}

TEST(VclTimer, IntervalsBelowTheSystemTickFireAtTheTickIntervalsAboveKeepTheirOwn) {
    const std::pair<unsigned, unsigned> cases[] = {{1, 16},  {10, 16}, {15, 16},    {16, 16},
                                                   {17, 17}, {50, 50}, {1000, 1000}};
    TVclTimer timer;
    for (const auto& [interval, effective] : cases) {
        timer.SetInterval(interval);
        EXPECT_EQ(timer.EffectiveIntervalMs(), effective) << interval;
    }
}

TEST(VclTimer, AOneMillisecondTimerFiresNoFasterThanTheSystemTick) {
    TVclTimer timer;
    timer.SetInterval(1);
    const int fired = FiresDuring(timer, 320);
    // 320 ms hold 20 ticks of 16 ms; a busy machine may fire fewer, never more.
    EXPECT_LE(fired, 21);
    // The low bound tolerates a loaded machine yet still catches a timer that hardly runs.
    EXPECT_GE(fired, 3);
}

TEST(VclTimer, RunsOnlyWhenEnabledWithAnIntervalAndAHandler) {
    TVclTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_FALSE(timer.IsRunning()); // no handler yet
    timer.SetOnTimer([] {});
    EXPECT_TRUE(timer.IsRunning());
    // Zero stops the timer although it stays enabled and keeps its handler, so a new interval is
    // enough to restart it.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetInterval(20);
    EXPECT_TRUE(timer.IsRunning());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsRunning());
    timer.SetOnTimer(nullptr);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(VclTimer, ADisabledTimerNeverCallsItsHandler) {
    TVclTimer timer;
    timer.SetInterval(16);
    timer.SetEnabled(false);
    EXPECT_EQ(FiresDuring(timer, 100), 0);
}

TEST(VclTimer, AHandlerMayStopItsOwnTimer) {
    TVclTimer timer;
    timer.SetInterval(16);
    int fired = 0;
    timer.SetOnTimer([&] {
        ++fired;
        timer.SetEnabled(false);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    // Waits about nine ticks, long enough for further calls to show if stopping from inside the
    // handler had no effect.
    while (elapsed.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_EQ(fired, 1);
}

} // namespace
