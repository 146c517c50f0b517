/*
 * Builds, compares and copies blocks of named integers and moves them to and from settings
 * paragraphs. ConstructMemBlock must run first, because RememberMemBlkSet picks reader or writer
 * from the mode in the block's identity. Both work at the pack's current position, so the
 * paragraph has to be found or appended beforehand. K_NO_VALUE ties the two together: the writer
 * leaves such values out, and the reader starts with all values unset.
 */
#include "storage/CSRC_MemBlock.h"

#include "platform/CSRC_TextTrim.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_StorageAlloc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

const char* const K_MEM_BLK_KEY_NAMES[] = {"mem", "names", "info", "size", "idx", "jdx"};
// Runs parallel to the key names; the extra last entry is the object type itself and lies outside
// the descriptor's count of 6.
const int K_MEM_BLK_KEY_TYPES[] = {KT_INT_ARRAY, KT_STRING_LIST, KT_INFO,         KT_INT,
                                   KT_INT,       KT_INT,         K_OBJTYPE_MEMBLK};

int gNoNameCounter = 0;

bool EqualsNoCase(const std::string& a, const char* b) {
    return EqualsIgnoringCase(a, b);
}

int WriteMemBlk(MEMBLK* block, TEXT_FILE_PACK* pack) {
    for (int i = 0; i < block->size; ++i) {
        const int value = block->mem[i];
        const char* name = block->ValNames ? block->ValNames[i] : nullptr;
        // Unset values and unnamed slots produce no line, so a block with nothing set still
        // succeeds with an empty paragraph.
        if (value == K_NO_VALUE || !name || !*name) continue;
        const int written = WriteSettingsKeyName(name, pack);
        if (written == 0) {
            AppMessageBox(name, "Element Name:", MB_OK);
            return ReportStorageFatal(SettingsWriteErrorText(K_MEMBLK_ERROR_ID, 1200, false));
        }
        // Name, '=' and value field: "Gain" gives 5 + K_KT_INT_WIDTH. 42 goes out as "00042", and
        // ';' fills the line up to this column.
        const int column = int(std::strlen(name)) + 1 + K_KT_INT_WIDTH;
        // A value outside the five-digit form would not read back; refusing it keeps the file sound.
        if (value < -99999 || value > 99999 ||
            WriteSettingsKeyValue(column, written, KtIntText(value).c_str(), pack) == 0)
            return ReportStorageFatal(SettingsWriteErrorText(K_MEMBLK_ERROR_ID, 1400, false));
    }
    return 1;
}

int ReadMemBlk(MEMBLK* block, TEXT_FILE_PACK* pack) {
    NullifyMemBlockValues(block);
    // The constructor leaves srjdx at -1, which is refused here, so the caller must set the range
    // before reading.
    if (block->srjdx < 1 || block->srjdx > block->size - 1) {
        AppMessageBox("Internal Error!", "RememberMemBlkSet", MB_OK);
        return -2;
    }
    std::string key, value;
    // The bound counts lines, not indexes: srjdx 3 reads up to four lines, in any order, and a
    // repeated name overwrites the earlier value.
    for (int line = 0; line <= block->srjdx; ++line) {
        const int k = ReadSettingsKeyName(key, pack);
        if (k == K_END_OF_PARAGRAPH) break;
        if (k < 0) return -2;
        int index = -1;
        for (int i = 0; i < block->size && block->ValNames; ++i) {
            if (block->ValNames[i] && block->ValNames[i][0] && EqualsNoCase(key, block->ValNames[i])) {
                index = i;
                break;
            }
        }
        // One unknown name fails the whole read; values already stored from earlier lines stay in
        // the block.
        if (index < 0) return -2;
        int v = 0;
        if (ReadSettingsKeyValue(value, pack) < 0 || ParseKtInt(value, &v) != 1) return -2;
        block->mem[index] = v;
    }
    return 1;
}

} // namespace

void MemBlockResetState() {
    gNoNameCounter = 0;
}

const OBJ_CFG GLBL_MemBlkObjCfg = {K_OBJTYPE_MEMBLK, K_MEM_BLK_KEY_NAMES, K_MEM_BLK_KEY_TYPES, 6};

int ConstructMemBlock(MEMBLK** holder, int size, const char* const* valNames, const char* name) {
    if (!holder) {
        NullArgumentError("ConstructMemBlock", "mbpa");
        return -2;
    }
    if (!valNames) {
        NullArgumentError("ConstructMemBlock", "ValNames");
        return -2;
    }
    std::string blockName = name ? name : "";
    if (!*holder) {
        if (!StorageAllocZeroed(reinterpret_cast<void**>(holder), 1, sizeof(MEMBLK), "MEMBLK",
                                "ConstructMemBlock"))
            return -2;
        // Only a new block gets a generated name. On a later call the empty name makes
        // ConstructObjIdPack keep the existing one.
        if (blockName.empty()) {
            blockName = "MEMBLK_NoName_" + std::to_string(gNoNameCounter);
            if (++gNoNameCounter > 32700) gNoNameCounter = 0;
        }
        MEMBLK* b = *holder;
        b->id = nullptr;
        b->mem = nullptr;
        b->ValNames = nullptr;
        b->info = 0;
        b->size = 0;
        b->sridx = -1;
        b->srjdx = -1;
        b->Flag = 0;
        b->ControllerContext = K_NO_VALUE;
        b->SystemContext = K_NO_VALUE;
    }
    MEMBLK* block = *holder;
    // Values are allocated once; for a block that already has them, the size argument is ignored.
    if (size != K_NO_VALUE && !block->mem && size > 0) {
        if (!StorageAllocZeroed(reinterpret_cast<void**>(&block->mem), size_t(size), sizeof(int), "int",
                                "ConstructMemBlock"))
            return -2;
        block->size = size;
        // Zero is a legitimate value, so zeroed memory would not read as unset.
        std::fill(block->mem, block->mem + size, K_NO_VALUE);
    }
    // Only the pointer is kept: the table must outlive the block and have at least size entries.
    block->ValNames = valNames;
    ConstructObjIdPack(&block->id, &GLBL_MemBlkObjCfg, blockName.c_str());
    return 1;
}

// Names, identity and active range play no part. Size decides before content, so {9} orders before
// {1, 1}.
int CompareMemBlocks(const MEMBLK* a, const MEMBLK* b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    if (a->size != b->size) return a->size > b->size ? 1 : -1;
    for (int i = 0; i < a->size; ++i)
        if (a->mem[i] != b->mem[i]) return a->mem[i] > b->mem[i] ? 1 : -1;
    return 0;
}

int CopyMemBlockValues(MEMBLK* destination, const MEMBLK* source, int i, int j) {
    if (!destination || !source) {
        FatalShutDown("CopyMemBlockValues: NULL POINTER!");
        return 0;
    }
    int start = 0;
    int count = 0;
    if (i >= 0 && j >= 0 && j >= i) {
        start = i;
        // With i=2, j=5 and sizes 4 and 10 this is min(4, 2, 8) = 2: indexes 2 and 3 are copied,
        // to the same places.
        count = std::min({j - i + 1, destination->size - i, source->size - i});
    } else {
        count = std::min(destination->size, source->size);
    }
    // A start beyond either block makes the count zero or negative and ends here.
    if (count < 1 || !destination->mem || !source->mem) return 0;
    std::copy(source->mem + start, source->mem + start + count, destination->mem + start);
    return count;
}

void NullifyMemBlockValues(MEMBLK* block) {
    if (!block || !block->mem) return;
    std::fill(block->mem, block->mem + block->size, K_NO_VALUE);
}

int RememberMemBlkSet(MEMBLK* block, TEXT_FILE_PACK* pack) {
    if (!block || !block->id || !pack) return -2;
    // During a rewrite pack->fp is a scratch file, so the writer must reach the file only through
    // the pack.
    if (block->id->Mode == 'W') return WriteMemBlk(block, pack);
    if (block->id->Mode == 'R') return ReadMemBlk(block, pack);
    return -2;
}
