// A window that runs the shared displays against the simulated controller, so that a developer can watch
// them move (and take a screenshot) before the screens that use them exist. Not part of the program.
//
//     kelvane_widgets_demo <program folder> [hand|elbow|emg|emgtrace] [seconds]
//
// The program folder holds the data files (the build folder does). Without seconds it runs until closed.
// "emg" runs the dual-site EMG settings screen itself (keys typed into its window reach it); "emgtrace"
// also opens the EMG trace window and its print form.
#include "DemoWorld.h"

#include "engineering/EMGGraphForm.h"
#include "engineering/PrintDataForm.h"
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
#include "runtime/CSRC_KeyQueue.h"
#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_HookWiring.h"
#include "shell/CSRC_Scheduler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool gElbow = false;
bool gEmgScreen = false;
int gScreenId = K_EMG_SETTINGS_SCREEN_ID;

// The settings screen as its dispatcher runs it, with the auto-calibration detour.
void ScreenStep() {
    const int r = gScreenId == K_AUTOCAL_SCREEN_ID ? EstablishGlobalAutoCalRefCfg(K_SCRN_RUN_STEP)
                                                   : Scrn_EMG_SettingsCtrl(K_SCRN_RUN_STEP);
    gScreenId = r == K_AUTOCAL_SCREEN_ID ? K_AUTOCAL_SCREEN_ID : K_EMG_SETTINGS_SCREEN_ID;
}

// Keys typed into the picture's window go to the key queue, as the main window queues them.
class DemoView : public TMainPictureView {
public:
    using TMainPictureView::TMainPictureView;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString t = event->text();
        int code = 0;
        switch (event->key()) {
            case Qt::Key_Up:
                code = K_KEY_UP;
                break;
            case Qt::Key_Down:
                code = K_KEY_DOWN;
                break;
            case Qt::Key_Left:
                code = K_KEY_LEFT;
                break;
            case Qt::Key_Right:
                code = K_KEY_RIGHT;
                break;
            case Qt::Key_Return:
                code = K_KEY_ENTER;
                break;
            case Qt::Key_Plus:
                code = 0x0D2B;
                break;
            case Qt::Key_Minus:
                code = 0x0C2D;
                break;
            default:
                break;
        }
        if (code != 0) GLBL_KeyQueue.codes[size_t(GLBL_KeyQueue.writeIdx)] = code;
        if (code != 0) GLBL_KeyQueue.writeIdx = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    }
};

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
    if (gEmgScreen) {
        ScreenStep();
        busy = false;
        return;
    }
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
    gEmgScreen = argc > 2 && std::string(argv[2]).rfind("emg", 0) == 0;
    const bool trace = argc > 2 && std::string(argv[2]) == "emgtrace";
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    std::filesystem::current_path(folder);
    SetProgramFolderForTests(folder);

    const int controller = gElbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER;
    StartDemoWorld(gElbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2, controller, controller,
                   gElbow ? 6 : 3);
    // Unit gains, low thresholds and a calibration at power-up, which the restart below runs.
    SimNodeMap[606] = SimNodeMap[607] = 8;
    SimNodeMap[608] = SimNodeMap[609] = 20;
    SimNodeMap[121] = 0x02;
    SimNodePower(K_SIM_STOP);
    SimNodePower(K_SIM_START);
    SelectReplyStream(K_REPLY_STREAM_CUSTOM, 17);

    DemoView view(nullptr);
    view.setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    view.setWindowTitle("Kelvane widgets demo");
    SetMainPictureNotify([&view](int) { view.update(); });
    view.show();
    if (gEmgScreen) {
        // The settings of a first fitting: gains that keep the signals below full scale.
        SimNodeMap[121] = 0;
        SimNodeMap[606] = 60;
        SimNodeMap[607] = 70;
        SimNodeMap[608] = SimNodeMap[609] = 100;
        EMGraphViewForm = new TEMGraphViewForm();
        PrintDataForm1 = new TPrintDataForm1();
        view.setFocus();
        if (trace) {
            OpenEmgTraceWindows();
            EMGraphViewForm->move(20, 20);
            PrintDataForm1->move(860, 20);
            PrintDataForm1->PatientEdit->setText("Demo Patient");
            PrintDataForm1->DateEdit->setText("18 Dec 2026");
            PrintDataForm1->LocationEdit->setText("Fitting room 2");
            PrintDataForm1->NotesEdit->setText("Dual-site, sites on the forearm flexors and extensors");
        }
    } else {
        Build();
    }

    return RunDemoLoop(app, Step, seconds);
}
