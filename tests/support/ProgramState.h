// Puts the program's global state back as a fresh process has it, layer by layer, so that tests can run
// one after another in one process in any order.
#pragma once

#include "shell/CSRC_ShellState.h"

inline void ResetProgramState() {
    // Every hook table holds its stand-ins afterwards: a test that needs the program's wiring holds a
    // ScopedProgramWiring.
    ResetEveryLayerState();
}
