// Windows-style key state: per virtual-key code "down now" and "pressed since the last poll", and the
// active window, for the waits' Escape test and the scheduler's Tab poll; and the mouse position as the
// program's windows last saw it. All of it comes from the events the program receives anyway, so a poll
// costs no round trip to the display server.
#pragma once

#include <Qt>

class QEvent;
class QKeyEvent;
class QObject;
class QPoint;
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
// Forgets every key seen down or pressed and where the mouse was, and reads the X server again, as at
// program start (the filter stays installed).
void KeyStateResetState();

// Sign bit (0x8000) set when the key is down now; low bit set when it was pressed since the last call
// for that key (the call clears it). When no window message has been handled since the previous call (a
// wait that pumps none), the events cannot tell: then it asks the display server, where that is possible.
short GetAsyncKeyState(int virtualKey);
// The same read for one window: a press counts only when it was made while that window had the keyboard
// (or when no window is known for it), so that an Escape which closed a message box is no Escape on the
// window behind it. The read forgets the press either way.
short GetAsyncKeyStateOn(int virtualKey, QWidget* window);

// Takes the key as up and not pressed since the last call. Qt gives a window behind a modal one no key
// events, so a key released while a modal box was open would otherwise stay down for the polls.
void KeyStateForgetKey(int virtualKey);

// The message pump tells the key state that the waiting messages have been handled, so the events are
// up to date even when there were none.
void KeyStateNoteMessagesPumped();

// The mouse position in screen coordinates from the last mouse event on one of the program's windows;
// false when the mouse has left them since (or no event came yet).
bool LastMousePosition(QPoint* global);
// The program window (a QWindow) that the last mouse event came to; none before the first one. Windows
// overlap: the position alone does not tell over which one the mouse is.
const QObject* LastMouseWindow();
QWidget* GetActiveWindow();

// The virtual-key code of a key event, 0 for a key without one. Back-tab is Tab (Shift is held).
int VirtualKeyFromKeyEvent(const QKeyEvent* event);

// Key preview of a window that filters the application's events: a key goes to the focused control first
// and then up its parents, and the window takes it once, at its first receiver. The virtual-key code of a
// key pressed there (with its modifiers), else 0.
int WindowKeyPress(const QWidget* window, const QObject* watched, const QEvent* event,
                   Qt::KeyboardModifiers* modifiers);

// Sets a key as the event filter would see it pressed (down) or released, for tests.
void KeyStateInjectForTests(int virtualKey, bool down);
// Forgets every key as if all were up and none pressed since the last read, for tests.
void KeyStateClearForTests();
// The display server's answer for one key (1 down, 0 up, -1 cannot tell), replaced by tests; returns the
// reader that was in place.
using ServerKeyReader = int (*)(int virtualKey);
ServerKeyReader SetServerKeyReaderForTests(ServerKeyReader reader);
// Sets the mouse position as a mouse event on a program window would (inside), or as the mouse leaving
// the windows would, for tests.
void MousePositionInjectForTests(const QPoint& global, bool inside, const QObject* window = nullptr);
