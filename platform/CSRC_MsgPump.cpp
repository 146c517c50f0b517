/*
 * Runs the waiting Qt events, between the hook that comes first and the note to the key state that
 * follows.
 */
#include "platform/CSRC_MsgPump.h"

#include "platform/CSRC_KeyState.h"

#include <QCoreApplication>

namespace {
std::function<void()> gPumpHook;
} // namespace

void ProcessMessages() {
    if (!QCoreApplication::instance()) return;
    if (gPumpHook) gPumpHook();
    QCoreApplication::processEvents();
    KeyStateNoteMessagesPumped();
}

void SetMessagePumpHook(std::function<void()> hook) {
    gPumpHook = std::move(hook);
}
