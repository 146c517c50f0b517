/*
 * Keeps one shared call table and gates simulator steps on it.
 */
#include "link/CSRC_SimCalls.h"

#include "link/CSRC_SerialDriver.h"

SIM_CALLS GLBL_SimCalls{};

bool SimulatorAnswers() {
    const SIM_CALLS& c = GLBL_SimCalls;
    // ReceivePump relies on these four being non-null; UseNodeCfgRegs may be null.
    return GLBL_DemoMode == 1 && c.ExecutePacket && c.ReplyByte && c.DropReply && c.ScanCmdByte;
}

void SimStep() {
    if (SimulatorAnswers()) GLBL_SimCalls.ExecutePacket(nullptr);
}

void SimCallsResetState() {
    GLBL_SimCalls = SIM_CALLS{};
}
