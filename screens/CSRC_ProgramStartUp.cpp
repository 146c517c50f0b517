// Placeholder until program start-up is built: start-up goes straight on, and the selected port is kept
// in memory under the port lock instead of in the user-interface settings file.
#include "screens/CSRC_ProgramStartUp.h"

#include "link/CSRC_SerialDriver.h"

#include <mutex>

int GLBL_DemoMode = 0;
int GLBL_FullScreenMode = 0;

namespace {

std::mutex& PortLock() {
    static std::mutex lock;
    return lock;
}

int gStoredCommPort = 0;

} // namespace

int ProgramStartUp() {
    return 0;
}

int SetOrGetGlobalCommPortID(int op, int port) {
    std::lock_guard<std::mutex> hold(PortLock());
    if (op == K_SET_COMM_PORT) {
        if (port < 0 || port > 255) return -2;
        gStoredCommPort = port;
        GLBL_CommPortIdx = port;
        return port;
    }
    if (gStoredCommPort < 0 || gStoredCommPort > 255) return -2;
    GLBL_CommPortIdx = gStoredCommPort;
    return gStoredCommPort;
}
