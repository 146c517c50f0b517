#include "platform/CSRC_MsgPump.h"

#include "platform/CSRC_KeyState.h"

#include <QCoreApplication>

void ProcessMessages() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents();
    KeyStateNoteMessagesPumped();
}
