// Arbitrary bytes as an INI file, then writes into its first section and a new one: a replaced value, a new
// key and a new section read back, deletions leave the default, and the parse each write edits must be the
// parse of the text it wrote. The input's first byte chooses which of the five writes are made, in their
// order, so that the fuzzer tries them alone and together.
#include "FuzzProfileInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const ProfileFuzzInput input(data, size);
    const char* path = ProfileFuzzInput::path.c_str();
    const std::vector<std::string> sections = SplitList(input.Read(nullptr, nullptr, "DEF", input.largeSize));
    std::string firstKey;
    if (!sections.empty()) {
        const std::vector<std::string> keys =
            SplitList(input.Read(sections.front().c_str(), nullptr, "DEF", input.largeSize));
        if (!keys.empty()) firstKey = keys.front();
    }

    const uint8_t writes = data[0] >> 3;
    const auto made = [&](int write) { return (writes >> write) & 1; };
    // A replaced value, a new key and a new section read back; deletions leave the default.
    if (!sections.empty() && (made(0) || made(1) || made(2))) {
        const char* section = sections.front().c_str();
        if (made(0) && !firstKey.empty()) {
            Require(WritePrivateProfileString(section, firstKey.c_str(), "fuzz value", path) == 1, "replace");
            Require(input.Read(section, firstKey.c_str(), "DEF", input.largeSize + 16) == "fuzz value",
                    "replaced reads back");
        }
        if (made(1)) {
            Require(WritePrivateProfileString(section, "FuzzNewKey", "42", path) == 1, "add key");
            Require(GetPrivateProfileInt(section, "fuzznewkey", 0, path) == 42, "added key reads back");
        }
        if (made(2)) {
            Require(WritePrivateProfileString(section, "FuzzNewKey", nullptr, path) == 1, "delete key");
            Require(input.Read(section, "FuzzNewKey", "DEF", 64) == "DEF", "deleted key is gone");
        }
        Require(ProfileKeptParseIsFresh(path), "edits parse as the edited text");
    }
    if (made(3)) {
        Require(WritePrivateProfileString("FuzzSection", "Key", "value", path) == 1, "add section");
        Require(input.Read("fuzzsection", "KEY", "DEF", 64) == "value", "added section reads back");
    }
    if (made(4) && !sections.empty()) {
        const std::string gone = sections.front();
        Require(WritePrivateProfileString(gone.c_str(), nullptr, nullptr, path) == 1, "delete section");
        for (const std::string& name : SplitList(input.Read(nullptr, nullptr, "", input.largeSize + 4096))) {
            Require(!SameNameIgnoringCase(name, gone), "deleted section is gone");
        }
    }
    Require(ProfileKeptParseIsFresh(path), "edits parse as the edited text");
    return 0;
}
