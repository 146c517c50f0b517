// Placeholder until the register transactions are built: nothing ever arrives.
#include "link/CSRC_fpktcomm.h"

int GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
int GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
int GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;

int ReceivePump() {
    return -32767;
}

int ReadRegister(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime, int maxAgeMs,
                 int minPumpMs) {
    return -2;
}

int ShowLostCommMessage(int code, int address, int widthOrBit) {
    return 0;
}

void ClearAllFreshBits() {}
void ResetRegTimeStamps() {}

int SelectFamilyBytes(int family) {
    return 1;
}
