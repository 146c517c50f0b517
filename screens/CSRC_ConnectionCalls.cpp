/*
 * Fills the table of calls with the lower layers' routines, plus two small local functions for
 * those the shell must supply.
 */
#include "screens/CSRC_ConnectionCalls.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_fpktcomm.h"
#include "screens/CSRC_CtrlModeValidity.h"
#include "screens/CSRC_SystemSettings.h"

namespace {

int NoActiveController(int, int) {
    return -2;
}
int KeepCursor(int) {
    return 0;
}

} // namespace

// The entries are matched by position, so their order must follow CONNECTION_CALLS.
CONNECTION_CALLS DefaultConnectionCalls() {
    return {
        ReadRegister,        TestControllerLink,  EstablishDeviceCapabilities, EnforceControlModeValidity,
        NameTbl_NodeCfgRegs, Scrn_SystemSettings, NoActiveController,          KeepCursor,
    };
}

CONNECTION_CALLS GLBL_ConnectionCalls = DefaultConnectionCalls();
