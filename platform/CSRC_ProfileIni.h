// Profile (INI) file functions with the semantics of the Windows private-profile calls:
// case-insensitive sections and keys, trimmed and unquoted values, defaults, truncation to the
// caller's buffer, CR LF lines, in-place key replacement, appended sections, and deletion with a
// null key (whole section) or a null value (one key).
#pragma once

#include <cstdint>

// Copies the value (or, with a null section/key, the list of section/key names, each NUL-terminated,
// the list ending in a second NUL) into buffer; returns the count of characters copied, without the
// terminator. Missing file, section or key gives the default.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t bufferSize, const char* fileName);
uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
// Writes key=value into section (creating the file or section as needed); returns 1 on success, 0 on failure.
int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
