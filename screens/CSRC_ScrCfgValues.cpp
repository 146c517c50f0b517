/*
 * Scales one raw entry of the working copy from its register's raw range to user units, 0 up to
 * the user maximum.
 */
#include "screens/CSRC_ScrCfgValues.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_NumberUtils.h"
#include "storage/CSRC_MemBlock.h"

int ScrCfgUserValue(int cfgIdx, int reg) {
    const MEMBLK* scr = GLBL_ScrNodeCfgSet;
    if (scr == nullptr || scr->mem == nullptr || cfgIdx < 0 || cfgIdx >= scr->size) return K_NO_VALUE;
    const REG_ATTR& attr = RegAttrOf(reg);
    // Equal raw limits leave no span to scale over.
    if (attr.rawMax == attr.rawMin) return K_NO_VALUE;
    return ScaleIntoRange(0, attr.userMax, scr->mem[cfgIdx], attr.rawMin, attr.rawMax);
}
