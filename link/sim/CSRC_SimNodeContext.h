// What the simulator's parts share besides the public interface: the link state it follows (control
// system, active controller, from the link), its map and the bits in it, and the capability dates of the
// hand record it consults. Control-mode names and configuration paragraph names are the register model's.
#pragma once

#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"

#include <cstdint>

// The simulator's map by address, and its bits.
inline unsigned char& SimReg(int address) {
    return GLBL_SimNode.map[size_t(address)];
}
inline bool SimBit(int address, int bit) {
    return (SimReg(address) >> bit) & 1;
}
inline void SimSetBit(int address, int bit, bool on) {
    if (on)
        SimReg(address) = static_cast<unsigned char>(SimReg(address) | (1u << bit));
    else
        SimReg(address) = static_cast<unsigned char>(SimReg(address) & ~(1u << bit));
}

// Capability dates of the hand record (YYYYMMDD).
uint32_t SimHandSingleSiteControlModeType();
uint32_t SimHandTactraControlType();
uint32_t SimHandTDInterfaceHardwareType();

// The configuration block of the current mode as read from the simulated EEPROM file: its values
// into values (up to capacity), their count; -2 when it could not be read.
int SimNodeCfgBlockValues(int* values, int capacity);

// With separate maps, puts the active controller's map and external EEPROM in use.
void SimNodeFollowController();

// Shows a fatal message and requests the program stop (the interpreter then ends its step).
void SimFatal(const char* text);
