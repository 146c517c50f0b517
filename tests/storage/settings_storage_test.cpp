/*
 * Checks how records are stored as paragraphs of a settings file: an empty line, a header of name,
 * tilde and type, then key lines filled with semicolons. Most tests put a file in the scratch
 * folder, let Remember write or read one record, and compare the bytes, the values, the boxes and
 * the exit flag. Others call the text parsers, the header search and the key and value scanners
 * directly on a temporary file. The last group checks that a write replaces the file as a whole or
 * leaves it alone. The return code is 1 for success, and K_NO_VALUE or -2 otherwise.
 */
#include "StorageTestSupport.h"

#include "platform/CSRC_MemoryFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"
#include "support/MsgBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The position of a name is its index in mem, so the expected value lists below read as Gain,
// Thresh, Delay, Extra.
const char* const K_NAMES[] = {"Gain", "Thresh", "Delay", "Extra"};

class SettingsStorage : public ScratchFolderTest {
protected:
    // Setting srjdx to 3 makes the range reach the last of the four values; a read without a range
    // fails. The values start unset, so a test fills in only what it wants written.
    MEMBLK* Block(const char* name, char mode) {
        MEMBLK* block = nullptr;
        EXPECT_EQ(ConstructMemBlock(&block, 4, K_NAMES, name), 1);
        block->srjdx = 3;
        block->id->Mode = mode;
        return block;
    }
    // A fresh pack is used for a single call, so no open file or name is carried from one record
    // to the next. The result is kept until the pack is deleted.
    int Remember(void* record, const std::string& file) {
        TEXT_FILE_PACK* pack = nullptr;
        ConstructTextFilePack(&pack, "test settings", file.c_str(), nullptr);
        const int rc = RememberObjSettings(record, pack);
        delete pack;
        return rc;
    }
    std::vector<int> Values(MEMBLK* b) { return std::vector<int>(b->mem, b->mem + b->size); }
    MessageBoxRecorder boxes;
};

TEST_F(SettingsStorage, WritingToAMissingFileCreatesAnEmptyLineTheHeaderAndPaddedKeyLines) {
    MEMBLK* block = Block("CFG", 'W');
    block->mem[0] = 7;
    block->mem[1] = -7;
    block->mem[3] = 99999;
    ASSERT_EQ(Remember(block, Path("new.stg")), 1);
    // The value column is 8 wide: "00007" takes three semicolons and "-00007" takes two, so a
    // change of sign does not change the length of a line. Delay is unset and gets no line.
    EXPECT_EQ(Slurp(Path("new.stg")), "\r\nCFG~MEMBLK\r\n"
                                      "Gain=00007;;;\r\n"
                                      "Thresh=-00007;;\r\n"
                                      "Extra=99999;;;\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsStorage, EveryWrittenValueReadsBackEqual) {
    MEMBLK* out = Block("RT", 'W');
    out->mem[0] = 0;
    out->mem[1] = -99999;
    out->mem[2] = 42;
    ASSERT_EQ(Remember(out, Path("rt.stg")), 1);
    MEMBLK* in = Block("RT", 'R');
    in->mem[3] = 5; // a value the paragraph does not hold comes back unset
    ASSERT_EQ(Remember(in, Path("rt.stg")), 1);
    EXPECT_EQ(Values(in), (std::vector<int>{0, -99999, 42, K_NO_VALUE}));
}

TEST_F(SettingsStorage, IntegerTextsHaveFiveDigitsAndOnlyThatFormReadsBack) {
    EXPECT_EQ(KtIntText(7), "00007");
    EXPECT_EQ(KtIntText(-7), "-00007");
    EXPECT_EQ(KtIntText(0), "00000");
    struct Case {
        const char* text;
        int rc;
        int value;
    };
    // A number needs exactly five characters, or six with a minus sign. Blanks may follow the
    // digits, so "7    " gives 7, but "-7   " is one character short. A blank in front or between
    // digits is refused.
    const Case cases[] = {
        {"00007", 1, 7},    {"-00042", 1, -42}, {"99999", 1, 99999}, {"7    ", 1, 7},  {"-7   ", -2, 0},
        {"123456", -2, 0},  {"-7", -2, 0},      {"0007a", -2, 0},    {" 0007", -2, 0}, {"-    ", -2, 0},
        {"-123456", -2, 0}, {"", -2, 0},        {"1 2 3", -2, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(ParseKtInt(c.text, &v), c.rc) << c.text;
        // The output is compared only after a success, so nothing is promised about it after a
        // refusal.
        if (c.rc == 1) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(SettingsStorage, BoolDec10AndQuotedTextFormsReadBack) {
    int b = -1;
    EXPECT_EQ(ParseKtBool("TRUE", &b), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(ParseKtBool("false", &b), 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ParseKtBool("TRU", &b), -2);
    EXPECT_EQ(ParseKtBool("YES!", &b), -2);
    // This form takes ten digits, so the nine of "123456789" are refused. 4294967295 is the
    // largest 32-bit value, and one more must fail instead of wrapping to 0.
    uint32_t d = 0;
    EXPECT_EQ(ParseKtDec10("4294967295", &d), 1);
    EXPECT_EQ(d, 4294967295u);
    EXPECT_EQ(ParseKtDec10("4294967296", &d), -2);
    EXPECT_EQ(ParseKtDec10("123456789", &d), -2);
    std::string q;
    // Blanks outside the quotes are dropped and the one inside is kept.
    EXPECT_EQ(ParseKtQString("  \"Gain A\"  ", &q), 1);
    EXPECT_EQ(q, "Gain A");
    EXPECT_EQ(ParseKtQString("\"\"", &q), 1);
    EXPECT_EQ(q, "");
    EXPECT_EQ(ParseKtQString("\"open", &q), -2);
}

TEST_F(SettingsStorage, KeyLinesArePaddedWithSemicolonsToTheirColumnAndRefuseWhatWouldNotReadBack) {
    TEXT_FILE_PACK pack;
    pack.fp = std::tmpfile();
    ASSERT_EQ(WriteObjKeyLine("btext", "\"\"", K_BUTTON_QSTRING_WIDTH, &pack, "20010421", false, true), 1);
    ASSERT_EQ(WriteObjKeyLine("Key", "00007", K_KT_INT_WIDTH, &pack, "20010421", false, true), 1);
    // The refused texts would be misread later: a semicolon ends a value, an equals sign marks a
    // key, and a blank cannot stand in a key name.
    EXPECT_EQ(WriteSettingsKeyValue(12, 4, "1234567890", &pack), 0) << "a value passing the column";
    EXPECT_EQ(WriteSettingsKeyValue(0, 4, "semi;colon", &pack), 0);
    EXPECT_EQ(WriteSettingsKeyValue(0, 4, "a=b", &pack), 0);
    EXPECT_EQ(WriteSettingsKeyName("two words", &pack), 0);
    EXPECT_EQ(WriteSettingsKeyName("", &pack), 0);
    std::rewind(pack.fp);
    // The two good lines take 88 and 14 bytes, so 200 is room enough. The exact comparison also
    // shows that the five refused calls wrote nothing.
    std::string bytes(200, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), pack.fp));
    std::fclose(pack.fp);
    EXPECT_EQ(bytes, "btext=\"\"" + std::string(78, ';') + "\r\nKey=00007;;;\r\n");
}

TEST_F(SettingsStorage, AValueThatCannotBeWrittenIsFatalWithTheRecordTypesId) {
    TEXT_FILE_PACK pack;
    pack.fp = std::tmpfile();
    // The number in the box is the id passed in plus a step code: 1400 when the value is refused,
    // 1200 when the key name is.
    EXPECT_EQ(WriteObjKeyLine("Key", "1234567890", K_KT_INT_WIDTH, &pack, "19941222", false, true), -2);
    EXPECT_EQ(WriteObjKeyLine("bad key", "1", K_KT_INT_WIDTH, &pack, "19941222", false, true), -2);
    std::fclose(pack.fp);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_THAT(boxes.boxes[0].text, StartsWith("199412221400: Error writing to settings storage file!\n"));
    EXPECT_THAT(boxes.boxes[1].text, StartsWith("199412221200: Error writing to settings storage file!"));
    EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(SettingsStorage, RewritingAParagraphOfTheSameLengthChangesOnlyItsOwnBytes) {
    const std::string before = Fixture("three_blocks.stg");
    // Stops the test at once if the fixture was not read, since two empty files would compare
    // equal.
    ASSERT_FALSE(before.empty());
    Spill(Path("f.stg"), before);
    MEMBLK* block = Block("SECOND", 'W');
    block->mem[0] = 51;
    block->mem[1] = -6;
    ASSERT_EQ(Remember(block, Path("f.stg")), 1);
    const std::string after = Slurp(Path("f.stg"));
    ASSERT_EQ(after.size(), before.size());
    std::string expected = before;
    // The header with its line end is 15 bytes long. The two key lines after it take 15 and 17
    // bytes, which makes the 32 that are replaced.
    const size_t at = expected.find("SECOND~MEMBLK\r\n") + 15;
    expected.replace(at, 32, "Gain=00051;;;\r\nThresh=-00006;;\r\n");
    EXPECT_EQ(after, expected);
}

TEST_F(SettingsStorage, AParagraphThatGrowsLeavesEveryOtherParagraphIntact) {
    Spill(Path("f.stg"), Fixture("three_blocks.stg"));
    // The paragraph holds two key lines in the fixture and gets four, so all that follows it has
    // to move.
    MEMBLK* grown = Block("SECOND", 'W');
    grown->mem[0] = 1;
    grown->mem[1] = 2;
    grown->mem[2] = 3;
    grown->mem[3] = 4;
    ASSERT_EQ(Remember(grown, Path("f.stg")), 1);
    const std::string after = Slurp(Path("f.stg"));
    EXPECT_THAT(after, HasSubstr("\r\nGREETING~STRING\r\nSTRING=Hello there;"));
    EXPECT_THAT(after, HasSubstr("\r\nTHIRD~MEMBLK\r\nDelay=00007;;;\r\n"));

    const std::pair<const char*, std::vector<int>> expected[] = {
        {"FIRST", {120, 30, K_NO_VALUE, K_NO_VALUE}},
        {"SECOND", {1, 2, 3, 4}},
        {"THIRD", {K_NO_VALUE, K_NO_VALUE, 7, K_NO_VALUE}},
    };
    for (const auto& [name, values] : expected) {
        MEMBLK* in = Block(name, 'R');
        ASSERT_EQ(Remember(in, Path("f.stg")), 1) << name;
        EXPECT_EQ(Values(in), values) << name;
    }
    STRING greeting{};
    char text[40] = {};
    ConstructObjIdPack(&greeting.id, &GLBL_StringObjCfg, "GREETING");
    greeting.ch = text;
    greeting.size = sizeof text;
    ASSERT_EQ(Remember(&greeting, Path("f.stg")), 1);
    EXPECT_STREQ(text, "Hello there");
}

TEST_F(SettingsStorage, AMemoryBlockWithFewerValuesLeavesNoStaleLinesBehind) {
    Spill(Path("f.stg"), Fixture("three_blocks.stg"));
    MEMBLK* shrunk = Block("FIRST", 'W');
    // A Gain line left over from the old paragraph would read back as 120 in place of K_NO_VALUE.
    shrunk->mem[1] = 31; // Gain is no longer set
    ASSERT_EQ(Remember(shrunk, Path("f.stg")), 1);
    MEMBLK* in = Block("FIRST", 'R');
    ASSERT_EQ(Remember(in, Path("f.stg")), 1);
    EXPECT_EQ(Values(in), (std::vector<int>{K_NO_VALUE, 31, K_NO_VALUE, K_NO_VALUE}));
    // The paragraph after the shortened one must still be found and hold its own values.
    MEMBLK* next = Block("SECOND", 'R');
    ASSERT_EQ(Remember(next, Path("f.stg")), 1);
    EXPECT_EQ(Values(next), (std::vector<int>{50, -5, K_NO_VALUE, K_NO_VALUE}));
}

// Caps the size any file may grow to while it lives; a write past the cap fails.
class FileSizeCap {
public:
    // The default action of SIGXFSZ ends the process, so the signal is ignored before the limit
    // drops, and a write past the cap then fails with an error. Only the soft limit is lowered,
    // because an ordinary process could not raise the hard one again.
    explicit FileSizeCap(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    // Undone in reverse order: the limit goes back up while the signal is still ignored.
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(SettingsStorage, ARecordWhoseBytesDoNotAllReachTheFileIsReportedAsNotSaved) {
    // A paragraph that grows is rewritten through a copy beside the file; a name too long for that
    // copy's name makes the copy fail.
    const std::string longName = Path(std::string(246, 'x') + ".stg");
    const std::string before = Fixture("three_blocks.stg");
    // The name has 250 characters, within the usual limit of 255, so the file itself can be
    // created.
    Spill(longName, before);
    MEMBLK* grown = Block("SECOND", 'W');
    for (int i = 0; i < 4; ++i)
        grown->mem[i] = i + 1;
    EXPECT_EQ(Remember(grown, longName), K_NO_VALUE);
    EXPECT_EQ(Slurp(longName), before) << "the old paragraph stays whole";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The fatal box ends every text with a line feed; a memory block's own message has none.
    EXPECT_EQ(boxes.boxes[0].text, "199401211400: Error writing to settings storage file!\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);

    // An appended paragraph's key lines wait in the file's buffer; the close that cannot write them
    // must not pass for a save.
    boxes.boxes.clear();
    GLBL_ExitRequested = 0;
    const std::string small = "\r\nTOP~MEMBLK\r\nGain=00001;;;\r\n";
    Spill(Path("s.stg"), small);
    STRING greeting{};
    char text[40] = "Hello there";
    ConstructObjIdPack(&greeting.id, &GLBL_StringObjCfg, "GREETING");
    greeting.id->Mode = 'W';
    greeting.ch = text;
    greeting.size = sizeof text;
    int rc = 0;
    {
        // The new header with its line ends takes 19 bytes and fits under the cap of 20 more; the
        // key line of 81 bytes does not. The block ends the cap before the checks run, as it
        // limits all files of the process.
        const FileSizeCap cap(small.size() + 20);
        rc = Remember(&greeting, Path("s.stg"));
    }
    EXPECT_EQ(rc, -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "199505071400: Error writing to settings storage file!\n\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(SettingsStorage, APackStillHoldingAFileThatCannotBeClosedSaysSoBeforeTheNextRecord) {
    // Blank lines at the end make the file larger than what the diagnostics write into the captured
    // output, which the same cap limits.
    std::string fixture = Fixture("three_blocks.stg");
    // Adds 2000 bytes of blank lines, which a read of the first paragraph does not reach.
    for (int i = 0; i < 1000; ++i)
        fixture += "\r\n";
    Spill(Path("f.stg"), fixture);
    ::testing::internal::CaptureStdout(); // flushes every open file, so first
    TEXT_FILE_PACK pack;
    pack.FileName = Path("f.stg");
    pack.fp = std::fopen(pack.FileName.c_str(), "ab");
    ASSERT_NE(pack.fp, nullptr);
    std::fputs("\r\nLATE~MEMBLK\r\n", pack.fp); // still in the buffer
    MEMBLK* first = Block("FIRST", 'R');
    int rc = 0;
    {
        // The cap equals the present file size, so not one byte of the waiting header can be
        // added, while reading is not affected.
        const FileSizeCap cap(fixture.size());
        rc = RememberObjSettings(first, &pack);
    }
    const std::string diagnostics = ::testing::internal::GetCapturedStdout();
    // The failed close belongs to the earlier use of the pack. The read of FIRST still succeeds,
    // and the failure shows in the diagnostics and the exit flag.
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(first->mem[0], 120);
    EXPECT_THAT(diagnostics, HasSubstr("InitTextFilePack(): Unable to properly close file called " +
                                       Path("f.stg") + ",\n Check disk space, path and file name.\n"));
    EXPECT_THAT(diagnostics, HasSubstr("OUTPUT files not properly closed are NOT COMPLETE!\n"));
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(SettingsStorage, AMissingFileIsReportedAndStopsTheProgramWhenReading) {
    MEMBLK* block = Block("CFG", 'R');
    EXPECT_EQ(Remember(block, Path("absent.stg")), -2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Required file:");
    EXPECT_EQ(boxes.boxes[0].text, Path("absent.stg"));
    EXPECT_THAT(boxes.boxes[1].text, StartsWith("RememberObjSettings: Missing configuration file!"));
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(SettingsStorage, AMissingParagraphReturnsNoValueAndLeavesTheRecordUnchanged) {
    Spill(Path("f.stg"), Fixture("three_blocks.stg"));
    MEMBLK* block = Block("NOWHERE", 'R');
    // A read that finds its paragraph unsets values the paragraph does not hold. The 11 must
    // survive here, so nothing may be cleared before the header is found.
    block->mem[0] = 11;
    EXPECT_EQ(Remember(block, Path("f.stg")), K_NO_VALUE);
    EXPECT_EQ(block->mem[0], 11);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(SettingsStorage, HeaderSearchMatchesNameTildeTypeAndSeparatorOnly) {
    struct Case {
        const char* file;
        bool found;
    };
    // The match may start in the middle of a word, so "XCFG" is found. In "CCFG" the second C
    // breaks the match begun by the first and does not start a new one, so it is missed. Case
    // counts, and a separator must follow the type: a semicolon will do, the end of the file will
    // not.
    const Case cases[] = {
        {"\r\nCFG2~MEMBLK\r\nGain=00001;;;\r\n", false}, {"\r\nXCFG~MEMBLK\r\nGain=00001;;;\r\n", true},
        {"\r\nCCFG~MEMBLK\r\nGain=00001;;;\r\n", false}, {"\r\ncfg~MEMBLK\r\nGain=00001;;;\r\n", false},
        {"\r\nCFG~memblk\r\nGain=00001;;;\r\n", false},  {"\r\nCFG~MEMBLKS\r\nGain=00001;;;\r\n", false},
        {"junk CFG~MEMBLK;Gain=00001;;;\r\n", true},     {"\r\nCFG~MEMBLK", false},
    };
    for (const Case& c : cases) {
        // Start each search from the top of a file, as the first read of a file after a restart does.
        Spill(Path("top.stg"), "TOP~MEMBLK\r\nGain=00001;;;\r\n");
        ASSERT_EQ(Remember(Block("TOP", 'R'), Path("top.stg")), 1);
        Spill(Path("h.stg"), c.file);
        MEMBLK* block = Block("CFG", 'R');
        EXPECT_EQ(Remember(block, Path("h.stg")), c.found ? 1 : K_NO_VALUE) << c.file;
        if (c.found) {
            EXPECT_EQ(block->mem[0], 1) << c.file;
        }
    }
}

TEST_F(SettingsStorage, TheHeaderSearchGivesWhereTheFirstKeyBeginsWhereverTheHeaderStands) {
    struct Case {
        std::string file;
        long start;
        long found; // where the search leaves the file: its result, or the end of the file for 0
    };
    // With 4090 bytes in front, the header covers bytes 4090 to 4099 and so straddles offset 4096,
    // a common buffer size. With 5000 it lies well behind that.
    const std::string far(4090, 'x');
    const std::string farther(5000, 'x');
    // The first result is 4090 + 10 for the header + 2 for the line end = 4102. A start of 4095
    // falls inside the header and misses it. In the third case blanks, semicolons and empty lines
    // are skipped up to the G at 26. A negative start counts as 0. A header with no key after it
    // gives 0, and one without a separator gives -2.
    const Case cases[] = {
        {far + "CFG~MEMBLK\r\nGain=00001;;;\r\n", 0, 4102},
        {far + "CFG~MEMBLK\r\nGain=00001;;;\r\n", 4095, -2},
        {"A~MEMBLK CFG~MEMBLK ;;\r\n\r\nGain=00001", 0, 26},
        {"CFG~MEMBLK\r\nGain=00001", -5, 12},
        {"CC" + farther + "CFG~MEMBLK\tGain=00001", 3, 5013},
        {"CFG~MEMBLK;;\r\n", 0, 0},
        {"CFG~MEMBLK", 0, -2},
        // A partial match broken across a long stretch: the breaking C does not start a new match.
        {std::string(4094, 'x') + "CFCFG~MEMBLK Gain=00001", 0, -2},
    };
    OBJ_ID* id = nullptr;
    ASSERT_EQ(ConstructObjIdPack(&id, &GLBL_MemBlkObjCfg, "CFG"), 1);
    for (const Case& c : cases) {
        TEXT_FILE_PACK pack;
        pack.fp = std::tmpfile();
        ASSERT_NE(pack.fp, nullptr);
        std::fwrite(c.file.data(), 1, c.file.size(), pack.fp);
        const long result = FindObjParagraphFrom(id, &pack, c.start);
        EXPECT_EQ(result, c.found) << c.file.substr(0, 40) << " from " << c.start;
        // After a hit the file must stand exactly on the first letter of the first key, because
        // the key scanner reads on from there. After a -2 the position is left open.
        if (result > 0) {
            EXPECT_EQ(std::ftell(pack.fp), result);
            EXPECT_EQ(std::fgetc(pack.fp), 'G');
        } else if (result == 0) {
            EXPECT_EQ(std::ftell(pack.fp), long(c.file.size()));
        }
        std::fclose(pack.fp);
    }
}

TEST_F(SettingsStorage, ARecordIsWrittenAndReadInAMemoryFolderWithoutADisk) {
    // This folder does not exist on disk, and the stat call at the end checks that the write did
    // not create it.
    const std::string folder = "/nonexistent-kelvane-storage-memory";
    SetMemoryFolder(folder);
    const std::string path = folder + "/m.stg";
    PutMemoryFile(path, "\r\nOTHER~MEMBLK\r\nGain=00002;;;\r\n");
    MEMBLK* written = Block("CFG", 'W');
    written->mem[1] = 42;
    EXPECT_EQ(Remember(written, path), 1);
    MEMBLK* read = Block("CFG", 'R');
    EXPECT_EQ(Remember(read, path), 1);
    EXPECT_EQ(read->mem[1], 42);
    ASSERT_NE(MemoryFileBytes(path), nullptr);
    // The paragraph already there keeps its place and the new one goes behind it, after an empty
    // line.
    EXPECT_THAT(*MemoryFileBytes(path),
                StartsWith("\r\nOTHER~MEMBLK\r\nGain=00002;;;\r\n\r\nCFG~MEMBLK\r\n"));
    struct stat st {};
    EXPECT_NE(::stat(folder.c_str(), &st), 0);
    SetMemoryFolder("");
}

TEST_F(SettingsStorage, AHeaderOnTheLastLineWithoutKeysIsFoundAndSetsNothing) {
    Spill(Path("h.stg"), "\r\nOTHER~MEMBLK\r\nGain=00001;;;\r\n\r\nCFG~MEMBLK\r\n");
    MEMBLK* block = Block("CFG", 'R');
    // The header search gives 0 for a header without keys, and that still counts as found: the
    // read succeeds and leaves all four values unset.
    EXPECT_EQ(Remember(block, Path("h.stg")), 1);
    EXPECT_EQ(Values(block), (std::vector<int>(4, K_NO_VALUE)));
}

TEST_F(SettingsStorage, ASearchInASecondFileAfterAHitFarDownTheFirstRestartsFromTheStart) {
    std::string big;
    // A filler paragraph has at least 31 bytes, so the hit lies more than 6200 bytes into the
    // file. A search that went on from there in the small file would start behind its end and miss
    // the header.
    for (int i = 0; i < 200; ++i)
        big += "\r\nFILL" + std::to_string(i) + "~MEMBLK\r\nGain=00001;;;\r\n";
    Spill(Path("big.stg"), big + "\r\nLAST~MEMBLK\r\nGain=00009;;;\r\n");
    Spill(Path("small.stg"), "\r\nEARLY~MEMBLK\r\nGain=00003;;;\r\n");
    MEMBLK* last = Block("LAST", 'R');
    ASSERT_EQ(Remember(last, Path("big.stg")), 1);
    EXPECT_EQ(last->mem[0], 9);
    MEMBLK* early = Block("EARLY", 'R');
    ASSERT_EQ(Remember(early, Path("small.stg")), 1);
    EXPECT_EQ(early->mem[0], 3);
}

TEST_F(SettingsStorage, AReadersFailureIsPassedOnNotReportedAsSuccess) {
    // The second equals sign makes the value scan fail with -2, and the string reader hands that
    // code on unchanged.
    Spill(Path("s.stg"), "\r\nGREET~STRING\r\nSTRING=a=b;;;\r\n");
    STRING greeting{};
    char text[40] = {};
    ConstructObjIdPack(&greeting.id, &GLBL_StringObjCfg, "GREET");
    greeting.ch = text;
    greeting.size = sizeof text;
    EXPECT_EQ(Remember(&greeting, Path("s.stg")), -2);
}

TEST_F(SettingsStorage, AMemoryBlockValueHoldingAnEqualsSignFailsTheRead) {
    Spill(Path("m.stg"), "\r\nCFG~MEMBLK\r\nGain=00=07;;;\r\n");
    MEMBLK* block = Block("CFG", 'R');
    // The same fault as in a stored string, but a memory block reports it as K_NO_VALUE and not as
    // -2.
    EXPECT_EQ(Remember(block, Path("m.stg")), K_NO_VALUE);
}

TEST_F(SettingsStorage, KeyAndValueScannersStopAtTheEndOfTheParagraph) {
    TEXT_FILE_PACK pack;
    pack.fp = std::tmpfile();
    // The zero byte in the middle is part of the data, so the length comes from sizeof, less the
    // closing zero, and not from a string function.
    const char bytes[] = "  ;A=1 x;;\r\n\0B=2;\r\nNEXT~MEMBLK\r\n";
    std::fwrite(bytes, 1, sizeof bytes - 1, pack.fp);
    std::rewind(pack.fp);
    std::string text;
    EXPECT_EQ(ReadSettingsKeyName(text, &pack), 1);
    EXPECT_EQ(text, "A");
    EXPECT_EQ(ReadSettingsKeyValue(text, &pack), 3);
    EXPECT_EQ(text, "1 x");
    EXPECT_EQ(ReadSettingsKeyName(text, &pack), 1) << "NUL bytes between lines are skipped";
    EXPECT_EQ(text, "B");
    EXPECT_EQ(ReadSettingsKeyValue(text, &pack), 1);
    const long before = std::ftell(pack.fp);
    // The next header is recognized as the end of this paragraph and the position is put back, so
    // the header can still be read by whoever comes next.
    EXPECT_EQ(ReadSettingsKeyName(text, &pack), K_END_OF_PARAGRAPH);
    EXPECT_EQ(std::ftell(pack.fp), before);
    std::fclose(pack.fp);
}

// The value scan as its description reads, one byte at a time.
int ValueScannedByteByByte(FILE* fp, std::string& value) {
    value.clear();
    // The limit counts all bytes read, including the ends skipped in front of a value, and not
    // just the length of the value.
    for (int n = 0; n < 8194; ++n) {
        const int c = std::fgetc(fp);
        if (c == EOF) break;
        if (c == ';' || c == '\0' || c == '\r' || c == '\n') {
            if (value.empty()) continue;
            // Steps back one byte so that the end character stays in the file for the next scan.
            return std::fseek(fp, -1, SEEK_CUR) == 0 ? int(value.size()) : -2;
        }
        // Leaves the file just behind the equals sign, a position the comparison below checks as
        // well.
        if (c == '=') return -2;
        value += char(c);
    }
    return value.empty() ? -2 : int(value.size());
}

TEST_F(SettingsStorage, TheValueScannerTakesAndLeavesWhatAByteByByteScanDoes) {
    // Files of value bytes and every value end, with runs about as long as the scan limit.
    std::mt19937 random(20261218);
    const char alphabet[] = {'a', 'b', ' ', '=', ';', '\r', '\n', '\0'};
    // The generator has a fixed seed and its sequence is set by the C++ standard, so a failing
    // round comes up again under the same number.
    for (int round = 0; round < 1000; ++round) {
        std::string file;
        const int pieces = 1 + int(random() % 12);
        for (int p = 0; p < pieces; ++p) {
            const int kind = int(random() % 10);
            // One piece in ten has 8185 to 8204 bytes, on both sides of the 8194 limit, and one in
            // ten has 500 to 1699. The others have at most 11 bytes drawn from the whole alphabet.
            const size_t run = kind == 0   ? 8185 + random() % 20
                               : kind == 1 ? 500 + random() % 1200
                                           : random() % 12;
            for (size_t i = 0; i < run; ++i)
                file += kind < 2 ? 'v' : alphabet[random() % sizeof alphabet];
        }
        TEXT_FILE_PACK pack;
        pack.fp = std::tmpfile();
        FILE* model = std::tmpfile();
        ASSERT_TRUE(pack.fp && model);
        for (FILE* f : {pack.fp, model}) {
            std::fwrite(file.data(), 1, file.size(), f);
            std::rewind(f);
        }
        for (int scan = 0; scan < 12; ++scan) {
            std::string value, expected;
            const int rc = ReadSettingsKeyValue(value, &pack);
            ASSERT_EQ(rc, ValueScannedByteByByte(model, expected)) << "round " << round << " scan " << scan;
            ASSERT_EQ(value, expected) << "round " << round << " scan " << scan;
            ASSERT_EQ(std::ftell(pack.fp), std::ftell(model)) << "round " << round << " scan " << scan;
            // The end-of-file flag shows whether a scan tried to read past the last byte, which
            // equal positions alone would not tell.
            ASSERT_EQ(std::feof(pack.fp) != 0, std::feof(model) != 0)
                << "round " << round << " scan " << scan;
            // Step over what stopped the scan, as the next key scan would.
            const int c = std::fgetc(pack.fp);
            // The read inside the check also moves the model file on by one byte, so both files
            // start the next scan at the same place.
            ASSERT_EQ(c, std::fgetc(model));
        }
        std::fclose(pack.fp);
        std::fclose(model);
    }
}

TEST_F(SettingsStorage, TypeNamesAndCodesMapBothWays) {
    // With a known code and no name the call gives the name. With K_NO_VALUE as the code it looks
    // up the name, ignoring case, and fills in the code.
    int code = K_OBJTYPE_CFGBTNS_SET;
    EXPECT_STREQ(ObjTypeNameOrCode(&code, nullptr), "CFGBTNS_SET");
    code = -19999;
    EXPECT_EQ(ObjTypeNameOrCode(&code, nullptr), nullptr);
    code = K_NO_VALUE;
    EXPECT_STREQ(ObjTypeNameOrCode(&code, "vx_diva_dev_caps"), "VX_DIVA_DEV_CAPS");
    EXPECT_EQ(code, K_OBJTYPE_VX_DIVA_DEV_CAPS);
}

TEST_F(SettingsStorage, PlaceholderNamesAreReservedSlots) {
    // Blanks around the name and the case of its letters do not matter, and nothing needs to
    // follow the underscore; a prefix that is one letter short does not count.
    EXPECT_EQ(IsPlaceholderName("  BtnName_12 "), 1);
    EXPECT_EQ(IsPlaceholderName("futurefeature_x"), 1);
    EXPECT_EQ(IsPlaceholderName("BtnName_"), 1);
    EXPECT_EQ(IsPlaceholderName("BtnNam_1"), 0);
    EXPECT_EQ(IsPlaceholderName("Gain"), 0);
}

} // namespace

namespace {

// Gives 0 when the file cannot be looked up.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The files of a folder (the program folder's subfolders aside).
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    // A directory lists its entries in no set order, so they are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A kill in the middle of a write once left a new file empty or a paragraph half rewritten. Every write
// now builds the new file aside and puts it in place in one step: the old file is never written into
// (a second link to it keeps the old bytes), and nothing is left beside it.
TEST_F(SettingsStorage, EveryRecordWriteReplacesTheFileWholeInsteadOfWritingIntoIt) {
    const std::string threeBlocks = Fixture("three_blocks.stg");
    ASSERT_FALSE(threeBlocks.empty());
    const struct {
        const char* label;
        bool exists;
        const char* paragraph;
        std::vector<int> values;
    } cases[] = {
        {"a record written to a new file", false, "CFG", {7, -7, 1, 2}},
        {"a paragraph rewritten with the same length", true, "SECOND", {51, -6, K_NO_VALUE, K_NO_VALUE}},
        {"a paragraph appended", true, "FOURTH", {1, 2, 3, 4}},
        {"a paragraph that grows", true, "SECOND", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = Path("f.stg"), link = Path("old-link");
        // All cases use the same two names, so what the previous case left is removed first.
        std::filesystem::remove(file);
        std::filesystem::remove(link);
        ino_t before = 0;
        if (c.exists) {
            Spill(file, threeBlocks);
            std::filesystem::create_hard_link(file, link);
            before = InodeOf(file);
        }
        MEMBLK* block = Block(c.paragraph, 'W');
        std::copy(c.values.begin(), c.values.end(), block->mem);
        ASSERT_EQ(Remember(block, file), 1);
        MEMBLK* back = Block(c.paragraph, 'R');
        ASSERT_EQ(Remember(back, file), 1);
        EXPECT_EQ(Values(back), c.values);
        if (c.exists) {
            EXPECT_EQ(Slurp(link), threeBlocks) << "the old file was written into";
            // The link keeps the old inode in use, so its number cannot be given to the new file
            // and a replaced file shows a different one.
            EXPECT_NE(InodeOf(file), before);
            EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"f.stg", "old-link"}));
        } else {
            EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"f.stg"});
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A writer that fails after some of its lines (here at a value name that cannot be a key) leaves the
// file as it was, or no file at all: the lines it did write never reach the disk.
TEST_F(SettingsStorage, ARecordThatFailsPartWayLeavesTheOldFileOrNone) {
    // The third name fails, so the lines for Gain and Thresh come before the failure. Extra would
    // come after it.
    const char* const badNames[] = {"Gain", "Thresh", "bad name", "Extra"};
    const std::string threeBlocks = Fixture("three_blocks.stg");
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "an existing file" : "a new file");
        // Both rounds run in one test, so the boxes and the flag of the first must not count in
        // the second.
        boxes.boxes.clear();
        GLBL_ExitRequested = 0;
        const std::string file = Path(exists ? "old.stg" : "new.stg");
        if (exists) Spill(file, threeBlocks);
        MEMBLK* block = nullptr;
        ASSERT_EQ(ConstructMemBlock(&block, 4, badNames, exists ? "SECOND" : "CFG"), 1);
        block->srjdx = 3;
        block->id->Mode = 'W';
        for (int i = 0; i < 4; ++i)
            block->mem[i] = 10 + i;
        EXPECT_EQ(Remember(block, file), K_NO_VALUE);
        if (exists)
            EXPECT_EQ(Slurp(file), threeBlocks);
        else
            EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, "199401211200: Error writing to settings storage file!\n");
        EXPECT_EQ(GLBL_ExitRequested, 1);
    }
    // Checked after both rounds: neither new.stg nor a half-built copy may be left in the folder.
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"old.stg"}));
}

// A file that cannot be created fails as an open failure always did: -2, told on the diagnostic output
// only, and nothing is left behind.
TEST_F(SettingsStorage, ARecordForAFileThatCannotBeCreatedFailsAsAnOpenFailure) {
    MEMBLK* block = Block("CFG", 'W');
    block->mem[0] = 7;
    // The parent folder does not exist, and the write must not create it.
    EXPECT_EQ(Remember(block, Path("no-such-folder/new.stg")), -2);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_TRUE(NamesIn(dir).empty());
}
