// A scratch program folder per test and small helpers for settings-file tests.
#pragma once

#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_AppEnvMgr.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Gives a test a program folder of its own: SetUp first points the program at the scratch folder,
// then clears the exit flag and loads the global settings, so that the load works inside that
// folder.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolderForTests(dir);
        GLBL_ExitRequested = 0;
        GLBL_AppEnvMgr.LoadAppEnvSettings();
    }
    void TearDown() override { SetProgramFolderForTests(""); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static std::string Fixture(const std::string& name) {
        return Slurp(std::string(KELVANE_DATA_DIR) + "/../tests/storage/fixtures/" + name);
    }

    // Stays declared before dir, whose initializer calls scratch.Str().
    ScratchFolder scratch{"kelvane-storage"};
    std::string dir = scratch.Str();
};
