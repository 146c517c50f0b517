/*
 * Trims by searching for the first and last kept character, and compares texts byte by byte after
 * a length check.
 */
#include "platform/CSRC_TextTrim.h"

#include <cctype>

std::string TrimChars(std::string_view text, std::string_view blanks) {
    const size_t begin = text.find_first_not_of(blanks);
    // Empty or all-blank text ends here, so the search from the end always finds something.
    if (begin == std::string_view::npos) return {};
    const size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

bool EqualsIgnoringCase(std::string_view a, const char* b) {
    if (!b) return false;
    const std::string_view other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}
