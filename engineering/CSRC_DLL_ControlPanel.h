// The soft-mouse library panel and the library binding. The library is an optional add-on that is not
// delivered with the program; nothing loads it, so its entry points stay unbound and every caller finds
// them null.
#pragma once

#include <QWidget>

#include <cstdint>

class QPushButton;

constexpr int K_SOFTMOUSE_BIND = -24514;
constexpr int K_SOFTMOUSE_RELEASE = -24513;

using SoftMouseResetFn = void (*)();
using SoftMouseEMGDataFn = uint16_t (*)(unsigned char a, unsigned char b, unsigned char c);
using SoftMouseVersionFn = const char* (*)();

extern void* GLBL_SoftMouseLibrary; // the library's handle, null while not loaded
extern SoftMouseResetFn vxSoftMouse_Reset;
extern SoftMouseEMGDataFn vxSoftMouse_EMG_Data;
extern SoftMouseVersionFn vxSoftMouse_cVersionString;
extern int GLBL_SoftMouseActive;

// Whatever the code (-24514 bind, -24513 release), releases: a loaded library is freed and the three
// entry points are cleared. 1.
int BindSoftMouseLibrary(int code);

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
