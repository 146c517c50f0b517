// Name tables and time stamps.
#include "runtime/CSRC_NameTables.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <regex>
#include <string>

namespace {

// The tables are not parallel. K_CORLAN_2_CONTROLLER has a constant name but no display text, so
// ControllerName gives the unknown text for it, while K_VANTOR_ARM_CONTROLLER has no constant name
// of its own and reads as K_UNKNOWN_CONTROLLER.
TEST(NameTables, ControllersSystemsBatteriesAndPortsHaveTheirTexts) {
    struct Case {
        const char* got;
        const char* expected;
    };
    // Each name function is called while this array is built, before the first comparison, so the
    // returned pointers must stay valid across later calls.
    const Case cases[] = {
        {ControllerName(K_ELBOW_CONTROLLER), "Elbow Controller"},
        {ControllerName(K_HAND_WRIST_CONTROLLER), "Hand/Wrist Controller"},
        {ControllerName(K_CORLAN_2_CONTROLLER), "!Unknown Controller!"},
        {ControllerName(0), "!Unknown Controller!"},
        {ControlSystemName(K_CTRL_SYSTEM_OSTREL_ARM_3), "Ostrel Arm 3 System"},
        {ControlSystemName(K_CTRL_SYSTEM_CORLAN_2), "Corlan 2 System"},
        {ControlSystemName(K_CTRL_SYSTEM_VANTOR_ARM), "Vantor Arm System"},
        {ControlSystemName(-33003), "!Unknown Control System!"},
        {BatteryTypeName(0), "(0) 6V NiCad"},
        {BatteryTypeName(1), "(1) 7.2V Li-Ion / 9V Alkaline"},
        {BatteryTypeName(2), "(2) 12V NiCad / 12V NiMH"},
        {BatteryTypeName(3), "(3) 18V Dual 9V Alkaline"},
        {BatteryTypeName(4), "!BATTERY TYPE NUMBER NOT VALID!"},
        {BatteryTypeName(-1), "!BATTERY TYPE NUMBER NOT VALID!"},
        {ControllerKindConstName(K_ELBOW_CONTROLLER), "K_ELBOW_CONTROLLER"},
        {ControllerKindConstName(K_HAND_WRIST_CONTROLLER), "K_HAND_WRIST_CONTROLLER"},
        {ControllerKindConstName(K_CORLAN_2_CONTROLLER), "K_CORLAN_2_CONTROLLER"},
        {ControllerKindConstName(K_VANTOR_ARM_CONTROLLER), "K_UNKNOWN_CONTROLLER"},
        {ControllerKindConstName(K_UNKNOWN_CONTROLLER), "K_UNKNOWN_CONTROLLER"},
        {ControlSystemConstName(K_CTRL_SYSTEM_OSTREL_ARM_3), "K_CTRL_SYSTEM_OSTREL_ARM_3"},
        {ControlSystemConstName(K_CTRL_SYSTEM_CORLAN_2), "K_CTRL_SYSTEM_CORLAN_2"},
        {ControlSystemConstName(K_CTRL_SYSTEM_VANTOR_ARM), "K_CTRL_SYSTEM_VANTOR_ARM"},
        {ControlSystemConstName(0), "K_UNKNOWN_CONTROL_SYSTEM"},
    };
    // EXPECT_STREQ compares the characters. EXPECT_EQ on two const char pointers would compare
    // addresses.
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.expected);

    // The index is zero-based while the text counts from one, so 0 gives COM 1 and 255 gives COM
    // 256. An index of 256 or -1 gets the unknown text instead of reading outside the table.
    EXPECT_STREQ(ComPortName(0), "COM 1");
    EXPECT_STREQ(ComPortName(255), "COM 256");
    EXPECT_STREQ(ComPortName(256), "!UNKNOWN_COM_PORT!");
    EXPECT_STREQ(ComPortName(-1), "!UNKNOWN_COM_PORT!");
}

// A code packs three things: the low four bits are the mode, 16 stands for TACTRA and 32 for the
// wrist. So 54 = 32 + 16 + 6 is mode 6 with both capabilities, and 22 = 16 + 6 is mode 6 with
// TACTRA alone. The elbow controller gets the bare mode text for the same code.
TEST(ControlModeName, FullCodesCarryTheCapabilitySuffixOnlyOffTheElbowController) {
    struct Case {
        int code;
        int kind;
        const char* expected;
    };
    // Some codes lose the suffix off the elbow too: mode 0 with a flag set (16, 32) and modes 1 to
    // 4 with the 16 bit set (17, 52 = 32 + 16 + 4). Which modes are valid depends on the
    // controller: 10 and 12 are named for the hand/wrist controller (58, 44) and rejected for the
    // elbow (10, 28), while 13 is rejected for both.
    const Case cases[] = {
        {22, K_HAND_WRIST_CONTROLLER, "DUAL EMG RATE (6), TACTRA CAPABLE, WRIST UNAVAILABLE"},
        {22, K_ELBOW_CONTROLLER, "DUAL EMG RATE (6)"},
        {6, K_CORLAN_2_CONTROLLER, "DUAL EMG RATE (6), TACTRA INCAPABLE, WRIST UNAVAILABLE"},
        {54, K_VANTOR_ARM_CONTROLLER, "DUAL EMG RATE (6), TACTRA CAPABLE, WRIST AVAILABLE"},
        {0, K_HAND_WRIST_CONTROLLER, "CANNOT OPERATE (0), TACTRA INCAPABLE, WRIST UNAVAILABLE"},
        {16, K_HAND_WRIST_CONTROLLER, "CANNOT OPERATE (0)"},
        {32, K_HAND_WRIST_CONTROLLER, "CANNOT OPERATE (0)"},
        {33, K_HAND_WRIST_CONTROLLER, "BIMOVA DUAL EMG SERVO (1), TACTRA INCAPABLE, WRIST AVAILABLE"},
        {17, K_HAND_WRIST_CONTROLLER, "BIMOVA DUAL EMG SERVO (1)"},
        {52, K_HAND_WRIST_CONTROLLER, "BIMOVA SINGLE EMG RATE (4)"},
        {58, K_HAND_WRIST_CONTROLLER, "DUAL EMG FIRST OVER (10), TACTRA CAPABLE, WRIST AVAILABLE"},
        {44, K_HAND_WRIST_CONTROLLER, "COOKIE SAVER CONTROL (12), TACTRA INCAPABLE, WRIST AVAILABLE"},
        {62, K_HAND_WRIST_CONTROLLER, "DUAL FORCE RATE (14), TACTRA CAPABLE, WRIST AVAILABLE"},
        {46, K_ELBOW_CONTROLLER, "DUAL FORCE RATE (14)"},
        {11, K_ELBOW_CONTROLLER, "SINGLE CHANNEL EMG SERVO (11)"},
        {70, K_HAND_WRIST_CONTROLLER, "DUAL EMG RATE (6)"}, // above 62: the mode alone
        {10, K_ELBOW_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {28, K_ELBOW_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {13, K_HAND_WRIST_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {13, K_ELBOW_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {45, K_HAND_WRIST_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {63, K_HAND_WRIST_CONTROLLER, "!MODE NUMBER NOT VALID!"},
        {15, K_ELBOW_CONTROLLER, "!MODE NUMBER NOT VALID!"},
    };
    // Code and kind are streamed because the expected text alone does not identify the row:
    // several rows share the same one.
    for (const Case& c : cases)
        EXPECT_STREQ(ControlModeName(c.code, c.kind), c.expected) << c.code << " " << c.kind;
}

// The total of 45 is 1 for code 0, plus modes 1 to 4 with the 16 bit clear (4 x 2 = 8), plus nine
// higher modes with every flag combination (9 x 4 = 36). Modes 13 and 15 add nothing.
TEST(ControlModeName, The45FullCodesOfTheHandWristControllerAreExactlyThoseWithASuffix) {
    int withSuffix = 0;
    int elbowNamed = 0;
    for (int code = 0; code <= 62; ++code) {
        // The text is copied into a std::string, so the later call for the elbow controller cannot
        // disturb it.
        const std::string text = ControlModeName(code, K_HAND_WRIST_CONTROLLER);
        if (text.find(", TACTRA ") != std::string::npos) ++withSuffix;
        const int mode = code & 15;
        const bool forceSensor = code & 16;
        // These checks work in one direction: they tell which codes must not carry a suffix. The
        // count after the loop covers the other direction, since a suffix missing from a code that
        // should have one would lower it.
        if (text.find(", TACTRA ") != std::string::npos) {
            EXPECT_FALSE(mode == 0 && code != 0) << code;
            EXPECT_FALSE(mode >= 1 && mode <= 4 && forceSensor) << code;
        }
        // This relies on the error text starting with '!' and on no mode text doing so.
        if (ControlModeName(code, K_ELBOW_CONTROLLER)[0] != '!') ++elbowNamed;
    }
    // Stopping at 62 costs no named code, because 63 is mode 15, which has no name.
    EXPECT_EQ(withSuffix, 45);
    // The elbow names twelve modes; without the suffix every code of a named mode reads the same.
    EXPECT_EQ(elbowNamed, 12 * 4);
}

// In each 16-column diagram the hex digit stands at column 15 minus its value. For 0x5A the 5 is
// at column 10 and the A at column 5, counted from 0 on the left.
TEST(ByteBitPatternText, RowsShowDecimalHexBinaryAndNibbleDiagramsAndClamp) {
    EXPECT_STREQ(ByteBitPatternText(0), " 000  $00  0000 0000  ---------------0 ---------------0");
    EXPECT_STREQ(ByteBitPatternText(255), " 255  $FF  1111 1111  F--------------- F---------------");
    EXPECT_STREQ(ByteBitPatternText(0x5A), " 090  $5A  0101 1010  ----------5----- -----A----------");
    // Both sides are pointers, so this compares addresses: a value outside 0 to 255 must return
    // the very row of the nearest end, not a copy with equal text.
    EXPECT_EQ(ByteBitPatternText(-1), ByteBitPatternText(0));
    EXPECT_EQ(ByteBitPatternText(300), ByteBitPatternText(255));

    // Every row reads back to its own value in each of its four forms.
    for (int v = 0; v < 256; ++v) {
        const std::string row = ByteBitPatternText(v);
        // ASSERT ends the test on a wrong length, because the fixed columns cut out below would no
        // longer line up and substr throws when its start lies beyond the end.
        ASSERT_EQ(row.size(), 55u) << v;
        EXPECT_EQ(std::stoi(row.substr(1, 3)), v);
        EXPECT_EQ(std::stoi(row.substr(7, 2), nullptr, 16), v);
        // Column 15 is the blank between the two binary nibbles, so they are cut out separately
        // and joined before conversion.
        EXPECT_EQ(std::stoi(row.substr(11, 4) + row.substr(16, 4), nullptr, 2), v);
        const std::string high = row.substr(22, 16);
        const std::string low = row.substr(39, 16);
        EXPECT_EQ(15 - static_cast<int>(high.find_first_not_of('-')), v >> 4) << v;
        EXPECT_EQ(15 - static_cast<int>(low.find_first_not_of('-')), v & 15) << v;
    }
}

// A std::tm counts years from 1900, months from 0 and weekdays from Sunday = 0, so March is 2 and
// Monday is 1. Nothing here normalises the structure, so the weekday has to be set by hand.
std::tm Monday5March2012At090703() {
    std::tm t{};
    t.tm_year = 2012 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 1;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}

TEST(DateTimeStamp, ReadsYearMonthDayWeekdayAndTimeWithPrefixAndSuffix) {
    const std::tm t = Monday5March2012At090703();
    EXPECT_STREQ(DateTimeStampTextAt(t, nullptr, nullptr), "2012-MAR-05-MON @09:07:03");
    EXPECT_STREQ(DateTimeStampTextAt(t, "Stored ", " by Kelvane"),
                 "Stored 2012-MAR-05-MON @09:07:03 by Kelvane");
    // Empty texts and null pointers for prefix and suffix give the same bare stamp.
    EXPECT_STREQ(DateTimeStampTextAt(t, "", ""), "2012-MAR-05-MON @09:07:03");

    // This takes the last month and the first weekday, the two ends of the name ranges. 31
    // December 2012 was in fact a Monday; the expected SUN shows that the weekday comes from
    // tm_wday and is not worked out from the date.
    std::tm december = t;
    december.tm_mon = 11;
    december.tm_mday = 31;
    december.tm_wday = 0;
    december.tm_hour = 23;
    december.tm_min = 59;
    december.tm_sec = 59;
    EXPECT_STREQ(DateTimeStampTextAt(december, nullptr, nullptr), "2012-DEC-31-SUN @23:59:59");
}

// Month and weekday names produced by strftime would follow the locale, for instance MÄR for March
// in German. The stamp must not change with it.
TEST(DateTimeStamp, NamesStayEnglishWhateverTheLocale) {
    // Only locales that exist on the machine can be tried; the C locale is always there.
    const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "C"};
    for (const char* name : locales) {
        // A null result means the locale is not installed and the current one is unchanged, so the
        // round would prove nothing new.
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        EXPECT_STREQ(DateTimeStampTextAt(Monday5March2012At090703(), nullptr, nullptr),
                     "2012-MAR-05-MON @09:07:03")
            << name;
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, "C");
}

TEST(DateTimeStamp, StampsOfTheClockHaveTheSameShape) {
    const std::string stamp = DateTimeStampText("<", ">");
    EXPECT_TRUE(
        std::regex_match(stamp, std::regex("<\\d{4}-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-"
                                           "\\d{2}-(SUN|MON|TUE|WED|THU|FRI|SAT) @\\d{2}:\\d{2}:\\d{2}>")))
        << stamp;
    // Twelve digits and the terminator need 13 bytes.
    char digits[13] = {};
    EXPECT_EQ(DateTimeDigitsText(digits), 12);
    EXPECT_TRUE(std::regex_match(digits, std::regex("\\d{12}"))) << digits;
    // The two calls read the clock separately, so the minutes may differ; the comparison covers
    // the year. The stamp's year starts at index 1, behind the "<" prefix.
    EXPECT_EQ(std::string(digits).substr(0, 4), stamp.substr(1, 4));
    EXPECT_EQ(DateTimeDigitsText(nullptr), 0);
}

TEST(DateTimeStamp, DigitsAreYearMonthDayHoursMinutes) {
    // The buffer is left uninitialised, so the comparison below also depends on the routine
    // writing the terminator.
    char digits[13];
    EXPECT_EQ(DateTimeDigitsTextAt(Monday5March2012At090703(), digits), 12);
    EXPECT_STREQ(digits, "201203050907");
    // A null buffer is accepted and reported as 0 digits written.
    EXPECT_EQ(DateTimeDigitsTextAt(Monday5March2012At090703(), nullptr), 0);
}

} // namespace
