// The link core on its own: no simulated controller and no port scan linked, no hooks wired. Demo mode
// then changes nothing, and a lost link cannot wait for a dialog that is not there.
#include "link/CSRC_CustomStreams.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegMirror.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "support/FakeClock.h"
#include "support/FakeController.h"
#include "support/MsgBoxRecorder.h"

#include <gtest/gtest.h>

namespace {

using Fault = FakeController::Fault;

// Read while the program loads, before any reset: what a program finds that never resets the link.
const bool kDecoderAtLoad = GLBL_CustomStreamDecoder == DecodeCustomStreamFrame;

class LinkCore : public ::testing::Test {
protected:
    void SetUp() override {
        GLBL_DemoMode = 1;
        // The program clock has been running for a while, as in a real session.
        GetMsTickCount();
        clock.Advance(5000);
        GetMsTickCount();
        ASSERT_EQ(CommPortOpen(0, 1024, 512), 0);
        GLBL_CommPortIdx = 0;
        GLBL_LinkCalls.SetOrGetGlobalCommPortID = [](int, int) { return 0; };
        SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    }
    // While the fake controller is still the serial layer: its handles mean nothing to the real one.
    void TearDown() override {
        CommPortCloseAll();
        GLBL_CommPortIdx = K_NO_VALUE;
        GLBL_DemoMode = 0;
        GLBL_ExitRequested = 0;
    }

    FakeClockScope clock{1000};
    FakeController ctl;
    MessageBoxRecorder boxes;
};

TEST_F(LinkCore, InDemoModeWithNoSimulatedControllerTheTransactionsTalkToThePort) {
    ASSERT_FALSE(SimulatorAnswers()) << "nothing installs a simulated controller by itself";
    ctl.memory[0x1A4] = 77;
    EXPECT_EQ(ReadRegister(0x1A4, K_TXN_POLLS, K_TXN_TRIES, 1, -1, 1000, 0), 77);
    ASSERT_FALSE(ctl.Commands(68).empty()) << "the request went out on the port";

    int value = 0x33;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x190, K_TXN_POLLS), 1);
    EXPECT_EQ(out, 0x33);
    EXPECT_EQ(ctl.memory[0x190], 0x33);
}

TEST_F(LinkCore, ALostLinkWithNoDialogWiredEndsTheProgramInsteadOfWaiting) {
    ctl.SetFault(Fault::NeverAnswer);
    int value = 1;
    int out = 0;
    const uint32_t start = clock.Now();
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x190, 20), RC_COMM_RECOVERED);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(ctl.openedPorts.size(), 1u) << "the port stays closed";
    EXPECT_LT(clock.Now() - start, 60000u);
}

TEST_F(LinkCore, ACustomStreamFrameOnThePortReachesTheMirrorWithTheDecoderInPlaceFromTheStart) {
    EXPECT_TRUE(kDecoderAtLoad) << "nothing in the program's start installs the decoder";
    ctl.Queue(frames::CustomStream({{1552, {0x11, 0x22}}, {606, {0x5C}}}));
    int code = K_RX_NO_PACKET;
    for (int i = 0; i < 64 && code == K_RX_NO_PACKET; ++i)
        code = ReceivePump();
    EXPECT_EQ(code, 165);
    EXPECT_EQ(RegisterMirror[1552], 0x11);
    EXPECT_EQ(RegisterMirror[1553], 0x22);
    EXPECT_EQ(RegisterMirror[606], 0x5C);
}

} // namespace
