/*
 * Resets the node and the packet code through their own functions, then sets the file and block
 * pointers to null.
 */
#include "link/sim/CSRC_SimState.h"

#include "link/sim/CSRC_SimNode.h"
#include "link/sim/CSRC_SimPackets.h"

void SimResetState() {
    SimNodeResetState();
    SimPacketsResetState();
    GLBL_SimNode.jumperFile = nullptr;
    GLBL_SimNode.eepromFile = nullptr;
    GLBL_SimNode.jumperBlock = nullptr;
    GLBL_SimNode.auxBlock = nullptr;
    GLBL_SimNode.cfgBlock = nullptr;
    GLBL_SimNodeCfgRegs = nullptr;
}
