/*
 * Builds a small fixed-size panel with three buttons: one calls the soft-mouse library's reset,
 * the other two set the flag GLBL_SoftMouseActive to 1 or 0. EnsureDLLControlPanel makes the panel
 * on first request and keeps it in a global pointer, which the destructor clears so that a later
 * request makes a new one.
 */
#include "engineering/CSRC_DLL_ControlPanel.h"

#include <QPushButton>

int GLBL_SoftMouseActive = 0;
TFRM_DLL_ControlPanel* FRM_DLL_ControlPanel = nullptr;

TFRM_DLL_ControlPanel::TFRM_DLL_ControlPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_DLL_ControlPanel");
    setWindowTitle("DLL");
    setFixedSize(200, 136);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    setPalette(palette);
    const struct {
        QPushButton* TFRM_DLL_ControlPanel::*member;
        const char* name;
        const char* text;
        void (TFRM_DLL_ControlPanel::*handler)();
    } buttons[] = {
        {&TFRM_DLL_ControlPanel::BTN_DLL_Reset, "BTN_DLL_Reset", "Reset DLL",
         &TFRM_DLL_ControlPanel::BTN_DLL_ResetClick},
        {&TFRM_DLL_ControlPanel::Button2, "Button2", "Activate DLL", &TFRM_DLL_ControlPanel::Button2Click},
        {&TFRM_DLL_ControlPanel::Button3, "Button3", "De-Activate DLL", &TFRM_DLL_ControlPanel::Button3Click},
    };
    int y = 12;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(b.name);
        button->setGeometry(24, y, 152, 30);
        this->*b.member = button;
        // The handler is copied because b refers to an array local to the constructor, which is
        // gone by the time a button is clicked.
        const auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        y += 40;
    }
}

TFRM_DLL_ControlPanel::~TFRM_DLL_ControlPanel() {
    if (FRM_DLL_ControlPanel == this) FRM_DLL_ControlPanel = nullptr;
}

void TFRM_DLL_ControlPanel::BTN_DLL_ResetClick() {
    // The library entry is a function pointer; while it is null a click does nothing.
    if (vxSoftMouse_Reset) vxSoftMouse_Reset();
}

void TFRM_DLL_ControlPanel::Button2Click() {
    GLBL_SoftMouseActive = 1;
}

void TFRM_DLL_ControlPanel::Button3Click() {
    GLBL_SoftMouseActive = 0;
}

TFRM_DLL_ControlPanel* EnsureDLLControlPanel() {
    if (!FRM_DLL_ControlPanel) FRM_DLL_ControlPanel = new TFRM_DLL_ControlPanel;
    return FRM_DLL_ControlPanel;
}
