#include "screens/CSRC_SystemSettings.h"

#include "link/CSRC_RegisterMap.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "storage/CSRC_TaggedValues.h"

#include <QGroupBox>
#include <QLabel>
#include <QPalette>

#include <cstdio>

// The link test and the register reads go through the scheduler's table, as the connection screen's do.
namespace {

constexpr int K_KEY_CTRL_W = 0x1117;
constexpr int K_BATTERY_REG = 119;
constexpr int K_MODULE_INFO_POLLS = 500;
constexpr int K_MODULE_INFO_ROUNDS = 10;
constexpr int K_FRESH_MIRROR_MS = 1001; // the dump goes on in the same step while the next byte is this fresh
constexpr int K_DEMO_STEP_PERIOD = 8;
constexpr int K_DEFAULTS_PORT = -1; // the serial driver's index for its defaults: no port is open there
const QColor K_TEAL(0, 128, 128);

struct SYSSET_STATE {
    int pendingMessage = K_NO_VALUE;
    uint32_t buildTime = 0;
    int dumpPos = 0;
    int dumpEnd = 0;
    int column = 0;
    int lastPacketCount = 0;
    int demoStep = 0;
    bool freshBuild = false; // the first running step shows the selection without its highlight
};
SYSSET_STATE gSys;
BUTTON** gOpBtns = nullptr;

TCommScanFrame* ScanFrame() {
    return qobject_cast<TCommScanFrame*>(GLBL_RuntimeCalls.MainWindow().scanFrame);
}

void PaintWidget(QWidget* widget, const QColor& colour) {
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The group box, the frame and its manual-selection panel in one colour.
void PaintScanArea(const QColor& colour) {
    const MAIN_WINDOW_PARTS main = GLBL_RuntimeCalls.MainWindow();
    if (!main.window) return;
    PaintWidget(main.scanBox, colour);
    PaintWidget(main.scanFrame, colour);
    if (TCommScanFrame* frame = ScanFrame()) PaintWidget(frame->ManualPortSelectionPanel, colour);
}

void ShowScanArea(bool show) {
    const MAIN_WINDOW_PARTS main = GLBL_RuntimeCalls.MainWindow();
    if (!main.window) return;
    main.scanFrame->setVisible(show);
    main.scanBox->setVisible(show);
}

bool IsPortIndex(int port) {
    return port >= 0 && port < K_COMM_PORT_COUNT;
}

void CreateOpButtons() {
    if (gOpBtns) return;
    AllocButtonArray(&gOpBtns, K_SYSSET_BUTTON_COUNT, "Scrn_SystemSettingsOpBtns");
    if (!gOpBtns) return;
    for (int i = 0; i < K_SYSSET_BUTTON_COUNT; ++i) {
        BUTTON* b = gOpBtns[i];
        b->Shape = 1;
        b->CanClick = 1;
        b->TBhigh = 20;
        b->LRwide = 65;
        b->btext_size = 1;
        b->btext_font = 0;
        b->FrameWidth = 3;
        b->FrameNormColor = LogicalColor(0);
        b->FrameHighColor = LogicalColor(14);
        b->BackColor = LogicalColor(11);
    }
    const struct {
        int index;
        const char* text;
        int x, y, width, pressCode;
    } shown[] = {
        {K_SYSSET_EXIT_BUTTON, "Exit this screen", 360, 120, 230, K_LINK_STALE},
        {K_SYSSET_WIZARD_BUTTON, "Set Up Wizard", 360, 442, 230, K_GOTO_SETUP_WIZARD},
    };
    for (const auto& s : shown) {
        BUTTON* b = gOpBtns[s.index];
        ReplaceButtonTextSlot(&b->btext, s.text);
        b->TLXploc = s.x;
        b->TLYploc = s.y;
        b->LRwide = s.width;
        b->PressCode = s.pressCode;
    }
}

void SmallTextColours() {
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
}

void DrawLine(int x, int y, const char* format, long value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    ImgOutTextXY(x, y, text);
}

// The port the screen starts from: the stored one. A port the link still holds open under another
// index is closed rather than forgotten, so that the scan can take it.
int TakeStoredPort() {
    const int remembered = GLBL_CommPortIdx;
    if (SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0) == -2) return K_END_PROGRAM;
    if (remembered == K_DEFAULTS_PORT) {
        CommPortClose(GLBL_CommPortIdx);
        GLBL_CommPortIdx = K_DEFAULTS_PORT;
    } else if (IsPortIndex(remembered) && remembered != GLBL_CommPortIdx) {
        CommPortClose(remembered);
    }
    return 1;
}

void PrepareScanFrame() {
    TCommScanFrame* frame = ScanFrame();
    if (!frame) return;
    frame->SetScanFrameFocused(0);
    if (frame->isVisible()) return;
    PaintScanArea(QColorFromTColor(MainCanvas().penColor));
    frame->ScanStatusLabel->setText("Select Port Scanner Action Below");
    ShowScanArea(false);
    frame->SetScanFramePortIdx(GLBL_CommPortIdx);
    frame->SetScanSession(1, 1);
}

// Build, before the buttons are drawn: the port, the scan frame, the reply stream and the buttons.
int PrepareBuild(SCREEN_STATE& st) {
    gSys.buildTime = GetMsTickCount();
    ImgClearDevice();
    if (TakeStoredPort() != 1) return K_END_PROGRAM;
    PrepareScanFrame();
    SelectReplyStream(2, K_NO_VALUE);
    CreateOpButtons();
    if (!gOpBtns) return K_END_PROGRAM;
    for (int i = 1; i < K_SYSSET_WIZARD_BUTTON; ++i)
        gOpBtns[i]->Visible = 0;
    st.buttons = gOpBtns;
    st.buttonCount = K_SYSSET_BUTTON_COUNT;
    return 1;
}

void DrawModuleInfo() {
    gSys.dumpPos = gSys.dumpEnd = 0;
    if (GLBL_ConnectionCalls.TestControllerLink() != 1 ||
        AcquireElectronicsModuleInfo(K_MODULE_INFO_POLLS, K_MODULE_INFO_ROUNDS, 0) != 1)
        return;
    IdentifierDumpRange(GLBL_AddrLayoutBits, &gSys.dumpPos, &gSys.dumpEnd);
    SmallTextColours();
    DrawLine(10, 65, "ELECTRONICS MODULE SERIAL #%ld", GLBL_ModuleSerialNumber);
    DrawLine(10, 80, "ELECTRONICS MODULE REVISION CODE: %ld", GLBL_ModuleRevisionCode);
    const int battery = GLBL_ConnectionCalls.ReadRegister(K_BATTERY_REG, K_TXN_POLLS, K_TXN_TRIES, 1,
                                                          int(gSys.buildTime), 0, 500);
    SmallTextColours();
    ImgOutTextXY(10, 455, "BATTERY TYPE:");
    ImgOutTextXY(120, 455, BatteryTypeName(battery & 0x03));
    const int mode = GLBL_ConnectionCalls.ReadRegister(K_CTRL_MODE_REG, K_TXN_POLLS, K_TXN_TRIES, 1,
                                                       int(gSys.buildTime), 0, 200);
    SmallTextColours();
    ImgOutTextXY(10, 470, "CONTROL MODE:");
    ImgOutTextXY(120, 470, ControlModeName(mode, GLBL_ActiveController));
}

// Why the user is here, once: a controller that did not answer on the port it was looked for.
void ShowPendingMessage() {
    if (gSys.pendingMessage == K_SYSSET_MSG_NO_ANSWER || gSys.pendingMessage == K_SYSSET_MSG_PORT_ABSENT) {
        // The port stays closed while the user looks for the right one: held open it would be busy for
        // the scan.
        if (IsPortIndex(GLBL_CommPortIdx)) CommPortClose(GLBL_CommPortIdx);
        GLBL_CommPortIdx = K_NO_VALUE;
        if (gSys.pendingMessage == K_SYSSET_MSG_NO_ANSWER)
            AppMessageBox("Unable to communicate with the controller via the selected Serial Port!",
                          "Please select a different port or press Escape to exit the program.", MB_OK);
    }
    gSys.pendingMessage = K_NO_VALUE;
}

// Build, after the buttons are drawn: the texts, the module's data and the message.
int DrawScreen(SCREEN_STATE&) {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(196, 2, "System Parameters");
    SmallTextColours();
    char line[128];
    std::snprintf(line, sizeof line, "USER INTERFACE PROGRAM %s", K_PROGRAM_VERSION_TEXT);
    ImgOutTextXY(10, 50, line);
    DrawModuleInfo();
    ShowPendingMessage();
    GLBL_ConnectionCalls.SetDrawnCursorOption(0);
    CheckStreamTimeout(K_STREAM_WATCH_RESTART);
    gSys.column = 0;
    gSys.lastPacketCount = GLBL_RxPacketCount;
    gSys.demoStep = 0;
    gSys.freshBuild = true;
    ReceivePump();
    return 1;
}

// One or more characters of the program identifier: the next address, and the ones after it while the
// mirror holds them fresh.
int DumpIdentifier(SCREEN_STATE& st) {
    while (gSys.dumpPos < gSys.dumpEnd) {
        const int value = GLBL_ConnectionCalls.ReadRegister(gSys.dumpPos, 300, 2, 1, int(gSys.buildTime), 1000, 0);
        if (value == RC_USER_CANCEL) return EndScreenStepEarly(st, K_END_PROGRAM, K_SCRN_BUILD);
        SmallTextColours();
        const char text[2] = {value == -2 ? '-' : char(value), '\0'};
        ImgOutTextXY(10 + 8 * gSys.column, 95, text);
        ImgRepaint();
        if (value == -2) {
            gSys.dumpPos = gSys.dumpEnd;
            break;
        }
        ++gSys.column;
        ++gSys.dumpPos;
        if (GetMirrorAgeMs(gSys.dumpPos) >= K_FRESH_MIRROR_MS) break;
    }
    return 1;
}

int RunningUpdate(SCREEN_STATE& st) {
    ReceivePump();
    ShowScanArea(true);
    if (gSys.freshBuild) {
        gSys.freshBuild = false;
        if (st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount)
            DrawButtonFrame(st.buttons[st.selectedIdx], 0);
    }
    TCommScanFrame* frame = ScanFrame();
    if (frame && !frame->IsScanSessionActive()) {
        st.nextTarget = K_LINK_STALE;
        return EndScreenStepEarly(st, K_SYSSET_ID, K_SCRN_LEAVING);
    }
    if (DumpIdentifier(st) != 1) return -2;
    if ((GLBL_RxPacketCount & 3) != (gSys.lastPacketCount & 3)) {
        gSys.lastPacketCount = GLBL_RxPacketCount;
        SmallTextColours();
        ImgOutTextXY(460, 168, PacketIndicatorText(GLBL_RxPacketCount));
        ReceivePump();
    }
    if (GLBL_DemoMode == 1) {
        if (gSys.demoStep == 0) SimNodeExecutePacket(nullptr);
        gSys.demoStep = (gSys.demoStep + 1) % K_DEMO_STEP_PERIOD;
    }
    return 1;
}

// The keys of this screen besides navigation and the press: Ctrl+W, Escape (the skeleton's), and
// nothing for the rest. Pressing "Set Up Wizard" first keeps the port chosen in the frame.
int OwnKey(SCREEN_STATE& st, int key) {
    if (key == K_KEY_CTRL_W) {
        st.nextTarget = K_GOTO_SETUP_WIZARD;
        return 1;
    }
    if (key == K_KEY_ENTER || key == K_KEY_SPACE) {
        if (st.selectedIdx == K_SYSSET_WIZARD_BUTTON)
            if (TCommScanFrame* frame = ScanFrame())
                SetOrGetGlobalCommPortID(K_SET_COMM_PORT, frame->GetManualPortIdx());
        return 0;
    }
    return 1;
}

int LeaveScreen(SCREEN_STATE&) {
    SelectReplyStream(0, K_NO_VALUE);
    ShowScanArea(false);
    PaintScanArea(K_TEAL);
    ImgClearDevice();
    if (TCommScanFrame* frame = ScanFrame(); frame && frame->IsScanExitRequested()) return K_END_PROGRAM;
    return K_NO_VALUE;
}

const SCREEN_DEF& SystemSettingsDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_SystemSettings";
        d.ownId = K_SYSSET_ID;
        // Every click and every press key presses the selected button; OwnKey keeps other keys away.
        d.kind = K_SCREEN_MENU;
        d.staleRule = K_STALE_REBUILD;
        d.navigation = K_NAV_CYCLE;
        d.prepare = PrepareBuild;
        d.draw = DrawScreen;
        d.update = RunningUpdate;
        d.ownKey = OwnKey;
        d.leaveResult = LeaveScreen;
        return d;
    }();
    return def;
}

SCREEN_STATE& SystemSettingsState() {
    static SCREEN_STATE st = NewScreenState(SystemSettingsDef());
    return st;
}

} // namespace

void SystemSettingsResetState() {
    gSys = {};
    gOpBtns = nullptr;
    SystemSettingsState() = NewScreenState(SystemSettingsDef());
}

BUTTON** SystemSettingsButtons() {
    return gOpBtns;
}

const char* PacketIndicatorText(int packetCount) {
    static const char* const K_PATTERNS[4] = {"*---", "-*--", "--*-", "---*"};
    return K_PATTERNS[packetCount & 3];
}

void IdentifierDumpRange(int layoutBits, int* first, int* end) {
    const bool wide = layoutBits == 32;
    *first = wide ? 1025 : 769;
    *end = (wide ? 1087 : 831) + 1;
}

int Scrn_SystemSettings(int op) {
    switch (op) {
        case K_SYSSET_MSG_CLEAR:
            gSys.pendingMessage = K_NO_VALUE;
            return K_SYSSET_ID;
        case K_SYSSET_MSG_PORT_ABSENT:
        case K_SYSSET_MSG_NO_ANSWER:
            gSys.pendingMessage = op;
            return K_SYSSET_ID;
        case K_SCRN_RUN_STEP:
            break;
        default:
            return K_SYSSET_ID;
    }
    return RunScreenStep(SystemSettingsDef(), SystemSettingsState(), K_SCRN_RUN_STEP);
}
