// Reply-stream selection, re-establishing the link, the link checks and the wrist settings.
#include "support/LinkFixture.h"

#include "link/CSRC_DevCaps.h"
#include "platform/CSRC_MsgPump.h"

#include <atomic>
#include <thread>

using Fault = FakeController::Fault;

class LinkMgmt : public LinkFixture {};

namespace {
// (family, command, letter or first data byte) of every packet.
struct Step {
    std::array<uint8_t, 3> family;
    int command;
    int tag;
    bool operator==(const Step&) const = default;
};

// Command 83 carries its letter in the sixth data byte, so that byte becomes the tag, for example
// 'M' or 'X'. Other commands are told apart by their first data byte: stream 1 sent with command
// 63 gives {family, 63, 1}.
std::vector<Step> Steps(const FakeController& ctl) {
    std::vector<Step> out;
    for (const auto& p : ctl.packets)
        out.push_back({p.header, p.command, p.command == 83 ? p.data[5] : p.data[0]});
    return out;
}
} // namespace

// A stream number travels with its complement to 255 and a repeat, so 2 goes out as 2, 253, 2.
// Under communication type 20051117, stream 2 is sent as preset 2 behind 165, 90, 165, while type
// 20051116 sends it bare. Stream 7 stays bare even under 20051117.
TEST_F(LinkMgmt, TheReplyStreamFollowsTheFirmwaresCommunicationSystem) {
    const struct {
        unsigned commType;
        int id, preset, result;
        std::array<int, 6> data;
    } cases[] = {
        {20051117u, 2, K_NO_VALUE, 1, {165, 90, 165, 2, 253, 2}},
        {20051116u, 2, K_NO_VALUE, 1, {2, 253, 2, 0, 0, 0}},
        {20051117u, 7, K_NO_VALUE, 1, {7, 248, 7, 0, 0, 0}},
        {20051117u, 165, 3, 1, {165, 90, 165, 3, 252, 3}},
    };
    for (const auto& c : cases) {
        GLBL_HandDevCaps.CommunicationSystemType = c.commType;
        ctl.packets.clear();
        EXPECT_EQ(SelectReplyStream(c.id, c.preset), c.result);
        ASSERT_EQ(ctl.Commands(63).size(), 1u);
        EXPECT_EQ(ctl.Commands(63)[0].data, c.data);
    }
}

TEST_F(LinkMgmt, AnInvalidStreamOrAReSendBeforeAnySelectionSendsNothing) {
    // The re-send has to be tried before the first accepted selection, since stream 5 below gives
    // it something to repeat.
    EXPECT_EQ(SelectReplyStream(K_REPLY_STREAM_RESEND, K_NO_VALUE), -2);
    EXPECT_EQ(SelectReplyStream(40, K_NO_VALUE), -2);
    EXPECT_EQ(SelectReplyStream(-1, K_NO_VALUE), -2);
    EXPECT_TRUE(ctl.packets.empty());
    EXPECT_EQ(SelectReplyStream(5, K_NO_VALUE), 1);
    EXPECT_EQ(SelectReplyStream(K_REPLY_STREAM_RESEND, K_NO_VALUE), 1);
    EXPECT_EQ(ctl.Commands(63).size(), 2u);
}

TEST_F(LinkMgmt, AStreamSelectionThatCannotBeSentFails) {
    ctl.SetFault(Fault::Unplugged);
    EXPECT_EQ(SelectReplyStream(2, K_NO_VALUE), -2);
}

TEST_F(LinkMgmt, TheScanWorkersStreamSelectionIsSentFromTheGuiThread) {
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SelectReplyStream(2, K_NO_VALUE);
        done = true;
    });
    // The packet must leave from this thread, so it keeps pumping messages until the worker is
    // done. Calling join() straight away would block the very thread that has to send.
    while (!done)
        ProcessMessages();
    worker.join();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(ctl.Commands(63).size(), 1u);
    EXPECT_EQ(ctl.Commands(63)[0].thread, std::this_thread::get_id());
}

TEST_F(LinkMgmt, ReestablishingTheHandWristLinkMutesTheOthersThenUnmutesAndRestartsTheStream) {
    // This selection gives the re-sends a stream to repeat. Its own packet is cleared so that it
    // does not count in the expected sequence.
    SelectReplyStream(1, K_NO_VALUE);
    ctl.packets.clear();
    EXPECT_EQ(ReestablishHandWristLink(K_LINK_THOROUGH), 1);
    const auto V = FakeController::K_VANTOR_ARM;
    const auto E = FakeController::K_ELBOW;
    const auto H = FakeController::K_HAND_WRIST;
    std::vector<Step> expected;
    // Four rounds of two mutes make eight packets, and all of them must precede the seven that go
    // to the hand/wrist.
    for (int i = 0; i < 4; ++i) {
        expected.push_back({V, 83, 'M'});
        expected.push_back({E, 83, 'M'});
    }
    const std::vector<Step> rest{{H, 83, 'X'}, {H, 63, 1},   {H, 63, 1},  {H, 83, 'X'},
                                 {H, 63, 1},   {H, 83, 'X'}, {H, 83, 'X'}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Steps(ctl), expected);
}

TEST_F(LinkMgmt, ASinglePassElbowLinkMutesTheHandOnceMoreAndTalksToTheElbow) {
    ctl.family = FakeController::K_ELBOW;
    SelectReplyStream(1, K_NO_VALUE);
    ctl.packets.clear();
    EXPECT_EQ(ReestablishElbowLink(0), 1);
    const auto E = FakeController::K_ELBOW;
    const auto H = FakeController::K_HAND_WRIST;
    const std::vector<Step> expected{{H, 83, 'M'}, {H, 83, 'M'}, {E, 83, 'X'}, {E, 63, 1}, {E, 83, 'X'}};
    EXPECT_EQ(Steps(ctl), expected);
}

// One thorough pass holds four 'X' packets, as in the hand/wrist sequence above, so five failed
// attempts give 20. The time stamp starts at 12345 so that a negative value proves the reset
// happens on failure too.
TEST_F(LinkMgmt, ASilentElbowFailsAfterFiveAttemptsAndStillResetsTheTimeStamps) {
    ctl.SetFault(Fault::NeverAnswer);
    RegTimeStamps[606] = 12345;
    EXPECT_EQ(ReestablishElbowLink(K_LINK_THOROUGH), -2);
    int unmutes = 0;
    for (const auto& p : ctl.Commands(83))
        if (p.data[5] == 'X' && p.header == FakeController::K_ELBOW) ++unmutes;
    EXPECT_EQ(unmutes, 5 * 4);
    EXPECT_LT(RegTimeStamps[606], 0);
}

TEST_F(LinkMgmt, TheControllerLinkTestNeedsAnswersForBothAddresses) {
    EXPECT_EQ(TestControllerLink(), 1);
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(TestControllerLink(), -2);
    CommPortClose(0);
    GLBL_CommPortIdx = K_NO_VALUE;
    EXPECT_EQ(TestControllerLink(), -2);
}

// The figures fit 50 clock units to a tick: 900 units are 18 ticks, under the limit of 20, and
// 1100 are 22. Asking for the elapsed ticks does not use up the one firing.
TEST_F(LinkMgmt, TheStreamWatchdogFiresOnceAfterTheLimitWithoutRegister118) {
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(CheckStreamTimeout(K_STREAM_WATCH_RESTART), 0);
    clock.Advance(900);
    EXPECT_EQ(CheckStreamTimeout(20), 0);
    clock.Advance(200);
    EXPECT_EQ(CheckStreamTimeout(K_STREAM_WATCH_ELAPSED), 22);
    EXPECT_EQ(CheckStreamTimeout(20), 1);
    EXPECT_EQ(CheckStreamTimeout(20), 0);
}

// The 1500 units alone would be past the limit of 20, so the two zeros can come only from the
// delivery.
TEST_F(LinkMgmt, ADeliveryOfRegister118RestartsTheWatchdog) {
    CheckStreamTimeout(K_STREAM_WATCH_RESTART);
    clock.Advance(1500);
    ctl.Stream({});
    EXPECT_EQ(CheckStreamTimeout(20), 0);
    EXPECT_EQ(CheckStreamTimeout(K_STREAM_WATCH_ELAPSED), 0);
}

// The clock is never advanced, so the second unforced call falls within the 19 ticks and leaves
// 0x10 in place. Forced calls ignore that wait, which makes three corrections in four calls.
TEST_F(LinkMgmt, WristSettingsAreCorrectedAtMostOnceIn19TicksUnlessForced) {
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    const auto arrange = [&] {
        // The mode drives no wrist, yet motor power is routed to the wrist.
        RegisterMirror[130] = 0x06;
        RegisterMirror[121] = ctl.memory[121] = 0x10;
    };
    arrange();
    EXPECT_EQ(EnforceWristSettingsValidity(0), 1);
    EXPECT_EQ(ctl.memory[121], 0x00);
    arrange();
    EXPECT_EQ(EnforceWristSettingsValidity(0), 0);
    EXPECT_EQ(ctl.memory[121], 0x10);
    EXPECT_EQ(EnforceWristSettingsValidity(1), 1);
    arrange();
    EXPECT_EQ(EnforceWristSettingsValidity(1), 1);
    EXPECT_EQ(ctl.Commands(70).size(), 3u);
}

// Modes 0x26 and 0x06 differ in bit 5, and register values 0x82 and 0x02 in bit 7; clearing either
// one takes the wrist away. On the arm system the answer is 3 although register 96 still holds
// 0x02.
TEST_F(LinkMgmt, WristAvailabilityNeedsAWristModeAndAWristMotor) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    RegisterMirror[96] = 0x82;
    EXPECT_EQ(GetWristAvailability(0x26), 1);
    EXPECT_EQ(IsWristControlEnabled(0x26), 1);
    EXPECT_EQ(GetWristAvailability(0x06), 0);
    RegisterMirror[96] = 0x02;
    EXPECT_EQ(IsWristControlEnabled(0x26), 0);
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_LinkCalls.GetWristControlScheme = [] { return 0; };
    EXPECT_EQ(GetWristAvailability(0x26), 3);
    EXPECT_EQ(ModeIsTactraCapable(0x10), 1);
}

TEST_F(LinkMgmt, TheK9ArmSystemMutesTheControllerThatIsNotActive) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_ActiveController = K_ELBOW_CONTROLLER;
    ReassertControllerMuting();
    ASSERT_EQ(ctl.packets.size(), 1u);
    EXPECT_EQ(ctl.packets[0].header, FakeController::K_HAND_WRIST);
    EXPECT_EQ(ctl.packets[0].data[5], 'M');
}
