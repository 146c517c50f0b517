// The simulated controller of demo mode.
#pragma once

constexpr int K_SIM_REPLY_BUFFER_SIZE = 256;

// One composed reply frame; length 0 = nothing pending. The receive service reads it as if it came from
// the port and sets the length back to 0.
extern unsigned char SimReplyBuffer[K_SIM_REPLY_BUFFER_SIZE];
extern int SimReplyLength;

// Hands one 12-byte command packet (or a 12-character pseudo-packet text) to the simulator.
int SimNodeExecutePacket(const unsigned char* packet);
