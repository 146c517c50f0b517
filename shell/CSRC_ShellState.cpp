#include "shell/CSRC_ShellState.h"

#include "runtime/CSRC_TimeAndStop.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "shell/CSRC_Scheduler.h"

void ShellResetState() {
    DestroyProgramWindows();
    SchedulerResetState();
    SchedCallsResetState();
    ScreenDispatchResetState();
    GLBL_DrawnCursorOff = 1;
}
