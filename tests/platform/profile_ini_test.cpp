// The profile layer against recorded Windows reads, and its writes against the files they must leave.
#include "platform/CSRC_ProfileIni.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using MaybeText = std::optional<std::string>;

// Reads in binary so that CR, LF and NUL come back exactly as stored. A file that cannot be opened
// gives an empty string, the same as an empty file; callers that must tell the two apart use
// ReadIfExists.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole content. The stream is closed when the function returns, so the next call on
// the path sees all the bytes. A failed write is not reported here.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Keeps "no file" (nullopt) apart from "an empty file" (an empty string), so a comparison of two
// MaybeText values also notices a file that was created or deleted.
MaybeText ReadIfExists(const std::string& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return ReadFileBytes(path);
}

void PutFile(const std::string& path, const MaybeText& bytes) {
    // The old file goes first, so null bytes really leave no file behind, whatever the row or case
    // before had put there. Removing a path that does not exist is no error.
    std::filesystem::remove(path);
    if (bytes) WriteFileBytes(path, *bytes);
}

// ---- the recorded table ----

// Field escapes of the table: \\ \t \n \r \0 \xhh, and \N alone for a null pointer.
MaybeText Unescape(const std::string& field) {
    // Only a field that is exactly these two characters is the null pointer. An empty field is an
    // empty string, and the two must stay apart because the profile functions treat them
    // differently.
    if (field == "\\N") return std::nullopt;
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash that is the last character of the field has nothing to escape and is kept as
        // it is.
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
            continue;
        }
        // Moves on to the character after the backslash, so the loop's own increment then steps
        // past the whole two-character escape.
        const char c = field[++i];
        switch (c) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                // Appends a real NUL. The string carries its own length, so name lists with NULs
                // inside them survive.
                out += '\0';
                break;
            case 'x':
                // Takes the two characters after the x as hex digits and then skips them. For
                // \x41B the x is at index 1, the digits at 2 and 3, and i becomes 3, so the loop
                // goes on with B and the result is "AB". Without any hex digit there std::stoi
                // throws.
                out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            // Covers the doubled backslash, and gives any other escaped character as itself.
            default:
                out += c;
                break;
        }
    }
    return out;
}

// One row of the table. In the optional members nullopt means a null pointer for an argument and a
// missing file for fileBefore and fileAfter; an empty string is an empty argument or an empty
// file.
struct RecordedRead {
    std::string id;
    std::string func;
    MaybeText fileBefore;
    MaybeText section;
    MaybeText key;
    MaybeText arg;
    // Size handed to a string read; it stays 0 for rows whose size column is "-".
    uint32_t bufferSize = 0;
    uint32_t ret = 0;
    // The bytes the call wrote, with the NULs among them, since the test fills everything behind
    // them with its marker before comparing.
    std::string buffer;
    MaybeText fileAfter;
    std::string note;
};

// Goes from this source file two folders up and then into data, so
// tests/platform/profile_ini_test.cpp leads to tests/data/profile-reads.tsv. The path comes from
// __FILE__, so the source tree must still be where it was compiled; a relative __FILE__ counts
// from the working directory.
std::string TablePath() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "profile-reads.tsv")
        .string();
}

// Turns the tab-separated table into rows. Blank lines and lines starting with '#' are skipped,
// and the first line left is the column header. A table that cannot be opened gives no rows and no
// failure here; the test that calls this checks the number of rows.
std::vector<RecordedRead> LoadRecordedReads() {
    std::vector<RecordedRead> rows;
    std::ifstream in(TablePath(), std::ios::binary);
    std::string line;
    bool headerSeen = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        std::vector<std::string> f;
        size_t pos = 0;
        // Splits at every tab and keeps empty fields, so "a", tab, tab, "b" gives three fields and
        // later columns do not shift. The last field runs to the end of the line.
        for (;;) {
            const size_t tab = line.find('\t', pos);
            f.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos) break;
            pos = tab + 1;
        }
        // The highest index used below is 12, so a row needs 13 fields. A shorter one fails the
        // test but does not stop the loading, so the other rows are still checked.
        if (f.size() < 13) {
            ADD_FAILURE() << "short row: " << line.substr(0, 40);
            continue;
        }
        // Columns are taken by position, counted from 0; columns 8 and 11 are not used. A change
        // of the table's column order must be made here as well.
        RecordedRead row;
        row.id = f[0];
        row.func = f[1];
        row.fileBefore = Unescape(f[2]);
        row.section = Unescape(f[3]);
        row.key = Unescape(f[4]);
        row.arg = Unescape(f[5]);
        row.bufferSize = f[6] == "-" ? 0 : static_cast<uint32_t>(std::stoul(f[6]));
        // std::stoul accepts a minus sign and wraps, so a recorded -1 would become 4294967295, the
        // unsigned form of the same 32-bit value.
        row.ret = static_cast<uint32_t>(std::stoul(f[7]));
        // The buffer is plain text rather than optional, so a null marker in this column counts as
        // nothing written.
        row.buffer = Unescape(f[9]).value_or("");
        row.fileAfter = Unescape(f[10]);
        row.note = f[12];
        rows.push_back(row);
    }
    return rows;
}

// Where our layer knowingly reads otherwise than the recording. The recording comes from a
// re-implementation of the Windows functions; these rows show that implementation's own habits,
// not what the program relies on.
enum class Deviation {
    // Only decimal digits count, as in the Windows reader: "0x1A", "0b101" and "0o17" read as 0.
    DecimalOnly,
    // A name list cut short ends in a second NUL (the recording stops after one), so whoever walks
    // the list finds its end inside the buffer.
    CutListEndsInSecondNul,
    // A list of exactly the buffer's size, final NUL included, fits whole (the recording cut it).
    ListFillingTheBufferFits,
};

// Keyed by the row's id. The test fails when an id here no longer occurs in the table, so an entry
// has to go or be renamed together with its row.
const std::map<std::string, Deviation>& Deviations() {
    static const std::map<std::string, Deviation> table = {
        {"gi_hex_lower", Deviation::DecimalOnly},
        {"gi_binary_prefix", Deviation::DecimalOnly},
        {"gi_octal_prefix", Deviation::DecimalOnly},
        {"gs_buf_keylist_3", Deviation::CutListEndsInSecondNul},
        {"gs_buf_keylist_4", Deviation::CutListEndsInSecondNul},
        {"gs_buf_keylist_6", Deviation::CutListEndsInSecondNul},
        {"gs_buf_keylist_7", Deviation::CutListEndsInSecondNul},
        {"gs_buf_keylist_12", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_2", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_3", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_5", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_6", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_11", Deviation::CutListEndsInSecondNul},
        {"gs_buf_seclist_12", Deviation::CutListEndsInSecondNul},
        {"gs_buf_keylist_13", Deviation::ListFillingTheBufferFits},
    };
    return table;
}

// What this layer must give for a row: the recording, with a deviation applied where one is named.
void ExpectedFor(const RecordedRead& row, uint32_t& ret, std::string& buffer) {
    // Starts from the recording, so a row without an entry in Deviations() is held to it
    // unchanged.
    ret = row.ret;
    buffer = row.buffer;
    const auto found = Deviations().find(row.id);
    if (found == Deviations().end()) return;
    switch (found->second) {
        case Deviation::DecimalOnly:
            // Reading "0x1A" as decimal takes the leading 0 and stops at the x, which leaves 0.
            // The recorded buffer is not touched, as integer reads have none to compare.
            ret = 0;
            break;
        case Deviation::CutListEndsInSecondNul:
            // Only the bytes grow by one; the returned count stays as recorded.
            buffer += '\0';
            break;
        case Deviation::ListFillingTheBufferFits:
            // The appended NUL is the one that ends the list, and the count leaves it out.
            // Recorded bytes of "A" and one NUL would become three bytes with a count of 2.
            buffer += '\0';
            ret = static_cast<uint32_t>(buffer.size() - 1);
            break;
    }
}

// The pointer belongs to the given text and is valid only while that text lives unchanged. A
// function that takes it as a C string sees nothing behind the first NUL.
const char* PointerOf(const MaybeText& text) {
    return text ? text->c_str() : nullptr;
}

// Each test gets its own object and so its own empty temporary folder, which Qt deletes with the
// object. The aliases of this class only give groups of tests their own suite names.
class ProfileFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so no test works with
    // a folder that could not be created.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::string PathOf(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir folder;
};

using RecordedWindowsReads = ProfileFile;

// Replays each row against a real file: put the file in place, make the call, then compare the
// count, the buffer bytes and the file afterwards.
TEST_F(RecordedWindowsReads, EveryRecordedReadGivesTheRecordedCountBufferAndFile) {
    const std::vector<RecordedRead> rows = LoadRecordedReads();
    // With an empty or badly cut table the loop below would check nothing and pass, so too few
    // rows stop the test here.
    ASSERT_GT(rows.size(), 150u) << "table not found at " << TablePath();
    std::map<std::string, bool> seen;
    for (const RecordedRead& row : rows)
        seen[row.id] = true;
    for (const auto& [id, deviation] : Deviations())
        EXPECT_TRUE(seen.count(id)) << "stale deviation " << id;

    const std::string path = PathOf("recorded.ini");
    constexpr unsigned char K_Unwritten = 0xCD;
    constexpr size_t K_Guard = 16;
    for (const RecordedRead& row : rows) {
        SCOPED_TRACE(row.id + " (" + row.note + ")");
        // All rows use the same path, so a parse kept from the row before must not answer for the
        // new content.
        PutFile(path, row.fileBefore);
        uint32_t expectedRet = 0;
        std::string expectedBuffer;
        ExpectedFor(row, expectedRet, expectedBuffer);
        if (row.func == "GS") {
            // Bytes the call did not write keep their marker, so the comparison sees exactly what was
            // written, and the guard behind the buffer shows any overrun.
            std::vector<char> buffer(row.bufferSize + K_Guard, static_cast<char>(K_Unwritten));
            // The call is told bufferSize only, without the 16 guard bytes, so a write into the
            // guard is an overrun.
            const uint32_t ret =
                GetPrivateProfileString(PointerOf(row.section), PointerOf(row.key), PointerOf(row.arg),
                                        buffer.data(), row.bufferSize, path.c_str());
            EXPECT_EQ(ret, expectedRet);
            std::string expectedBytes = expectedBuffer;
            // Pads the expected bytes with the marker to the full length, guard included. With a
            // size of 4 and three expected bytes, one marker in the buffer and sixteen in the
            // guard must still be there. NULs the call writes must be part of the expected bytes,
            // as none are added here.
            expectedBytes.resize(buffer.size(), static_cast<char>(K_Unwritten));
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), expectedBytes);
        } else {
            // A null argument counts as a default of 0. Any row that is not "GS" is taken for an
            // integer read.
            const int defaultValue = std::stoi(row.arg.value_or("0"));
            EXPECT_EQ(
                GetPrivateProfileInt(PointerOf(row.section), PointerOf(row.key), defaultValue, path.c_str()),
                expectedRet);
        }
        // Compares optional values, so a read that creates a missing file fails as well as one
        // that alters the bytes.
        EXPECT_EQ(ReadIfExists(path), row.fileAfter) << "a read changed the file";
    }
}

// ---- writes ----

struct WriteCase {
    const char* behaviour;
    // nullopt means the file does not exist before the write; in the member after, it means that
    // none may exist afterwards.
    MaybeText before;
    const char* section;
    const char* key;
    const char* value;
    // 1 for a write that is accepted, including a deletion that finds nothing to delete, and 0 for
    // one that is refused.
    int ret;
    MaybeText after;
};

// File contents carry the s suffix because the UTF-16 ones hold NULs, at which a plain C string
// would end. Digits behind a NUL are spelt as hex: "\0" followed directly by the digit 1 would be
// read as the single octal escape \01, so the 1 is written \x31.
const std::vector<WriteCase>& WriteCases() {
    static const std::vector<WriteCase> cases = {
        {"a new value replaces only the old value; every other byte, line ends included, stays",
         "; top\r\n[S]\r\nA=1\r\n  Key = old value ; x\r\nB=2\n\n[T]\rKey=t\r\n"s, "S", "key", "new", 1,
         "; top\r\n[S]\r\nA=1\r\n  Key =new\r\nB=2\n\n[T]\rKey=t\r\n"s},
        {"section and key match ignoring case and keep their spelling in the file",
         "[General]\r\nName=Alpha\r\n"s, "GENERAL", "nAmE", "Beta", 1, "[General]\r\nName=Beta\r\n"s},
        {"a header with text after its ']' still names its section", "[S] ; settings\r\nA=1\r\n"s, "S", "A",
         "2", 1, "[S] ; settings\r\nA=2\r\n"s},
        {"of a section that appears twice the first copy is changed", "[S]\r\nK=1\r\n[s]\r\nK=2\r\n"s, "S",
         "K", "new", 1, "[S]\r\nK=new\r\n[s]\r\nK=2\r\n"s},
        {"a new key follows the section's last line, before the blank line and the next section",
         "[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\nB=2\r\n"s, "S", "C", "3", 1,
         "[S]\r\nA=1\r\n;note\r\nC=3\r\n\r\n[T]\r\nB=2\r\n"s},
        {"a new key in an empty section follows its header", "[S]\r\n[T]\r\n"s, "S", "K", "V", 1,
         "[S]\r\nK=V\r\n[T]\r\n"s},
        {"a new key after a last line without a line end gets one first", "[S]\r\nA=1"s, "S", "B", "2", 1,
         "[S]\r\nA=1\r\nB=2\r\n"s},
        {"a key line without '=' is not the key", "[S]\r\nK\r\n"s, "S", "K", "V", 1, "[S]\r\nK\r\nK=V\r\n"s},
        {"a new section goes at the end of the file", "[S]\r\nA=1\r\n"s, "T", "K", "V", 1,
         "[S]\r\nA=1\r\n[T]\r\nK=V\r\n"s},
        {"a new section after a last line without a line end gets one first", "[S]\r\nA=1"s, "T", "K", "V", 1,
         "[S]\r\nA=1\r\n[T]\r\nK=V\r\n"s},
        {"a section named only inside a comment is not there", ";[S]\r\n"s, "S", "K", "V", 1,
         ";[S]\r\n[S]\r\nK=V\r\n"s},
        {"an LF-only file keeps its line ends and the new line ends in CR LF", "[S]\nA=1\n"s, "S", "B", "2",
         1, "[S]\nA=1\nB=2\r\n"s},
        {"a missing file is created", std::nullopt, "S", "K", "V", 1, "[S]\r\nK=V\r\n"s},
        {"names are written without the blanks around them", ""s, " T ", "\tK ", "v", 1, "[T]\r\nK=v\r\n"s},
        {"a UTF-8 byte-order mark stays in front", "\xEF\xBB\xBF[S]\r\nA=1\r\n"s, "S", "A", "2", 1,
         "\xEF\xBB\xBF[S]\r\nA=2\r\n"s},
        {"a UTF-16 file stays UTF-16", "\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\x31\0\r\0\n\0"s, "S", "A", "2", 1,
         "\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\x32\0\r\0\n\0"s},
        {"a U+FFFE or U+FEFF character inside a UTF-16 file is text, not a byte-order mark that swaps the "
         "rest",
         "\xFE\xFF\xFF\xFE\xFE\xFF\0\r\0\n\0[\0S\0]\0\r\0\n"s, "S", "A", "1", 1,
         "\xFE\xFF\xFF\xFE\xFE\xFF\0\r\0\n\0[\0S\0]\0\r\0\n\0A\0=\0\x31\0\r\0\n"s},
        {"a null value deletes the key and its repeats in that section, nothing else",
         "[S]\r\nA=1\r\nK=x\r\nB=2\r\nk=y\r\n[T]\r\nK=t\r\n"s, "S", "K", nullptr, 1,
         "[S]\r\nA=1\r\nB=2\r\n[T]\r\nK=t\r\n"s},
        {"a null key deletes the whole section, every copy of it",
         "; c\r\n[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n[s]\r\nC=3\r\n"s, "S", nullptr, nullptr, 1,
         "; c\r\n[T]\r\nB=2\r\n"s},
        {"deleting a key that is not there leaves the file alone", "[S]\r\nA=1\r\n"s, "S", "B", nullptr, 1,
         "[S]\r\nA=1\r\n"s},
        {"deleting a section that is not there leaves the file alone", "[S]\r\nA=1\r\n"s, "T", nullptr,
         nullptr, 1, "[S]\r\nA=1\r\n"s},
        {"deleting from a missing file creates none", std::nullopt, "S", "K", nullptr, 1, std::nullopt},
        {"an empty section name is refused", "[S]\r\n"s, "  ", "K", "V", 0, "[S]\r\n"s},
        {"a null section is refused", "[S]\r\n"s, nullptr, "K", "V", 0, "[S]\r\n"s},
    };
    return cases;
}

using ProfileWrites = ProfileFile;

TEST_F(ProfileWrites, EachWriteLeavesExactlyTheExpectedFileAndReadsBack) {
    const std::string path = PathOf("written.ini");
    for (const WriteCase& c : WriteCases()) {
        SCOPED_TRACE(c.behaviour);
        PutFile(path, c.before);
        // Null names and values go through as null pointers, since they select a deletion or a
        // refusal.
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), c.ret);
        EXPECT_EQ(ReadIfExists(path), c.after);
        EXPECT_TRUE(ProfileKeptParseIsFresh(path.c_str()));
        // Refused writes have nothing to read back, and a null key in a read asks for the list of
        // key names instead of a value.
        if (c.ret != 1 || c.key == nullptr) continue;
        char buffer[64];
        GetPrivateProfileString(c.section, c.key, "DEF", buffer, sizeof buffer, path.c_str());
        // "DEF" is not a value in any of the cases, so getting it back after a deletion shows that
        // the key is gone. Names given with blanks around them are read back with the same blanks
        // and must still match.
        EXPECT_STREQ(buffer, c.value != nullptr ? c.value : "DEF");
    }
}

TEST_F(ProfileWrites, AWriteThatCannotBeMadeReturnsZeroAndLeavesTheFile) {
    const std::string readOnly = PathOf("readonly.ini");
    WriteFileBytes(readOnly, "[S]\r\nA=1\r\n");
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so a read-only file has to be respected for its own mode.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "A", "2", readOnly.c_str()), 0);
    EXPECT_EQ(WritePrivateProfileString("S", nullptr, nullptr, readOnly.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(readOnly), "[S]\r\nA=1\r\n");

    // The folder is missing, not just the file: a write may create a file but must not create the
    // folders leading to it.
    const std::string inMissingFolder = PathOf("no-such-folder/new.ini");
    EXPECT_EQ(WritePrivateProfileString("S", "A", "2", inMissingFolder.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));

    const std::string folderPath = PathOf("a-folder");
    std::filesystem::create_directory(folderPath);
    EXPECT_EQ(WritePrivateProfileString("S", "A", "2", folderPath.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));

    // The two entries are readonly.ini and a-folder. A leftover temporary file, or a created
    // no-such-folder, would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator()),
              2)
        << "a failed write left a temporary file behind";
}

TEST_F(ProfileWrites, AReplacedFileKeepsItsPermissionsAndNoTemporaryFileRemains) {
    const std::string path = PathOf("kept.ini");
    WriteFileBytes(path, "[S]\r\nA=1\r\n");
    // Under the common umask of 022 a newly created file gets 0644, so finding 0640 after the
    // write shows that the mode was carried over to the new content.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "A", "2", path.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves just the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    // Compares the whole listing, so a leftover is noticed under whatever name it has.
    EXPECT_EQ(names, std::vector<std::string>{"kept.ini"});
}

// Needs a file system that tells upper and lower case apart; on one that does not, the last check
// would find the file under both spellings.
TEST_F(ProfileWrites, ANameSpeltInAnotherCaseReadsAndWritesTheExistingFile) {
    WriteFileBytes(PathOf("$$UIPGM.SET"), "[PORT]\r\nCOM=1\r\n");
    const std::string otherCase = PathOf("$$uipgm.set");
    EXPECT_EQ(GetPrivateProfileInt("PORT", "COM", 0, otherCase.c_str()), 1u);
    EXPECT_EQ(WritePrivateProfileString("PORT", "COM", "3", otherCase.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(PathOf("$$UIPGM.SET")), "[PORT]\r\nCOM=3\r\n");
    // The write must go to the file found under the other spelling, not create a second one beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(otherCase));
}

TEST_F(ProfileWrites, ManyWritesBuildAFileThatReadsBackEveryValue) {
    const std::string path = PathOf("many.ini");
    for (int s = 0; s < 5; ++s) {
        for (int k = 0; k < 20; ++k) {
            const std::string section = "SECTION_" + std::to_string(s);
            const std::string key = "Key" + std::to_string(k);
            // The value s * 100 + k is different for each pair because k stays below 100: section
            // 3, key 4 holds 304. A value put into the wrong section or under the wrong key
            // therefore shows.
            ASSERT_EQ(WritePrivateProfileString(section.c_str(), key.c_str(),
                                                std::to_string(s * 100 + k).c_str(), path.c_str()),
                      1);
        }
    }
    // Rewrite a few so replacements land between other keys.
    ASSERT_EQ(WritePrivateProfileString("section_2", "KEY7", "-7", path.c_str()), 1);
    // Reads back all hundred values, not just the rewritten one, so a replacement that damaged its
    // neighbours is seen. The default 9999 lies outside the stored values, which end at 419, so a
    // missing key cannot pass.
    for (int s = 0; s < 5; ++s) {
        for (int k = 0; k < 20; ++k) {
            const std::string section = "SECTION_" + std::to_string(s);
            const std::string key = "Key" + std::to_string(k);
            const int expected = (s == 2 && k == 7) ? -7 : s * 100 + k;
            EXPECT_EQ(
                static_cast<int>(GetPrivateProfileInt(section.c_str(), key.c_str(), 9999, path.c_str())),
                expected);
        }
    }
    char names[512];
    // Each name takes 9 characters and a NUL, so five names make 50. The second NUL that ends the
    // list is not counted, which is why the next line compares 51 characters.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", names, sizeof names, path.c_str()), 50u);
    EXPECT_EQ(std::string(names, 51), "SECTION_0\0SECTION_1\0SECTION_2\0SECTION_3\0SECTION_4\0\0"s);
}

} // namespace

// Several writes in one call are one replacement of the file: together they leave exactly what the same
// writes leave one by one, and a refused write among them leaves the file as it was.
TEST_F(ProfileWrites, WritesMadeTogetherLeaveWhatTheyLeaveOneByOneOrNothing) {
    const std::string start = "; kept\r\n[S]\r\nA=1\r\n\r\n[T]\r\nK=t\r\n";
    // Later entries build on earlier ones: A becomes 2 and then 4 through "s" and "a", and T loses
    // its key before it is deleted itself. What remains is the comment, [S] with A=4 and B=3, the
    // blank line, and [U] with X="quoted".
    const PROFILE_WRITE writes[] = {
        {"S", "A", "2"},     {"S", "B", "3"}, {"U", "X", "\"quoted\""},
        {"T", "K", nullptr}, {"s", "a", "4"}, {"T", nullptr, nullptr},
    };
    const std::string one = PathOf("one.ini"), all = PathOf("all.ini");
    WriteFileBytes(one, start);
    WriteFileBytes(all, start);
    for (const PROFILE_WRITE& w : writes)
        ASSERT_EQ(WritePrivateProfileString(w.section, w.key, w.value, one.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStrings(writes, std::size(writes), all.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(all), ReadFileBytes(one));
    EXPECT_TRUE(ProfileKeptParseIsFresh(all.c_str()));

    // The first entry is valid by itself and the second has a null section. The file must not gain
    // C=5, so the call may not store anything before all its entries are accepted.
    const PROFILE_WRITE refused[] = {{"S", "C", "5"}, {nullptr, "K", "V"}};
    EXPECT_EQ(WritePrivateProfileStrings(refused, std::size(refused), all.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(all), ReadFileBytes(one));

    const std::string missing = PathOf("missing.ini");
    // Deletions alone count as success on a missing file, as they do when made one by one.
    const PROFILE_WRITE deletions[] = {{"S", "A", nullptr}, {"S", nullptr, nullptr}};
    EXPECT_EQ(WritePrivateProfileStrings(deletions, std::size(deletions), missing.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "deleting from a missing file creates none";
}

namespace {

using ProfileReads = ProfileFile;

// Reads of one file one after another share its parse; an edit in place by another program, the same
// length and within the same clock tick, must still be seen by the next read, and so must a file that
// went away.
TEST_F(ProfileReads, AFileChangedInPlaceBetweenReadsIsReadAgain) {
    const std::string path = PathOf("edited.ini");
    char buffer[32];
    PutFile(path, "[S]\r\nGain=111\r\n"s);
    // This first read leaves a parse that the next read could wrongly reuse.
    GetPrivateProfileString("S", "Gain", "none", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "111");
    {
        // Opening for both reading and writing without trunc changes the existing file in place,
        // so its length stays the same. The inner block closes the stream, which puts the bytes in
        // the file before the next read.
        std::fstream same(path, std::ios::in | std::ios::out | std::ios::binary);
        // "[S]" with its line end takes bytes 0 to 4 and "Gain=" bytes 5 to 9, so the three digits
        // start at 10.
        same.seekp(10);
        same << "222";
    }
    GetPrivateProfileString("S", "Gain", "none", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "222");
    std::remove(path.c_str());
    GetPrivateProfileString("S", "Gain", "none", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "none");
}

// Section and key names match ignoring the case of the ASCII letters only, at any length: names are
// compared eight characters at a time, and the characters next to 'A'..'Z' and 'a'..'z', or with the high
// bit set, must not be taken for letters.
TEST_F(ProfileReads, NamesMatchIgnoringTheCaseOfAsciiLettersOnly) {
    const std::string path = PathOf("names.ini");
    // The key lengths lie around the step of eight: Seven77 has 7 characters, Eight888 has 8 and
    // NINE_NINE has 9. The two IEEWEA keys differ only in their 15th character, so a comparison
    // that ended after the first eight would mix them up.
    WriteFileBytes(path, "[Internal_Write_Addresses]\r\nIEEWEA_00000000=zero\r\nIEEWEA_00000001=one\r\n"
                         "Seven77=7\r\nEight888=8\r\nNINE_NINE=9\r\nAT_THE_END@=at\r\nBRACKET_END[=br\r\n"
                         "\xC1LPHA_LATIN_1=latin\r\n"s);
    // In ASCII the two cases of a letter differ by 0x20, and so do '@' (0x40) and '`' (0x60), '['
    // (0x5B) and '{' (0x7B), and the bytes 0xC1 and 0xE1. Those pairs must not match, so they
    // expect "none", while the ASCII letters next to them may change case. The section ending in
    // "Addressez" differs only in its 24th and last character.
    const struct {
        const char *section, *key, *expected;
    } reads[] = {
        {"internal_write_addresses", "ieewea_00000001", "one"}, {"INTERNAL_WRITE_ADDRESSES", "IeEwEa_00000000", "zero"},
        {"Internal_Write_Addresses", "IEEWEA_00000002", "none"}, {"Internal_Write_Addresses", "sEVEN77", "7"},
        {"Internal_Write_Addresses", "eIGHT888", "8"},           {"Internal_Write_Addresses", "nine_nine", "9"},
        {"Internal_Write_Addresses", "at_the_end@", "at"},     {"Internal_Write_Addresses", "AT_THE_END`", "none"},
        {"Internal_Write_Addresses", "bracket_end[", "br"},    {"Internal_Write_Addresses", "BRACKET_END{", "none"},
        {"Internal_Write_Addresses", "\xC1lpha_latin_1", "latin"},
        {"Internal_Write_Addresses", "\xE1LPHA_LATIN_1", "none"}, {"Internal_Write_Addressez", "Seven77", "none"},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(std::string(r.section) + " / " + r.key);
        char buffer[32];
        GetPrivateProfileString(r.section, r.key, "none", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, r.expected);
    }
}

// A write leaves its file parsed for the next read; that read must find what a fresh read of the written
// bytes finds, also where the write changed how the bytes decode.
TEST_F(ProfileReads, AReadAfterAWriteFindsWhatTheWrittenFileHolds) {
    struct Case {
        const char* what;
        std::string before;
        // A null value deletes the key, and a null key deletes the section, as in WriteCases.
        const char *section, *key, *value; // the write
        const char *readSection, *readKey;
        const char* expected;
        std::string after; // the file's bytes
    };
    // Each case gives the write, then the lookup that would go wrong if the edited parse and the
    // written bytes disagreed. Setting "[a" to "x]" makes the line "[a=x]", a header, so B is then
    // found in section "a=x" and no longer in S. In the UTF-16 case the lone byte 0xE9 becomes
    // U+FFFD, stored as FD FF and read back as the three UTF-8 bytes EF BF BD.
    const Case cases[] = {
        {"a byte that is no UTF-8 cannot stay in a UTF-16 file: it reads back as the replacement character",
         "\xFF\xFE[\0S\0]\0\r\0\n\0"s, "S", "K", "\xE9", "S", "K", "\xEF\xBF\xBD",
         "\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xFD\xFF\r\0\n\0"s},
        {"a value in a UTF-8 file with a byte-order mark", "\xEF\xBB\xBF[S]\r\nK=1\r\n"s, "S", "K",
         "caf\xC3\xA9", "S", "K", "caf\xC3\xA9", "\xEF\xBB\xBF[S]\r\nK=caf\xC3\xA9\r\n"s},
        // A write edits the parse it read rather than parsing the new text: the lines behind the change
        // move, and a change that makes or joins lines must be seen as such.
        {"a longer value moves the sections behind it", "[S]\r\nA=1\r\n\r\n[T]\r\n B = two \r\n"s, "S", "A",
         "a much longer value", "T", "B", "two", "[S]\r\nA=a much longer value\r\n\r\n[T]\r\n B = two \r\n"s},
        {"a value holding a line break makes a line of its own", "[S]\r\nA=1\r\nB=2\r\n"s, "S", "A",
         "x\r\nC=3", "S", "C", "3", "[S]\r\nA=x\r\nC=3\r\nB=2\r\n"s},
        {"a new key holding a line break makes a line of its own", "[S]\r\nA=1\r\n[T]\r\n"s, "S", "K\nX",
         "v", "S", "X", "v", "[S]\r\nA=1\r\nK\nX=v\r\n[T]\r\n"s},
        {"a new section whose name holds a line break", "[S]\r\nA=1"s, "T\rU", "K", "v", "T\rU", "K", "none",
         "[S]\r\nA=1\r\n[T\rU]\r\nK=v\r\n"s},
        {"a deleted key that stood between a lone CR and an empty LF line joins the two into one CR LF",
         "[S]\r\nA=1\rK=x\r\n\nB=2\r\n"s, "S", "K", nullptr, "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"s},
        {"a deleted section leaves the lone CR in front of it to end the line before the next header",
         "[S]\r\nA=1\r[T]\r\nK=x\r\n\n[U]\r\nB=2"s, "T", nullptr, nullptr, "U", "B", "2",
         "[S]\r\nA=1\r[U]\r\nB=2"s},
        {"a value that closes a bracket the key opened makes the line a header",
         "[S]\r\n[a=1\r\nB=2\r\n[T]\r\nC=3\r\n"s, "S", "[a", "x]", "a=x", "B", "2",
         "[S]\r\n[a=x]\r\nB=2\r\n[T]\r\nC=3\r\n"s},
        {"a new key spelt as a header is one", "[S]\r\nA=1\r\n[T]\r\nC=3\r\n"s, "S", "[U]", "v", "U", "x",
         "none", "[S]\r\nA=1\r\n[U]=v\r\n[T]\r\nC=3\r\n"s},
        {"a new key in the middle section moves the last one", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n[U]\r\nC=3"s, "T",
         "D", "4", "U", "C", "3", "[S]\r\nA=1\r\n[T]\r\nB=2\r\nD=4\r\n[U]\r\nC=3"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("written-then-read.ini");
        WriteFileBytes(path, c.before);
        char buffer[64];
        // Parsed once before the write, as a program that reads, writes and reads again has it.
        GetPrivateProfileString(c.readSection, c.readKey, "none", buffer, sizeof buffer, path.c_str());
        ASSERT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), 1);
        // The bytes and the lookup are both checked, because a kept parse could give the right
        // answer over a wrongly written file, or a wrong answer over a right one.
        EXPECT_EQ(ReadFileBytes(path), c.after);
        EXPECT_TRUE(ProfileKeptParseIsFresh(path.c_str()));
        // Nothing touches the file between the write and this read, so the parse left by the write
        // can answer it. The lookup is the same as before the write, but its result must be the
        // new one.
        GetPrivateProfileString(c.readSection, c.readKey, "none", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, c.expected);
    }
}

} // namespace
