// Placeholder until the program shell is built: a bare window with its status label.
#include "shell/CSRC_MainScreen.h"

#include <QLabel>

TFRM_MainScreen* FRM_MainScreen = nullptr;

TFRM_MainScreen::TFRM_MainScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_MainScreen");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
}
