// Feeds arbitrary bytes to the tagged-values reader as a settings file: the serial-number read and
// the block read, whose values must stay within -32767..32767. The block takes its name from the input's
// first "[name~MEMBLK]" section and its value names from that section's keys, so that a real file (the
// seeds are the shipped factory sets as tagged-values files) is read value by value.
#include "FuzzScratch.h"
#include "platform/CSRC_MsgBox.h"
#include "storage/CSRC_TaggedValues.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char* const K_NAMES[] = {"Gain", "Thresh", "FutureFeature_2", "Delay", "Relax", "Sleep", "TD", "Wrist"};
constexpr int K_BLOCK_SIZE = 48;

// The first "[name~MEMBLK]" section's name and up to 48 of its key names; "FACTORY" and the fixed
// names when there is none.
std::string BlockFromInput(const std::string& text, std::vector<std::string>& names) {
    names.assign(std::begin(K_NAMES), std::end(K_NAMES));
    const size_t mark = text.find("~MEMBLK]");
    if (mark == std::string::npos) return "FACTORY";
    const size_t open = text.rfind('[', mark);
    if (open == std::string::npos || text.find_first_of("\r\n", open) < mark) return "FACTORY";
    names.clear();
    size_t line = text.find('\n', mark);
    while (line != std::string::npos && names.size() < size_t(K_BLOCK_SIZE)) {
        const size_t begin = line + 1;
        if (begin >= text.size() || text[begin] == '[') break;
        const size_t eq = text.find('=', begin);
        const size_t end = text.find('\n', begin);
        if (eq != std::string::npos && eq < end && eq > begin)
            names.push_back(text.substr(begin, eq - begin));
        line = end;
    }
    return text.substr(open + 1, mark - open - 1);
}

const std::string& InputPath() {
    static const std::string path = FuzzMemoryPath("tagged.set");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        return true;
    }();
    (void)once;
    const std::string text(reinterpret_cast<const char*>(data), size);
    PutMemoryFile(InputPath(), text);

    char buffer[64];
    ReadSettingsFileSerialNumber(InputPath().c_str(), buffer, sizeof buffer);

    // Held for this input only: memory kept from one input to the next looks like a leak to the fuzzer,
    // which then runs the input a second time to make sure.
    std::vector<std::string> names;
    static const char* namePointers[K_BLOCK_SIZE];
    const std::string name = BlockFromInput(text, names);
    names.resize(K_BLOCK_SIZE);
    for (int i = 0; i < K_BLOCK_SIZE; ++i)
        namePointers[i] = names[size_t(i)].c_str();
    static MEMBLK* block = nullptr;
    ConstructMemBlock(&block, K_BLOCK_SIZE, namePointers, name.c_str());
    block->sridx = size > 0 ? int(data[0] % 10) - 1 : -1;
    block->srjdx = size > 1 ? int(data[1] % 10) - 1 : -1;
    ReadCfgBlkFromTaggedValuesFile(block, InputPath().c_str());
    for (int i = 0; i < block->size; ++i)
        if (block->mem[i] < -32767 || block->mem[i] > 32767) __builtin_trap();
    RemoveMemoryFile(InputPath());
    return 0;
}
