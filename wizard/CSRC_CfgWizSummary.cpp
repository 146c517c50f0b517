/*
 * Shows the whole set-up as one clickable line per topic and refills these lines from both
 * controllers each time the window is shown. FormShow takes the two state structures from
 * ReadWizBothStates and turns their numbers into text with the DescribeWiz functions. A click on a
 * line switches to the page that sets it, Back returns to the page that opened the summary, and
 * Next or a letter key leaves for a controller's screens. Mouse clicks pass the shared debounce in
 * their handlers, and keys pass it in StepKeyDown.
 */
#include "wizard/CSRC_CfgWizSummary.h"

#include "link/CSRC_LinkMgmt.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "wizard/CSRC_CfgWizNavigator.h"

#include <QMouseEvent>

TFRM_CfgWizSummary::TFRM_CfgWizSummary(QWidget* parent) : TWizPage("FRM_CfgWizSummary", parent) {
    setWindowTitle(GLBL_DemoMode == 1 ? "K9 Set Up Summary                 Simulation" : "K9 Set Up Summary");
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x30, 0x60));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    // Without tracking, Qt reports mouse moves only while a button is held, and mouseMoveEvent
    // could not clear the highlight on plain hovering.
    setMouseTracking(true);

    IMG_CfgWizSummaryTitle = AddPicture("IMG_CfgWizSummaryTitle", "WizK9SetupTitle.jpg", 16, 12, 760, 84);
    LBL_CfgWizSummaryMakeChanges =
        AddLabel("LBL_CfgWizSummaryMakeChanges", "To make changes, click on an item.", 40, 104, 600, 26);
    LBL_CfgWizSummaryMakeChanges->setFont(PageFont(18, true));

    struct ROW {
        QLabel** caption;
        const char* captionName;
        const char* captionText;
        TWizClickLabel** item;
        const char* itemName;
        int y, h;
    };
    // Each item ends 6 pixels above the next row: 180 + 60 = 240, and the next starts at 246. The
    // two rows of height 60 take two lines of text, the control method and the input; a longer
    // text needs a new height and shifts the rows below.
    const ROW rows[] = {
        {&LBL_LBL_CfgWizSummarySeqVsSimul, "LBL_LBL_CfgWizSummarySeqVsSimul",
         "K9 Configuration:", &LBL_CfgWizSummarySeqVsSimul, "LBL_CfgWizSummarySeqVsSimul", 140, 34},
        {&LBL_LBL_CfgWizSummaryElbowCtrlInpDesc, "LBL_LBL_CfgWizSummaryElbowCtrlInpDesc",
         "Elbow Control:", &LBL_CfgWizSummaryElbowCtrlInpDesc, "LBL_CfgWizSummaryElbowCtrlInpDesc", 180, 60},
        {&LBL_LBL_CfgWizSummaryHWCtrlInpDesc, "LBL_LBL_CfgWizSummaryHWCtrlInpDesc",
         "Hand Control:", &LBL_CfgWizSummaryHWCtrlInpDesc, "LBL_CfgWizSummaryHWCtrlInpDesc", 246, 60},
        {&Label1, "Label1", "Wrist Control Type:", &LBL_CfgWizSummaryWristCtrlType,
         "LBL_CfgWizSummaryWristCtrlType", 312, 34},
        {&LBL_LBL_CfgWizSummaryTermDevType, "LBL_LBL_CfgWizSummaryTermDevType",
         "Terminal Device:", &LBL_CfgWizSummaryTermDevType, "LBL_CfgWizSummaryTermDevType", 352, 34},
    };
    for (const ROW& row : rows) {
        *row.caption = AddLabel(row.captionName, row.captionText, 40, row.y, 190, 26);
        (*row.caption)->setFont(PageFont(16, true));
        TWizClickLabel* item = AddClickLabel(row.itemName, "", 236, row.y, 520, row.h);
        item->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setFont(PageFont(16, false));
        // Tracking is not inherited from the page, so each label needs its own setting before
        // mouseMoved can fire on hovering.
        item->setMouseTracking(true);
        item->setCursor(Qt::PointingHandCursor);
        connect(item, &TWizClickLabel::mouseMoved, this,
                [item] { HighlightWizSummaryItem(K_HIGHLIGHT_ONE, item); });
        *row.item = item;
    }
    connect(LBL_CfgWizSummarySeqVsSimul, &TWizClickLabel::clicked, this,
            [this] { ItemClick(FRM_CfgWizPg0300); });
    connect(LBL_CfgWizSummaryElbowCtrlInpDesc, &TWizClickLabel::clicked, this,
            [this] { ItemClick(FRM_CfgWizPg0400); });
    // The page pointer is read when the click comes, not here. CreateWizardWindows builds page
    // 0420 after the summary, so a copy taken now would be null.
    connect(LBL_CfgWizSummaryHWCtrlInpDesc, &TWizClickLabel::clicked, this,
            [this] { ItemClick(FRM_CfgWizPg0420); });
    connect(LBL_CfgWizSummaryWristCtrlType, &TWizClickLabel::clicked, this,
            [this] { ItemClick(FRM_CfgWizPg0500); });
    connect(LBL_CfgWizSummaryTermDevType, &TWizClickLabel::clicked, this,
            [this] { ItemClick(FRM_CfgWizPg0600); });

    AddMainMenuPictures(&IMG_CfgWizSummaryHWMainMenu, "IMG_CfgWizSummaryHWMainMenu",
                        &IMG_CfgWizSummaryElbowMainMenu, "IMG_CfgWizSummaryElbowMainMenu", 394);
    IMG_CfgWizSummaryBack = AddPicture("IMG_CfgWizSummaryBack", "WizBack.jpg", 40, 516, 120, 44);
    IMG_CfgWizSummaryRestart = AddPicture("IMG_CfgWizSummaryRestart", "WizRestart.jpg", 176, 516, 120, 44);
    IMG_CfgWizSummaryNext = AddPicture("IMG_CfgWizSummaryNext", "WizNext.jpg", 632, 516, 120, 44);
    // StepNext has no debounce of its own because the keyboard path is checked in StepKeyDown; the
    // mouse path has to check here.
    connect(IMG_CfgWizSummaryNext, &TWizClickLabel::clicked, this, [this] {
        if (WizClickDebounce(K_WIZCLICK_MS) != 0) StepNext();
    });
    connect(IMG_CfgWizSummaryBack, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizSummaryBackClick(); });
    connect(IMG_CfgWizSummaryRestart, &TWizClickLabel::clicked, this,
            [this] { IMG_CfgWizSummaryRestartClick(); });

    LBL_CfgWizSummaryPleaseWait = AddPleaseWaitLabel("LBL_CfgWizSummaryPleaseWait", 592, 452);
}

void TFRM_CfgWizSummary::FormShow() {
    std::string termDevText = "!UNKNOWN!";
    // Runs before the read, so this page already receives the polled keys even when the read fails
    // and the method returns early.
    ShowingPrologue();
    HighlightWizSummaryItem(K_HIGHLIGHT_NONE, nullptr);
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    // A failed read has requested the wizard restart; the labels stay as they were.
    if (ReadWizBothStates(&hand, &elbow) != 1) return;
    const auto set = [](QLabel* label, const std::string& text) {
        label->setText(QString::fromStdString(text));
    };
    set(LBL_CfgWizSummarySeqVsSimul, DescribeWizSeqOrSimul(hand.seqSim, hand.separate));
    const std::string elbowInput =
        DescribeWizElbowInput(hand.seqSim, hand.separate, elbow.inputType, elbow.channels);
    // Sequential control with common inputs has one description for both joints, so the hand row
    // is hidden. With two channels, elbow first-over 1 and hand first-over 0, the line reads
    // "First-Over Elbow Control, Differential Hand Control", followed by the input line.
    if (hand.seqSim == 0 && hand.separate == 0) {
        LBL_LBL_CfgWizSummaryElbowCtrlInpDesc->setText("Control:");
        LBL_LBL_CfgWizSummaryHWCtrlInpDesc->hide();
        LBL_CfgWizSummaryHWCtrlInpDesc->hide();
        set(LBL_CfgWizSummaryElbowCtrlInpDesc,
            DescribeWizCtrlMethod(elbow.channels, K_WIZ_BOTH, hand.firstOver, elbow.firstOver) + elbowInput);
    } else {
        // The window is reused between shows: caption and hand row must be restored here, or an
        // earlier show with common inputs would leave "Control:" and a hidden row behind.
        LBL_LBL_CfgWizSummaryElbowCtrlInpDesc->setText("Elbow Control:");
        LBL_LBL_CfgWizSummaryHWCtrlInpDesc->show();
        LBL_CfgWizSummaryHWCtrlInpDesc->show();
        set(LBL_CfgWizSummaryElbowCtrlInpDesc,
            DescribeWizCtrlMethod(elbow.channels, K_WIZ_ELBOW, hand.firstOver, elbow.firstOver) + elbowInput);
        set(LBL_CfgWizSummaryHWCtrlInpDesc,
            DescribeWizCtrlMethod(hand.channels, K_WIZ_HAND, hand.firstOver, elbow.firstOver) +
                DescribeWizHandInput(hand.seqSim, hand.separate, hand.inputType, hand.channels));
    }
    set(LBL_CfgWizSummaryWristCtrlType,
        DescribeWizWrist(hand.wristAvailable, hand.wristEnabled, hand.wristScheme));
    termDevText = hand.termDevText;
    set(LBL_CfgWizSummaryTermDevType, termDevText);
    // Restarts the debounce clock after the controllers have been read, so the time the read took
    // does not count towards the wait.
    ShowingEpilogue();
}

// The wait label goes up before the switch because showing the target runs its FormShow before the
// switch returns. The label stays on until this page is next filled or the labels are hidden
// together.
void TFRM_CfgWizSummary::ItemClick(QWidget* page) {
    if (WizClickDebounce(K_WIZCLICK_MS) == 0) return;
    SetPleaseWaitLabel(PleaseWait, 1);
    SwitchWizardPage(this, page);
}

// The page to return to is the one SwitchWizSummary recorded on the way in, or page 0700 if none
// is recorded; the null argument is not used in this direction.
void TFRM_CfgWizSummary::IMG_CfgWizSummaryBackClick() {
    if (WizClickDebounce(K_WIZCLICK_MS) == 0) return;
    SetPleaseWaitLabel(PleaseWait, 1);
    SwitchWizSummary(K_WIZ_FROM_SUMMARY, nullptr);
}

void TFRM_CfgWizSummary::IMG_CfgWizSummaryRestartClick() {
    if (WizClickDebounce(K_WIZCLICK_MS) != 0) SwitchWizardPage(this, FRM_CfgWizPg0100);
}

void TFRM_CfgWizSummary::StepNext() {
    LeaveForController(K_HAND_WRIST_CONTROLLER);
}

// Virtual key codes of letters equal their capitals, so 'H' matches with or without Shift. Hand
// and wrist share one controller, hence the same action for H and W. Return, F1 and Escape are
// handled in StepKeyDown.
void TFRM_CfgWizSummary::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, "K9_Configuration_Wizard_Set_Up_Wizard_Complete_Summary_Screen",
                {{'H', [this] { StepNext(); }},
                 {'W', [this] { StepNext(); }},
                 {'E', [this] { LeaveForController(K_ELBOW_CONTROLLER); }}});
}

// The item labels accept their own moves, so a move that arrives here means the pointer has left
// them and no item should stay highlighted.
void TFRM_CfgWizSummary::mouseMoveEvent(QMouseEvent* event) {
    TWizPage::mouseMoveEvent(event);
    HighlightWizSummaryItem(K_HIGHLIGHT_NONE, nullptr);
}
