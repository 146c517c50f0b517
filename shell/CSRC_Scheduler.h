// The application state machine: one step of start-up, the set-up wizard, the connection screen, the
// system-settings screen, the control-mode check or the current controller screen per call, with the
// upkeep every call does first. Also the routine that makes a controller the active one.
#pragma once

#include "screenkit/CSRC_ScreenStates.h"

constexpr int K_SCHED_START = 0;
constexpr int K_SCHED_WIZARD_SHOW = 9;
constexpr int K_SCHED_WIZARD_RUN = 10;
constexpr int K_SCHED_CONNECT = 2000;
constexpr int K_SCHED_SYSTEM_SETTINGS = 303;
constexpr int K_SCHED_HW_CHECK_MODE = 1;
constexpr int K_SCHED_HW_SCREENS = 2;
constexpr int K_SCHED_ELBOW_CHECK_MODE = 201;
constexpr int K_SCHED_ELBOW_SCREENS = 202;
constexpr int K_SCHED_TO_ELBOW = 102;
constexpr int K_SCHED_TO_HAND_WRIST = 203;

// Control-type codes of the control-mode checks.
constexpr int K_CTRLTYPE_HW_DUAL_EMG_RATE = 1506;
constexpr int K_CTRLTYPE_HW_SINGLE_EMG_RATE = 1508;
constexpr int K_CTRLTYPE_HW_SINGLE_FORCE_RATE = 1509;
constexpr int K_CTRLTYPE_HW_DUAL_EMG_FIRST_OVER = 1510;
constexpr int K_CTRLTYPE_HW_1512 = 1512;
constexpr int K_CTRLTYPE_HW_DUAL_FORCE_RATE = 1514;
constexpr int K_CTRLTYPE_HW_UNSUPPORTED = 1400;
constexpr int K_CTRLTYPE_ELBOW_DUAL_EMG_RATE = 11506;
constexpr int K_CTRLTYPE_ELBOW_FORCE_SERVO = 11507;
constexpr int K_CTRLTYPE_ELBOW_SINGLE_EMG_RATE = 11508;
constexpr int K_CTRLTYPE_ELBOW_SINGLE_FORCE_RATE = 11509;
constexpr int K_CTRLTYPE_ELBOW_EMG_SERVO = 11511;
constexpr int K_CTRLTYPE_ELBOW_DUAL_FORCE_RATE = 11514;
constexpr int K_CTRLTYPE_ELBOW_UNSUPPORTED = 11400;

extern int GLBL_SchedState;
extern int GLBL_CtrlTypeCode;
extern int
    GLBL_LowBandwidthMode; // 0 when started with "SET_HIGH_BANDWIDTH": the idle event runs the scheduler

// The routines of other modules that the scheduler and SelectActiveController call. They start out as
// those routines; tests put fakes in their place.
struct SCHED_CALLS {
    int (*ProgramStartUp)();
    int (*RunCfgWizardNavigator)(int code, int controller, int next);
    int (*Scrn_Welcome)(int controller);
    int (*Scrn_SystemSettings)(int arg);
    int (*CmdMuteController)(int family);
    int (*CmdUnmuteController)(int family);
    int (*FullSettingsRecallJob)(int op, int which, const void* arg);
    int (*FullSettingsStoreJob)(int op, int which, const void* arg, int extra1, int extra2);
    int (*ReadRegister)(int address, int polls, int rounds, int cancel, int refTime, int maxAge, int minPump);
    int (*ShowLostCommMessage)(int code, int address, int widthOrBit);
    int (*ReestablishElbowLink)(int mode);
    int (*ReestablishHandWristLink)(int mode);
    int (*TestControllerLink)();
    int (*SelectFamilyBytes)(int family);
    int (*InitRegAttrTable)(int controlSystem, int controller);
    void (*ClearAllFreshBits)();
    void (*ResetRegTimeStamps)();
    int (*EstablishDeviceCapabilities)();
    int (*EnforceControlModeValidity)(int switchAndVerify);
    const char* (*NameTbl_NodeCfgRegs)(int* index, const char* name);
};
extern SCHED_CALLS GLBL_SchedCalls;
// Back to the state at program start: the real calls in the table.
void SchedCallsResetState();

// One call: 0 normally, -31000 to end the program, or another result of the welcome screen. A call
// made while a step is still running (from a message pump inside it) returns 0 at once.
int RunMainScheduler();
// How many of the next calls would do nothing but count themselves (the set-up wizard waits for the user
// and nothing is pending, or a main menu waits for input); 0 when the next call may have work. A caller that
// leaves them out counts them with SchedulerCountQuietCalls, so the link upkeep still comes with every 61st
// call.
int SchedulerQuietCalls();
void SchedulerCountQuietCalls(int calls);
// Back to the state at program start: the scheduler before its first call.
void SchedulerResetState();
// 1 when the controller is active and ready, -2 on failure (the user has been told).
int SelectActiveController(int controller, int linkOption);
int CheckHandWristControlMode();
int CheckElbowControlMode();
int CheckHighBandwidthCmdLineArg();
// Mode 1 keeps the arrow cursor, any other mode switches the drawn cursor on; returns the call count.
int SetDrawnCursorOption(int mode);
int CheckWizardRestartRequest();
