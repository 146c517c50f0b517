/*
 * Puts the link modules back to their starting state by running each module's own reset in a fixed
 * sequence. The custom stream decoder is installed right after the packet framing reset, the
 * external-controller flag and register attribute indexes are cleared directly here, and the
 * simulator hooks are reset last.
 */
#include "link/CSRC_LinkState.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_CustomStreams.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegMirror.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "link/CSRC_fpktcomm.h"

#include <algorithm>
#include <iterator>

void LinkResetState() {
    SerialDriverResetState();
    RegMirrorResetState();
    PacketFramingResetState();
    InstallCustomStreamDecoder();
    FpktcommResetState();
    LinkMgmtResetState();
    CmdSetResetState();
    DevCapsResetState();
    NodeCfgSetsResetState();
    FullSettingsResetState();
    GLBL_ControllerIsExternal = 0;
    std::fill(std::begin(GLBL_RegAttrIdx), std::end(GLBL_RegAttrIdx), 0);
    SimCallsResetState();
}
