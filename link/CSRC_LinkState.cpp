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
#include "link/CSRC_fpktcomm.h"
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/sim/CSRC_SimNode.h"
#include "link/sim/CSRC_SimPackets.h"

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
    SimNodeResetState();
    SimPacketsResetState();
    GLBL_SimNode.jumperFile = nullptr;
    GLBL_SimNode.eepromFile = nullptr;
    GLBL_SimNode.jumperBlock = nullptr;
    GLBL_SimNode.auxBlock = nullptr;
    GLBL_SimNode.cfgBlock = nullptr;
    GLBL_SimNodeCfgRegs = nullptr;
    GLBL_ScanTick = 0;
    GLBL_ProbeBuffer = {};
    GLBL_ProbeCount = 0;
    ScanLogResetState();
}
