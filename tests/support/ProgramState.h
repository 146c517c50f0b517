// Puts the program's global state back as a fresh process has it, layer by layer, so that tests can run
// one after another in one process in any order.
#pragma once

#include "engineering/CSRC_EngineeringState.h"
#include "link/CSRC_LinkState.h"
#include "link/scan/CSRC_ScanState.h"
#include "link/sim/CSRC_SimState.h"
#include "platform/CSRC_PlatformState.h"
#include "runtime/CSRC_RuntimeState.h"
#include "screenkit/CSRC_ScreenkitState.h"
#include "screens/CSRC_ScreensState.h"
#include "shell/CSRC_ShellState.h"
#include "storage/CSRC_StorageState.h"
#include "wizard/CSRC_WizardState.h"

inline void ResetProgramState() {
    // High to low: each layer lets go of what it holds while the blocks and windows below it still
    // exist, and the runtime frees the tracked blocks last but one. Afterwards every hook table holds its
    // stand-ins, as in a process that has not wired them yet: a test that needs the program's wiring
    // holds a ScopedProgramWiring.
    ShellResetState();
    EngineeringResetState();
    WizardResetState();
    ScreensResetState();
    ScreenkitResetState();
    ScanResetState();
    SimResetState();
    LinkResetState();
    StorageResetState();
    RuntimeResetState();
    PlatformResetState();
}
