// Placeholder until the simulated controller is built: packets are refused.
#include "link/sim/CSRC_SimNode.h"

unsigned char SimReplyBuffer[K_SIM_REPLY_BUFFER_SIZE] = {};
int SimReplyLength = 0;

int SimNodeExecutePacket(const unsigned char* packet) {
    return -2;
}
