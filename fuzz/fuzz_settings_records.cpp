// Feeds arbitrary bytes to the settings storage engine as a settings file: the paragraph search, the
// key and value scanners and the memory-block, button-set and string readers, then a rewrite of the
// paragraph, which must leave a file that reads again.
#include "platform/CSRC_MsgBox.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char* const kNames[] = {"Gain", "Thresh", "Delay", "Extra", "BtnName_1", "x"};

int DisplayModes(const char* keyword) {
    return std::string(keyword) == "KDM_STD" ? 0 : -32767;
}

std::string ScratchPath() {
    static const std::string path = "/tmp/fuzz_settings_records." + std::to_string(::getpid()) + ".stg";
    return path;
}

void Spill(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        SetCfgBtnDisplayModeLookup(DisplayModes);
        return true;
    }();
    (void)once;
    Spill(data, size);
    TEXT_FILE_PACK pack;
    pack.FileName = ScratchPath();

    static MEMBLK* block = nullptr;
    if (!block) ConstructMemBlock(&block, 6, kNames, "CFG");
    block->srjdx = 5;
    block->id->Mode = 'R';
    RememberObjSettings(block, &pack);

    static CFGBTNS_SET* set = nullptr;
    if (!set) ConstructCfgBtnsSetObj(&set, "CFG", 4, 8, 6, 3);
    set->id->Mode = 'R';
    set->id->KeyMask = 0x3FF;
    RememberObjSettings(set, &pack);
    for (int i = 0; i < set->NumberOfActiveButtons; ++i) {
        int a, h, l, t, m;
        ParseCfgBtnTarget(set->Targets[i], &a, &h, &l, &t, &m);
    }

    static STRING str{};
    static char text[16];
    if (!str.id) ConstructObjIdPack(&str.id, &GLBL_StringObjCfg, "CFG");
    str.ch = text;
    str.size = sizeof text;
    str.id->Mode = 'R';
    RememberObjSettings(&str, &pack);

    // Rewrite the block and read it back: what was written must be what is read.
    for (int i = 0; i < block->size; ++i)
        block->mem[i] = i % 2 ? -32767 : i * 11;
    block->id->Mode = 'W';
    if (RememberObjSettings(block, &pack) == 1) {
        block->id->Mode = 'R';
        if (RememberObjSettings(block, &pack) == 1) {
            for (int i = 0; i < block->size; ++i) {
                const int expected = i % 2 ? -32767 : i * 11;
                if (block->mem[i] != expected) __builtin_trap();
            }
        }
    }
    std::remove(ScratchPath().c_str());
    return 0;
}
