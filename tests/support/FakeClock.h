// Puts the system tick on a fake source for one test: it stands still until advanced, and every sleep
// of the code under test advances it, so time-outs run without real waiting.
#pragma once

#include "platform/CSRC_SysClock.h"

class FakeClockScope {
public:
    explicit FakeClockScope(uint32_t startTick = 1000) { SysClockUseFake(startTick); }
    ~FakeClockScope() { SysClockUseReal(); }
    FakeClockScope(const FakeClockScope&) = delete;
    FakeClockScope& operator=(const FakeClockScope&) = delete;
    void Advance(uint32_t ms) { SysClockAdvance(ms); }
    uint32_t Now() const { return SysTickCount(); }
};
