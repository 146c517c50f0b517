// The scheduler's calls into other modules, bound to the real routines; tests bind fakes instead.
#include "shell/CSRC_Scheduler.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "screens/CSRC_CtrlModeValidity.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_SystemSettings.h"
#include "screens/CSRC_Welcome.h"
#include "wizard/CSRC_CfgWizNavigator.h"

namespace {

// The entries are matched to the members of SCHED_CALLS by position alone, so their order must
// follow the struct's. Two neighbours with the same signature, put in the wrong order, would still
// compile and then call each other's routine.
SCHED_CALLS RealSchedCalls() {
    return {
        ProgramStartUp,
        RunCfgWizardNavigator,
        Scrn_Welcome,
        Scrn_SystemSettings,
        CmdMuteController,
        CmdUnmuteController,
        FullSettingsRecallJob,
        FullSettingsStoreJob,
        ReadRegister,
        ShowLostCommMessage,
        ReestablishElbowLink,
        ReestablishHandWristLink,
        TestControllerLink,
        SelectFamilyBytes,
        InitRegAttrTable,
        ClearAllFreshBits,
        ResetRegTimeStamps,
        EstablishDeviceCapabilities,
        EnforceControlModeValidity,
        NameTbl_NodeCfgRegs,
    };
}

} // namespace

// Left writable so that single entries can be replaced. The scheduler reads the table at the
// moment of each call, so a replaced entry counts from the next call on.
SCHED_CALLS GLBL_SchedCalls = RealSchedCalls();

// Rebuilds the whole table, so no replaced entry survives.
void SchedCallsResetState() {
    GLBL_SchedCalls = RealSchedCalls();
}
