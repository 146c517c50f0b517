// The wizard's Connecting window: shown after the arm system was chosen on page 0100, while its logic
// (Scrn_CfgWizConnecting) connects to the hand/wrist controller; when that fails it carries the port-scan
// frame so that the user can find the serial port.
#pragma once

#include "wizard/CSRC_WizCommon.h"

#include <array>

class QGroupBox;
class TCommScanFrame;

constexpr int K_CONNECTING_BACKGROUND = 0xFFCC66; // a Windows colour value: light blue
constexpr int K_CONNECTING_COM_BUTTONS = 16;

class TFRM_CfgWizConnecting : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizConnecting(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizConnectingK9Setup = nullptr;
    QLabel* LBL_CfgWizConnectingStatusMsg = nullptr;
    QLabel* LBL_CfgWizConnectingUIVer = nullptr;
    QLabel* LBL_CfgWizConnectingTraffic = nullptr;
    QLabel* LBL_CfgWizConnectingWaitRequest = nullptr;
    QLabel* LBL_CfgWizConnectingErrMsg1 = nullptr;
    TWizClickLabel* IMG_CfgWizConnectingRestart = nullptr;
    QGroupBox* GRPBX_CfgWizConnectCommPort = nullptr;
    std::array<TWizRadioButton*, K_CONNECTING_COM_BUTTONS> RBTN_CfgWizConnectCOM{};
    std::array<TWizClickLabel*, K_CONNECTING_COM_BUTTONS> IMG_CfgWizConnectCOMBtn{};
    QGroupBox* CommScanGroupBox = nullptr;
    TCommScanFrame* CommScanFrame1 = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void IMG_CfgWizConnectingRestartClick();
    // COM port choice n (1 to 16), from its radio button or its image.
    void CommPortChoiceClick(int n);
    // The COM port selector's controls shown or hidden, the group box with them.
    void ShowCommPortSelector(bool show);
};
