// The simulated controller of demo mode.
#pragma once

// Hands one 12-byte command packet (or a 12-character pseudo-packet text) to the simulator.
int SimNodeExecutePacket(const unsigned char* packet);
