#include "screens/CSRC_ProgramStartUp.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_PortIdStore.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_SoftMouseLibrary.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screens/CSRC_ConnectionCalls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <QByteArray>

#include <optional>

int GLBL_FullScreenMode = 0;

namespace {

constexpr int K_UIPGM_READ = 'R';
constexpr int K_UIPGM_WRITE = 'W';
constexpr int K_TITLE_FONT = 1;
constexpr int K_TITLE_FONT_SIZE = 24;
constexpr int K_TITLE_TEXT_COLOR = 15;
constexpr int K_BACKGROUND_COLOR = 3;
constexpr unsigned K_FONT_FAILURE_SHOW_MS = 3000;
constexpr unsigned K_SHORTCUTS_SHOW_MS = 1000;
constexpr unsigned char K_PROBE_BYTE = 0x20;
constexpr int K_PORT_RX_QUEUE = 1024;
constexpr int K_PORT_TX_QUEUE = 512;
constexpr int K_BAUD_CODE_19200 = 6;

const char* const K_CANNOT_ACCESS_STARTUP =
    "ProgramStartUp(): Cannot access User Interface Configuration file";
const char* const K_DAMAGED_FILE_CAPTION = "Damaged settings file";
const char* const K_PORT_ABSENT_TEXT = "Serial Communications Port is not available...";
const char* const K_PORT_ABSENT_CAPTION = "The Port is absent or another program may be using it!";

bool gFirstStartUp = true;
std::optional<std::vector<std::string>> gTestArgs;

bool ArgEquals(const std::vector<std::string>& args, size_t position, const char* word) {
    return args.size() > position && qstricmp(args[position].c_str(), word) == 0;
}

// The index of a program setting, looked up by its name.
int UIPgmSettingIndex(const char* name) {
    int index = -1;
    NameTbl_UIPgmSettings(&index, name);
    return index;
}

int ControlSystemIdx() {
    static const int index = UIPgmSettingIndex("ControlSystemType");
    return index;
}
int ControllerIdx() {
    static const int index = UIPgmSettingIndex("MotorControllerType");
    return index;
}
int CommPortIdx() {
    static const int index = UIPgmSettingIndex("RS232CommPort");
    return index;
}

bool IsPortIndex(int port) {
    return port >= 0 && port < K_COMM_PORT_COUNT;
}

// The caption of the main window and the same text on its picture, shown at once.
void ShowInstallStep(const char* text, int y) {
    const MAIN_WINDOW_PARTS main = GLBL_RuntimeCalls.MainWindow();
    if (main.window) main.window->setWindowTitle(QString::fromLatin1(text));
    ImgOutTextXY(50, y, text);
    ImgRepaint();
    if (main.window) main.window->repaint();
}

int RunInstallation() {
    // A normal run shows the main window only after this step; the installation's captions and texts
    // need it shown now.
    if (const MAIN_WINDOW_PARTS main = GLBL_RuntimeCalls.MainWindow(); main.window) {
        main.window->show();
        main.picture->show();
    }
    ImgClearDevice();
    ImgSetFont(K_TITLE_FONT, K_TITLE_FONT_SIZE);
    ImgSetTextColors(GLBL_PaletteMap[size_t(GLBL_ColorIdx[K_TITLE_TEXT_COLOR])], GLBL_PaletteMap[0]);
    if (InstallSystemFonts() != 1) {
        ShowInstallStep("Unable to install required fonts!", 100);
        DelayMs(K_FONT_FAILURE_SHOW_MS);
    }
    ShowInstallStep("Creating desktop shortcuts...", 200);
    CreateProgramShortcuts();
    DelayMs(K_SHORTCUTS_SHOW_MS);
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

} // namespace

void ProgramStartUpResetState() {
    GLBL_FullScreenMode = 0;
    gFirstStartUp = true;
    gTestArgs.reset();
}

std::vector<std::string> ProgramCmdLineArgs() {
    if (gTestArgs) return *gTestArgs;
    std::vector<std::string> args;
    if (!QCoreApplication::instance()) return args;
    const QStringList words = QCoreApplication::arguments();
    for (qsizetype i = 1; i < words.size(); ++i)
        args.push_back(words.at(i).toStdString());
    return args;
}

void SetCmdLineArgsForTests(const std::vector<std::string>* args) {
    if (args)
        gTestArgs = *args;
    else
        gTestArgs.reset();
}

int CheckDemoCmdLineArg() {
    const std::vector<std::string> args = ProgramCmdLineArgs();
    GLBL_DemoMode = ArgEquals(args, 0, "DEMO") || ArgEquals(args, 1, "DEMO") ? 1 : 0;
    return 0;
}

int ProgramStartUp() {
    if (gFirstStartUp) {
        gFirstStartUp = false;
        RemapBackgroundColor(K_BACKGROUND_COLOR);
        InitScreenToolkitGlobals();
    }
    InitRegAttrTable(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    if (ArgEquals(ProgramCmdLineArgs(), 0, "PLACE_SHORTCUT")) return RunInstallation();

    CheckDemoCmdLineArg();
    ResetRegTimeStamps();
    // What replacements cut short by a crash left behind is of no use to anyone.
    RemoveStaleReplacementFiles(ProgramFolder());
    std::string damaged, keptAs;
    const int loaded = LoadUIPgmConfigSettingsAtStart(&damaged, &keptAs);
    if (loaded == K_UIPGM_FILE_RECOVERED) {
        const std::string text = "The User Interface Configuration file \"" + damaged +
                                 "\" was damaged.\n\nIt has been kept as \"" + keptAs +
                                 "\", and the default settings are used in its place.";
        AppMessageBox(text.c_str(), K_DAMAGED_FILE_CAPTION, MB_OK | MB_ICONWARNING);
    } else if (loaded != 1) {
        FatalShutDown(K_CANNOT_ACCESS_STARTUP);
        return K_END_PROGRAM;
    }
    GLBL_ControlSystem = UIPgmSetting(ControlSystemIdx());
    GLBL_RequestedController = UIPgmSetting(ControllerIdx());
    InitVarNameTables();

    if (const MAIN_WINDOW_PARTS main = GLBL_RuntimeCalls.MainWindow(); main.window) {
        main.window->show();
        main.picture->show();
        main.window->repaint();
    }
    // Only a display that the first activation switched has a desktop to hide; on Linux the full-screen
    // window covers the icons and the panel, so hiding them is nothing to do beyond the flag.
    GLBL_FullScreenMode = 0;
    if (GLBL_SavedDisplaySize.Width != K_NO_VALUE || GLBL_SavedDisplaySize.Height != K_NO_VALUE)
        GLBL_FullScreenMode = 1;
    BindSoftMouseLibrary(K_SOFTMOUSE_BIND);
    return 0;
}

int ConnectToController(int controller) {
    GLBL_ConnectionCalls.Scrn_SystemSettings(K_SYSSET_MSG_CLEAR);
    if (GLBL_DemoMode != 1) {
        GLBL_CommPortIdx = UIPgmSetting(CommPortIdx());
        if (OpenAndProbeSerialPort() != 1) {
            GLBL_ConnectionCalls.Scrn_SystemSettings(K_SYSSET_MSG_PORT_ABSENT);
            return K_CONNECT_SHOW_SYSTEM_SETTINGS;
        }
        CommPortFlushRx(GLBL_CommPortIdx);
        ReceivePump();
    } else {
        SimNodeLoadCfgJumpers(SimNodeMap.data());
    }
    if (GLBL_ConnectionCalls.SelectActiveController(controller, K_LINK_OPT_CONNECT) == 1) return 1;
    // The simulated controller has no serial port to blame: what failed there (a data file, which its
    // message names) has been told already.
    if (GLBL_DemoMode != 1) GLBL_ConnectionCalls.Scrn_SystemSettings(K_SYSSET_MSG_NO_ANSWER);
    return K_CONNECT_SHOW_SYSTEM_SETTINGS;
}

int OpenAndProbeSerialPort() {
    if (GLBL_DemoMode == 1) return 1;
    const int port = GLBL_CommPortIdx;
    // -1 is the driver's index for its defaults: an open "succeeds" there without any port.
    if (IsPortIndex(port)) {
        CommPortSetFormat(K_COMM_DEFAULTS, 0, 0, 8);
        CommPortSetBaud(K_COMM_DEFAULTS, K_BAUD_CODE_19200);
        CommPortOpen(K_COMM_DEFAULTS, 1, 0); // DTR set and RTS clear when a port opens
        const int opened = CommPortOpen(port, K_PORT_RX_QUEUE, K_PORT_TX_QUEUE);
        if (opened == 0 || opened == COMM_ERR_ALREADY_OPEN) {
            // The elapsed time is taken on the restarting clock's own difference, so a restart during
            // the write cannot make it negative and the byte is written once.
            const uint32_t start = GetMsTickCount();
            const int written = CommPortWrite(port, &K_PROBE_BYTE, 1);
            const uint32_t took = MsElapsed(start, GetMsTickCount());
            if (written == 1 && took < K_PROBE_WRITE_LIMIT_MS) {
                CommPortDTR(port, 'S');
                CommPortRTS(port, 'C');
                return 1;
            }
            // A port that cannot take one byte in time is of no use to the link: it must not stay open
            // behind a forgotten index.
            CommPortClose(port);
        }
    }
    GLBL_CommPortIdx = K_NO_VALUE;
    AppMessageBox(K_PORT_ABSENT_TEXT, K_PORT_ABSENT_CAPTION, MB_OK);
    return 0;
}
