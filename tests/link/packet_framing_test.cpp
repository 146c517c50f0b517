// Command packets out, controller packets in: byte layouts, mirror deliveries, and what must not reach
// the mirror.
#include "link/CSRC_PacketFraming.h"
#include "link/sim/CSRC_SimPackets.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "support/FakeClock.h"
#include "support/FakeSerialOs.h"
#include "support/FrameBuilder.h"
#include "support/MsgBoxRecorder.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

using frames::Bytes;

// Position in this list is position in the packet: value i of a legacy data packet belongs at
// address K_LEGACY_MAP[i]. The 25 entries, plus three roving bytes (address high, address low,
// value), account for the 28 data bytes the tests use. Reordering entries changes what delivery is
// checked against.
const std::vector<int> K_LEGACY_MAP{606, 607, 123, 608, 609, 125, 91,  92,  138, 148, 93,  610, 611,
                                    612, 613, 116, 127, 117, 128, 118, 120, 121, 96,  104, 105};

// Extends the legacy list by one address to the 26 values in a register-list frame's fixed part.
// The longer maps append to this one in turn, so the order of the shared beginning carries over to
// them.
std::vector<int> RegListFixedMap() {
    std::vector<int> m = K_LEGACY_MAP;
    m.push_back(783);
    return m;
}

// 26 inherited addresses plus 34 appended here give the 60 values of a register-map frame.
// ExpectDelivered pairs them with values by index, so the order matters as much as the membership.
std::vector<int> RegMap01() {
    std::vector<int> m = RegListFixedMap();
    for (int a :
         {0,   1,   4,   119, 130, 131, 133, 134,  176,  181,  184,  188,  363,  392,  415,  507,  508,
          509, 510, 511, 674, 832, 994, 995, 1023, 1031, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087})
        m.push_back(a);
    return m;
}

// 60 addresses from RegMap01, 6 from 1025 to 1030 and 48 from 1032 to 1079 make 114. The second
// loop starts at 1032 because RegMap01 already holds 1031, and a repeated address would shift the
// values after it.
std::vector<int> RegMap02() {
    std::vector<int> m = RegMap01();
    for (int a = 1025; a <= 1030; ++a)
        m.push_back(a);
    for (int a = 1032; a <= 1079; ++a)
        m.push_back(a);
    return m;
}

// Four-byte marks that tell packet kind and controller family apart. A legacy packet starts with
// its mark, while a framed EEPROM payload ends with the mark in reverse order, as the combined arm
// test checks byte by byte.
const uint8_t K_HAND_DATA[4] = {0xFF, 0x81, 0xAA, 0x55};
const uint8_t K_HAND_EEPROM[4] = {0xFE, 0x18, 0x99, 0x66};
const uint8_t K_ELBOW_EEPROM[4] = {0xD9, 0x26, 0xBB, 0x44};
const uint8_t K_VANTOR_EEPROM[4] = {0xF1, 0x22, 0x77, 0xAA};

std::vector<Bytes> gCopied;
std::vector<int> gCopyCodes;
// What RecordingCopier returns: 1 accepts the EEPROM set, 0 refuses it and makes the receiver
// reject the frame. A test that changes it has to put 1 back.
int gCopierAnswer = 1;
// Stands in for the program's EEPROM copier. It copies a fixed 256 bytes whatever the payload
// length, so the pointer it is given must have that many readable bytes behind it; tests then
// compare just the part that belongs to the payload.
int RecordingCopier(const unsigned char* data, int code) {
    gCopied.emplace_back(data, data + 256);
    gCopyCodes.push_back(code);
    return gCopierAnswer;
}

// Base fixture for receiving. The fake clock stands still unless it is advanced, which lets tests
// compare time stamps for equality instead of within a tolerance.
class Framing : public ::testing::Test {
protected:
    FakeClockScope clock{1000};
    unsigned char packetBuffer[K_RX_PACKET_BUFFER_SIZE] = {};
    std::array<unsigned char, K_REG_MIRROR_SIZE> zeroMirror{};

    void SetUp() override {
        gCopied.clear();
        GetMsTickCount(); // the program clock starts at 0
        // Moves away from 0, so that a stamp written during the test cannot be mistaken for one
        // that was left at zero.
        clock.Advance(5000);
    }

    // Feeds bytes one by one; returns every result other than "no packet", in order.
    std::vector<int> Feed(const Bytes& bytes) {
        std::vector<int> codes;
        for (uint8_t b : bytes) {
            // Framed register packets reach the mirror inside this call, whereas legacy packets
            // are placed in packetBuffer for the caller to deliver.
            const int r = FeedRxByte(b, packetBuffer);
            if (r != K_PKT_NONE) codes.push_back(r);
        }
        return codes;
    }

    // Lets one test run several independent cases. Clearing the ring stops bytes of one case from
    // completing a packet in the next, and the -1 packet times let a case prove that no packet was
    // accepted. The selected family and the installed callbacks stay as they are.
    static void ResetReceiveState() {
        std::memset(&GLBL_RxRing, 0, sizeof GLBL_RxRing);
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        std::memset(RegTimeStamps, 0, sizeof RegTimeStamps);
        std::memset(RegRxCounts, 0, sizeof RegRxCounts);
        ClearAllFreshBits();
        GLBL_LastPacketTime = -1;
        GLBL_PrevPacketTime = -1;
    }

    // Sixteen addresses share a word: the upper part of the address picks the word and the low
    // four bits pick the bit. Address 17 is bit 1 of word 1, and 3071 is bit 15 of word 191.
    static bool Fresh(int a) { return (RegFreshBits[a >> 4] >> (a & 15)) & 1u; }

    static std::set<int> FreshAddresses() {
        std::set<int> s;
        for (int a = 0; a < K_REG_MIRROR_SIZE; ++a)
            if (Fresh(a)) s.insert(a);
        return s;
    }

    // Compares with zeros rather than with a snapshot, so it is meaningful only if the mirror was
    // zero when the bytes were fed.
    bool MirrorUntouched() const {
        return std::memcmp(RegisterMirror, zeroMirror.data(), K_REG_MIRROR_SIZE) == 0;
    }

    // Each map address gets its value and the packet's clock reading.
    static void ExpectDelivered(const std::vector<int>& map, const Bytes& values, int32_t now) {
        // The map sets the length, so values may be longer: a 28-byte legacy packet can be passed
        // whole and its three roving bytes are left for separate checks. It must not be shorter
        // than the map.
        for (size_t i = 0; i < map.size(); ++i) {
            SCOPED_TRACE(map[i]);
            EXPECT_EQ(values[i], RegisterMirror[map[i]]);
            EXPECT_EQ(now, RegTimeStamps[map[i]]);
            EXPECT_TRUE(Fresh(map[i]));
            EXPECT_GE(RegRxCounts[map[i]], 1u);
        }
    }
};

// --- Sending -------------------------------------------------------------------------------------

class Sending : public Framing {
protected:
    FakeSerialOs os;
    MessageBoxRecorder boxes;

    // Opens the port through the fake device and selects it by hand. Clearing the transmit log
    // afterwards means the tests see just the bytes of their own packets.
    void SetUp() override {
        Framing::SetUp();
        ASSERT_EQ(0, CommPortOpen(0, 1024, 512));
        GLBL_CommPortIdx = 0;
        os.tx.clear();
    }
    // While the fake device is still the serial layer.
    void TearDown() override { CommPortCloseAll(); }
};

TEST_F(Sending, CommandPacketCarriesHeaderCommandDataAndCheckBytes) {
    ASSERT_EQ(0, SendCmdPacket(68, 0, 130, 0, 0, 0, 255, K_SEND_AWAIT_REPLY));
    // Three header bytes, the command, six data bytes, then the complement of the sum and the sum
    // itself. The header is not summed: 68 + 130 + 255 = 453, which is 197 (0xC5) modulo 256, and
    // its complement is 0x3A.
    EXPECT_EQ((Bytes{0x7E, 0x81, 0xFF, 0x44, 0x00, 0x82, 0x00, 0x00, 0x00, 0xFF, 0x3A, 0xC5}), os.tx);
    EXPECT_EQ(int32_t(GetMsTickCount()), GLBL_LastSendTime);
}

TEST_F(Sending, DataArgumentsAreCutToTheirLowByteBeforeTheCheckBytes) {
    ASSERT_EQ(0, SendCmdPacket(68, 300, 130, -1, 0, 0, 255, K_SEND_NO_REPLY));
    // 300 -> 44, -1 -> 255; S = 68 + 44 + 130 + 255 + 255 = 752 mod 256 = 0xF0
    EXPECT_EQ((Bytes{0x7E, 0x81, 0xFF, 0x44, 0x2C, 0x82, 0xFF, 0x00, 0x00, 0xFF, 0x0F, 0xF0}), os.tx);
}

TEST_F(Sending, EachFamilyHasItsHeaderAndSendingToAFamilyLeavesTheSelection) {
    struct Case {
        int family;
        Bytes header;
    };
    // The last two families share one header, so the header alone cannot tell them apart.
    const Case cases[] = {{K_ELBOW_CONTROLLER, {0xE7, 0x18, 0x77}},
                          {K_VANTOR_ARM_CONTROLLER, {0x3C, 0x96, 0x55}},
                          {K_HAND_WRIST_CONTROLLER, {0x7E, 0x81, 0xFF}},
                          {K_CORLAN_2_CONTROLLER, {0x7E, 0x81, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        os.tx.clear();
        EXPECT_EQ(1, SelectFamilyBytes(c.family));
        ASSERT_EQ(0, SendCmdPacket('R', 1, 2, 3, 4, 5, 6, K_SEND_AWAIT_REPLY));
        EXPECT_EQ(c.header, Bytes(os.tx.begin(), os.tx.begin() + 3));
    }
    SelectFamilyBytes(K_ELBOW_CONTROLLER);
    os.tx.clear();
    // The elbow is selected, but this packet names the hand/wrist family. The plain send after it
    // must carry the elbow header again, which shows that the named family was used for one packet
    // and not stored.
    ASSERT_EQ(0, SendCmdPacketToFamily(K_HAND_WRIST_CONTROLLER, 'M', 0, 0, 0, 0, 0, 0, K_SEND_NO_REPLY));
    ASSERT_EQ(0, SendCmdPacket('M', 0, 0, 0, 0, 0, 0, K_SEND_NO_REPLY));
    ASSERT_EQ(24u, os.tx.size());
    EXPECT_EQ((Bytes{0x7E, 0x81, 0xFF}), Bytes(os.tx.begin(), os.tx.begin() + 3));
    // Packets are 12 bytes long, so the second one starts at offset 12.
    EXPECT_EQ((Bytes{0xE7, 0x18, 0x77}), Bytes(os.tx.begin() + 12, os.tx.begin() + 15));
}

TEST_F(Sending, SendsFailWithoutAPortOrWhenTheWriteFails) {
    GLBL_CommPortIdx = K_NO_VALUE;
    EXPECT_EQ(-2, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_EQ(-2, SendCmdPacketToFamily(K_ELBOW_CONTROLLER, 'R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_TRUE(os.tx.empty());
    GLBL_CommPortIdx = 0;
    // A write error differs from a slow write: it ends the send after one attempt and shows no
    // message box, while slow writes are repeated and finally reported to the user.
    os.failing["Write"] = EIO;
    EXPECT_EQ(-2, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_EQ(1, os.writeCalls) << "a failed write is not retried";
    EXPECT_TRUE(boxes.boxes.empty());
}

// A simulated controller that keeps the packets it is handed and answers each with `gSimAnswer`.
std::vector<Bytes> gSimPackets;
int gSimAnswer = 0;
// Builds the call table by position, so the lambdas must stay in the order of the SIM_CALLS
// members. They have no captures, which lets them convert to plain function pointers; that is why
// the recorded packets and the answer live in globals.
SIM_CALLS RecordingSimulator() {
    return {[](const unsigned char* packet) {
                if (packet) gSimPackets.emplace_back(packet, packet + K_CMD_PACKET_SIZE);
                return gSimAnswer;
            },
            [](int) { return -1; }, [] {}, [](unsigned char, unsigned char*) { return -1; }, nullptr};
}

TEST_F(Sending, InDemoModeThePacketsGoToTheSimulatedControllerAndNothingToThePort) {
    const struct {
        const char* what;
        int answer;
        int sendResult; // SendCmdPacket's; SendCmdPacketToFamily reports 0 either way
    } cases[] = {
        {"taken", 0, 0},
        {"refused: a reply is pending", -4, -2},
        {"refused: the start-up hold runs", -6, -2},
    };
    GLBL_SimCalls = RecordingSimulator();
    GLBL_DemoMode = 1;
    // Both refusals, -4 and -6, come out of SendCmdPacket as the same -2, so its caller cannot
    // tell a pending reply from the start-up hold. SendCmdPacketToFamily hides the refusal
    // altogether. The packet is handed over in every case, hence two recorded packets per round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSimPackets.clear();
        gSimAnswer = c.answer;
        EXPECT_EQ(c.sendResult, SendCmdPacket('R', 1, 2, 3, 4, 5, 6, K_SEND_AWAIT_REPLY));
        EXPECT_EQ(0, SendCmdPacketToFamily(K_ELBOW_CONTROLLER, 'R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
        ASSERT_EQ(2u, gSimPackets.size());
        // Compares the header, command and data, leaving out the two check bytes at the end.
        EXPECT_EQ((Bytes{0x7E, 0x81, 0xFF, 'R', 1, 2, 3, 4, 5, 6}),
                  Bytes(gSimPackets[0].begin(), gSimPackets[0].begin() + 10));
        EXPECT_EQ((Bytes{0xE7, 0x18, 0x77, 'R'}), Bytes(gSimPackets[1].begin(), gSimPackets[1].begin() + 4));
        EXPECT_TRUE(os.tx.empty());
    }
    // Demo mode and the call table are globals that outlive the fixture, so they are put back by
    // hand.
    GLBL_DemoMode = 0;
    GLBL_SimCalls = SIM_CALLS{};
}

TEST_F(Sending, InDemoModeWithNoSimulatedControllerThePacketsGoToThePort) {
    // No call table is installed here. Demo mode by itself does not divert packets; it takes a
    // simulated controller as well, so both 12-byte packets reach the port.
    GLBL_DemoMode = 1;
    ASSERT_EQ(0, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    ASSERT_EQ(0, SendCmdPacketToFamily(K_ELBOW_CONTROLLER, 'R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_EQ(24u, os.tx.size());
    GLBL_DemoMode = 0;
}

TEST_F(Sending, SlowWritesAreRetriedAndElevenInARowCloseThePortAndTellTheUser) {
    // Exactly 250 ms still counts as in time. The ten writes of 300 ms are repeated and the
    // eleventh, at the limit, succeeds, so the send returns 0 and the port stays open.
    os.writeCosts = {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 250};
    EXPECT_EQ(0, SerialSendPacket(reinterpret_cast<const unsigned char*>("abcdefghijkl"), 12));
    EXPECT_EQ(11, os.writeCalls) << "ten slow attempts, the eleventh within 250 ms";
    EXPECT_TRUE(boxes.boxes.empty());

    os.writeCalls = 0;
    // One millisecond over the limit makes each of the eleven attempts slow. The send then gives
    // up, closes the port and sets the port index to K_NO_VALUE, which is why the last send of
    // this test fails without another write.
    os.writeCostMs = 251;
    EXPECT_EQ(-2, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_EQ(11, os.writeCalls);
    EXPECT_EQ(K_NO_VALUE, GLBL_CommPortIdx);
    EXPECT_TRUE(os.openHandles.empty());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Serial Communications failed1!", boxes.boxes[0].text);
    EXPECT_EQ("Hardware Fault...", boxes.boxes[0].caption);

    EXPECT_EQ(-2, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    EXPECT_EQ(11, os.writeCalls) << "later sends fail at once";
}

TEST_F(Sending, WaitingForAPacketThatNeverComesStillSendsAfterAbout200Ms) {
    // Makes the send hold back for an incoming packet first. None arrives, so the wait has to end
    // by time: the packet still goes out, after 200 to 210 ms on the program clock.
    GLBL_WaitForPacket = 1;
    const uint32_t before = GetMsTickCount();
    ASSERT_EQ(0, SendCmdPacket('R', 0, 0, 0, 0, 0, 0, K_SEND_AWAIT_REPLY));
    const uint32_t waited = MsElapsed(before, GetMsTickCount());
    EXPECT_GE(waited, 200u);
    EXPECT_LE(waited, 210u);
    EXPECT_EQ(12u, os.tx.size());
    GLBL_WaitForPacket = 0;
}

// --- Receiving framed packets ---------------------------------------------------------------------

TEST_F(Framing, RegisterMapFrameAfterGarbageFillsItsMapRovingAddressAndTimes) {
    const Bytes values = frames::Counting(60, 10);
    const Bytes frame = frames::RegMap(values, 0x2F0, 0x99);
    // 2 leading bytes, 60 values, 3 roving bytes, 4 sync bytes and 4 closing bytes make 73.
    ASSERT_EQ(73u, frame.size());
    // The noise contains 0xFE twice, so the search must not settle on a start-like byte that no
    // valid frame follows.
    Bytes stream{0x00, 0x55, 0xFE, 0x01, 0xFE, 0x13, 0xEC, 0x22};
    frames::Append(stream, frame);
    // Read before feeding; it equals the delivery stamp because Feed does not move the clock.
    const int32_t now = int32_t(GetMsTickCount());
    // A recognisable old value, to show that accepting a packet moves the last time into the
    // previous one before overwriting it.
    GLBL_LastPacketTime = 77;

    EXPECT_EQ(std::vector<int>{K_FRAME_REG_MAP}, Feed(stream));

    ExpectDelivered(RegMap01(), values, now);
    // The roving address is itself mirrored, high byte at 600 and low byte at 601: 0x2F0 gives
    // 0x02 and 0xF0. The roving value then goes to the address they form.
    EXPECT_EQ(0x02, RegisterMirror[600]);
    EXPECT_EQ(0xF0, RegisterMirror[601]);
    EXPECT_EQ(0x99, RegisterMirror[0x2F0]);
    EXPECT_TRUE(Fresh(0x2F0) && Fresh(600) && Fresh(601));
    EXPECT_EQ(now, GLBL_LastPacketTime);
    EXPECT_EQ(77, GLBL_PrevPacketTime);
    EXPECT_EQ(0, GLBL_RxRing.fill);
    const std::vector<int> map = RegMap01();
    std::set<int> expected(map.begin(), map.end());
    expected.insert({600, 601, 0x2F0});
    EXPECT_EQ(expected, FreshAddresses()) << "nothing outside the frame's addresses";
}

TEST_F(Framing, ExtendedMapFrameFillsAll114Addresses) {
    // Falling values, 200 down to 87, differ at every position, so a value delivered to the wrong
    // map address shows up.
    Bytes values;
    for (int i = 0; i < 114; ++i)
        values.push_back(uint8_t(200 - i));
    EXPECT_EQ(std::vector<int>{K_FRAME_EXT_REG_MAP}, Feed(frames::ExtRegMap(values, 1500, 0x42)));
    ExpectDelivered(RegMap02(), values, int32_t(GetMsTickCount()));
    EXPECT_EQ(0x42, RegisterMirror[1500]);
}

TEST_F(Framing, FrameSplitAcrossManyReceiveCallsIsRecognisedOnlyAtItsLastByte) {
    const Bytes frame = frames::RegMap(frames::Counting(60, 1), 700, 5);
    // Stops one byte short of the end, so 72 bytes must give no packet. The clock moves 3 ms at i
    // = 0, 9, ... 63, eight times or 24 ms in total, which must not make the receiver drop a
    // partly received frame.
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
        ASSERT_EQ(K_PKT_NONE, FeedRxByte(frame[i], packetBuffer)) << i;
        if (i % 9 == 0) clock.Advance(3); // bytes trickle in over time
    }
    EXPECT_TRUE(MirrorUntouched());
    EXPECT_EQ(K_FRAME_REG_MAP, FeedRxByte(frame.back(), packetBuffer));
    EXPECT_EQ(5, RegisterMirror[700]);
}

TEST_F(Framing, FramesAcrossTheRingsWrapAreRecognised) {
    // 3 x 73 + 2 x 127 bytes of frames and 40 bytes of noise run the write index past 512.
    Bytes noise(40, 0x33);
    EXPECT_TRUE(Feed(noise).empty());
    int recognised = 0;
    // Alternates 73-byte and 127-byte frames. Counted from the ring's start, they end after 113,
    // 240, 313, 440 and 513 bytes, so the last byte of the fifth frame falls past the 512-byte
    // ring's end and the frame has to be read across the wrap.
    for (int k = 0; k < 5; ++k) {
        Bytes values = frames::Counting(k % 2 ? 114 : 60, k * 3);
        const Bytes f = k % 2 ? frames::ExtRegMap(values, 900 + k, uint8_t(k))
                              : frames::RegMap(values, 900 + k, uint8_t(k));
        recognised += int(Feed(f).size());
        EXPECT_EQ(uint8_t(k), RegisterMirror[900 + k]);
    }
    EXPECT_EQ(5, recognised);
}

TEST_F(Framing, AnyOneCorruptedByteRejectsTheFrameAndLeavesTheMirrorAlone) {
    const Bytes good = frames::RegMap(frames::Counting(60, 100), 0x123, 0x45);
    for (size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        // Each round needs a clean ring and a zero mirror, since the checks below compare against
        // zeros and -1.
        ResetReceiveState();
        Bytes bad = good;
        bad[i] ^= 0x10;
        EXPECT_TRUE(Feed(bad).empty());
        EXPECT_TRUE(MirrorUntouched());
        EXPECT_TRUE(FreshAddresses().empty());
        EXPECT_EQ(-1, GLBL_LastPacketTime);
    }
    ResetReceiveState();
    Bytes bad = good;
    // Damages value 30 of the 60, after the two leading bytes. There is no reset before the good
    // frame this time, so leftovers of the bad one must not stop it from being found.
    bad[2 + 30] += 1;
    EXPECT_TRUE(Feed(bad).empty());
    EXPECT_EQ(std::vector<int>{K_FRAME_REG_MAP}, Feed(good)) << "a good frame after a bad one still counts";
}

TEST_F(Framing, FrameLongerThanTheBytesSinceTheLastPacketIsNotRecognised) {
    // A legacy data packet hidden in a map frame's values completes first and clears the fill count, so
    // the frame around it cannot end there.
    Bytes data = frames::Counting(28, 1);
    Bytes values = frames::Legacy(K_HAND_DATA, data);
    // The hidden packet takes 4 + 28 + 2 = 34 bytes, and 26 more bring the values to the 60 a map
    // frame needs. It completes at frame byte 36, so 37 bytes follow the cleared fill count, too
    // few for a 73-byte frame.
    frames::Append(values, frames::Counting(60 - 34, 50));
    const Bytes frame = frames::RegMap(values, 800, 9);
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_DATA}, Feed(frame));
    EXPECT_EQ(0, RegisterMirror[800]);
}

TEST_F(Framing, MapFrameWithARovingAddressPastTheMirrorIsRejectedAfterTheRovingBytes) {
    const Bytes values = frames::Counting(60, 10);
    // 3072 is 0x0C00, one past the last mirror address. Its two bytes are stored at 600 and 601
    // before the range check fails, so these change although the frame is refused and no map value
    // is delivered.
    EXPECT_TRUE(Feed(frames::RegMap(values, 3072, 0x77)).empty());
    EXPECT_EQ(0x0C, RegisterMirror[600]);
    EXPECT_EQ(0x00, RegisterMirror[601]);
    EXPECT_EQ((std::set<int>{600, 601}), FreshAddresses());
    EXPECT_EQ(-1, GLBL_LastPacketTime);
}

TEST_F(Framing, RegisterListFrameWithoutEntriesUpdatesTheFixedPartAndRoving) {
    const Bytes fixed = frames::Counting(26, 40);
    const Bytes frame = frames::RegList({}, fixed, 333, 0xAB);
    // 33 is the payload without entries: 26 fixed values, 3 roving bytes and 4 sync bytes. The
    // other 6 are the framing, 2 bytes before the payload and 4 after it.
    ASSERT_EQ(33u + 6u, frame.size());
    EXPECT_EQ(std::vector<int>{K_FRAME_REG_LIST}, Feed(frame));
    ExpectDelivered(RegListFixedMap(), fixed, int32_t(GetMsTickCount()));
    const std::vector<int> map = RegListFixedMap();
    std::set<int> expected(map.begin(), map.end());
    expected.insert({600, 601, 333});
    EXPECT_EQ(expected, FreshAddresses());
}

TEST_F(Framing, RegisterListFrameWithSixteenEntriesUpdatesThemAll) {
    std::vector<frames::ListEntry> entries;
    // Addresses run from 2000 to 2915, inside the mirror and clear of the fixed part, so their
    // values can come only from the entries. At three bytes each, sixteen entries add 48 to the
    // 33-byte payload, which gives 81.
    for (int i = 0; i < 16; ++i)
        entries.push_back({2000 + 61 * i, uint8_t(0xC0 + i)});
    const Bytes frame = frames::RegList(entries, frames::Counting(26, 1), 5, 6);
    ASSERT_EQ(81u + 6u, frame.size());
    EXPECT_EQ(std::vector<int>{K_FRAME_REG_LIST}, Feed(frame));
    for (const auto& e : entries) {
        EXPECT_EQ(e.value, RegisterMirror[e.address]) << e.address;
        EXPECT_TRUE(Fresh(e.address));
    }
}

TEST_F(Framing, RegisterListEntriesPastTheMirrorAreSkippedAndTheRestDelivered) {
    // A bad entry address costs just that entry, unlike a bad roving address in a map frame, which
    // rejects the frame. 3071 comes last to show that delivery carries on after the skipped ones
    // and that the top mirror address is accepted.
    const std::vector<frames::ListEntry> entries{{100, 1}, {3072, 2}, {0xFFFF, 3}, {3071, 4}};
    EXPECT_EQ(std::vector<int>{K_FRAME_REG_LIST},
              Feed(frames::RegList(entries, frames::Counting(26, 1), 7, 8)));
    EXPECT_EQ(1, RegisterMirror[100]);
    EXPECT_EQ(4, RegisterMirror[3071]);
    EXPECT_FALSE(FreshAddresses().count(3072));
}

TEST_F(Framing, RegisterListWhoseListedPartIsNotWholeEntriesIsRejected) {
    // The listed part has no count of its own; it is what remains beside the fixed part, roving
    // bytes and sync. Here that is 4 bytes, not a multiple of three, and nothing may be delivered,
    // not even the one whole entry.
    Bytes payload{0x01, 0x00, 0x09}; // one entry
    payload.push_back(0x55);         // and a stray byte
    frames::Append(payload, frames::Counting(26, 1));
    frames::Append(payload, frames::Roving(5, 6));
    frames::Append(payload, {0xEA, 0x6E, 0xCA, 0x5C});
    EXPECT_TRUE(Feed(frames::Framed(0x20, payload)).empty());
    EXPECT_TRUE(MirrorUntouched());
}

TEST_F(Framing, EEPROMFrameGoesToTheCopierWithItsPayload) {
    GLBL_EEPROMSetCopier = RecordingCopier;
    const Bytes values18 = frames::Counting(18, 70);
    Bytes expansion;
    for (int i = 0; i < 8; ++i)
        frames::Append(expansion, {uint8_t(i), uint8_t(0x10 * i)});
    const Bytes frame = frames::EEPROMFrame(values18, 1, expansion, K_HAND_EEPROM);
    // The fixed 61 bytes are 36 descriptor bytes, the 255 terminator, 18 values, the expansion
    // count, one byte after it and 4 sync bytes. The expansion adds 16 here and the framing 6.
    ASSERT_EQ(61u + 16u + 6u, frame.size());

    EXPECT_EQ(std::vector<int>{K_FRAME_EEPROM}, Feed(frame));
    ASSERT_EQ(1u, gCopied.size());
    EXPECT_EQ(K_EEPROM_COPY_FRAMED, gCopyCodes[0]);
    // The copier gets the payload from just after the two leading bytes, sync included: 61 + 16 =
    // 77 bytes.
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 2 + 77),
              Bytes(gCopied[0].begin(), gCopied[0].begin() + 77));
    EXPECT_TRUE(MirrorUntouched()) << "EEPROM values do not go into the mirror";
    EXPECT_EQ(int32_t(GetMsTickCount()), GLBL_LastPacketTime);
    GLBL_EEPROMSetCopier = nullptr;
}

TEST_F(Framing, EEPROMFramesThatBreakTheirLayoutOrThatTheCopierRefusesAreRejected) {
    GLBL_EEPROMSetCopier = RecordingCopier;
    const Bytes values18 = frames::Counting(18, 1);
    const Bytes good = frames::EEPROMFrame(values18, 0, {1, 2, 3}, K_HAND_EEPROM);

    // Cuts the payload out of a good frame so that one byte can be changed and the result framed
    // again; the layout rule under test then decides, not stale check bytes.
    Bytes noTerminator(good.begin() + 2, good.end() - 4); // payload
    noTerminator[36] = 0xFE;
    Bytes countMismatch(good.begin() + 2, good.end() - 4);
    // Offset 55 holds the expansion count. The payload keeps its 3 expansion bytes and is 64 long,
    // but a count of 2 calls for 61 + 2 = 63.
    countMismatch[55] = 2;

    struct Case {
        const char* what;
        Bytes frame;
        int copierAnswer;
    };
    const Case cases[] = {
        {"byte 36 is not 255", frames::Framed(0xFD, noTerminator), 1},
        {"L differs from 61 + n", frames::Framed(0xFD, countMismatch), 1},
        {"another family's sync", frames::EEPROMFrame(values18, 0, {1, 2, 3}, K_ELBOW_EEPROM), 1},
        {"the copier refused it", good, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetReceiveState();
        gCopierAnswer = c.copierAnswer;
        EXPECT_TRUE(Feed(c.frame).empty());
        // The packet time stays at -1 even when the copier is the one that refuses, so a frame
        // counts as received only once its values have been taken.
        EXPECT_EQ(-1, GLBL_LastPacketTime);
    }
    gCopierAnswer = 1;
    GLBL_EEPROMSetCopier = nullptr;
}

TEST_F(Framing, CustomStreamFramesGoToTheirDecoderAndAnInvalidEntryIsReportedApart) {
    Bytes payload{0x02, 0x5E, 1, 2};
    frames::Append(payload, {0x77, 0xCC, 0x44, 0xB6});
    const Bytes frame = frames::Framed(0xA5, payload);

    GLBL_CustomStreamDecoder = nullptr; // the program installs one at load
    EXPECT_TRUE(Feed(frame).empty()) << "no decoder: the frame is ignored";
    // The bytes stay in the ring, since nothing was recognised that would clear the fill count.
    EXPECT_GT(GLBL_RxRing.fill, 0);

    // Static, so that the lambda can use it without a capture and still convert to a function
    // pointer.
    static int calls;
    calls = 0;
    GLBL_CustomStreamDecoder = [](const unsigned char*, int, int, int) {
        ++calls;
        return K_PKT_BAD_STREAM_ENTRY;
    };
    // A bad entry is a result of its own, distinct from no packet. It consumes the frame as a good
    // one would, so the search does not go over the same bytes again.
    EXPECT_EQ(std::vector<int>{K_PKT_BAD_STREAM_ENTRY}, Feed(frame));
    EXPECT_EQ(0, GLBL_RxRing.fill) << "the frame ended the search";

    GLBL_CustomStreamDecoder = [](const unsigned char* ring, int p, int s, int fill) {
        // p is the ring index of the length byte. The payload is 4 data bytes plus 4 sync bytes,
        // so the length is 8, and the whole frame needs 8 + 6 = 14 bytes in the ring.
        return ring[p] == 8 && fill >= 14 ? K_FRAME_CUSTOM_STREAM : K_PKT_NONE;
    };
    EXPECT_EQ(std::vector<int>{K_FRAME_CUSTOM_STREAM}, Feed(frame));
    GLBL_CustomStreamDecoder = nullptr;
}

// --- Legacy packets -------------------------------------------------------------------------------

TEST_F(Framing, LegacyDataPacketIsHandedOverAndCopiedIntoTheMirror) {
    Bytes data = frames::Counting(25, 30);
    frames::Append(data, {0x01, 0x10, 0xEE}); // roving 0x110
    // The first three bytes of the real mark, then the mark from its beginning. The receiver must
    // still find the packet when a partial match is cut off by a fresh start.
    Bytes stream{0xFF, 0x81, 0xAA};           // a false start
    frames::Append(stream, frames::Legacy(K_HAND_DATA, data));
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_DATA}, Feed(stream));
    // What is handed over is the data alone, without the 4 mark bytes and the 2 check bytes.
    EXPECT_EQ(data, Bytes(packetBuffer, packetBuffer + 28));
    EXPECT_TRUE(MirrorUntouched()) << "the receive service delivers it";
    EXPECT_EQ(int32_t(GetMsTickCount()), GLBL_LastPacketTime);

    // Legacy delivery is a second step taken by the caller, unlike framed register packets, which
    // update the mirror during FeedRxByte.
    CopyFastPktToMirror(packetBuffer);
    ExpectDelivered(K_LEGACY_MAP, data, int32_t(GetMsTickCount()));
    EXPECT_EQ(0x01, RegisterMirror[600]);
    EXPECT_EQ(0x10, RegisterMirror[601]);
    EXPECT_EQ(0xEE, RegisterMirror[0x110]);
}

TEST_F(Framing, LegacyRovingAddressPastTheMirrorIsSkipped) {
    Bytes data = frames::Counting(25, 1);
    frames::Append(data, {0x0C, 0x00, 0x99}); // 3072
    // The 25 mapped values are still delivered and just the roving value is dropped. The two
    // address bytes are mirrored as received, even though they point past the end.
    CopyFastPktToMirror(data.data());
    EXPECT_EQ(0x0C, RegisterMirror[600]);
    EXPECT_EQ(0x00, RegisterMirror[601]);
    std::set<int> expected(K_LEGACY_MAP.begin(), K_LEGACY_MAP.end());
    expected.insert({600, 601});
    EXPECT_EQ(expected, FreshAddresses());
}

TEST_F(Framing, LegacyEEPROMPacketIsHandedOverWithItsData) {
    // 36 descriptor bytes, the 255 terminator and 18 values give 55 data bytes, or 61 with the
    // mark and the check bytes.
    Bytes data(36, 0);
    data.push_back(255);
    frames::Append(data, frames::Counting(18, 5));
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_EEPROM}, Feed(frames::Legacy(K_HAND_EEPROM, data)));
    EXPECT_EQ(data, Bytes(packetBuffer, packetBuffer + 55));
}

TEST_F(Framing, AfterSelectingTheElbowAHandWristLegacyPacketIsNotRecognised) {
    SelectFamilyBytes(K_ELBOW_CONTROLLER);
    const Bytes hand = frames::Legacy(K_HAND_DATA, frames::Counting(28, 1));
    // Recognition uses the mark of the selected family, so a well-formed packet of another family
    // passes as noise and does not block the elbow packet that follows.
    EXPECT_TRUE(Feed(hand).empty());
    const uint8_t elbowData[4] = {0xFD, 0x66, 0xEE, 0xCC};
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_DATA}, Feed(frames::Legacy(elbowData, frames::Counting(28, 1))));
}

TEST_F(Framing, LegacyChecksReportWhyAPacketIsNotThere) {
    const Bytes pkt = frames::Legacy(K_HAND_DATA, frames::Counting(28, 1));
    unsigned char ring[K_RX_RING_SIZE] = {};
    const int newest = 20; // the packet wraps round the ring's end
    // The newest index names the packet's last byte. Its first byte is 33 places back, at index
    // 499, so 13 bytes lie before the ring's end and 21 after it.
    for (size_t i = 0; i < pkt.size(); ++i)
        ring[(newest - 33 + int(i) + 512) % 512] = pkt[i];
    unsigned char out[64];
    EXPECT_EQ(0, CheckLegacyFastPkt(ring, newest, out, 34));
    // One byte fewer than the 34 needed gives -3, although the ring does hold the whole packet:
    // the fill count decides, not the content.
    EXPECT_EQ(-3, CheckLegacyFastPkt(ring, newest, out, 33));
    EXPECT_EQ(-5, CheckLegacyFastPkt(nullptr, newest, out, 34));
    EXPECT_EQ(-5, CheckLegacyFastPkt(ring, 512, out, 34));
    // With the index one place off, the mark is not where it is expected, which gives -1. A mark
    // in place with wrong check bytes gives -2, as the altered data byte below shows, and unusable
    // arguments give -5.
    EXPECT_EQ(-1, CheckLegacyFastPkt(ring, newest - 1, out, 34));
    ring[(newest - 10 + 512) % 512] ^= 1;
    EXPECT_EQ(-2, CheckLegacyFastPkt(ring, newest, out, 34));
    EXPECT_EQ(-1, CheckLegacyEEPROMFastPkt(ring, newest, out, 61));
}

// --- Fresh bits and stamps --------------------------------------------------------------------------

TEST_F(Framing, FreshBitOperationsWorkPerAddressAndCapTheWordIndex) {
    SetFreshBit(17);
    SetFreshBit(3071);
    EXPECT_EQ(1u << 1, RegFreshBits[1]);
    EXPECT_EQ(1u << 15, RegFreshBits[191]);
    EXPECT_EQ(1u, RegRxCounts[17]);
    SetFreshBit(5000); // past the mirror: the last word, no count
    // The word index is capped at 191 but the bit still comes from the address: 5000 & 15 is 8.
    // Bit 8 therefore joins bit 15, which was set for 3071.
    EXPECT_EQ(uint16_t((1u << 15) | (1u << (5000 & 15))), RegFreshBits[191]);
    SetFreshBit(-4);
    // Clears a range given as first address and count, here 16 and 17, so the bit set for 17 goes.
    ClearFreshBits(16, 2);
    EXPECT_EQ(0u, RegFreshBits[1]);
    ClearFreshBits(5000, 1);
    EXPECT_EQ(1u << 15, RegFreshBits[191]);
    SetFreshBit(40);
    ClearAllFreshBits();
    EXPECT_TRUE(FreshAddresses().empty());
    ClearFreshBits(-100, 1000000); // harmless
}

TEST_F(Framing, ResettingTheStampsMarksEveryAddressNotReceived) {
    Feed(frames::RegMap(frames::Counting(60, 1), 5, 5));
    clock.Advance(250);
    ResetRegTimeStamps();
    const int32_t now = int32_t(GetMsTickCount());
    // Addresses 0, 5 and 606 were just received and 3071 was not; all four end up the same. A
    // negative stamp marks "not received" and also keeps the reset time, so adding it to the
    // current clock gives the time since the reset.
    for (int a : {0, 5, 606, 3071})
        EXPECT_EQ(-now, RegTimeStamps[a]);
    clock.Advance(40);
    EXPECT_EQ(40, int32_t(GetMsTickCount()) + RegTimeStamps[0]) << "time since the reset";
}

// --- The simulated controller's side ----------------------------------------------------------------

TEST_F(Sending, SentPacketsUnpackToTheirCommandAndData) {
    ASSERT_EQ(0, SendCmdPacket('W', 0x03, 0xE8, 300, 0, 7, 255, K_SEND_AWAIT_REPLY));
    int command = 0, data[6] = {};
    ASSERT_EQ(0, UnpackCmdPacket(os.tx.data(), &command, data));
    EXPECT_EQ('W', command);
    // Data comes back as the bytes that were sent, not as the arguments: 300 returns as 44.
    EXPECT_EQ((std::array<int, 6>{0x03, 0xE8, 44, 0, 7, 255}),
              (std::array<int, 6>{data[0], data[1], data[2], data[3], data[4], data[5]}));

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {{"another header", 1, 0x18},
                          {"not a command character", 3, 'a'},
                          {"wrong check", 10, 0},
                          {"wrong sum", 11, 0}};
    for (const Case& c : cases) {
        // Starts from the good packet each time, so one byte is wrong per case. The four cases
        // share the result -2, which does not say what was wrong.
        Bytes bad = os.tx;
        bad[c.at] = c.value;
        EXPECT_EQ(-2, UnpackCmdPacket(bad.data(), &command, data)) << c.what;
    }
}

TEST_F(Framing, CommandCharactersAreLettersDigitsPunctuationFrom3AToAt) {
    for (int c = 0; c < 256; ++c) {
        // The range from '0' to '@' covers the digits and the seven characters after them, ':' to
        // '@'.
        const bool expected = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '@') || c == '.';
        EXPECT_EQ(expected, IsCmdChar(c) != 0) << c;
    }
}

TEST_F(Framing, CommandScannerFindsPacketsInTheByteStreamWithTheHeaderSeenFirst) {
    unsigned char out[12];
    const Bytes pkt{0x7E, 0x81, 0xFF, 0x44, 0x00, 0x82, 0x00, 0x00, 0x00, 0xFF, 0x3A, 0xC5};
    // The scanner keeps state between calls. It takes the header of the family selected at its
    // first call, so choosing the elbow afterwards does not change what it looks for.
    EXPECT_EQ(-3, ScanRxCmdPacket(0x00, out)); // latches the hand/wrist header
    SelectFamilyBytes(K_ELBOW_CONTROLLER);
    // With the byte before them these make 11, one short of a packet, so the answer is still -3,
    // not enough bytes. They also leave the scanner full of noise that the real packet must push
    // out.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(-3, ScanRxCmdPacket(uint8_t(i), out));
    int last = 0;
    for (uint8_t b : pkt)
        last = ScanRxCmdPacket(b, out);
    EXPECT_EQ(0, last);
    EXPECT_EQ(pkt, Bytes(out, out + 12));
    for (size_t i = 0; i + 1 < pkt.size(); ++i)
        EXPECT_EQ(-3, ScanRxCmdPacket(pkt[i], out)) << "count restarted";
    EXPECT_EQ(0, ScanRxCmdPacket(pkt.back(), out));
    Bytes badCheck = pkt;
    badCheck[11] ^= 1;
    // A failed check does not restart the count. The window keeps sliding, so the next byte gives
    // -1, header not in place, rather than the -3 that follows an accepted packet.
    for (uint8_t b : badCheck)
        last = ScanRxCmdPacket(b, out);
    EXPECT_EQ(-2, last);
    EXPECT_EQ(-1, ScanRxCmdPacket(0x00, out));
}

TEST_F(Framing, SimulatedLegacyDataPacketRoundTripsIntoTheMirror) {
    std::array<unsigned char, K_REG_MIRROR_SIZE> map{};
    for (int a = 0; a < K_REG_MIRROR_SIZE; ++a)
        map[a] = uint8_t(a * 13 + 7);
    unsigned char pkt[64];
    ASSERT_EQ(34, GenSimFastPkt(map.data(), 2999, pkt));
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_DATA}, Feed(Bytes(pkt, pkt + 34)));
    CopyFastPktToMirror(packetBuffer);
    for (int a : K_LEGACY_MAP)
        EXPECT_EQ(map[a], RegisterMirror[a]) << a;
    EXPECT_EQ(map[2999], RegisterMirror[2999]);

    // The generator remembers its last roving address and reuses it for K_NO_VALUE. An address
    // past the mirror, 3072, is replaced by 0.
    ASSERT_EQ(34, GenSimFastPkt(map.data(), K_NO_VALUE, pkt));
    EXPECT_EQ(2999, pkt[4 + 25] * 256 + pkt[4 + 26]) << "the previous roving address";
    ASSERT_EQ(34, GenSimFastPkt(map.data(), 3072, pkt));
    EXPECT_EQ(0, pkt[4 + 25] * 256 + pkt[4 + 26]);
}

TEST_F(Framing, SimulatedLegacyEEPROMPacketCarriesTheDescriptorsAndTheSetValues) {
    std::vector<int> set(48);
    // The low byte of entry i is i itself, while the upper byte 1 must be dropped, since this
    // packet carries one byte per value.
    for (int i = 0; i < 48; ++i)
        set[i] = 0x100 + i;
    unsigned char pkt[128];
    ASSERT_EQ(61, GenSimEEPROMFastPkt(set.data(), int(set.size()), pkt));
    EXPECT_EQ(std::vector<int>{K_PKT_LEGACY_EEPROM}, Feed(Bytes(pkt, pkt + 61)));
    // 36 bytes, two for each of the 18 values, closed by the 255 terminator at offset 36.
    const Bytes descriptors{0,  123, 0, 125, 0, 116, 0, 117, 2, 94,  2, 95,  2, 96, 2, 97,  2, 98, 2,
                            99, 120, 6, 120, 7, 121, 1, 121, 5, 121, 6, 121, 7, 96, 7, 121, 0, 255};
    EXPECT_EQ(descriptors, Bytes(packetBuffer, packetBuffer + 37));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(uint8_t(i), packetBuffer[37 + i]);

    // Without a value set the packet keeps its full length and fills the 18 value places with 255.
    ASSERT_EQ(61, GenSimEEPROMFastPkt(nullptr, 0, pkt));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(255, pkt[4 + 37 + i]);
    // An unset entry ends the packet early: 4 mark bytes, 37 descriptor bytes, 5 values and 2
    // check bytes make 48 instead of 61. Callers must use the returned length.
    set[5] = -32767;
    EXPECT_EQ(4 + 37 + 5 + 2, GenSimEEPROMFastPkt(set.data(), int(set.size()), pkt))
        << "stops at the unset value";
}

// Maps the nine names to set indexes 20 to 28 in list order and returns -32767 for others. The
// tests place their values by these indexes, so moving a name means changing them too.
int NodeCfgIndexOf(const char* name) {
    static const char* const names[] = {
        "Grip_InputForceGain",    "Grip_ContactThresh",     "Grip_FeedbackThresh",
        "Grip_EventForceThresh1", "Grip_EventForceThresh2", "ClasmoInputGain",
        "ClasmoUserInputMax",     "ClasmoForceMax",         "VantorArmLockTime"};
    for (int i = 0; i < 9; ++i)
        if (std::strcmp(name, names[i]) == 0) return 20 + i;
    return -32767;
}

TEST_F(Framing, ExpandedEEPROMFrameCarriesTheNamedValuesAsWords) {
    GLBL_NodeCfgIdxLookup = NodeCfgIndexOf;
    GLBL_EEPROMSetCopier = RecordingCopier;
    std::vector<int> set(48, 0);
    for (int i = 0; i < 18; ++i)
        set[i] = 100 + i;
    // Each value differs in its high and low byte: the first is 0x0102 and the eighth 0x0810, so
    // swapped bytes or a shifted word would be caught.
    for (int i = 0; i < 8; ++i)
        set[20 + i] = 0x0102 * (i + 1);
    unsigned char frame[300];
    const int len = GenExpandedEEPROM_FastPkt(set.data(), int(set.size()), frame);
    ASSERT_EQ(61 + 16 + 6, len);
    EXPECT_EQ(std::vector<int>{K_FRAME_EEPROM}, Feed(Bytes(frame, frame + len)));
    ASSERT_EQ(1u, gCopied.size());
    const Bytes& p = gCopied[0];
    EXPECT_EQ(255, p[36]);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(uint8_t(100 + i), p[37 + i]);
    EXPECT_EQ(16, p[55]);
    EXPECT_EQ(1, p[56]);
    for (int i = 0; i < 8; ++i) {
        // Words go out high byte first, starting at offset 57.
        EXPECT_EQ((0x0102 * (i + 1)) >> 8, p[57 + 2 * i]);
        EXPECT_EQ((0x0102 * (i + 1)) & 0xFF, p[58 + 2 * i]);
    }
    GLBL_EEPROMSetCopier = nullptr;
    GLBL_NodeCfgIdxLookup = nullptr;
}

TEST_F(Framing, CombinedArmEEPROMFrameCarriesTheLockTimeInItsOwnFamily) {
    GLBL_NodeCfgIdxLookup = NodeCfgIndexOf;
    GLBL_EEPROMSetCopier = RecordingCopier;
    SelectFamilyBytes(K_VANTOR_ARM_CONTROLLER);
    std::vector<int> set(48, 1);
    // Index 28 is what NodeCfgIndexOf gives for VantorArmLockTime. The frame has one expansion
    // byte, so 0x1234 arrives as 0x34.
    set[28] = 0x1234;
    unsigned char frame[300];
    const int len = GenExpandedEEPROM_FastPktVantorArm(set.data(), int(set.size()), frame);
    ASSERT_EQ(61 + 1 + 6, len);
    // The four closing bytes come last, which puts the sync just before them, at len - 8 to len -
    // 5.
    EXPECT_EQ((Bytes{0xAA, 0x77, 0x22, 0xF1}), Bytes(frame + len - 8, frame + len - 4));
    EXPECT_EQ(std::vector<int>{K_FRAME_EEPROM}, Feed(Bytes(frame, frame + len)));
    ASSERT_EQ(1u, gCopied.size());
    EXPECT_EQ(0, gCopied[0][56]);
    EXPECT_EQ(1, gCopied[0][55]);
    EXPECT_EQ(0x34, gCopied[0][57]);
    // The same bytes were accepted a moment ago; the changed selection alone makes the receiver
    // refuse them.
    SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    EXPECT_TRUE(Feed(Bytes(frame, frame + len)).empty()) << "another family's frame";
    (void)K_VANTOR_EEPROM;
    GLBL_EEPROMSetCopier = nullptr;
    GLBL_NodeCfgIdxLookup = nullptr;
}

TEST_F(Framing, ExpandedEEPROMFrameWithAnUnknownNameBuildsNothingAndSaysSo) {
    MessageBoxRecorder boxes;
    unsigned char frame[300];
    // This test installs no name lookup, so no index can be found. The generator returns length 0
    // and shows a message box with its own name as the caption.
    EXPECT_EQ(0, GenExpandedEEPROM_FastPkt(nullptr, 0, frame));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Internal Error!", boxes.boxes[0].text);
    EXPECT_EQ("GenExpandedEEPROM_FastPkt", boxes.boxes[0].caption);
}

} // namespace
