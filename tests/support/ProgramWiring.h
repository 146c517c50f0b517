// The lower layers' hook tables wired as the program wires them at start, for as long as the object lives;
// afterwards every hook is back as it was before.
#pragma once

#include "link/CSRC_FullSettings.h"
#include "link/CSRC_SimCalls.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "shell/CSRC_HookWiring.h"

class ScopedProgramWiring {
public:
    ScopedProgramWiring()
        : runtime_(GLBL_RuntimeCalls), link_(GLBL_LinkCalls), screen_(GLBL_ScreenCalls),
          connection_(GLBL_ConnectionCalls), traceFeed_(GLBL_EmgTraceFeed), traceCalls_(GLBL_EmgTraceCalls),
          fsgf_(GLBL_FsgfCalls), sim_(GLBL_SimCalls) {
        WireLayerHooks();
    }
    ~ScopedProgramWiring() {
        UnwireLayerHooks();
        GLBL_RuntimeCalls = runtime_;
        GLBL_LinkCalls = link_;
        GLBL_ScreenCalls = screen_;
        GLBL_ConnectionCalls = connection_;
        GLBL_EmgTraceFeed = traceFeed_;
        GLBL_EmgTraceCalls = traceCalls_;
        GLBL_FsgfCalls = fsgf_;
        GLBL_SimCalls = sim_;
    }
    ScopedProgramWiring(const ScopedProgramWiring&) = delete;
    ScopedProgramWiring& operator=(const ScopedProgramWiring&) = delete;

private:
    RUNTIME_CALLS runtime_;
    LINK_CALLS link_;
    SCREEN_CALLS screen_;
    CONNECTION_CALLS connection_;
    void (*traceFeed_)(int, int);
    EMG_TRACE_CALLS traceCalls_;
    FSGF_CALLS fsgf_;
    SIM_CALLS sim_;
};
