// Wizard page 0100: the first window after start-up, where the user chooses the control system.
#pragma once

#include "wizard/CSRC_WizCommon.h"

class TFRM_CfgWizPg0100 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0100(QWidget* parent = nullptr);

    QLabel* LBL_CfgWizWelcome = nullptr;
    QLabel* LBL_WhichDevicePrompt1 = nullptr;
    TWizRadioButton* RBTN_CfgWizPg1Corlan = nullptr;
    TWizRadioButton* RBTN_CfgWizPg1OstrelArm = nullptr;
    TWizRadioButton* RBTN_CfgWizPg1VantorArm = nullptr;
    TWizClickLabel* IMG_CfgWizPg1Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg1Quit = nullptr;
    TWizClickLabel* IMG_CfgWizPg1VerrantLogo = nullptr;
    QLabel* SimulationLabel = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void IMG_CfgWizPg1NextClick();
    void IMG_CfgWizPg1QuitClick();
};

// The caption of pages 0100 and 0200: the program's version, and the word "Simulation" in demo mode.
std::string WizWelcomeCaption();
