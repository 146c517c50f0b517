// Wizard page 0300 (step 1): sequential or simultaneous control of elbow and hand and, for sequential
// control, whether both use the same input signals.
#pragma once

#include "wizard/CSRC_WizCommon.h"

#include <QGroupBox>

class TFRM_CfgWizPg0300 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0300(QWidget* parent = nullptr);

    QLabel* LBL_CfgWizPg3PleaseSelect = nullptr;
    TWizRadioButton* RBTN_CfgWizPg3Sequential = nullptr;
    TWizClickLabel* LBL_CfgWizPg3SequentialDetail1 = nullptr;
    TWizRadioButton* RBTN_CfgWizPg3Simultaneous = nullptr;
    TWizClickLabel* LBL_CfgWizPg3SimultaneousDetail1 = nullptr;
    QGroupBox* GRPBX_SeqSameOrSeparateInputs = nullptr;
    TWizRadioButton* RBTN_SequentialSameInputs = nullptr;
    TWizClickLabel* LBL_SequentialSameInputs = nullptr;
    TWizRadioButton* RBTN_SequentialSeparateInputs = nullptr;
    TWizClickLabel* LBL_SequentialSeparateInputs = nullptr;
    TWizClickLabel* IMG_CfgWizPg3Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg3Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg3Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg3Summary = nullptr;
    QLabel* LBL_CfgWizPg0300PleaseWait = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;

    // The four choices' handlers (radio buttons and their labels).
    void SequentialClick();
    void SimultaneousClick();
    void SameInputsClick();
    void SeparateInputsClick();
};
