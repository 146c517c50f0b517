#include "platform/CSRC_MsgPump.h"

#include <QCoreApplication>

void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
