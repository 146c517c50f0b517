// The program folder and the resolver that finds data files whatever the case of their names.
#include "platform/CSRC_DataFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each test gets its own folder tree. QTemporaryDir deletes the folder and its contents when the
// fixture is destroyed, so the tests remove nothing themselves.
class DataFileTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = folder.path().toStdString();
        // The last two names are separate files only on a case-sensitive file system.
        for (const char* name :
             {"$$UIPGM.SET", "SetUps/Pat1.FSGF", "Help/Manual.htm", "both/a.txt", "both/A.txt"}) {
            const std::filesystem::path path = std::filesystem::path(root) / name;
            // For a name without a folder the parent is the root itself, which exists already, so
            // nothing is created.
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
    }

    QTemporaryDir folder;
    std::string root;
};

struct ResolveCase {
    const char* behaviour;
    const char* name;     // below the tree's root, as the program spells it
    const char* expected; // below the tree's root
};

TEST_F(DataFileTree, EachNameResolvesToTheFileOnDiskWhateverItsCase) {
    const std::vector<ResolveCase> cases = {
        {"an exact name stays", "SetUps/Pat1.FSGF", "SetUps/Pat1.FSGF"},
        {"a name in other case finds the file", "$$uipgm.set", "$$UIPGM.SET"},
        {"every element of the path may differ in case", "SETUPS/pat1.fsgf", "SetUps/Pat1.FSGF"},
        {"backslashes separate like slashes", "setups\\PAT1.FSGF", "SetUps/Pat1.FSGF"},
        {"of two files differing only in case the exact one wins", "both/a.txt", "both/a.txt"},
        {"the other exact one wins too", "both/A.txt", "both/A.txt"},
        {"with no exact one the first in byte order is taken", "BOTH/a.TXT", "both/A.txt"},
        {"a new file lands in the existing folder", "help\\New.htm", "Help/New.htm"},
        {"a name under a missing folder is kept as given", "Missing\\Sub\\x.ini", "Missing/Sub/x.ini"},
        {"a folder resolves like a file", "HELP", "Help"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // For "BOTH/a.TXT" the folder matches "both" and neither file matches exactly, so byte
        // order decides: 'A' is 65 and 'a' is 97, which gives "both/A.txt".
        EXPECT_EQ(ResolveDataFilePath(root + "/" + c.name), root + "/" + c.expected);
    }
}

TEST_F(DataFileTree, ARelativeNameIsFoundInTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process. The three answers are therefore collected
    // first and the old folder is put back before they are checked and before the fixture deletes
    // the tree.
    ASSERT_EQ(chdir(root.c_str()), 0);
    const std::string setFile = ResolveDataFilePath("$$uipgm.set");
    const std::string patient = ResolveDataFilePath("setups\\pat1.fsgf");
    const std::string missing = ResolveDataFilePath("setups\\New.fsgf");
    std::filesystem::current_path(before);
    EXPECT_EQ(setFile, "$$UIPGM.SET");
    EXPECT_EQ(patient, "SetUps/Pat1.FSGF");
    EXPECT_EQ(missing, "SetUps/New.fsgf");
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessATestPointsItElsewhere) {
    // On Linux this link leads to the running executable, which gives an answer independent of Qt
    // to compare with.
    const std::string exeFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(ProgramFolder(), exeFolder);
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath().toStdString());
    // The override is kept outside this test, so the last check makes sure that later tests find
    // the executable's folder again.
    SetProgramFolderForTests("/tmp/somewhere");
    EXPECT_EQ(ProgramFolder(), "/tmp/somewhere");
    SetProgramFolderForTests("");
    EXPECT_EQ(ProgramFolder(), exeFolder);
}

} // namespace
