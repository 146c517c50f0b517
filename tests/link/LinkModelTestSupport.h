// Fixtures of the register-model tests: a program folder holding a copy of the shipped data files, and
// register values placed in the mirror as if the controller had just delivered them.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <filesystem>
#include <string>
#include <unistd.h>

class DataFolderScope {
public:
    DataFolderScope() {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("kelvane-link-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& f : fs::directory_iterator(KELVANE_DATA_DIR))
            if (f.is_regular_file()) fs::copy_file(f.path(), dir_ / f.path().filename());
        previous_ = fs::current_path();
        fs::current_path(dir_);
        SetProgramFolderForTests(dir_.string());
        GLBL_AppEnvMgr.InitProgramFolder();
    }
    ~DataFolderScope() {
        std::filesystem::current_path(previous_);
        SetProgramFolderForTests("");
        GLBL_AppEnvMgr.InitProgramFolder();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_, previous_;
};

// The value stands in the mirror as delivered after the last command, so a read takes it from there.
inline void PrimeRegister(int address, int value) {
    RegisterMirror[address] = static_cast<unsigned char>(value);
    RegTimeStamps[address] = int32_t(GetMsTickCount()) + 1;
    GLBL_LastSendTime = 0;
}

inline void PrimeText(int address, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        PrimeRegister(address + int(i), static_cast<unsigned char>(text[i]));
}
