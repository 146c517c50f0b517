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

// What pages 0400 and 0420 share: the device choice, the channel count and a control method, each in its
// radio-button group, and the keys that choose them.
class TWizInputPage : public TWizPage {
    Q_OBJECT
public:
    // `channelsWrite` writes the channel count of the page's controller.
    TWizInputPage(const char* objectName, int deviceGroup, int channelsGroup,
                  int (*WIZ_WRITE_CALLS::*channelsWrite)(int), QWidget* parent);

    WIZ_DEVICE_CHOICE device;

    void FormKeyDown(int virtualKey, int shiftState) override;
    virtual void DeviceClick(int index) = 0;
    // Single channel (index 0) or dual channel (index 1).
    void ChannelsClick(int index);

protected:
    // The names of the device choice's controls.
    struct DEVICE_NAMES {
        const char* box;
        const char *preamp, *preampName, *preampDetail;
        const char *alternate, *alternateName, *alternateDetail, *alternateExtra;
        const char *filtered, *filteredName, *filteredDetail;
    };
    // The device choice in its group box at (x, y), in the device group; every label forwards its click to
    // its radio button's handler.
    void AddDeviceChoice(const DEVICE_NAMES& names, int x, int y);
    // The two buttons of a pair box as a group of their own: the first is index 0, the second index 1.
    void BindPair(TWizRadioButton* first, TWizRadioButton* second, int group,
                  const std::function<void(int)>& click);
    // A control-method pair: first-over (index 0) writes 1, differential (index 1) writes 0.
    void BindMethod(TWizRadioButton* firstOver, TWizRadioButton* differential, int group,
                    int (*WIZ_WRITE_CALLS::*write)(int));
    // Shows the filtered-electrode choice only to firmware that has the filtered control modes.
    void ShowFilteredChoice(bool supported);
    // The device and channel choices shown as the group makes them, once the page has shown every choice.
    void ReassertChoices();
    virtual const char* HelpTopic() const = 0;

    const int deviceGroup;
    const int channelsGroup;

private:
    int (*WIZ_WRITE_CALLS::*const channelsWrite)(int);
};

class TFRM_CfgWizPg0400 : public TWizInputPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0400(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizPg4K9Setup = nullptr;
    QLabel* LBL_CfgWizPg0400PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg4PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg4SelectElbowInput = nullptr;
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

    // The showing once both controllers were read; false when it stopped for a restart.
    bool ShowState() override;
    void StepNext() override;
    void StepBack() override;
    void DeviceClick(int index) override;

protected:
    const char* HelpTopic() const override;
};

class TFRM_CfgWizPg0420 : public TWizInputPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizPg0420(QWidget* parent = nullptr);

    QLabel* LBL_CfgWizPg0420PreviousChoices = nullptr;
    QLabel* LBL_CfgWizPg0420PriorSelections = nullptr;
    QLabel* LBL_CfgWizPg0420SelectElbowInput = nullptr;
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

    bool ShowState() override;
    void StepNext() override;
    void StepBack() override;
    void DeviceClick(int index) override;

protected:
    const char* HelpTopic() const override;
};
