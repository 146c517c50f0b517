// The small stay-on-top window that shows how far a port scan has come.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);
    QLabel* StatusLabel = nullptr;
    QProgressBar* ScanProgressBar = nullptr;
};

extern TProgressForm* ProgressForm;

// The program's progress window, made on first use when the program has not made it yet.
TProgressForm* EnsureProgressForm();
