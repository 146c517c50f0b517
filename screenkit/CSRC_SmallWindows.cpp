#include "screenkit/CSRC_SmallWindows.h"

#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QLabel>

namespace {
constexpr size_t K_RPTERR_MAX_TEXT = 120;
}

TTRptErr::TTRptErr(const char* text, int durationMs, int x, int y, int show) {
    SetText(text);
    SetDuration(durationMs);
    if (show) ShowNow();
}

void TTRptErr::AttachLabel(QLabel* label) {
    label_ = label;
}

void TTRptErr::SetText(const char* text) {
    if (!text) return;
    text_.assign(text, std::min(std::char_traits<char>::length(text), K_RPTERR_MAX_TEXT));
    if (label_) label_->setText(QString::fromLocal8Bit(text_.c_str()));
}

void TTRptErr::SetDuration(int ms) {
    duration_ = ms < 0 ? 0 : ms;
}

void TTRptErr::ShowNow() {
    if (duration_ > 0) {
        if (label_) label_->setText(QString::fromLocal8Bit(text_.c_str()));
        if (!text_.empty()) {
            if (label_) {
                label_->raise();
                label_->setVisible(true);
                label_->setAutoFillBackground(true);
                label_->repaint();
            }
            shown_ = 1;
            start_ = GetMsTickCount();
        }
    }
    // Keys pressed before the message must not act after it.
    FlushKeyQueue();
}

int TTRptErr::CheckExpiry(int force) {
    if (shown_ && !force && MsElapsed(start_, GetMsTickCount()) < unsigned(duration_)) return 1;
    if (label_) {
        label_->setText(QString());
        label_->lower();
        label_->setAutoFillBackground(false);
        label_->repaint();
    }
    shown_ = 0;
    FlushKeyQueue();
    return 0;
}

void TTRptErr::ReportMessage(const char* text, int durationMs, int x, int y) {
    SetText(text);
    SetDuration(durationMs);
    ShowNow();
}
