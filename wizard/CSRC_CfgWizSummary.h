// The wizard's summary window: the whole set-up of the arm system as read from both controllers, one
// line per topic; a click on a line opens the page that sets it, and the buttons lead on to the
// controller screens.
#pragma once

#include "wizard/CSRC_WizCommon.h"

class TFRM_CfgWizSummary : public TWizPage {
    Q_OBJECT
public:
    explicit TFRM_CfgWizSummary(QWidget* parent = nullptr);

    TWizClickLabel* IMG_CfgWizSummaryTitle = nullptr;
    QLabel* LBL_CfgWizSummaryMakeChanges = nullptr;
    QLabel* LBL_LBL_CfgWizSummarySeqVsSimul = nullptr;
    TWizClickLabel* LBL_CfgWizSummarySeqVsSimul = nullptr;
    QLabel* LBL_LBL_CfgWizSummaryElbowCtrlInpDesc = nullptr;
    TWizClickLabel* LBL_CfgWizSummaryElbowCtrlInpDesc = nullptr;
    QLabel* LBL_LBL_CfgWizSummaryHWCtrlInpDesc = nullptr;
    TWizClickLabel* LBL_CfgWizSummaryHWCtrlInpDesc = nullptr;
    QLabel* Label1 = nullptr;
    TWizClickLabel* LBL_CfgWizSummaryWristCtrlType = nullptr;
    QLabel* LBL_LBL_CfgWizSummaryTermDevType = nullptr;
    TWizClickLabel* LBL_CfgWizSummaryTermDevType = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryNext = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryBack = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryRestart = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryHWMainMenu = nullptr;
    TWizClickLabel* IMG_CfgWizSummaryElbowMainMenu = nullptr;
    QLabel* LBL_CfgWizSummaryPleaseWait = nullptr;

    void FormShow() override;
    void FormKeyDown(int virtualKey, int shiftState) override;
    // Next, Return, H and W: the hand/wrist controller's screens.
    void StepNext() override;
    // A click on an item: the page that sets it.
    void ItemClick(QWidget* page);
    void IMG_CfgWizSummaryBackClick();
    void IMG_CfgWizSummaryRestartClick();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
