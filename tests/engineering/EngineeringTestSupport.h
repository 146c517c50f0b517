// The engineering windows over the fake controller: a scratch program folder that is also the working
// folder, the application settings put back afterwards, and keys typed into controls.
#pragma once

#include "support/LinkFixture.h"
#include "support/ScratchFolder.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_FileDialog.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

// Presses and releases a key on a control, as the keyboard would.
inline void TypeKey(QWidget* target, int qtKey, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

inline void PumpEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Answers every file dialog with a chosen file (empty: cancel) and keeps what each dialog was asked.
class FileDialogScript {
public:
    FileDialogScript() {
        previous_ = SetFileDialogHook([this](const FILE_DIALOG_REQUEST& request) {
            asked.push_back(request);
            FILE_DIALOG_RESULT result;
            if (answerName.empty()) return result;
            result.accepted = true;
            result.path = answerName;
            result.filterIndex = answerFilter;
            return result;
        });
    }
    ~FileDialogScript() { SetFileDialogHook(previous_); }
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    std::string answerName;
    int answerFilter = 1;
    std::vector<FILE_DIALOG_REQUEST> asked;

private:
    FileDialogHook previous_;
};

class EngineeringFixture : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        savedEnv_ = GLBL_AppEnvMgr;
        SetProgramFolderForTests(scratch.Str());
        GLBL_AppEnvMgr.LoadAppEnvSettings();
        GLBL_ExitRequested = 0;
    }
    void TearDown() override {
        GLBL_AppEnvMgr = savedEnv_;
        SetProgramFolderForTests("");
        GLBL_ExitRequested = 0;
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        LinkFixture::TearDown();
    }
    // The packets the controller received since the last call.
    std::vector<SentPacket> TakePackets() {
        std::vector<SentPacket> out;
        out.swap(ctl.packets);
        return out;
    }

    ScratchFolder scratch{"kelvane-eng", true};

private:
    TTAppEnvMgr savedEnv_;
};
