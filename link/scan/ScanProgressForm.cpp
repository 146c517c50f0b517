/*
 * Builds the fixed-size progress window and keeps one shared instance behind the global
 * ProgressForm pointer, made on demand by EnsureProgressForm and deleted by a Qt post routine when
 * the application object goes away.
 */
#include "link/scan/ScanProgressForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

TProgressForm* ProgressForm = nullptr;

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("ProgressForm");
    setWindowTitle("Scan Progress");
    setFixedSize(451, 113);
    StatusLabel = new QLabel("Starting Scan", this);
    StatusLabel->setObjectName("StatusLabel");
    // Wide enough for the longest port status, as the auto-sized label grew.
    StatusLabel->setGeometry(24, 16, 420, 17);
    ScanProgressBar = new QProgressBar(this);
    ScanProgressBar->setObjectName("ScanProgressBar");
    ScanProgressBar->setGeometry(24, 40, 401, 17);
    ScanProgressBar->setRange(0, 100);
    ScanProgressBar->setValue(0);
    ScanProgressBar->setTextVisible(false);
}

namespace {
void DeleteProgressForm() {
    delete ProgressForm;
    // Cleared so that the null checks elsewhere do not meet a dangling pointer.
    ProgressForm = nullptr;
}
} // namespace

TProgressForm* EnsureProgressForm() {
    if (!ProgressForm) {
        ProgressForm = new TProgressForm;
        // Static, so a form made again after a deletion does not add the routine twice.
        static bool cleanupRegistered = false;
        if (!cleanupRegistered) {
            qAddPostRoutine(DeleteProgressForm);
            cleanupRegistered = true;
        }
    }
    return ProgressForm;
}
