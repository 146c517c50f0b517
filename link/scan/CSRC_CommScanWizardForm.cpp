// Placeholder until the port-scan windows are built: the windows and the session and exit flags, without
// the scan itself.
#include "link/scan/CSRC_CommScanWizardForm.h"

#include <QLabel>

TCommScanForm* CommScanForm = nullptr;
TProgressForm* ProgressForm = nullptr;

TCommScanFrame::TCommScanFrame(QWidget* parent) : QWidget(parent) {
    setObjectName("CommScanFrame");
    ScanStatusLabel = new QLabel("Select Port Scanner Action Below", this);
    ScanStatusLabel->setObjectName("ScanStatusLabel");
    ScanStatusLabel->move(24, 8);
}

// Any nonzero value counts as on. The lost-communications dialog turns the session on when it
// shows the window and takes its end as the end of the rescan.
void TCommScanFrame::SetScanSession(int on, int deleteThread) {
    sessionActive_ = on ? 1 : 0;
}

// That dialog tests the exit request before the session flag, so this choice ends the program
// instead of passing for a finished rescan.
void TCommScanFrame::ExitButtonClick() {
    sessionActive_ = 0;
    exitRequested_ = 1;
}

TCommScanForm::TCommScanForm(QWidget* parent) : QWidget(parent) {
    setObjectName("CommScanForm");
    setWindowTitle("Communications Wizard");
    resize(478, 297);
    CommScanFrame = new TCommScanFrame(this);
    CommScanFrame->move(27, 10);
}

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent) {
    setObjectName("ProgressForm");
    setWindowTitle("Scan Progress");
    resize(451, 113);
    StatusLabel = new QLabel("Starting Scan", this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->move(24, 16);
}

// Each pointer is tested on its own, so repeated calls keep the windows that exist. They have no
// parent and stay hidden until shown.
void EnsureCommScanWindows() {
    if (!CommScanForm) CommScanForm = new TCommScanForm();
    if (!ProgressForm) ProgressForm = new TProgressForm();
}
