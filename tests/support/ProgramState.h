// Puts the program's global state back as a fresh process has it, layer by layer, so that tests can run
// one after another in one process in any order.
#pragma once

#include "link/CSRC_LinkState.h"
#include "platform/CSRC_PlatformState.h"
#include "runtime/CSRC_RuntimeState.h"
#include "screenkit/CSRC_ScreenkitState.h"
#include "screens/CSRC_ScreensState.h"
#include "shell/CSRC_ShellState.h"
#include "storage/CSRC_StorageState.h"

inline void ResetProgramState() {
    // Low to high: a higher layer's reset installs its hooks into the lower layers again.
    PlatformResetState();
    RuntimeResetState();
    StorageResetState();
    LinkResetState();
    ScreenkitResetState();
    ScreensResetState();
    ShellResetState();
}
