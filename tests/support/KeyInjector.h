// Sends real key events through the application, so they pass the key-state filter the way a user's
// keys do, and makes a window the active one for the waits' key polls.
#pragma once

#include "platform/CSRC_KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

class KeyInjector {
public:
    // Keys go to `target`, or to the active window when none is given.
    explicit KeyInjector(QWidget* target = nullptr) : target_(target) { InstallKeyStateFilter(); }

    void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        Send(QEvent::KeyPress, qtKey, modifiers, autoRepeat);
    }
    void Release(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        Send(QEvent::KeyRelease, qtKey, modifiers, autoRepeat);
    }
    void Tap(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Press(qtKey, modifiers);
        Release(qtKey, modifiers);
    }

private:
    void Send(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
        QObject* receiver = target_ ? static_cast<QObject*>(target_) : QApplication::activeWindow();
        if (!receiver) receiver = QCoreApplication::instance();
        QKeyEvent event(type, qtKey, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(receiver, &event);
    }

    QWidget* target_;
};

// Shows the window and makes it the active one, as the waits' key polls require.
inline void ShowAndActivate(QWidget& window) {
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != &window) QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}
