// Text, path and file routines.
#include "runtime/CSRC_Utilities.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// A blank counts as a character, so " " is not empty. The last index of an empty or null text is
// -1, which a caller must rule out before using it as an index.
TEST(TextQueries, EmptinessAndLastIndexTreatNullAsEmpty) {
    EXPECT_EQ(IsNullOrEmptyStr(nullptr), 1);
    EXPECT_EQ(IsNullOrEmptyStr(""), 1);
    EXPECT_EQ(IsNullOrEmptyStr(" "), 0);
    EXPECT_EQ(StrHasChars(nullptr), 0);
    EXPECT_EQ(StrHasChars(""), 0);
    EXPECT_EQ(IsNonEmptyText("a"), 1);
    EXPECT_EQ(LastCharIndex(nullptr), -1);
    EXPECT_EQ(LastCharIndex(""), -1);
    EXPECT_EQ(LastCharIndex("abc"), 2);
}

// An editing routine applied to a 64-byte buffer that holds the input: the text left and the result.
struct EditCase {
    const char* what;
    // The lambdas bind the extra arguments, which gives routines with different signatures one
    // common form.
    std::function<int(char*)> edit;
    const char* input;
    const char* expectedText;
    // The meaning depends on the routine: the new length for deleting, trimming and padding, and a
    // status or position for inserting and cutting.
    int expectedResult;
};

void RunEditCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        // Input and inserted text together must stay under 64 characters, as neither strcpy nor
        // the edit is told the size of the buffer.
        char buffer[64] = {};
        std::strcpy(buffer, c.input);
        // The edit runs inside this check, so the text must be compared after it.
        EXPECT_EQ(c.edit(buffer), c.expectedResult) << c.what;
        EXPECT_STREQ(buffer, c.expectedText) << c.what;
    }
}

// Deleting more characters than there are stops at the empty text. InsertStrAt accepts the
// position equal to the length, which appends, and returns -2 one further on. InsertCharAt returns
// the position, here 3, not the new length of 6. TruncateAtSubStr returns 1 whether or not the
// sub-text occurs, so its result does not tell whether something was cut; a null sub-text gives
// -2.
TEST(TextEditing, DeletingTrimmingAndPaddingInPlaceReturnTheNewLength) {
    RunEditCases({
        {"delete 2 leading", [](char* t) { return DeleteLeadingChars(t, 2); }, "abcdef", "cdef", 4},
        {"delete more leading than there are", [](char* t) { return DeleteLeadingChars(t, 9); }, "abc", "",
         0},
        {"delete 0 leading", [](char* t) { return DeleteLeadingChars(t, 0); }, "abc", "abc", 3},
        {"delete 2 trailing", [](char* t) { return DeleteTrailingChars(t, 2); }, "abcdef", "abcd", 4},
        {"delete trailing stops at empty", [](char* t) { return DeleteTrailingChars(t, 7); }, "abc", "", 0},
        {"trailing blanks of every kind", [](char* t) { return TrimTrailingBlanks(t); }, " a b \t\r\n",
         " a b", 4},
        {"only blanks", [](char* t) { return TrimTrailingBlanks(t); }, "   ", "", 0},
        {"trim both ends", [](char* t) { return TrimBlanks(t); }, " \t a b \n", "a b", 3},
        {"trim nothing to trim", [](char* t) { return TrimBlanks(t); }, "ab", "ab", 2},
        {"trim all blanks", [](char* t) { return TrimBlanks(t); }, " \t ", "", 0},
        {"pad right-justifies", [](char* t) { return PadStrLeft(t, 5, '0'); }, "42", "00042", 5},
        {"pad leaves a wider text", [](char* t) { return PadStrLeft(t, 2, ' '); }, "1234", "1234", 4},
        {"insert in the middle", [](char* t) { return InsertStrAt(t, 2, "XY"); }, "abcd", "abXYcd", 1},
        {"insert at the end", [](char* t) { return InsertStrAt(t, 4, "!"); }, "abcd", "abcd!", 1},
        {"insert beyond the end", [](char* t) { return InsertStrAt(t, 5, "!"); }, "abcd", "abcd", -2},
        {"insert no text", [](char* t) { return InsertStrAt(t, 1, nullptr); }, "abcd", "abcd", 1},
        {"insert a character", [](char* t) { return InsertCharAt('.', t, 3); }, "12345", "123.45", 3},
        {"insert a character at a negative position", [](char* t) { return InsertCharAt('.', t, -1); }, "12",
         "12", -2},
        {"cut at a sub-text", [](char* t) { return TruncateAtSubStr(t, "=="); }, "key==value", "key", 1},
        {"cut at an absent sub-text", [](char* t) { return TruncateAtSubStr(t, "#"); }, "key", "key", 1},
        {"cut with no sub-text", [](char* t) { return TruncateAtSubStr(t, nullptr); }, "key", "key", -2},
    });
}

// At the limit the text comes back untouched with its full length, even if it is all blanks; one
// character less and it is trimmed as usual. The returned length is therefore no proof that the
// ends are free of blanks.
TEST(TextEditing, TrimBlanksLeavesATextOf32000CharactersAlone) {
    std::string huge(K_TRIM_BLANKS_LIMIT, ' ');
    EXPECT_EQ(TrimBlanks(huge.data()), K_TRIM_BLANKS_LIMIT);
    EXPECT_EQ(huge.front(), ' ');
    std::string almost(K_TRIM_BLANKS_LIMIT - 1, ' ');
    EXPECT_EQ(TrimBlanks(almost.data()), 0);
}

// The arguments are destination, source and the largest number of characters. The terminator comes
// on top, so the destination needs one byte more than that number.
TEST(TextCopying, LimitedCopyIsOverlapSafeAndTerminates) {
    char buffer[32] = "0123456789";
    // The destination starts inside the source. A plain copy from the front would read characters
    // it had already overwritten and leave "0101010".
    EXPECT_EQ(CopyStrLimited(buffer + 2, buffer, 5), 5); // forward overlap
    EXPECT_STREQ(buffer, "0101234");
    char other[32] = "abcdef";
    // The limit of 10 exceeds the four characters left, so copying ends at the terminator and the
    // result is the number really copied.
    EXPECT_EQ(CopyStrLimited(other, other + 2, 10), 4); // backward overlap
    EXPECT_STREQ(other, "cdef");
    // A null source still writes a terminator, so the destination never keeps its old text.
    EXPECT_EQ(CopyStrLimited(other, nullptr, 3), 0);
    EXPECT_STREQ(other, "");

    char joined[32];
    // The returned pointer stands on the terminator, so a second copy to that place appends
    // without searching for the end again.
    char* end = CopyStrReturnEnd(joined, "COM");
    EXPECT_EQ(end, joined + 3);
    CopyStrReturnEnd(end, " 7");
    EXPECT_STREQ(joined, "COM 7");
}

TEST(TextCopying, ReversingTextsAndByteRanges) {
    char text[] = "abc";
    EXPECT_STREQ(ReverseStr(text), "cba");
    char single[] = "a";
    EXPECT_STREQ(ReverseStr(single), "a");
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    // Both bounds are inclusive: indices 1 to 3 hold 2, 3, 4 and become 4, 3, 2, while the outer
    // bytes stay.
    ReverseByteRange(bytes, 1, 3);
    EXPECT_EQ(std::string(bytes, bytes + 5), std::string({1, 4, 3, 2, 5}));
}

// In these routines -2 means not found or not searchable. A caller must test for it, since 0 is a
// valid position.
TEST(TextSearch, SubTextsAndCharactersAreFoundWithTheirBoundsAndCaseRules) {
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    // The needle starts exactly at the scan limit, so a search that stops there cannot see it
    // although the text contains it.
    const std::string beyondLimit = std::string(K_TEXT_SCAN_LIMIT, '.') + "needle";
    // For FindCharInStr, L searches forward and R backward, in either letter case. With R, a start
    // of 0 or one beyond the text means the end, so "a.b.c" gives 3; a start of 2 searches back
    // from there and gives 1. Another direction letter finds nothing.
    const Case cases[] = {
        {"sub-text at the start", FindSubStr(0, "ELBOW ELBOW", "ELBOW"), 0},
        {"sub-text after start", FindSubStr(1, "ELBOW ELBOW", "ELBOW"), 6},
        {"case counts", FindSubStr(0, "Elbow", "ELBOW"), -2},
        {"start beyond the text", FindSubStr(12, "ELBOW ELBOW", "E"), -2},
        {"no text", FindSubStr(0, nullptr, "E"), -2},
        {"past 2051 characters nothing is found", FindSubStr(0, beyondLimit.c_str(), "needle"), -2},
        {"case ignored", FindSubStrNoCase(0, "Hand Wrist", "WRIST"), 5},
        {"forward character", FindCharInStr(0, "a.b.c", '.', 'L', 0), 1},
        {"forward from start", FindCharInStr(2, "a.b.c", '.', 'l', 0), 3},
        {"backward from the end", FindCharInStr(0, "a.b.c", '.', 'R', 0), 3},
        {"backward from start", FindCharInStr(2, "a.b.c", '.', 'r', 0), 1},
        {"backward with start beyond the text", FindCharInStr(99, "a.b.c", '.', 'R', 0), 3},
        {"character case ignored", FindCharInStr(0, "abC", 'c', 'L', 1), 2},
        {"character case counts", FindCharInStr(0, "abC", 'c', 'L', 0), -2},
        {"unknown direction", FindCharInStr(0, "abc", 'a', 'X', 0), -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

// The index returned is that of the first occurrence that counts. In "$ab ab $ab" the ones at 1
// and 8 stand behind '$' and are skipped, which leaves index 4 and a count of 1.
TEST(TextSearch, CountedSearchSkipsOccurrencesBehindTheGivenCharacter) {
    struct Case {
        const char* what;
        const char* text;
        const char* sub;
        int preceding;
        int ignoreCase;
        int expectedIndex;
        int expectedCount;
    };
    const Case cases[] = {
        {"all occurrences", "ab ab ab", "ab", K_NO_PRECEDING_CHAR, 0, 0, 3},
        {"skip those behind '$'", "$ab ab $ab", "ab", '$', 0, 4, 1},
        {"case ignored", "AB ab", "ab", K_NO_PRECEDING_CHAR, 1, 0, 2},
        {"case counts", "AB ab", "ab", K_NO_PRECEDING_CHAR, 0, 3, 1},
        {"none", "xyz", "ab", K_NO_PRECEDING_CHAR, 0, -2, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the routine writes the count itself, also when it finds
        // nothing and the count must be 0.
        int count = -1;
        EXPECT_EQ(FindSubStrCounted(c.text, c.sub, c.preceding, &count, c.ignoreCase), c.expectedIndex)
            << c.what;
        EXPECT_EQ(count, c.expectedCount) << c.what;
    }
}

TEST(TextSearch, ArraysAndTablesGiveTheFirstMatchingIndex) {
    const int values[] = {4, 7, 7, 9};
    EXPECT_EQ(FindIntInArray(7, values, 4), 1);
    // The 9 stands at index 3, outside the three entries the call allows, so it must not be found.
    EXPECT_EQ(FindIntInArray(9, values, 3), -2);
    // A null entry ends the search even when the given size reaches further, so entries behind it
    // cannot be found.
    const char* const table[] = {"DEMO", "PLACE_SHORTCUT", nullptr, "FULL_SCREEN_MODE"};
    EXPECT_EQ(FindStrInTable("place_shortcut", table, 4, 1), 1);
    EXPECT_EQ(FindStrInTable("place_shortcut", table, 4, 0), -2);
    EXPECT_EQ(FindStrInTable("FULL_SCREEN_MODE", table, 4, 1), -2); // the null entry ends the table
    // Entries must match in full; "DEMO" being the start of the text is not enough.
    EXPECT_EQ(FindStrInTable("DEMOX", table, 4, 1), -2);
}

// The results are exactly -1, 0 or 1, and null sorts before a text. CompareTrimmedNoCase also
// gives 0 when the first text, once trimmed, is merely the start of the second: "abc" equals
// "ABCD" here, though qstricmp gives -1. It must not be used where full equality is needed.
TEST(TextCompare, CaseInsensitiveComparesOrderNullFirst) {
    struct Case {
        const char* a;
        const char* b;
        int stricmp;
        int trimmed;
    };
    const Case cases[] = {
        {"abc", "ABC", 0, 0},        {"abd", "ABC", 1, 1},   {"ABC", "abd", -1, -1},
        {"  abc \t", "ABCD", -1, 0}, {"abc", "abcd", -1, 0}, {" x ", "x", -1, 0},
        {nullptr, "a", -1, -1},      {"a", nullptr, 1, 1},   {nullptr, nullptr, 0, 0},
    };
    // The rows with a null pointer make qstricmp write to stderr, so the capture spans the whole
    // loop.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so the label puts a placeholder in
        // its place.
        const std::string label = std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)");
        EXPECT_EQ(qstricmp(c.a, c.b), c.stricmp) << label;
        EXPECT_EQ(CompareTrimmedNoCase(c.a, c.b), c.trimmed) << label;
    }
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    // The message is searched for, not compared whole, because several rows have a null argument
    // and may each add to the output.
    EXPECT_NE(diagnostic.find("Encountered null string pointer argument in function qstricmp!"),
              std::string::npos);
}

// The second argument limits the length, with -1 for the whole text, and the fourth tells whether
// the delimiter is kept in the output. The routine stops on the delimiter, so the caller must step
// over it before the next call; without that step the next field would read as empty.
TEST(ScanToDelimiter, TakesFieldsAndLeavesThePositionOnTheDelimiter) {
    const char* line = "12,ab;;x";
    char out[64];
    int position = 0;
    EXPECT_EQ(ScanToDelimiter(&position, -1, line, 0, ",;", out), 1);
    EXPECT_STREQ(out, "12");
    EXPECT_EQ(position, 2);
    ++position;
    // Keeping the delimiter changes the output to "ab;" but not the position, which still stands
    // on the ';' at 5.
    EXPECT_EQ(ScanToDelimiter(&position, -1, line, 1, ",;", out), 1);
    EXPECT_STREQ(out, "ab;");
    EXPECT_EQ(position, 5);
    ++position;
    // An empty field and the end of the text both give -2. The position tells them apart: 6 is
    // still inside the line, 8 is its length.
    EXPECT_EQ(ScanToDelimiter(&position, -1, line, 0, ",;", out), -2); // an empty field
    EXPECT_STREQ(out, "");
    EXPECT_EQ(position, 6);
    ++position;
    // Without an output buffer the field is skipped, but the position moves on as usual.
    EXPECT_EQ(ScanToDelimiter(&position, -1, line, 0, ",;", nullptr), 1);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(ScanToDelimiter(&position, -1, line, 0, ",;", out), -2); // at the end

    position = 0;
    // The length of 1 ends the field after "1" although no delimiter stands there.
    EXPECT_EQ(ScanToDelimiter(&position, 1, line, 0, ",;", out), 1); // a length shorter than the text
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(position, 1);
}

// IsIntegerText checks the form and ParseDecInt16 also the range, so 32768 is an integer text that
// does not parse. The accepted range is symmetric: -32768 is refused although a short could hold
// it. Blanks around the number are accepted, but not between sign and digits.
TEST(NumberTexts, DecimalIntegersAndDigitRuns) {
    struct Case {
        const char* text;
        int isInteger;
        int parses;
        short value;
    };
    const Case cases[] = {
        {"123", 1, 1, 123},       {"  -42  ", 1, 1, -42},
        {"+7", 1, 1, 7},          {"32767", 1, 1, 32767},
        {"-32767", 1, 1, -32767}, {"32768", 1, 0, 0},
        {"-32768", 1, 0, 0},      {"99999999999999999999", 1, 0, 0},
        {"- 5", 0, 0, 0},         {"1 2", 0, 0, 0},
        {"12a", 0, 0, 0},         {"", 0, 0, 0},
        {"+", 0, 0, 0},           {"   ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerText(c.text, 0, -1), c.isInteger) << c.text;
        short value = 0;
        EXPECT_EQ(ParseDecInt16(&value, c.text), c.parses) << c.text;
        // The value is compared after a successful parse alone, so the 0 in the other rows is just
        // a filler.
        if (c.parses) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Indices 2 to 5 cover " 12 "; index 6 adds the 'c' and the range is no longer a number.
    EXPECT_EQ(IsIntegerText("ab 12 cd", 2, 5), 1); // end is inclusive
    EXPECT_EQ(IsIntegerText("ab 12 cd", 2, 6), 0);
    // With a null target the routine works as a pure check.
    EXPECT_EQ(ParseDecInt16(nullptr, "5"), 1);

    EXPECT_EQ(IsDecimalDigits("0123"), 1);
    EXPECT_EQ(IsDecimalDigits(""), 0);
    EXPECT_EQ(IsDecimalDigits("12 "), 0);
    EXPECT_EQ(IsHexDigits("09afAF"), 1);
    EXPECT_EQ(IsHexDigits("0g"), 0);
}

// HexPairToByte looks at the first two characters and ignores what follows. A short text or a
// character that is no hex digit gives -1, which cannot be mistaken for a byte value.
TEST(NumberTexts, HexadecimalDigitsPairsAndPrefixes) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(IsHexDigitChar('G'), 0);
    EXPECT_EQ(HexPairToByte("A5zz"), 0xA5);
    EXPECT_EQ(HexPairToByte("A"), -1);
    EXPECT_EQ(HexPairToByte("xA"), -1);

    // The prefixed and unprefixed parsers exclude each other: no row succeeds with both, so one
    // value field serves for both.
    struct Case {
        const char* text;
        int countOnly;
        bool hasPrefix;
        int prefixed; // ParseHexPrefixed result
        int word;     // ParseHexWord result
        int value;    // value of whichever parse succeeds
    };
    // CountHexDigitsOnly accepts blanks at both ends, while ParseHexWord accepts them only behind
    // the digits. Five digits exceed 16 bits, so "12345" is counted but not parsed, and "X12345"
    // has a prefix but no valid value. A prefix with no digit behind it, as in "0x", does not
    // count as one.
    const Case cases[] = {
        {"  1F  ", 2, false, 0, 0, 0}, {"1F  ", 2, false, 0, 1, 0x1F},
        {"0x1F", 0, true, 1, 0, 0x1F}, {" $ffff ", 0, true, 1, 0, 0xFFFF},
        {"X12345", 0, true, 0, 0, 0},  {"0x12 34", 0, true, 0, 0, 0},
        {"12345", 5, false, 0, 0, 0},  {"0x", 0, false, 0, 0, 0},
        {"1 2", 0, false, 0, 0, 0},    {"", 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountHexDigitsOnly(c.text), c.countOnly) << c.text;
        EXPECT_EQ(SkipHexPrefix(c.text) != nullptr, c.hasPrefix) << c.text;
        int prefixed = -1;
        EXPECT_EQ(ParseHexPrefixed(&prefixed, c.text), c.prefixed) << c.text;
        int word = -1;
        EXPECT_EQ(ParseHexWord(&word, c.text), c.word) << c.text;
        if (c.prefixed) {
            EXPECT_EQ(prefixed, c.value) << c.text;
        }
        if (c.word) {
            EXPECT_EQ(word, c.value) << c.text;
        }
    }
    const char* text = "  0x1F";
    // The result points into the caller's own text, behind the blanks and the prefix, so it is
    // valid only as long as that text.
    EXPECT_EQ(SkipHexPrefix(text), text + 4);
}

// In "  0012AB rest" the first run is 0012AB, its last two digits give 0xAB, and the text is cut
// right behind the run. The buffer changes on failure too: "  zz" gives -1 and keeps just its
// blanks.
TEST(NumberTexts, HexTextLowByteTakesTheLastTwoDigitsOfTheFirstRunAndCutsBehindIt) {
    struct Case {
        const char* input;
        int expected;
        const char* left;
    };
    const Case cases[] = {
        {"  0012AB rest", 0xAB, "  0012AB"},
        {"7", 7, "7"},
        {" 000", 0, " 000"},
        {"  zz", -1, "  "},
        {"00c", 0x0C, "00c"},
    };
    for (const Case& c : cases) {
        // The routine writes a terminator into its argument, so each input needs a writable copy;
        // a string literal must not be passed.
        char buffer[32];
        std::strcpy(buffer, c.input);
        EXPECT_EQ(HexTextLowByte(buffer), c.expected) << c.input;
        EXPECT_STREQ(buffer, c.left) << c.input;
    }
}

// Blanks around the path are dropped, and the last backslash, slash or colon ends the directory
// part and stays in it. A directory part of one character is given up, so "\file" yields an empty
// text.
TEST(Paths, DirectoryPartAndExtensionAcceptAnyLengthAndBothSeparators) {
    struct DirCase {
        const char* path;
        const char* expected;
    };
    const DirCase dirs[] = {
        {"  C:\\Kelvane\\SetUps\\arm.fsgf  ", "C:\\Kelvane\\SetUps\\"},
        {"/home/user/file.txt", "/home/user/"},
        {"C:file", "C:"},
        {"\\file", ""}, // fewer than 2 characters left
        {"file.txt", ""},
        {"", ""},
    };
    for (const DirCase& c : dirs)
        EXPECT_EQ(PathDirectoryPart(c.path), c.expected) << c.path;
    std::string deep;
    // Seven characters are added per round, so the loop ends at 4004, long enough to show up a
    // fixed path buffer.
    while (deep.size() < 4000)
        deep += "/folder";
    EXPECT_EQ(PathDirectoryPart((deep + "/name.set").c_str()), deep + "/");

    struct ExtCase {
        const char* name;
        int expected;
        const char* extension;
    };
    // The result is the extension's length, 0 when there is none and -1 when the name ends in a
    // dot. A dot in a folder name does not count: "/dir.d/name" has no extension.
    const ExtCase exts[] = {
        {"settings.fsgf", 4, "fsgf"}, {"archive.tar.gz", 2, "gz"}, {"name.", -1, ""},
        {"C:\\dir.d\\name", 0, ""},   {"/dir.d/name", 0, ""},      {"noext", 0, ""},
    };
    for (const ExtCase& c : exts) {
        // The old content must be replaced even when there is no extension, so a caller never sees
        // the one from an earlier file.
        std::string extension = "stale";
        EXPECT_EQ(GetFileExtensionText(c.name, &extension), c.expected) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
        EXPECT_EQ(GetFileExtensionText(c.name, nullptr), c.expected) << c.name;
    }
    const std::string longName = deep + "/data." + std::string(300, 'x');
    EXPECT_EQ(GetFileExtensionText(longName.c_str(), nullptr), 300);
}

TEST(Files, DiskFileExistsOnlyForFiles) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string file = folder + "/present.txt";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is looked up.
    std::ofstream(file) << "x";
    EXPECT_EQ(DiskFileExists(file.c_str()), 1);
    EXPECT_EQ(DiskFileExists((folder + "/absent.txt").c_str()), 0);
    // A folder exists on disk but is reported as 0.
    EXPECT_EQ(DiskFileExists(folder.c_str()), 0);
    EXPECT_EQ(DiskFileExists(""), 0);
}

// tmpfile opens in binary mode, so "\r\n" reaches the reader unchanged. The rewind is required
// between writing and reading the same stream. The caller must close the file, which also deletes
// it.
std::FILE* FileWith(const std::string& contents) {
    std::FILE* file = std::tmpfile();
    std::fputs(contents.c_str(), file);
    std::rewind(file);
    return file;
}

// The result is the index of the text within the trimmed line: BUTTON starts at 11 in "OPBTN_Back
// BUTTON". Reading goes on from the current file position, so repeated calls step through the
// matching lines.
TEST(Files, FindLineInFileFindsTheTrimmedLineThatEndsWithTheTextOnce) {
    const std::string contents = "[Header]\r\n"
                                 "  first = BUTTON BUTTON\n"  // twice: skipped
                                 "BUTTON first\n"             // does not end with it: skipped
                                 "   OPBTN_Back BUTTON  \r\n" // found
                                 "last BUTTON\n";
    std::FILE* file = FileWith(contents);
    char line[64];
    EXPECT_EQ(FindLineInFile("BUTTON", file, line, sizeof line), 11);
    EXPECT_STREQ(line, "OPBTN_Back BUTTON");
    EXPECT_EQ(FindLineInFile("BUTTON", file, line, sizeof line), 5);
    EXPECT_STREQ(line, "last BUTTON");
    EXPECT_EQ(FindLineInFile("BUTTON", file, line, sizeof line), -2); // end of file
    // The last search ran to the end of the file; rewind goes back to the start and clears the
    // end-of-file state.
    std::rewind(file);
    EXPECT_EQ(FindLineInFile("", file, line, sizeof line), -2);
    // BUTTON has six characters, so the buffer must have at least 12 bytes. The refused calls must
    // not move the file position, because the next call finds the same line without another
    // rewind.
    EXPECT_EQ(FindLineInFile("BUTTON", file, line, 11), -2); // smaller than twice the text
    // The line is longer than this buffer, yet the index still refers to the whole trimmed line.
    EXPECT_EQ(FindLineInFile("BUTTON", file, line, 12), 11);
    std::fclose(file);

    // The last line must be found even without a newline behind it.
    std::FILE* noNewline = FileWith("a\nthe end");
    EXPECT_EQ(FindLineInFile("end", noNewline, line, sizeof line), 4);
    std::fclose(noNewline);
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each filled cell is followed by one blank and each row by a newline. Row 0 skips the cell that
// was never set, and row 1 leaves an empty line, so line numbers in the file still match grid
// rows.
TEST(Files, AStringGridIsWrittenWithEveryRowIncludingTheLast) {
    QTemporaryDir dir;
    const std::string name = dir.path().toStdString() + "/Diag1GridContents.txt";
    // A QTableWidget needs a running QApplication object, so the test program must have created
    // one before this test.
    QTableWidget grid(3, 3);
    // The grid takes ownership of its items and deletes them, so they must not be deleted here.
    grid.setItem(0, 0, new QTableWidgetItem("Addr"));
    grid.setItem(0, 2, new QTableWidgetItem("Value"));
    grid.setItem(1, 1, new QTableWidgetItem("")); // empty cells are left out
    grid.setItem(2, 0, new QTableWidgetItem("0x130"));
    grid.setItem(2, 1, new QTableWidgetItem("22"));
    EXPECT_EQ(WriteStringGridToFile(name.c_str(), &grid), 1);
    EXPECT_EQ(ReadFile(name), "Addr Value \n\n0x130 22 \n");

    // A null grid, an empty name and a file that cannot be created are all reported as -2.
    EXPECT_EQ(WriteStringGridToFile(name.c_str(), nullptr), -2);
    EXPECT_EQ(WriteStringGridToFile("", &grid), -2);
    EXPECT_EQ(WriteStringGridToFile((dir.path().toStdString() + "/no/such/folder.txt").c_str(), &grid), -2);
    EXPECT_EQ(PauseDiagGrid1Stub(), 1);
    EXPECT_EQ(PauseDiagGrid2Stub(), 1);
}

} // namespace
