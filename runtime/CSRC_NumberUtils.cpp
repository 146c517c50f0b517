/*
 * Provides integer arithmetic that rounds and saturates instead of overflowing, and turns numbers
 * into hexadecimal, binary and decimal text. The divisions and scalings compute in 128 bits and
 * narrow only at the end, after limiting the result. The binary and decimal texts live in static
 * storage that later calls reuse, whereas ByteToHexChars writes to the caller's buffer.
 */
#include "runtime/CSRC_NumberUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Wide = __int128;

constexpr int32_t K_INT32_MAX = 2147483647;
constexpr int K_MAX_SCALED_DECIMALS = 18; // beyond this no 64-bit value has digits to show

Wide Magnitude(Wide v) {
    return v < 0 ? -v : v;
}

// Rounded division on a range wide enough that no caller's product overflows; b must not be 0.
Wide RoundedDivWide(Wide a, Wide b) {
    // C++ division truncates toward zero, so a remainder of at least half the divisor moves the
    // result one step away from zero: 7/2 gives 4 and -7/2 gives -4. The direction comes from the
    // operands because the quotient may be 0, as in 1/-2, which gives -1.
    Wide q = a / b;
    Wide r = a - b * q;
    if (2 * Magnitude(r) >= Magnitude(b)) q += ((a < 0) == (b < 0)) ? 1 : -1;
    return q;
}

// Division by zero yields the 32-bit limit with the sign of a; 0/0 counts as positive.
Wide RoundedDivOrLimit(Wide a, Wide b) {
    if (b == 0) return a >= 0 ? K_INT32_MAX : -K_INT32_MAX;
    return RoundedDivWide(a, b);
}

Wide Power10(int n) {
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

int IsByteValue(int value) {
    return value >= 0 && value <= 255 ? 1 : 0;
}

uint32_t Pack4Bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | uint32_t{b3};
}

// Writes three bytes including the terminator; bits above the low eight are ignored.
void ByteToHexChars(char* out, int byteValue) {
    static const char K_DIGITS[] = "0123456789ABCDEF";
    if (out == nullptr) return;
    out[0] = K_DIGITS[(byteValue >> 4) & 0xF];
    out[1] = K_DIGITS[byteValue & 0xF];
    out[2] = '\0';
}

namespace {
// Takes the sixteen buffers in turn, so several results can be used in one print call; the
// seventeenth call overwrites the first text. The highest bit comes first, and bits beyond the
// width are dropped.
template <int Bits> const char* BinText(int value, char (&buffers)[16][Bits + 1], int& next) {
    char* text = buffers[next];
    next = (next + 1) % 16;
    for (int i = 0; i < Bits; ++i)
        text[i] = (value >> (Bits - 1 - i)) & 1 ? '1' : '0';
    text[Bits] = '\0';
    return text;
}
} // namespace

const char* Word16ToBinText(int value) {
    static char buffers[16][17];
    static int next = 0;
    return BinText<16>(value, buffers, next);
}

const char* Byte8ToBinText(int value) {
    static char buffers[16][9];
    static int next = 0;
    return BinText<8>(value, buffers, next);
}

int32_t RoundedDiv(int32_t a, int32_t b) {
    Wide q = RoundedDivOrLimit(a, b);
    // Only the upper end needs a limit: -2147483648 / -1 is one more than int32_t can hold.
    return static_cast<int32_t>(std::min<Wide>(q, K_INT32_MAX));
}

int16_t RoundedDivInt16(int16_t a, int16_t b) {
    if (b == 0) return a >= 0 ? 32767 : -32767;
    return static_cast<int16_t>(std::min<Wide>(RoundedDivWide(a, b), 32767));
}

// Maps x linearly from the in range to the out range and clamps it there; the out range may run
// downwards. If inLow equals inHigh, the division limit applies: for an out range of 0 to 100, x
// at or above inLow gives 100 and x below it gives 0.
int32_t ScaleIntoRange(int32_t outLow, int32_t outHigh, int32_t x, int32_t inLow, int32_t inHigh) {
    Wide span = RoundedDivOrLimit((Wide{outHigh} - outLow) * (Wide{x} - inLow), Wide{inHigh} - inLow);
    Wide value = outLow + span;
    Wide low = std::min(outLow, outHigh);
    Wide high = std::max(outLow, outHigh);
    return static_cast<int32_t>(std::clamp(value, low, high));
}

// A negative exponent gives 0 and exponent 0 gives 1. Bases -1, 0 and 1 skip the overflow test
// because their powers cannot grow.
int32_t slipwr(int32_t base, int exponent) {
    if (exponent < 0) return 0;
    const int64_t size = std::llabs(base);
    int64_t product = 1;
    for (int i = 0; i < exponent; ++i) {
        // Besides the fixed 2^30 bound, a large base would leave the 32-bit range in one step.
        if (size >= 2 && (std::llabs(product) > 0x3FFFFFFF || std::llabs(product) * size > K_INT32_MAX)) {
            std::fprintf(stderr, "slipwr(): Cannot raise %ld to the %d power\n", static_cast<long>(base),
                         exponent);
            // The limit takes the sign of the product this step would have made: for -50000
            // squared, product is -50000 and the result is K_INT32_MAX.
            if (base < 0) return product >= 1 ? -K_INT32_MAX : K_INT32_MAX;
            return product >= 1 ? K_INT32_MAX : -K_INT32_MAX;
        }
        product *= base;
    }
    return static_cast<int32_t>(product);
}

double RoundHalfAwayFromZero(double value) {
    return std::round(value);
}

// Formats x * multiplier / divisor, further divided by step when that is 2 or more, zero-padded
// with a decimal point. For x 1234, divisor 100, multiplier 1, step 1, two decimals and three
// integer digits, v is 1234, padded to "01234" and shown as "012.34". The text is overwritten by
// the next call.
const char* ScaledValueText(int32_t x, int32_t divisor, int32_t multiplier, int step, int decimals,
                            int integerDigits) {
    static std::string text;
    const int givenDecimals = std::clamp(decimals, 0, K_MAX_SCALED_DECIMALS);
    const int givenDigits = std::max(integerDigits, 0);
    int d = givenDecimals;
    int w = givenDigits;

    Wide v = RoundedDivOrLimit(Wide{x} * multiplier * Power10(d), divisor);
    int k = 0;
    // Adds as many extra decimals as step has digits, so dividing by it keeps precision. With v 50
    // and step 4, 500/4 gives 125; the final resize cuts off the extra digits without rounding.
    if (step >= 2) {
        for (int s = step; s > 0; s /= 10)
            ++k;
        v = RoundedDivWide(v * Power10(k), step);
    }
    long long shown = static_cast<long long>(std::clamp<Wide>(v, INT64_MIN, INT64_MAX));

    char digits[96];
    std::snprintf(digits, sizeof digits, "%0*lld", w + d + k, shown);
    text = digits;

    // More digits than the room: the integer part takes them from the decimals.
    int extra = static_cast<int>(text.size()) - (w + d + k);
    // With two integer digits and two decimals, 1234 becomes "123400", two characters too long: w
    // grows to 4, d falls to 0, and "1234" remains without a point.
    if (extra > 0) {
        w += extra;
        d -= extra;
        text.resize(std::min(text.size(), static_cast<size_t>(std::max(givenDigits + givenDecimals, w))));
    }
    if (d > 0) {
        text.insert(std::min(static_cast<size_t>(w), text.size()), 1, '.');
        text.resize(std::min(text.size(), static_cast<size_t>(givenDigits + givenDecimals + 1)));
    }
    return text.c_str();
}
