/*
 * Starts the global call table off with entries that do nothing and return neutral values, so
 * lower layers can call through it before anything is plugged in.
 */
#include "runtime/CSRC_RuntimeCalls.h"

#include "runtime/CSRC_TimeAndStop.h"

namespace {

int NoPacket() {
    return K_NO_VALUE;
}
void Nothing() {}
int NoTimedMessage(const char*, int, int, int) {
    return 0;
}
void NoSimulator(int) {}
MAIN_WINDOW_PARTS NoMainWindow() {
    return {};
}
int NoQuestion() {
    return 0;
}

} // namespace

RUNTIME_CALLS DefaultRuntimeCalls() {
    return {NoPacket, Nothing, Nothing, NoTimedMessage, NoSimulator, NoMainWindow, NoQuestion};
}

RUNTIME_CALLS GLBL_RuntimeCalls = DefaultRuntimeCalls();
