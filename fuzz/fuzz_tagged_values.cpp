// Feeds arbitrary bytes to the tagged-values reader as a settings file: the serial-number read and
// the block read, whose values must stay within -32767..32767.
#include "platform/CSRC_MsgBox.h"
#include "storage/CSRC_TaggedValues.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char* const kNames[] = {"Gain", "Thresh", "FutureFeature_2", "Delay", "Relax", "Sleep", "TD", "Wrist"};

std::string ScratchPath() {
    static const std::string path = "/tmp/fuzz_tagged_values." + std::to_string(::getpid()) + ".set";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        return true;
    }();
    (void)once;
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    char buffer[64];
    ReadSettingsFileSerialNumber(ScratchPath().c_str(), buffer, sizeof buffer);

    static MEMBLK* block = nullptr;
    if (!block) ConstructMemBlock(&block, 8, kNames, "FACTORY");
    block->sridx = size > 0 ? int(data[0] % 10) - 1 : -1;
    block->srjdx = size > 1 ? int(data[1] % 10) - 1 : -1;
    ReadCfgBlkFromTaggedValuesFile(block, ScratchPath().c_str());
    for (int i = 0; i < block->size; ++i)
        if (block->mem[i] < -32767 || block->mem[i] > 32767) __builtin_trap();
    std::remove(ScratchPath().c_str());
    return 0;
}
