// Memory blocks: a named set of controller configuration values, one signed integer per value with a
// name each (-32767 = not set), an active index range and the controller and control system the block
// was bound for. Stored as a "name~MEMBLK" paragraph with one "%.5d" line per set value.
#pragma once

#include "storage/CSRC_SettingsStorage.h"

constexpr const char* K_MEMBLK_ERROR_ID = "19940121";

struct MEMBLK {
    OBJ_ID* id;
    int* mem;
    const char* const* ValNames; // shared table owned by the caller; an empty name is an unused slot
    int info;
    int size;
    int sridx; // first index of the active range; -1 = not set
    int srjdx; // last index of the active range; -1 = not set
    unsigned char Flag;
    int ControllerContext;
    int SystemContext;
};

extern const OBJ_CFG GLBL_MemBlkObjCfg;

// Creates the block in an empty holder (unnamed blocks are called "MEMBLK_NoName_%d"), gives it size
// values all unset when it has none yet (size -32767: no values), sets the value names and binds the
// identity. 1, or -2 after the null-argument report.
// Back to the state at program start: unnamed blocks numbered from 0 again.
void MemBlockResetState();
int ConstructMemBlock(MEMBLK** holder, int size, const char* const* valNames, const char* name);
// -1, 0 or 1: a null block orders first, then the smaller size, then the first differing value.
int CompareMemBlocks(const MEMBLK* a, const MEMBLK* b);
// Copies the values i..j (clipped to both blocks), or from 0 as many as the smaller block holds when
// the range is invalid; the number copied.
int CopyMemBlockValues(MEMBLK* destination, const MEMBLK* source, int i, int j);
void NullifyMemBlockValues(MEMBLK* block);
// The block's reader and writer, called by RememberObjSettings.
int RememberMemBlkSet(MEMBLK* block, TEXT_FILE_PACK* pack);
