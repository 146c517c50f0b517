// A window that runs one controller screen against the simulated controller, the way the dispatchers
// run it (the calibration and store screens it hands over to run too, then it comes back), so that a
// developer can drive it with the keyboard and mouse (and take a screenshot) before the menus that lead
// to it exist. Not part of the program.
//
//     kelvane_screens_demo <program folder> <hand|elbow> <screen id> [control mode] [seconds]
//     kelvane_screens_demo <program folder> <screen id> [control mode] [system] [seconds]
//
// The program folder holds the data files (the build folder does). In the second form the side follows
// the id (from 10000 on: the elbow's), the control mode defaults to 6 and the system is "corlan",
// "vantor" or "arm" (default "corlan" for hand/wrist screens, "arm" for the elbow's); the simulated
// controller then holds settings in the middle of their ranges. Without seconds it runs until closed.
#include "DemoWorld.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenStates.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_HookWiring.h"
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

bool gElbow = false;
int gScreen = 0;
int gCurrent = 0;

const SCREEN_ROUTINE* Find(int id) {
    const SCREEN_ROUTINE* table = gElbow ? GLBL_ElbowScreens : GLBL_HwScreens;
    const int count = gElbow ? K_ELBOW_SCREEN_COUNT : K_HW_SCREEN_COUNT;
    for (int i = 0; i < count; ++i)
        if (table[i].id == id && (table[i].step || table[i].plain)) return &table[i];
    return nullptr;
}

void Step() {
    static bool busy = false; // the transactions pump messages, which would run this step again
    if (busy || GLBL_ExitRequested) return;
    busy = true;
    SimNodeExecutePacket(nullptr);
    while (ReceivePump() != K_RX_NO_PACKET) {
    }
    const SCREEN_ROUTINE* r = Find(gCurrent);
    if (r == nullptr) r = Find(gCurrent = gScreen); // a screen this demo does not have: back to the one shown
    if (r) {
        const int next = r->step ? r->step(K_NO_VALUE) : r->plain();
        if (next != gCurrent) {
            std::printf("screen %d gave %d\n", gCurrent, next);
            std::fflush(stdout);
        }
        gCurrent = next == -2 || next == K_END_PROGRAM ? gScreen : next;
    }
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

// Settings in the middle of their ranges: switch window 0.15 s, target rates about 50, relax timer
// 0.50 s, lock time 0.50 s, freeswing level 8, the elbow's lock override off.
void SeedMidRangeSettings(int mode) {
    int forced = mode & 15;
    RememberSimForcedControlMode('W', NameTbl_ControlModes(&forced, nullptr));
    RememberSimForcedControlMode('R', nullptr);
    SimNodeMap[606] = SimNodeMap[607] = 60;
    SimNodeMap[608] = SimNodeMap[609] = 40;
    SimNodeMap[121] = 0x00;
    SimNodeMap[181] = 0x99;
    SimNodeMap[116] = 15;
    SimNodeMap[610] = SimNodeMap[611] = 128;
    SimNodeMap[117] = 50;
    SimNodeMap[123] = SimNodeMap[105] = 50;
    SimNodeMap[125] = 8;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WireLayerHooks();
    const bool sideGiven = argc > 2 && (std::string(argv[2]) == "hand" || std::string(argv[2]) == "elbow");
    if (argc < (sideGiven ? 4 : 3)) {
        std::fprintf(stderr, "usage: kelvane_screens_demo <program folder> <hand|elbow> <screen id> [mode] "
                             "[seconds]\n"
                             "       kelvane_screens_demo <program folder> <screen id> [mode] [system] "
                             "[seconds]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    int mode = 0;
    int seconds = 0;
    std::string system;
    if (sideGiven) {
        gElbow = std::string(argv[2]) == "elbow";
        gScreen = gCurrent = std::atoi(argv[3]);
        mode = argc > 4 ? std::atoi(argv[4]) : 8;
        seconds = argc > 5 ? std::atoi(argv[5]) : 0;
        system = gElbow ? "arm" : "corlan";
    } else {
        gScreen = gCurrent = std::atoi(argv[2]);
        gElbow = gScreen >= 10000;
        mode = argc > 3 ? std::atoi(argv[3]) : 6;
        system = argc > 4 ? argv[4] : gElbow ? "arm" : "corlan";
        seconds = argc > 5 ? std::atoi(argv[5]) : 0;
    }
    std::filesystem::current_path(folder);
    SetProgramFolderForTests(folder);
    if (Find(gScreen) == nullptr) {
        std::fprintf(stderr, "no screen %d\n", gScreen);
        return 2;
    }

    if (sideGiven) GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    GLBL_HandDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    GLBL_ElbowDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    if (!sideGiven) GLBL_HandDevCaps.FastWristSwitchingType = K_FASTWRIST_20041108;
    const int controlSystem = system == "vantor" ? K_CTRL_SYSTEM_VANTOR_ARM
                              : system == "arm"  ? K_CTRL_SYSTEM_OSTREL_ARM_3
                                                 : K_CTRL_SYSTEM_CORLAN_2;
    const int controller = gElbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER;
    StartDemoWorld(controlSystem, controller,
                   controlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER : controller,
                   gElbow ? 6 : 3);
    SimNodeMap[130] = static_cast<unsigned char>((SimNodeMap[130] & 0xF0) | (mode & 15));
    if (sideGiven) {
        GLBL_SimNode.forcedMode = mode;
        SimNodeMap[606] = SimNodeMap[607] = 8;
        SimNodeMap[608] = SimNodeMap[609] = 20;
        int reload = K_NAMETBL_RELOAD_FROM_MODE;
        if (NameTbl_NodeCfgRegs(&reload, nullptr) == nullptr) {
            std::fprintf(stderr, "the settings list of mode %d cannot be loaded\n", mode);
            return 1;
        }
    } else {
        SeedMidRangeSettings(mode);
        RememberUIPgmConfigSettings('R');
        AcquireRefNodeCfgSet();
    }

    TMainPictureView view(nullptr);
    view.setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    view.setWindowTitle("Kelvane screens demo");
    SetMainPictureNotify([&view](int) { view.update(); });
    INPUT_FILTER filter;
    view.installEventFilter(&filter);
    view.show();

    return RunDemoLoop(app, Step, seconds);
}
