// The port scanner's log: a ring of the last 50 entries in "scannerLogFile.txt" of the working folder.
#include "link/scan/CSRC_ScanLog.h"
#include "platform/CSRC_AtomicFile.h"
#include "support/MsgBoxRecorder.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ScanLog : public ::testing::Test {
protected:
    ScratchFolder scratch{"kelvane-scanlog", true};
    const fs::path& dir = scratch.Dir();
    std::vector<std::string> FileLines() const {
        std::ifstream in(dir / K_SCAN_LOG_FILE, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void WriteFile(const std::vector<std::string>& lines) const {
        std::ofstream out(dir / K_SCAN_LOG_FILE, std::ios::binary);
        for (const auto& line : lines)
            out << line << '\n';
    }
    // Cuts at the first run of four blanks, which begins the padding before the time. It works
    // only for texts without such a run of their own.
    static std::string Text(const std::string& entry) { return entry.substr(0, entry.find("    ")); }
};

// Month and day have no leading zero, but year, hour, minute and second always take two digits.
// std::tm counts months from 0 and years from 1900, so month 2 and year 126 print as 3 and 26.
// Hour 13 becomes 01 PM, hour 0 is 12 AM and hour 12 is 12 PM. Ports of zero or below add no
// prefix.
TEST(ScanLogEntry, HoldsPortPrefixTextEightyFourBlanksAndTwelveHourTime) {
    std::tm afternoon{};
    afternoon.tm_year = 126; // 2026
    afternoon.tm_mon = 2;
    afternoon.tm_mday = 7;
    afternoon.tm_hour = 13;
    afternoon.tm_min = 5;
    afternoon.tm_sec = 9;
    EXPECT_EQ("COM3: Arm" + std::string(84, ' ') + "3/7/26 01:05:09 PM",
              BuildScanLogEntry("Arm", 3, afternoon));

    std::tm midnight = afternoon;
    midnight.tm_mon = 11;
    midnight.tm_mday = 31;
    midnight.tm_year = 109; // 2009
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    EXPECT_EQ("x" + std::string(84, ' ') + "12/31/09 12:00:00 AM", BuildScanLogEntry("x", 0, midnight));
    std::tm noon = midnight;
    noon.tm_hour = 12;
    EXPECT_EQ("x" + std::string(84, ' ') + "12/31/09 12:00:00 PM", BuildScanLogEntry("x", -4, noon));
    // The separator entry stays on one line of the file.
    EXPECT_EQ(std::string(85, ' ') + "12/31/09 12:00:00 PM", BuildScanLogEntry("\n", 0, noon));
}

// Entry i goes to slot (i - 1) modulo 50, so entry 51 lands in slot 0 over entry 1 and the next
// slot becomes 1.
TEST_F(ScanLog, TheFiftyFirstEntryReplacesTheOldest) {
    for (int i = 1; i <= 51; ++i)
        ASSERT_EQ(1, AppendScanLog("entry " + std::to_string(i), 0));
    const auto lines = FileLines();
    ASSERT_EQ(51u, lines.size());
    EXPECT_EQ("1", lines[0]);
    EXPECT_EQ("entry 51", Text(lines[1]));
    EXPECT_EQ("entry 2", Text(lines[2]));
    EXPECT_EQ("entry 50", Text(lines[50]));
    // The {84} applies to the single blank before it.
    const std::regex entry(R"(entry \d+ {84}\d{1,2}/\d{1,2}/\d\d \d\d:\d\d:\d\d [AP]M)");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], entry)) << lines[i];
}

// After 53 entries the next slot is 3, which still holds entry 4. The scan start overwrites it,
// leaving the new entry and entries 53 down to 5. Position 48 is entry 54 - 48 = 6, and entry 5,
// the oldest, is left out, so the last position stays empty.
TEST_F(ScanLog, ReadsTheRingBackNewestFirstLeavingTheOldestOut) {
    for (int i = 1; i <= 53; ++i)
        AppendScanLog("entry " + std::to_string(i), 0);
    // The first read loads the log as a scan start does, which adds its own entry.
    ScanLogEntries entries;
    CopyScanLogNewestFirst(entries);
    EXPECT_EQ("New com port scan.", Text(entries[0]));
    for (int k = 1; k < 49; ++k)
        EXPECT_EQ("entry " + std::to_string(54 - k), Text(entries[size_t(k)]));
    EXPECT_EQ("", entries[49]);
}

TEST_F(ScanLog, StartingAScanReloadsTheFileAndAddsAnEntry) {
    // The next slot is 2, so slots 0 and 1 must survive the reload and the new entry takes slot 2.
    std::vector<std::string> lines{"2"};
    for (int slot = 0; slot < 50; ++slot)
        lines.push_back(slot < 2 ? "old " + std::to_string(slot) : "");
    // An entry longer than any line buffer the reader might use must stay one entry.
    lines[2] = "old 1 " + std::string(400, 'y');
    WriteFile(lines);
    StartScanLog();
    EXPECT_EQ(3, ScanLogNextSlot());
    EXPECT_EQ("old 0", ScanLogSlot(0));
    EXPECT_EQ(lines[2], ScanLogSlot(1));
    EXPECT_EQ("New com port scan.", Text(ScanLogSlot(2)));
    const auto after = FileLines();
    ASSERT_EQ(51u, after.size());
    EXPECT_EQ("3", after[0]);
    EXPECT_EQ(lines[2], after[2]);
}

// Valid slots are 0 to 49. Anything else, including text that is no number, restarts at slot 0:
// the new entry replaces "a", "b" stays, and the next slot is 1. The short file also shows that
// missing slot lines are accepted.
TEST_F(ScanLog, ANextSlotOutsideTheRingCountsAsZero) {
    for (const char* bad : {"50", "-1", "x", ""}) {
        SCOPED_TRACE(bad);
        WriteFile({bad, "a", "b"});
        StartScanLog();
        EXPECT_EQ(1, ScanLogNextSlot());
        EXPECT_EQ("New com port scan.", Text(ScanLogSlot(0)));
        EXPECT_EQ("b", ScanLogSlot(1));
    }
}

TEST_F(ScanLog, WithoutAFileStartingAScanAddsNothingAndTheFirstEntryCreatesIt) {
    StartScanLog();
    EXPECT_FALSE(fs::exists(dir / K_SCAN_LOG_FILE));
    EXPECT_EQ(0, ScanLogNextSlot());
    AppendScanLog("Packet header found", 4);
    const auto lines = FileLines();
    // A single entry already writes the whole ring, with empty lines for the unused slots.
    ASSERT_EQ(51u, lines.size());
    EXPECT_EQ("1", lines[0]);
    EXPECT_EQ("COM4: Packet header found", Text(lines[1]));
}

// The entry keeps its slot even though the write failed. Each write puts out the whole ring, so
// the next one that succeeds brings "kept" into the file along with "next".
TEST_F(ScanLog, AnUnwritableLogPathIsReportedAndKeptInMemory) {
    // A folder where the file should be: it cannot be created, whoever runs the test.
    fs::create_directory(dir / K_SCAN_LOG_FILE);
    MessageBoxRecorder boxes;
    EXPECT_EQ(0, AppendScanLog("kept", 0));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Unable to open scannerLogFile.txt", boxes.boxes[0].text);
    EXPECT_EQ("kept", Text(ScanLogSlot(0)));
    fs::remove(dir / K_SCAN_LOG_FILE);
    EXPECT_EQ(1, AppendScanLog("next", 0));
    EXPECT_EQ("kept", Text(FileLines()[1]));
    EXPECT_EQ("next", Text(FileLines()[2]));
}

// A rewrite that cannot be finished (a full disk) must leave the log as it was, not empty.
TEST_F(ScanLog, ARewriteThatFailsLeavesThePreviousLogWhole) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(1, AppendScanLog("entry " + std::to_string(i), 0));
    const auto before = FileLines();
    MessageBoxRecorder boxes;
    SetFileReplaceFault(1, FileReplaceFault::Fail);
    EXPECT_EQ(0, AppendScanLog("lost", 0));
    // The fault setting outlives the call, so it is switched off here to keep it from reaching
    // later tests.
    SetFileReplaceFault(0, FileReplaceFault::None);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Unable to open scannerLogFile.txt", boxes.boxes[0].text);
    // The comparison covers the next slot line too, so neither the entries nor the counter may
    // have moved on disk.
    EXPECT_EQ(before, FileLines());
}

} // namespace
