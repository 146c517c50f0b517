// Arbitrary bytes as an INI file: every list and value is read with a buffer of exactly the given
// size (so ASan sees any overrun), then writes must read back what they wrote, and the parse each write
// edits must be the parse of the text it wrote.
#include "FuzzScratch.h"
#include "platform/CSRC_ProfileIni.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string& FuzzFilePath() {
    static const std::string path = FuzzMemoryPath("fuzz.ini");
    return path;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The read buffers of one input: a heap block of exactly each size a read asks for, so that ASan sees any
// overrun, shared by the reads of that size. Each read finds its block filled with a byte that is not NUL,
// so only the reader's own terminator ends what it wrote.
std::vector<std::pair<uint32_t, std::unique_ptr<char[]>>>& ReadBuffers() {
    static std::vector<std::pair<uint32_t, std::unique_ptr<char[]>>> buffers;
    return buffers;
}

char* BufferOf(uint32_t size) {
    const uint32_t bytes = size == 0 ? 1 : size;
    auto& buffers = ReadBuffers();
    auto it = std::find_if(buffers.begin(), buffers.end(), [&](const auto& b) { return b.first == bytes; });
    if (it == buffers.end()) it = buffers.insert(buffers.end(), {bytes, std::make_unique<char[]>(bytes)});
    std::memset(it->second.get(), 0xBE, bytes);
    return it->second.get();
}

// A read into a buffer of exactly bufferSize bytes; the text is what the count says was written.
std::string Read(const char* section, const char* key, const char* defaultValue, uint32_t bufferSize) {
    char* buffer = BufferOf(bufferSize);
    const uint32_t count =
        GetPrivateProfileString(section, key, defaultValue, buffer, bufferSize, FuzzFilePath().c_str());
    if (bufferSize == 0) {
        Require(count == 0, "count with an empty buffer");
        return {};
    }
    Require(count < bufferSize, "count within the buffer");
    Require(buffer[count] == '\0', "terminated after the count");
    return std::string(buffer, count);
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t nul = list.find('\0', pos);
        const size_t end = nul == std::string::npos ? list.size() : nul;
        names.push_back(list.substr(pos, end - pos));
        pos = end + 1;
    }
    return names;
}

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
    const uint32_t smallSize = data[0] % 24;
    const std::string contents(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint32_t largeSize = static_cast<uint32_t>(2 * contents.size() + 64);
    const std::string& path = FuzzFilePath();
    PutMemoryFile(path, contents);
    // Freed within the input that made them: a run that leaves blocks behind is run again to look for a
    // leak.
    struct FreeBuffers {
        ~FreeBuffers() { ReadBuffers().clear(); }
    } freeBuffers;

    Read(nullptr, nullptr, "DEF", smallSize);
    const std::vector<std::string> sections = SplitList(Read(nullptr, nullptr, "DEF", largeSize));
    Read("", nullptr, "  DEF  ", smallSize);
    Read("", "", "\"DEF\"", largeSize);
    std::string firstKey;
    for (size_t s = 0; s < sections.size() && s < 6; ++s) {
        const char* section = sections[s].c_str();
        Read(section, nullptr, "DEF", smallSize);
        const std::vector<std::string> keys = SplitList(Read(section, nullptr, "DEF", largeSize));
        for (size_t k = 0; k < keys.size() && k < 6; ++k) {
            Read(section, keys[k].c_str(), "DEF", smallSize);
            Read(section, keys[k].c_str(), nullptr, largeSize);
            GetPrivateProfileInt(section, keys[k].c_str(), -1, path.c_str());
        }
        if (s == 0 && !keys.empty()) firstKey = keys.front();
    }

    // A replaced value, a new key and a new section read back; deletions leave the default.
    if (!sections.empty()) {
        const char* section = sections.front().c_str();
        if (!firstKey.empty()) {
            Require(WritePrivateProfileString(section, firstKey.c_str(), "fuzz value", path.c_str()) == 1,
                    "replace");
            Require(Read(section, firstKey.c_str(), "DEF", largeSize + 16) == "fuzz value",
                    "replaced reads back");
        }
        Require(WritePrivateProfileString(section, "FuzzNewKey", "42", path.c_str()) == 1, "add key");
        Require(GetPrivateProfileInt(section, "fuzznewkey", 0, path.c_str()) == 42, "added key reads back");
        Require(WritePrivateProfileString(section, "FuzzNewKey", nullptr, path.c_str()) == 1, "delete key");
        Require(Read(section, "FuzzNewKey", "DEF", 64) == "DEF", "deleted key is gone");
        Require(ProfileKeptParseIsFresh(path.c_str()), "edits parse as the edited text");
    }
    Require(WritePrivateProfileString("FuzzSection", "Key", "value", path.c_str()) == 1, "add section");
    Require(Read("fuzzsection", "KEY", "DEF", 64) == "value", "added section reads back");
    if (!sections.empty()) {
        const std::string gone = sections.front();
        Require(WritePrivateProfileString(gone.c_str(), nullptr, nullptr, path.c_str()) == 1,
                "delete section");
        for (const std::string& name : SplitList(Read(nullptr, nullptr, "", largeSize + 4096))) {
            Require(!SameNameIgnoringCase(name, gone), "deleted section is gone");
        }
    }
    Require(ProfileKeptParseIsFresh(path.c_str()), "edits parse as the edited text");
    return 0;
}
