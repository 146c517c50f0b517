// Files in memory: the scratch stream the settings storage writes its copies into must behave as the
// temporary file it replaces, and a memory folder must serve the readers and the whole-file replacement
// without touching a disk.
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"
#include "platform/CSRC_ProfileIni.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// One step done to a stream and what it gave back.
struct Step {
    enum Kind { Write, Read, Seek, Tell, Flush, Truncate, GetC, UngetC };
    Step(Kind k, long o = 0, int w = SEEK_SET, std::string t = {})
        : kind(k), offset(o), whence(w), text(std::move(t)) {}
    Kind kind;
    long offset;
    int whence;
    std::string text; // written, or the count of bytes to read as its length
};

std::vector<std::string> Apply(FILE* f, const std::vector<Step>& steps, bool memory) {
    std::vector<std::string> results;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Write:
                results.push_back(std::to_string(std::fwrite(s.text.data(), 1, s.text.size(), f)));
                break;
            case Step::Read: {
                std::string buffer(s.text.size(), '\0');
                buffer.resize(std::fread(buffer.data(), 1, buffer.size(), f));
                results.push_back("read:" + buffer + (std::feof(f) ? "|eof" : ""));
                break;
            }
            case Step::Seek:
                results.push_back("seek:" + std::to_string(std::fseek(f, s.offset, s.whence)));
                break;
            case Step::Tell:
                results.push_back("at:" + std::to_string(std::ftell(f)));
                break;
            case Step::Flush:
                results.push_back("flush:" + std::to_string(std::fflush(f)));
                break;
            case Step::Truncate:
                std::fflush(f);
                results.push_back("truncated:" + std::to_string(memory ? TruncateMemoryScratch(f)
                                                                       : ::ftruncate(::fileno(f), 0) == 0));
                break;
            case Step::GetC:
                results.push_back("c:" + std::to_string(std::fgetc(f)));
                break;
            case Step::UngetC:
                results.push_back("unget:" + std::to_string(std::ungetc(int(s.offset), f)));
                break;
        }
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::string all(size_t(size > 0 ? size : 0), '\0');
    std::fseek(f, 0, SEEK_SET);
    all.resize(std::fread(all.data(), 1, all.size(), f));
    results.push_back("content:" + all);
    return results;
}

TEST(MemoryFiles, AScratchStreamReadsWritesAndSeeksAsATemporaryFileDoes) {
    using K = Step;
    const std::vector<std::vector<Step>> scripts = {
        // Write, read back, overwrite in the middle, append.
        {{K::Write, 0, 0, "header\r\nGain=00001;;;\r\n"},
         {K::Seek, 0, SEEK_SET},
         {K::Read, 0, 0, "headerX"},
         {K::Tell},
         {K::Seek, 2, SEEK_CUR},
         {K::Write, 0, 0, "ain"},
         {K::Seek, -3, SEEK_END},
         {K::Read, 0, 0, "0123456789"},
         {K::Write, 0, 0, "tail"},
         {K::Tell}},
        // A write behind the end leaves zeros between; a seek before the start fails and moves nothing.
        {{K::Write, 0, 0, "ab"},
         {K::Seek, 5, SEEK_SET},
         {K::Write, 0, 0, "cd"},
         {K::Seek, -10, SEEK_SET},
         {K::Tell},
         {K::Seek, 100, SEEK_SET},
         {K::Read, 0, 0, "x"},
         {K::Tell}},
        // Emptied and written anew, as a paragraph rewrite does with its copy.
        {{K::Write, 0, 0, "old content that is long"},
         {K::Truncate},
         {K::Seek, 0, SEEK_SET},
         {K::Write, 0, 0, "new"},
         {K::Flush},
         {K::Seek, 0, SEEK_END},
         {K::Tell}},
        // Byte reads, a step back and a byte put back.
        {{K::Write, 0, 0, "KEY=VALUE;"},
         {K::Seek, 0, SEEK_SET},
         {K::GetC},
         {K::GetC},
         {K::Seek, -1, SEEK_CUR},
         {K::GetC},
         {K::UngetC, 'Y'},
         {K::GetC},
         {K::Tell},
         {K::Seek, 0, SEEK_END},
         {K::GetC}},
        // Larger than a stream buffer, read across its end.
        {{K::Write, 0, 0, std::string(20000, 'a') + "MARK" + std::string(5000, 'b')},
         {K::Seek, 19998, SEEK_SET},
         {K::Read, 0, 0, "12345678"},
         {K::Seek, -4, SEEK_CUR},
         {K::Write, 0, 0, "mark"},
         {K::Seek, 0, SEEK_END},
         {K::Tell}},
    };
    for (size_t i = 0; i < scripts.size(); ++i) {
        FILE* disk = std::tmpfile();
        FILE* memory = OpenMemoryScratch();
        ASSERT_NE(disk, nullptr);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(Apply(memory, scripts[i], true), Apply(disk, scripts[i], false)) << "script " << i;
        std::fclose(disk);
        EXPECT_EQ(std::fclose(memory), 0);
    }
    FILE* disk = std::tmpfile();
    EXPECT_FALSE(TruncateMemoryScratch(disk)) << "only a scratch stream is emptied this way";
    std::fclose(disk);
}

class MemoryFolder : public ::testing::Test {
protected:
    void SetUp() override { SetMemoryFolder(folder_); }
    void TearDown() override { SetMemoryFolder(""); }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // A folder no disk holds: whatever reaches the disk instead of the memory folder fails.
    const std::string folder_ = "/nonexistent-kelvane-memory-test";
};

TEST_F(MemoryFolder, TheProfileReaderAndTheWholeFileReplacementWorkInMemory) {
    const std::string path = Path("SETUP.INI");
    EXPECT_EQ(ResolveDataFilePath(path), path);
    PutMemoryFile(path, "[Port]\r\nName=ttyS0\r\n");
    char text[32];
    EXPECT_EQ(GetPrivateProfileString("port", "name", "", text, sizeof text, path.c_str()), 5u);
    EXPECT_STREQ(text, "ttyS0");

    ASSERT_EQ(WritePrivateProfileString("Port", "Speed", "9600", path.c_str()), 1);
    ASSERT_NE(MemoryFileBytes(path), nullptr);
    EXPECT_EQ(*MemoryFileBytes(path), "[Port]\r\nName=ttyS0\r\nSpeed=9600\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Port", "Speed", 0, path.c_str()), 9600);
    // A file put in place of another of the same length is read anew, not taken for the one read before.
    PutMemoryFile(path, "[Port]\r\nName=ttyS1\r\nSpeed=9600\r\n");
    EXPECT_EQ(GetPrivateProfileString("port", "name", "", text, sizeof text, path.c_str()), 5u);
    EXPECT_STREQ(text, "ttyS1");
    struct stat st {};
    EXPECT_NE(::stat(folder_.c_str(), &st), 0) << "nothing was written to a disk";

    // A file the folder does not hold reads as a missing file, and a new one is created in memory.
    EXPECT_EQ(GetPrivateProfileString("Port", "Name", "none", text, sizeof text, Path("OTHER.INI").c_str()),
              4u);
    EXPECT_TRUE(ReplaceFileWhole(Path("NEW.STG"), "bytes"));
    ASSERT_NE(MemoryFileBytes(Path("NEW.STG")), nullptr);
    EXPECT_EQ(*MemoryFileBytes(Path("NEW.STG")), "bytes");

    RemoveMemoryFile(path);
    EXPECT_EQ(MemoryFileBytes(path), nullptr);
    EXPECT_EQ(GetPrivateProfileString("port", "name", "gone", text, sizeof text, path.c_str()), 4u)
        << "a removed file is not read from what was kept of it";
    SetMemoryFolder("");
    EXPECT_FALSE(InMemoryFolder(Path("NEW.STG")));
    EXPECT_EQ(MemoryFileBytes(Path("NEW.STG")), nullptr) << "ending the folder forgets its files";
}

TEST_F(MemoryFolder, AReadOnlyStreamKeepsTheBytesItWasOpenedWith) {
    const std::string path = Path("a.stg");
    errno = 0;
    EXPECT_EQ(OpenMemoryFileForReading(path), nullptr);
    EXPECT_EQ(errno, ENOENT);
    PutMemoryFile(path, "first");
    FILE* f = OpenMemoryFileForReading(path);
    ASSERT_NE(f, nullptr);
    PutMemoryFile(path, "second version");
    char buffer[32] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, f), 5u);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(std::fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), 'i');
    EXPECT_EQ(std::fputc('x', f), EOF) << "the stream is for reading only";
    std::fclose(f);
    EXPECT_EQ(*MemoryFileBytes(path), "second version");
    EXPECT_FALSE(InMemoryFolder(folder_ + "x/a.stg")) << "only paths inside the folder";
}

} // namespace
