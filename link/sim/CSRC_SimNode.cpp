// Placeholder until the simulated controller is built: packets are refused.
#include "link/sim/CSRC_SimNode.h"

int SimNodeExecutePacket(const unsigned char* packet) {
    return -2;
}
