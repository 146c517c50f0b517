/*
 * Puts the layer's globals back to their start values. Tracked blocks are freed before their pools
 * are reset, and replacing the call table drops whatever entries the shell or a test had
 * installed.
 */
#include "runtime/CSRC_RuntimeState.h"

#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"

void RuntimeResetState() {
    // The higher layers have dropped their pointers to these blocks already.
    FreeAllTrackedObjects();
    TimeAndStopResetState();
    TrackedAllocResetPools();
    GLBL_KeyQueue = KEY_QUEUE{};
    GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
    for (auto& path : GLBL_HelpFilePaths)
        path.clear();
    SetFullScreenHook({});
    SetDisplaySizeReaderForTests({});
    GLBL_RuntimeCalls = DefaultRuntimeCalls();
}
