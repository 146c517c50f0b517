// Small window classes of the screen engine.
#pragma once

#include <string>
#include <vector>

class QImage;
class QLabel;
class QRadioButton;
class QWidget;

// A group of window radio buttons with a description each and one active index. Set_ActiveBtnIdx and
// ClickTheActiveBtnIdx click the button the way a user does (its click handler runs), and do nothing
// while the manager is already clicking, so a handler that calls back into its manager acts once.
class TTRadioBtnManager {
public:
    explicit TTRadioBtnManager(int n);
    int AttachIndexedRadioBtn(QRadioButton* button, int index);
    int SetBtnDescriptionByIdx(const char* text, int index);
    void SetBtnIdxQuietly(int index);
    int Set_ActiveBtnIdx(int index);
    int ClickTheActiveBtnIdx(int index);
    void ClearAllBtns();
    int GetActiveBtnIdx() const { return activeIdx_; }
    // The index a button is attached at, or -1 when it is not one of the group's.
    int GetBtnIdx(const QRadioButton* button) const;
    // The button attached at an index, or null.
    QRadioButton* GetBtnByIdx(int index) const { return InRange(index) ? buttons_[size_t(index)] : nullptr; }
    void ReassertActiveBtn();
    int ClickBtnIfUsable(QRadioButton* button);

    // The description of an index ("" when none or out of range), for the wizard's summary.
    const char* GetBtnDescriptionByIdx(int index) const;
    int Count() const { return count_; }
    int Clicked() const { return clicked_; }
    int InClick() const { return inClick_; }

private:
    bool InRange(int index) const { return index >= 0 && index < count_; }

    std::vector<QRadioButton*> buttons_;
    std::vector<std::string> descriptions_;
    int count_ = 0;
    int activeIdx_ = 0;
    unsigned char clicked_ = 0;
    unsigned char inClick_ = 0;
};

// Value type codes of TTImgBarGraphManager.
constexpr int K_VALTYPE_FLOAT32 = -430;
constexpr int K_VALTYPE_INT32 = -413;
constexpr int K_VALTYPE_INT16 = -412;
constexpr int K_VALTYPE_UINT32 = -410;
constexpr int K_VALTYPE_UINT16 = -409;
constexpr int K_VALTYPE_UINT8 = -405;
constexpr int K_VALTYPE_BYTE = -400;

// A live bar of one value drawn on a window image: 'V' grows up from the bottom, 'H' right from the
// left; any other orientation draws nothing.
class TTImgBarGraphManager {
public:
    QImage* image = nullptr; // the image drawn on
    QWidget* view = nullptr; // the control that shows the image, repainted after drawing (may be null)
    int spare = 0;
    int left = 10, top = 10, right = 100, bottom = 100;
    int scratch[4] = {0, 0, 0, 0}; // the rectangle being filled
    int orientation = 0;
    float pixelsPerStep = 1.0f;
    float steps = 0.0f;
    float midOffset = 0.0f;
    const void* valuePtr = nullptr;
    int barColor = 255; // Windows colour value: pure red
    int valueType = K_VALTYPE_FLOAT32;

    void SetValuePtr(const void* pointer) { valuePtr = pointer; }
    void SetValueType(int code) { valueType = code; }
    // 1, after drawing the bar at the new scale; a scale of 0 steps changes nothing and gives 0.
    int SetScale(float newSteps);
    int Update();
    // The value as the bar shows it, in steps.
    float ReadValue() const;
};

// Shows or hides a please-wait label; while it shows, the waits stop pumping messages. 1 when the
// visibility changed, 0 when it already was as wanted (the label is then only repainted).
int SetPleaseWaitLabel(QLabel* label, int show);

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

// The one timed message of the program, made on first use.
extern TTRptErr* GLBL_RptErr;

// Shows " text" in the main window's status line for durationMs, calling duringWait on every pass (may be
// null): 0 when it expired, 0 at once for an empty text, K_END_PROGRAM when Escape was held or the program
// is ending. The runtime's ShowTimedErrorMessage reaches it through the shell's wiring.
int ShowTimedStatusMessage(const char* text, int x, int y, int durationMs, void (*duringWait)());
