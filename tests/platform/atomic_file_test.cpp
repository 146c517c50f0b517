// The whole-file replacement under the faults it exists for: a write that fails as on a full disk, and a
// process killed at each moment of the replacement. A killed replacement runs in a child process so that
// the kill is real.
#include "platform/CSRC_AtomicFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvane-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/PATIENT.FSGF";
    }
    void TearDown() override {
        SetFileReplaceFault(0, FileReplaceFault::None);
        SetFileSyncEnabled(true);
        RemoveStaleReplacementFiles(folder_);
        std::remove(path_.c_str());
        ::rmdir(folder_.c_str());
    }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string folder_, path_;
};

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryAndOnlyThatWriteFails) {
    ASSERT_TRUE(ReplaceFileWhole(path_, "old fitting\n"));
    SetFileReplaceFault(2, FileReplaceFault::Fail);
    EXPECT_TRUE(ReplaceFileWhole(path_, "second\n"));
    EXPECT_EQ(ReplaceFileStaged(path_, "third, lost to a full disk\n"), ReplaceOutcome::NotWritten);
    EXPECT_EQ(Read(), "second\n");
    EXPECT_EQ(RemoveStaleReplacementFiles(folder_), 0);
    EXPECT_TRUE(ReplaceFileWhole(path_, "fourth\n"));
    EXPECT_EQ(Read(), "fourth\n");
}

TEST_F(AtomicFile, AReplacementIntoAMissingFolderSaysTheFileWasNotCreated) {
    EXPECT_EQ(ReplaceFileStaged(folder_ + "/no such folder/x.set", "x"), ReplaceOutcome::NotCreated);
}

TEST_F(AtomicFile, WithoutSyncTheFileIsStillReplacedWhole) {
    SetFileSyncEnabled(false);
    ASSERT_TRUE(ReplaceFileWhole(path_, "a"));
    ASSERT_TRUE(ReplaceFileWhole(path_, "bb"));
    EXPECT_EQ(Read(), "bb");
}

// A kill at each moment leaves the old file or the new one, whole; what a kill leaves behind beside it is
// a temporary that the start-up clean-up removes.
TEST_F(AtomicFile, AProcessKilledAtEachMomentOfAReplacementLeavesAWholeFile) {
    struct Case {
        const char* name;
        FileReplaceFault fault;
        const char* expected;
        int temporaries;
    };
    const Case cases[] = {
        {"in the middle of the write", FileReplaceFault::StopMidWrite, "old fitting\n", 1},
        {"before the rename", FileReplaceFault::StopBeforeRename, "old fitting\n", 1},
        {"after the rename", FileReplaceFault::StopAfterRename, "new fitting, longer than the old\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFileWhole(path_, "old fitting\n"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetFileReplaceFault(1, c.fault);
            ReplaceFileWhole(path_, "new fitting, longer than the old\n");
            ::_exit(0); // the fault never came
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(Read(), c.expected);
        EXPECT_EQ(RemoveStaleReplacementFiles(folder_), c.temporaries);
    }
}

} // namespace
