#include "platform/CSRC_MsgBox.h"

#include "platform/CSRC_KeyState.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <vector>

namespace {
MessageBoxHook gHook;
unsigned long gBoxesShown = 0;

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<ButtonSpec> ButtonsFor(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconFor(unsigned flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}
} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = std::move(gHook);
    gHook = std::move(hook);
    return previous;
}

unsigned long MessageBoxesShown() {
    return gBoxesShown;
}

namespace {

int AskWithBox(const char* text, const char* caption, unsigned flags) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    if (gHook) return gHook(t, c, flags);

    const std::vector<ButtonSpec> buttons = ButtonsFor(flags);
    // Without an application object there is no window to show: say it on stderr and take the default.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        return buttons.front().id;
    }
    QMessageBox box(IconFor(flags), QString::fromLocal8Bit(c.c_str()), QString::fromLocal8Bit(t.c_str()));
    for (const ButtonSpec& b : buttons)
        box.addButton(b.button);
    const size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].button);
    if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const int result = box.exec();
    for (const ButtonSpec& b : buttons)
        if (result == b.button) return b.id;
    // Closing the box with the window's close button answers Cancel where there is one, else the first
    // button.
    for (const ButtonSpec& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.front().id;
}

} // namespace

int PlatformMessageBox(const char* text, const char* caption, unsigned flags) {
    ++gBoxesShown;
    const int answer = AskWithBox(text, caption, flags);
    // The box has had every Escape pressed up to now, the one that made a window ask its question among
    // them: whatever the user answered, none of them may end the next wait.
    (void)GetAsyncKeyState(VK_ESCAPE);
    return answer;
}
