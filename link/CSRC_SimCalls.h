// The simulated controller of demo mode as the link sees it: a table of calls that the shell fills at
// start with the simulator's own, and tests with the simulator or a fake. While the table is empty there
// is no simulated controller, and the link talks to its serial port as it does outside demo mode.
#pragma once

// One entry of the node-configuration register list as the simulator's configuration blocks need it.
struct SIM_NODE_CFG_REG {
    const char* name; // full name: the block's key
    int address;      // outside 0..3071: no register
    int highBit;
    int dataType; // -400 byte; anything else one bit (the high bit)
};
// The list handed to the simulator: entry `index` into `out`, the entry count as result (out may be null).
using SimNodeCfgRegsFn = int (*)(int index, SIM_NODE_CFG_REG* out);

struct SIM_CALLS {
    // One step of the simulated controller: a 12-byte command packet, or null (a poll that only lets it
    // stream). Negative when it did not take the packet (a reply pending, its start-up hold).
    int (*ExecutePacket)(const unsigned char* packet);
    // Byte `position` of the one reply it has composed, -1 past its end: the receive pump reads it as if
    // it came from the port.
    int (*ReplyByte)(int position);
    // Forgets that reply: one packet per receive call, what follows it is dropped.
    void (*DropReply)();
    // One byte that a peer on the port sent: 0 when it completes a command packet, copied into `packet`.
    int (*ScanCmdByte)(unsigned char byte, unsigned char* packet);
    // The node-configuration list, handed over when the program first uses it.
    void (*UseNodeCfgRegs)(SimNodeCfgRegsFn regs);
};
extern SIM_CALLS GLBL_SimCalls;

// Demo mode with a simulated controller installed: the link's packets go to it, not to the port.
bool SimulatorAnswers();
// A step with no packet, which lets the simulated controller stream; nothing when none answers.
void SimStep();
// The table empty again: no simulated controller.
void SimCallsResetState();
