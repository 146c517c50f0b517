/*
 * Serves ticks and sleeps from the monotonic clock or, while gFake is set, from a counter that
 * sleeping moves forward.
 */
#include "platform/CSRC_SysClock.h"

#include <ctime>
#include <thread>

namespace {
bool gFake = false;
uint32_t gFakeTick = 0;
std::function<void(uint32_t)> gSleepHook;
} // namespace

uint32_t SysTickCount() {
    if (gFake) return gFakeTick;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so 4294967301 ms reads as 5.
    return uint32_t(ms);
}

void SysSleepMs(uint32_t ms) {
    if (gFake) {
        // A zero sleep still yields on Windows; advancing by at least one tick keeps fake-clock loops finite.
        gFakeTick += ms == 0 ? 1 : ms;
        // Runs after the tick has moved, so the hook already sees the time at which the sleep
        // ends.
        if (gSleepHook) gSleepHook(gFakeTick);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SysClockYield() {
    if (gFake) SysSleepMs(0);
}

void SysClockUseFake(uint32_t startTick) {
    gFake = true;
    gFakeTick = startTick;
}

void SysClockUseReal() {
    gFake = false;
    // A hook left set would fire again after the next switch to the fake tick.
    gSleepHook = nullptr;
}

void SysClockAdvance(uint32_t ms) {
    gFakeTick += ms;
}

void SysClockSetSleepHook(std::function<void(uint32_t)> hook) {
    gSleepHook = std::move(hook);
}
