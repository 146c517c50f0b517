/*
 * Resets the storage layer by assigning a fresh environment manager, resetting the memory-block
 * and paragraph-search state, and clearing the three hooks wired from outside.
 */
#include "storage/CSRC_StorageState.h"

#include "storage/CSRC_AppEnvMgr.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"
#include "storage/CSRC_TaggedValues.h"

void StorageResetState() {
    GLBL_AppEnvMgr = TTAppEnvMgr{};
    MemBlockResetState();
    SettingsStorageResetState();
    SetCfgBtnDisplayModeLookup(nullptr);
    SetNodeCfgContextSource(nullptr);
    SetObjTypeReaderWriter(K_OBJTYPE_VX_DIVA_DEV_CAPS, nullptr);
}
