/*
 * Lets the user choose between sequential and simultaneous control and, for sequential control,
 * between shared and separate input signals. FormShow reads both settings from the controller and
 * sets the two radio groups from them, so the page starts from what is in force and not from an
 * earlier click. Each click handler gives RadioChoice a group, an index and a function that writes
 * the setting; -2 from a write or a read ends that function early. Two of the handlers also bring
 * the hand into line with the elbow after their own write.
 */
#include "wizard/CSRC_CfgWizPg0300.h"

#include "link/CSRC_CtrlModes.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"

namespace {

// Index 0 is sequential and 1 simultaneous in the first group, 0 is same and 1 separate in the
// second. These equal the controller's own values, so no translation is needed.
constexpr int K_SEQSIM_GROUP = 4;
constexpr int K_INPUTS_GROUP = 5;

} // namespace

TFRM_CfgWizPg0300::TFRM_CfgWizPg0300(QWidget* parent) : TWizPage("FRM_CfgWizPg0300", parent) {
    setWindowTitle("K9 Set Up Wizard");
    LBL_CfgWizPg3PleaseSelect =
        AddLabel("LBL_CfgWizPg3PleaseSelect", "Select K9 Configuration:", 40, 28, 600, 36);
    LBL_CfgWizPg3PleaseSelect->setFont(PageFont(26, true));

    RBTN_CfgWizPg3Sequential =
        AddRadio("RBTN_CfgWizPg3Sequential", "Sequential Elbow and Hand", 64, 88, 500, 30);
    RBTN_CfgWizPg3Sequential->setFont(PageFont(20, true));
    LBL_CfgWizPg3SequentialDetail1 = AddClickLabel(
        "LBL_CfgWizPg3SequentialDetail1", "The elbow and hand will operate one at a time.", 94, 120, 660, 24);
    LBL_CfgWizPg3SequentialDetail1->setFont(PageFont(15, false));

    GRPBX_SeqSameOrSeparateInputs = new QGroupBox("Sequential-Mode Inputs", this);
    GRPBX_SeqSameOrSeparateInputs->setObjectName("GRPBX_SeqSameOrSeparateInputs");
    GRPBX_SeqSameOrSeparateInputs->setGeometry(94, 154, 660, 116);
    GRPBX_SeqSameOrSeparateInputs->setFont(PageFont(15, true));
    // The two buttons have no text of their own; the clickable labels beside them carry it, which
    // is why the labels are connected to the same handlers further down.
    RBTN_SequentialSameInputs =
        AddRadio("RBTN_SequentialSameInputs", "", 16, 34, 22, 24, GRPBX_SeqSameOrSeparateInputs);
    RBTN_SequentialSeparateInputs =
        AddRadio("RBTN_SequentialSeparateInputs", "", 16, 74, 22, 24, GRPBX_SeqSameOrSeparateInputs);
    // The labels are children of the group box, so their coordinates count from its corner. The y
    // values 34 and 74 repeat those of the two buttons and must move with them.
    const auto inputLabel = [this](const char* name, const char* text, int y) {
        auto* label = new TWizClickLabel(GRPBX_SeqSameOrSeparateInputs);
        label->setObjectName(QString::fromLatin1(name));
        label->setText(QString::fromLatin1(text));
        label->setGeometry(42, y, 600, 24);
        label->setFont(PageFont(15, false));
        return label;
    };
    LBL_SequentialSameInputs =
        inputLabel("LBL_SequentialSameInputs",
                   "Use the same input signals for both the elbow and the hand (or wrist).", 34);
    LBL_SequentialSeparateInputs =
        inputLabel("LBL_SequentialSeparateInputs",
                   "Use separate input signals for the elbow and the hand (or wrist).", 74);

    RBTN_CfgWizPg3Simultaneous =
        AddRadio("RBTN_CfgWizPg3Simultaneous", "Simultaneous Elbow and Hand", 64, 296, 500, 30);
    RBTN_CfgWizPg3Simultaneous->setFont(PageFont(20, true));
    LBL_CfgWizPg3SimultaneousDetail1 =
        AddClickLabel("LBL_CfgWizPg3SimultaneousDetail1",
                      "The elbow may be operated at the same time as the hand or wrist. You may also choose "
                      "different inputs for hand and elbow.",
                      94, 328, 660, 44);
    LBL_CfgWizPg3SimultaneousDetail1->setFont(PageFont(15, false));

    // The pairs are made exclusive separately, so that choosing an input arrangement does not
    // clear the choice of sequential or simultaneous.
    ExclusiveGroup({RBTN_CfgWizPg3Sequential, RBTN_CfgWizPg3Simultaneous});
    ExclusiveGroup({RBTN_SequentialSameInputs, RBTN_SequentialSeparateInputs});
    BindRadio(RBTN_CfgWizPg3Sequential, K_SEQSIM_GROUP, [this] { SequentialClick(); });
    BindRadio(RBTN_CfgWizPg3Simultaneous, K_SEQSIM_GROUP, [this] { SimultaneousClick(); });
    BindRadio(RBTN_SequentialSameInputs, K_INPUTS_GROUP, [this] { SameInputsClick(); });
    BindRadio(RBTN_SequentialSeparateInputs, K_INPUTS_GROUP, [this] { SeparateInputsClick(); });
    connect(LBL_CfgWizPg3SequentialDetail1, &TWizClickLabel::clicked, this, [this] { SequentialClick(); });
    connect(LBL_CfgWizPg3SimultaneousDetail1, &TWizClickLabel::clicked, this,
            [this] { SimultaneousClick(); });
    connect(LBL_SequentialSameInputs, &TWizClickLabel::clicked, this, [this] { SameInputsClick(); });
    connect(LBL_SequentialSeparateInputs, &TWizClickLabel::clicked, this, [this] { SeparateInputsClick(); });

    AddStepButtons(&IMG_CfgWizPg3Back, "IMG_CfgWizPg3Back", &IMG_CfgWizPg3Restart, "IMG_CfgWizPg3Restart",
                   &IMG_CfgWizPg3Summary, "IMG_CfgWizPg3Summary", &IMG_CfgWizPg3Next, "IMG_CfgWizPg3Next",
                   &LBL_CfgWizPg0300PleaseWait, "LBL_CfgWizPg0300PleaseWait", 440);
}

// Shows the controller's settings, checking each value before it is used as an index. A failed
// check reports the failure and returns before ShowingEpilogue.
void TFRM_CfgWizPg0300::FormShow() {
    ShowingPrologue();
    const int seqSim = GetSeqOrSimMode();
    const int separate = GetInputsAreSeparate();
    // Only 0 and 1 are real modes, so error codes such as -2 stop here and are not taken for
    // sequential.
    if (seqSim != 0 && seqSim != 1) {
        WizCommsFailure("(1) Cannot access the K9 Elbow controller!");
        return;
    }
    const bool simultaneous = seqSim == 1;
    WizGroup(K_SEQSIM_GROUP).SetBtnIdxQuietly(simultaneous ? 1 : 0);
    // The same-or-separate question belongs to sequential control: with seqSim 1 both buttons are
    // disabled and their texts painted to match, with seqSim 0 they are enabled again.
    RBTN_SequentialSameInputs->setEnabled(!simultaneous);
    RBTN_SequentialSeparateInputs->setEnabled(!simultaneous);
    for (QWidget* text : {static_cast<QWidget*>(LBL_SequentialSameInputs),
                          static_cast<QWidget*>(LBL_SequentialSeparateInputs),
                          static_cast<QWidget*>(GRPBX_SeqSameOrSeparateInputs)})
        PaintWizText(text, simultaneous);
    // The second value is checked only now, so by the time message (2) appears the first group
    // already shows the mode that was read.
    if (separate != 0 && separate != 1) {
        WizCommsFailure("(2) Cannot access the K9 Elbow controller!");
        return;
    }
    WizGroup(K_INPUTS_GROUP).SetBtnIdxQuietly(separate);
    WizGroup(K_SEQSIM_GROUP).ReassertActiveBtn();
    WizGroup(K_INPUTS_GROUP).ReassertActiveBtn();
    setWindowTitle(QString::fromStdString(WizStepCaption(1, seqSim, separate)));
    ShowingEpilogue();
}

// The mode is written first, and the hand is matched to the elbow only if that write did not fail;
// the result of the matching then becomes the result of the whole choice.
void TFRM_CfgWizPg0300::SequentialClick() {
    RadioChoice(K_SEQSIM_GROUP, 0, [] {
        if (GLBL_WizWrites.CmdSetSequentialOrSimultaneous(0) == -2) return -2;
        return MatchWizHandToElbow(true, false);
    });
}

// One write is enough here: unlike the sequential choice, this one does not match the hand to the
// elbow.
void TFRM_CfgWizPg0300::SimultaneousClick() {
    RadioChoice(K_SEQSIM_GROUP, 1, [] { return GLBL_WizWrites.CmdSetSequentialOrSimultaneous(1); });
}

// The mode is read afresh, because the input setting is written only under sequential control.
// With mode 1 the write is skipped and the hand is still matched to the elbow; with mode 0 a
// failed write prevents the matching.
void TFRM_CfgWizPg0300::SameInputsClick() {
    RadioChoice(K_INPUTS_GROUP, 0, [] {
        const int seqSim = GetSeqOrSimMode();
        if (seqSim == -2) return -2;
        if (seqSim == 0 && GLBL_WizWrites.CmdK9HW_SetSeqModeInputConfig(0) == -2) return -2;
        return MatchWizHandToElbow(false, false);
    });
}

void TFRM_CfgWizPg0300::SeparateInputsClick() {
    RadioChoice(K_INPUTS_GROUP, 1, [] { return GLBL_WizWrites.CmdK9HW_SetSeqModeInputConfig(1); });
}

void TFRM_CfgWizPg0300::StepNext() {
    WaitAndSwitchTo(FRM_CfgWizPg0400);
}

void TFRM_CfgWizPg0300::StepBack() {
    SwitchWizardPage(this, FRM_CfgWizPg0200);
}

void TFRM_CfgWizPg0300::FormKeyDown(int virtualKey, int shiftState) {
    if (!WizKeyMayAct(virtualKey, true)) {
        // A key that may not act, other than Escape, leads to the recorded mode being shown again,
        // so that the buttons do not drift from the group's choice.
        if (virtualKey != VK_ESCAPE) WizGroup(K_SEQSIM_GROUP).ReassertActiveBtn();
        return;
    }
    if (virtualKey == VK_RETURN)
        StepNext();
    else if (virtualKey == VK_F1)
        OpenK9Help("K9_Configuration_Wizard_Select_K9_Configuration");
}
