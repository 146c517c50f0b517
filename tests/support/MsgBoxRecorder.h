// Records every message box the code under test raises and answers them from a queue (IDOK when empty).
#pragma once

#include "platform/CSRC_MsgBox.h"

#include <deque>
#include <string>
#include <vector>

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned flags;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        previous_ = SetMessageBoxHook([this](const std::string& t, const std::string& c, unsigned f) {
            boxes.push_back({t, c, f});
            if (answers.empty()) return IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHook(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<RecordedBox> boxes;
    std::deque<int> answers;

private:
    MessageBoxHook previous_;
};
