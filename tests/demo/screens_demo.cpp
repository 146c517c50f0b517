// A window that runs one controller screen against the simulated controller, so that a developer can
// drive it with the keyboard and mouse (and take a screenshot) before the menus that lead to it exist.
// Not part of the program.
//
//     kelvane_screens_demo <program folder> <screen id> [mode] [system] [seconds]
//
// The screen runs from the dispatch tables of its controller side (ids from 10000 on: the elbow's), with
// the simulated controller in control mode `mode` (default 6) of `system` ("corlan", "vantor", "arm";
// default "corlan" for hand/wrist screens, "arm" for the elbow's). Without seconds it runs until closed.
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ScreenDispatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int gId = 0;
const SCREEN_ROUTINE* gRoutine = nullptr;

const SCREEN_ROUTINE* Find(int id) {
    const bool elbow = id >= 10000;
    SCREEN_ROUTINE* table = elbow ? GLBL_ElbowScreens : GLBL_HwScreens;
    const int count = elbow ? K_ELBOW_SCREEN_COUNT : K_HW_SCREEN_COUNT;
    for (int i = 0; i < count; ++i)
        if (table[i].id == id && (table[i].step || table[i].plain)) return &table[i];
    return nullptr;
}

void Step() {
    static bool busy = false; // the transactions pump messages, which would run this step again
    if (busy || gRoutine == nullptr) return;
    busy = true;
    SimNodeExecutePacket(nullptr);
    while (ReceivePump() != K_RX_NO_PACKET) {
    }
    const int r = gRoutine->step ? gRoutine->step(K_NO_VALUE) : gRoutine->plain();
    if (r != gId) {
        std::printf("screen %d gave %d\n", gId, r);
        std::fflush(stdout);
    }
    if (r == K_END_PROGRAM) QApplication::quit();
    busy = false;
}

// Keys and mouse presses of the window reach the screen as the main window hands them on.
class INPUT_FILTER : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            int shift = 0;
            if (key->modifiers() & Qt::ShiftModifier) shift |= K_SHIFT_STATE_SHIFT;
            if (key->modifiers() & Qt::AltModifier) shift |= K_SHIFT_STATE_ALT;
            if (key->modifiers() & Qt::ControlModifier) shift |= K_SHIFT_STATE_CTRL;
            TranslateKeyToScanCode(VirtualKeyFromKeyEvent(key), shift);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            GLBL_MouseClickBtn = mouse->button() == Qt::RightButton ? 1 : 0;
            GLBL_MouseClickX = int(mouse->position().x());
            GLBL_MouseClickY = int(mouse->position().y());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: kelvane_screens_demo <program folder> <screen id> [mode] [system] [seconds]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    gId = std::atoi(argv[2]);
    const bool elbow = gId >= 10000;
    const int mode = argc > 3 ? std::atoi(argv[3]) : 6;
    const std::string system = argc > 4 ? argv[4] : elbow ? "arm" : "corlan";
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 0;
    std::filesystem::current_path(folder);
    SetProgramFolderForTests(folder);
    gRoutine = Find(gId);
    if (gRoutine == nullptr) {
        std::fprintf(stderr, "no screen %d\n", gId);
        return 2;
    }

    GLBL_DemoMode = 1;
    GLBL_ControlSystem = system == "vantor" ? K_CTRL_SYSTEM_VANTOR_ARM
                         : system == "arm"  ? K_CTRL_SYSTEM_OSTREL_ARM_3
                                            : K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER;
    SelectFamilyBytes(GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER
                                                                     : GLBL_ActiveController);
    GLBL_HandDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    GLBL_ElbowDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    GLBL_HandDevCaps.FastWristSwitchingType = K_FASTWRIST_20041108;
    InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
    InitScreenToolkitGlobals();
    GLBL_DrawOrigin = {80, 60};
    RemapBackgroundColor(elbow ? 6 : 3);

    SimNodePower(K_SIM_START);
    SimNodeExecutePacket(nullptr);
    SimNodeExecutePacket(nullptr);
    int forced = mode & 15;
    RememberSimForcedControlMode('W', NameTbl_ControlModes(&forced, nullptr));
    RememberSimForcedControlMode('R', nullptr);
    SimNodeMap[130] = static_cast<unsigned char>((SimNodeMap[130] & 0xF0) | (mode & 15));
    SimNodeMap[606] = SimNodeMap[607] = 60;
    SimNodeMap[608] = SimNodeMap[609] = 40;
    SimNodeMap[121] = 0x00;
    SimNodeMap[181] = 0x99; // the elbow's lock override off
    // Settings in the middle of their ranges: switch window 0.15 s, target rates about 50, relax timer
    // 0.50 s, lock time 0.50 s, freeswing level 8.
    SimNodeMap[116] = 15;
    SimNodeMap[610] = SimNodeMap[611] = 128;
    SimNodeMap[117] = 50;
    SimNodeMap[123] = SimNodeMap[105] = 50;
    SimNodeMap[125] = 8;
    RememberUIPgmConfigSettings('R');
    AcquireRefNodeCfgSet();

    TMainPictureView view(nullptr);
    view.setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    view.setWindowTitle("Kelvane screens demo");
    SetMainPictureNotify([&view](int) { view.update(); });
    INPUT_FILTER filter;
    view.installEventFilter(&filter);
    view.show();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] { Step(); });
    timer.start(16);
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    SetMainPictureNotify({});
    return rc;
}
