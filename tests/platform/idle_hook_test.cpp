#include "platform/CSRC_IdleHook.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for a while: it handles what is waiting and then waits, as an idle program does.
void RunTheLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(IdleHook, TheHandlerRunsWhenTheLoopIsAboutToWaitAndOnlyWhileItIsNeeded) {
    static int runs;
    static bool needed;
    runs = 0;
    needed = false;
    SetIdleHandler([] { ++runs; }, [] { return needed; });
    RunTheLoop(50);
    EXPECT_EQ(runs, 0) << "not needed: the loop pays no extra pass for it";
    needed = true;
    RunTheLoop(50);
    EXPECT_GE(runs, 1);
    // Each run waits for some other event first: a loop with only its quit timer runs it a few times,
    // not thousands.
    EXPECT_LE(runs, 5);
    SetIdleHandler({});
}

} // namespace
