#include "runtime/CSRC_RuntimeState.h"

#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"

void RuntimeResetState() {
    // Every layer's reset drops its pointers to tracked blocks after this.
    FreeAllTrackedObjects();
    TimeAndStopResetState();
    TrackedAllocResetPools();
    GLBL_KeyQueue = KEY_QUEUE{};
    GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
    for (auto& path : GLBL_HelpFilePaths)
        path.clear();
    SetFullScreenHook({});
    SetDisplaySizeReaderForTests({});
}
