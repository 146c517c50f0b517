// Feeds arbitrary bytes to the settings storage engine as a settings file: the paragraph search, the
// key and value scanners and the memory-block, button-set and string readers, then a rewrite of the
// paragraph, which must leave a file that reads again. The records take their paragraph name from the
// input's first header and the block its value names from the input's keys, so that a real file (the
// seeds are the shipped files' paragraphs) reaches deep into the readers. A header's type picks the
// records that read it (the others would only search the file in vain); an input with no header of a
// known type is read as every record.
#include "FuzzScratch.h"
#include "platform/CSRC_MsgBox.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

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

enum Records : unsigned { K_BLOCK = 1, K_SETS = 2, K_STRING = 4, K_ALL = 7 };

// The records of the type named after the first '~'.
unsigned RecordsFor(const std::string& text) {
    const size_t tilde = text.find('~');
    if (tilde == std::string::npos) return K_ALL;
    const std::string_view type = std::string_view(text).substr(tilde + 1);
    const auto is = [&](std::string_view name) {
        return type.substr(0, name.size()) == name &&
               (type.size() == name.size() || !IsNameChar(type[name.size()]));
    };
    if (is("MEMBLK")) return K_BLOCK;
    if (is("CFGBTNS_SET")) return K_SETS;
    if (is("STRING")) return K_STRING;
    return K_ALL;
}

constexpr size_t K_NAME_CHARS = 64;

// The block's value names: the first distinct key names of the input (case ignored, as the reader looks
// them up), then the fixed ones; the other slots are unnamed. Held in fixed storage, since an allocation
// per name would cost more than the rest of the work on a small input.
struct ValueNames {
    static constexpr int K_SLOTS = 128; // a power of two well above the most names kept
    char names[K_BLOCK_SIZE][K_NAME_CHARS + 1];
    char folded[K_BLOCK_SIZE][K_NAME_CHARS + 1];
    size_t lengths[K_BLOCK_SIZE];
    int slots[K_SLOTS]; // index of a kept name + 1, by the hash of its folded form; 0 free
    int count = 0;

    // Finds the slot of a folded name: its own, or the free one where it would go.
    int Slot(const char* key, size_t length) const {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ static_cast<unsigned char>(key[i])) * 16777619u;
        for (int slot = int(hash & (K_SLOTS - 1));; slot = (slot + 1) & (K_SLOTS - 1)) {
            const int kept = slots[slot] - 1;
            if (kept < 0 || (lengths[kept] == length && std::memcmp(folded[kept], key, length) == 0))
                return slot;
        }
    }

    void Add(const char* name, size_t length) {
        char key[K_NAME_CHARS + 1];
        for (size_t i = 0; i < length; ++i)
            key[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        const int slot = Slot(key, length);
        if (count == K_BLOCK_SIZE || slots[slot] != 0) return;
        std::memcpy(names[count], name, length);
        names[count][length] = '\0';
        std::memcpy(folded[count], key, length);
        lengths[count++] = length;
        slots[slot] = count;
    }

    void Take(const std::string& text) {
        count = 0;
        std::fill(std::begin(slots), std::end(slots), 0);
        // The block reads no more key lines than it has values, so keys further on are never looked up.
        int examined = 0;
        for (size_t eq = text.find('=');
             eq != std::string::npos && count < 40 && examined++ < 2 * K_BLOCK_SIZE;
             eq = text.find('=', eq + 1)) {
            size_t begin = eq;
            while (begin > 0 && IsNameChar(text[begin - 1]))
                --begin;
            if (begin < eq && eq - begin <= K_NAME_CHARS) Add(text.data() + begin, eq - begin);
        }
        for (const char* fixed : K_NAMES)
            Add(fixed, std::strlen(fixed));
        for (int i = count; i < K_BLOCK_SIZE; ++i)
            names[i][0] = '\0';
    }
};

int DisplayModes(const char* keyword) {
    return std::string(keyword) == "KDM_STD" ? 0 : -32767;
}

const std::string& InputPath() {
    static const std::string path = FuzzMemoryPath("records.stg");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        SetCfgBtnDisplayModeLookup(DisplayModes);
        return true;
    }();
    (void)once;
    // Where the last paragraph was found must not carry over from the previous input.
    SettingsStorageResetState();
    const std::string text(reinterpret_cast<const char*>(data), size);
    PutMemoryFile(InputPath(), text);
    TEXT_FILE_PACK pack;
    pack.FileName = InputPath();

    const std::string paragraph = ParagraphName(text);
    const unsigned records = RecordsFor(text);

    if (records & K_SETS) {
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
    }

    if (records & K_STRING) {
        static STRING str{};
        static char strText[16];
        ConstructObjIdPack(&str.id, &GLBL_StringObjCfg, paragraph.c_str());
        str.ch = strText;
        str.size = sizeof strText;
        str.id->Mode = 'R';
        RememberObjSettings(&str, &pack);
    }

    if (records & K_BLOCK) {
        static ValueNames names;
        static const char* namePointers[K_BLOCK_SIZE];
        names.Take(text);
        for (int i = 0; i < K_BLOCK_SIZE; ++i)
            namePointers[i] = names.names[i];
        static MEMBLK* block = nullptr;
        ConstructMemBlock(&block, K_BLOCK_SIZE, namePointers, paragraph.c_str());
        block->srjdx = K_BLOCK_SIZE - 1;
        block->id->Mode = 'R';
        RememberObjSettings(block, &pack);

        // Rewrite the block and read it back: what was written must be what is read (an unnamed slot is
        // never written and reads back unset).
        const auto expectedAt = [&](int i) { return i % 2 || i >= names.count ? -32767 : i * 11; };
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
    }
    RemoveMemoryFile(InputPath());
    return 0;
}
