// The main window.
#pragma once

#include <QWidget>

class QLabel;

class TFRM_MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_MainScreen(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr; // status line of the timed messages
};

extern TFRM_MainScreen* FRM_MainScreen;
