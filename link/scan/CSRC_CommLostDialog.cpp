#include "link/scan/CSRC_CommLostDialog.h"

#include "link/scan/CSRC_CommScanWizardForm.h"
#include "platform/CSRC_MsgPump.h"
#include "platform/CSRC_SysClock.h"
#include "platform/CSRC_TextFit.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

TCommLostDialog* CommLostDialog = nullptr;

namespace {
// Room between the label's end and the dialog's right edge, as on its left.
constexpr int K_DIALOG_MARGIN = 16;

void HideProgressForm() {
    if (ProgressForm) ProgressForm->hide();
}

// The program's own stop request: the main window ends the program once the transaction has returned.
// (Asking the application to quit would first ask every shown window to close, and the main window
// refuses.)
void AskApplicationToEnd() {
    GLBL_ExitRequested = 1;
}
} // namespace

TCommLostDialog::TCommLostDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("CommLostDialog");
    setWindowTitle("Lost Communications");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(408, 115);

    CommLostLabel = new QLabel("Communication with current device lost. Select an option below.", this);
    CommLostLabel->setObjectName("CommLostLabel");
    QFont font = CommLostLabel->font();
    font.setPixelSize(13);
    CommLostLabel->setFont(font);
    CommLostLabel->move(16, 24);
    CommLostLabel->adjustSize();

    ReconnectButton = new QPushButton("Reconnect to Device", this);
    ReconnectButton->setObjectName("ReconnectButton");
    ReconnectButton->setGeometry(32, 64, 113, 25);
    RescanButton = new QPushButton("Rescan for Devices", this);
    RescanButton->setObjectName("RescanButton");
    RescanButton->setGeometry(168, 64, 105, 25);
    ExitButton = new QPushButton("Exit Program", this);
    ExitButton->setObjectName("ExitButton");
    ExitButton->setGeometry(296, 64, 75, 25);
    // The controls keep their places and grow to their texts; the dialog grows around them.
    FitControlToText(CommLostLabel);
    FitRowToText({ReconnectButton, RescanButton, ExitButton});
    GrowToHoldControls(this, K_DIALOG_MARGIN);
    setTabOrder(ReconnectButton, RescanButton);
    setTabOrder(RescanButton, ExitButton);

    connect(ReconnectButton, &QPushButton::clicked, this, [this] { ReconnectButtonClick(); });
    connect(RescanButton, &QPushButton::clicked, this, [this] { RescanButtonClick(); });
    connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
}

void TCommLostDialog::ReconnectButtonClick() {
    hide();
    Waiting = 0;
    ExitRequested = 0;
    HideProgressForm();
}

void TCommLostDialog::RescanButtonClick() {
    hide();
    Waiting = 1;
    RescanRequested = 1;
    ExitRequested = 0;
    HideProgressForm();
}

void TCommLostDialog::ExitButtonClick() {
    hide();
    Waiting = 0;
    ExitRequested = 1;
    AskApplicationToEnd();
    ProcessMessages();
}

void TCommLostDialog::reject() {}

void TCommLostDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TCommLostDialog::commLostDialogUpdate() {
    if (RescanRequested == 0) return;
    EnsureCommScanWindows();
    TCommScanFrame* frame = CommScanForm->CommScanFrame;
    if (!CommScanForm->isVisible()) {
        CommScanForm->show();
        frame->ScanStatusLabel->setText("Select Port Scanner Action Below");
        frame->SetScanSession(1, 0);
        return;
    }
    if (frame->IsScanExitRequested()) {
        // "Exit Program" in the scan window ends the program like the dialog's own button: the transaction
        // must see the choice instead of carrying on.
        hide();
        CommScanForm->hide();
        Waiting = 0;
        RescanRequested = 0;
        ExitRequested = 1;
        AskApplicationToEnd();
        return;
    }
    if (!frame->IsScanSessionActive()) {
        CommScanForm->hide();
        SysSleepMs(1000);
        RescanRequested = 0;
        Waiting = 0;
    }
}

void StartCommLostDialog() {
    if (!CommLostDialog) CommLostDialog = new TCommLostDialog();
    CommLostDialog->show();
    CommLostDialog->Waiting = 1;
    CommLostDialog->ExitRequested = 0;
    HideProgressForm();
}

int CommLostDialogWaiting() {
    HideProgressForm();
    return CommLostDialog ? CommLostDialog->Waiting : 0;
}

void CommLostDialogUpdate() {
    if (CommLostDialog) CommLostDialog->commLostDialogUpdate();
}

int RunCommLostDialog() {
    StartCommLostDialog();
    while (CommLostDialogWaiting() == 1) {
        // Escape or a close request on the main window asked the program to stop: nobody is left to
        // choose, and the stop cannot run while this wait holds the scheduler.
        if (GLBL_ExitRequested == 1) {
            CommLostDialog->hide();
            if (CommScanForm) CommScanForm->hide();
            CommLostDialog->Waiting = 0;
            CommLostDialog->RescanRequested = 0;
            CommLostDialog->ExitRequested = 1;
            break;
        }
        CommLostDialogUpdate();
        ProcessMessages();
        // The wait lasts as long as the user takes; it need not spin a core meanwhile.
        SysSleepMs(5);
    }
    return CommLostDialog->ExitRequested == 1 ? 1 : 0;
}
