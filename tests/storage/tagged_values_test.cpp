/*
 * Checks settings files kept as INI-style text: their header, blocks of register values stored
 * under named keys, and how file names resolve. Tests write through the storage calls and then
 * read the raw keys back, or plant raw text and read it through the storage calls, so each
 * direction is checked on its own. A bare name given to the storage calls and the same name passed
 * through Path() must reach one file, since tests mix the two. The last test watches the folder
 * for renames to prove that a write lands in one replacement.
 */
#include "StorageTestSupport.h"

#include "platform/CSRC_ProfileIni.h"
#include "runtime/CSRC_NameTables.h"
#include "storage/CSRC_TaggedValues.h"
#include "support/MsgBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Position is the register index, so order matters. Index 2 carries a placeholder name that is not
// stored, and index 5 lies beyond the 5 registers HandContext reports, which leaves 0, 1, 3 and 4
// as the entries that reach a file.
const char* const K_NAMES[] = {"Gain", "Thresh", "FutureFeature_1", "Delay", "Spare", "Beyond"};

// The 5 is deliberately one less than the 6 slots Block() builds, so the tests can see that the
// register count, not the block size, ends the range.
NODE_CFG_CONTEXT HandContext() {
    return {K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 5};
}

class TaggedValues : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        SetNodeCfgContextSource(HandContext);
    }
    // Undoes SetUp in reverse order: the context source is replaced before the base class tears
    // down its folder.
    void TearDown() override {
        SetNodeCfgContextSource(nullptr);
        ScratchFolderTest::TearDown();
    }
    MEMBLK* Block() {
        MEMBLK* b = nullptr;
        EXPECT_EQ(ConstructMemBlock(&b, 6, K_NAMES, "FACTORY_SET"), 1);
        return b;
    }
    std::string Get(const char* section, const char* key, const std::string& file) {
        char text[256];
        GetPrivateProfileString(section, key, "<none>", text, sizeof text, Path(file).c_str());
        return text;
    }
    MessageBoxRecorder boxes;
};

TEST_F(TaggedValues, AFileWithoutHeaderReadsTheOldSerialNumber) {
    char buffer[32];
    EXPECT_EQ(ReadSettingsFileSerialNumber("missing.set", buffer, sizeof buffer), 19980414);
    Spill(Path("text.set"), "[FILE_VERSION_INFO]\r\nVERSION_SERIAL_NUMBER=abc\r\n");
    EXPECT_EQ(ReadSettingsFileSerialNumber("text.set", buffer, sizeof buffer), -2);
    // The same file gives 0 instead of -2 once the buffer is one byte short of 32: the size is
    // refused before the bad number counts.
    EXPECT_EQ(ReadSettingsFileSerialNumber("text.set", buffer, 31), 0);
    EXPECT_EQ(ReadSettingsFileSerialNumber(nullptr, buffer, sizeof buffer), 0);
}

TEST_F(TaggedValues, TheFullHeaderCarriesTypeVersionContextDatesAndTitle) {
    const std::string path = Path("new.set");
    // The spaces and lower case are intended: the item name must still be taken as ALL_ITEMS.
    ASSERT_EQ(WriteFileHeaderItems(path.c_str(), " all_items ", "Patient 7"), 1);
    EXPECT_EQ(Get("FILE_TYPE_INFO", "FILE_TYPE", "new.set"), "CONFIGURATION_SETTINGS_GROUP");
    EXPECT_EQ(Get("FILE_TYPE_INFO", "FILE_CREATOR", "new.set"), "VERRANT_USER_INTERFACE");
    EXPECT_EQ(Get("FILE_TYPE_INFO", "FILE_CREATOR_VERSION", "new.set"), "SERIAL #20120622   Version 5.3.1");
    EXPECT_EQ(Get("FILE_CONTROLLER_CONTEXT", "TARGET_CONTROLLER", "new.set"), "K_HAND_WRIST_CONTROLLER");
    EXPECT_EQ(Get("FILE_SYSTEM_CONTEXT", "TARGET_CONTROL_SYSTEM", "new.set"), "K_CTRL_SYSTEM_CORLAN_2");
    // Dates come from the clock, so only their width is checked: year, month, day, hour and minute
    // make 12 digits.
    EXPECT_EQ(Get("FILE_TIME_INFO", "CREATION_DATE", "new.set").size(), 12u);
    EXPECT_EQ(Get("FILE_DESCRIPTION", "FILE_TITLE", "new.set"), "Patient 7");
    char buffer[32];
    EXPECT_EQ(ReadSettingsFileSerialNumber(path.c_str(), buffer, sizeof buffer), 20050922);
}

TEST_F(TaggedValues, OneHeaderItemAlsoBringsTheModificationDateAndLeavesTheCallersTextAlone) {
    const std::string path = Path("one.set");
    // A writable array rather than a literal, so that splitting or upper-casing the text in place
    // would show up in the comparison below.
    char key[] = "file_time_info:creation_date";
    ASSERT_EQ(WriteFileHeaderItems(path.c_str(), key, nullptr), 1);
    EXPECT_STREQ(key, "file_time_info:creation_date");
    EXPECT_EQ(Get("FILE_TIME_INFO", "CREATION_DATE", "one.set").size(), 12u);
    EXPECT_EQ(Get("FILE_TIME_INFO", "MODIFICATION_DATE", "one.set").size(), 12u);
    EXPECT_EQ(Get("FILE_TYPE_INFO", "FILE_TYPE", "one.set"), "<none>");

    // An unknown item is no error and returns 1, whereas an empty title or a null item name
    // returns -2. The file title must stay absent after the refused call.
    EXPECT_EQ(WriteFileHeaderItems(path.c_str(), "NO_SUCH:ITEM", nullptr), 1);
    EXPECT_EQ(WriteFileHeaderItems(path.c_str(), "FILE_DESCRIPTION:FILE_TITLE", ""), -2);
    EXPECT_EQ(Get("FILE_DESCRIPTION", "FILE_TITLE", "one.set"), "<none>");
    EXPECT_EQ(WriteFileHeaderItems(path.c_str(), nullptr, "x"), -2);
}

TEST_F(TaggedValues, ABlockRoundTripsOverItsRangeSkippingPlaceholderNames) {
    MEMBLK* out = Block();
    // One value per case: plain, negative, under the placeholder name, unset, the largest signed
    // 16-bit number, and past the range.
    const int values[] = {120, -5, 77, K_NO_VALUE, 32767, 9};
    for (int i = 0; i < 6; ++i)
        out->mem[i] = values[i];
    ASSERT_EQ(WriteCfgBlkToTaggedValuesFile(out, "blk.set"), 1);
    EXPECT_EQ(Get("FACTORY_SET~MEMBLK", "FutureFeature_1", "blk.set"), "<none>");
    EXPECT_EQ(Get("FACTORY_SET~MEMBLK", "Beyond", "blk.set"), "<none>") << "index 5 is past the 5 registers";
    EXPECT_EQ(Get("FILE_TIME_INFO", "MODIFICATION_DATE", "blk.set").size(), 12u);

    // A new block is read into, so nothing can match merely because it was left over from the
    // write.
    MEMBLK* in = Block();
    ASSERT_EQ(ReadCfgBlkFromTaggedValuesFile(in, "blk.set"), 1);
    EXPECT_EQ(in->mem[0], 120);
    EXPECT_EQ(in->mem[1], -5);
    EXPECT_EQ(in->mem[2], 0) << "the placeholder was not stored, so it reads as 0";
    EXPECT_EQ(in->mem[3], K_NO_VALUE) << "an unset value comes back unset";
    EXPECT_EQ(in->mem[4], 32767);
    EXPECT_EQ(in->mem[5], K_NO_VALUE) << "outside the range";
}

TEST_F(TaggedValues, ABlockThatCannotBeWrittenStopsTheProgramAndNoNameWritesNothing) {
    MEMBLK* out = Block();
    out->mem[0] = 120;
    EXPECT_EQ(WriteCfgBlkToTaggedValuesFile(out, Path("no-such-folder/blk.set").c_str()), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_THAT(boxes.boxes[0].text,
                ::testing::StartsWith("WriteCfgBlkToTaggedValuesFile: Cannot write to output file!"));
    EXPECT_EQ(GLBL_ExitRequested, 1);

    // Both records are cleared first, so the checks at the end prove that an empty name and a null
    // block fail quietly, with no message and no exit request.
    boxes.boxes.clear();
    GLBL_ExitRequested = 0;
    EXPECT_EQ(WriteCfgBlkToTaggedValuesFile(out, ""), -2);
    EXPECT_EQ(WriteCfgBlkToTaggedValuesFile(nullptr, "blk.set"), -2);
    // This is the text an empty name resolves to; it must not turn up as a real file.
    EXPECT_FALSE(std::filesystem::exists("!NO_FILE_NAME!"));
    EXPECT_FALSE(std::filesystem::exists(Path("blk.set")));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(TaggedValues, StoredValuesOutOfRangeOrNotNumbersReadAsZero) {
    Spill(Path("v.set"), "[FACTORY_SET~MEMBLK]\r\nGain=40000\r\nThresh=ten\r\nDelay= -12 \r\n");
    MEMBLK* in = Block();
    // Limits the read to indexes 1 to 3. Gain at index 0 is therefore not read, "ten" gives 0, and
    // " -12 " is accepted despite its spaces.
    in->sridx = 1;
    in->srjdx = 3;
    ASSERT_EQ(ReadCfgBlkFromTaggedValuesFile(in, "v.set"), 1);
    EXPECT_EQ(in->mem[0], K_NO_VALUE) << "before the range";
    EXPECT_EQ(in->mem[1], 0);
    EXPECT_EQ(in->mem[3], -12);
    EXPECT_EQ(in->mem[4], K_NO_VALUE) << "after the range";
    // With -1 for both ends the read covers the whole range, so index 0 is now reached and its
    // 40000, too large for a signed 16-bit value, gives 0.
    in->sridx = -1;
    in->srjdx = -1;
    ASSERT_EQ(ReadCfgBlkFromTaggedValuesFile(in, "v.set"), 1);
    EXPECT_EQ(in->mem[0], 0) << "40000 is ignored";
    // First 4, last 3: the end becomes n - 1 = 4, so only index 4 is read. Index 3 held -12 from
    // the earlier reads and must be unset again, which shows that a read also resets slots outside
    // its range. Spare is not in the file, hence 0 at index 4.
    in->sridx = 5 - 1;
    in->srjdx = 3;
    ASSERT_EQ(ReadCfgBlkFromTaggedValuesFile(in, "v.set"), 1);
    EXPECT_EQ(in->mem[3], K_NO_VALUE) << "a last index below the first runs to n - 1 from the first";
    EXPECT_EQ(in->mem[4], 0);
}

TEST_F(TaggedValues, BareNamesResolveIntoTheProgramFolderAndPathsStayAsGiven) {
    struct Case {
        const char* name;
        std::string expected;
    };
    // Only a name with neither a separator nor a drive colon gets the program folder; "C:x.set"
    // has no slash, yet its colon is enough to leave it as given.
    const Case cases[] = {
        {"factory.set", GLBL_AppEnvMgr.GetProgramFolder() + "factory.set"},
        {"C:\\Data\\x.set", "C:\\Data\\x.set"},
        {"C:x.set", "C:x.set"},
        {"/srv/kelvane/x.set", "/srv/kelvane/x.set"},
        {"SetUps/x.set", "SetUps/x.set"},
        {"", "!NO_FILE_NAME!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveSettingsFilePath(c.name), c.expected) << c.name;
    EXPECT_STREQ(ResolveSettingsFilePath(nullptr), "!NO_FILE_NAME!");
}

} // namespace

namespace {

// Counts the files renamed into a folder while it lives: each whole-file replacement is one.
class ReplacementCounter {
public:
    explicit ReplacementCounter(const std::string& folder) {
        // Non-blocking, because Count() reads until the queue is empty and would otherwise wait
        // forever for a further event.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~ReplacementCounter() {
        if (fd_ >= 0) close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Reading consumes the queued events, so the result covers only the time since the previous
    // call. Events for other names are dropped as well, so one call cannot be followed by a second
    // for another file over the same period.
    int Count(const std::string& name) {
        int count = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && name == event->name) ++count;
                // Events vary in size: a fixed part, then len bytes of name including its padding
                // zeros. Stepping by the fixed size alone would land inside a name.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd_ = -1;
};

// The dates follow the clock, not the write.
std::string WithoutDates(std::string text) {
    // Overwrites exactly the 12 characters after each key, the width of a stored date, so
    // everything else stays comparable byte for byte.
    for (const char* key : {"CREATION_DATE=", "MODIFICATION_DATE="})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            text.replace(at + std::strlen(key), 12, "YYYYMMDDhhmm");
    return text;
}

} // namespace

// A store once replaced the file once per value, so a kill left a block mixing old and new values. The
// header and a whole block now each reach the disk in one replacement, with the very bytes that writing
// the values one by one gives.
TEST_F(TaggedValues, TheHeaderAndAWholeBlockEachReplaceTheFileOnce) {
    // Must exist before the first write, since renames made earlier are not reported.
    ReplacementCounter renames(dir);
    ASSERT_TRUE(renames.valid());
    ASSERT_EQ(WriteFileHeaderItems(Path("blk.set").c_str(), "ALL_ITEMS", "Patient one"), 1);
    EXPECT_EQ(renames.Count("blk.set"), 1);
    const std::string header = Slurp(Path("blk.set"));
    // Both files start from the same header bytes, so any later difference comes from how the
    // values were written.
    Spill(Path("one-by-one.set"), header);

    MEMBLK* out = Block();
    const int values[] = {120, -5, 77, K_NO_VALUE, 32767, 9};
    std::copy(std::begin(values), std::end(values), out->mem);
    ASSERT_EQ(WriteCfgBlkToTaggedValuesFile(out, "blk.set"), 1);
    EXPECT_EQ(renames.Count("blk.set"), 1);

    // Indexes 2 and 5 are left out just as the block write skips them. Index 3 stays in: an unset
    // value is stored as its number, not omitted.
    for (const int i : {0, 1, 3, 4})
        WritePrivateProfileString("FACTORY_SET~MEMBLK", K_NAMES[i], std::to_string(values[i]).c_str(),
                                  Path("one-by-one.set").c_str());
    // The block write also stamps this date, so the copy needs the key too. Any 12 digits will do,
    // as they are masked before the comparison.
    WritePrivateProfileString("FILE_TIME_INFO", "MODIFICATION_DATE", "202001010000",
                              Path("one-by-one.set").c_str());
    EXPECT_EQ(WithoutDates(Slurp(Path("blk.set"))), WithoutDates(Slurp(Path("one-by-one.set"))));
    EXPECT_TRUE(boxes.boxes.empty());
}
