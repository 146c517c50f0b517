// Trimming a text of a given set of blank characters, and comparing texts with ASCII case ignored.
#pragma once

#include <string>
#include <string_view>

// Space, tab, line feed, carriage return, form feed and vertical tab (C's isspace).
constexpr std::string_view K_WHITE_SPACE = " \t\n\r\f\v";
constexpr std::string_view K_SPACE_AND_TAB = " \t";

// The text without the leading and trailing characters that `blanks` holds.
std::string TrimChars(std::string_view text, std::string_view blanks = K_WHITE_SPACE);

// True when both texts are equal with ASCII letters compared case-blind; a null text equals nothing.
bool EqualsIgnoringCase(std::string_view a, const char* b);
