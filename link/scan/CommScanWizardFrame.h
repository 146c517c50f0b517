// The port-scan frame: "Start Scan", the list of devices found, "Connect.", "Exit Program", a manual
// port selection from 1 to 256 and "Help". It lives in the stand-alone scan window, hidden in the main
// window and on the wizard's connecting page; those hosts steer it through the session, exit, port and
// focus operations below.
#pragma once

#include "link/scan/ScanThread.h"

#include <QFrame>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// A spin control without its own text: two arrow buttons that step a position within a range and
// report each click.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    int Min = 1;
    int Max = 256;
    bool Wrap = false;
    int Position() const { return position_; }
    void SetPosition(int position);
    // Steps the position as a click on the upper (up = true) or lower arrow does.
    void ClickArrow(bool up);
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;
Q_SIGNALS:
    void Clicked(bool up);

private:
    int position_ = 1;
};

class TCommScanFrame : public QFrame, public ScanThreadOwner {
    Q_OBJECT
public:
    explicit TCommScanFrame(QWidget* parent = nullptr);
    ~TCommScanFrame() override;

    QLabel* ScanStatusLabel = nullptr;
    QLabel* CommNameLabel = nullptr;
    QListWidget* CommPortListBox = nullptr;
    QPushButton* StartScanButton = nullptr;
    QPushButton* RetryButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QPushButton* ShowLogButton = nullptr;
    QFrame* ManualPortSelectionPanel = nullptr;
    QLabel* ManualPortSelectionLabel = nullptr;
    QLabel* ManualCommPortLabel = nullptr;
    QLineEdit* ManualPortSelectionEdit = nullptr;
    TUpDown* ManualPortSelectionUpDown = nullptr;

    // The look of the frame inside the main window: a port list without border, a flat panel.
    void UseInlineLook();

    bool IsScanSessionActive() const { return sessionFlag_ != 0; }
    bool IsScanExitRequested() const { return exitFlag_ != 0; }
    bool IsScanFrameFocused() const { return focusFlag_ != 0; }
    // Turning the session off with deleteThread = 1 also deletes the current scan thread.
    void SetScanSession(int on, int deleteThread) override;
    void SetScanFrameFocused(int flag) { focusFlag_ = uint8_t(flag != 0); }
    int GetManualPortIdx() const;
    void SetScanFramePortIdx(int idx);
    int ScanFramePortIdx() const { return portIdx_; }
    void SetScanFrameFoundPorts(const std::vector<int>& ports) override;
    std::vector<int> ScanFrameFoundPorts() const { return foundPorts_; }
    ScanThread* CurrentScanThread() const { return thread_.get(); }

    // What the scan's worker reports.
    void ShowScanStatus(const QString& text) override;
    void ShowScanPortName(const QString& text) override;
    void EnableScanButtons(bool enabled) override;
    void ClearFoundDevices() override;
    void AddFoundDevice(const QString& text) override;
    int FoundDeviceCount() const override;
    void EnableFoundDeviceList() override;

    void StartScanButtonClick();
    void RetryButtonClick();
    void ExitButtonClick();
    void ShowLogButtonClick();
    void ManualPortSelectionUpDownClick();
    void ManualPortSelectionEditChange();
    // `typed` is the character the key produces ('\b', '\r', 0x1B for the control keys).
    void ManualPortSelectionEditKeyPress(QChar typed);
    void FrameEnter();
    void FrameExit();
    void FrameClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The controls grow to their texts in the fonts the frame is shown with.
    void FitControlsToText();
    void DeleteScanThread();
    void OnFocusChanged(QWidget* old, QWidget* now);

    uint8_t sessionFlag_ = 0;
    uint8_t exitFlag_ = 0;
    uint8_t focusFlag_ = 0;
    int portIdx_ = -1;
    uint8_t digitKey_ = 0;
    uint8_t rejectKey_ = 0;
    std::string savedText_;     // up to 33 characters
    std::recursive_mutex lock_; // the handlers set the edit, whose change handler runs inside them
    std::unique_ptr<ScanThread> thread_;
    std::vector<int> foundPorts_;
};
