// Reads, writes and bit operations against a scripted controller on the fake port.
#include "support/KeyInjector.h"
#include "support/LinkFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNode.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screenkit/CSRC_SmallWindows.h"

#include <QWidget>

#include <algorithm>

using Fault = FakeController::Fault;

namespace {
// Picks the packets of command 83 whose last data byte is 'X'. Command 83 alone does not qualify,
// so a packet with another last byte leaves the count unchanged.
int CountUnmutes(const FakeController& ctl) {
    int n = 0;
    for (const auto& p : ctl.Commands(83))
        if (p.data[5] == 'X') ++n;
    return n;
}
} // namespace

class Transactions : public LinkFixture {};

// The stream puts 0x5C into the mirror and 200 ms pass without another command. The packet log is
// cleared just before the read, so an empty log afterwards means the read itself sent nothing.
TEST_F(Transactions, AValueDeliveredRecentlyIsReadFromTheMirrorWithoutTraffic) {
    ctl.memory[606] = 0x5C;
    ctl.Stream({});
    Drain();
    clock.Advance(200);
    ctl.packets.clear();
    EXPECT_EQ(ReadRegister(606, 300, 5, 1, -1, 1000, 0), 0x5C);
    EXPECT_TRUE(ctl.packets.empty());
}

// The request carries the address high byte first, so 0x1A4 becomes 0x01, 0xA4. The fourth data
// byte is the number of further bytes wanted: 0 here for a single byte, and 2 for three bytes in
// the range test below.
TEST_F(Transactions, AnUnknownValueIsRequestedAndWaitedFor) {
    ctl.memory[0x1A4] = 77;
    EXPECT_EQ(ReadRegister(0x1A4, 300, 5, 1, -1, 1000, 0), 77);
    const auto requests = ctl.Commands(68);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].data, (std::array<int, 6>{0x01, 0xA4, 0, 0, 0, 255}));
    EXPECT_EQ(GLBL_CommLostCountdown, 0);
}

TEST_F(Transactions, AfterALinkResetTheStreamSettlesHalfASecondBeforeAnAddressIsAskedFor) {
    ResetRegTimeStamps();
    const uint32_t reset = clock.Now();
    ctl.memory[700] = 9;
    EXPECT_EQ(ReadRegister(700, 300, 5, 1, -1, 1000, 0), 9);
    ASSERT_FALSE(ctl.Commands(68).empty());
    EXPECT_GE(ctl.Commands(68)[0].tick, reset + 500);
}

// The controller's byte changes to 2 after the mirror received 1, so the result shows which copy
// the read used. The log is cleared after the request for 900, which makes packets[0] the first
// one sent by the read itself.
TEST_F(Transactions, AValueOlderThanTheLastCommandIsNotTrustedWithoutPumping) {
    ctl.memory[606] = 1;
    ctl.Stream({});
    Drain();
    clock.Advance(10);
    ctl.memory[606] = 2;
    CmdRequestRegisters(900, 1); // any command makes the cached value doubtful
    const uint32_t start = clock.Now();
    ctl.packets.clear();
    EXPECT_EQ(ReadRegister(606, 300, 5, 1, -1, 1000, 0), 2);
    EXPECT_GE(clock.Now(), start + 100) << "the read pumps the stream for 100 ms first";
    ASSERT_FALSE(ctl.packets.empty());
    EXPECT_GE(ctl.packets[0].tick, start + 100);
}

// WaitFresh returns 0 while bytes are still missing, and the caller keeps polling; each poll here
// is 20 ms apart, 800 ms in all. One round is command 63, a request for the whole range, then one
// request for each remaining address. After 202 the next round starts again with 63 and 200.
TEST_F(Transactions, WaitFreshReRequestsTheRangeThenEachAddressInTurn) {
    ctl.SetFault(Fault::NeverAnswer);
    SelectReplyStream(0, K_NO_VALUE);
    ctl.packets.clear();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(WaitFresh(200, 3, RegFreshBits), 0);
        clock.Advance(20);
    }
    std::vector<std::pair<int, int>> sent; // command, first data pair as address
    for (const auto& p : ctl.packets)
        sent.push_back({p.command, p.command == 68 ? p.data[0] * 256 + p.data[1] : p.data[0]});
    const std::vector<std::pair<int, int>> expected{{63, 0},   {68, 200}, {68, 201},
                                                    {68, 202}, {63, 0},   {68, 200}};
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector(sent.begin(), sent.begin() + 6), expected);
    EXPECT_EQ(ctl.packets[1].data[3], 2); // the range request asks for three bytes
    // Requests within a round are spaced by more than 150 ms, although the caller polls every 20
    // ms. Without that spacing, each poll could send another request before the previous one was
    // answered.
    for (size_t i = 2; i < 4; ++i)
        EXPECT_GT(ctl.packets[i].tick - ctl.packets[i - 1].tick, 150u);
}

// Twelve polls cover 240 ms, enough for the first command 63. Its last three bytes are 0 when the
// stream is kept. The explicit resend instead carries the preset 16 chosen earlier, followed by
// 239, which is 255 - 16, and 16 again.
TEST_F(Transactions, OnNewerFirmwareWaitFreshKeepsTheCustomStreamTheScreenChose) {
    GLBL_HandDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
    ctl.SetFault(Fault::NeverAnswer);
    ASSERT_EQ(SelectReplyStream(K_REPLY_STREAM_CUSTOM, 16), 1);
    ctl.packets.clear();
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(WaitFresh(200, 1, RegFreshBits), 0);
        clock.Advance(20);
    }
    // Stream 165 without a preset: the controller keeps the screen's list instead of loading preset 0.
    ASSERT_FALSE(ctl.Commands(63).empty());
    EXPECT_EQ(ctl.Commands(63)[0].data, (std::array<int, 6>{165, 90, 165, 0, 0, 0}));
    ctl.packets.clear();
    ASSERT_EQ(SelectReplyStream(K_REPLY_STREAM_RESEND, K_NO_VALUE), 1);
    ASSERT_EQ(ctl.Commands(63).size(), 1u);
    EXPECT_EQ(ctl.Commands(63)[0].data, (std::array<int, 6>{165, 90, 165, 16, 239, 16}));
}

// One write and the packet it must produce. Width is a byte count from 1 to 4, or
// K_WIDTH_SINGLE_CMD for the separate one-byte form; data holds the six data bytes of the packet,
// including the padding.
struct WriteCase {
    int value, width, address, command;
    std::array<int, 6> data;
};

class WriteBytes : public LinkFixture, public ::testing::WithParamInterface<WriteCase> {};

// out starts at -1, which is none of the written values, so the last check passes only if the call
// stored a result there. Exactly one write command may be sent.
TEST_P(WriteBytes, AConfirmedWriteSendsTheValueHighByteFirstAndReadsItBack) {
    const WriteCase& c = GetParam();
    int value = c.value;
    int out = -1;
    ASSERT_EQ(WriteRegisterConfirmed(&out, &value, c.width, c.address, 300), 1);
    const auto writes = ctl.Commands(c.command);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, c.data);
    EXPECT_EQ(out, c.value);
}

// Widths 1 to 4 use commands 87 to 90. The first two data bytes are the address, the value follows
// and the rest is padding: 0x123456 at 0x0A0 gives 00 A0 12 34 56 00. The single-command form uses
// 82 and pads with 255 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Widths, WriteBytes,
    ::testing::Values(WriteCase{0xAB, 1, 0x130, 87, {0x01, 0x30, 0xAB, 0, 0, 0}},
                      WriteCase{0x1234, 2, 0x130, 88, {0x01, 0x30, 0x12, 0x34, 0, 0}},
                      WriteCase{0x123456, 3, 0x0A0, 89, {0x00, 0xA0, 0x12, 0x34, 0x56, 0}},
                      WriteCase{0x12345678, 4, 0x200, 90, {0x02, 0x00, 0x12, 0x34, 0x56, 0x78}},
                      WriteCase{0x5A, K_WIDTH_SINGLE_CMD, 0x0B5, 82, {0x00, 0xB5, 0x5A, 255, 255, 255}}));

// The limits are 0 and the largest value that fits the width, so three bytes give 16777215. The
// value is passed by pointer and the clamped number is written back through it, so a caller that
// needs its own number afterwards must keep a copy.
TEST_F(Transactions, AValueBeyondTheWidthIsClampedAndTheCallerSeesTheClampedValue) {
    const struct {
        int value, width, expected;
    } cases[] = {{300, 1, 255}, {-5, 1, 0}, {70000, 2, 65535}, {-1, 3, 0}, {20000000, 3, 16777215}};
    for (const auto& c : cases) {
        int value = c.value;
        int out = -1;
        EXPECT_EQ(WriteRegisterConfirmed(&out, &value, c.width, 0x300, 300), 1) << c.value;
        EXPECT_EQ(value, c.expected) << c.value;
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

// The sign turns the write off and the magnitude still gives the number of bytes: -2 joins 0x12
// and 0x34, high byte first, into 0x1234. The 99 in value must not reach the controller, so each
// of the five write commands is checked.
TEST_F(Transactions, ANegativeWidthOnlyReadsTheBytesBack) {
    ctl.memory[0x140] = 0x12;
    ctl.memory[0x141] = 0x34;
    int value = 99;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, -2, 0x140, 300), 1);
    EXPECT_EQ(out, 0x1234);
    for (int c : {82, 87, 88, 89, 90})
        EXPECT_TRUE(ctl.Commands(c).empty());
}

// The mirror's last address is 3071. The second case starts inside it, but its second byte would
// fall on 3072, so the check has to cover the end of the write and not just its start. The refusal
// comes before any packet is sent.
TEST_F(Transactions, AWritePastTheMirrorIsRefusedInsteadOfConfirmedFromAnotherAddress) {
    int value = 5;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 3072, 300), -2);
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 2, 3071, 300), -2);
    EXPECT_TRUE(ctl.packets.empty());
}

// A lost answer is repaired by asking for the byte again with command 68, within the same write
// call. The lost-link dialog must not appear for it.
TEST_F(Transactions, AWriteWhoseFirstReadBackIsLostIsConfirmedAfterTheReRequest) {
    ctl.SetFault(Fault::DropFirstReadBack);
    int value = 42;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x180, 300), 1);
    EXPECT_EQ(out, 42);
    EXPECT_FALSE(ctl.Commands(68).empty());
    EXPECT_EQ(gDialogRuns, 0);
}

// 300 is sent as 255. Comparing the read-back with 300 would fail on each of the five tries, so
// the single command 87 shows that the comparison uses the clamped value.
TEST_F(Transactions, AClampedVerifiedWriteIsComparedWithTheValueActuallySent) {
    int out = 0;
    EXPECT_EQ(WriteRegisterVerified(&out, 300, 1, 0x181, 300, 5), 1);
    EXPECT_EQ(out, 255);
    EXPECT_EQ(ctl.Commands(87).size(), 1u);
}

// The controller keeps 100 whenever 150 is written, so all 40 tries miss. Misses 16 and 32 each
// trigger a re-link, which gives the factor 2 below. The caller gets -2, and out still tells what
// the controller holds.
TEST_F(Transactions, AWriteWhoseReadBackDiffersIsRetriedAndTheLinkReestablishedEvery16Misses) {
    ctl.clampMax[0x182] = 100;
    int out = 0;
    EXPECT_EQ(WriteRegisterVerified(&out, 150, 1, 0x182, 300, 40), -2);
    EXPECT_EQ(out, 100);
    EXPECT_EQ(ctl.Commands(87).size(), 40u);
    // A thorough hand/wrist re-link that finds the stream at once unmutes the controller four times.
    EXPECT_EQ(CountUnmutes(ctl), 2 * 4);
}

// Seventeen tries pass the sixteenth miss once, so there is one re-link with its four unmutes.
// shown receives the 150 the controller kept and not the 180 asked for, so a screen can display
// the real setting even though the call failed.
TEST_F(Transactions, AScaledWriteThatTheControllerDoesNotHoldIsNotReportedAsDone) {
    GLBL_RegAttrs[5] = {-400, 0, 200, 0, 100, 200, 0, 200, 0};
    GLBL_RegAttrIdx[606] = 5;
    ctl.clampMax[606] = 150;
    int shown = -1;
    EXPECT_EQ(AccessScaledRegister('C', &shown, 180, 606, 300, 17), -2);
    EXPECT_EQ(shown, 150);
    EXPECT_EQ(CountUnmutes(ctl), 4);
}

// Users see 2 to 50 while the register holds five times as much. 60 is clamped to 50 and stored as
// 250; 0 is clamped to 2 and stored as 10. Reading divides again, so 125 is shown as 25.
TEST_F(Transactions, AScaledChangeIsClampedToTheUserLimitsAndMappedToTheRawRange) {
    GLBL_RegAttrs[14] = {-400, 0, 250, 0, 250, 50, 2, 50, 4};
    GLBL_RegAttrIdx[123] = 14;
    int shown = -1;
    EXPECT_EQ(AccessScaledRegister('C', &shown, 60, 123, 300, 5), 1);
    EXPECT_EQ(ctl.memory[123], 250);
    EXPECT_EQ(shown, 50);
    EXPECT_EQ(AccessScaledRegister('C', &shown, 0, 123, 300, 5), 1);
    EXPECT_EQ(ctl.memory[123], 10);
    EXPECT_EQ(shown, 2);
    ctl.memory[123] = 125;
    EXPECT_EQ(AccessScaledRegister('R', &shown, 0, 123, 300, 5), 1);
    EXPECT_EQ(shown, 25);
}

// The first argument selects the operation. 'x' and 'X' turn bit 2 from 0 to 1 and back, 5 sets
// bit 6 and 0 clears it. -1 only reads: bit 7 of 0x80 is reported as 1 and no further command 70
// is sent.
TEST_F(Transactions, BitOperationsReportTheNewBit) {
    ctl.memory[133] = 0x00;
    EXPECT_EQ(SetOrGetRegBit('x', 2, 133, 300, 5), 1);
    EXPECT_EQ(ctl.memory[133], 0x04);
    EXPECT_EQ(SetOrGetRegBit('X', 2, 133, 300, 5), 0);
    EXPECT_EQ(SetOrGetRegBit(5, 6, 133, 300, 5), 1);
    EXPECT_EQ(ctl.memory[133], 0x40);
    EXPECT_EQ(SetOrGetRegBit(0, 6, 133, 300, 5), 0);
    ctl.memory[133] = 0x80;
    const size_t before = ctl.Commands(70).size();
    EXPECT_EQ(SetOrGetRegBit(-1, 7, 133, 300, 5), 1);
    EXPECT_EQ(ctl.Commands(70).size(), before);
}

// The call reports RC_COMM_RECOVERED rather than success, because the value was not confirmed even
// though the port is open again. A caller that needs the write must repeat it.
TEST_F(Transactions, ASilentControllerRunsTheRecoveryAndAConfirmedWriteReportsIt) {
    ctl.SetFault(Fault::NeverAnswer);
    int value = 1;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x190, 20), RC_COMM_RECOVERED);
    EXPECT_EQ(gDialogRuns, 1);
    EXPECT_EQ(ctl.openedPorts.size(), 2u); // reopened after the dialog
    EXPECT_EQ(GLBL_RptErr->Text(), " (110) @190, Lost communications with the Hand controller!");
}

// An answer of 1 from the dialog means exit. The write returns the same code as after a reconnect,
// so a caller has to look at GLBL_ExitRequested to tell the two apart.
TEST_F(Transactions, ExitProgramInTheDialogRequestsTheEndAndLeavesThePortClosed) {
    ctl.SetFault(Fault::NeverAnswer);
    gDialogAnswer = 1;
    int value = 1;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x190, 20), RC_COMM_RECOVERED);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(ctl.openedPorts.size(), 1u);
}

// The read is allowed 40 tries, but with no earlier success it stops after 19 dialogs and shows
// the message box. The address in the text is in hexadecimal.
TEST_F(Transactions, BeforeAnySuccessTheNineteenthLostLinkOfAReadGivesUpWithCode4080) {
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(ReadRegister(0x2C0, 5, 40, 0, -1, 1000, 0), -2);
    EXPECT_EQ(gDialogRuns, 19);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "(4080) @2C0, Lost communications with the Hand controller!");
    EXPECT_EQ(boxes.boxes.back().caption, "Please check the battery and the serial cable connections...");
}

TEST_F(Transactions, EscapeDuringTheLostLinkMessageCancelsAReadAfterTheRecoveryCounted) {
    QWidget pollForm;
    ShowAndActivate(pollForm);
    GLBL_KeyPollForm = &pollForm;
    // Nothing pumps messages before the lost-link message does, so the key arrives while it is shown.
    GLBL_PumpMsgsInDelays = 0;
    KeyInjector keys(&pollForm);
    // The queued call runs only when something processes Qt events. That ties the key press to the
    // message shown for the lost link and keeps it from arriving before the read has started.
    QMetaObject::invokeMethod(
        &pollForm, [&keys] { keys.Press(Qt::Key_Escape); }, Qt::QueuedConnection);
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(ReadRegister(0x2C2, 2, 3, 1, -1, 1000, 0), RC_USER_CANCEL);
    EXPECT_EQ(gDialogRuns, 1);
    // The countdown is one below its start value, so the recovery was counted before Escape ended
    // the read. Cancelling earlier would leave the count untouched.
    EXPECT_EQ(GLBL_CommLostCountdown, K_COMM_LOST_COUNTDOWN_START - 1);
    keys.Release(Qt::Key_Escape);
}

// The successful first read is what changes the behaviour: from then on the number of tries sets
// the limit. Five tries give five dialogs and -2, without the message box that ends a read when
// nothing has ever answered.
TEST_F(Transactions, AfterOneSuccessAReadRunsOneRecoveryPerRoundAndThenFails) {
    ctl.memory[0x2C0] = 3;
    ASSERT_EQ(ReadRegister(0x2C0, 300, 5, 0, -1, 1000, 0), 3);
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(ReadRegister(0x2C1, 5, 5, 0, -1, 1000, 0), -2);
    EXPECT_EQ(gDialogRuns, 5);
    EXPECT_TRUE(boxes.boxes.empty());
}

// As with reads, 19 dialogs are the limit before any success, although 40 tries are allowed.
// Unlike the read, the verified write also sets GLBL_ExitRequested, so its caller must expect the
// program to be ending.
TEST_F(Transactions, AVerifiedWriteEndsTheProgramWhenTheCableNeverAnswersFromTheStart) {
    ctl.SetFault(Fault::NeverAnswer);
    int out = 0;
    EXPECT_EQ(WriteRegisterVerified(&out, 7, 1, 0x191, 5, 40), -2);
    EXPECT_EQ(gDialogRuns, 19);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Please connect the communications cable.\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// The bit number follows the address in the text: bit 3 of 0x96 gives "@096,Q3". Unlike reads and
// writes, this path reaches its message box without running the recovery dialog.
TEST_F(Transactions, ABitOperationWithNoAnswerGivesUpWithCode4010BeforeAnySuccess) {
    ctl.SetFault(Fault::NeverAnswer);
    EXPECT_EQ(SetOrGetRegBit(1, 3, 0x96, 2, 40), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "(4010) @096,Q3, Lost communications with the Hand controller!");
    EXPECT_EQ(gDialogRuns, 0); // the bit operation only re-links
}

// Bytes do arrive here, but a frame with a wrong check counts as no answer, so the write ends in
// the same recovery as with a silent controller.
TEST_F(Transactions, FramesThatFailTheirCheckNeverConfirmAWrite) {
    ctl.SetFault(Fault::BadCheckBytes);
    int value = 3;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x192, 10), RC_COMM_RECOVERED);
}

// A port that fails is told apart from a controller that stays silent: the result is -2 instead of
// RC_COMM_RECOVERED, and no dialog is run.
TEST_F(Transactions, AnUnpluggedCableFailsTheWriteAtOnce) {
    ctl.SetFault(Fault::Unplugged);
    int value = 3;
    int out = 0;
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x193, 10), -2);
    EXPECT_EQ(gDialogRuns, 0);
}

// One message and its inputs. widthOrBit adds the ",Q" part when it holds a bit number; -400
// leaves that part out.
struct TextCase {
    int code, address, widthOrBit, controller;
    const char* text;
};

// The code has at least two digits and the address three hexadecimal ones, so 7 becomes 07 and 130
// becomes @082. An address of -1 drops the address, and the bit with it: the last case passes 0
// and shows no Q0.
TEST(LostCommText, TheTextsCarryTheCodeTheAddressAndTheController) {
    const TextCase cases[] = {
        {86, 0x1F, -400, K_HAND_WRIST_CONTROLLER, "(86) @01F, Lost communications with the Hand controller!"},
        {4080, 130, -400, K_HAND_WRIST_CONTROLLER,
         "(4080) @082, Lost communications with the Hand controller!"},
        {80, 133, 2, K_ELBOW_CONTROLLER, "(80) @085,Q2, Lost communications with the Elbow controller!"},
        {7, -1, 0, K_ELBOW_CONTROLLER, "(07) Lost communications with the Elbow controller!"},
    };
    for (const auto& c : cases) {
        GLBL_ActiveController = c.controller;
        EXPECT_EQ(LostCommMessageText(c.code, c.address, c.widthOrBit), c.text);
    }
}

// A caller with several packets waiting must call again for each one. The second packet stays in
// the port and is not lost.
TEST_F(Transactions, OneReceiveCallCompletesAtMostOnePacket) {
    ctl.Stream({});
    ctl.Stream({});
    EXPECT_EQ(ReceivePump(), K_FRAME_REG_LIST);
    EXPECT_EQ(ReceivePump(), K_FRAME_REG_LIST);
    EXPECT_EQ(ReceivePump(), K_RX_NO_PACKET);
}

// The valid frame queued behind the 1100 bytes is thrown away with them. After such a backlog the
// link depends on later frames, not on anything that was already waiting.
TEST_F(Transactions, AThousandWaitingBytesAreDiscardedUnread) {
    ctl.Queue(frames::Bytes(1100, 0x11));
    ctl.Stream({});
    EXPECT_EQ(ReceivePump(), K_RX_NO_PACKET);
    EXPECT_TRUE(ctl.rx.empty());
}

TEST_F(Transactions, AReceiveCallEndsAfter250ms) {
    // A line that never stops delivering bytes that make no packet.
    ctl.readCostMs = 10;
    ctl.arrivesPerRead = frames::Bytes(20, 0x11);
    ctl.Queue(frames::Bytes(200, 0x11));
    const uint32_t start = clock.Now();
    EXPECT_EQ(ReceivePump(), RC_ESC_ABORT);
    EXPECT_LE(clock.Now() - start, 270u);
    EXPECT_GT(CommPortRxCount(0), 0) << "what came after the limit stays waiting";
}

// The buffer holds the same frame twice. The first call takes one packet and sets the length to 0,
// so the packet count rises by one and the second call finds nothing. On the real port the second
// frame would still be waiting.
TEST_F(Transactions, InDemoModeTheSimulatorsReplyIsReadAndWhatFollowsThePacketDropped) {
    GLBL_DemoMode = 1;
    const frames::Bytes one = frames::RegList({{0x222, 0x66}}, frames::Bytes(26, 0), 0, 0);
    frames::Bytes two = one;
    frames::Append(two, one);
    std::copy(two.begin(), two.end(), SimReplyBuffer);
    SimReplyLength = int(two.size());
    const int before = GLBL_RxPacketCount;
    EXPECT_EQ(ReceivePump(), K_FRAME_REG_LIST);
    EXPECT_EQ(SimReplyLength, 0);
    EXPECT_EQ(RegisterMirror[0x222], 0x66);
    EXPECT_EQ(GLBL_RxPacketCount, before + 1);
    EXPECT_EQ(ReceivePump(), K_RX_NO_PACKET);
}

// An address beyond the end is clamped to 3071, so 5000 returns that byte. A copy of four bytes
// from 3070 stops after two and leaves the 3 and 4 in the caller's buffer unchanged. The return
// value is the first byte.
TEST_F(Transactions, MirrorCopiesStayInsideTheMirror) {
    RegisterMirror[3071] = ctl.memory[3071] = 0xEE;
    RegisterMirror[3070] = ctl.memory[3070] = 0xDD;
    EXPECT_EQ(GetMirrorBytes(5000, RegisterMirror, 1, nullptr), 0xEE);
    std::array<unsigned char, 4> out{1, 2, 3, 4};
    EXPECT_EQ(GetMirrorBytes(3070, RegisterMirror, 4, out.data()), 0xDD);
    EXPECT_EQ(out, (std::array<unsigned char, 4>{0xDD, 0xEE, 3, 4}));
}

// Right after a frame the bit comes from the mirror with no traffic. After 1600 ms the same call
// also sends one request, and the caller sees the refreshed value only on a later call.
TEST_F(Transactions, StaleMirrorBytesAreRequestedAgainWithoutWaiting) {
    ctl.Stream({});
    Drain();
    ctl.packets.clear();
    EXPECT_EQ(TestMirrorBit(606, 0, RegisterMirror), 0);
    EXPECT_TRUE(ctl.packets.empty());
    clock.Advance(1600);
    TestMirrorBit(606, 0, RegisterMirror);
    ASSERT_EQ(ctl.Commands(68).size(), 1u);
    EXPECT_EQ(ctl.Commands(68)[0].data[1], 606 & 0xFF);
}

// Both ends are included, so 0x300 to 0x303 returns 4, the number of bytes read. An end before the
// start is an empty range and returns 0, while a start past the mirror or a null buffer returns
// -2.
TEST_F(Transactions, ARangeReadStopsAtTheFirstFailure) {
    for (int a = 0x300; a < 0x304; ++a)
        ctl.memory[size_t(a)] = uint8_t(a);
    std::array<unsigned char, 8> buffer{};
    EXPECT_EQ(ReadRegisterRange(buffer.data(), 0x300, 0x303, 300, 5, 0), 4);
    EXPECT_EQ(buffer[3], 0x03);
    EXPECT_EQ(ReadRegisterRange(buffer.data(), 3072, 3080, 300, 5, 0), -2);
    EXPECT_EQ(ReadRegisterRange(buffer.data(), 10, 5, 300, 5, 0), 0);
    EXPECT_EQ(ReadRegisterRange(nullptr, 10, 12, 300, 5, 0), -2);
}

namespace {

// Counts how often the link asks the port for its waiting bytes and line errors: twice per pass of a
// wait that services the link.
class QueryCountingController : public FakeController {
public:
    int queries = 0;
    // The count is taken before passing the call on, so the link sees the same answers as from the
    // plain fake controller.
    bool ClearErrors(int h, uint32_t* errors, uint32_t* count) override {
        ++queries;
        return FakeController::ClearErrors(h, errors, count);
    }
};

} // namespace

// On the real clock: a wait bounded only by time must not spin a core while nothing arrives.
TEST(LinkWaits, WaitsBoundedByTimeSleepBetweenTheirPasses) {
    const struct {
        const char* wait;
        int (*run)();
    } waits[] = {
        // A value never received is trusted only after 100 ms of servicing the link.
        {"a read's settling phase",
         [] { return ReadRegister(0x2A0, 10, 1, 1, -1, 1000, 0) == 0x2A ? 1 : 0; }},
        // A send that waits for the next packet waits up to 200 ms for one.
        {"a send waiting for a packet",
         [] {
             // The flag is global and changes how commands are sent, so it is cleared again before
             // the result is returned. Otherwise later commands would wait for a packet too.
             GLBL_WaitForPacket = 1;
             const int r = CmdRequestRegisters(0x2A0, 1);
             GLBL_WaitForPacket = 0;
             return r;
         }},
    };
    for (const auto& w : waits) {
        SCOPED_TRACE(w.wait);
        QueryCountingController ctl;
        ctl.memory[0x2A0] = 0x2A;
        {
            // The fake clock lasts only for this block, so opening the port costs no real time.
            // The wait under test runs after the block, on the real clock.
            FakeClockScope openWithoutWaiting;
            ASSERT_EQ(CommPortOpen(0, 1024, 512), 0);
        }
        GLBL_CommPortIdx = 0;
        SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
        const int32_t stamp = RegTimeStamps[0x2A0];
        // A time stamp of 0 marks the byte as never received, which forces the read through its
        // settling phase. The old stamp is put back because the array is shared with the other
        // tests.
        RegTimeStamps[0x2A0] = 0;
        EXPECT_EQ(w.run(), 1);
        RegTimeStamps[0x2A0] = stamp;
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        // About a hundred passes of a millisecond or more; a spinning wait makes tens of thousands.
        EXPECT_LT(ctl.queries, 1000);
    }
}

TEST_F(Transactions, AScaledChangeWithManyTriesEndsWhenTheProgramIsToStop) {
    const REG_ATTR savedAttr = GLBL_RegAttrs[10];
    const unsigned char savedIdx = GLBL_RegAttrIdx[608];
    GLBL_RegAttrs[10] = {-400, 0, 255, 0, 100, 100, 0, 100, 0};
    GLBL_RegAttrIdx[608] = 10;
    ctl.SetFault(Fault::NeverAnswer);
    const struct {
        const char* name;
        int reconnectsFirst; // "Reconnect to Device" this often, then "Exit Program"
    } cases[] = {{"exit at the first dialog", 0}, {"exit at the third dialog", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDialogRuns = 0;
        // "Exit Program" left the port closed.
        CommPortOpen(0, 1024, 512);
        // Static, so the lambda below can change it without a capture. It is set again for each
        // row: with 2 the dialog answers 0, 0 and then 1, which makes three runs.
        static int reconnects;
        reconnects = c.reconnectsFirst;
        GLBL_LinkCalls.RunCommLostDialog = [] {
            ++gDialogRuns;
            return reconnects-- > 0 ? 0 : 1;
        };
        int shown = -1;
        const uint32_t start = clock.Now();
        EXPECT_NE(AccessScaledRegister('C', &shown, 51, 608, 1000, 50000), 1);
        EXPECT_EQ(gDialogRuns, c.reconnectsFirst + 1);
        EXPECT_EQ(GLBL_ExitRequested, 1);
        // Each dialog follows 1000 polls of 16 ms and a re-link: a minute or so, never the hours of 50000
        // tries.
        EXPECT_LT(clock.Now() - start, uint32_t(c.reconnectsFirst + 1) * 30000u);
        // The dialog's last answer raised this flag. If it stayed set, the next row would start as
        // a program that is already ending and would not reach its third dialog.
        GLBL_ExitRequested = 0;
    }
    GLBL_RegAttrs[10] = savedAttr;
    GLBL_RegAttrIdx[608] = savedIdx;
}

TEST_F(Transactions, AScaledChangeWithManyTriesMakesOneTryOnceTheProgramIsToStop) {
    const REG_ATTR savedAttr = GLBL_RegAttrs[10];
    const unsigned char savedIdx = GLBL_RegAttrIdx[608];
    GLBL_RegAttrs[10] = {-400, 0, 255, 0, 100, 100, 0, 100, 0};
    GLBL_RegAttrIdx[608] = 10;
    // The controller keeps something else than what was written: every try would be a mismatch.
    ctl.clampMax[608] = 100;
    int shown = -1;
    // With the flag set before the call, the write still goes out once, and the 50000 allowed
    // tries are cut to that one.
    GLBL_ExitRequested = 1; // Escape was pressed
    EXPECT_NE(AccessScaledRegister('C', &shown, 80, 608, 1000, 50000), 1);
    EXPECT_EQ(ctl.Commands(87).size(), 1u);
    GLBL_ExitRequested = 0;
    GLBL_RegAttrs[10] = savedAttr;
    GLBL_RegAttrIdx[608] = savedIdx;
}

TEST_F(Transactions, AScaledChangeIsWrittenOnceEvenWhenStreamedValuesFromBeforeTheWriteComeFirst) {
    GLBL_RegAttrs[5] = {-400, 0, 200, 0, 100, 200, 0, 200, 0};
    GLBL_RegAttrIdx[606] = 5;
    // Frames the controller streamed while the program was busy wait in the port, and two more are on the
    // line when the write arrives.
    ctl.SetFault(Fault::StreamInFlight);
    const struct {
        const char* what;
        int clampAt; // the largest value the controller keeps, -1: none
        int user, held;
        size_t writes;
        int result;
    } cases[] = {
        {"taken", -1, 21, 21, 1, 1},
        // A value the controller does not keep is still written once per try, and never reported as done.
        {"refused", 15, 21, 15, 5, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ctl.packets.clear();
        ctl.clampMax.clear();
        if (c.clampAt >= 0) ctl.clampMax[606] = c.clampAt;
        ctl.memory[606] = 40;
        // These six frames carry the old 40, which is neither the 21 written nor the 15 kept.
        // Taking one of them as the read-back would count as a mismatch and cause an extra write.
        for (int i = 0; i < 6; ++i)
            ctl.Stream({606});
        int shown = -1;
        EXPECT_EQ(AccessScaledRegister('C', &shown, c.user, 606, 300, 5), c.result);
        EXPECT_EQ(ctl.Commands(87).size(), c.writes);
        EXPECT_EQ(shown, c.held);
        EXPECT_EQ(ctl.memory[606], c.held);
        // Empties the port, so frames left over from this row cannot be taken for answers in the
        // next one.
        Drain();
    }
}

// A controller that is silent, and a request to end the program that comes 20 ms into the wait: the
// waits that settle the link must not hold the program for their whole time.
TEST_F(Transactions, TheLinksSettlingWaitsEndWhenTheProgramIsToStop) {
    const struct {
        const char* wait;
        void (*run)();
    } waits[] = {
        // After a link reset a read first lets the stream settle for half a second.
        {"a read's settling phase", [] { ReadRegister(0x2A0, 300, 5, 1, -1, 1000, 0); }},
        // A send that waits for the next packet waits up to 200 ms for one.
        {"a send waiting for a packet",
         [] {
             GLBL_WaitForPacket = 1;
             CmdRequestRegisters(0x2A0, 1);
             GLBL_WaitForPacket = 0;
         }},
    };
    ctl.SetFault(Fault::NeverAnswer);
    for (const auto& w : waits) {
        SCOPED_TRACE(w.wait);
        GLBL_ExitRequested = 0;
        // Clearing the time stamps restarts the half-second settling phase. Without it the read
        // could skip the very wait this test measures.
        ResetRegTimeStamps();
        const uint32_t t0 = clock.Now();
        // The hook runs from inside the program's own sleeps, so the request arrives in the middle
        // of a wait. The first sleep at 20 ms or later raises the flag, and the 25 ms bound leaves
        // 5 ms to notice it.
        SysClockSetSleepHook([t0](uint32_t tick) {
            if (tick - t0 >= 20) GLBL_ExitRequested = 1;
        });
        w.run();
        SysClockSetSleepHook(nullptr);
        EXPECT_LE(clock.Now() - t0, 25u);
        EXPECT_EQ(gDialogRuns, 0) << "no lost-link dialog for a program that is ending";
    }
    GLBL_ExitRequested = 0;
}
