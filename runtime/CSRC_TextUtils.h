// Text routines with the program's own rules: bounded scans, -2 for "not found or invalid", blanks
// being any white-space character. A text is a NUL-terminated byte string; a null text counts as
// missing. Also the path, file and string-grid routines.
#pragma once

#include <cstdio>
#include <string>

class QTableWidget;

// The most characters that the scanning routines look at.
constexpr int K_TEXT_SCAN_LIMIT = 2051;
// TrimBlanks leaves a text of this many characters or more as it is.
constexpr int K_TRIM_BLANKS_LIMIT = 32000;
// Preceding-character argument of FindSubStrCounted: none.
constexpr int K_NO_PRECEDING_CHAR = -32767;

int IsNullOrEmptyStr(const char* text);
int StrHasChars(const char* text);
int IsNonEmptyText(const char* text);
// Index of the last character; -1 for none or empty.
int LastCharIndex(const char* text);
// Copies at most n characters (the areas may overlap) and terminates; returns the count copied.
int CopyStrLimited(char* destination, const char* source, int n);
// Copies and returns the address of the terminator written.
char* CopyStrReturnEnd(char* destination, const char* source);
// Each returns the new length.
int DeleteLeadingChars(char* text, int n);
int DeleteTrailingChars(char* text, int n);
int TrimTrailingBlanks(char* text);
int TrimBlanks(char* text);
// Right-justifies the text to width with the fill character; the buffer must hold width + 1 bytes.
int PadStrLeft(char* text, int width, char fill);
// 1, or -2 for a position outside the text; no insert text: 1 and nothing. The buffer must have room.
int InsertStrAt(char* text, int position, const char* insert);
// The position, or -2 for a position outside 0 .. length. The buffer must have room.
int InsertCharAt(char c, char* text, int position);
char* ReverseStr(char* text);
void ReverseByteRange(unsigned char* buffer, int start, int n);
// Cuts the text at the first occurrence of sub: 1, or -2 for a missing argument.
int TruncateAtSubStr(char* text, const char* sub);
// Index of the first occurrence at or after start; -2 when absent, empty or start beyond the text.
int FindSubStr(int start, const char* text, const char* sub);
int FindSubStrNoCase(int start, const char* text, const char* sub);
// Index of the first occurrence that does not stand right behind precedingChar (K_NO_PRECEDING_CHAR:
// none); *count gets the number of such occurrences (they do not overlap). -2 when there is none.
int FindSubStrCounted(const char* text, const char* sub, int precedingChar, int* count, int ignoreCase);
// direction 'L'/'l' searches forward from start, 'R'/'r' backward (from start when 0 < start < length,
// else from the last character). -2 when absent or invalid.
int FindCharInStr(int start, const char* text, int c, int direction, int ignoreCase);
int FindIntInArray(int value, const int* array, int n);
// First index whose text equals (a null entry ends the search); -2 when absent.
int FindStrInTable(const char* text, const char* const* table, int n, int ignoreCase);
// Case-insensitive: 0 equal, 1 a greater, -1 a smaller; null orders first.
int qstricmp(const char* a, const char* b);
// Compares without leading and trailing blanks, case ignored; a text that ends before a difference
// compares equal (0). Null orders first.
int CompareTrimmedNoCase(const char* a, const char* b);
// From *position up to the first delimiter (length -1 = the whole text) into out (may be null);
// 1 when something was taken, else -2. *position is left on the delimiter; with keepDelimiter 1 the
// delimiter is copied too and counts as taken.
int ScanToDelimiter(int* position, int length, const char* text, int keepDelimiter, const char* delimiters,
                    char* out);
// 1 when text[start .. end] (end inclusive, -1 = to the end) is an optionally signed decimal integer
// with blanks allowed around it.
int IsIntegerText(const char* text, int start, int end);
int IsDecimalDigits(const char* text);
int IsHexDigits(const char* text);
int IsHexDigitChar(int c);
int HexDigitValue(int c);
int HexPairToByte(const char* text);
int CountHexDigitsOnly(const char* text);
int HexTextLowByte(char* text);
const char* SkipHexPrefix(const char* text);
int ParseHexPrefixed(int* value, const char* text);
int ParseHexWord(int* value, const char* text);
int ParseDecInt16(short* value, const char* text);

// Paths have no length limit. '/' separates like '\' (names read from files use either).
// The path without blanks around it, cut behind its last separator or ':'; "" when that leaves fewer
// than 2 characters.
std::string PathDirectoryPart(const char* path);
// The extension's length (and the extension without '.' in out, which may be null); -1 when the name
// ends with '.'; 0 (out emptied) when there is none.
int GetFileExtensionText(const char* name, std::string* out);
int DiskFileExists(const char* name);
// Reads lines (each trimmed) into lineBuffer until one holds text exactly once and ends with it;
// the text's index in that line, or -2 at the end of the file, for an empty text or when the buffer
// is smaller than twice the text.
int FindLineInFile(const char* text, std::FILE* file, char* lineBuffer, int bufferSize);
// Writes every row of the grid, each non-empty cell as "%s ", a line per row: 1, or -2.
int WriteStringGridToFile(const char* fileName, const QTableWidget* grid);
int PauseDiagGrid1Stub();
int PauseDiagGrid2Stub();
