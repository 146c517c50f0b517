// Tracked allocation, the 128-character text buffers and the scratch pools.
#include "runtime/CSRC_Utilities.h"

#include "runtime/CSRC_TimeAndStop.h"
#include "support/FakeClock.h"
#include "support/MsgBoxRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Its eleven ints take 44 bytes where an int has 4, the size written out by hand in the failure
// message test below.
struct RECORD {
    int a;
    int b[10];
};

TEST(TrackedAlloc, BlocksAreZeroedStoredInTheirHolderRecordedInOrderAndAllFreedAtTheEnd) {
    RECORD* first = nullptr;
    RECORD* second = nullptr;
    RECORD* got = AllocTrackedObjects(&first, 3, "RECORD", sizeof(RECORD), "Tester");
    // The new block is given back twice, as the result and through the holder, and both must be
    // the same address.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, first);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].a, 0);
        for (int v : first[i].b)
            EXPECT_EQ(v, 0);
    }
    ASSERT_NE(AllocTrackedObjects(&second, 1, "RECORD", sizeof(RECORD), "Tester"), nullptr);
    ASSERT_EQ(GLBL_TrackedAllocCount, 2);
    EXPECT_EQ(GLBL_TrackedAllocs[0], first);
    EXPECT_EQ(GLBL_TrackedAllocs[1], second);

    // Other arguments without a holder are not the free-all request.
    EXPECT_EQ(AllocTrackedObjects(static_cast<void**>(nullptr), 0, "RECORD", -1, nullptr), nullptr);
    EXPECT_EQ(GLBL_TrackedAllocCount, 2);

    // The list of recorded blocks is all this call needs; the holders are not passed. An orderly
    // release at the end must not request an exit.
    FreeAllTrackedObjects();
    EXPECT_EQ(GLBL_TrackedAllocCount, 0);
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST(TrackedAlloc, The4097thAllocationFailsWithTheFatalAllocationMessage) {
    MessageBoxRecorder boxes;
    for (int i = 0; i < K_MAX_TRACKED_ALLOCS; ++i) {
        // A fresh null holder is needed in each round, since a holder that is already set is
        // refused. When it goes out of scope the recorded list keeps the only pointer to the
        // block.
        char* block = nullptr;
        ASSERT_NE(AllocTrackedObjects(&block, 2, "BYTE", 1, "Filler"), nullptr) << "allocation " << i;
    }
    ASSERT_TRUE(boxes.boxes.empty());

    RECORD* extra = nullptr;
    EXPECT_EQ(AllocTrackedObjects(&extra, 5, "RECORD", 44, "ConstructRecord"), nullptr);
    // The failed call leaves the holder null and the count at its maximum, so nothing is half
    // recorded.
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(GLBL_TrackedAllocCount, K_MAX_TRACKED_ALLOCS);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The text is put together from the call's arguments: the function name, the 5 objects, the
    // type name and the 44 bytes each.
    EXPECT_EQ(boxes.boxes[0].text,
              "ConstructRecord() unable to allocate memory for 5 RECORD objects,\n44 bytes each!\n");
    EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(TrackedAlloc, AHolderThatIsAlreadySetKeepsItsBlockAndTheProgramStops) {
    MessageBoxRecorder boxes;
    RECORD* holder = nullptr;
    RECORD* old = AllocTrackedObjects(&holder, 1, "RECORD", sizeof(RECORD), "Tester");
    EXPECT_EQ(AllocTrackedObjects(&holder, 1, "RECORD", sizeof(RECORD), "InitRecord"), nullptr);
    // The refused call returns null, but the holder still points to the first block, so callers
    // must not take the null result as a sign that the holder is empty.
    EXPECT_EQ(holder, old);
    EXPECT_EQ(GLBL_TrackedAllocCount, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "InitRecord() attempted to overwrite a pointer\nto an existing RECORD object!\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(StrArrayAlloc, GivesNullTextPointersOnceAndRefusesASetOrMissingHolder) {
    MessageBoxRecorder boxes;
    char** names = nullptr;
    ASSERT_EQ(StrArrayAlloc(&names, 6), 1);
    ASSERT_NE(names, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(names[i], nullptr);
    EXPECT_TRUE(boxes.boxes.empty());

    char** kept = names;
    // Refused whatever the size: even a smaller array does not replace the one that exists. The
    // result is -2 here and for a missing holder, while success gives 1.
    EXPECT_EQ(StrArrayAlloc(&names, 3), -2);
    EXPECT_EQ(names, kept);
    EXPECT_EQ(StrArrayAlloc(nullptr, 3), -2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "StrArrayAlloc: Array memory already allocated\n");
    // This second text has no line break at its end because it has the form NullArgumentError
    // gives, while the first has that of a fatal message.
    EXPECT_EQ(boxes.boxes[1].text, "StrArrayAlloc(): Argument \"arr\" is NULL");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(Strbuild, BuildsAnExactCopyOnceAndStopsTheProgramOnARebuild) {
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    char* text = nullptr;
    // Null input counts as success but builds nothing. The holder stays null, so the next call is
    // still the first build and not a refused rebuild.
    EXPECT_EQ(strbuild(&text, nullptr), 1);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(strbuild(&text, "Grip force"), 1);
    EXPECT_STREQ(text, "Grip force");
    EXPECT_EQ(GLBL_TrackedAllocCount, 1);

    // The error output is captured around the rebuild only, so the comparison below sees exactly
    // what that one call wrote: the old text followed by the rejected one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(strbuild(&text, "Other"), -2);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(text, "Grip force");
    EXPECT_EQ(diagnostic, "Built string:\n Grip force\n Input string:\n Other\n");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "strbuild: Attempted to write over a previously built string\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);

    EXPECT_EQ(strbuild(nullptr, "x"), -2);
    EXPECT_EQ(boxes.boxes.back().text, "strbuild(): Argument \"sptr\" is NULL");
}

TEST(Streload, Accepts128CharactersReusesItsBufferAndStopsTheProgramAt129) {
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    char* holder = nullptr;
    const std::string longest(128, 'a');
    // The result is the length of the text. The limit of 128 does not include the terminating
    // zero.
    ASSERT_EQ(streload(&holder, longest.c_str()), 128);
    EXPECT_EQ(std::string(holder), longest);
    char* buffer = holder;
    EXPECT_EQ(streload(&holder, "short"), 5);
    EXPECT_EQ(holder, buffer);
    EXPECT_STREQ(holder, "short");
    EXPECT_EQ(streload(&holder, nullptr), 0);
    // One allocation serves all three calls: the shorter text went into the same buffer, and the
    // null input changed nothing.
    EXPECT_EQ(GLBL_TrackedAllocCount, 1);
    EXPECT_TRUE(boxes.boxes.empty());

    // The 129th character differs from the rest, so the diagnostic shows where the text was cut:
    // 128 times 'b' and no 'c'. The result of 0 equals that for null input; only the message and
    // the exit request tell the two apart.
    const std::string tooLong = std::string(128, 'b') + "c";
    testing::internal::CaptureStderr();
    EXPECT_EQ(streload(&holder, tooLong.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(128, 'b') + "\n");
    EXPECT_STREQ(holder, "short");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "streload: Input string is too long!\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(PathReload, KeepsAPathOfAnyLengthWithoutStoppingTheProgram) {
    MessageBoxRecorder boxes;
    PATH_HOLDER folder;
    std::string deep = "/home/user";
    // The loop adds 26 characters per round to the first 10 and stops at 5002, far beyond the 128
    // characters that streload accepts.
    while (deep.size() < 5000)
        deep += "/a-rather-long-folder-name";
    EXPECT_EQ(pathreload(&folder, deep.c_str()), static_cast<int>(deep.size()));
    EXPECT_EQ(folder, deep);
    EXPECT_EQ(pathreload(&folder, "/tmp"), 4);
    EXPECT_EQ(folder, "/tmp");
    // Null returns 0 but does not clear the holder, so the previous path stays in force.
    EXPECT_EQ(pathreload(&folder, nullptr), 0);
    EXPECT_EQ(folder, "/tmp");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

// Each case starts at the pool's beginning: a full-size reservation leaves the position past the
// wrap point, so the next call starts again at 0.
char* NewStrBfrFromPoolStart(int n) {
    NewStrBfr(K_NEW_STR_BFR_POOL_BYTES - 1);
    return NewStrBfr(n);
}

TEST(NewStrBfr, PlacesEachAreaBehindThePreviousOneAndWrapsWhereTheRulesSay) {
    struct Case {
        const char* what;
        int first;
        int second;
        long expectedOffset; // of the second area from the first
    };
    // An area takes its reservation plus one byte for the terminating zero, so 20 leads to an
    // offset of 21. The second area of 1049 begins at 1001 and ends at 2050, the last byte of the
    // pool; with 1050 it would end at 2051 and starts at 0 instead. A caller without reservation
    // needs 257 bytes, which position 1794 still has (1794 to 2050) and 1795 has not.
    const Case cases[] = {
        {"two reservations of 20 lie 21 bytes apart", 20, 20, 21},
        {"a reservation that ends at the last byte still fits", 1000, 1049, 1001},
        {"one byte more starts again at 0", 1000, 1050, 0},
        {"position 1794 still leaves 257 bytes to a caller without reservation", 1793, -32767, 1794},
        {"past position 1794 the pool starts again at 0", 1794, -32767, 0},
        {"a reservation of 0 is none", 10, 0, 11},
    };
    for (const Case& c : cases) {
        char* first = NewStrBfrFromPoolStart(c.first);
        char* second = NewStrBfr(c.second);
        EXPECT_EQ(second - first, c.expectedOffset) << c.what;
    }
}

TEST(NewStrBfr, SkipsTheTextACallerWroteWithoutReservationAndKeepsItIntact) {
    char* free = NewStrBfrFromPoolStart(-32767);
    std::strcpy(free, "COM 3 is busy");
    char* next = NewStrBfr(8);
    // The text was written without a reservation, so its place is measured when the next area is
    // asked for: 13 characters and the zero make 14 bytes. Such a text must therefore be complete
    // before the next call.
    EXPECT_EQ(next, free + std::strlen("COM 3 is busy") + 1);
    std::strcpy(next, "1234567");
    char* after = NewStrBfr(-32767);
    // A reserved area counts with its full size, 8 + 1 = 9 bytes, although the text in it uses
    // only 8.
    EXPECT_EQ(after, next + 9);
    EXPECT_STREQ(free, "COM 3 is busy");
    EXPECT_STREQ(next, "1234567");
}

TEST(TmpHugeBfr, RotatesThroughThreeSeparateBuffersOf8193Bytes) {
    char* buffers[3];
    for (char*& b : buffers) {
        b = TmpHugeBfr();
        // Each buffer is filled to its last byte. If two of them overlapped, a later fill would
        // overwrite the end of an earlier text and the lengths checked below would be wrong.
        std::memset(b, 'x', K_TMP_HUGE_BFR_BYTES - 1);
        b[K_TMP_HUGE_BFR_BYTES - 1] = '\0';
    }
    buffers[1][0] = 'y';
    EXPECT_NE(buffers[0], buffers[1]);
    EXPECT_NE(buffers[1], buffers[2]);
    // The fourth call comes back to the first buffer and does not clear it, as the checks that
    // follow show. A text from here lasts only until the third call after the one that supplied
    // it.
    EXPECT_EQ(TmpHugeBfr(), buffers[0]);
    for (char* b : buffers)
        EXPECT_EQ(std::strlen(b), static_cast<size_t>(K_TMP_HUGE_BFR_BYTES - 1));
    EXPECT_EQ(buffers[0][0], 'x');
    EXPECT_EQ(buffers[2][0], 'x');
}

} // namespace
