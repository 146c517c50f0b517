#include "platform/CSRC_KeyState.h"

#include "platform/CSRC_SysClock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <array>
#include <vector>

// Only the XK_ key symbol names; Xlib itself comes at the end of the file, after every Qt name it would
// clash with.
#include <X11/keysym.h>

namespace {

constexpr int K_VK_COUNT = 256;

// One row per Qt key: the virtual-key code a Windows keyboard gives for it and up to two X key symbols
// whose keys count as that virtual key when the keyboard is read from the X server (0 = none).
// Shifted symbols of the US layout map to their key, so Shift+= is still the = key, as on Windows;
// keypad keys get the keypad's own codes, which no key table of the program knows.
struct VirtualKeyRow {
    int qtKey;
    bool keypad;
    int virtualKey;
    unsigned long keysym;
    unsigned long keysym2;
};

std::vector<VirtualKeyRow> BuildVirtualKeyTable() {
    std::vector<VirtualKeyRow> rows = {
        {Qt::Key_Backspace, false, VK_BACK, XK_BackSpace, 0},
        {Qt::Key_Tab, false, VK_TAB, XK_Tab, 0},
        {Qt::Key_Backtab, false, VK_TAB, 0, 0},
        {Qt::Key_Return, false, VK_RETURN, XK_Return, XK_KP_Enter},
        {Qt::Key_Enter, false, VK_RETURN, 0, 0},
        {Qt::Key_Shift, false, VK_SHIFT, XK_Shift_L, XK_Shift_R},
        {Qt::Key_Control, false, VK_CONTROL, XK_Control_L, XK_Control_R},
        {Qt::Key_Alt, false, VK_MENU, XK_Alt_L, XK_Alt_R},
        {Qt::Key_Escape, false, VK_ESCAPE, XK_Escape, 0},
        {Qt::Key_Space, false, VK_SPACE, XK_space, 0},
        {Qt::Key_PageUp, false, VK_PRIOR, XK_Prior, 0},
        {Qt::Key_PageDown, false, VK_NEXT, XK_Next, 0},
        {Qt::Key_End, false, VK_END, XK_End, 0},
        {Qt::Key_Home, false, VK_HOME, XK_Home, 0},
        {Qt::Key_Left, false, VK_LEFT, XK_Left, 0},
        {Qt::Key_Up, false, VK_UP, XK_Up, 0},
        {Qt::Key_Right, false, VK_RIGHT, XK_Right, 0},
        {Qt::Key_Down, false, VK_DOWN, XK_Down, 0},
        {Qt::Key_Delete, false, VK_DELETE, XK_Delete, 0},
        {Qt::Key_Equal, false, VK_OEM_PLUS, XK_equal, 0},
        {Qt::Key_Plus, false, VK_OEM_PLUS, 0, 0},
        {Qt::Key_Minus, false, VK_OEM_MINUS, XK_minus, 0},
        {Qt::Key_Underscore, false, VK_OEM_MINUS, 0, 0},
        {Qt::Key_Exclam, false, '1', 0, 0},
        {Qt::Key_At, false, '2', 0, 0},
        {Qt::Key_NumberSign, false, '3', 0, 0},
        {Qt::Key_Dollar, false, '4', 0, 0},
        {Qt::Key_Percent, false, '5', 0, 0},
        {Qt::Key_AsciiCircum, false, '6', 0, 0},
        {Qt::Key_Ampersand, false, '7', 0, 0},
        {Qt::Key_Asterisk, false, '8', 0, 0},
        {Qt::Key_ParenLeft, false, '9', 0, 0},
        {Qt::Key_ParenRight, false, '0', 0, 0},
        {Qt::Key_Asterisk, true, VK_MULTIPLY, XK_KP_Multiply, 0},
        {Qt::Key_Plus, true, VK_ADD, XK_KP_Add, 0},
        {Qt::Key_Minus, true, VK_SUBTRACT, XK_KP_Subtract, 0},
        {Qt::Key_Period, true, VK_DECIMAL, XK_KP_Decimal, 0},
        {Qt::Key_Comma, true, VK_DECIMAL, 0, 0},
        {Qt::Key_Slash, true, VK_DIVIDE, XK_KP_Divide, 0},
    };
    for (int i = 0; i < 26; ++i)
        rows.push_back({Qt::Key_A + i, false, 'A' + i, XK_a + unsigned(i), 0});
    for (int i = 0; i < 10; ++i) {
        rows.push_back({Qt::Key_0 + i, false, '0' + i, XK_0 + unsigned(i), 0});
        rows.push_back({Qt::Key_0 + i, true, VK_NUMPAD0 + i, XK_KP_0 + unsigned(i), 0});
    }
    for (int i = 0; i < 12; ++i)
        rows.push_back({Qt::Key_F1 + i, false, VK_F1 + i, XK_F1 + unsigned(i), 0});
    return rows;
}

const std::vector<VirtualKeyRow>& VirtualKeyTable() {
    static const std::vector<VirtualKeyRow> table = BuildVirtualKeyTable();
    return table;
}

struct KeyStates {
    std::array<bool, K_VK_COUNT> down{};
    std::array<bool, K_VK_COUNT> pressed{};
    // The window that had the key when it was pressed; none when only the display server or a test saw it.
    std::array<QPointer<QWidget>, K_VK_COUNT> pressedOn{};
    // What the X server said at the previous call, so a press seen only there also counts as pressed.
    std::array<bool, K_VK_COUNT> serverDown{};
    // Counts handled events and message pumps; unchanged between two reads means nothing was pumped.
    unsigned long pumpCount = 0;
    unsigned long pumpCountAtLastRead = 0;
    // When the last event or pump was seen.
    uint32_t pumpTick = 0;
};
KeyStates gKeys;

struct MouseState {
    QPoint global;
    bool inside = false;
    QPointer<const QObject> window;
};
MouseState gMouse;

// 1 or 0 from the X server's keyboard, -1 when it cannot tell (not on X11, or no key symbol known).
int ServerKeyDown(int virtualKey);
ServerKeyReader gServerKeyReader = ServerKeyDown;

// A running event loop hands the filter at least a timer event every tick.
constexpr uint32_t K_EVENTS_CURRENT_MS = 50;

void NotePumped() {
    ++gKeys.pumpCount;
    gKeys.pumpTick = SysTickCount();
}

// A press is the key going down: the auto-repeat of a held key is no new press.
void NoteKey(int virtualKey, bool down, QWidget* window = nullptr) {
    if (virtualKey <= 0 || virtualKey >= K_VK_COUNT) return;
    const size_t vk = size_t(virtualKey);
    if (down && !gKeys.down[vk]) {
        gKeys.pressed[vk] = true;
        gKeys.pressedOn[vk] = window;
    } else if (down && window && gKeys.pressed[vk] && !gKeys.pressedOn[vk]) {
        // The platform window sees the event before the widget that it belongs to.
        gKeys.pressedOn[vk] = window;
    }
    gKeys.down[vk] = down;
}

QWidget* WindowOf(QObject* watched) {
    return watched && watched->isWidgetType() ? static_cast<QWidget*>(watched)->window() : nullptr;
}

// A key event reaches the filter once per object it is delivered to (the window, the focus widget and
// its parents); noting it is idempotent, so that does no harm.
class KeyStateFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        NotePumped();
        switch (event->type()) {
            // A key bound to a shortcut may reach the program only as a shortcut override.
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                NoteKey(VirtualKeyFromKeyEvent(key), true, WindowOf(watched));
                if (key->key() == Qt::Key_Backtab) NoteKey(VK_SHIFT, true, WindowOf(watched));
                break;
            }
            case QEvent::KeyRelease: {
                const auto* key = static_cast<QKeyEvent*>(event);
                // Auto-repeat sends release and press pairs while the key stays down.
                if (!key->isAutoRepeat()) NoteKey(VirtualKeyFromKeyEvent(key), false);
                break;
            }
            case QEvent::ApplicationDeactivate:
                // Keys released while another program has the keyboard send us no release.
                gKeys.down.fill(false);
                break;
            // The windows see every move over them (and all moves while a button holds the mouse), whatever
            // their widgets track.
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::Enter:
                if (watched->isWindowType()) {
                    gMouse.global = static_cast<const QSinglePointEvent*>(event)->globalPosition().toPoint();
                    gMouse.inside = true;
                    gMouse.window = watched;
                }
                break;
            case QEvent::Leave:
                if (watched->isWindowType()) gMouse.inside = false;
                break;
            default:
                break;
        }
        return false;
    }
};

QPointer<KeyStateFilter> gFilter;

} // namespace

void KeyStateResetState() {
    gKeys = KeyStates{};
    gMouse = MouseState{};
    gServerKeyReader = ServerKeyDown;
}

void InstallKeyStateFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (gFilter || !app || QThread::currentThread() != app->thread()) return;
    gFilter = new KeyStateFilter(app);
    app->installEventFilter(gFilter);
}

short GetAsyncKeyState(int virtualKey) {
    return GetAsyncKeyStateOn(virtualKey, nullptr);
}

short GetAsyncKeyStateOn(int virtualKey, QWidget* window) {
    InstallKeyStateFilter();
    if (virtualKey <= 0 || virtualKey >= K_VK_COUNT) return 0;
    const size_t vk = size_t(virtualKey);
    const QWidget* pressedOn = gKeys.pressedOn[vk];
    bool pressed = gKeys.pressed[vk] && (!window || !pressedOn || pressedOn == window);
    gKeys.pressed[vk] = false;
    gKeys.pressedOn[vk] = nullptr;
    bool down = gKeys.down[vk];
    // While the program pumps no messages the filter sees nothing: then ask the X server directly. While
    // events keep coming (the loop runs, a wait pumps) their state is current, and reading it costs no
    // round trip: the idle program polls keys many times a tick.
    const bool pumped =
        gKeys.pumpCount != gKeys.pumpCountAtLastRead || SysTickCount() - gKeys.pumpTick < K_EVENTS_CURRENT_MS;
    gKeys.pumpCountAtLastRead = gKeys.pumpCount;
    const int server = pumped ? -1 : gServerKeyReader(virtualKey);
    if (server >= 0) {
        down = server == 1;
        if (down && !gKeys.serverDown[vk]) pressed = true;
    }
    gKeys.serverDown[vk] = down;
    return short((down ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}

void KeyStateForgetKey(int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= K_VK_COUNT) return;
    const size_t vk = size_t(virtualKey);
    gKeys.down[vk] = false;
    gKeys.pressed[vk] = false;
    gKeys.serverDown[vk] = false;
}

void KeyStateNoteMessagesPumped() {
    NotePumped();
}

bool LastMousePosition(QPoint* global) {
    InstallKeyStateFilter();
    if (global) *global = gMouse.global;
    return gMouse.inside;
}

const QObject* LastMouseWindow() {
    return gMouse.window;
}

QWidget* GetActiveWindow() {
    // Qt keeps the active window the way a thread's active window is kept: updated as the activation
    // messages are handled.
    return QApplication::activeWindow();
}

int WindowKeyPress(const QWidget* window, const QObject* watched, const QEvent* event,
                   Qt::KeyboardModifiers* modifiers) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return 0;
    const QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != window) first = window;
    if (watched != first) return 0;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (modifiers) *modifiers = key->modifiers();
    return VirtualKeyFromKeyEvent(key);
}

int VirtualKeyFromKeyEvent(const QKeyEvent* event) {
    if (!event) return 0;
    const int key = event->key();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const std::vector<VirtualKeyRow>& table = VirtualKeyTable();
    for (const VirtualKeyRow& row : table)
        if (row.qtKey == key && row.keypad == keypad) return row.virtualKey;
    // Keypad keys without a code of their own (the arrows and Home with NumLock off) act as the grey keys.
    if (keypad)
        for (const VirtualKeyRow& row : table)
            if (row.qtKey == key) return row.virtualKey;
    return 0;
}

void KeyStateInjectForTests(int virtualKey, bool down) {
    NoteKey(virtualKey, down);
}

void KeyStateClearForTests() {
    gKeys = KeyStates();
    gMouse = MouseState();
}

ServerKeyReader SetServerKeyReaderForTests(ServerKeyReader reader) {
    const ServerKeyReader previous = gServerKeyReader;
    gServerKeyReader = reader ? reader : ServerKeyDown;
    return previous;
}

void MousePositionInjectForTests(const QPoint& global, bool inside, const QObject* window) {
    gMouse.global = global;
    gMouse.inside = inside;
    gMouse.window = window;
}

#include <X11/Xlib.h>

namespace {

int ServerKeyDown(int virtualKey) {
    auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!guiApp) return -1;
    auto* x11 = guiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return -1;

    std::vector<KeyCode> keycodes;
    for (const VirtualKeyRow& row : VirtualKeyTable()) {
        if (row.virtualKey != virtualKey) continue;
        for (const unsigned long keysym : {row.keysym, row.keysym2}) {
            if (keysym == 0) continue;
            const KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
            if (code != 0) keycodes.push_back(code);
        }
    }
    if (keycodes.empty()) return -1;

    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    for (const KeyCode code : keycodes)
        if ((static_cast<unsigned char>(keymap[code / 8]) >> (code % 8)) & 1) return 1;
    return 0;
}

} // namespace
