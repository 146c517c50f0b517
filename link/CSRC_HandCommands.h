// Talking to the electric hand behind the hand/wrist controller: a command-terminal line sent as a
// packet, and the controller's reply registers that echo a fetched hand address and its byte.
#pragma once

// Parses a command-terminal line: a guarded line sends the guard packet and then the packet at once, a
// plain line the packet, a line that does not parse nothing. The send result, or -2.
int SendHandCommandText(const char* text);
// Reads width bytes of a reply register read-only (high byte first) into destination; the transaction's
// result.
int ReadHandReply(int* destination, int width, int reg, int polls);
