/*
 * Gives the screens four small helpers: a timed notice in the status line, an indexed set of radio
 * buttons, a bar drawn into an image, and a please-wait label. The notice blocks its caller: text
 * and duration are stored, the clock starts, and a polling loop pumps messages until the expiry
 * check blanks the label. The radio manager records the active index first and then sends a real
 * click, with a flag that stops a click handler from starting a second one. The bar reads its
 * value through a raw pointer at each update, so pointer and type code must be set to match
 * beforehand.
 */
#include "screenkit/CSRC_SmallWindows.h"

#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_TimeAndStop.h"

#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_MsgPump.h"
#include "platform/CSRC_SysClock.h"
#include "screenkit/CSRC_DrawingLayer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// Counted in bytes of the local 8-bit text, before the conversion to QString.
constexpr size_t K_RPTERR_MAX_TEXT = 120;
}

TTRptErr* GLBL_RptErr = nullptr;

int ShowTimedStatusMessage(const char* text, int x, int y, int durationMs, void (*duringWait)()) {
    if (!GLBL_RptErr) GLBL_RptErr = new TTRptErr("", 10, 0, 0, 0);
    if (!text || !*text) return 0;
    const std::string message = std::string(" ") + text;
    // Attached before the report, because SetText and ShowNow write to the label only when there
    // is one.
    GLBL_RptErr->AttachLabel(GLBL_RuntimeCalls.MainWindow().statusLine);
    GLBL_RptErr->ReportMessage(message.c_str(), durationMs, GLBL_RptErrX, GLBL_RptErrY);
    // The call that finds the time used up also blanks the label and empties the key queue, so a
    // normal end needs no further cleanup here.
    while (GLBL_RptErr->CheckExpiry(0) == 1) {
        if (duringWait) duringWait();
        ProcessMessages();
        // Held Escape ends the notice even while a background job runs (the stop request is then dropped).
        if (GLBL_ExitRequested == 1 ||
            ((WaitMustEnd() || PollFormKey(VK_ESCAPE, GLBL_KeyPollForm) == 2) && StopOnEscape() == 1)) {
            RequestProgramShutDown(0);
            return K_END_PROGRAM;
        }
        // A short sleep keeps the notice from spinning a core while it is shown.
        SysSleepMs(1);
    }
    return 0;
}

// No label is attached yet at this point, so a nonzero show only starts the clock and draws
// nothing; x and y are not used.
TTRptErr::TTRptErr(const char* text, int durationMs, int x, int y, int show) {
    SetText(text);
    SetDuration(durationMs);
    if (show) ShowNow();
}

void TTRptErr::AttachLabel(QLabel* label) {
    label_ = label;
}

void TTRptErr::SetText(const char* text) {
    // Null keeps the previous text, while an empty string replaces it.
    if (!text) return;
    text_.assign(text, std::min(std::char_traits<char>::length(text), K_RPTERR_MAX_TEXT));
    if (label_) label_->setText(QString::fromLocal8Bit(text_.c_str()));
}

void TTRptErr::SetDuration(int ms) {
    // Zero means no message to ShowNow. The clamp also matters to CheckExpiry, which casts the
    // duration to unsigned: -1 would become more than four billion milliseconds.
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
            // Taken after the repaint, so the time spent drawing does not shorten the notice.
            start_ = GetMsTickCount();
        }
        // Keys pressed before the message must not act after it. A message of no duration is no
        // message, and the keys stay.
        FlushKeyQueue();
    }
}

// With a duration of 2000, an elapsed 1999 ms still gives 1 and 2000 ms ends the message; a
// nonzero force ends it at once. Each call that returns 0 blanks the label and empties the key
// queue again, even when nothing was shown.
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

// ---------------------------------------------------------------------------------------------------------

namespace {

const char* const K_NO_BUTTON = "No button attached!";

// An exclusive group never lets its checked button go: exclusivity is lifted for the uncheck.
void UncheckRadio(QRadioButton* button) {
    if (!button || !button->isChecked()) return;
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    // A button can be held by its group or by auto-exclusivity among its siblings, so both are
    // lifted, and each is put back as it was found.
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

} // namespace

TTRadioBtnManager::TTRadioBtnManager(int n) {
    // A count below 1 gives an empty manager for which each index is out of range.
    count_ = n < 1 ? 0 : n;
    buttons_.assign(size_t(count_), nullptr);
    descriptions_.assign(size_t(count_), std::string());
}

int TTRadioBtnManager::AttachIndexedRadioBtn(QRadioButton* button, int index) {
    if (!InRange(index)) {
        AppMessageBox("Tried to attach too many buttons!", "TTRadioBtnManager::AttachIndexedRadioBtn", MB_OK);
        return 0;
    }
    // The manager keeps only the pointer and does not own the button. Attaching at a used index
    // replaces the earlier entry.
    buttons_[size_t(index)] = button;
    return 1;
}

int TTRadioBtnManager::SetBtnDescriptionByIdx(const char* text, int index) {
    if (!InRange(index)) {
        AppMessageBox(K_NO_BUTTON, "TTRadioBtnManager::SetBtnDescriptionByIdx", MB_OK);
        return 0;
    }
    descriptions_[size_t(index)] = text ? text : "";
    return 1;
}

const char* TTRadioBtnManager::GetBtnDescriptionByIdx(int index) const {
    return InRange(index) ? descriptions_[size_t(index)].c_str() : "";
}

int TTRadioBtnManager::GetBtnIdx(const QRadioButton* button) const {
    // Unfilled slots hold null, so without this test a null button would match the first of them.
    if (!button) return -1;
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i] == button) return int(i);
    return -1;
}

// Moves the index without a click, so no handler runs and the clicked flag stays as it is. An
// index with no button leaves the old one active.
void TTRadioBtnManager::SetBtnIdxQuietly(int index) {
    if (InRange(index) && buttons_[size_t(index)]) {
        activeIdx_ = index;
        return;
    }
    AppMessageBox(K_NO_BUTTON, "TTRadioBtnManager::SetBtnIdxQuietly", MB_OK);
}

int TTRadioBtnManager::Set_ActiveBtnIdx(int index) {
    if (inClick_) return 0;
    // A negative index only clears the clicked flag; the active index stays.
    if (index < 0) {
        clicked_ = 0;
        return 0;
    }
    // Stored before the click so that a handler asking for the active index gets the new one. It
    // stays stored even if the button turns out to be hidden or disabled and no click follows.
    activeIdx_ = index;
    if (InRange(index) && buttons_[size_t(index)]) return ClickBtnIfUsable(buttons_[size_t(index)]);
    AppMessageBox(K_NO_BUTTON, "TTRadioBtnManager::Set_ActiveBtnIdx", MB_OK);
    clicked_ = 0;
    return 0;
}

int TTRadioBtnManager::ClickTheActiveBtnIdx(int index) {
    if (inClick_ || index < 0) return 0;
    activeIdx_ = index;
    // Set before the click, so the handler can already see it; Set_ActiveBtnIdx never sets this
    // flag.
    clicked_ = 1;
    if (InRange(index) && buttons_[size_t(index)]) return ClickBtnIfUsable(buttons_[size_t(index)]);
    AppMessageBox(K_NO_BUTTON, "TTRadioBtnManager::ClickTheActiveBtnIdx", MB_OK);
    return 0;
}

void TTRadioBtnManager::ClearAllBtns() {
    for (QRadioButton* button : buttons_)
        UncheckRadio(button);
    activeIdx_ = K_NO_VALUE;
    clicked_ = 0;
}

void TTRadioBtnManager::ReassertActiveBtn() {
    if (!inClick_) Set_ActiveBtnIdx(activeIdx_);
}

int TTRadioBtnManager::ClickBtnIfUsable(QRadioButton* button) {
    if (!button) return 0;
    const QWidget* window = button->window();
    const bool usable = button->isVisible() && button->isEnabled() && button->focusPolicy() != Qt::NoFocus &&
                        window && window->isVisible() && window->isEnabled();
    if (!usable) return 0;
    // Raised only around the click: handlers run inside click(), and the index methods return 0
    // while it is set.
    inClick_ = 1;
    // A user's click: the button becomes the checked one and its click handler runs.
    button->click();
    inClick_ = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------

float TTImgBarGraphManager::ReadValue() const {
    if (!valuePtr) return 0.0f;
    switch (valueType) {
        case K_VALTYPE_FLOAT32: {
            // Copied bytewise, so the pointer need not be aligned for the type.
            float v;
            std::memcpy(&v, valuePtr, sizeof v);
            return v;
        }
        case K_VALTYPE_INT32: {
            int32_t v;
            std::memcpy(&v, valuePtr, sizeof v);
            // Signed values are shifted so that zero falls in the middle of the scale; unsigned
            // and float values count from the bar's start.
            return midOffset + float(v);
        }
        case K_VALTYPE_INT16: {
            int16_t v;
            std::memcpy(&v, valuePtr, sizeof v);
            return midOffset + float(v);
        }
        case K_VALTYPE_UINT32: {
            uint32_t v;
            std::memcpy(&v, valuePtr, sizeof v);
            return float(v);
        }
        case K_VALTYPE_UINT16: {
            uint16_t v;
            std::memcpy(&v, valuePtr, sizeof v);
            return float(v);
        }
        case K_VALTYPE_UINT8:
        case K_VALTYPE_BYTE:
            return float(*static_cast<const unsigned char*>(valuePtr));
        default:
            return 0.0f;
    }
}

int TTImgBarGraphManager::SetScale(float newSteps) {
    // A scale of no steps has no size per step; the bar keeps the scale it had.
    if (newSteps == 0.0f || !std::isfinite(newSteps)) return 0;
    if (image)
        pixelsPerStep = float(bottom - top) / newSteps;
    else
        pixelsPerStep = pixelsPerStep / newSteps;
    steps = newSteps;
    // For 255 steps this is 128, so signed values from -127 to 127 read as 1 to 255.
    midOffset = (newSteps + 1.0f) * 0.5f;
    Update();
    return 1;
}

// Reads the value afresh and redraws the whole rectangle. Returns 1 even when there is no image or
// the orientation draws nothing.
int TTImgBarGraphManager::Update() {
    const float value = ReadValue();
    if (!image || (orientation != 'V' && orientation != 'H')) return 1;
    const double length = std::round(double(pixelsPerStep) * double(value));
    // The bar stays inside its rectangle at both ends, whatever the value.
    const auto clampTo = [](double v, int low, int high) {
        // Limits are applied while the value is still a double, because converting one outside the
        // range of int is undefined.
        if (!(v >= low)) return low; // also for NaN
        if (v > high) return high;
        return int(v);
    };
    QPainter painter(image);
    const QColor barColour = QColorFromTColor(barColor);
    // Filled as Windows fills a rectangle: the right and bottom edges are left out.
    const auto fill = [&](int l, int t, int r, int b, const QColor& colour) {
        scratch[0] = l;
        scratch[1] = t;
        scratch[2] = r;
        scratch[3] = b;
        // An empty part is skipped, as happens to the black part when the bar is full.
        if (r > l && b > t) painter.fillRect(QRect(l, t, r - l, b - t), colour);
    };
    if (orientation == 'V') {
        // Image y grows downward, so the length is taken off the bottom. With top 10, bottom 100,
        // one pixel per step and value 30, y is 70: black fills 10 to 70 and the bar 70 to 100.
        // The two parts together cover the old bar, so nothing needs erasing first.
        const int y = clampTo(double(bottom) - length, top, bottom);
        fill(left, top, right, y, Qt::black);
        fill(left, y, right, bottom, barColour);
    } else {
        const int x = clampTo(double(left) + length, left, right);
        fill(x, top, right, bottom, Qt::black);
        fill(left, top, x, bottom, barColour);
    }
    // Painting must be finished before the view uses the image; update() only schedules that
    // repaint.
    painter.end();
    if (view) view->update();
    return 1;
}

// ---------------------------------------------------------------------------------------------------------

int SetPleaseWaitLabel(QLabel* label, int show) {
    if (!label) return 0;
    const bool wanted = show != 0;
    // isHidden() gives the label's own setting, whereas isVisible() would also be false while its
    // window is not shown.
    if (!label->isHidden() == wanted) {
        label->repaint();
        return 0;
    }
    // Switched only together with the visibility, so a repeated call with the same wish leaves the
    // pumping setting alone.
    GLBL_PumpMsgsInDelays = wanted ? 0 : 1;
    label->setVisible(wanted);
    // repaint() draws at once, which is needed because a scheduled paint would wait for messages
    // that the delays no longer pump.
    label->repaint();
    return 1;
}
