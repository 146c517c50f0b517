// Integer rounding, scaling, powers, byte packing and the fixed-point and binary texts that the
// screens and the command terminal show.
#pragma once

#include <cstdint>

// 1 when the value is a register byte (0..255) rather than an error code.
int IsByteValue(int value);
// b0 x 2^24 + b1 x 2^16 + b2 x 2^8 + b3.
uint32_t Pack4Bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// Two upper-case hexadecimal characters and a terminator (out needs 3 bytes).
void ByteToHexChars(char* out, int byteValue);
// The low 16 (8) bits as '0'/'1', most significant first, in the next of 16 rotating buffers.
const char* Word16ToBinText(int value);
const char* Byte8ToBinText(int value);

// a / b with an exact half or more of the divisor rounded away from zero (1/3 = 0, 7/2 = 4,
// -7/2 = -4). b = 0 gives 2147483647 for a >= 0, -2147483647 for a < 0; a quotient beyond the
// range (-2147483648 / -1) gives 2147483647.
int32_t RoundedDiv(int32_t a, int32_t b);
// The same over 16 bits: b = 0 gives 32767 or -32767, -32768 / -1 gives 32767.
int16_t RoundedDivInt16(int16_t a, int16_t b);
// outLow + (outHigh - outLow) x (x - inLow) / (inHigh - inLow), rounded as RoundedDiv, clamped to
// the output range.
int32_t ScaleIntoRange(int32_t outLow, int32_t outHigh, int32_t x, int32_t inLow, int32_t inHigh);
// base to the power exponent; exponent < 0 gives 0. A result that leaves the range gives
// 2147483647 or -2147483647 (by its sign) after a message on the diagnostic output.
int32_t slipwr(int32_t base, int exponent);
double RoundHalfAwayFromZero(double value);
// x x multiplier / divisor as a fixed-point text with the given decimals and integer digits; a
// step of 2 or more takes the value in units of 1/step (callers pass step 1 or 100). The text
// lives in one static buffer.
const char* ScaledValueText(int32_t x, int32_t divisor, int32_t multiplier, int step, int decimals,
                            int integerDigits);
