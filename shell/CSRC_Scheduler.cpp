/*
 * Runs the program as a state machine, one short step per call of RunMainScheduler. Each call
 * first does the link upkeep, the Tab key, the background job and the drawn cursor, then runs the
 * state in GLBL_SchedState, which names the state of the next call. The path leads from start-up
 * through the wizard and the connection to a control mode check, whose result in GLBL_CtrlTypeCode
 * picks the screen dispatcher. SelectActiveController changes the controller behind the link and
 * settles what depends on it. SchedulerQuietCalls and SchedulerCountQuietCalls let the timer skip
 * idle calls without upsetting the upkeep count.
 */
#include "shell/CSRC_Scheduler.h"

#include "link/CSRC_RegisterMap.h"
#include "link/sim/CSRC_SimNode.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_NameTables.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "wizard/CSRC_CfgWizNavigator.h"

#include <algorithm>
#include <array>
#include <QWindow>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstring>
#include <string>
#include <vector>

int GLBL_SchedState = K_SCHED_START;
// Holds either a control type (1500 to 1599 for hand and wrist, 11500 to 11599 for the elbow) or a
// code such as K_LINK_STALE. The check states and the dispatcher results write it, and the screen
// states read it on the following call.
int GLBL_CtrlTypeCode = 0;
// With 0 the scheduler is also called from the idle handler, so SchedulerQuietCalls then grants no
// sleep.
int GLBL_LowBandwidthMode = 1;

namespace {

constexpr int K_LINK_UPKEEP_CALLS = 60; // the upkeep runs when the count exceeds this: every 61st call
constexpr int K_TAB_HELD = 2;
constexpr int K_TAB_TAPPED = 1; // pressed and released again since the previous poll
// Lies outside 1500 to 1599, so no dispatcher is looked up for it.
constexpr int K_HW_UNSUPPORTED_MODE_CODE = 1400;
// The elbow's screen state tests for this code and goes back to connecting.
constexpr int K_ELBOW_UNSUPPORTED_MODE_CODE = 11400;

// 1 while a scheduler call is under way. A step may pump messages, and the timer can then fire
// inside it.
int gBusy = 0;
bool gFirstCall = true;
// Counts the calls made and those slept through alike, and stays between 0 and 60 from one call to
// the next.
int gUpkeepCount = 0;
int gUpkeepParity = 0;
// 1 from the moment a held Tab has been queued until a poll no longer finds it held.
int gTabLatch = 0;
unsigned char gTabShiftState = 0;
int gCursorOptionCalls = 0;

const char* const K_CANNOT_OPERATE_CAPTION = "Reported Control Mode: CANNOT_OPERATE.\n";
const char* const K_SORRY = "Sorry...";
const char* const K_SORRY_HW = "Sorry...        {#J7G2A9Q5}";
const char* const K_SORRY_ELBOW = "Sorry...        {#H5F3W6U2}";
// Indexed by mode - 1, as mode 0 has its own message.
const char* const K_NOT_SUPPORTED_1_TO_5[5] = {
    "Bimova Dual-EMG Servo Control Mode is not supported.",
    "Bimova Dual-EMG Rate Control Mode is not supported.",
    "Bimova Single-EMG Servo Control Mode is not supported.",
    "Bimova Single-EMG Rate Control Mode is not supported.",
    "Dual-EMG Servo Control Mode is not supported.",
};
const char* const K_FILTERED_DUAL = "Filtered Dual-EMG Control Mode is not supported.";
const char* const K_FILTERED_SINGLE = "Filtered Single Channel Rate Control Mode is not supported.";
const char* const K_FILTERED_FIRST_OVER = "Filtered Dual-EMG First-Over Control Mode is not supported.";

// What each control mode 0..15 of the mode register means to a controller screen: its control type, the
// capability flag that the type needs (none: always), and the message when the mode cannot be used.
struct CONTROL_MODE_ROW {
    int ctrlType; // 0: the mode is never used
    unsigned char VX_DIVA_DEV_CAPS::*needs;
    const char* text;
    const char* caption;
};
using CONTROL_MODE_TABLE = std::array<CONTROL_MODE_ROW, 16>;
// The first mode with separate rows per controller, which leaves 16 - 6 = 10 rows for each table
// to supply.
constexpr size_t K_OWN_MODES_FROM = 6;

// Mode 0 (the controller cannot operate) and modes 1 to 5 (never used) read alike for both controllers;
// from mode 6 on each has its own rows.
CONTROL_MODE_TABLE ControlModeTable(const char* cannotOperate,
                                    const std::array<CONTROL_MODE_ROW, 16 - K_OWN_MODES_FROM>& own) {
    CONTROL_MODE_TABLE table{};
    table[0] = {0, nullptr, cannotOperate, K_CANNOT_OPERATE_CAPTION};
    for (size_t mode = 1; mode < K_OWN_MODES_FROM; ++mode)
        table[mode] = {0, nullptr, K_NOT_SUPPORTED_1_TO_5[mode - 1], K_SORRY};
    // Row i belongs to mode 6 + i: own[4] is mode 10 and own[9] is mode 15. Inserting a row in the
    // middle would shift the meaning of every later mode.
    for (size_t i = 0; i < own.size(); ++i)
        table[K_OWN_MODES_FROM + i] = own[i];
    return table;
}

// A row without text and caption must have a control type and no capability flag, since
// ControlModeType would otherwise show a null message. Several modes may share a type: modes 6, 7
// and 12 all lead to K_CTRLTYPE_HW_DUAL_EMG_RATE, but 12 only when its flag is 1.
const CONTROL_MODE_TABLE K_HAND_WRIST_MODES = ControlModeTable(
    "Please make sure the system is powered up\n"
    "and configured correctly. Check motor and sensor connections.\n",
    {{{K_CTRLTYPE_HW_DUAL_EMG_RATE, nullptr, nullptr, nullptr},
      {K_CTRLTYPE_HW_DUAL_EMG_RATE, nullptr, nullptr, nullptr},
      {K_CTRLTYPE_HW_SINGLE_EMG_RATE, nullptr, nullptr, nullptr},
      {K_CTRLTYPE_HW_SINGLE_FORCE_RATE, nullptr, nullptr, nullptr},
      {K_CTRLTYPE_HW_DUAL_EMG_FIRST_OVER, nullptr, nullptr, nullptr},
      {0, nullptr, "Control mode #11 is not supported.", K_SORRY_HW},
      {K_CTRLTYPE_HW_DUAL_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12, K_FILTERED_DUAL, K_SORRY_HW},
      {K_CTRLTYPE_HW_SINGLE_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_13, K_FILTERED_SINGLE, K_SORRY_HW},
      {K_CTRLTYPE_HW_DUAL_FORCE_RATE, nullptr, nullptr, nullptr},
      {K_CTRLTYPE_HW_DUAL_EMG_FIRST_OVER, &VX_DIVA_DEV_CAPS::SupportsCtrlType_15, K_FILTERED_FIRST_OVER,
       K_SORRY_HW}}});

// The same mode number can differ from the hand and wrist table. Mode 10 is always usable there,
// while here it needs SupportsCtrlType_10 and then runs as the plain dual EMG rate type. Mode 11,
// refused there, is the elbow's EMG servo type.
const CONTROL_MODE_TABLE K_ELBOW_MODES =
    ControlModeTable("Please make sure the Elbow Control system is powered up\n"
                     "and configured correctly. Check motor and sensor connections.\n",
                     {{{K_CTRLTYPE_ELBOW_DUAL_EMG_RATE, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_FORCE_SERVO, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_SINGLE_EMG_RATE, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_SINGLE_FORCE_RATE, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_DUAL_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_10,
                        "Dual-EMG First-Over Control Mode is not supported.", K_SORRY_ELBOW},
                       {K_CTRLTYPE_ELBOW_EMG_SERVO, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_DUAL_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12,
                        K_FILTERED_DUAL, K_SORRY_ELBOW},
                       {K_CTRLTYPE_ELBOW_SINGLE_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_13,
                        K_FILTERED_SINGLE, K_SORRY_ELBOW},
                       {K_CTRLTYPE_ELBOW_DUAL_FORCE_RATE, nullptr, nullptr, nullptr},
                       {K_CTRLTYPE_ELBOW_DUAL_EMG_RATE, &VX_DIVA_DEV_CAPS::SupportsCtrlType_15,
                        K_FILTERED_FIRST_OVER, K_SORRY_ELBOW}}});

// Reads through the replaceable table entry. Both callers take a result outside 0 to 255 as a
// failed read, so it must be tested before the mode bits are masked out.
int ReadControlModeRegister() {
    return ReadRegisterWith(GLBL_SchedCalls.ReadRegister, K_CTRL_MODE_REG, K_READ_RECENT_CANCELLABLE);
}

// The picture is cleared before every control-mode message.
int ModeMessage(const char* text, const char* caption, int result) {
    ImgClearDevice();
    AppMessageBox(text, caption, MB_OK);
    return result;
}

// The control type of `mode`, or `unsupported` after its message.
int ControlModeType(const CONTROL_MODE_TABLE& table, const VX_DIVA_DEV_CAPS& caps, int mode,
                    int unsupported) {
    // The index is not checked, so `mode` must be 0 to 15; the callers ensure this by masking with
    // 0x0F.
    const CONTROL_MODE_ROW& row = table[size_t(mode)];
    // The null test has to come before the flag is read through the member pointer. A flag counts
    // as support only when it is exactly 1.
    if (row.ctrlType != 0 && (!row.needs || caps.*row.needs == 1)) return row.ctrlType;
    return ModeMessage(row.text, row.caption, unsupported);
}

void LinkUpkeep() {
    // With the count at 59 a call raises it to 60 and returns; the next one reaches 61, resets it
    // and does the upkeep.
    if (++gUpkeepCount <= K_LINK_UPKEEP_CALLS) return;
    gUpkeepCount = 0;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        GLBL_SchedCalls.CmdMuteController(K_VANTOR_ARM_CONTROLLER);
        // The mute goes out at every upkeep, the unmute at every second one: call 61 only mutes,
        // call 122 mutes and unmutes.
        if (++gUpkeepParity >= 2) {
            gUpkeepParity = 0;
            GLBL_SchedCalls.CmdUnmuteController(K_CORLAN_2_CONTROLLER);
        }
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        // Mutes whichever of the two controllers is not active, so this depends on
        // GLBL_ActiveController being changed only once a new link has answered.
        GLBL_SchedCalls.CmdMuteController(
            GLBL_ActiveController == K_HAND_WRIST_CONTROLLER ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
    }
}

// One plain Tab code per Tab press, also with Shift held: the keys' own event never queues Tab. A tap
// that came and went between two calls is a press too.
void TabInjection() {
    // Polled once per call and the result kept, so that both tests below judge the same reading.
    const int poll = PollFormKey(VK_TAB, GLBL_KeyPollForm);
    if (poll == K_TAB_HELD) {
        // The latch lets a held key through once; without it each scheduler call would queue
        // another Tab.
        if (gTabLatch == 0) {
            gTabLatch = 1;
            gTabShiftState = 0;
            TranslateKeyToScanCode(VK_TAB, gTabShiftState);
        }
    } else {
        if (poll == K_TAB_TAPPED) {
            gTabShiftState = 0;
            TranslateKeyToScanCode(VK_TAB, gTabShiftState);
        }
        // Released after a tap as well, so the next press is queued again.
        gTabLatch = 0;
    }
}

// Advances the running job by one step per call, so a long transfer leaves room for the screens
// between its steps. The zero and null arguments fill the places a step request has no values for.
void BackgroundJobStep() {
    if (GLBL_BackgroundJob == K_JOB_FULL_SETTINGS_RECALL)
        GLBL_SchedCalls.FullSettingsRecallJob(K_FSJOB_STEP, 0, nullptr);
    else if (GLBL_BackgroundJob == K_JOB_FULL_SETTINGS_STORE)
        GLBL_SchedCalls.FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0);
}

// The drawn cursor leaves with the mouse; the arrow comes back from the picture's own move handler.
void HideDrawnCursorOutsidePicture() {
    if (!FRM_MainScreen) return;
    const QWidget* image = FRM_MainScreen->IMG_MainScreen;
    // The position the last mouse event brought: asking the display server on every tick would cost a
    // round trip each time.
    QPoint global;
    // When this is false the point may not be used; the test below looks at the flag first and
    // hides the cursor.
    const bool overOurWindows = LastMousePosition(&global);
    const QPoint at = image->mapFromGlobal(global);
    // Another of the program's windows (the trace window) may lie over the picture: a mouse over it has
    // left the picture, wherever it is.
    const QObject* window = LastMouseWindow();
    // A null window does not count as another window, so in that case the position alone decides.
    const bool overOtherWindow =
        window != nullptr && window != static_cast<const QObject*>(FRM_MainScreen->windowHandle());
    // Column 0 and row 0 count as outside: for a picture 793 wide, x must be 1 to 792.
    if (!overOurWindows || overOtherWindow ||
        !(at.x() >= 1 && at.x() < image->width() && at.y() >= 1 && at.y() < image->height())) {
        FRM_MainScreen->SHP_MouseCursor->hide();
        return;
    }
    // A window that appeared under a still mouse saw no move: a drawn cursor shown elsewhere is taken to
    // the mouse as a move would take it.
    QLabel* drawn = FRM_MainScreen->SHP_MouseCursor;
    // The place the drawn cursor should have, in the main window's coordinates and five rows above
    // the mouse. With the picture at (0, -2) and the mouse at (100, 50) in it, this gives (100,
    // 45): the raise of 2 cancels the picture's offset.
    const QPoint tip = QPoint(at.x(), at.y() - 5) + image->pos() + QPoint(0, K_PICTURE_RAISED);
    // A hidden cursor stays hidden here. The position test keeps the move handler from running on
    // every tick while the mouse rests.
    if (window != nullptr && !drawn->isHidden() && drawn->pos() != tip)
        FRM_MainScreen->IMG_MainScreenMouseMove(at.x(), at.y());
}

// Does nothing before the main window is created or after it is deleted.
void ShowMainWindow(bool show) {
    if (!FRM_MainScreen) return;
    if (show)
        FRM_MainScreen->show();
    else
        FRM_MainScreen->hide();
}

// Turns a screen dispatcher's result into the next state. A result not listed here leaves the
// state alone, so the same dispatcher runs again on the next call.
int HwDispatcherResult(int result) {
    if (result == -2) {
        GLBL_SchedState = K_SCHED_START;
    } else if (result == K_END_PROGRAM || result == -4000) {
        return K_END_PROGRAM;
    } else if (result == K_LINK_STALE) {
        // The state stays at the screens; their next step finds this code and goes back to
        // connecting.
        GLBL_CtrlTypeCode = K_LINK_STALE;
    } else if (result == K_GOTO_SETUP_WIZARD) {
        GLBL_SchedState = K_SCHED_WIZARD_SHOW;
    } else if (result == K_GOTO_ELBOW_CTRL) {
        GLBL_SchedState = K_SCHED_TO_ELBOW;
    }
    return 0;
}

// Differs from the hand and wrist version in that -2 ends the program instead of starting over.
int ElbowDispatcherResult(int result) {
    if (result == K_END_PROGRAM || result == -4000 || result == -2) return K_END_PROGRAM;
    if (result == K_LINK_STALE)
        GLBL_CtrlTypeCode = K_LINK_STALE;
    else if (result == K_GOTO_SETUP_WIZARD)
        GLBL_SchedState = K_SCHED_WIZARD_SHOW;
    else if (result == K_GOTO_HAND_WRIST_CTRL)
        GLBL_SchedState = K_SCHED_TO_HAND_WRIST;
    return 0;
}

// Runs one state and returns 0 to carry on; K_END_PROGRAM asks for the end. A new state set here
// is run by the next call, not by this one, so each call stays short.
int RunStateStep() {
    switch (GLBL_SchedState) {
        case K_SCHED_START: {
            SetDrawnCursorOption(1);
            // Settled before start-up runs, so the start-up routine already finds the bandwidth
            // mode chosen.
            CheckHighBandwidthCmdLineArg();
            const int started = GLBL_SchedCalls.ProgramStartUp();
            if (started == K_END_PROGRAM || GLBL_ExitRequested != 0) return K_END_PROGRAM;
            GLBL_SchedState = K_SCHED_WIZARD_SHOW;
            return 0;
        }
        case K_SCHED_WIZARD_SHOW:
            ShowMainWindow(false);
            // The navigator is built once here and only stepped in the next state; returning to
            // this state builds it afresh.
            GLBL_SchedCalls.RunCfgWizardNavigator(K_SCRN_BUILD, 0, 0);
            GLBL_SchedState = K_SCHED_WIZARD_RUN;
            return 0;
        case K_SCHED_WIZARD_RUN: {
            const int next = GLBL_SchedCalls.RunCfgWizardNavigator(K_SCRN_RUNNING, 0, 0);
            if (next == K_WIZNAV_STAY) return 0;
            // Either 110 or one of the control system codes means the wizard is done. Any code
            // besides these and K_WIZNAV_STAY ends the program.
            if (next == 110 || next == K_CTRL_SYSTEM_OSTREL_ARM_3 || next == K_CTRL_SYSTEM_CORLAN_2 ||
                next == K_CTRL_SYSTEM_VANTOR_ARM) {
                GLBL_SchedState = K_SCHED_CONNECT;
                return 0;
            }
            return K_END_PROGRAM;
        }
        case K_SCHED_CONNECT: {
            ShowMainWindow(true);
            const int next = GLBL_SchedCalls.Scrn_Welcome(GLBL_RequestedController);
            // 100 keeps this state, so the welcome screen is called again on the next step.
            if (next == 100) return 0;
            if (next == 110) {
                GLBL_SchedState = K_SCHED_SYSTEM_SETTINGS;
                return 0;
            }
            if (next == 500 || next == 10060) {
                // Goes by the controller that is active now, not by the one requested, so the mode
                // check reads the controller that is really on the link.
                GLBL_SchedState = GLBL_ActiveController == K_ELBOW_CONTROLLER ? K_SCHED_ELBOW_CHECK_MODE
                                                                              : K_SCHED_HW_CHECK_MODE;
                return 0;
            }
            // Codes not handled above are passed to the scheduler's caller unchanged, with the
            // state left as it is.
            return next;
        }
        case K_SCHED_SYSTEM_SETTINGS: {
            const int next = GLBL_SchedCalls.Scrn_SystemSettings(K_SCRN_RUN_STEP);
            // The numbers are this screen's own: 110 means stay here, whereas from the welcome
            // screen it means move on.
            if (next == 110) return 0;
            if (next == 100 || next == K_LINK_STALE) {
                GLBL_SchedState = K_SCHED_CONNECT;
                return 0;
            }
            if (next == K_GOTO_SETUP_WIZARD) {
                GLBL_SchedState = K_SCHED_WIZARD_SHOW;
                return 0;
            }
            return K_END_PROGRAM;
        }
        case K_SCHED_HW_CHECK_MODE:
            // The check has a state of its own, so the register is read and a refusal shown once
            // per connection, not at every screen step.
            GLBL_CtrlTypeCode = CheckHandWristControlMode();
            GLBL_SchedState = K_SCHED_HW_SCREENS;
            return 0;
        case K_SCHED_HW_SCREENS: {
            if (GLBL_CtrlTypeCode == K_LINK_STALE) {
                GLBL_SchedState = K_SCHED_CONNECT;
                return 0;
            }
            // -2 is what the check returns when the mode register could not be read; the program
            // then begins again at start-up.
            if (GLBL_CtrlTypeCode == -2) {
                GLBL_SchedState = K_SCHED_START;
                return 0;
            }
            // The range test keeps error codes away from the lookup. A code such as 1400 gives no
            // dispatcher and ends the program.
            const DISPATCHER dispatcher = GLBL_CtrlTypeCode >= 1500 && GLBL_CtrlTypeCode < 1600
                                              ? DispatcherOfCtrlType(GLBL_CtrlTypeCode)
                                              : nullptr;
            if (!dispatcher) return K_END_PROGRAM;
            return HwDispatcherResult(dispatcher());
        }
        case K_SCHED_ELBOW_CHECK_MODE:
            GLBL_CtrlTypeCode = CheckElbowControlMode();
            GLBL_SchedState = K_SCHED_ELBOW_SCREENS;
            return 0;
        case K_SCHED_ELBOW_SCREENS: {
            // A lost link and an unusable mode both lead back to connecting, where the controller
            // can be tried again.
            if (GLBL_CtrlTypeCode == K_LINK_STALE || GLBL_CtrlTypeCode == K_ELBOW_UNSUPPORTED_MODE_CODE) {
                GLBL_SchedState = K_SCHED_CONNECT;
                return 0;
            }
            const DISPATCHER dispatcher = GLBL_CtrlTypeCode >= 11500 && GLBL_CtrlTypeCode < 11600
                                              ? DispatcherOfCtrlType(GLBL_CtrlTypeCode)
                                              : nullptr;
            if (!dispatcher) return K_END_PROGRAM;
            return ElbowDispatcherResult(dispatcher());
        }
        case K_SCHED_TO_ELBOW:
            // Only the request is changed here. GLBL_ActiveController keeps its value until the
            // new controller has answered.
            GLBL_RequestedController = K_ELBOW_CONTROLLER;
            GLBL_SchedState = K_SCHED_CONNECT;
            return 0;
        case K_SCHED_TO_HAND_WRIST:
            GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
            GLBL_SchedState = K_SCHED_CONNECT;
            return 0;
        default:
            return K_END_PROGRAM;
    }
}

// The family bytes of the controller that is active now, as its link routine selected them.
int FamilyOfActiveController() {
    // The elbow is tested first because it can be active whatever the control system; only then
    // does the system choose between the other two families.
    if (GLBL_ActiveController == K_ELBOW_CONTROLLER) return K_ELBOW_CONTROLLER;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return K_VANTOR_ARM_CONTROLLER;
    return K_HAND_WRIST_CONTROLLER;
}

int NameTableFailed() {
    AppMessageBox("Check the control mode selection!", "Unable to initialize name table!", MB_OK);
    return -2;
}

int FatalStop(const char* text) {
    return FatalShutDown(text);
}

// Only the exact answer FILE_LOADED counts as success; null or any other text is a failure.
bool LoadNodeCfgNameTable() {
    int code = K_NAMETBL_RELOAD_FROM_MODE;
    const char* loaded = GLBL_SchedCalls.NameTbl_NodeCfgRegs(&code, nullptr);
    return loaded && std::strcmp(loaded, "FILE_LOADED") == 0;
}

// The simulated controller answers with the forced control mode, runs while the firmware and the mode
// are settled, and then takes up the jumpers, configuration block and auxiliary items of its files.
int PrepareSimulatedController() {
    const int mode = RememberSimForcedControlMode('R', nullptr);
    if (mode <= 0) return FatalStop("SelectActiveController: Cannot determine the control mode!");
    // Replaces the low four bits, which hold the mode, and keeps the high four: 0xA3 with mode 7
    // becomes 0xA7.
    SimNodeMap[K_CTRL_MODE_REG] =
        static_cast<unsigned char>((SimNodeMap[K_CTRL_MODE_REG] & 0xF0) | (mode & 0x0F));
    SimNodeUpdateControlMode();
    // The simulator has to be running here, because the next two calls need a controller that
    // answers.
    SimNodePower(K_SIM_START);
    if (GLBL_SchedCalls.EstablishDeviceCapabilities() != 1)
        return FatalStop("SelectActiveController: Controller firmware version is not recognized!");
    if (GLBL_SchedCalls.EnforceControlModeValidity(0) == -2)
        return FatalStop("Please re-start the user interface program!");
    // Stopped before the stored items are loaded, so it does not stream the map while that is
    // being filled.
    SimNodePower(K_SIM_STOP);
    SimNodeLoadCfgJumpers(SimNodeMap.data());
    if (!LoadNodeCfgNameTable()) return NameTableFailed();
    SimNodeRememberCfgBlock(SimNodeMap.data(), 'R');
    SimNodeRememberAuxEEPROM(SimNodeMap.data(), 'R');
    // Done again because the map has been loaded since the first time.
    SimNodeUpdateControlMode();
    // While the capabilities were settled the simulator streamed its map from before the jumpers and the
    // stored items were loaded; those values must not pass for fresh ones.
    GLBL_SchedCalls.ClearAllFreshBits();
    GLBL_SchedCalls.ResetRegTimeStamps();
    return 1;
}

} // namespace

// Puts the state, the counters and the latches back to their values at program start. Replaced
// entries of GLBL_SchedCalls are not touched; SchedCallsResetState restores those.
void SchedulerResetState() {
    GLBL_SchedState = K_SCHED_START;
    GLBL_CtrlTypeCode = 0;
    GLBL_LowBandwidthMode = 1;
    gBusy = 0;
    gFirstCall = true;
    gUpkeepCount = 0;
    gUpkeepParity = 0;
    gTabLatch = 0;
    gTabShiftState = 0;
    gCursorOptionCalls = 0;
}

// The upkeep, Tab and background steps come before the state step, so a screen run in this call
// already finds a Tab queued in it. Returns the state step's result, or 0 for a nested call.
int RunMainScheduler() {
    if (gFirstCall) {
        gFirstCall = false;
        gTabShiftState = 0;
    }
    // A call that arrives while a step is pumping messages does nothing at all, not even count
    // towards the upkeep. Otherwise a screen could be entered a second time from inside itself.
    if (gBusy == 1) return 0;
    gBusy = 1;
    LinkUpkeep();
    TabInjection();
    BackgroundJobStep();
    HideDrawnCursorOutsidePicture();
    // Handled before the state step, so a restarted wizard is built in this same call rather than
    // after one more step of the old screen.
    if (GLBL_NavRequest != K_NO_VALUE) {
        const int state = CheckWizardRestartRequest();
        if (state != K_NO_VALUE) GLBL_SchedState = state;
    }
    // Has to precede the state step: SchedulerQuietCalls later asks about the screen this call
    // ran, and one left from an earlier call would give a wrong answer.
    ForgetSteppedScreen();
    const int result = RunStateStep();
    gBusy = 0;
    return result;
}

// Tells how many of the coming calls would do nothing, so that the timer can sleep through them; 0
// means no sleep. States not treated below give 0.
int SchedulerQuietCalls() {
    // The idle handler of high-bandwidth mode calls the scheduler besides the timer.
    if (gFirstCall || gBusy == 1 || gTabLatch != 0 || GLBL_LowBandwidthMode == 0) return 0;
    // A waiting request or an unfinished job needs the very next call.
    if (GLBL_NavRequest != K_NO_VALUE || GLBL_BackgroundJob != 0 || GLBL_ExitRequested == 1) return 0;
    int quiet = 0;
    if (GLBL_SchedState == K_SCHED_WIZARD_RUN) {
        // The set-up wizard waits for the user on its own windows, the main window hidden.
        if (WizNavigatorPending() != K_WIZNAV_WAITING || (FRM_MainScreen && FRM_MainScreen->isVisible()))
            return 0;
        quiet = K_LINK_UPKEEP_CALLS;
    } else if ((GLBL_SchedState == K_SCHED_HW_SCREENS || GLBL_SchedState == K_SCHED_ELBOW_SCREENS) &&
               GLBL_CtrlTypeCode != K_LINK_STALE) {
        // The controller screen that the last call ran, when its steps only wait for input. The drawn
        // cursor follows the mouse's events, which wake the timer.
        quiet = SteppedScreenQuietSteps();
    }
    // Stops the sleep just short of the next upkeep. With the count at 20 and the wizard waiting,
    // min(60, 40) allows 40 calls; the count is then 60 and the next real call does the upkeep.
    return std::min(quiet, K_LINK_UPKEEP_CALLS - gUpkeepCount);
}

// Adds the calls slept through but never goes past 60, so a long sleep cannot skip the upkeep: a
// count of 50 with 30 calls becomes 60. A negative number adds nothing.
void SchedulerCountQuietCalls(int calls) {
    gUpkeepCount += std::clamp(calls, 0, std::max(K_LINK_UPKEEP_CALLS - gUpkeepCount, 0));
}

// Returns a control type, the unsupported code after its message, or -2 when the read failed.
int CheckHandWristControlMode() {
    const int value = ReadControlModeRegister();
    if (value < 0 || value > 255) {
        GLBL_SchedCalls.ShowLostCommMessage(300, K_CTRL_MODE_REG, -400);
        return -2;
    }
    // The low four bits are the mode: a register value of 0x2C gives mode 12, which needs its
    // capability flag.
    return ControlModeType(K_HAND_WRIST_MODES, GLBL_HandDevCaps, value & 0x0F, K_HW_UNSUPPORTED_MODE_CODE);
}

// Unlike the hand and wrist check, a failed read here shuts the program down instead of starting
// it over.
int CheckElbowControlMode() {
    const int value = ReadControlModeRegister();
    if (value < 0 || value > 255) {
        FatalShutDown("Lost communications with Elbow Controller!");
        return K_END_PROGRAM;
    }
    return ControlModeType(K_ELBOW_MODES, GLBL_ElbowDevCaps, value & 0x0F, K_ELBOW_UNSUPPORTED_MODE_CODE);
}

// Brings up the link to `controller` and then loads everything that depends on it. Returns 1 when
// the controller is ready and -2 when it did not answer, its firmware was not recognised or the
// name table failed; the fatal stops return FatalShutDown's result.
int SelectActiveController(int controller, int linkOption) {
    // This system is always driven as hand and wrist, so a request for the elbow is changed before
    // the link is chosen.
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) controller = K_HAND_WRIST_CONTROLLER;
    if (controller == K_ELBOW_CONTROLLER)
        GLBL_SchedCalls.ReestablishElbowLink(linkOption);
    else
        GLBL_SchedCalls.ReestablishHandWristLink(linkOption);
    QApplication::beep();
    if (GLBL_SchedCalls.TestControllerLink() == -2) {
        // The controller that stays active must keep its own header and sync bytes, not those of the
        // controller that did not answer.
        GLBL_SchedCalls.SelectFamilyBytes(FamilyOfActiveController());
        return -2;
    }
    // Set only after the link test, since the upkeep and the family bytes go by it.
    GLBL_ActiveController = controller;
    GLBL_SchedCalls.InitRegAttrTable(GLBL_ControlSystem, controller);
    // Register values read from the previous controller must not pass for values of this one.
    GLBL_SchedCalls.ClearAllFreshBits();
    GLBL_SchedCalls.ResetRegTimeStamps();

    if (GLBL_DemoMode == 1) return PrepareSimulatedController();
    // The order matters: the validity check and the name table, which is reloaded from the mode,
    // come after the capabilities are known.
    if (GLBL_SchedCalls.EstablishDeviceCapabilities() != 1) {
        // The dialog holds execution until the user closes it. If the window is not found, the
        // shutdown is still requested.
        if (QDialog* form = qobject_cast<QDialog*>(FindProgramWindow("FirmwareErrorForm"))) form->exec();
        RequestProgramShutDown(0);
        return -2;
    }
    if (GLBL_SchedCalls.EnforceControlModeValidity(0) == -2)
        return FatalStop("Please re-start the user interface program!");
    if (!LoadNodeCfgNameTable()) return NameTableFailed();
    return 1;
}

int CheckHighBandwidthCmdLineArg() {
    const std::vector<std::string> args = ProgramCmdLineArgs();
    // Looks at the first argument only and ignores case. Without a match the mode is set back to
    // 1, whatever it was before.
    GLBL_LowBandwidthMode =
        (!args.empty() && qstricmp(args.front().c_str(), "SET_HIGH_BANDWIDTH") == 0) ? 0 : 1;
    return 0;
}

// Mode 1 selects the system arrow, any other mode the drawn cursor over a blank one; exactly one
// of the two should show. Returns how often it has been called, also when there is no window yet.
int SetDrawnCursorOption(int mode) {
    ++gCursorOptionCalls;
    if (!FRM_MainScreen) return gCursorOptionCalls;
    QWidget* image = FRM_MainScreen->IMG_MainScreen;
    QLabel* drawn = FRM_MainScreen->SHP_MouseCursor;
    // This file overrides `mode`: the arrow stays, and GLBL_DrawnCursorOff is left as it was.
    if (DiskFileExists("stdcursor.txt") == 1) {
        if (image->cursor().shape() == Qt::BlankCursor) {
            image->setCursor(Qt::ArrowCursor);
            drawn->hide();
        }
        return gCursorOptionCalls;
    }
    if (mode == 1) {
        GLBL_DrawnCursorOff = 1;
        drawn->hide();
        image->setCursor(Qt::ArrowCursor);
    } else {
        GLBL_DrawnCursorOff = 0;
        drawn->show();
        image->setCursor(Qt::BlankCursor);
    }
    return gCursorOptionCalls;
}

// Returns the state to go to, or K_NO_VALUE when no restart was asked for. Other requests stay in
// GLBL_NavRequest for whoever handles them.
int CheckWizardRestartRequest() {
    if (GLBL_NavRequest != K_NAV_RESTART_WIZARD) return K_NO_VALUE;
    ShowMainWindow(false);
    // The first page is left out because it is shown below. A name that finds no window is passed
    // over.
    static const char* const K_WIZARD_WINDOWS[] = {
        "FRM_CfgWizConnecting", "FRM_CfgWizPg0200", "FRM_CfgWizPg0300",
        "FRM_CfgWizPg0400",     "FRM_CfgWizPg0420", "FRM_CfgWizPg0500",
        "FRM_CfgWizPg0600",     "FRM_CfgWizPg0700", "FRM_CfgWizSummary",
    };
    for (const char* name : K_WIZARD_WINDOWS)
        if (QWidget* window = FindProgramWindow(name)) window->hide();
    if (QWidget* first = FindProgramWindow("FRM_CfgWizPg0100")) first->show();
    // Cleared once served; otherwise every later call would restart the wizard again.
    GLBL_NavRequest = K_NO_VALUE;
    return K_SCHED_WIZARD_SHOW;
}
