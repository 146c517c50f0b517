// The stand-alone scan window "Communications Wizard": the port-scan frame and the 50-ms timer that
// counts the scan tick. The lost-communications dialog shows it for a rescan.
#pragma once

#include <QWidget>

class QTimer;
class TCommScanFrame;

class TCommScanForm : public QWidget {
    Q_OBJECT
public:
    explicit TCommScanForm(QWidget* parent = nullptr);
    TCommScanFrame* CommScanFrame = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1Timer();
    void CommScanFrameStartScanButtonClick();
    void CommScanFrameExitButtonClick();
};

extern TCommScanForm* CommScanForm;

// The program's scan window, made on first use when the program has not made it yet.
TCommScanForm* EnsureCommScanForm();
// Makes the scan window and the progress window when the program has not made them yet.
void EnsureCommScanWindows();
