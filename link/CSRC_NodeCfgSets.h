// Node configuration sets and the register-name list of the node configuration.
#pragma once

constexpr int K_NAMETBL_RELOAD_FROM_MODE = -24999;

// Reload codes give "FILE_LOADED"; other indexes give names (see the module).
const char* NameTbl_NodeCfgRegs(int* index, const char* name);
