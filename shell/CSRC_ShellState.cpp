#include "shell/CSRC_ShellState.h"

#include "engineering/CSRC_EngineeringState.h"
#include "link/CSRC_LinkState.h"
#include "link/scan/CSRC_ScanState.h"
#include "link/sim/CSRC_SimState.h"
#include "platform/CSRC_PlatformState.h"
#include "runtime/CSRC_RuntimeState.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_ScreenkitState.h"
#include "screens/CSRC_ScreensState.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "shell/CSRC_Scheduler.h"
#include "storage/CSRC_StorageState.h"
#include "wizard/CSRC_WizardState.h"

void ShellResetState() {
    DestroyProgramWindows();
    SchedulerResetState();
    SchedCallsResetState();
    ScreenDispatchResetState();
    GLBL_DrawnCursorOff = 1;
}

void ResetEveryLayerState() {
    // High to low: each layer lets go of what it holds while the blocks and windows below it still
    // exist, and the runtime frees the tracked blocks last but one. Afterwards every hook table holds its
    // stand-ins, as in a process that has not wired them yet.
    ShellResetState();
    EngineeringResetState();
    WizardResetState();
    ScreensResetState();
    ScreenkitResetState();
    ScanResetState();
    SimResetState();
    LinkResetState();
    StorageResetState();
    RuntimeResetState();
    PlatformResetState();
}
