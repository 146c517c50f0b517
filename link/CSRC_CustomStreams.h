// Custom register streams (frame type 0xA5): the program's decoder. The simulated controller keeps the
// stream lists that such frames carry (link/sim/CSRC_SimStreams.h).
//
// Frame: 0x5A, 255 - L, entries (header byte, address low byte, 1..8 value bytes), sync 0x77 0xCC 0x44
// 0xB6, L, 0xA5, 255 - S, S. Entry header: high nibble = value bytes - 1, low nibble = address bits 8-11.
#pragma once

constexpr int K_STREAM_MAX_FRAME = 255 + 6; // L is at most 255
constexpr int K_STREAM_FRAME_SYNC[4] = {0x77, 0xCC, 0x44, 0xB6};

// The frame decoder that FrameRecognise calls for type 0xA5 (its hook holds it from the start): ring, index
// of the length byte, check byte, fill count. 165; -2 when the frame does not check; -3 when an entry header
// is invalid (the entries before it are delivered).
int DecodeCustomStreamFrame(const unsigned char* ring, int lengthIdx, int check, int fill);
// Puts DecodeCustomStreamFrame back into the frame recogniser's hook.
void InstallCustomStreamDecoder();
