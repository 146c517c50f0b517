// Wizard pages 0500 (the electric wrist and how it is controlled), 0600 (the terminal device, or on newer
// hardware what the controller detected by itself) and 0700 (the set-up is finished).
#pragma once

#include "wizard/CSRC_WizCommon.h"

#include <QGroupBox>

class TFRM_CfgWizPg0500 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0500(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg5K9Setup = nullptr;
    QLabel* LBL_CfgWizPg0500PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg5PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg5WristInUse = nullptr;
    TWizRadioButton* RBTN_CfgWizPg5UsingWristYes = nullptr;
    TWizRadioButton* RBTN_CfgWizPg5UsingWristNo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LBL_WhichDevicePrompt1 = nullptr;
    QGroupBox* GRPBX_WristCtrlVersion = nullptr;
    TWizRadioButton* RBTN_WristCtrlVersionAMyo = nullptr;
    QLabel* LBL_CfgWizPg5WristCtrlVersionAMyo = nullptr;
    QLabel* LBL_CfgWizPg5VersionADetail = nullptr;
    TWizRadioButton* RBTN_WristCtrlVersionBSwitch = nullptr;
    QLabel* LBL_CfgWizPg5VersionBDetail = nullptr;
    TWizClickLabel* IMG_CfgWizPg5Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg5Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg5Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg5Summary = nullptr;
    QLabel* LBL_CfgWizPg0500PleaseWait = nullptr;

    bool ShowState() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;
    void WristClick(int index);
    void VersionClick(int index);

private:
    // Enables the version choice and paints its texts normally, or disables and greys them.
    void VersionChoiceUsable(bool usable);
};

class TFRM_CfgWizPg0600 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0600(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg6K9Setup = nullptr;
    QLabel* LBL_CfgWizPg0600PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg6PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg0600TermDevPrompt = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0600FeelgripHand = nullptr;
    TWizClickLabel* LBL_CfgWizP0600FeelgripHand = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0600OstrelHand = nullptr;
    TWizClickLabel* LBL_CfgWizP0600VerrantHand = nullptr;
    TWizClickLabel* LBL_CfgWizPg0600OstrelModifiedHand = nullptr;
    QLabel* LBL_CfgWizPg0600WarningMsg = nullptr;
    QLabel* LBL_AutoDetectedTD_Description = nullptr;
    TWizClickLabel* IMG_CfgWizPg6Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg6Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg6Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg6Summary = nullptr;
    QLabel* LBL_CfgWizPg0600PleaseWait = nullptr;

    // The showing once both controllers were read; false when it stopped for a restart.
    bool ShowState() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;
    // The device with a controller of its own inside, and the device powered by the controller's output.
    void InHandClick();
    void OwnHandClick();
};

class TFRM_CfgWizPg0700 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0700(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg7K9Setup = nullptr;
    QLabel* LBL_CfgWizPg7SetUpComplete = nullptr;
    QLabel* LBL_CfgWizPg7FurtherChanges = nullptr;
    QLabel* LBL_CfgWizPg7ToContinue = nullptr;
    QLabel* LBL_CfgWizPg0700Choices = nullptr;
    QLabel* LBL_CfgWizPg7PriorSelections = nullptr;
    TWizClickLabel* IMG_CfgWizPg7Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg7Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg7Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg7Summary = nullptr;
    TWizClickLabel* IMG_CfgWizPg0700HWMainMenu = nullptr;
    TWizClickLabel* IMG_CfgWizPg0700ElbowMainMenu = nullptr;
    QLabel* LBL_CfgWizPg0700PleaseWait = nullptr;

    bool ShowState() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;
};
