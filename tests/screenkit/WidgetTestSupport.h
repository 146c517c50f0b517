// What the tests of the screen widgets share: their files in the test's folder, the program settings read
// afresh from it, and putting back what a widget test changed.
#pragma once

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "storage/CSRC_TextFilePack.h"

#include <cstring>
#include <filesystem>
#include <string>

// The shipped files the screen widgets read, copied into a test's folder: the screen objects file and
// the limb pictures.
inline void CopyWidgetDataFiles(const std::filesystem::path& to) {
    for (const auto& f : std::filesystem::directory_iterator(KELVANE_DATA_DIR)) {
        const std::string name = f.path().filename().string();
        if (name == "OBJECTS.STG" || name.find("img") != std::string::npos)
            std::filesystem::copy_file(f.path(), to / name);
    }
}

// The program settings of a test read afresh from its own folder, whatever an earlier test left in
// memory: SetAside before the test's screens run, PutBack when it ends (the file object the test's
// screens made for its folder is the test's to free).
class FreshUIPgmSettings {
public:
    void SetAside() {
        saved_ = GLBL_UIPgmSettings;
        savedFile_ = GLBL_UIPgmSettingsFile;
        GLBL_UIPgmSettings = nullptr;
        GLBL_UIPgmSettingsFile = nullptr;
    }
    void PutBack() {
        if (GLBL_UIPgmSettingsFile != savedFile_) {
            CloseTFPfile(GLBL_UIPgmSettingsFile);
            delete GLBL_UIPgmSettingsFile;
        }
        GLBL_UIPgmSettings = saved_;
        GLBL_UIPgmSettingsFile = savedFile_;
    }

private:
    MEMBLK* saved_ = nullptr;
    TEXT_FILE_PACK* savedFile_ = nullptr;
};

// The displays' own state back to its start.
inline void ResetWidgets() {
    ResetScreenWidgets();
    ResetElbowWidgets();
}
// What a widget test changed put back: the displays, the background colour, the register records and the
// program settings.
inline void EndWidgetTest(FreshUIPgmSettings& settings) {
    ResetWidgets();
    RemapBackgroundColor(-1);
    std::memset(GLBL_RegAttrIdx, 0, sizeof GLBL_RegAttrIdx);
    settings.PutBack();
}
