/*
 * Shows the welcome picture, connects to the controller, identifies it and hands over to the
 * matching main menu. Scrn_Welcome runs one step at a time: the build step does all the
 * connecting, later steps keep the link busy until a key or the hold time ends the display, and
 * the leaving step turns the recorded target into a screen id. gWelcome carries the requested
 * controller, the start of the hold time and the target between these steps. Any build result
 * other than 1 goes back to the caller, and the next step starts the build afresh.
 */
#include "screens/CSRC_Welcome.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_CtrlModeValidity.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "storage/CSRC_TaggedValues.h"

#include <QLabel>

#include <cstdio>
#include <filesystem>
#include <string>

// The link and set-up routines are reached through the scheduler's table, as start-up reaches them, so
// that tests can put a failing controller in their place.
namespace {

// A marker used only inside this screen. HandOver replaces it with the id of the elbow or the
// hand/wrist menu, depending on the active controller at that moment.
constexpr int K_GO_TO_MAIN_MENU = 180;
constexpr int K_HW_BACKGROUND = 3;
constexpr int K_ELBOW_BACKGROUND = 6;
constexpr int K_CONTROL_MODE_COPY_REG = 131;
constexpr int K_KEEP_ALIVE_REG = 832;
constexpr int K_REPLY_STREAM_WELCOME = 165;
constexpr int K_REPLY_PRESET_WELCOME = 1;
constexpr int K_MODULE_INFO_POLLS = 3000;
constexpr int K_MODULE_INFO_ROUNDS = 3;
constexpr int K_RETRY_NOTICE_MS = 2000; // long enough to read, and it paces the scheduler's retries
constexpr int K_WRITE_POLLS = 300;
constexpr int K_WRITE_TRIES = 5;

const char* const K_SIMULATION_SUFFIX = "        Simulation";

// What one welcome screen keeps besides the skeleton's state.
struct WELCOME_STATE {
    // Set on each call of Scrn_Welcome, before the step runs, because the callbacks receive only
    // the screen state.
    int controller = K_NO_VALUE;
    uint32_t runStart = 0; // when the running step began
    int target = K_NO_VALUE;
};
WELCOME_STATE gWelcome;
bool gFirstPicture = true; // no welcome picture drawn since program start

// The name is looked up once and its index kept; the setting itself is read on every call, so a
// port changed in the meantime takes effect at the next build.
int RS232CommPortSetting() {
    static const int index = [] {
        int i = -1;
        NameTbl_UIPgmSettings(&i, "RS232CommPort");
        return i;
    }();
    return UIPgmSetting(index);
}

// The connection failed in a way the scheduler answers by trying again: the user sees what failed for a
// moment, which also spaces the attempts.
int RetryNotice(const char* what) {
    const std::string text = std::string(what) + " Trying to connect again...";
    if (ShowTimedErrorMessage(text.c_str(), GLBL_RptErrX, GLBL_RptErrY, K_RETRY_NOTICE_MS) == K_END_PROGRAM)
        return K_END_PROGRAM;
    return -2;
}

void DrawConnectingLines() {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(0), LogicalColor(3));
    ImgOutTextXY(216, 342, "Connecting via ");
    ImgOutTextXY(264, 378, ComPortName(GLBL_CommPortIdx));
    ImgOutTextXY(390, 378, "...");
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), LogicalColor(3));
    char line[128];
    std::snprintf(line, sizeof line, "USER INTERFACE PROGRAM %s", K_PROGRAM_VERSION_TEXT);
    ImgOutTextXY(70, 415, line);
    // Brings the lines to the screen before the connection attempt that follows in the same step.
    ImgRepaint();
}

// Register 130 carries the control mode in its low four bits; 131 holds the mode the controller was
// configured with. They must agree before any screen reads the mode.
int AlignControlModeRegisters() {
    const int copy =
        ReadRegisterWith(GLBL_ConnectionCalls.ReadRegister, K_CONTROL_MODE_COPY_REG, K_READ_RECENT);
    if (copy < 0 || copy > 255)
        return RetryNotice("(W1) The controller's configured control mode cannot be read.");
    const int mode =
        ReadRegisterWith(GLBL_ConnectionCalls.ReadRegister, K_CTRL_MODE_REG, K_READ_RECENT_CANCELLABLE);
    if (mode < 0 || mode > 255) return RetryNotice("(W2) The controller's control mode cannot be read.");
    // Only the low four bits are compared and replaced; the high four of register 130 are kept.
    // With 0x53 in register 130 and 0x07 in 131, the modes 3 and 7 differ and 0x57 is written.
    if ((mode & 0x0F) == (copy & 0x0F)) return 1;
    int readBack = 0;
    if (WriteRegisterVerified(&readBack, (mode & 0xF0) | (copy & 0x0F), 1, K_CTRL_MODE_REG, K_WRITE_POLLS,
                              K_WRITE_TRIES) == -2)
        return RetryNotice("(W3) The controller's control mode cannot be set.");
    return 1;
}

// The build step's own part: the picture, the connection and the identification. 1 when the screen may
// run; any other value is the step's result and the next step builds again.
int ConnectAndIdentify(SCREEN_STATE&) {
    const int controller = gWelcome.controller;
    GLBL_CommPortIdx = RS232CommPortSetting();
    if (GLBL_DemoMode == 1) {
        if (GLBL_ActiveController == K_NO_VALUE)
            GLBL_ActiveController =
                controller != K_HAND_WRIST_CONTROLLER ? K_HAND_WRIST_CONTROLLER : K_ELBOW_CONTROLLER;
        SimNodePower(K_SIM_START);
    }

    RemapBackgroundColor(K_HW_BACKGROUND);
    if (QLabel* cursor = GLBL_RuntimeCalls.MainWindow().drawnCursor) cursor->hide();
    ImgClearDevice();
    if (ShowWelcomeFrame(controller) == K_END_PROGRAM) return K_END_PROGRAM;
    DrawConnectingLines();

    if (ConnectToController(controller) == K_WELCOME_SYSTEM_SETTINGS) return K_WELCOME_SYSTEM_SETTINGS;
    SelectReplyStream(K_REPLY_STREAM_WELCOME, K_REPLY_PRESET_WELCOME);
    DelayMs(100);
    // In demo mode the simulated node is stepped by hand here, before the module information is
    // asked for.
    if (GLBL_DemoMode == 1)
        for (int i = 0; i < 3; ++i)
            SimNodeExecutePacket(nullptr);

    // Three outcomes leave the build early. A failure or an end request leads to the system
    // settings screen, and a value from 1000 up keeps this screen, which then builds again.
    // Anything else counts as identified.
    const int info = AcquireElectronicsModuleInfo(K_MODULE_INFO_POLLS, K_MODULE_INFO_ROUNDS, 1);
    if (info == K_END_PROGRAM || info == -2) return K_WELCOME_SYSTEM_SETTINGS;
    if (info >= 1000) return K_WELCOME_STAY;

    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), LogicalColor(3));
    char line[96];
    std::snprintf(line, sizeof line, "Connected to Electronics Module Serial #%ld!", GLBL_ModuleSerialNumber);
    ImgOutTextXY(10, 440, line);

    if (AcquireControllerIsExternal() != 1)
        return RetryNotice("(W4) The controller did not tell how it is configured.");
    // An unknown firmware version is not answered with the timed retry notice: the user must
    // confirm a message box, and a restart of the wizard is requested besides the -2.
    if (GLBL_ConnectionCalls.EstablishDeviceCapabilities() != 1) {
        AppMessageBox("Controller firmware version is not recognized!", "Device Selection Error...", MB_OK);
        GLBL_NavRequest = K_NAV_RESTART_WIZARD;
        return -2;
    }
    int code = K_NAMETBL_RELOAD_FROM_MODE;
    GLBL_ConnectionCalls.NameTbl_NodeCfgRegs(&code, nullptr);
    // The result is passed on unchanged, so that an end of the program during the retry notice is
    // not lost.
    const int aligned = AlignControlModeRegisters();
    if (aligned != 1) return aligned;
    if (GLBL_ConnectionCalls.EnforceControlModeValidity(1) != 1)
        return RetryNotice("(W5) The controller's control mode is not one this program can set up.");
    return 1;
}

// The end of the build: the drawn cursor comes back and the result stays on screen from now on.
int StartShowingResult(SCREEN_STATE&) {
    gWelcome.target = K_NO_VALUE;
    GLBL_ConnectionCalls.SetDrawnCursorOption(0);
    // The hold time counts from the finished build, so a slow connection does not shorten the time
    // the result can be read.
    gWelcome.runStart = GetMsTickCount();
    return 1;
}

// The target goes into gWelcome as well as the screen state, because HandOver takes it from
// gWelcome.
int Leave(SCREEN_STATE& st, int target) {
    gWelcome.target = target;
    st.nextTarget = target;
    st.state = K_SCRN_LEAVING;
    return K_KEY_CONSUMED;
}

// Every running step keeps the stream going and hands over once the result has been seen long enough.
int KeepLinkAndWait(SCREEN_STATE& st) {
    ReceivePump();
    if (GLBL_ConnectionCalls.ReadRegister(K_KEEP_ALIVE_REG, 300, 2, 1, -1, 1000, 0) == RC_USER_CANCEL)
        return EndScreenStepEarly(st, K_END_PROGRAM, K_SCRN_BUILD);
    if (MsElapsed(gWelcome.runStart, GetMsTickCount()) > K_WELCOME_HOLD_MS) {
        gWelcome.target = K_GO_TO_MAIN_MENU;
        return EndScreenStepEarly(st, K_WELCOME_STAY, K_SCRN_LEAVING);
    }
    return 1;
}

// Any key hands over at once; Escape ends the program.
int TakeKey(SCREEN_STATE& st, int key) {
    return Leave(st, key == K_KEY_ESCAPE ? K_END_PROGRAM : K_GO_TO_MAIN_MENU);
}

// Clears the target as it takes it, so none is left for a later visit. A target other than the
// menu marker, such as the end of the program after Escape, is returned as it is. The background
// colour is remapped before the menu is entered.
int HandOver(SCREEN_STATE&) {
    const int target = gWelcome.target;
    gWelcome.target = K_NO_VALUE;
    if (target != K_GO_TO_MAIN_MENU) return target;
    if (GLBL_ActiveController == K_ELBOW_CONTROLLER) {
        RemapBackgroundColor(K_ELBOW_BACKGROUND);
        return K_WELCOME_ELBOW_MENU;
    }
    RemapBackgroundColor(K_HW_BACKGROUND);
    return K_WELCOME_HW_MAIN_MENU;
}

const SCREEN_DEF& WelcomeDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_Welcome";
        d.ownId = K_WELCOME_STAY;
        d.kind = K_SCREEN_OTHER;
        d.staleRule = K_STALE_REBUILD_WHEN_RUNNING;
        d.prepare = ConnectAndIdentify;
        d.draw = StartShowingResult;
        d.update = KeepLinkAndWait;
        d.offerKey = TakeKey;
        d.leaveResult = HandOver;
        return d;
    }();
    return def;
}

// Created on first call, when the definition it is made from can be built too, and not during
// static initialisation.
SCREEN_STATE& WelcomeState() {
    static SCREEN_STATE st = NewScreenState(WelcomeDef());
    return st;
}

bool PictureFileExists(const char* name) {
    std::error_code ec;
    // The error code variant does not throw: a path that cannot be examined simply counts as not
    // existing, as does a directory.
    return std::filesystem::is_regular_file(ResolveDataFilePath(name), ec);
}

} // namespace

// Raises gFirstPicture again, so the next picture is chosen as at program start.
void WelcomeResetState() {
    gWelcome = {};
    gFirstPicture = true;
    WelcomeState() = NewScreenState(WelcomeDef());
}

// The text lives in a static string: the pointer holds until the next call, which overwrites it.
// The two tests that name a controller must come before the general one for the same control
// system, or they would never be reached.
const char* MainWindowTitleText(int controlSystem, int controller, int demoMode) {
    static std::string title;
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM)
        title = "Verrant Vantor Arm User Interface";
    else if (controlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 && controller == K_HAND_WRIST_CONTROLLER)
        title = "Verrant K9 Arm User Interface for Hand Control";
    else if (controlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 && controller == K_ELBOW_CONTROLLER)
        title = "Verrant K9 Arm User Interface for Elbow Control";
    else if (controlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3)
        title = "Verrant K9 Arm User Interface";
    else
        title = "Verrant Corlan 2 User Interface";
    if (demoMode == 1) title += K_SIMULATION_SUFFIX;
    return title.c_str();
}

void SetMainWindowTitle(int controller) {
    QWidget* window = GLBL_RuntimeCalls.MainWindow().window;
    // Without a main window the title is skipped.
    if (!window) return;
    window->setWindowTitle(
        QString::fromLatin1(MainWindowTitleText(GLBL_ControlSystem, controller, GLBL_DemoMode)));
}

// The first flag and the controller matter for one control system only. There the first picture
// names no controller, later ones show the elbow text for the elbow controller and the hand/wrist
// text for any other value.
WELCOME_FRAME WelcomeFrameOf(int controlSystem, int controller, bool first) {
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM)
        return {"ctrlfrm3.stg", "Welcome to the Vantor Arm", 130, 250, "User Interface", 220, 300};
    if (controlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        if (first)
            return {"ctrlfrm0.stg", "Welcome to the Ostrel", 175, 250, "Arm 3 User Interface", 175, 300};
        if (controller == K_ELBOW_CONTROLLER)
            return {
                "ctrlfrm1.stg", "Welcome to the Ostrel Arm 3", 135, 250, "Elbow User Interface", 170, 300};
        return {
            "ctlfrm2b.stg", "Welcome to the Ostrel Arm 3", 135, 250, "Hand / Wrist User Interface", 137, 300};
    }
    return {"ctrlfrm2.stg", "Welcome to the Corlan 2", 130, 250, "User Interface", 220, 300};
}

// Returns 0 once the lines are drawn, or K_END_PROGRAM after a shut-down because the picture file
// is missing.
int ShowWelcomeFrame(int controller) {
    SetMainWindowTitle(controller);
    const WELCOME_FRAME frame = WelcomeFrameOf(GLBL_ControlSystem, controller, gFirstPicture);
    // Cleared before the file is checked, so the opening picture is chosen once per program run,
    // however often the build is repeated.
    gFirstPicture = false;
    if (!PictureFileExists(frame.file)) {
        const std::string text = std::string("Cannot find disk file \"") + frame.file + "\"";
        FatalShutDown(text.c_str());
        return K_END_PROGRAM;
    }
    // A picture whose palette part is damaged draws nothing; the lines below still tell where we are.
    DrawVectorPictureFile(frame.file, 0, 0);
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(frame.x1, frame.y1, frame.line1);
    ImgOutTextXY(frame.x2, frame.y2, frame.line2);
    return 0;
}

// A pending exit request is honoured before anything is drawn or connected. Otherwise one step
// runs, and its result tells the caller whether to stay, retry or change screens.
int Scrn_Welcome(int controller) {
    if (GLBL_ExitRequested != 0) return K_END_PROGRAM;
    gWelcome.controller = controller;
    return RunScreenStep(WelcomeDef(), WelcomeState(), K_SCRN_RUN_STEP);
}
