// The register mirror: the controller's 3072 register bytes as last received, with each address's time
// stamp, fresh bit and receive count, and the readers of their age. The decoders of the framing deliver
// into it; the transactions read it and clear the fresh bits they wait on.
#pragma once

#include <cstdint>

constexpr int K_REG_MIRROR_SIZE = 3072;
constexpr int K_REG_FRESH_WORDS = 192;

// Addresses 0..3071, multi-byte registers high byte first.
extern unsigned char RegisterMirror[K_REG_MIRROR_SIZE];
extern uint16_t RegFreshBits[K_REG_FRESH_WORDS];
extern int32_t RegTimeStamps[K_REG_MIRROR_SIZE]; // 0 or less = not received since the last reset
extern uint32_t RegRxCounts[K_REG_MIRROR_SIZE];

// Called with the address of every byte a decoder delivers into the mirror (diagnostics and checks).
using MirrorWriteHookFn = void (*)(int address);
extern MirrorWriteHookFn GLBL_MirrorWriteHook;

// Every value that reaches the mirror passes here: value, time stamp, fresh bit, count, write hook. The
// controller names the addresses, so one past the mirror is dropped instead of written.
void DeliverToMirror(int address, unsigned char value, int32_t stamp);

void ClearFreshBits(int first, int count);
void SetFreshBit(int address);
void ClearAllFreshBits();
void ResetRegTimeStamps();
// Back to the state at program start: every address zero, unstamped and never received; no write hook.
void RegMirrorResetState();

// Milliseconds since the address was delivered (-1 for an address past the mirror).
int GetMirrorAgeMs(int address);
// The same on the restarting clock, safe across its restart; a never-stamped address is old.
int GetMirrorAgeMsWrapped(int address);
