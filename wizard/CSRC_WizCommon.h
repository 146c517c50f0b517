// Wizard common module: click debouncing and page switching.
#pragma once

constexpr int K_WIZCLICK_TICK = -24013;

int WizClickDebounce(int code);
