#include "link/CSRC_PortIdStore.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {

constexpr int K_UIPGM_READ = 'R';
constexpr int K_UIPGM_WRITE = 'W';

const char* const K_CANNOT_ACCESS_PORT_ID =
    "SetOrGetGlobalCommPortID(): Cannot access User Interface Configuration file";
const char* const K_BAD_PORT_VALUE = "SetOrGetGlobalCommPortID(): Bad Serial Comm Port value";

bool IsPortIndex(int port) {
    return port >= 0 && port < K_COMM_PORT_COUNT;
}

// The fatal path of the port routine. The port-scan worker calls it too: message boxes and the
// shut-down (which closes the port and restores the display) belong to the GUI thread, so the worker
// hands them over and waits. The caller has left the port lock already: the GUI thread may be waiting
// for that lock while the worker waits for the GUI thread.
int PortIdFatal(const char* text) {
    const auto report = [text] { FatalShutDown(text); };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, report, Qt::BlockingQueuedConnection);
    else
        report();
    return -2;
}

// Created on the first call, on the GUI thread at start, and kept for the whole run: the worker may
// still hold it while the program ends.
std::mutex& PortLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

} // namespace

int CommPortSettingIdx() {
    static const int index = [] {
        int i = -1;
        NameTbl_UIPgmSettings(&i, "RS232CommPort");
        return i;
    }();
    return index;
}

int SetOrGetGlobalCommPortID(int op, int port) {
    std::unique_lock<std::mutex> hold(PortLock());
    if (RememberUIPgmConfigSettings(K_UIPGM_READ) != 1) {
        hold.unlock();
        return PortIdFatal(K_CANNOT_ACCESS_PORT_ID);
    }
    const int index = CommPortSettingIdx();
    if (op == K_SET_COMM_PORT) {
        if (!IsPortIndex(port)) {
            hold.unlock();
            return PortIdFatal(K_BAD_PORT_VALUE);
        }
        GLBL_UIPgmSettings->mem[index] = port;
        if (RememberUIPgmConfigSettings(K_UIPGM_WRITE) != 1 ||
            RememberUIPgmConfigSettings(K_UIPGM_READ) != 1 || UIPgmSetting(index) != port) {
            hold.unlock();
            return PortIdFatal(K_CANNOT_ACCESS_PORT_ID);
        }
        GLBL_CommPortIdx = port;
        return port;
    }
    const int stored = UIPgmSetting(index);
    if (!IsPortIndex(stored)) {
        hold.unlock();
        return PortIdFatal(K_BAD_PORT_VALUE);
    }
    GLBL_CommPortIdx = stored;
    return stored;
}
