// Rounding, scaling, powers and the number texts.
#include "runtime/CSRC_Utilities.h"

#include <gtest/gtest.h>

#include <bitset>
#include <climits>
#include <string>

namespace {

// The sign follows the exact quotient and a half moves away from zero: 5 / -2 = -2.5 gives -3,
// while 2 / 5 = 0.4 gives 0. The INT_MAX and INT_MIN rows rule out adding half the divisor in 32
// bits, which would overflow: INT_MAX / 2 = 1073741823.5 must give 1073741824.
TEST(RoundedDiv, RoundsExactHalvesAndMoreAwayFromZero) {
    struct Case {
        int32_t a, b, expected;
    };
    const Case cases[] = {
        {1, 3, 0},
        {2, 3, 1},
        {-1, 3, 0},
        {-2, 3, -1},
        {7, 2, 4},
        {-7, 2, -4},
        {5, -2, -3},
        {-5, -2, 3},
        {1, 4, 0},
        {2, 4, 1},
        {2, 5, 0},
        {3, 5, 1},
        {-3, 5, -1},
        {6, 3, 2},
        {0, 7, 0},
        {9, 10, 1},
        {14, 10, 1},
        {15, 10, 2},
        {-15, 10, -2},
        {INT_MAX, 2, 1073741824},
        {INT_MIN, 2, -1073741824},
        {INT_MIN, 1, INT_MIN},
        {INT_MAX, -1, -INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

// For a zero divisor the sign of the dividend picks the limit, and 0 / 0 counts as positive. The
// negative limit is -2147483647, one above INT_MIN. INT_MIN / -1 would be 2147483648, which does
// not fit, so it is held at INT_MAX.
TEST(RoundedDiv, DivisionByZeroAndTheOneOverflowingQuotientGiveTheLimits) {
    EXPECT_EQ(RoundedDiv(7, 0), 2147483647);
    EXPECT_EQ(RoundedDiv(0, 0), 2147483647);
    EXPECT_EQ(RoundedDiv(-7, 0), -2147483647);
    EXPECT_EQ(RoundedDiv(INT_MIN, -1), INT_MAX);
}

// Operands of int16_t are promoted to int, so -32768 / -1 = 32768 can be computed but not
// returned; the result has to be limited to 32767 before it is narrowed.
TEST(RoundedDivInt16, FollowsTheSameRulesWithinSixteenBits) {
    struct Case {
        int16_t a, b, expected;
    };
    const Case cases[] = {
        {1, 3, 0},           {7, 2, 4},         {-7, 2, -4},         {5, -2, -3},
        {2, 5, 0},           {-5, 0, -32767},   {5, 0, 32767},       {0, 0, 32767},
        {-32768, -1, 32767}, {32767, 2, 16384}, {-32768, 2, -16384},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundedDivInt16(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(ScaleIntoRange, MapsRoundsAndClampsToTheOutputRange) {
    struct Case {
        int32_t outLow, outHigh, x, inLow, inHigh, expected;
    };
    const Case cases[] = {
        {0, 100, 5, 0, 10, 50},
        {0, 100, 12, 0, 10, 100},
        {0, 100, -3, 0, 10, 0},
        {0, 100, 1, 0, 3, 33},
        {0, 100, 2, 0, 3, 67},
        {0, 255, 50, 0, 100, 128},
        {0, 100, 128, 0, 255, 50},
        {10, 20, 0, -10, 10, 15},
        {100, 0, 1, 0, 4, 75},
        {0, 100, 5, 5, 5, 100},
        {0, 200, 255, 0, 255, 200},
        {-100, 100, 0, 0, 2000000000, -100},
        {0, 2000000000, 2000000000, 0, 2000000000, 2000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleIntoRange(c.outLow, c.outHigh, c.x, c.inLow, c.inHigh), c.expected)
            << c.outLow << ".." << c.outHigh << " x " << c.x << " from " << c.inLow << ".." << c.inHigh;
}

// A negative exponent gives 0, also for base 10. On overflow the result is the limit with the sign
// of the true power, and a message goes to stderr. (-2)^31 would just fit as INT_MIN but is still
// treated as overflow, whereas 3^19 = 1162261467 is returned exactly.
TEST(Slipwr, PowersAndTheLimitsBeyond2To30) {
    struct Case {
        int32_t base;
        int exponent;
        int32_t expected;
        bool message;
    };
    const Case cases[] = {
        {10, 0, 1, false},
        {10, -1, 0, false},
        {10, 3, 1000, false},
        {-3, 3, -27, false},
        {2, 30, 1 << 30, false},
        {3, 19, 1162261467, false},
        {0, 5, 0, false},
        {1, 1000, 1, false},
        {-1, 1001, -1, false},
        {2, 31, 2147483647, true},
        {-2, 31, -2147483647, true},
        {3, 20, 2147483647, true},
        {100000, 2, 2147483647, true},
    };
    for (const Case& c : cases) {
        // GoogleTest allows one stderr capture at a time, so each round must fetch its text before
        // the next round starts another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(slipwr(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        if (c.message)
            EXPECT_EQ(diagnostic, "slipwr(): Cannot raise " + std::to_string(c.base) + " to the " +
                                      std::to_string(c.exponent) + " power\n");
        else
            EXPECT_EQ(diagnostic, "") << c.base << "^" << c.exponent;
    }
}

TEST(RoundHalfAwayFromZero, HalvesGoAwayFromZero) {
    EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(2.49), 2.0);
    // Negative zero compares equal to 0.0, so either sign of zero passes here.
    EXPECT_EQ(RoundHalfAwayFromZero(-0.4), 0.0);
}

TEST(ScaledValueText, FixedPointTextsWithGrowingIntegerPartAndHundredthSteps) {
    struct Case {
        const char* what;
        int32_t x, divisor, multiplier;
        // The digits field is a minimum for the integer part, filled with leading zeros: 42 with
        // four digits reads 0042.
        int step, decimals, digits;
        const char* expected;
    };
    const Case cases[] = {
        {"1.2 with two decimals", 12, 10, 1, 1, 2, 2, "01.20"},
        {"123.45 takes a decimal for the third digit", 12345, 100, 1, 1, 2, 2, "123.4"},
        {"120 taken as hundredths", 120, 1, 1, 100, 2, 2, "01.20"},
        {"rounded at the last decimal", 1005, 1000, 1, 1, 2, 2, "01.01"},
        {"a gain of 150 of 200 as a percentage", 150, 200, 100, 1, 0, 3, "075"},
        {"seven units of 0.05", 7, 100, 5, 1, 2, 1, "0.35"},
        {"no decimals", 42, 1, 1, 1, 0, 4, "0042"},
        {"far too many digits leave no decimals", 123456, 1, 1, 1, 1, 2, "123456"},
        {"a divisor of 0 gives the largest value", 1, 0, 1, 1, 0, 1, "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ScaledValueText(c.x, c.divisor, c.multiplier, c.step, c.decimals, c.digits), c.expected)
            << c.what;
}

// Pack4Bytes puts its first argument in the highest byte. The text routines drop higher bits
// instead of rejecting them, so 0x105 reads 05 and 0x1FF reads as eight ones, whereas IsByteValue
// reports such numbers as 0.
TEST(ByteTexts, PackingHexAndBinaryTexts) {
    EXPECT_EQ(Pack4Bytes(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(Pack4Bytes(0xFF, 0, 0, 1), 0xFF000001u);
    // Two digits and the terminator.
    char hex[3];
    ByteToHexChars(hex, 0xA7);
    EXPECT_STREQ(hex, "A7");
    ByteToHexChars(hex, 0x105);
    EXPECT_STREQ(hex, "05");
    EXPECT_EQ(IsByteValue(0), 1);
    EXPECT_EQ(IsByteValue(255), 1);
    EXPECT_EQ(IsByteValue(256), 0);
    EXPECT_EQ(IsByteValue(-2), 0);
    EXPECT_STREQ(Word16ToBinText(0x1A05), "0001101000000101");
    EXPECT_STREQ(Word16ToBinText(0x31A05), "0001101000000101");
    EXPECT_STREQ(Byte8ToBinText(0xA5), "10100101");
    EXPECT_STREQ(Byte8ToBinText(0x1FF), "11111111");
}

// Returned texts live in a ring of 16 buffers, so a caller can use up to 16 results together, for
// example in one print call, but must copy a text it wants to keep longer.
TEST(ByteTexts, SixteenBinaryTextsStayValidAndTheSeventeenthReusesTheFirstBuffer) {
    const char* texts[16];
    for (int i = 0; i < 16; ++i)
        texts[i] = Byte8ToBinText(i);
    // All texts are compared after the last of the 16 calls; with a single shared buffer each
    // would read 00001111. The std::string on the right makes this a comparison of characters.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texts[i], std::bitset<8>(i).to_string()) << i;
    const char* seventeenth = Byte8ToBinText(255);
    // This compares addresses. It holds wherever in the ring the first call landed, since 16
    // further steps come back to the same buffer.
    EXPECT_EQ(seventeenth, texts[0]);
    EXPECT_STREQ(texts[0], "11111111");
    EXPECT_STREQ(texts[1], "00000001");

    const char* words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = Word16ToBinText(1 << i);
    // Bit i is printed at column 15 - i, so 1 << 15 has its '1' at column 0 and 1 << 0 at column
    // 15.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::string(words[i]).find('1'), static_cast<size_t>(15 - i));
}

} // namespace
