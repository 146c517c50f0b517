// Feeds arbitrary bytes to the settings storage engine as a settings file: the paragraph search, the
// key and value scanners and the memory-block, button-set and string readers, then a rewrite of the
// paragraph, which must leave a file that reads again. The records take their paragraph name from the
// input's first header and the block its value names from the input's keys, so that a real file (the
// seeds are the shipped files' paragraphs) reaches deep into the readers.
#include "FuzzScratch.h"
#include "platform/CSRC_MsgBox.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const K_NAMES[] = {"Gain", "Thresh", "Delay", "Extra", "BtnName_1", "x"};
constexpr int K_BLOCK_SIZE = 48;

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

// The name before the first '~' of the input, when it is a plain name; else "CFG".
std::string ParagraphName(const std::string& text) {
    const size_t tilde = text.find('~');
    if (tilde == std::string::npos) return "CFG";
    size_t begin = tilde;
    while (begin > 0 && IsNameChar(text[begin - 1]))
        --begin;
    if (begin == tilde || tilde - begin > 128) return "CFG";
    return text.substr(begin, tilde - begin);
}

// The first distinct key names of the input (case ignored, as the reader looks them up), then the
// fixed ones, as the block's value names.
void ValueNames(const std::string& text, std::vector<std::string>& names) {
    names.clear();
    auto known = [&](const std::string& name) {
        for (const std::string& n : names)
            if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
        return false;
    };
    for (size_t eq = text.find('='); eq != std::string::npos && names.size() < 40;
         eq = text.find('=', eq + 1)) {
        size_t begin = eq;
        while (begin > 0 && IsNameChar(text[begin - 1]))
            --begin;
        const std::string name = text.substr(begin, eq - begin);
        if (!name.empty() && name.size() <= 64 && !known(name)) names.push_back(name);
    }
    for (const char* fixed : K_NAMES)
        if (!known(fixed)) names.push_back(fixed);
    names.resize(K_BLOCK_SIZE);
}

int DisplayModes(const char* keyword) {
    return std::string(keyword) == "KDM_STD" ? 0 : -32767;
}

std::string ScratchPath() {
    static const std::string path = FuzzScratchPath("records.stg");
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

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string paragraph = ParagraphName(text);
    static std::vector<std::string> names;
    static const char* namePointers[K_BLOCK_SIZE];
    ValueNames(text, names);
    for (int i = 0; i < K_BLOCK_SIZE; ++i)
        namePointers[i] = names[size_t(i)].c_str();

    static MEMBLK* block = nullptr;
    ConstructMemBlock(&block, K_BLOCK_SIZE, namePointers, paragraph.c_str());
    block->srjdx = K_BLOCK_SIZE - 1;
    block->id->Mode = 'R';
    RememberObjSettings(block, &pack);

    // A set of the default sizes takes the shipped button sets whole; a small one meets their overflow.
    static CFGBTNS_SET* set = nullptr;
    static CFGBTNS_SET* smallSet = nullptr;
    if (!set) ConstructCfgBtnsSetObj(&set, "CFG", 0, 0, 0, -1);
    if (!smallSet) ConstructCfgBtnsSetObj(&smallSet, "CFG", 4, 8, 6, 3);
    CFGBTNS_SET* const sets[] = {set, smallSet};
    for (CFGBTNS_SET* s : sets) {
        ConstructObjIdPack(&s->id, nullptr, paragraph.c_str());
        s->id->Mode = 'R';
        s->id->KeyMask = 0x3FF;
        RememberObjSettings(s, &pack);
    }
    for (int i = 0; i < set->NumberOfActiveButtons; ++i) {
        int a, h, l, t, m;
        ParseCfgBtnTarget(set->Targets[i], &a, &h, &l, &t, &m);
    }

    static STRING str{};
    static char strText[16];
    ConstructObjIdPack(&str.id, &GLBL_StringObjCfg, paragraph.c_str());
    str.ch = strText;
    str.size = sizeof strText;
    str.id->Mode = 'R';
    RememberObjSettings(&str, &pack);

    // Rewrite the block and read it back: what was written must be what is read (an unnamed slot is
    // never written and reads back unset).
    const auto expectedAt = [&](int i) { return i % 2 || names[size_t(i)].empty() ? -32767 : i * 11; };
    for (int i = 0; i < block->size; ++i)
        block->mem[i] = i % 2 ? -32767 : i * 11;
    block->id->Mode = 'W';
    if (RememberObjSettings(block, &pack) == 1) {
        block->id->Mode = 'R';
        if (RememberObjSettings(block, &pack) == 1) {
            for (int i = 0; i < block->size; ++i) {
                if (block->mem[i] != expectedAt(i)) __builtin_trap();
            }
        }
    }
    std::remove(ScratchPath().c_str());
    return 0;
}
