/*
 * Assigns routines of the upper layers to global function tables and setter-held callbacks,
 * through which lower layers can call upward without including those layers' headers. Wiring and
 * unwiring cover the same set of hooks, so one added to the first needs its reset in the second.
 * The small adapters at the top fit link, status-line and window routines to the runtime table,
 * and they read the global port index, demo flag and window pointer at the time of each call. That
 * is why wiring can run before a port is chosen or a window is built.
 */
#include "shell/CSRC_HookWiring.h"

#include "engineering/CSRC_cmdterm.h"
#include "engineering/EMGGraphForm.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "link/CSRC_fpktcomm.h"
#include "link/scan/CSRC_CommLostDialog.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_Scheduler.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_SettingsStorage.h"
#include "storage/CSRC_TaggedValues.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// Does nothing while the port index is K_NO_VALUE, so a caller need not check whether a port is
// selected.
void CloseLinkPort() {
    if (GLBL_CommPortIdx != K_NO_VALUE) CommPortClose(GLBL_CommPortIdx);
}

// Skips demo mode and accepts only indexes from 0 to K_COMM_PORT_COUNT - 1; K_COMM_PORT_COUNT
// itself is already out of range.
void DiscardLinkInput() {
    if (GLBL_DemoMode != 1 && GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx < K_COMM_PORT_COUNT)
        CommPortFlushRx(GLBL_CommPortIdx);
}

int ShowTimedErrorMessageInStatusLine(const char* text, int x, int y, int durationMs) {
    return ShowTimedStatusMessage(text, x, y, durationMs, UpdateCmdTermPktInterval);
}

// Returns an empty set of parts before the main window exists and after its destructor has cleared
// FRM_MainScreen, so callers must expect null members.
MAIN_WINDOW_PARTS MainWindowParts() {
    if (!FRM_MainScreen) return {};
    return {FRM_MainScreen,
            FRM_MainScreen->IMG_MainScreen,
            FRM_MainScreen->Label1,
            FRM_MainScreen->SHP_MouseCursor,
            FRM_MainScreen->CommScanGroupBox,
            FRM_MainScreen->CommScanFrame1};
}

} // namespace

void WireLayerHooks() {
    // The entries are matched by position, so their order must follow the member order of the
    // table's type.
    GLBL_RuntimeCalls = {
        ReceivePump,    CloseLinkPort,   DiscardLinkInput,          ShowTimedErrorMessageInStatusLine,
        SimNodeSilence, MainWindowParts, MainWindowAsksBeforeEnding};

    SetObjTypeReaderWriter(K_OBJTYPE_VX_DIVA_DEV_CAPS, ReadOrWriteDevCapsRecord);
    SetCfgBtnDisplayModeLookup(DisplayModeStr2Code);
    SetNodeCfgContextSource(CurrentNodeCfgContext);

    GLBL_EEPROMSetCopier = CopyEEPROMPacketToEEPROMSet;
    GLBL_NodeCfgIdxLookup = NodeCfgIdxForPackets;
    // Assigning the defaults replaces the whole table, so it must come before the single overrides
    // or they would be lost.
    GLBL_LinkCalls = DefaultLinkCalls();
    GLBL_LinkCalls.SelectActiveController = SelectActiveController;
    GLBL_LinkCalls.RunCommLostDialog = RunCommLostDialog;
    // Demo mode's controller answers the link's packets.
    GLBL_SimCalls = SimNodeLinkCalls();
    // The full-settings jobs show their progress on the screen's display buttons.
    GLBL_FsgfCalls.SetButtonText = SetButtonText;

    GLBL_ScreenCalls = DefaultScreenCalls();
    GLBL_ScreenCalls.AutoCalScreen = EstablishGlobalAutoCalRefCfg;
    GLBL_ScreenCalls.SaveRecallScreen = Scrn_SaveRecallSettings;

    GLBL_ConnectionCalls = DefaultConnectionCalls();
    // The link table holds this same routine; a replacement has to go into both.
    GLBL_ConnectionCalls.SelectActiveController = SelectActiveController;
    GLBL_ConnectionCalls.SetDrawnCursorOption = SetDrawnCursorOption;

    // The trace window is made later with the other windows; until then, and after it is gone, these
    // find no window and do nothing.
    GLBL_EmgTraceFeed = [](int a, int b) { AddEmgSamples(EMGraphViewForm, a, b); };
    GLBL_EmgTraceCalls = {[](int a, int b) { SetEmgGains(EMGraphViewForm, a, b); }, OpenEmgTraceWindows};
}

// Whole tables are reassigned here, which also drops the single members that wiring had
// overridden.
void UnwireLayerHooks() {
    GLBL_RuntimeCalls = DefaultRuntimeCalls();
    SetObjTypeReaderWriter(K_OBJTYPE_VX_DIVA_DEV_CAPS, nullptr);
    SetCfgBtnDisplayModeLookup(nullptr);
    SetNodeCfgContextSource(nullptr);
    GLBL_EEPROMSetCopier = nullptr;
    GLBL_NodeCfgIdxLookup = nullptr;
    GLBL_LinkCalls = DefaultLinkCalls();
    GLBL_SimCalls = SIM_CALLS{};
    GLBL_FsgfCalls = FSGF_CALLS{};
    GLBL_ScreenCalls = DefaultScreenCalls();
    GLBL_ConnectionCalls = DefaultConnectionCalls();
    GLBL_EmgTraceFeed = nullptr;
    GLBL_EmgTraceCalls = {nullptr, nullptr};
}
