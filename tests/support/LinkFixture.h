// A link with an open port on the fake controller, the fake clock, recorded message boxes and a
// lost-communications dialog that answers "Reconnect to Device" (or "Exit Program") at once.
#pragma once

#include "support/FakeClock.h"
#include "support/ProgramWiring.h"
#include "support/FakeController.h"
#include "support/MsgBoxRecorder.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <gtest/gtest.h>

inline int gDialogRuns = 0;
inline int gDialogAnswer = 0; // 1 = "Exit Program"

class LinkFixture : public ::testing::Test {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    void SetUp() override {
        savedCalls_ = GLBL_LinkCalls;
        gDialogRuns = 0;
        gDialogAnswer = 0;
        GLBL_ExitRequested = 0;
        savedDemoMode_ = GLBL_DemoMode;
        savedCommSystem_ = GLBL_HandDevCaps.CommunicationSystemType;
        GLBL_DemoMode = 0;
        GLBL_LinkCalls.RunCommLostDialog = [] {
            ++gDialogRuns;
            return gDialogAnswer;
        };
        GLBL_LinkCalls.SetOrGetGlobalCommPortID = [](int, int) {
            GLBL_CommPortIdx = 0;
            return 0;
        };
        // The program clock has been running for a while, as in a real session.
        GetMsTickCount();
        clock.Advance(5000);
        GetMsTickCount();
        // A test that ended without closing its port must not fail this one.
        CommPortClose(0);
        ASSERT_EQ(CommPortOpen(0, 1024, 512), 0);
        GLBL_CommPortIdx = 0;
        SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    }

    // The ports closed and the hooks back, so the next test of the process starts as this one did.
    void TearDown() override {
        // While the fake controller is still the serial layer: its handles mean nothing to the real one.
        CommPortCloseAll();
        GLBL_CommPortIdx = K_NO_VALUE;
        GLBL_LinkCalls = savedCalls_;
        gDialogRuns = 0;
        gDialogAnswer = 0;
        // "Exit Program" in the dialog asks the program to end; the next test starts with no such request.
        GLBL_ExitRequested = 0;
        GLBL_DemoMode = savedDemoMode_;
        GLBL_HandDevCaps.CommunicationSystemType = savedCommSystem_;
    }

    // Lets the received frames reach the mirror.
    void Drain() {
        while (ReceivePump() != K_RX_NO_PACKET) {
        }
    }

    FakeClockScope clock{1000};
    FakeController ctl;
    MessageBoxRecorder boxes;

private:
    LINK_CALLS savedCalls_{};
    int savedDemoMode_ = 0;
    uint32_t savedCommSystem_ = 0;
};
