// A window that runs the shared displays against the simulated controller, so that a developer can watch
// them move (and take a screenshot) before the screens that use them exist. Not part of the program.
//
//     kelvane_widgets_demo <program folder> [hand|elbow] [seconds]
//
// The program folder holds the data files (the build folder does). Without seconds it runs until closed.
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_HookWiring.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool gElbow = false;

void Build() {
    ImgClearDevice();
    ImgSetFont(1, 24);
    ImgSetTextColors(15, GLBL_PaletteMap[0]);
    ImgOutTextXY(180, -20, gElbow ? "Elbow displays (demo)" : "Hand/wrist displays (demo)");
    if (gElbow) {
        ManageLockStateLEDs(20, 415, K_WIDGET_BUILD);
        Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO, 0, 0);
        Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, 21);
    } else {
        MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD);
        Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0);
        Manage_MotorPowerDisplay(K_WIDGET_BUILD, 7, 0);
    }
    ImgRepaint();
}

void Step() {
    static bool busy = false; // the transactions pump messages, which would run this step again
    if (busy) return;
    busy = true;
    SimNodeExecutePacket(nullptr);
    while (ReceivePump() != K_RX_NO_PACKET) {
    }
    if (gElbow) {
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, 21);
        Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0);
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    } else {
        Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0);
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 7, 0);
        MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE);
    }
    busy = false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WireLayerHooks();
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvane_widgets_demo <program folder> [hand|elbow] [seconds]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    gElbow = argc > 2 && std::string(argv[2]) == "elbow";
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    std::filesystem::current_path(folder);
    SetProgramFolderForTests(folder);

    GLBL_DemoMode = 1;
    GLBL_ControlSystem = gElbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = gElbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER;
    SelectFamilyBytes(GLBL_ActiveController);
    InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
    InitScreenToolkitGlobals();
    GLBL_DrawOrigin = {80, 60};
    RemapBackgroundColor(gElbow ? 6 : 3);

    SimNodePower(K_SIM_START);
    SimNodeExecutePacket(nullptr);
    SimNodeExecutePacket(nullptr);
    // Unit gains, low thresholds and a calibration at power-up, which the restart below runs.
    SimNodeMap[606] = SimNodeMap[607] = 8;
    SimNodeMap[608] = SimNodeMap[609] = 20;
    SimNodeMap[121] = 0x02;
    SimNodePower(K_SIM_STOP);
    SimNodePower(K_SIM_START);
    SelectReplyStream(K_REPLY_STREAM_CUSTOM, 17);

    TMainPictureView view(nullptr);
    view.setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    view.setWindowTitle("Kelvane widgets demo");
    SetMainPictureNotify([&view](int) { view.update(); });
    view.show();
    Build();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] { Step(); });
    timer.start(16);
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    SetMainPictureNotify({});
    return rc;
}
