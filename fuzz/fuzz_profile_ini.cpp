// Arbitrary bytes as an INI file: every list and value is read with a buffer of exactly the given size
// (so ASan sees any overrun), small and large, and as a number. The writes have a target of their own.
#include "FuzzProfileInput.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const ProfileFuzzInput input(data, size);
    const char* path = ProfileFuzzInput::path.c_str();
    input.Read(nullptr, nullptr, "DEF", input.smallSize);
    const std::vector<std::string> sections = SplitList(input.Read(nullptr, nullptr, "DEF", input.largeSize));
    input.Read("", nullptr, "  DEF  ", input.smallSize);
    input.Read("", "", "\"DEF\"", input.largeSize);
    for (size_t s = 0; s < sections.size() && s < 6; ++s) {
        const char* section = sections[s].c_str();
        input.Read(section, nullptr, "DEF", input.smallSize);
        const std::vector<std::string> keys = SplitList(input.Read(section, nullptr, "DEF", input.largeSize));
        for (size_t k = 0; k < keys.size() && k < 6; ++k) {
            input.Read(section, keys[k].c_str(), "DEF", input.smallSize);
            input.Read(section, keys[k].c_str(), nullptr, input.largeSize);
            GetPrivateProfileInt(section, keys[k].c_str(), -1, path);
        }
    }
    return 0;
}
