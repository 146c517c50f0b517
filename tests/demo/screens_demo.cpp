// A window that runs one controller screen against the simulated controller, the way the dispatchers
// run it (the calibration and store screens it hands over to run too, then it comes back), so that a
// developer can try a screen (and take a screenshot) before the menus that lead to it exist. Not part of
// the program.
//
//     kelvane_screens_demo <program folder> <hand|elbow> <screen id> [control mode] [seconds]
//
// The program folder holds the data files (the build folder does). Without seconds it runs until closed.
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "shell/CSRC_HookWiring.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ScreenDispatch.h"

#include <QApplication>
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
    const SCREEN_ROUTINE* r = Find(gCurrent);
    if (r == nullptr) r = Find(gCurrent = gScreen); // a screen this demo does not have: back to the one shown
    if (r) {
        const int next = r->step ? r->step(K_NO_VALUE) : r->plain();
        gCurrent = next == -2 || next == K_END_PROGRAM ? gScreen : next;
    }
    busy = false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WireLayerHooks();
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: kelvane_screens_demo <program folder> <hand|elbow> <screen id> [mode] [seconds]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    gElbow = std::string(argv[2]) == "elbow";
    gScreen = gCurrent = std::atoi(argv[3]);
    const int mode = argc > 4 ? std::atoi(argv[4]) : 8;
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 0;
    std::filesystem::current_path(folder);
    SetProgramFolderForTests(folder);

    GLBL_DemoMode = 1;
    GLBL_ControlSystem = gElbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = gElbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    GLBL_HandDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    GLBL_ElbowDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    SelectFamilyBytes(GLBL_ActiveController);
    InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
    InitScreenToolkitGlobals();
    GLBL_DrawOrigin = {80, 60};
    RemapBackgroundColor(gElbow ? 6 : 3);

    SimNodePower(K_SIM_START);
    SimNodeExecutePacket(nullptr);
    SimNodeExecutePacket(nullptr);
    GLBL_SimNode.forcedMode = mode;
    SimNodeMap[130] = static_cast<unsigned char>((SimNodeMap[130] & 0xF0) | mode);
    SimNodeMap[606] = SimNodeMap[607] = 8;
    SimNodeMap[608] = SimNodeMap[609] = 20;
    int reload = K_NAMETBL_RELOAD_FROM_MODE;
    if (NameTbl_NodeCfgRegs(&reload, nullptr) == nullptr) {
        std::fprintf(stderr, "the settings list of mode %d cannot be loaded\n", mode);
        return 1;
    }

    TMainPictureView view(nullptr);
    view.setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    view.setWindowTitle("Kelvane screens demo");
    SetMainPictureNotify([&view](int) { view.update(); });
    view.show();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] { Step(); });
    timer.start(16);
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    SetMainPictureNotify({});
    return rc;
}
