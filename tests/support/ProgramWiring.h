// The lower layers' hook tables wired as the program wires them at start, for as long as the object lives;
// afterwards every hook is back as it was before.
#pragma once

#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "shell/CSRC_HookWiring.h"

class ScopedProgramWiring {
public:
    ScopedProgramWiring()
        : runtime_(GLBL_RuntimeCalls), link_(GLBL_LinkCalls), screen_(GLBL_ScreenCalls),
          connection_(GLBL_ConnectionCalls) {
        WireLayerHooks();
    }
    ~ScopedProgramWiring() {
        UnwireLayerHooks();
        GLBL_RuntimeCalls = runtime_;
        GLBL_LinkCalls = link_;
        GLBL_ScreenCalls = screen_;
        GLBL_ConnectionCalls = connection_;
    }
    ScopedProgramWiring(const ScopedProgramWiring&) = delete;
    ScopedProgramWiring& operator=(const ScopedProgramWiring&) = delete;

private:
    RUNTIME_CALLS runtime_;
    LINK_CALLS link_;
    SCREEN_CALLS screen_;
    CONNECTION_CALLS connection_;
};
