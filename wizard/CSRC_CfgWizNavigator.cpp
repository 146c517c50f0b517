/*
 * Runs the wizard as a state machine that the scheduler polls. Pages hand set-up codes to
 * RunCfgWizardNavigator, which stores them in gPending; a later step call acts on the stored
 * value, so a click handler returns before its consequence happens. While the Connecting page is
 * pending, each step also advances a second machine, held in gConn, which goes from build to
 * attempt and, if the attempt fails, to running with the port scanner on show. Its results are
 * turned into page switches here and do not reach the scheduler. The summary highlight at the end
 * is separate and keeps just one flag.
 */
#include "wizard/CSRC_CfgWizNavigator.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_PortIdStore.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_MsgPump.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "storage/CSRC_TaggedValues.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_WizCommon.h"

#include <QGroupBox>
#include <QLabel>

#include <array>
#include <string>

namespace {

// The navigator's codes and the connecting states share some values (-2013, -2000) but are
// separate sets: the first two are arguments, the next three are values of gConn.state.
constexpr int K_NAV_RESET = -2013;
constexpr int K_NAV_STEP = -2000;
constexpr int K_CONN_BUILD = -2013;
constexpr int K_CONN_ATTEMPT = -2027;
constexpr int K_CONN_RUNNING = -2000;
constexpr int K_CONNECTED_PAUSE_MS = 1000;
constexpr int K_SCAN_FRAME_PAUSE_MS = 1000;
constexpr int K_SUMMARY_WHITE = 0xFFFFFF;
constexpr int K_SUMMARY_YELLOW = 0x00FFFF;
const char* const K_SPINNER[4] = {"*---", "-*--", "--*-", "---*"};

// The next step's action: 0 leads to page 0100, K_WIZNAV_WAITING leaves the windows in charge, and
// other values are the Connecting page, a chosen control system or the program's end.
int gPending = 0;

// What the connecting logic remembers between steps. A fresh value, as in
// ResetCfgWizNavigatorState, starts it at the build state.
struct CONNECTING_STATE {
    int state = K_CONN_BUILD;
    uint32_t previousCall = 0;
    // K_WIZNAV_STAY means that nothing has been chosen. An attempt sets that before the running
    // state can be reached, so the initial K_NO_VALUE is not mistaken for a choice.
    int decision = K_NO_VALUE;
    unsigned char lastPacketCount = 0;
    int demoTick = 0;
};
CONNECTING_STATE gConn;

int gSummaryHighlighted = 0;

// Replaces whatever index GLBL_CommPortIdx held, so a port setting changed since the last attempt
// takes effect.
void ReadConfiguredPort() {
    GLBL_CommPortIdx = UIPgmSetting(CommPortSettingIdx());
}

// setText alone leaves the painting to the event loop, which may not get its turn soon during an
// attempt; repaint draws the text at once.
void SetTextNow(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->repaint();
}

void PaintWindow(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// "Exit Program" in the scan frame: the program's orderly stop ends it, as for every other way out.
int EndFromScanFrame() {
    // The flag is what ends the program: the navigator drops the value returned below and answers
    // "stay", and its next step finds the flag set.
    GLBL_ExitRequested = 1;
    return K_END_PROGRAM;
}

// A short step of its own that lets waiting messages through, such as the painting of the page
// just shown, before the long attempt begins on the next step.
int ConnectingBuild() {
    ReadConfiguredPort();
    ProcessMessages();
    gConn.state = K_CONN_ATTEMPT;
    return K_WIZNAV_STAY;
}

// Makes a whole connection attempt within one step. Success returns to the build state, ready for
// the next visit; failure closes the port, brings up the scanner and moves to the running state.
int ConnectingAttempt(TFRM_CfgWizConnecting* page) {
    // Cleared first, so that a Restart left over from an earlier round cannot end this one. A
    // click during the pause at the end of this step still counts.
    gConn.decision = K_WIZNAV_STAY;
    page->LBL_CfgWizConnectingTraffic->hide();
    page->LBL_CfgWizConnectingTraffic->repaint();
    page->LBL_CfgWizConnectingErrMsg1->hide();
    page->LBL_CfgWizConnectingErrMsg1->repaint();
    page->ShowCommPortSelector(false);
    page->LBL_CfgWizConnectingWaitRequest->show();
    page->IMG_CfgWizConnectingRestart->hide();
    // Like Restart, the scanner is no choice while the attempt runs (its waits handle clicks): a scan would
    // take the port the attempt uses, and its "Exit Program" would only be read once the attempt failed.
    // A failed attempt puts it back, with the port it tried.
    page->CommScanFrame1->hide();
    page->CommScanGroupBox->hide();
    ProcessMessages();

    ReadConfiguredPort();
    SetTextNow(page->LBL_CfgWizConnectingStatusMsg, WizConnectingStatusText(GLBL_CommPortIdx));
    SetTextNow(page->LBL_CfgWizConnectingUIVer, WizConnectingVersionText());

    if (GLBL_DemoMode == 1) {
        // The simulated controller runs before the link is set up, as on the connection screen.
        if (GLBL_ActiveController == K_NO_VALUE) GLBL_ActiveController = K_ELBOW_CONTROLLER;
        SimNodePower(K_SIM_START);
    }
    // Every answer other than this one counts as connected.
    if (ConnectToController(K_HAND_WRIST_CONTROLLER) != K_CONNECT_SHOW_SYSTEM_SETTINGS) {
        SelectReplyStream(1, K_NO_VALUE);
        ReestablishLink();
        DelayMs(K_CONNECTED_PAUSE_MS);
        gConn.state = K_CONN_BUILD;
        // An exit asked for in the scan frame outranks a successful connection.
        if (page->CommScanFrame1->IsScanExitRequested()) return EndFromScanFrame();
        return K_WIZCONN_CONNECTED;
    }
    if (page->CommScanFrame1->IsScanExitRequested()) {
        gConn.state = K_CONN_BUILD;
        return EndFromScanFrame();
    }

    // The port is closed before the scanner comes up, since the scanner needs it free; its index
    // is then passed to the frame as the starting choice.
    const int port = SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0);
    CommPortClose(port);
    WizGroup(2).ClearAllBtns();
    TCommScanFrame* frame = page->CommScanFrame1;
    frame->SetScanFrameFocused(0);
    if (frame->isHidden()) {
        const QColor colour = QColorFromTColor(K_CONNECTING_BACKGROUND);
        PaintWindow(page->CommScanGroupBox, colour);
        PaintWindow(frame, colour);
        PaintWindow(frame->ManualPortSelectionPanel, colour);
        frame->ScanStatusLabel->setText("Select Port Scanner Action Below");
        frame->show();
        page->CommScanGroupBox->show();
        frame->SetScanFramePortIdx(port);
        // Must come before the running state, where an inactive session is read as the end of the
        // scan and leads straight to a new attempt.
        frame->SetScanSession(1, 1);
    }
    WizGroup(2).ReassertActiveBtn();
    page->LBL_CfgWizConnectingTraffic->show();
    SetTextNow(page->LBL_CfgWizConnectingStatusMsg, "");
    page->LBL_CfgWizConnectingErrMsg1->hide();
    page->ShowCommPortSelector(false);
    page->LBL_CfgWizConnectingWaitRequest->hide();
    page->IMG_CfgWizConnectingRestart->show();
    ProcessMessages();
    DelayMs(K_SCAN_FRAME_PAUSE_MS);
    // Time spent in this step must not count as a pause between steps. An attempt from tick 1000
    // to 26000 would otherwise look 25000 ms old on the next step, exceed K_WIZCONN_STALE_MS and
    // throw the scanner away for a rebuild.
    gConn.previousCall = GetMsTickCount();
    gConn.state = K_CONN_RUNNING;
    return K_WIZNAV_STAY;
}

// Checks in order of weight: exit, end of the scan session, then the traffic display and the
// simulation, and last the user's Restart.
int ConnectingRunning(TFRM_CfgWizConnecting* page) {
    ReceivePump();
    TCommScanFrame* frame = page->CommScanFrame1;
    if (frame->IsScanExitRequested()) return EndFromScanFrame();
    if (!frame->IsScanSessionActive()) {
        // The new attempt comes from this state, not from the returned K_WIZCONN_RECONNECT, on
        // which the navigator does not act.
        gConn.state = K_CONN_BUILD;
        frame->SetScanSession(1, 1);
        page->CommScanGroupBox->hide();
        page->LBL_CfgWizConnectingWaitRequest->show();
        frame->hide();
        return K_WIZCONN_RECONNECT;
    }
    const auto count = static_cast<unsigned char>(GLBL_RxPacketCount & 0xFF);
    if (count != gConn.lastPacketCount) {
        gConn.lastPacketCount = count;
        // The low two bits pick the picture: a count of 6 gives 6 & 3 = 2, "--*-". The star moves
        // with received packets and stands still when none arrive.
        page->LBL_CfgWizConnectingTraffic->setText(K_SPINNER[count & 3]);
        ReceivePump();
    }
    if (GLBL_DemoMode == 1) {
        if (gConn.demoTick == 0) SimNodeExecutePacket(nullptr);
        // Counts 0 to 7 and wraps, so the simulated controller gets a turn on every eighth step.
        gConn.demoTick = (gConn.demoTick + 1) & 7;
    }
    if (gConn.decision != K_WIZNAV_STAY) {
        gConn.state = K_CONN_BUILD;
        return gConn.decision;
    }
    return K_WIZCONN_WORKING;
}

// Looks the labels up by object name on each call, so no pointer outlives the window. Entries are
// null when the window or a label is absent, and callers must test them.
std::array<QLabel*, 5> SummaryItems() {
    std::array<QLabel*, 5> items{};
    if (!FRM_CfgWizSummary) return items;
    static const char* const K_NAMES[5] = {"LBL_CfgWizSummarySeqVsSimul", "LBL_CfgWizSummaryElbowCtrlInpDesc",
                                           "LBL_CfgWizSummaryHWCtrlInpDesc", "LBL_CfgWizSummaryWristCtrlType",
                                           "LBL_CfgWizSummaryTermDevType"};
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = FRM_CfgWizSummary->findChild<QLabel*>(K_NAMES[i]);
    return items;
}

void PaintText(QLabel* label, int tcolor) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColorFromTColor(tcolor));
    label->setPalette(palette);
}

void PaintSummaryItemsWhite() {
    for (QLabel* item : SummaryItems())
        if (item) PaintText(item, K_SUMMARY_WHITE);
}

} // namespace

// The index counts from 0 and the text from 1: index 2 gives "Connecting via COM 3...". A negative
// index stands for no port and gives the text without a number.
std::string WizConnectingStatusText(int portIdx) {
    if (portIdx >= 0) return "Connecting via COM " + std::to_string(portIdx + 1) + "...";
    return "Connecting...";
}

std::string WizConnectingVersionText() {
    return std::string("User Interface Program ") + K_PROGRAM_VERSION_TEXT;
}

int WizNavigatorPending() {
    return gPending;
}

// Goes further than the navigator's reset code, which clears gPending but leaves gConn and the
// highlight flag alone.
void ResetCfgWizNavigatorState() {
    gPending = 0;
    gConn = CONNECTING_STATE();
    gSummaryHighlighted = 0;
}

// Set-up codes store what is to happen and return; only K_NAV_STEP goes on past the first switch
// to carry it out. An unknown code answers K_END_PROGRAM and leaves gPending as it was.
int RunCfgWizardNavigator(int code, int controller, int next) {
    switch (code) {
        case K_NAV_RESET:
            gPending = 0;
            // A please-wait label left shown (a failed write) would keep the waits from pumping messages in
            // the next wizard run and in the controller screens; no page of it is shown now.
            HideAllWizPleaseWaitLabels();
            return K_WIZNAV_RESTARTED;
        case K_WIZNAV_CONNECTING:
            gPending = K_WIZNAV_CONNECTING;
            CheckStreamTimeout(K_STREAM_WATCH_RESTART);
            return K_WIZNAV_RESTARTED;
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
        case K_CTRL_SYSTEM_CORLAN_2:
        case K_CTRL_SYSTEM_VANTOR_ARM:
            GLBL_ControlSystem = code;
            GLBL_RequestedController = controller;
            // The next step returns this to the scheduler. It is not cleared there, so further
            // steps repeat it until a reset or another set-up code.
            gPending = next;
            return K_WIZNAV_RESTARTED;
        case K_END_PROGRAM:
            gPending = K_END_PROGRAM;
            return K_WIZNAV_STAY;
        case K_NAV_STEP:
            break;
        default:
            return K_END_PROGRAM;
    }

    // Tested before the pending action, so an exit wins over an unfinished connection or a system
    // choice.
    if (GLBL_ExitRequested == 1) {
        gPending = K_END_PROGRAM;
        return K_END_PROGRAM;
    }
    switch (gPending) {
        case K_WIZNAV_WAITING:
            return K_WIZNAV_STAY;
        case K_WIZNAV_CONNECTING: {
            // Whatever the connecting step answers stays inside the wizard.
            const int result = Scrn_CfgWizConnecting(K_WIZCONN_STEP);
            QWidget* connecting = FRM_CfgWizConnecting;
            // Just these two results change the page. The others leave gPending alone, so the next
            // step comes back to the connecting logic.
            if (result == K_WIZCONN_RESTART) {
                gPending = K_WIZNAV_WAITING;
                SwitchWizardPage(connecting, FRM_CfgWizPg0100);
            } else if (result == K_WIZCONN_CONNECTED) {
                // Set first: page 0200's showing runs the link, and a choice made meanwhile must stand.
                gPending = K_WIZNAV_WAITING;
                SwitchWizardPage(connecting, FRM_CfgWizPg0200);
            }
            return K_WIZNAV_STAY;
        }
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
        case K_CTRL_SYSTEM_CORLAN_2:
        case K_CTRL_SYSTEM_VANTOR_ARM:
            HideAllWizPleaseWaitLabels();
            return gPending;
        case K_END_PROGRAM:
            RequestProgramShutDown(0);
            return K_END_PROGRAM;
        // Reached with gPending at 0, after a reset or at program start: the wizard opens on page
        // 0100 and then waits for its windows.
        default:
            if (FRM_CfgWizPg0100) FRM_CfgWizPg0100->show();
            gPending = K_WIZNAV_WAITING;
            return K_WIZNAV_STAY;
    }
}

int Scrn_CfgWizConnecting(int code) {
    if (code == K_WIZCONN_RESTART) {
        gConn.decision = K_WIZCONN_RESTART;
        return K_WIZNAV_STAY;
    }
    const uint32_t now = GetMsTickCount();
    const uint32_t elapsed = MsElapsed(gConn.previousCall, now);
    gConn.previousCall = now;
    // If the steps stopped for more than 20000 ms, the old attempt or scan is not resumed but
    // begun again. At program start previousCall is 0 and the gap may be huge, which does not
    // matter because the state is already build.
    if (elapsed > uint32_t(K_WIZCONN_STALE_MS) && gConn.state != K_CONN_BUILD) gConn.state = K_CONN_BUILD;
    TFRM_CfgWizConnecting* page = FRM_CfgWizConnecting;
    if (!page) return K_WIZCONN_WORKING;
    switch (gConn.state) {
        case K_CONN_BUILD:
            return ConnectingBuild();
        case K_CONN_ATTEMPT:
            return ConnectingAttempt(page);
        case K_CONN_RUNNING:
            return ConnectingRunning(page);
        default:
            return K_WIZCONN_WORKING;
    }
}

// Returns 1 if something was repainted and 0 if nothing had to change or the summary is not
// visible.
int HighlightWizSummaryItem(int code, QLabel* label) {
    if (!FRM_CfgWizSummary || !FRM_CfgWizSummary->isVisible()) return 0;
    if (code == K_HIGHLIGHT_NONE) {
        if (!gSummaryHighlighted) return 0;
        PaintSummaryItemsWhite();
        gSummaryHighlighted = 0;
        return 1;
    }
    if (code == K_HIGHLIGHT_ONE) {
        if (!label) return 0;
        // The label's own palette shows whether it is already highlighted, so repeated calls for
        // one label cause no repainting.
        if (label->palette().color(QPalette::WindowText) == QColorFromTColor(K_SUMMARY_YELLOW)) return 0;
        // White goes first because `label` is normally among these items and would lose its yellow
        // otherwise. A label outside the five would not be turned white again.
        PaintSummaryItemsWhite();
        PaintText(label, K_SUMMARY_YELLOW);
        gSummaryHighlighted = 1;
        return 1;
    }
    return 0;
}
