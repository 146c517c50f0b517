// A scratch program folder per test and small helpers for settings-file tests.
#pragma once

#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvane-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        SetProgramFolderForTests(dir);
        GLBL_ExitRequested = 0;
        GLBL_AppEnvMgr.LoadAppEnvSettings();
    }
    void TearDown() override {
        SetProgramFolderForTests("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Spill(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Fixture(const std::string& name) {
        return Slurp(std::string(KELVANE_DATA_DIR) + "/../tests/storage/fixtures/" + name);
    }

    std::string dir;
};
