// Placeholder until the key-state filter is built: no key is ever down.
#include "platform/CSRC_KeyState.h"

#include <QApplication>

short GetAsyncKeyState(int virtualKey) {
    return 0;
}

QWidget* GetActiveWindow() {
    return QApplication::activeWindow();
}
