/*
 * Checks the custom register streams in both directions. Ranges of registers are packed into
 * 16-bit list entries, a list is composed into a frame, and received frames are decoded back into
 * RegisterMirror. Edits go to the simulator's working list, SimNodeStreamStep takes that over into
 * the current list, and a queued preset replaces the list for one frame. The mirror, its counters
 * and the receive ring are globals, so the fixture clears them before each test.
 */
#include "SimNodeFixture.h"

#include "link/CSRC_CustomStreams.h"

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

namespace {

class CustomStreams : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        std::memset(RegFreshBits, 0, sizeof RegFreshBits);
        std::memset(RegRxCounts, 0, sizeof RegRxCounts);
        // Bytes of an unfinished frame from an earlier test would otherwise stand in front of the
        // first frame fed here.
        GLBL_RxRing = RX_RING{};
        ResetStreamList();
    }
    // Feeds bytes through the real receive ring and recogniser; the last result.
    int Feed(const std::vector<unsigned char>& bytes) {
        unsigned char buffer[K_RX_PACKET_BUFFER_SIZE];
        int last = K_PKT_NONE;
        for (unsigned char b : bytes) {
            const int r = FeedRxByte(b, buffer);
            // The recogniser answers K_PKT_NONE for bytes that complete nothing, so these do not
            // overwrite an earlier result.
            if (r != K_PKT_NONE) last = r;
        }
        return last;
    }
    // Builds a frame independently of the composer under test. L counts the entries and the four
    // bytes 77 CC 44 B6: four entry bytes give L = 8, sent as 0xF7 (255 - 8) at the front and as
    // 0x08 near the end. With six more bytes around it the frame is 14 long.
    static std::vector<unsigned char> Frame(const std::vector<unsigned char>& entries) {
        const int L = int(entries.size()) + 4;
        std::vector<unsigned char> f = {0x5A, static_cast<unsigned char>(255 - L)};
        f.insert(f.end(), entries.begin(), entries.end());
        f.insert(f.end(), {0x77, 0xCC, 0x44, 0xB6, static_cast<unsigned char>(L), 0xA5});
        unsigned sum = 0;
        for (unsigned char b : f)
            sum += b;
        // The check is the low byte of the sum, preceded by its complement. The 12 bytes of the
        // frame for 606 add up to 1246, whose low byte is 0xDE, so 0x21 and 0xDE follow.
        f.push_back(static_cast<unsigned char>(255 - (sum & 0xFF)));
        f.push_back(static_cast<unsigned char>(sum));
        return f;
    }
    static std::vector<std::pair<int, int>> Ranges(const STREAM_LIST& list) {
        std::vector<std::pair<int, int>> v;
        // lastIdx is the index of the last used entry, not a count, hence the <=.
        for (int i = 0; i <= list.lastIdx; ++i)
            v.emplace_back(StreamEntryAddress(list.entries[size_t(i)]),
                           StreamEntryBytes(list.entries[size_t(i)]));
        return v;
    }
    using R = std::vector<std::pair<int, int>>;
};

TEST_F(CustomStreams, ATwoByteEntryAt606IsComposedByteForByte) {
    Map(606) = 0x11;
    Map(607) = 0x22;
    STREAM_LIST list;
    ClearStreamList(&list);
    // The upper four bits hold the number of bytes less one and the lower twelve the address: 1
    // and 606 give 0x125E, which appears in the frame as 0x12 0x5E.
    list.entries[0] = uint16_t(1 << 12 | 606);
    RecomputeStreamList(&list);
    // Four trailing bytes, a two-byte entry header and two values. The composed frame is six bytes
    // longer.
    EXPECT_EQ(list.frameLength, 8);
    unsigned char out[K_STREAM_MAX_FRAME];
    ASSERT_EQ(ComposeCustomStreamFrame(out, &list), 14);
    const std::vector<unsigned char> expected = {0x5A, 0xF7, 0x12, 0x5E, 0x11, 0x22, 0x77,
                                                 0xCC, 0x44, 0xB6, 0x08, 0xA5, 0x21, 0xDE};
    EXPECT_EQ(std::vector<unsigned char>(out, out + 14), expected);
}

TEST_F(CustomStreams, TheDecoderDeliversAFrameThroughTheRecogniser) {
    GetMsTickCount();
    // Moves the time on, so that the time stamp checked at the end must be above zero.
    clock.Advance(100);
    // The two bytes before 0x5A belong to no frame, and the recogniser has to skip them.
    const int r = Feed(
        {0x00, 0x13, 0x5A, 0xF7, 0x12, 0x5E, 0x11, 0x22, 0x77, 0xCC, 0x44, 0xB6, 0x08, 0xA5, 0x21, 0xDE});
    EXPECT_EQ(r, K_FRAME_CUSTOM_STREAM);
    EXPECT_EQ(RegisterMirror[606], 0x11);
    EXPECT_EQ(RegisterMirror[607], 0x22);
    EXPECT_EQ(RegRxCounts[606], 1u);
    EXPECT_EQ(RegRxCounts[608], 0u);
    // Each word holds the flags of 16 registers: 606 is bit 14 of word 37.
    EXPECT_TRUE(RegFreshBits[606 >> 4] & (1u << (606 & 15)));
    EXPECT_GT(RegTimeStamps[607], 0);
}

TEST_F(CustomStreams, AFrameWithABadCheckIsNotDelivered) {
    std::vector<unsigned char> f = Frame({0x12, 0x5E, 0x11, 0x22});
    f[4] ^= 1; // the value changes, the check does not
    EXPECT_EQ(Feed(f), K_PKT_NONE);
    EXPECT_EQ(RegisterMirror[606], 0);
}

TEST_F(CustomStreams, AnInvalidEntryHeaderStopsDecodingAfterTheEntriesBeforeIt) {
    // The first entry puts 0x44 at address 16. The next header, 0x95 0x00, has 9 in its width
    // bits, above the highest width code 7, so nothing is stored at 0x500. What was decoded before
    // it stays in the mirror.
    EXPECT_EQ(Feed(Frame({0x00, 0x10, 0x44, 0x95, 0x00, 1, 2, 3})), K_PKT_BAD_STREAM_ENTRY);
    EXPECT_EQ(RegisterMirror[16], 0x44);
    EXPECT_EQ(RegRxCounts[0x500], 0u);
}

TEST_F(CustomStreams, ValuesAddressedPastTheMirrorAreSkipped) {
    // Address 0xBFF takes one byte; its neighbour 0xC00 does not exist.
    EXPECT_EQ(Feed(Frame({0x1B, 0xFF, 0x07, 0x08, 0x0F, 0xFF, 0x09})), K_FRAME_CUSTOM_STREAM);
    // The value 0x08 meant for 0xC00 and the whole entry at 0xFFF are dropped, yet the frame
    // counts as good.
    EXPECT_EQ(RegisterMirror[3071], 0x07);
    EXPECT_EQ(RegRxCounts[3071], 1u);
}

// The relation describes the range a,n as seen from b,m: 0 equal, 2 contains it, -2 lies inside
// it, 1 and -1 overlap, 3 and -3 touch, 4 and -4 leave a gap. For the last three pairs a negative
// sign means that a begins first. 10..13 against 6..9 touches from behind and gives 3.
TEST_F(CustomStreams, RangeRelationsFollowTheirTable) {
    struct C {
        int a, n, b, m, relation;
    };
    const C cases[] = {{10, 4, 10, 4, 0},  {10, 4, 11, 2, 2},  {11, 2, 10, 4, -2},
                       {10, 4, 12, 4, -1}, {12, 4, 10, 4, 1},  {10, 4, 6, 4, 3},
                       {10, 4, 2, 4, 4},   {10, 4, 14, 2, -3}, {10, 4, 15, 2, -4}};
    for (const C& c : cases)
        EXPECT_EQ(StreamRangeRelation(c.a, c.n, c.b, c.m), c.relation)
            << c.a << "," << c.n << " vs " << c.b << "," << c.m;
}

TEST_F(CustomStreams, AddingRangesMergesCoversAndInserts) {
    LoadPresetStreamList(17, &GLBL_SimNode.workingList);
    const STREAM_LIST before = GLBL_SimNode.workingList;
    // The first argument is the number of bytes less one. The result is 1 when a new entry was
    // inserted and 0 when existing entries took the range in.
    EXPECT_EQ(AddStreamRange(3, 606), 0); // 606..609 inside 606:4
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), Ranges(before));

    ResetStreamList();
    EXPECT_EQ(AddStreamRange(3, 100), 1);
    EXPECT_EQ(AddStreamRange(3, 104), 0);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{100, 8}}));
    // 100..107 already has the full eight bytes, so the neighbour 108 needs an entry of its own.
    EXPECT_EQ(AddStreamRange(0, 108), 1);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{100, 8}, {108, 1}}));
    EXPECT_EQ(AddStreamRange(0, 50), 1);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{50, 1}, {100, 8}, {108, 1}}));
    EXPECT_EQ(AddStreamRange(1, 49), 0); // begins before 50 and overlaps it
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{49, 2}, {100, 8}, {108, 1}}));
    // 99..106 against 100..107 would need nine bytes: inserted before it.
    EXPECT_EQ(AddStreamRange(7, 99), 1);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{49, 2}, {99, 8}, {100, 8}, {108, 1}}));
    // Right before an entry, and right after one, merge while the width allows.
    ResetStreamList();
    AddStreamRange(1, 300);
    EXPECT_EQ(AddStreamRange(1, 298), 0);
    EXPECT_EQ(AddStreamRange(0, 302), 0);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{298, 5}}));
    EXPECT_EQ(GLBL_SimNode.workingList.changed, 1);
    // A wide range that covers two entries replaces both.
    ResetStreamList();
    AddStreamRange(0, 300);
    AddStreamRange(0, 304);
    // The result is 0 although the list has changed: 300..307 takes the place of both entries and
    // no entry is added.
    EXPECT_EQ(AddStreamRange(7, 300), 0);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{300, 8}}));
}

TEST_F(CustomStreams, CodesOutsideTheRangeAndAddressesPastTheMapAreTamed) {
    // 16 has no bits among the lowest three, which leaves a width of one byte, and the address is
    // held at 3071, the last register.
    EXPECT_EQ(AddStreamRange(16, 5000), 1);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{3071, 1}}));
    ResetStreamList();
    EXPECT_EQ(AddStreamRange(9, 20), 1); // width keeps the low three bits: 2 bytes
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList), (R{{20, 2}}));
    GLBL_SimNode.currentList = GLBL_SimNode.workingList;
    unsigned char out[K_STREAM_MAX_FRAME];
    ComposeCustomStreamFrame(out, &GLBL_SimNode.currentList);
    EXPECT_EQ(out[2], 0x10); // the header's width never passes 7
}

TEST_F(CustomStreams, AFullListDropsItsFirstEntryForARangeAfterTheLast) {
    // The steps of ten leave gaps, so no two ranges merge and all 25 entries are taken, from 0 to
    // 240.
    for (int i = 0; i < K_STREAM_LIST_ENTRIES; ++i)
        ASSERT_EQ(AddStreamRange(0, 10 * i), 1);
    EXPECT_EQ(GLBL_SimNode.workingList.lastIdx, 24);
    EXPECT_EQ(AddStreamRange(0, 1000), 1);
    const R r = Ranges(GLBL_SimNode.workingList);
    ASSERT_EQ(r.size(), 25u);
    EXPECT_EQ(r.front(), (std::pair<int, int>{10, 1}));
    EXPECT_EQ(r.back(), (std::pair<int, int>{1000, 1}));
    // A range before the last entry pushes the last one out.
    EXPECT_EQ(AddStreamRange(0, 15), 1);
    EXPECT_EQ(Ranges(GLBL_SimNode.workingList).back(), (std::pair<int, int>{240, 1}));
}

TEST_F(CustomStreams, TheListEndsAtTheFirstUnusedEntryAndAFullListFitsOneFrame) {
    STREAM_LIST list;
    ClearStreamList(&list);
    for (int i = 0; i < K_STREAM_LIST_ENTRIES; ++i)
        list.entries[size_t(i)] = uint16_t(7 << 12 | (16 * i));
    EXPECT_EQ(RecomputeStreamList(&list), 1);
    EXPECT_EQ(list.lastIdx, 24);
    EXPECT_EQ(list.frameLength, 254); // 4 + 25 x (2 + 8)
    unsigned char out[K_STREAM_MAX_FRAME];
    // 254 plus the six surrounding bytes. The length and its complement each have one byte in the
    // frame, and 254 still fits.
    EXPECT_EQ(ComposeCustomStreamFrame(out, &list), 260);
    // The entries behind the gap are still filled but no longer count: three entries of ten bytes
    // plus four make 34.
    list.entries[3] = K_STREAM_UNUSED_ENTRY;
    RecomputeStreamList(&list);
    EXPECT_EQ(list.lastIdx, 2);
    EXPECT_EQ(list.frameLength, 34);
}

TEST_F(CustomStreams, PresetsLoadTheirEntries) {
    STREAM_LIST list;
    // The result is the number of entries loaded.
    EXPECT_EQ(LoadPresetStreamList(22, &list), 12);
    EXPECT_EQ(StreamEntryAddress(list.entries[6]), 1536);
    EXPECT_EQ(LoadPresetStreamList(1, &list), 25);
    EXPECT_EQ(LoadPresetStreamList(18, &list), 25);
    EXPECT_EQ(LoadPresetStreamList(2, &list), 12);
    EXPECT_EQ(LoadPresetStreamList(19, &list), 5);
    EXPECT_EQ(LoadPresetStreamList(21, &list), 12);
    EXPECT_EQ(LoadPresetStreamList(239, &list), 6);
    // An empty preset still has a frame length of 4, for the trailing bytes alone.
    EXPECT_EQ(LoadPresetStreamList(255, &list), 0);
    EXPECT_EQ(list.frameLength, 4);
    EXPECT_EQ(LoadPresetStreamList(16, &list), 18);
    EXPECT_EQ(LoadPresetStreamList(77, &list), 18);
    EXPECT_EQ(StreamEntryBytes(list.entries[4]), 8); // 116:8
}

TEST_F(CustomStreams, ThePresetQueueHoldsThirtyTwo) {
    EXPECT_EQ(NextQueuedPreset(), K_STREAM_QUEUE_EMPTY);
    EXPECT_EQ(QueueStreamPresets(30, 1), 0);
    // Thirty places are taken, so two of these five fit and the result 1 reports that the rest did
    // not.
    EXPECT_EQ(QueueStreamPresets(5, 2), 1);
    int ones = 0, twos = 0;
    for (int p = NextQueuedPreset(); p != K_STREAM_QUEUE_EMPTY; p = NextQueuedPreset())
        (p == 1 ? ones : twos)++;
    EXPECT_EQ(ones, 30);
    EXPECT_EQ(twos, 2);
}

TEST_F(CustomStreams, AQueuedPresetIsCarriedByOneFrameOnly) {
    AddStreamRange(1, 606);
    unsigned char out[K_STREAM_MAX_FRAME];
    // This first step is needed to bring the new range into the current list. The frames after it
    // carry the range.
    SimNodeStreamStep(out); // working list taken into the current list
    EXPECT_EQ(SimNodeStreamStep(out), 14);
    QueueStreamPresets(1, 19);
    EXPECT_EQ(SimNodeStreamStep(out), 14); // this frame still the list; preset 19 comes next
    // Six surrounding bytes, four trailing ones and the five entries of preset 19 with two header
    // bytes and one value each, 25 in all. The frame after it is back to the list's 14.
    EXPECT_EQ(SimNodeStreamStep(out), 6 + 4 + 5 * 3);
    EXPECT_EQ(SimNodeStreamStep(out), 14);
}

TEST_F(CustomStreams, TheSimulatorsFramesReachTheMirrorThroughTheDecoder) {
    LoadPresetStreamList(0, &GLBL_SimNode.currentList);
    // Neighbouring registers get different values, so data stored at a shifted address would be
    // noticed. Register 606 holds 146, the low byte of 4242.
    for (int a = 0; a < K_SIM_MAP_SIZE; ++a)
        Map(a) = static_cast<unsigned char>(a * 7);
    unsigned char out[K_STREAM_MAX_FRAME];
    const int n = SimNodeStreamStep(out);
    EXPECT_EQ(Feed(std::vector<unsigned char>(out, out + n)), K_FRAME_CUSTOM_STREAM);
    // Samples addresses across the map that preset 0 streams, each of which must have passed
    // through composer, ring and decoder unchanged.
    for (int a : {0, 91, 93, 116, 123, 606, 613, 1285})
        EXPECT_EQ(RegisterMirror[a], static_cast<unsigned char>(a * 7)) << a;
}

} // namespace
