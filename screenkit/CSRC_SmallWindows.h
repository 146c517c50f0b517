// Small window classes of the screen engine.
#pragma once

#include <string>

class QLabel;

// The timed message in the main window's status line.
class TTRptErr {
public:
    TTRptErr(const char* text, int durationMs, int x, int y, int show);
    void AttachLabel(QLabel* label);
    void SetText(const char* text);
    void SetDuration(int ms);
    void ShowNow();
    // 1 while the message is still to be shown; otherwise blanks the label, empties the key queue, 0.
    int CheckExpiry(int force);
    void ReportMessage(const char* text, int durationMs, int x, int y);

    const std::string& Text() const { return text_; }
    int Shown() const { return shown_; }

private:
    QLabel* label_ = nullptr;
    unsigned start_ = 0;
    int duration_ = 0;
    std::string text_; // at most 120 characters
    int shown_ = 0;
};
