#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgPump.h"
#include "support/FakeClock.h"
#include "support/KeyInjector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The top bit of a short, so a key that is held reads as a negative number: 0x8000 becomes -32768.
// Combining it with the other flag yields an int, which is why the tests cast the result back to
// short.
constexpr short K_DOWN = short(0x8000);
// Set when the key went down since the last read, even if it is up again by now.
constexpr short K_PRESSED = 0x0001;

// A virtualKey of 0 means that the Qt key has no counterpart.
struct QtKeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int virtualKey;
};

TEST(KeyStateTable, QtKeysMapToTheVirtualKeysOfTheSamePhysicalKey) {
    // Qt names the character a key produced, while a virtual key names the key itself. Shift+1
    // arrives as Key_Exclam and has to lead back to '1', as on a US keyboard. For the keypad only
    // the modifier tells the keys apart: Key_1 gives 49, the code of '1', without it and 97 with
    // it.
    const QtKeyCase cases[] = {
        {"A", Qt::Key_A, Qt::NoModifier, 'A'},
        {"Z with Shift", Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {"0", Qt::Key_0, Qt::NoModifier, '0'},
        {"9", Qt::Key_9, Qt::NoModifier, '9'},
        {"Shift+1 gives '!' on the 1 key", Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {"Shift+0 gives ')' on the 0 key", Qt::Key_ParenRight, Qt::ShiftModifier, '0'},
        {"F1", Qt::Key_F1, Qt::NoModifier, 112},
        {"F10", Qt::Key_F10, Qt::NoModifier, 121},
        {"F12", Qt::Key_F12, Qt::NoModifier, 123},
        {"Left", Qt::Key_Left, Qt::NoModifier, 37},
        {"Up", Qt::Key_Up, Qt::NoModifier, 38},
        {"Right", Qt::Key_Right, Qt::NoModifier, 39},
        {"Down", Qt::Key_Down, Qt::NoModifier, 40},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 33},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 34},
        {"Home", Qt::Key_Home, Qt::NoModifier, 36},
        {"End", Qt::Key_End, Qt::NoModifier, 35},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 46},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 8},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 9},
        {"Backtab is the Tab key", Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {"Return", Qt::Key_Return, Qt::NoModifier, 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 13},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 27},
        {"Space", Qt::Key_Space, Qt::NoModifier, 32},
        {"Shift", Qt::Key_Shift, Qt::ShiftModifier, 16},
        {"Control", Qt::Key_Control, Qt::ControlModifier, 17},
        {"Alt", Qt::Key_Alt, Qt::AltModifier, 18},
        {"=", Qt::Key_Equal, Qt::NoModifier, 187},
        {"Shift+= gives '+' on the = key", Qt::Key_Plus, Qt::ShiftModifier, 187},
        {"-", Qt::Key_Minus, Qt::NoModifier, 189},
        {"Shift+- gives '_' on the - key", Qt::Key_Underscore, Qt::ShiftModifier, 189},
        {"keypad 1 is not the 1 key", Qt::Key_1, Qt::KeypadModifier, 97},
        {"keypad + is not the = key", Qt::Key_Plus, Qt::KeypadModifier, 107},
        {"keypad - is not the - key", Qt::Key_Minus, Qt::KeypadModifier, 109},
        {"keypad Left with NumLock off acts as Left", Qt::Key_Left, Qt::KeypadModifier, 37},
        {"a key without a virtual key", Qt::Key_Clear, Qt::KeypadModifier, 0},
        {"a key without a virtual key", Qt::Key_Launch0, Qt::NoModifier, 0},
    };
    for (const QtKeyCase& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(VirtualKeyFromKeyEvent(&event), c.virtualKey) << c.name;
    }
    // A null event gives the same 0 as a key without a virtual key.
    EXPECT_EQ(VirtualKeyFromKeyEvent(nullptr), 0);
}

// Sends key events to a widget of its own and clears the shared state after each test, so a key
// left down by one test is not seen by the next. The window is declared before the injector, which
// is given its address.
class KeyStateFilterTest : public ::testing::Test {
protected:
    void TearDown() override { KeyStateClearForTests(); }
    QWidget window;
    KeyInjector keys{&window};
};

TEST_F(KeyStateFilterTest, AKeyDownReportsDownAndPressedOnceThenOnlyDownUntilReleased) {
    keys.Press(Qt::Key_Escape);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), short(K_DOWN | K_PRESSED));
    // The first read used up the press, and only the held key is left to report.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), K_DOWN);
    keys.Release(Qt::Key_Escape);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

TEST_F(KeyStateFilterTest, APressReleasedBeforeThePollIsReportedAsPressedOnce) {
    keys.Tap(Qt::Key_Tab);
    // The release clears the down flag but keeps the press. Without that, a tap between two polls
    // would be lost.
    EXPECT_EQ(GetAsyncKeyState(VK_TAB), K_PRESSED);
    EXPECT_EQ(GetAsyncKeyState(VK_TAB), 0);
}

TEST_F(KeyStateFilterTest, APressCountsForTheWindowThatHadTheKeyAndIsForgottenByAnyRead) {
    // The Escape that closed a message box is no Escape on the window behind it.
    QWidget box;
    KeyInjector boxKeys(&box);
    const struct {
        const char* name;
        QWidget* pressedOn; // null: a press seen without a window (a test's or the display server's)
        QWidget* askedFor;
        short first;
    } cases[] = {
        {"pressed on the window asked for", &window, &window, K_PRESSED},
        {"pressed on another window", &box, &window, 0},
        {"pressed without a known window", nullptr, &window, K_PRESSED},
        {"asked for no window in particular", &box, nullptr, K_PRESSED},
    };
    for (const auto& c : cases) {
        if (c.pressedOn == &window) keys.Tap(Qt::Key_Escape);
        if (c.pressedOn == &box) boxKeys.Tap(Qt::Key_Escape);
        if (!c.pressedOn) {
            // An injected key carries no window, so its press counts for whichever window is asked
            // about.
            KeyStateInjectForTests(VK_ESCAPE, true);
            KeyStateInjectForTests(VK_ESCAPE, false);
        }
        EXPECT_EQ(GetAsyncKeyStateOn(VK_ESCAPE, c.askedFor), c.first) << c.name;
        // A read for the wrong window returns 0 and still uses up the press. An Escape tapped on
        // the box is therefore gone after the window's first read and cannot act there later.
        EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0) << c.name << ": forgotten by the first read";
    }
}

TEST_F(KeyStateFilterTest, KeysAreKeptApart) {
    keys.Press(Qt::Key_A);
    EXPECT_EQ(GetAsyncKeyState('B'), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState('A'), short(K_DOWN | K_PRESSED));
}

TEST_F(KeyStateFilterTest, BacktabIsTabWithShiftHeld) {
    keys.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(GetAsyncKeyState(VK_TAB) & K_DOWN, K_DOWN);
    // No event for the Shift key itself was sent, so its state can come only from the Backtab
    // event.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & K_DOWN, K_DOWN);
    keys.Release(Qt::Key_Backtab, Qt::ShiftModifier);
    // The masked read of Tab above already used up its press. Otherwise this would still return
    // the pressed flag after the release.
    EXPECT_EQ(GetAsyncKeyState(VK_TAB), 0);
}

TEST_F(KeyStateFilterTest, AutoRepeatKeepsTheKeyDown) {
    keys.Press(Qt::Key_Escape);
    // Auto-repeat can arrive as pairs of release and press while the key is physically held.
    // Taking such a release at its word would make the key seem to go up.
    keys.Release(Qt::Key_Escape, Qt::NoModifier, /*autoRepeat=*/true);
    keys.Press(Qt::Key_Escape, Qt::NoModifier, /*autoRepeat=*/true);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & K_DOWN, K_DOWN);
}

TEST_F(KeyStateFilterTest, AKeyHeldWhenTheProgramLosesTheKeyboardIsNotLeftDown) {
    keys.Press(Qt::Key_Escape);
    // The release of a key goes to whichever program has the keyboard by then, so this one may
    // never see it and has to let go of its keys now. Only the down flag is checked.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & K_DOWN, 0);
}

TEST_F(KeyStateFilterTest, InstallingTheFilterAgainKeepsOneState) {
    // The tap must be noted once however often the filter is installed, and the second read shows
    // that no further press is waiting.
    InstallKeyStateFilter();
    InstallKeyStateFilter();
    keys.Tap(Qt::Key_Space);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), K_PRESSED);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
}

TEST_F(KeyStateFilterTest, AKeyTakenByAShortcutStillCountsAsPressed) {
    // Qt sends this event ahead of the key press. When a shortcut takes the key, no ordinary press
    // follows, so the state has to be taken from here.
    QKeyEvent shortcutOverride(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &shortcutOverride);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), short(K_DOWN | K_PRESSED));
}

TEST(KeyState, InjectedKeysReadLikeRealOnesAndUnknownCodesReadZero) {
    KeyStateInjectForTests(VK_ESCAPE, true);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), short(K_DOWN | K_PRESSED));
    KeyStateInjectForTests(VK_ESCAPE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    // Virtual key codes fit in a byte, so -1 and 256 lie just outside 0 to 255. They must read as
    // up.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST(KeyState, OnlyTheKeyGoingDownIsAPressNotItsAutoRepeat) {
    KeyInjector keys;
    keys.Press(Qt::Key_Space);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), short(K_DOWN | K_PRESSED));
    keys.Release(Qt::Key_Space, Qt::NoModifier, /*autoRepeat=*/true);
    keys.Press(Qt::Key_Space, Qt::NoModifier, /*autoRepeat=*/true);
    // The first read used up the real press and the repeated pair added none, so only the down
    // flag remains.
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), K_DOWN);
    keys.Release(Qt::Key_Space);
    keys.Press(Qt::Key_Space);
    keys.Release(Qt::Key_Space);
    // The flag does not count presses: however many fall between two reads, one read reports them
    // together and the next returns 0.
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), K_PRESSED) << "released and pressed again between two reads";
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
}

// The display server is asked only where the events cannot tell: when no message has been handled for a
// while (a wait that pumps none). While events keep coming, as the timer's do every tick, every read
// takes their state and costs no round trip, however often the program polls.
TEST(KeyState, TheDisplayServerIsAskedOnlyWhenNoMessageWasHandledForAWhile) {
    // Time moves only through Advance from here on, so the ages of the events below are exact.
    FakeClockScope clock;
    // Static so that the reader, a lambda without captures, can use them. They are set by hand
    // below because a repeated run of the test would otherwise start with the old values.
    static int serverCalls;
    static int serverEscape;
    serverCalls = 0;
    serverEscape = 0;
    const ServerKeyReader previous = SetServerKeyReaderForTests([](int virtualKey) {
        ++serverCalls;
        // Escape reads as 1 for down or 0 for up. Other keys get -1, which is neither.
        return virtualKey == VK_ESCAPE ? serverEscape : -1;
    });
    InstallKeyStateFilter();
    QEvent anything(QEvent::User);
    (void)GetAsyncKeyState(VK_ESCAPE);
    // Whether the read above asked the server depends on what ran earlier, so calls are counted
    // from this point.
    const int before = serverCalls;

    ProcessMessages();
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &anything);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    clock.Advance(30);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(serverCalls, before) << "an event came 30 ms ago: the events' state is up to date";

    // Nothing handled for 50 ms: the server's keyboard counts, and its press once.
    clock.Advance(20);
    // The reads at 30 ms did not count as handled messages, so the age is now 30 + 20 = 50 ms and
    // the server is asked.
    serverEscape = 1;
    // The change from up to down counts as a press. The second read finds the key still down and
    // reports no new press, but it asks the server again, which makes two calls.
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), short(K_DOWN | K_PRESSED));
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), K_DOWN);
    EXPECT_EQ(serverCalls, before + 2);
    serverEscape = 0;
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    // Puts the real reader back and drops the Escape state taken from the substitute, so later
    // tests see neither.
    SetServerKeyReaderForTests(previous);
    KeyStateClearForTests();
}

TEST(KeyState, MouseEventsOnAProgramWindowGiveThePositionAndLeavingForgetsIt) {
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    window.show();
    QCoreApplication::processEvents();
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    InstallKeyStateFilter();
    QPoint at;
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress}) {
        // The event type is added to make the two positions differ: MouseMove is 5 and
        // MouseButtonPress is 2, so x is 155 and then 152. A position left from the first event
        // cannot satisfy the second check. Both points lie inside the window, at local x 55 and 52
        // and y 40.
        const QPoint global(150 + type, 140);
        QMouseEvent event(type, QPointF(global - QPoint(100, 100)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Sent to the QWindow and not to the widget, because that is the object LastMouseWindow is
        // expected to return.
        QCoreApplication::sendEvent(handle, &event);
        EXPECT_TRUE(LastMousePosition(&at)) << type;
        EXPECT_EQ(at, global) << type;
        EXPECT_EQ(LastMouseWindow(), handle) << type;
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(handle, &leave);
    // Once the mouse has left, there is no position to report, and the call says so by returning
    // false.
    EXPECT_FALSE(LastMousePosition(&at));
    KeyStateClearForTests();
}

TEST(KeyState, TheActiveWindowIsTheShownAndActivatedOne) {
    QWidget first;
    QWidget second;
    ShowAndActivate(first);
    EXPECT_EQ(GetActiveWindow(), &first);
    ShowAndActivate(second);
    // The first window is still shown, so being visible is not enough: the last one activated
    // wins.
    EXPECT_EQ(GetActiveWindow(), &second);
}

} // namespace

// A window that previews the application's keys sees each key press on its way from the focused control up
// to the window; it must take it exactly once, at the focused control, or at itself when nothing of it has
// the focus, and never a key of another window.
TEST(WindowKeyPress, TheWindowTakesAKeyOnceAtItsFirstReceiver) {
    QWidget window;
    auto* child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    QWidget other;
    window.show();
    window.activateWindow();
    child->setFocus();
    // The window is activated and focused through events, so they have to be handled before the
    // focus can be relied on.
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    Qt::KeyboardModifiers modifiers;
    ASSERT_EQ(QApplication::focusWidget(), child);
    // The child has the focus and receives the key first, so the key is taken here and its
    // modifiers are handed back.
    EXPECT_EQ(WindowKeyPress(&window, child, &press, &modifiers), 'A');
    EXPECT_EQ(modifiers, Qt::ShiftModifier);
    // Qt passes a key that the child did not accept on to its parent, so the window sees the same
    // press again. The focus still lies with the child, and the answer is therefore 0.
    EXPECT_EQ(WindowKeyPress(&window, &window, &press, &modifiers), 0) << "taken a second time";
    child->clearFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    // With no focused control the window is itself the first receiver, so the call that gave 0
    // above now gives the key.
    EXPECT_EQ(WindowKeyPress(&window, &window, &press, &modifiers), 'A');
    EXPECT_EQ(WindowKeyPress(&window, child, &release, &modifiers), 0) << "a release is not a press";
    EXPECT_EQ(WindowKeyPress(&window, &other, &press, &modifiers), 0) << "another window's key";
}
