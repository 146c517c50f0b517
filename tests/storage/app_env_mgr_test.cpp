/*
 * Checks how a settings manager finds, remembers and joins the folders and file names it works
 * with. A test builds its own manager in the fixture's program folder and loads it before asking
 * for anything, since loading creates the folders and sets the defaults. What one manager saves
 * goes to an ini file in that folder, where a second manager picks it up.
 */
#include "StorageTestSupport.h"

#include "storage/CSRC_AppEnvMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using AppEnvMgr = ScratchFolderTest;

TEST_F(AppEnvMgr, AFirstStartCreatesTheThreeFoldersAndMakesThemActive) {
    TTAppEnvMgr mgr;
    mgr.LoadAppEnvSettings();
    for (const char* sub : {"AuxiliaryFiles", "SetUps", "PatientConfigFiles"})
        EXPECT_TRUE(std::filesystem::is_directory(Path(sub))) << sub;
    EXPECT_EQ(mgr.GetProgramFolder(), dir + "/");
    EXPECT_EQ(mgr.GetActiveAuxFilesFolder(), Path("AuxiliaryFiles"));
    EXPECT_EQ(mgr.GetActiveCfgFilesFolder(), Path("SetUps"));
    EXPECT_EQ(mgr.GetActiveLegacyCfgFilesFolder(), Path("PatientConfigFiles"));
    EXPECT_EQ(mgr.GetSelectedAuxFileName(), "DefaultAuxFile.txt");
    EXPECT_EQ(mgr.GetSelectedCfgFileName(), "NewFullSettingsFile.fsgf");
    EXPECT_EQ(mgr.GetSelectedLegacyCfgFileName(), "NewSettingsFile.inf");
    EXPECT_EQ(mgr.GetAppCfgSettingsPath(), Path("Kelvane_AppCfgSettings.ini"));
}

TEST_F(AppEnvMgr, AChosenFilePersistsIntoTheNextRun) {
    {
        TTAppEnvMgr mgr;
        mgr.LoadAppEnvSettings();
        // The path is split after its last separator, backslash or slash: "C:\Data\Pat1.fsgf"
        // gives the folder "C:\Data\", with the separator kept, and the name "Pat1.fsgf".
        mgr.SetActiveCfgFilesFolderFromPath("C:\\Data\\Pat1.fsgf");
        mgr.SaveSelectedCfgFileName("C:\\Data\\Pat1.fsgf");
        mgr.SetActiveAuxFilesFolderFromPath("/home/pro/aux/group.pdg");
        mgr.SaveSelectedAuxFileName("/home/pro/aux/group.pdg");
        mgr.SaveSelectedLegacyCfgFileName("old.inf");
    }
    const std::string ini = Slurp(Path("Kelvane_AppCfgSettings.ini"));
    EXPECT_NE(ini.find("ActiveCfgFilesFolder=C:\\Data\\"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SelectedCfgFileName=Pat1.fsgf"), std::string::npos) << ini;

    TTAppEnvMgr next;
    next.LoadAppEnvSettings();
    EXPECT_EQ(next.GetActiveCfgFilesFolder(), "C:\\Data\\");
    EXPECT_EQ(next.GetSelectedCfgFileName(), "Pat1.fsgf");
    EXPECT_EQ(next.GetActiveAuxFilesFolder(), "/home/pro/aux/");
    EXPECT_EQ(next.GetSelectedAuxFileName(), "group.pdg");
    EXPECT_EQ(next.BuildSelectedAuxFilePath(), "/home/pro/aux/group.pdg");
    EXPECT_EQ(next.GetSelectedLegacyCfgFileName(), "old.inf");
}

TEST_F(AppEnvMgr, ExtensionsIncludeTheDotAndNoNameGivesEmpty) {
    TTAppEnvMgr mgr;
    mgr.LoadAppEnvSettings();
    EXPECT_EQ(mgr.GetSelectedCfgFileExt(), ".fsgf");
    mgr.AssignSelectedCfgFileName("");
    EXPECT_EQ(mgr.GetSelectedCfgFileExt(), "");
    // The only dot belongs to the folder part, so the search for an extension may not look further
    // back than the last separator.
    mgr.AssignSelectedAuxFileName("folder.d/noext");
    EXPECT_EQ(mgr.GetSelectedAuxFileExt(), "");
}

TEST_F(AppEnvMgr, TheDefaultFolderWithoutTrailingSeparatorStillGetsOneBeforeTheName) {
    TTAppEnvMgr mgr;
    mgr.LoadAppEnvSettings();
    EXPECT_EQ(mgr.BuildSelectedAuxFilePath(), Path("AuxiliaryFiles") + "/DefaultAuxFile.txt");
    // This folder already ends in a separator, so the join must not add a second one; the default
    // folder above has none and gets a slash.
    mgr.AssignActiveAuxFilesFolder("D:\\Aux\\");
    EXPECT_EQ(mgr.BuildSelectedAuxFilePath(), "D:\\Aux\\DefaultAuxFile.txt");
}

TEST_F(AppEnvMgr, AFolderThatCannotBeCreatedFallsBackToTheProgramFolder) {
    // The fixture's own load may already have made this folder, and a plain file cannot take the
    // name while it stands.
    std::filesystem::remove_all(Path("SetUps"));
    Spill(Path("SetUps"), "a file in the way");
    TTAppEnvMgr mgr;
    mgr.LoadAppEnvSettings();
    EXPECT_EQ(mgr.GetActiveCfgFilesFolder(), dir + "/");
}

TEST_F(AppEnvMgr, ChangingToTheProgramFolderMakesItCurrent) {
    TTAppEnvMgr mgr;
    mgr.LoadAppEnvSettings();
    const auto before = std::filesystem::current_path();
    EXPECT_EQ(mgr.ChangeToProgramFolder(), 1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir));
    // The working folder belongs to the whole process, so it is put back for later tests.
    std::filesystem::current_path(before);
}

} // namespace
