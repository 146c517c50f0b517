// A program folder of its own ("Kelvane Program" in a scratch folder, made the current folder as the
// launcher makes it) and a home of its own, with the hooks wired as the program wires them. The command
// line, the serial ports named in the environment, the ports left open and the main window are put back
// when the test ends.
#pragma once

#include "link/CSRC_SerialDriver.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_VclTimer.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramWiring.h"
#include "support/UIPgmSettingsText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ProgramFolderTest : public ::testing::Test {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        folder = root / "Kelvane Program";
        home = root / "home";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(home);
        before = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        SetProgramFolderForTests(folder.string());
        setenv("HOME", home.c_str(), 1);
        unsetenv("KELVANE_SERIAL_PORTS");
        SetCmdLineArgsForTests(&args);
    }
    void TearDown() override {
        for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
            if (GLBL_CommPortTable && GLBL_CommPortTable[idx].handle >= 0) CommPortClose(idx);
        delete FRM_MainScreen;
        FRM_MainScreen = nullptr;
        std::filesystem::current_path(before);
        SetProgramFolderForTests("");
        SetCmdLineArgsForTests(nullptr);
        unsetenv("KELVANE_SERIAL_PORTS");
    }

    void Args(std::vector<std::string> words) {
        args = std::move(words);
        SetCmdLineArgsForTests(&args);
    }
    // The program's installed data files beside it.
    void CopyDataFiles() {
        for (const auto& entry : std::filesystem::directory_iterator(KELVANE_DATA_DIR))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
    // The user-interface settings file as the program keeps it.
    void WriteUIPgmFile(int controller, int system, int port) {
        std::ofstream(folder / "$$UIPGM.SET", std::ios::binary)
            << UIPgmSettingsText(controller, system, port);
    }
    // A main window whose timer stays still: the test runs the steps, not the scheduler.
    static void CreateMainWindow() {
        FRM_MainScreen = new TFRM_MainScreen;
        FRM_MainScreen->TMR_SchedMain->SetEnabled(false);
    }

    QTemporaryDir dir;
    std::filesystem::path folder, home, before;
    std::vector<std::string> args;
    MessageBoxRecorder boxes;
};
