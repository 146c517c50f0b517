// Placeholder until the node configuration sets are built: the list never loads.
#include "link/CSRC_NodeCfgSets.h"

const char* NameTbl_NodeCfgRegs(int* index, const char* name) {
    return "";
}
