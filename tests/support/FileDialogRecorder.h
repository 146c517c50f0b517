// Records every open and save dialog the code under test shows and answers them from a queue (cancelled
// when empty).
#pragma once

#include "platform/CSRC_FileDialog.h"

#include <deque>
#include <vector>

class FileDialogRecorder {
public:
    FileDialogRecorder() {
        previous_ = SetFileDialogHook([this](const FILE_DIALOG_REQUEST& r) {
            requests.push_back(r);
            if (answers.empty()) return FILE_DIALOG_RESULT{};
            const FILE_DIALOG_RESULT a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~FileDialogRecorder() { SetFileDialogHook(previous_); }
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    // The next dialog chooses this file with this filter.
    void Choose(const std::string& path, int filterIndex = 1) {
        answers.push_back({true, path, filterIndex});
    }

    std::vector<FILE_DIALOG_REQUEST> requests;
    std::deque<FILE_DIALOG_RESULT> answers;

private:
    FileDialogHook previous_;
};
