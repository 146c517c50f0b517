// The port-scan windows as the lost-communications dialog uses them: the stand-alone scan window with its
// frame, and the scan progress window.
#pragma once

#include <QWidget>

class QLabel;

class TCommScanFrame : public QWidget {
public:
    explicit TCommScanFrame(QWidget* parent = nullptr);
    QLabel* ScanStatusLabel = nullptr;

    int IsScanSessionActive() const { return sessionActive_; }
    int IsScanExitRequested() const { return exitRequested_; }
    void SetScanSession(int on, int deleteThread);
    // "Exit Program": the session ends and the exit flag is set; the session's owner ends the program.
    void ExitButtonClick();

private:
    unsigned char sessionActive_ = 0;
    unsigned char exitRequested_ = 0;
};

// "Communications Wizard": the frame alone in a window, shown for a rescan after a lost link.
class TCommScanForm : public QWidget {
public:
    explicit TCommScanForm(QWidget* parent = nullptr);
    TCommScanFrame* CommScanFrame = nullptr;
};

class TProgressForm : public QWidget {
public:
    explicit TProgressForm(QWidget* parent = nullptr);
    QLabel* StatusLabel = nullptr;
};

extern TCommScanForm* CommScanForm;
extern TProgressForm* ProgressForm;

// Creates the scan window and the progress window when they do not exist yet.
void EnsureCommScanWindows();
