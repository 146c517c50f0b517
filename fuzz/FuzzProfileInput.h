// What the profile fuzz targets share: the input as an INI file in the memory folder, and reads into
// buffers of exactly the size asked for, so that ASan sees any overrun.
#pragma once

#include "FuzzScratch.h"
#include "platform/CSRC_ProfileIni.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The read buffers of one input: a heap block of exactly each size a read asks for, shared by the reads of
// that size. Each read finds its block filled with a byte that is not NUL, so only the reader's own
// terminator ends what it wrote.
inline std::vector<std::pair<uint32_t, std::unique_ptr<char[]>>>& ProfileReadBuffers() {
    static std::vector<std::pair<uint32_t, std::unique_ptr<char[]>>> buffers;
    return buffers;
}

inline char* ProfileReadBuffer(uint32_t size) {
    const uint32_t bytes = size == 0 ? 1 : size;
    auto& buffers = ProfileReadBuffers();
    auto it = std::find_if(buffers.begin(), buffers.end(), [&](const auto& b) { return b.first == bytes; });
    if (it == buffers.end()) it = buffers.insert(buffers.end(), {bytes, std::make_unique<char[]>(bytes)});
    std::memset(it->second.get(), 0xBE, bytes);
    return it->second.get();
}

// One input: its first byte sets the size of the small reads, the rest is the file. The large reads have
// room for any list the file can hold.
struct ProfileFuzzInput {
    ProfileFuzzInput(const uint8_t* data, size_t size)
        : smallSize(data[0] % 24), contents(reinterpret_cast<const char*>(data + 1), size - 1),
          largeSize(static_cast<uint32_t>(2 * contents.size() + 64)) {
        PutMemoryFile(path, contents);
    }
    // The buffers are freed within the input that made them: a run that leaves blocks behind is run again
    // to look for a leak.
    ~ProfileFuzzInput() { ProfileReadBuffers().clear(); }
    ProfileFuzzInput(const ProfileFuzzInput&) = delete;
    ProfileFuzzInput& operator=(const ProfileFuzzInput&) = delete;

    // A read into a buffer of exactly bufferSize bytes; the text is what the count says was written.
    std::string Read(const char* section, const char* key, const char* defaultValue, uint32_t bufferSize) const {
        char* buffer = ProfileReadBuffer(bufferSize);
        const uint32_t count = GetPrivateProfileString(section, key, defaultValue, buffer, bufferSize, path.c_str());
        if (bufferSize == 0) {
            Require(count == 0, "count with an empty buffer");
            return {};
        }
        Require(count < bufferSize, "count within the buffer");
        Require(buffer[count] == '\0', "terminated after the count");
        return std::string(buffer, count);
    }

    static inline const std::string path = FuzzMemoryPath("fuzz.ini");
    const uint32_t smallSize;
    const std::string contents;
    const uint32_t largeSize;
};

inline std::vector<std::string> SplitList(const std::string& list) {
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
