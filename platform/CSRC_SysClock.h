// The system's millisecond tick (GetTickCount semantics: wraps at 2^32) and sleep. Tests switch to a
// fake tick source that stands still until advanced; sleeping advances it, so waits need no real time.
#pragma once

#include <cstdint>
#include <functional>

uint32_t SysTickCount();
void SysSleepMs(uint32_t ms);
// One pass of a busy wait. The real tick moves by itself, so this returns at once; the fake tick stands
// still until slept on, so here it moves one tick (as a zero sleep does) and the wait still ends.
void SysClockYield();

void SysClockUseFake(uint32_t startTick);
void SysClockUseReal();
void SysClockAdvance(uint32_t ms);
// Called after every fake sleep with the fake tick reached; tests use it to act "during" a wait.
void SysClockSetSleepHook(std::function<void(uint32_t tick)> hook);
