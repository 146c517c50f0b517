// Wizard pages 0400 (step 2: the elbow's or the common input device, channels and control methods) and
// 0420 (the hand's own input, shown when the hand does not share the elbow's inputs).
#pragma once

#include "wizard/CSRC_WizCommon.h"

#include <QGroupBox>

// The device choice as both pages lay it out: three radio buttons with the labels that describe them.
struct WIZ_DEVICE_CHOICE {
    QGroupBox* box = nullptr;
    TWizRadioButton* preamp = nullptr; // index 0
    TWizClickLabel* preampName = nullptr;
    TWizClickLabel* preampDetail = nullptr;
    TWizRadioButton* alternate = nullptr; // index 1
    TWizClickLabel* alternateName = nullptr;
    TWizClickLabel* alternateDetail = nullptr;
    TWizClickLabel* alternateExtra = nullptr;
    TWizRadioButton* filtered = nullptr; // index 2
    TWizClickLabel* filteredName = nullptr;
    TWizClickLabel* filteredDetail = nullptr;
};

// The input-type code of a device index and back: index 0 preamplifiers (1), 1 alternate inputs (0),
// 2 filtered electrodes (2); -1 for anything else.
int WizInputTypeOfIndex(int index);
int WizIndexOfInputType(int inputType);

class TFRM_CfgWizPg0400 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0400(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg4K9Setup = nullptr;
    QLabel* LBL_CfgWizPg0400PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg4PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg4SelectElbowInput = nullptr;
    WIZ_DEVICE_CHOICE device;
    QGroupBox* GRPBX_ElbowHW_InputsCount = nullptr;
    QLabel* LBL_CfgWizPg0400SelectElbowInputsCount = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_SingleChannel = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_DualChannel = nullptr;
    QGroupBox* GRPBX_ElbowHW_HandFirstOver = nullptr;
    QLabel* LBL_CfgWizPg0400SelHandCtlMethod = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_FirstOver = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_Differential = nullptr;
    QGroupBox* GRPBX_ElbowFirstOver = nullptr;
    QLabel* LBL_CfgWizPg0400SelElbowCtlMethod = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_ElbowFirstOver = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0400_ElbowDifferential = nullptr;
    TWizClickLabel* IMG_CfgWizPg4Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg4Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg4Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg4Summary = nullptr;
    QLabel* LBL_CfgWizPg0400PleaseWait = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;
    void DeviceClick(int index);
    void ChannelsClick(int index);

private:
    // The showing once both controllers were read; false when it stopped for a restart.
    bool ShowState();
};

class TFRM_CfgWizPg0420 : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0420(QWidget* parent = nullptr);

    QLabel* LBL_CfgWizPg0420PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg0420PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg0420SelectElbowInput = nullptr;
    WIZ_DEVICE_CHOICE device;
    QGroupBox* GRPBX_HandWristInputsCount = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0420_SingleChannel = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0420_DualChannel = nullptr;
    QGroupBox* GRPBX_HandWristFirstOver = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0420_FirstOver = nullptr;
    TWizRadioButton* RBTN_CfgWizPg0420_Differential = nullptr;
    TWizClickLabel* IMG_CfgWizPg0420Next = nullptr;
    TWizClickLabel* IMG_CfgWizPg0420Back = nullptr;
    TWizClickLabel* IMG_CfgWizPg0420Restart = nullptr;
    TWizClickLabel* IMG_CfgWizPg0420Summary = nullptr;
    QLabel* LBL_CfgWizPg0420PleaseWait = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    void StepNext() override;
    void StepBack() override;
    void DeviceClick(int index);
    void ChannelsClick(int index);

private:
    bool ShowState();
};
