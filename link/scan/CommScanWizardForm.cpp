/*
 * Hosts the port-scan frame in a window of its own and advances GLBL_ScanTick from a timer.
 * EnsureCommScanForm makes the one global window on first use without showing it, and a routine
 * run when the Qt application object is destroyed deletes it. Clicks on two of the frame's buttons
 * pass through this window's handlers before they reach the frame.
 */
#include "link/scan/CommScanWizardForm.h"

#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/scan/ScanProgressForm.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

TCommScanForm* CommScanForm = nullptr;

TCommScanForm::TCommScanForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("CommScanForm");
    setWindowTitle("Communications Wizard");
    setFixedSize(478, 297);
    CommScanFrame = new TCommScanFrame(this);
    CommScanFrame->setObjectName("CommScanFrame");
    CommScanFrame->move(27, 10);
    CommScanFrame->ManualPortSelectionPanel->move(CommScanFrame->ManualPortSelectionPanel->x(), 184);

    // The window answers these two clicks itself and hands them on to the frame.
    disconnect(CommScanFrame->StartScanButton, &QPushButton::clicked, CommScanFrame, nullptr);
    // The frame's constructor has already connected both buttons to itself, so without these
    // disconnects each click would run its handler twice.
    disconnect(CommScanFrame->ExitButton, &QPushButton::clicked, CommScanFrame, nullptr);
    connect(CommScanFrame->StartScanButton, &QPushButton::clicked, this,
            [this] { CommScanFrameStartScanButtonClick(); });
    connect(CommScanFrame->ExitButton, &QPushButton::clicked, this,
            [this] { CommScanFrameExitButtonClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

// Qt delivers the timeout through the GUI thread's event loop, so the tick stands still while that
// thread handles no events.
void TCommScanForm::Timer1Timer() {
    GLBL_ScanTick.fetch_add(1);
}

void TCommScanForm::CommScanFrameStartScanButtonClick() {
    CommScanFrame->StartScanButtonClick();
}

void TCommScanForm::CommScanFrameExitButtonClick() {
    CommScanFrame->ExitButtonClick();
}

namespace {
void DeleteCommScanForm() {
    delete CommScanForm;
    CommScanForm = nullptr;
}
} // namespace

TCommScanForm* EnsureCommScanForm() {
    if (!CommScanForm) {
        CommScanForm = new TCommScanForm;
        static bool cleanupRegistered = false;
        // Guards against a second registration should the window be made again after CommScanForm
        // was cleared.
        if (!cleanupRegistered) {
            qAddPostRoutine(DeleteCommScanForm);
            cleanupRegistered = true;
        }
    }
    return CommScanForm;
}

void EnsureCommScanWindows() {
    EnsureCommScanForm();
    EnsureProgressForm();
}
