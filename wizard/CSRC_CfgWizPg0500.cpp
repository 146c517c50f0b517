/*
 * Builds and runs three consecutive wizard pages: the wrist question, the terminal device and the
 * closing summary of choices. Each page's constructor lays out the controls, and its ShowState
 * reads the controllers, prints the earlier choices and sets the radio buttons to match. A click
 * is written to the hand/wrist controller at once through ToHandWrist, so the Next and Back steps
 * only switch pages. The selected indexes live in the numbered groups returned by WizGroup, which
 * other pages' groups share, so a page can consult choices made elsewhere. A failed link call ends
 * a showing early with false or requests a wizard restart.
 */
#include "wizard/CSRC_CfgWizPg0500.h"

#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"

namespace {

// Groups 4 and 5 are not bound by the pages here. StepBack of page 0500 reads them to find which
// page came before.
constexpr int K_SEQSIM_GROUP = 4;
constexpr int K_INPUTS_GROUP = 5;
// Groups 13 to 15 are bound by the constructors below. A number must stay the same in BindRadio,
// in the click handler and in ShowState, or the marked button and the written value part company.
constexpr int K_WRIST_GROUP = 13;
constexpr int K_VERSION_GROUP = 14;
constexpr int K_TERMDEV_GROUP = 15;
// These two are the values written by CmdSetTerminalDeviceConfig, not button indexes: index 0
// writes 2 and index 1 writes 0.
constexpr int K_TD_IN_HAND = 2; // a device with its own controller inside
constexpr int K_TD_OWN = 0;     // a device powered by the hand/wrist controller's output
// Upper limit on status reads in one showing of page 0600, so a device that keeps reporting the
// improper status cannot hold the page in an endless loop.
constexpr int K_TD_STATUS_ROUNDS = 3;
constexpr int K_TD_IMPROPER_WRITES = 3;

// The wrist and terminal-device writes go to the hand/wrist controller.
int ToHandWrist(int (*write)(int), int value) {
    // The controller is selected only when another one is active, and the write is skipped if that
    // selection does not return 1. The -2 returned then is the value that page 0600 tests for
    // before it requests a restart.
    if (GLBL_ActiveController != K_HAND_WRIST_CONTROLLER &&
        GLBL_LinkCalls.SelectActiveController(K_HAND_WRIST_CONTROLLER, K_LINK_THOROUGH) != 1)
        return -2;
    // The write's own result is passed on unchanged, so a caller may see other values than -2,
    // including the status that page 0600 reads through this same function.
    return write(value);
}

// Returns the label it was given so that a constructor can create, style and store it in one
// expression. The font is the page's bold one.
QLabel* TitleFont(TWizPage* page, QLabel* label, int size) {
    label->setFont(page->PageFont(size, true));
    return label;
}

// Creates the empty text block that ShowState later fills with the earlier choices. Pages 0500,
// 0600 and 0700 differ only in its name and rectangle.
QLabel* PriorSelections(TWizPage* page, const char* name, int x, int y, int w, int h) {
    QLabel* label = page->AddLabel(name, "", x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without wrapping, lines break only at the newlines in the text itself, so a line wider than
    // the label is cut off instead of pushing the following lines down.
    label->setWordWrap(false);
    label->setFont(page->PageFont(14, false));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Page 0500

TFRM_CfgWizPg0500::TFRM_CfgWizPg0500(QWidget* parent) : TWizPage("FRM_CfgWizPg0500", parent) {
    // Controls are created before they are grouped and bound, because ExclusiveGroup and BindRadio
    // take the finished button pointers. Nothing is read from a controller here; the real
    // selection arrives with ShowState.
    setWindowTitle("K9 Set Up Wizard");
    IMG_CfgWizPg5K9Setup = AddPicture("IMG_CfgWizPg5K9Setup", "WizK9SetupTitle.jpg", 16, 8, 760, 84);
    LBL_CfgWizPg0500PreviousChoices = TitleFont(
        this, AddLabel("LBL_CfgWizPg0500PreviousChoices", "Previous Choices:", 24, 98, 150, 22), 15);
    LBL_CfgWizPg5PriorSelections = PriorSelections(this, "LBL_CfgWizPg5PriorSelections", 176, 100, 592, 96);

    LBL_CfgWizPg5WristInUse = TitleFont(
        this, AddLabel("LBL_CfgWizPg5WristInUse", "Are you using an electric wrist?", 24, 204, 360, 28), 19);
    RBTN_CfgWizPg5UsingWristYes = AddRadio("RBTN_CfgWizPg5UsingWristYes", "Yes", 400, 204, 80, 28);
    RBTN_CfgWizPg5UsingWristNo = AddRadio("RBTN_CfgWizPg5UsingWristNo", "No", 490, 204, 80, 28);
    Label1 = AddLabel("Label1", "Proceed to the next question below.", 24, 232, 740, 20);
    Label1->setFont(PageFont(14, false));
    LBL_WhichDevicePrompt1 =
        TitleFont(this,
                  AddLabel("LBL_WhichDevicePrompt1",
                           "If Yes, install an electric wrist in the forearm. Choose one:", 24, 254, 740, 26),
                  17);

    GRPBX_WristCtrlVersion = new QGroupBox(this);
    GRPBX_WristCtrlVersion->setObjectName("GRPBX_WristCtrlVersion");
    GRPBX_WristCtrlVersion->setGeometry(24, 282, 744, 158);
    RBTN_WristCtrlVersionAMyo =
        AddRadio("RBTN_WristCtrlVersionAMyo",
                 "\"A\" version wrist control (toggles between Hand and Wrist) - may use a", 12, 12, 720, 26,
                 GRPBX_WristCtrlVersion);
    // These labels are children of the group box, so y counts from the top of the box and not of
    // the page. With the box at 282, y = 38 lands at 320 on the page, just under the version A
    // button at 282 + 12 = 294.
    const auto detail = [this](const char* name, const char* text, int y) {
        auto* label = new QLabel(QString::fromLatin1(text), GRPBX_WristCtrlVersion);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(36, y, 700, 22);
        label->setFont(PageFont(14, false));
        return label;
    };
    LBL_CfgWizPg5WristCtrlVersionAMyo =
        detail("LBL_CfgWizPg5WristCtrlVersionAMyo",
               "Version A Momentary Switch and Co-Contraction or Single-Site Rate switching. ", 38);
    LBL_CfgWizPg5VersionADetail =
        detail("LBL_CfgWizPg5VersionADetail",
               "Be sure to use a 3 or 5-wire harness with the Version A Momentary switch.", 60);
    RBTN_WristCtrlVersionBSwitch =
        AddRadio("RBTN_WristCtrlVersionBSwitch", "\"B\" version wrist control (switch control)", 12, 96, 720,
                 26, GRPBX_WristCtrlVersion);
    LBL_CfgWizPg5VersionBDetail =
        detail("LBL_CfgWizPg5VersionBDetail",
               "Be sure to install a B-type cable, a switch, and a 3 or 5-wire harness.", 122);
    for (TWizRadioButton* r : {RBTN_CfgWizPg5UsingWristYes, RBTN_CfgWizPg5UsingWristNo})
        r->setFont(PageFont(18, true));
    for (TWizRadioButton* r : {RBTN_WristCtrlVersionAMyo, RBTN_WristCtrlVersionBSwitch})
        r->setFont(PageFont(15, true));

    // Two separate sets, because the answers are independent: picking a wrist version must not
    // clear the Yes or No above it.
    ExclusiveGroup({RBTN_CfgWizPg5UsingWristYes, RBTN_CfgWizPg5UsingWristNo});
    ExclusiveGroup({RBTN_WristCtrlVersionAMyo, RBTN_WristCtrlVersionBSwitch});
    // Yes is index 0 and No is index 1, the reverse of the 1 and 0 that WristClick finally writes.
    BindRadio(RBTN_CfgWizPg5UsingWristYes, K_WRIST_GROUP, [this] { WristClick(0); });
    BindRadio(RBTN_CfgWizPg5UsingWristNo, K_WRIST_GROUP, [this] { WristClick(1); });
    BindRadio(RBTN_WristCtrlVersionAMyo, K_VERSION_GROUP, [this] { VersionClick(0); });
    BindRadio(RBTN_WristCtrlVersionBSwitch, K_VERSION_GROUP, [this] { VersionClick(1); });

    AddStepButtons(&IMG_CfgWizPg5Back, "IMG_CfgWizPg5Back", &IMG_CfgWizPg5Restart, "IMG_CfgWizPg5Restart",
                   &IMG_CfgWizPg5Summary, "IMG_CfgWizPg5Summary", &IMG_CfgWizPg5Next, "IMG_CfgWizPg5Next",
                   &LBL_CfgWizPg0500PleaseWait, "LBL_CfgWizPg0500PleaseWait", 452);
}

// The buttons are really enabled or disabled, while the texts are only repainted. PaintWizText
// takes the opposite sense, true for grey, hence the negation. The group's stored index is left
// alone, so the version chosen earlier is still known when the choice becomes usable again.
void TFRM_CfgWizPg0500::VersionChoiceUsable(bool usable) {
    RBTN_WristCtrlVersionAMyo->setEnabled(usable);
    RBTN_WristCtrlVersionBSwitch->setEnabled(usable);
    for (QWidget* text : {static_cast<QWidget*>(LBL_WhichDevicePrompt1),
                          static_cast<QWidget*>(LBL_CfgWizPg5WristCtrlVersionAMyo),
                          static_cast<QWidget*>(LBL_CfgWizPg5VersionADetail),
                          static_cast<QWidget*>(LBL_CfgWizPg5VersionBDetail)})
        PaintWizText(text, !usable);
}

bool TFRM_CfgWizPg0500::ShowState() {
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    // The order matters: the earlier choices can be printed only from states that were read. If
    // either call fails, the buttons keep their present look and the caller gets false.
    if (!ReadStepState(3, &hand, &elbow) || !ShowPriorChoices(500, LBL_CfgWizPg5PriorSelections, hand, elbow))
        return false;
    if (hand.wristAvailable != 0) {
        RBTN_CfgWizPg5UsingWristYes->setEnabled(true);
        RBTN_CfgWizPg5UsingWristNo->setEnabled(true);
        if (hand.wristEnabled == 1) {
            // The index is set quietly because this shows what the controller already holds; it is
            // not a new choice by the user.
            WizGroup(K_WRIST_GROUP).SetBtnIdxQuietly(0);
            VersionChoiceUsable(true);
            // Scheme 1 selects index 0 (version A) and scheme 0 selects index 1 (version B). With
            // any other scheme the group keeps the index it had.
            if (hand.wristScheme == 0 || hand.wristScheme == 1)
                WizGroup(K_VERSION_GROUP).SetBtnIdxQuietly(hand.wristScheme == 0 ? 1 : 0);
        } else {
            WizGroup(K_WRIST_GROUP).SetBtnIdxQuietly(1);
            VersionChoiceUsable(false);
        }
    } else {
        // Replaces the list that ShowPriorChoices has just put into this label, so it has to come
        // after that call. Both questions are disabled, and neither group's index is changed.
        LBL_CfgWizPg5PriorSelections->setText("Before you can enable wrist control, you must\n"
                                              "first connect a wrist motor to the Ostrel Arm.\n");
        RBTN_CfgWizPg5UsingWristYes->setEnabled(false);
        RBTN_CfgWizPg5UsingWristNo->setEnabled(false);
        VersionChoiceUsable(false);
    }
    // Done last, after the enabling and disabling above, so that the buttons show the indexes held
    // by the groups in every branch.
    WizGroup(K_WRIST_GROUP).ReassertActiveBtn();
    WizGroup(K_VERSION_GROUP).ReassertActiveBtn();
    return true;
}

// The work is handed to RadioChoice as a function whose result is that of the write. Answering Yes
// (index 0) makes the version choice usable and writes 1; answering No (index 1) greys it and
// writes 0.
void TFRM_CfgWizPg0500::WristClick(int index) {
    RadioChoice(K_WRIST_GROUP, index, [this, index] {
        const bool yes = index == 0;
        VersionChoiceUsable(yes);
        return ToHandWrist(GLBL_WizWrites.SetWristControlEnabled, yes ? 1 : 0);
    });
}

// The mapping is the inverse of the one in ShowState, so the two must be changed together or the
// page would show the other version after the next read.
void TFRM_CfgWizPg0500::VersionClick(int index) {
    // Version A (index 0) is scheme 1, version B scheme 0.
    RadioChoice(K_VERSION_GROUP, index, [index] {
        return ToHandWrist(GLBL_WizWrites.CmdSetWristMotorControlScheme, index == 0 ? 1 : 0);
    });
}

// Nothing needs saving here, since each click has already been written to the controller.
void TFRM_CfgWizPg0500::StepNext() {
    WaitAndSwitchTo(FRM_CfgWizPg0600);
}

void TFRM_CfgWizPg0500::StepBack() {
    // By the choices page 0300 shows, not by the controller.
    const int seqSim = WizGroup(K_SEQSIM_GROUP).GetActiveBtnIdx();
    // Examples: seqSim 0 with separate 1 goes back to page 0420, and so does seqSim 1 whatever
    // separate holds. With seqSim 0 and separate 0, or with no matching index at all, the step
    // goes to page 0400.
    const int separate = WizGroup(K_INPUTS_GROUP).GetActiveBtnIdx();
    const bool handPage = (seqSim == 0 && separate == 1) || seqSim == 1;
    WaitAndSwitchTo(handPage ? FRM_CfgWizPg0420 : FRM_CfgWizPg0400);
}

// The letter keys call the same handlers as the buttons, with the same indexes, so a key press and
// a click lead to the same write.
void TFRM_CfgWizPg0500::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, "K9_Configuration_Wizard_Enable_The_Electric_Wrist",
                {{'A', [this] { VersionClick(0); }},
                 {'B', [this] { VersionClick(1); }},
                 {'Y', [this] { WristClick(0); }},
                 {'N', [this] { WristClick(1); }}});
}

// ---------------------------------------------------------------------------------------------------------
// Page 0600

TFRM_CfgWizPg0600::TFRM_CfgWizPg0600(QWidget* parent) : TWizPage("FRM_CfgWizPg0600", parent) {
    setWindowTitle("K9 Set Up Wizard");
    IMG_CfgWizPg6K9Setup = AddPicture("IMG_CfgWizPg6K9Setup", "WizK9SetupTitle.jpg", 16, 8, 760, 84);
    LBL_CfgWizPg0600PreviousChoices = TitleFont(
        this, AddLabel("LBL_CfgWizPg0600PreviousChoices", "Previous Choices:", 24, 98, 150, 22), 15);
    LBL_CfgWizPg6PriorSelections = PriorSelections(this, "LBL_CfgWizPg6PriorSelections", 176, 100, 592, 112);
    LBL_CfgWizPg0600TermDevPrompt =
        TitleFont(this, AddLabel("LBL_CfgWizPg0600TermDevPrompt", "", 24, 222, 740, 30), 20);

    // The button has no text of its own; its caption is a separate clickable label beside it. That
    // lets the second button carry two caption lines, each of which can be clicked.
    RBTN_CfgWizPg0600FeelgripHand = AddRadio("RBTN_CfgWizPg0600FeelgripHand", "", 40, 264, 22, 24);
    RBTN_CfgWizPg0600FeelgripHand->setToolTip("These TDs have a controller built inside. They include the "
                                              "VX Manuvo TDs, BN Feelgrip or DRX hands.");
    LBL_CfgWizP0600FeelgripHand =
        AddClickLabel("LBL_CfgWizP0600FeelgripHand",
                      "In-Hand Control TD (B.N. DRX Hand or B.N. FeelgripHand)", 66, 264, 690, 24);
    RBTN_CfgWizPg0600OstrelHand = AddRadio("RBTN_CfgWizPg0600OstrelHand", "", 40, 304, 22, 24);
    RBTN_CfgWizPg0600OstrelHand->setToolTip("These TDs have NO internal controller, and will get power "
                                            "directly from the output of the K9 Hand Controller Circuit.");
    LBL_CfgWizP0600VerrantHand =
        AddClickLabel("LBL_CfgWizP0600VerrantHand", "Verrant Hand or Other Verrant T. D.", 66, 304, 690, 24);
    LBL_CfgWizPg0600OstrelModifiedHand =
        AddClickLabel("LBL_CfgWizPg0600OstrelModifiedHand", "Modified-for-Ostrel B.N. Hand (4H27 or 4H22)",
                      66, 328, 690, 24);
    for (QLabel* label :
         {static_cast<QLabel*>(LBL_CfgWizP0600FeelgripHand), static_cast<QLabel*>(LBL_CfgWizP0600VerrantHand),
          static_cast<QLabel*>(LBL_CfgWizPg0600OstrelModifiedHand)})
        label->setFont(PageFont(17, true));
    LBL_CfgWizPg0600WarningMsg =
        AddLabel("LBL_CfgWizPg0600WarningMsg",
                 "Caution: Do not connect a Feelgrip Hand or DRX Hand if the K9 is configured to operate a "
                 "Verrant Hand or other Verrant Terminal Device. Permanent damage may result.",
                 40, 362, 716, 48);
    LBL_CfgWizPg0600WarningMsg->setFont(PageFont(15, true));
    // The label's own palette is copied and only the text colour changed, so its other colours
    // stay as they were.
    QPalette red = LBL_CfgWizPg0600WarningMsg->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LBL_CfgWizPg0600WarningMsg->setPalette(red);
    LBL_CfgWizPg0600WarningMsg->hide();
    // Lies at the same height as the first choice row (268 against 264), so it and the choice
    // controls must not be visible together. ShowState hides one whenever it shows the other.
    LBL_AutoDetectedTD_Description = AddLabel("LBL_AutoDetectedTD_Description", "", 40, 268, 716, 32);
    LBL_AutoDetectedTD_Description->setFont(PageFont(19, true));
    LBL_AutoDetectedTD_Description->hide();

    ExclusiveGroup({RBTN_CfgWizPg0600FeelgripHand, RBTN_CfgWizPg0600OstrelHand});
    BindRadio(RBTN_CfgWizPg0600FeelgripHand, K_TERMDEV_GROUP, [this] { InHandClick(); });
    BindRadio(RBTN_CfgWizPg0600OstrelHand, K_TERMDEV_GROUP, [this] { OwnHandClick(); });
    // Captions must be connected by hand because they are not part of the buttons. Both lower
    // captions lead to OwnHandClick, since they name devices that get the same setting.
    connect(LBL_CfgWizP0600FeelgripHand, &TWizClickLabel::clicked, this, [this] { InHandClick(); });
    connect(LBL_CfgWizP0600VerrantHand, &TWizClickLabel::clicked, this, [this] { OwnHandClick(); });
    connect(LBL_CfgWizPg0600OstrelModifiedHand, &TWizClickLabel::clicked, this, [this] { OwnHandClick(); });

    AddStepButtons(&IMG_CfgWizPg6Back, "IMG_CfgWizPg6Back", &IMG_CfgWizPg6Restart, "IMG_CfgWizPg6Restart",
                   &IMG_CfgWizPg6Summary, "IMG_CfgWizPg6Summary", &IMG_CfgWizPg6Next, "IMG_CfgWizPg6Next",
                   &LBL_CfgWizPg0600PleaseWait, "LBL_CfgWizPg0600PleaseWait", 448);
}

// Reads the device status up to three times and settles the page from it. On hardware that detects
// the device, the page only describes what was found; on other hardware it offers the choice, with
// status 0 selecting index 1 and status 2 selecting index 0. False means that the showing stopped.
bool TFRM_CfgWizPg0600::ShowState() {
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    if (!ReadStepState(4, &hand, &elbow) || !ShowPriorChoices(600, LBL_CfgWizPg6PriorSelections, hand, elbow))
        return false;

    const bool detects = hand.termDevHwType >= K_TD_AUTODETECT_HW;
    // Everything that belongs to the manual choice, kept in one list so that the two modes hide
    // and show exactly the same controls.
    const std::initializer_list<QWidget*> choice = {
        RBTN_CfgWizPg0600FeelgripHand, RBTN_CfgWizPg0600OstrelHand, LBL_CfgWizP0600FeelgripHand,
        LBL_CfgWizP0600VerrantHand, LBL_CfgWizPg0600OstrelModifiedHand};
    for (int round = 0; round < K_TD_STATUS_ROUNDS; ++round) {
        // GetTermDevStatusLegacy takes no argument, so a small function with an ignored one adapts
        // it to ToHandWrist, and the 0 has no effect. Reading this way gives the status read the
        // same controller selection as the writes.
        const int status = ToHandWrist([](int) { return GLBL_WizWrites.GetTermDevStatusLegacy(); }, 0);
        // Covers the -2 of a failed selection as well as a negative result of the read itself. It
        // must come before the status is used, because DescribeAutoDetectedTD would otherwise be
        // given an error code.
        if (status < 0) {
            WizCommsFailure("(K) Cannot access the K9 Hand/Wrist controller!");
            return false;
        }
        // This branch never leaves the loop early: the status is read in all three rounds, and the
        // description from the last one remains on the page. No configuration is written and the
        // group is not touched.
        if (detects) {
            LBL_CfgWizPg0600TermDevPrompt->setText("Automatic Terminal Device Detection:");
            for (QWidget* w : choice)
                w->hide();
            LBL_CfgWizPg0600WarningMsg->hide();
            LBL_AutoDetectedTD_Description->setText(QString::fromStdString(DescribeAutoDetectedTD(status)));
            LBL_AutoDetectedTD_Description->show();
            continue;
        }
        LBL_CfgWizPg0600TermDevPrompt->setText("What type of terminal device will you be using?");
        LBL_AutoDetectedTD_Description->clear();
        LBL_AutoDetectedTD_Description->hide();
        for (QWidget* w : choice)
            w->show();
        // The controller is set to power the device directly, which is the case the damage warning
        // is about, so the warning is shown only with this selection.
        if (status == 0) {
            LBL_CfgWizPg0600WarningMsg->show();
            WizGroup(K_TERMDEV_GROUP).SetBtnIdxQuietly(1);
            break;
        }
        if (status == 2) {
            LBL_CfgWizPg0600WarningMsg->hide();
            WizGroup(K_TERMDEV_GROUP).SetBtnIdxQuietly(0);
            break;
        }
        if (status == 1) {
            // An improper device: the controller is told again and again that the device has its own
            // controller; only the last of the writes must get through.
            int r = -2;
            // Stopping at the first success is not done, and a failure in an earlier write is
            // forgotten because r is overwritten. For example, results of -2, -2, 1 count as
            // success, while 1, 1, -2 requests a restart.
            for (int write = 0; write < K_TD_IMPROPER_WRITES; ++write)
                r = ToHandWrist(GLBL_WizWrites.CmdSetTerminalDeviceConfig, K_TD_IN_HAND);
            if (r == -2) {
                RequestWizardRestart();
                return false;
            }
            // Index 0 is shown on the strength of the write, and the next round checks it by
            // reading again. Status 1 then 2 ends in the second round; status 1 in all three
            // rounds makes nine writes and leaves index 0 selected.
            LBL_CfgWizPg0600WarningMsg->hide();
            WizGroup(K_TERMDEV_GROUP).SetBtnIdxQuietly(0);
            continue;
        }
        // Reached by a status above 2, such as 3, on hardware without detection. No button would
        // describe it, so the page gives up instead of showing a guess.
        AppMessageBox("(L) The Terminal Device Type is not recognized!",
                      "K9 Hand/Wrist Controller Communications Error...", MB_OK);
        RequestWizardRestart();
        return false;
    }
    // With automatic detection the buttons are hidden and the group was not set in this showing,
    // so there is nothing to reassert.
    if (!detects) WizGroup(K_TERMDEV_GROUP).ReassertActiveBtn();
    return true;
}

void TFRM_CfgWizPg0600::InHandClick() {
    RadioChoice(K_TERMDEV_GROUP, 0,
                [] { return ToHandWrist(GLBL_WizWrites.CmdSetTerminalDeviceConfig, K_TD_IN_HAND); });
}

// Does its steps itself instead of using RadioChoice, because a warning has to be answered between
// marking the button and writing the setting.
void TFRM_CfgWizPg0600::OwnHandClick() {
    if (WizClickDebounce(K_WIZCLICK_MS) == 0) {
        // A click that came too soon may already have changed the button's look, so the group's
        // current choice is shown again and nothing is written.
        WizGroup(K_TERMDEV_GROUP).ReassertActiveBtn();
        return;
    }
    // A result of 0 ends the click here, before the question is asked and before any write.
    if (WizGroup(K_TERMDEV_GROUP).Set_ActiveBtnIdx(1) == 0) return;
    // The second button, Cancel, is the default, so pressing Enter without reading does not switch
    // power to the device.
    const int answer = AppMessageBox("To avoid permanent damage, make certain that there is NOT a Feelgrip "
                                     "Hand or DRX Hand connected before making this change.",
                                     "Do you want to continue ??", MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2);
    if (answer != IDOK) {
        AppMessageBox("No configuration change will be made!", "Operation was Cancelled!", MB_OK);
        // Cancelling always leaves the controller set for a device with its own controller.
        InHandClick();
        return;
    }
    SetPleaseWaitLabel(PleaseWait, 1);
    // Reached only after OK. A result of -2 requests a restart; with any other result the page is
    // shown anew, which brings the warning into line with the new setting.
    if (ToHandWrist(GLBL_WizWrites.CmdSetTerminalDeviceConfig, K_TD_OWN) == -2) {
        RequestWizardRestart();
        return;
    }
    FormShow();
}

void TFRM_CfgWizPg0600::StepNext() {
    WaitAndSwitchTo(FRM_CfgWizPg0700);
}

void TFRM_CfgWizPg0600::StepBack() {
    WaitAndSwitchTo(FRM_CfgWizPg0500);
}

// Passes no letter keys of its own, so the terminal device cannot be chosen by a single key here
// as the wrist can on page 0500.
void TFRM_CfgWizPg0600::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, "K9_Configuration_Wizard_Select_The_Type_of_Terminal_Device");
}

// ---------------------------------------------------------------------------------------------------------
// Page 0700

TFRM_CfgWizPg0700::TFRM_CfgWizPg0700(QWidget* parent) : TWizPage("FRM_CfgWizPg0700", parent) {
    // The demo mode is looked at once, when the page is built; changing it later does not alter
    // this title.
    setWindowTitle(GLBL_DemoMode == 1 ? "K9 Set Up Finished!                 Simulation"
                                      : "K9 Set Up Finished!");
    IMG_CfgWizPg7K9Setup = AddPicture("IMG_CfgWizPg7K9Setup", "WizK9SetupTitle.jpg", 16, 8, 760, 84);
    LBL_CfgWizPg7SetUpComplete = TitleFont(
        this, AddLabel("LBL_CfgWizPg7SetUpComplete", "Set Up Wizard Complete !", 24, 98, 740, 34), 26);
    LBL_CfgWizPg7FurtherChanges =
        AddLabel("LBL_CfgWizPg7FurtherChanges",
                 "To make further Set Up changes, go back or go to the Set Up Summary.", 24, 136, 740, 22);
    LBL_CfgWizPg7ToContinue = AddLabel("LBL_CfgWizPg7ToContinue",
                                       "To adjust the Arm, go to the Hand or Elbow Menu.", 24, 158, 740, 22);
    for (QLabel* label : {LBL_CfgWizPg7FurtherChanges, LBL_CfgWizPg7ToContinue})
        label->setFont(PageFont(15, false));
    LBL_CfgWizPg0700Choices =
        TitleFont(this, AddLabel("LBL_CfgWizPg0700Choices", "Choices: ", 24, 188, 100, 22), 15);
    // Taller than the block on the other two pages (128 against 96 and 112), since the list of
    // choices is longest at the end of the wizard.
    LBL_CfgWizPg7PriorSelections = PriorSelections(this, "LBL_CfgWizPg7PriorSelections", 124, 190, 644, 128);

    AddMainMenuPictures(&IMG_CfgWizPg0700HWMainMenu, "IMG_CfgWizPg0700HWMainMenu",
                        &IMG_CfgWizPg0700ElbowMainMenu, "IMG_CfgWizPg0700ElbowMainMenu", 326);

    AddStepButtons(&IMG_CfgWizPg7Back, "IMG_CfgWizPg7Back", &IMG_CfgWizPg7Restart, "IMG_CfgWizPg7Restart",
                   &IMG_CfgWizPg7Summary, "IMG_CfgWizPg7Summary", &IMG_CfgWizPg7Next, "IMG_CfgWizPg7Next",
                   &LBL_CfgWizPg0700PleaseWait, "LBL_CfgWizPg0700PleaseWait", 452);
}

bool TFRM_CfgWizPg0700::ShowState() {
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    // The && keeps ShowPriorChoices from running on states that were not read. This page has no
    // radio buttons to set, so printing the choices is all its showing does.
    return ReadWizBothStates(&hand, &elbow) == 1 &&
           ShowPriorChoices(700, LBL_CfgWizPg7PriorSelections, hand, elbow);
}

void TFRM_CfgWizPg0700::StepNext() {
    // A plain switch: the summary's Back leads here unless a jump is remembered.
    WaitAndSwitchTo(FRM_CfgWizSummary);
}

void TFRM_CfgWizPg0700::StepBack() {
    WaitAndSwitchTo(FRM_CfgWizPg0600);
}

// E and H leave the wizard for the elbow or the hand/wrist controller. S goes through
// JumpToSummary and not through the plain switch in StepNext, which matters for where the
// summary's Back leads.
void TFRM_CfgWizPg0700::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, "K9_Configuration_Wizard_Set_Up_Wizard_Complete_Summary_Screen",
                {{'E', [this] { LeaveForController(K_ELBOW_CONTROLLER); }},
                 {'H', [this] { LeaveForController(K_HAND_WRIST_CONTROLLER); }},
                 {'S', [this] { JumpToSummary(); }}});
}
