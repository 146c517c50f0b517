// Profile (INI) file functions with the semantics of the Windows private-profile calls:
// case-insensitive sections and keys, trimmed and unquoted values, defaults, truncation to the
// caller's buffer, CR LF lines, in-place key replacement, appended sections, and deletion with a
// null key (whole section) or a null value (one key).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the value (or, with a null section/key, the list of section/key names, each NUL-terminated,
// the list ending in a second NUL) into buffer; returns the count of characters copied, without the
// terminator. Missing file, section or key gives the default (trailing spaces dropped, one pair of
// outer quotes removed, like a value). A value cut to the buffer returns bufferSize - 1; a name list
// cut to it returns bufferSize - 2 and still ends in two NULs. The file name goes through
// ResolveDataFilePath; a file with a UTF-8 or UTF-16 byte-order mark is read as UTF-8 text.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t bufferSize, const char* fileName);
// The value's leading decimal number ("42abc" is 42; no hexadecimal), wrapping at 32 bits; an empty or
// missing value gives the default.
uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
// Writes key=value into section (creating the file or section as needed); returns 1 on success, 0 on failure.
// A null value deletes the key, a null key the whole section. An existing key keeps its line and only its
// value changes; a new key follows its section's last line; a new section goes at the end; new lines end
// in CR LF. The file is replaced whole (ReplaceFileWhole), so a failed write or a crash leaves it as it was.
// A file without write permission is read-only and fails.
int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// One write of WritePrivateProfileStrings: the arguments of WritePrivateProfileString.
struct PROFILE_WRITE {
    const char* section;
    const char* key;
    const char* value;
};
// Applies the writes in order, each as WritePrivateProfileString would, and replaces the file once, so
// that a crash leaves all of them or none. 1 on success; 0 when any write is refused or the file cannot
// be written, and then the file is unchanged.
int WritePrivateProfileStrings(const PROFILE_WRITE* writes, size_t count, const char* fileName);
// WritePrivateProfileStrings on the file at exactly this path, for a file the user named: the program's own
// data files are found whatever the case of their names, but a file the user chose is not another one
// whose name differs only in case.
int WritePrivateProfileStringsAt(const PROFILE_WRITE* writes, size_t count, const char* path);

// For tests and fuzzing: whether what the reader keeps parsed of the file, which a write edits rather than
// parsing the new text, is what a parse of the text from its start gives. True when nothing of it is kept.
bool ProfileKeptParseIsFresh(const char* fileName);
