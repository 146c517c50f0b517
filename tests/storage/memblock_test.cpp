/*
 * Checks memory blocks, which are lists of named integers, first on their own and then as records
 * in a settings file. The first tests cover construction, numbering, comparing and copying; the
 * later ones pass a block to RememberObjSettings and look at the file, the values and the recorded
 * message boxes. A read needs an active range in the block, set through srjdx, while a write does
 * without one. Failures show up as a return code, a box text and, for fatal ones, the exit flag.
 */
#include "StorageTestSupport.h"

#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "storage/CSRC_MemBlock.h"
#include "support/MsgBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns the characters that the tables from NameTable point to. Another call of NameTable clears it
// and leaves the earlier tables dangling.
std::vector<std::string> gNameTexts;
std::vector<const char*> NameTable(int n) {
    gNameTexts.clear();
    for (int i = 0; i < n; ++i)
        gNameTexts.push_back("V" + std::to_string(i));
    std::vector<const char*> table;
    // The pointers are taken only after all texts are in place, because a growing vector moves its
    // strings and short ones carry their characters with them.
    for (const auto& t : gNameTexts)
        table.push_back(t.c_str());
    return table;
}

class MemoryBlocks : public ScratchFolderTest {
protected:
    MEMBLK* Make(int size, int fill = 0) {
        // Static, so the table is built once and outlives the call. It has 64 names and
        // ConstructMemBlock is not told its length, so size must not go above 64.
        static std::vector<const char*> names = NameTable(64);
        MEMBLK* b = nullptr;
        EXPECT_EQ(ConstructMemBlock(&b, size, names.data(), "B"), 1);
        for (int i = 0; i < size; ++i)
            b->mem[i] = fill + i;
        return b;
    }
    MessageBoxRecorder boxes;
};

TEST_F(MemoryBlocks, ANewBlockHasEveryValueUnsetAndIsUnbound) {
    const char* const names[] = {"a", "b"};
    MEMBLK* b = nullptr;
    ASSERT_EQ(ConstructMemBlock(&b, 2, names, "Named"), 1);
    EXPECT_EQ(b->size, 2);
    EXPECT_EQ(b->mem[0], K_NO_VALUE);
    EXPECT_EQ(b->mem[1], K_NO_VALUE);
    EXPECT_EQ(b->sridx, -1);
    EXPECT_EQ(b->srjdx, -1);
    EXPECT_EQ(b->ControllerContext, K_NO_VALUE);
    EXPECT_EQ(b->SystemContext, K_NO_VALUE);
    EXPECT_STREQ(b->id->SIDstr, "Named");
    EXPECT_EQ(b->id->Mode, 'R');
    // Constructing again keeps the values and the size, and only rebinds names.
    b->mem[0] = 4;
    // The pointer is no longer null, so the size of 10 is ignored and the empty name leaves
    // "Named" in place.
    ASSERT_EQ(ConstructMemBlock(&b, 10, names, ""), 1);
    EXPECT_EQ(b->size, 2);
    EXPECT_EQ(b->mem[0], 4);
    EXPECT_STREQ(b->id->SIDstr, "Named");
}

TEST_F(MemoryBlocks, UnnamedBlocksAreNumberedUpTo32700AndThenFromZeroAgain) {
    const char* const names[] = {"a"};
    for (int i = 0; i <= 32700; ++i) {
        MEMBLK* b = nullptr;
        ASSERT_EQ(ConstructMemBlock(&b, K_NO_VALUE, names, nullptr), 1);
        if (i == 0 || i == 32700) {
            EXPECT_EQ(std::string(b->id->SIDstr), "MEMBLK_NoName_" + std::to_string(i));
        }
        // Frees the blocks in batches of 1000 to keep memory low. The numbering is not reset by
        // this, or block 32700 would get a smaller number.
        if (i % 1000 == 999) FreeAllTrackedObjects();
    }
    MEMBLK* b = nullptr;
    ASSERT_EQ(ConstructMemBlock(&b, K_NO_VALUE, names, ""), 1);
    EXPECT_STREQ(b->id->SIDstr, "MEMBLK_NoName_0");
}

TEST_F(MemoryBlocks, NullArgumentsAreReportedByName) {
    const char* const names[] = {"a"};
    EXPECT_EQ(ConstructMemBlock(nullptr, 1, names, "x"), -2);
    MEMBLK* b = nullptr;
    EXPECT_EQ(ConstructMemBlock(&b, 1, nullptr, "x"), -2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "ConstructMemBlock(): Argument \"mbpa\" is NULL");
    EXPECT_EQ(boxes.boxes[1].text, "ConstructMemBlock(): Argument \"ValNames\" is NULL");
}

TEST_F(MemoryBlocks, ComparisonOrdersNullThenSizeThenFirstDifferingValue) {
    MEMBLK* a = Make(48);
    MEMBLK* b = Make(48);
    EXPECT_EQ(CompareMemBlocks(a, b), 0);
    a->mem[47] = 5;
    b->mem[47] = 7;
    EXPECT_EQ(CompareMemBlocks(a, b), -1);
    EXPECT_EQ(CompareMemBlocks(b, a), 1);
    // The 40 values equal the first 40 of the other block, so the size alone decides.
    EXPECT_EQ(CompareMemBlocks(Make(40), a), -1);
    EXPECT_EQ(CompareMemBlocks(nullptr, nullptr), 0);
    EXPECT_EQ(CompareMemBlocks(nullptr, a), -1);
    EXPECT_EQ(CompareMemBlocks(a, nullptr), 1);
}

TEST_F(MemoryBlocks, CopyRangesAreClippedToBothBlocks) {
    struct Case {
        int destSize, srcSize, i, j, copied, firstCopied;
    };
    // Ranges include both ends: 40 to 50 in 48 values is clipped to 40 to 47 and copies 8, and 47
    // to 47 copies 1. A reversed range such as 5 to 3 counts as invalid and copies everything. A
    // start of 20 lies outside a block of 10, so nothing is copied.
    const Case cases[] = {
        {40, 48, -1, -1, 40, 0}, // invalid range: from 0, as many as the smaller block holds
        {48, 48, 40, 50, 8, 40}, {48, 48, 3, 5, 3, 3},    {48, 48, 5, 3, 48, 0},
        {48, 48, 47, 47, 1, 47}, {10, 48, 20, 30, 0, -1},
    };
    for (const Case& c : cases) {
        // The blocks hold 1000 and up and 2000 and up, so a value tells both which block it came
        // from and its index.
        MEMBLK* d = Make(c.destSize, 1000);
        MEMBLK* s = Make(c.srcSize, 2000);
        EXPECT_EQ(CopyMemBlockValues(d, s, c.i, c.j), c.copied) << c.i << ".." << c.j;
        for (int k = 0; k < c.destSize; ++k) {
            const bool inCopy = c.copied > 0 && k >= c.firstCopied && k < c.firstCopied + c.copied;
            EXPECT_EQ(d->mem[k], (inCopy ? 2000 : 1000) + k) << c.i << ".." << c.j << " at " << k;
        }
    }
}

TEST_F(MemoryBlocks, CopyingFromOrToNoBlockIsFatal) {
    EXPECT_EQ(CopyMemBlockValues(nullptr, Make(4), 0, 3), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text, ::testing::StartsWith("CopyMemBlockValues: NULL POINTER!"));
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(MemoryBlocks, WritingABlockWithNoSetValuesWritesTheHeaderOnly) {
    MEMBLK* b = Make(4);
    // Unset values get no key line, which leaves just the header.
    NullifyMemBlockValues(b);
    b->id->Mode = 'W';
    TEXT_FILE_PACK pack;
    pack.FileName = Path("m.stg");
    ASSERT_EQ(RememberObjSettings(b, &pack), 1);
    EXPECT_EQ(Slurp(Path("m.stg")), "\r\nB~MEMBLK\r\n");
}

TEST_F(MemoryBlocks, AReadWithoutAnActiveRangeSaysInternalErrorWithoutStopping) {
    Spill(Path("m.stg"), "\r\nB~MEMBLK\r\nV0=00001;;;\r\n");
    // Make leaves sridx and srjdx at -1, so the read has no range to work on.
    MEMBLK* b = Make(4);
    TEXT_FILE_PACK pack;
    pack.FileName = Path("m.stg");
    EXPECT_EQ(RememberObjSettings(b, &pack), K_NO_VALUE);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Internal Error!");
    EXPECT_EQ(boxes.boxes[0].caption, "RememberMemBlkSet");
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(MemoryBlocks, AStoredNameTheBlockDoesNotKnowFailsTheReadKeepingWhatCameBefore) {
    Spill(Path("m.stg"), "\r\nB~MEMBLK\r\nV1=00011;;;\r\nStranger=00001;;;\r\nV2=00022;;;\r\n");
    MEMBLK* b = Make(4);
    b->srjdx = 3;
    TEXT_FILE_PACK pack;
    pack.FileName = Path("m.stg");
    EXPECT_EQ(RememberObjSettings(b, &pack), K_NO_VALUE);
    EXPECT_EQ(b->mem[1], 11);
    // Make had put 2 here, so the read unsets the old values before it takes in the lines, and the
    // line for V2 is not reached after the unknown name.
    EXPECT_EQ(b->mem[2], K_NO_VALUE);
}

TEST_F(MemoryBlocks, AKeyNameThatCannotBeWrittenNamesTheElementThenStops) {
    // A key name may not hold a blank, so the write fails at the name and shows the name itself in
    // a first box before the fatal one.
    const char* const names[] = {"bad name"};
    MEMBLK* b = nullptr;
    ASSERT_EQ(ConstructMemBlock(&b, 1, names, "B"), 1);
    b->mem[0] = 1;
    b->id->Mode = 'W';
    TEXT_FILE_PACK pack;
    pack.FileName = Path("m.stg");
    EXPECT_EQ(RememberObjSettings(b, &pack), K_NO_VALUE);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Element Name:");
    EXPECT_EQ(boxes.boxes[0].text, "bad name");
    EXPECT_THAT(boxes.boxes[1].text,
                ::testing::StartsWith("199401211200: Error writing to settings storage file!"));
}

} // namespace
