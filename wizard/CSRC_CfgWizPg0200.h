// Wizard page 0200: identifies both controllers of the arm system, makes sure each runs a supported
// control mode, and offers the step-by-step set-up, the summary, or the hand or elbow screens.
#pragma once

#include "wizard/CSRC_WizCommon.h"

class TFRM_CfgWizPg0200 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0200(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg2K9SetupTitle = nullptr;
    QLabel* Label1 = nullptr;
    TWizRadioButton* RBTN_CfgWizPg2UseExistingSetFromArm = nullptr;
    TWizRadioButton* RBTN_CfgWizPg2UseExistingSetElbow = nullptr;
    TWizRadioButton* RBTN_CfgWizPg2GoDirectToSummary = nullptr;
    TWizClickLabel* LBL_CfgWizPg2Recommendation = nullptr;
    TWizRadioButton* RBTN_CfgWizPg2GoToSetupWiz = nullptr;
    TWizClickLabel* LBL_CfgWizPg2Parenthetical = nullptr;
    TWizClickLabel* IMG_CfgWizPg2Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg2Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg2Restart = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryHWMainMenu = nullptr;
    TWizClickLabel* IMG_CfgWizPg0200ElbowMainMenu = nullptr;
    QLabel* LBL_CfgWizPg0200PleaseWait = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    // What Next does once the debounce has let it through: what the chosen button names.
    void StepNext() override;
    void IMG_CfgWizPg2NextClick();
    void IMG_CfgWizPg2BackClick();

private:
    void GoToSetupWizard();
};
