// Starts a simulated Corlan 2 hand/wrist controller on the program's fake clock, as demo mode starts it, for
// the tools that run a full-settings job against it.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"

inline void StartDemoCorlan2OnFakeClock() {
    SysClockUseFake(1000);
    GLBL_DemoMode = 1;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    SimNodeResetState();
    SysClockAdvance(2000);
    SimNodePower(K_SIM_START);
}
