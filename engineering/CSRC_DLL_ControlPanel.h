// The soft-mouse library's panel, which resets the library and switches it on and off.
#pragma once

#include "runtime/CSRC_SoftMouseLibrary.h"

#include <QWidget>

class QPushButton;

extern int GLBL_SoftMouseActive;

class TFRM_DLL_ControlPanel : public QWidget {
public:
    explicit TFRM_DLL_ControlPanel(QWidget* parent = nullptr);
    ~TFRM_DLL_ControlPanel() override;

    void BTN_DLL_ResetClick();
    void Button2Click();
    void Button3Click();

    QPushButton* BTN_DLL_Reset = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};

extern TFRM_DLL_ControlPanel* FRM_DLL_ControlPanel;
TFRM_DLL_ControlPanel* EnsureDLLControlPanel();
