/*
 * Searches, edits, compares and parses NUL-terminated texts, with path, file and grid helpers
 * built on the same rules. The edits work in the caller's own buffer and cannot check its size, so
 * enough room is the caller's duty. Index searches for a substring go through MatchesAt and
 * SameChar, and the hexadecimal routines all rest on HexDigitValue, so a change there reaches many
 * callers. Nothing is remembered between calls: progress lives in what the caller passes, such as
 * the position given to ScanToDelimiter or the read position of the file given to FindLineInFile.
 */
#include "runtime/CSRC_TextUtils.h"

#include <QTableWidget>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) {
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int Lower(int c) {
    return std::tolower(static_cast<unsigned char>(c));
}

// Both sides are reduced to 0..255 first, so a character stored as a negative char equals the same
// code passed as a positive int: -28 and 228 both become 228.
bool SameChar(int a, int b, bool ignoreCase) {
    a = static_cast<unsigned char>(a);
    b = static_cast<unsigned char>(b);
    return ignoreCase ? Lower(a) == Lower(b) : a == b;
}

// Does no bounds check of its own; callers make sure that at + subLength does not pass the end of
// the text.
bool MatchesAt(const char* text, int at, const char* sub, int subLength, bool ignoreCase) {
    for (int j = 0; j < subLength; ++j)
        if (!SameChar(text[at + j], sub[j], ignoreCase)) return false;
    return true;
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

int FindSub(int start, const char* text, const char* sub, bool ignoreCase) {
    if (text == nullptr || sub == nullptr || *sub == '\0' || start < 0) return -2;
    // Only the first 2051 characters are searched, and a match must lie wholly inside them. An
    // occurrence that begins at 2050 and is two characters long is not found.
    int length = static_cast<int>(strnlen(text, K_TEXT_SCAN_LIMIT));
    int subLength = static_cast<int>(std::strlen(sub));
    if (start >= length) return -2;
    for (int i = start; i + subLength <= length; ++i)
        if (MatchesAt(text, i, sub, subLength, ignoreCase)) return i;
    return -2;
}

} // namespace

int IsNullOrEmptyStr(const char* text) {
    return text == nullptr || *text == '\0' ? 1 : 0;
}

int StrHasChars(const char* text) {
    return text != nullptr && *text != '\0' ? 1 : 0;
}

int IsNonEmptyText(const char* text) {
    return StrHasChars(text);
}

int LastCharIndex(const char* text) {
    return text == nullptr ? -1 : static_cast<int>(std::strlen(text)) - 1;
}

int CopyStrLimited(char* destination, const char* source, int n) {
    if (destination == nullptr) return 0;
    if (source == nullptr || n <= 0) {
        *destination = '\0';
        return 0;
    }
    // strnlen stops after n characters, so the source need not be terminated within them. The
    // destination needs n + 1 bytes, because the terminator comes on top of the count.
    size_t count = strnlen(source, static_cast<size_t>(n));
    std::memmove(destination, source, count);
    destination[count] = '\0';
    return static_cast<int>(count);
}

// The returned address is where the next copy can start, so several pieces can be joined without
// measuring the text again. A null source writes an empty text.
char* CopyStrReturnEnd(char* destination, const char* source) {
    if (destination == nullptr) return nullptr;
    size_t length = source == nullptr ? 0 : std::strlen(source);
    if (length > 0) std::memmove(destination, source, length);
    destination[length] = '\0';
    return destination + length;
}

int DeleteLeadingChars(char* text, int n) {
    if (text == nullptr) return 0;
    int length = static_cast<int>(std::strlen(text));
    if (n <= 0) return length;
    if (n >= length) {
        *text = '\0';
        return 0;
    }
    // The + 1 moves the terminator along with the rest: deleting 2 from "abcde" moves the 4 bytes
    // of "cde" and its NUL, and 3 is returned.
    std::memmove(text, text + n, static_cast<size_t>(length - n + 1));
    return length - n;
}

int DeleteTrailingChars(char* text, int n) {
    if (text == nullptr) return 0;
    int length = static_cast<int>(std::strlen(text));
    if (n <= 0) return length;
    length = std::max(0, length - n);
    text[length] = '\0';
    return length;
}

int TrimTrailingBlanks(char* text) {
    if (text == nullptr) return 0;
    int length = static_cast<int>(std::strlen(text));
    int end = length;
    // At most 2051 blanks are removed in one call; a longer run of trailing blanks keeps its
    // remainder.
    while (end > 0 && length - end < K_TEXT_SCAN_LIMIT && IsBlank(text[end - 1]))
        --end;
    text[end] = '\0';
    return end;
}

int TrimBlanks(char* text) {
    if (text == nullptr) return 0;
    int length = static_cast<int>(strnlen(text, K_TRIM_BLANKS_LIMIT));
    // The returned limit means the text was left untouched, not that it was trimmed to that
    // length.
    if (length >= K_TRIM_BLANKS_LIMIT) return K_TRIM_BLANKS_LIMIT;
    int begin = 0;
    while (begin < length && IsBlank(text[begin]))
        ++begin;
    int end = length;
    // Stopping at begin keeps a text of blanks alone from being trimmed past its start; it becomes
    // empty and 0 is returned.
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    std::memmove(text, text + begin, static_cast<size_t>(end - begin));
    text[end - begin] = '\0';
    return end - begin;
}

int PadStrLeft(char* text, int width, char fill) {
    if (text == nullptr) return 0;
    int length = static_cast<int>(std::strlen(text));
    if (length >= width) return length;
    int shift = width - length;
    // The text moves right before the gap is filled, as filling first would overwrite it. With
    // "42", width 5 and fill '0', shift is 3, three bytes move including the terminator, and the
    // result is "00042".
    std::memmove(text + shift, text, static_cast<size_t>(length + 1));
    std::memset(text, fill, static_cast<size_t>(shift));
    return width;
}

int InsertStrAt(char* text, int position, const char* insert) {
    if (text == nullptr) return -2;
    if (insert == nullptr) return 1;
    int length = static_cast<int>(std::strlen(text));
    if (position < 0 || position > length) return -2;
    std::string copy(insert); // the insert may lie inside the text
    // Opens the gap and carries the terminator along. A position equal to the length moves the
    // terminator alone, which makes the insert an append.
    std::memmove(text + position + copy.size(), text + position, static_cast<size_t>(length - position + 1));
    std::memcpy(text + position, copy.data(), copy.size());
    return 1;
}

int InsertCharAt(char c, char* text, int position) {
    if (text == nullptr || position < 0) return -2;
    int length = static_cast<int>(std::strlen(text));
    if (position > length) return -2;
    std::memmove(text + position + 1, text + position, static_cast<size_t>(length - position + 1));
    text[position] = c;
    return position;
}

char* ReverseStr(char* text) {
    if (text != nullptr) std::reverse(text, text + std::strlen(text));
    return text;
}

void ReverseByteRange(unsigned char* buffer, int start, int n) {
    if (buffer == nullptr || start < 0 || n < 2) return;
    std::reverse(buffer + start, buffer + start + n);
}

// The result 1 does not tell whether anything was cut: a text without sub, or an empty sub, also
// gives 1 and stays as it was.
int TruncateAtSubStr(char* text, const char* sub) {
    if (text == nullptr || sub == nullptr) return -2;
    if (*sub == '\0') return 1;
    char* at = std::strstr(text, sub);
    if (at != nullptr) *at = '\0';
    return 1;
}

int FindSubStr(int start, const char* text, const char* sub) {
    return FindSub(start, text, sub, false);
}

int FindSubStrNoCase(int start, const char* text, const char* sub) {
    return FindSub(start, text, sub, true);
}

int FindSubStrCounted(const char* text, const char* sub, int precedingChar, int* count, int ignoreCase) {
    if (count != nullptr) *count = 0;
    if (text == nullptr || sub == nullptr || *sub == '\0') return -2;
    bool noCase = ignoreCase == 1;
    int length = static_cast<int>(std::strlen(text));
    int subLength = static_cast<int>(std::strlen(sub));
    int first = -2;
    int found = 0;
    // The step depends on the outcome: a counted match is skipped whole, while a mismatch or a
    // rejected match advances by one. So "aa" in "aaaa" counts 2, and "ab" in "xab ab" with
    // preceding 'x' rejects index 1 and returns 4 with a count of 1.
    for (int i = 0; i + subLength <= length;) {
        if (!MatchesAt(text, i, sub, subLength, noCase)) {
            ++i;
            continue;
        }
        // The constant is tested before SameChar, which would reduce it to an ordinary byte value.
        // A match at index 0 has nothing before it and is therefore accepted.
        if (precedingChar != K_NO_PRECEDING_CHAR && i > 0 && SameChar(text[i - 1], precedingChar, noCase)) {
            ++i;
            continue;
        }
        if (first < 0) first = i;
        ++found;
        i += subLength;
    }
    if (count != nullptr) *count = found;
    return first;
}

int FindCharInStr(int start, const char* text, int c, int direction, int ignoreCase) {
    if (text == nullptr) return -2;
    bool noCase = ignoreCase == 1;
    int length = static_cast<int>(std::strlen(text));
    if (direction == 'L' || direction == 'l') {
        for (int i = std::max(start, 0); i < length; ++i)
            if (SameChar(text[i], c, noCase)) return i;
        return -2;
    }
    if (direction == 'R' || direction == 'r') {
        // A start of 0, or one at or beyond the length, begins at the last character. A backward
        // search thus cannot be limited to index 0 alone. For an empty text i starts at -1 and the
        // loop does not run.
        for (int i = (start > 0 && start < length) ? start : length - 1; i >= 0; --i)
            if (SameChar(text[i], c, noCase)) return i;
        return -2;
    }
    return -2;
}

int FindIntInArray(int value, const int* array, int n) {
    if (array == nullptr) return -2;
    for (int i = 0; i < n; ++i)
        if (array[i] == value) return i;
    return -2;
}

int FindStrInTable(const char* text, const char* const* table, int n, int ignoreCase) {
    if (text == nullptr || table == nullptr) return -2;
    for (int i = 0; i < n && table[i] != nullptr; ++i) {
        bool equal = true;
        // The terminator takes part in the comparison, so no length check is needed: "ab" against
        // "abc" differs at index 2, where NUL meets 'c', and reading stops before either text is
        // overrun.
        for (int j = 0;; ++j) {
            if (!SameChar(text[j], table[i][j], ignoreCase == 1)) {
                equal = false;
                break;
            }
            if (text[j] == '\0') break;
        }
        if (equal) return i;
    }
    return -2;
}

// Orders by the lower-cased byte values 0..255. Texts that agree in their first 2051 characters
// count as equal, whatever follows. A null argument is reported on stderr, and two nulls are
// equal.
int qstricmp(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        std::fprintf(stderr, "Encountered null string pointer argument in function qstricmp!\n");
        if (a == b) return 0;
        return a == nullptr ? -1 : 1;
    }
    for (int i = 0; i < K_TEXT_SCAN_LIMIT; ++i) {
        int ca = Lower(a[i]);
        int cb = Lower(b[i]);
        if (ca != cb) return ca > cb ? 1 : -1;
        if (ca == 0) return 0;
    }
    return 0;
}

int CompareTrimmedNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        if (a == b) return 0;
        return a == nullptr ? -1 : 1;
    }
    while (IsBlank(*a))
        ++a;
    while (IsBlank(*b))
        ++b;
    size_t lengthA = std::strlen(a);
    size_t lengthB = std::strlen(b);
    while (lengthA > 0 && IsBlank(a[lengthA - 1]))
        --lengthA;
    while (lengthB > 0 && IsBlank(b[lengthB - 1]))
        --lengthB;
    // Compares just the shared length and ignores what the longer text has left, so " ab " equals
    // "ABC", and an empty or blank text equals any non-null text. This suits abbreviations but is
    // no ordering to sort by.
    for (size_t i = 0; i < lengthA && i < lengthB; ++i) {
        int ca = Lower(a[i]);
        int cb = Lower(b[i]);
        if (ca != cb) return ca > cb ? 1 : -1;
    }
    return 0;
}

int ScanToDelimiter(int* position, int length, const char* text, int keepDelimiter, const char* delimiters,
                    char* out) {
    if (out != nullptr) *out = '\0';
    if (position == nullptr || text == nullptr) return -2;
    int textLength = static_cast<int>(std::strlen(text));
    int end = length < 0 ? textLength : std::min(length, textLength);
    int at = *position;
    if (at < 0 || at >= end) return -2;
    // strchr also finds the terminator of the delimiter list, but both uses test at < end first,
    // so the NUL of the text never gets here.
    auto isDelimiter = [&](char c) { return delimiters != nullptr && std::strchr(delimiters, c) != nullptr; };
    int taken = 0;
    // Up to 2051 characters are taken per call, and out needs one byte more for the terminator.
    // When the limit stops the scan, *position stands on the first character not taken, and the
    // next call goes on from there.
    while (at < end && taken < K_TEXT_SCAN_LIMIT && !isDelimiter(text[at])) {
        if (out != nullptr) out[taken] = text[at];
        ++taken;
        ++at;
    }
    // at is not advanced here, so the caller has to step over the delimiter before the next call.
    // From position 0 in "ab,cd" with ',' kept, out is "ab," and *position is 2; calling again
    // from 2 would take just ",".
    if (at < end && keepDelimiter == 1 && taken < K_TEXT_SCAN_LIMIT && isDelimiter(text[at])) {
        if (out != nullptr) out[taken] = text[at];
        ++taken;
    }
    if (out != nullptr) out[taken] = '\0';
    *position = at;
    return taken > 0 ? 1 : -2;
}

int IsIntegerText(const char* text, int start, int end) {
    if (text == nullptr || start < 0) return 0;
    int length = static_cast<int>(std::strlen(text));
    // An end beyond the text is pulled back to its last character. A start beyond it leaves no
    // digits to count, and the result is 0.
    int last = end < 0 ? length - 1 : std::min(end, length - 1);
    int i = start;
    while (i <= last && IsBlank(text[i]))
        ++i;
    if (i <= last && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    while (i <= last && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    while (i <= last && IsBlank(text[i]))
        ++i;
    // Digits must be present and the whole range used up: " -12 " passes, while "+", "- 5" and "1
    // 2" fail.
    return digits > 0 && i > last ? 1 : 0;
}

int IsDecimalDigits(const char* text) {
    if (IsNullOrEmptyStr(text)) return 0;
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

int IsHexDigits(const char* text) {
    if (IsNullOrEmptyStr(text)) return 0;
    for (; *text; ++text)
        if (!IsHexDigitChar(*text)) return 0;
    return 1;
}

int IsHexDigitChar(int c) {
    return HexDigitValue(c) >= 0 ? 1 : 0;
}

// NUL and negative char values give -1, which is what ends the digit loops of the callers at the
// end of a text.
int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int HexPairToByte(const char* text) {
    if (text == nullptr) return -1;
    int high = HexDigitValue(text[0]);
    // Returning here keeps text[1] from being read when the text is empty.
    if (high < 0) return -1;
    int low = HexDigitValue(text[1]);
    if (low < 0) return -1;
    return high * 16 + low;
}

int CountHexDigitsOnly(const char* text) {
    if (text == nullptr) return 0;
    while (IsBlank(*text))
        ++text;
    int digits = 0;
    while (IsHexDigitChar(*text)) {
        ++digits;
        ++text;
    }
    while (IsBlank(*text))
        ++text;
    // Anything but blanks after the digits voids the count: " 1A2 " gives 3, "1A G" gives 0.
    return *text == '\0' ? digits : 0;
}

int HexTextLowByte(char* text) {
    if (text == nullptr) return -1;
    int i = 0;
    while (IsBlank(text[i]))
        ++i;
    bool zeros = false;
    // Leading zeros are skipped but remembered, since they alone tell a zero value from a text
    // without digits.
    while (text[i] == '0') {
        zeros = true;
        ++i;
    }
    int runStart = i;
    while (IsHexDigitChar(text[i]))
        ++i;
    int runEnd = i;
    // Changes the caller's text by cutting it behind the digits. " 01A3 h" becomes " 01A3", and
    // its last two digits give 10 x 16 + 3 = 163.
    text[runEnd] = '\0';
    if (runEnd == runStart) return zeros ? 0 : -1;
    if (runEnd - runStart == 1) return HexDigitValue(text[runStart]);
    return HexDigitValue(text[runEnd - 2]) * 16 + HexDigitValue(text[runEnd - 1]);
}

// Returns a pointer into the given text, not a copy, placed behind "0x", "x" or "$" in either case
// of the letter. Blanks are tolerated anywhere among the digits, so "$12 34" is accepted here,
// though ParseHexPrefixed then refuses it because its digits must be in one run.
const char* SkipHexPrefix(const char* text) {
    if (text == nullptr) return nullptr;
    while (IsBlank(*text))
        ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    else if (text[0] == 'x' || text[0] == 'X' || text[0] == '$')
        text += 1;
    else
        return nullptr;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (IsHexDigitChar(*p))
            ++digits;
        else if (!IsBlank(*p))
            return nullptr;
    }
    return digits > 0 ? text : nullptr;
}

namespace {
// Up to four hexadecimal digits at text followed only by blanks.
int ParseHexDigitsThenBlanks(int* value, const char* text) {
    int result = 0;
    int digits = 0;
    while (IsHexDigitChar(*text)) {
        // Four digits keep the result within 65535. Leading zeros count too, so "00012" is
        // refused. On any refusal *value keeps its old content.
        if (++digits > 4) return 0;
        result = result * 16 + HexDigitValue(*text);
        ++text;
    }
    if (digits == 0) return 0;
    while (IsBlank(*text))
        ++text;
    if (*text != '\0') return 0;
    if (value != nullptr) *value = result;
    return 1;
}
} // namespace

int ParseHexPrefixed(int* value, const char* text) {
    const char* digits = SkipHexPrefix(text);
    return digits == nullptr ? 0 : ParseHexDigitsThenBlanks(value, digits);
}

int ParseHexWord(int* value, const char* text) {
    return text == nullptr ? 0 : ParseHexDigitsThenBlanks(value, text);
}

int ParseDecInt16(short* value, const char* text) {
    // This check comes first because strtoll would accept a number followed by other text; "12x"
    // is turned away here.
    if (IsIntegerText(text, 0, -1) != 1) return 0;
    errno = 0;
    long long parsed = std::strtoll(text, nullptr, 10);
    // The range is symmetric: "-32767" is accepted and "-32768" gives 0, with *value unchanged.
    if (errno == ERANGE || parsed < -32767 || parsed > 32767) return 0;
    if (value != nullptr) *value = static_cast<short>(parsed);
    return 1;
}

std::string PathDirectoryPart(const char* path) {
    if (path == nullptr) return {};
    std::string text(path);
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
    size_t cut = text.find_last_of("\\/:");
    if (cut == std::string::npos) return {};
    text.resize(cut + 1);
    // A lone separator does not count as a directory, so "/name" gives "", while "C:name" gives
    // "C:" and "dir/name" gives "dir/".
    return text.size() < 2 ? std::string() : text;
}

int GetFileExtensionText(const char* name, std::string* out) {
    if (out != nullptr) out->clear();
    if (name == nullptr) return 0;
    int length = static_cast<int>(std::strlen(name));
    // Goes backward so that the last dot decides and a separator met first ends the search:
    // "a.tar.gz" gives 2 with "gz", and "dir.d/name" gives 0.
    for (int i = length - 1; i >= 0; --i) {
        if (name[i] == '.') {
            if (i == length - 1) return -1;
            if (out != nullptr) out->assign(name + i + 1);
            return length - i - 1;
        }
        if (IsPathSeparator(name[i])) return 0;
    }
    return 0;
}

int DiskFileExists(const char* name) {
    if (IsNullOrEmptyStr(name)) return 0;
    struct stat info {};
    // stat follows symbolic links, so a link counts by its target. Whatever exists and is not a
    // directory gives 1.
    return stat(name, &info) == 0 && !S_ISDIR(info.st_mode) ? 1 : 0;
}

int FindLineInFile(const char* text, std::FILE* file, char* lineBuffer, int bufferSize) {
    if (IsNullOrEmptyStr(text) || file == nullptr || lineBuffer == nullptr) return -2;
    int textLength = static_cast<int>(std::strlen(text));
    if (bufferSize < 2 * textLength) return -2;
    std::string line;
    for (;;) {
        line.clear();
        int c = 0;
        while ((c = std::fgetc(file)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        // A last line without a newline still has to be examined, so the end of the file stops the
        // loop here only when nothing was read.
        if (c == EOF && line.empty()) return -2;
        size_t begin = 0;
        while (begin < line.size() && IsBlank(line[begin]))
            ++begin;
        size_t end = line.size();
        while (end > begin && IsBlank(line[end - 1]))
            --end;
        line = line.substr(begin, end - begin);
        // The caller gets the line cut to fit the buffer, while the test below uses the whole
        // line.
        CopyStrLimited(lineBuffer, line.c_str(), bufferSize - 1);

        int occurrences = 0;
        // Advancing by one also counts overlapping occurrences: "aa" occurs twice in "aaa", so
        // that line does not match. After a match the file stands behind the line, and another
        // call continues from there.
        for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
            ++occurrences;
        int length = static_cast<int>(line.size());
        if (occurrences == 1 && length >= textLength &&
            line.compare(length - textLength, textLength, text) == 0)
            return length - textLength;
        if (c == EOF) return -2;
    }
}

int WriteStringGridToFile(const char* fileName, const QTableWidget* grid) {
    if (grid == nullptr || IsNullOrEmptyStr(fileName)) return -2;
    std::FILE* file = std::fopen(fileName, "w");
    if (file == nullptr) return -2;
    bool written = true;
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* cell = grid->item(row, column);
            if (cell == nullptr || cell->text().isEmpty()) continue;
            // The call stands before && written so that later cells are still written after an
            // earlier failure, which the result remembers.
            written = std::fprintf(file, "%s ", cell->text().toUtf8().constData()) >= 0 && written;
        }
        written = std::fputc('\n', file) != EOF && written;
    }
    // Buffered output may fail only when it is flushed at closing, so the result of fclose counts
    // as well.
    written = std::fclose(file) == 0 && written;
    return written ? 1 : -2;
}

int PauseDiagGrid1Stub() {
    return 1;
}

int PauseDiagGrid2Stub() {
    return 1;
}
