// Windows-style key state: per virtual-key code "down now" and "pressed since the last poll", and the
// active window, for the waits' Escape test and the scheduler's Tab poll.
#pragma once

class QKeyEvent;
class QWidget;

constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33;
constexpr int VK_NEXT = 34;
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_DELETE = 46;
constexpr int VK_NUMPAD0 = 96;
constexpr int VK_MULTIPLY = 106;
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_DECIMAL = 110;
constexpr int VK_DIVIDE = 111;
constexpr int VK_F1 = 112;
constexpr int VK_F12 = 123;
constexpr int VK_OEM_PLUS = 187;
constexpr int VK_OEM_MINUS = 189;
constexpr int VK_BACKTAB = 245;

// Starts watching the application's key events; harmless to call again. GetAsyncKeyState starts the
// watch itself on its first call, but presses before that are not seen.
void InstallKeyStateFilter();
// Forgets every key seen down or pressed, as at program start (the filter stays installed).
void KeyStateResetState();

// Sign bit (0x8000) set when the key is down now; low bit set when it was pressed since the last call
// for that key (the call clears it). Sees the keyboard also while no messages are pumped where the
// display server allows it.
short GetAsyncKeyState(int virtualKey);
QWidget* GetActiveWindow();

// The virtual-key code of a key event, 0 for a key without one. Back-tab is Tab (Shift is held).
int VirtualKeyFromKeyEvent(const QKeyEvent* event);

// Sets a key as the event filter would see it pressed (down) or released, for tests.
void KeyStateInjectForTests(int virtualKey, bool down);
