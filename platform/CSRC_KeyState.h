// Windows-style key state: per virtual-key code "down now" and "pressed since the last poll", and the
// active window, for the waits' Escape test and the scheduler's Tab poll.
#pragma once

class QWidget;

constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;
constexpr int VK_ESCAPE = 27;
constexpr int VK_BACKTAB = 245;

// Sign bit (0x8000) set when the key is down now; low bit set when it was pressed since the last call.
short GetAsyncKeyState(int virtualKey);
QWidget* GetActiveWindow();
