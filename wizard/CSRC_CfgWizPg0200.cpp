/*
 * Builds the wizard page that follows the first window, checks both controllers each time the page
 * is shown, and sends the user on by button, picture or key. The four choices share one radio
 * group, and the index recorded there decides where StepNext goes; the letter keys act at once,
 * without waiting for Next. FormShow must find first the hand controller and then the elbow
 * controller recognized and in a valid control mode before it finishes the page. A failure ends
 * the showing early, with a request either to shut the program down or to restart the wizard.
 */
#include "wizard/CSRC_CfgWizPg0200.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_CtrlModeValidity.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_CfgWizPg0100.h"

namespace {

constexpr int K_CHOICE_GROUP = 3;
// These values are positions in the group and must follow the order of the radios array in the
// constructor: the summary button stands third there, so its value is 2.
constexpr int K_CHOICE_HAND = 0;
constexpr int K_CHOICE_ELBOW = 1;
constexpr int K_CHOICE_SUMMARY = 2;
constexpr int K_CHOICE_SETUP_WIZARD = 3;

// Makes the controller active and identifies it; false after the fatal message and the stop request.
bool IdentifyController(int controller, const char* fatalText) {
    // The selection must come first, because EstablishDeviceCapabilities takes no controller
    // argument and works on the active one. Only a result of 1 counts as identified.
    GLBL_LinkCalls.SelectActiveController(controller, K_LINK_THOROUGH);
    if (EstablishDeviceCapabilities() == 1) return true;
    ShowFatalErrorMessage(fatalText);
    RequestProgramShutDown(0);
    return false;
}

} // namespace

TFRM_CfgWizPg0200::TFRM_CfgWizPg0200(QWidget* parent) : TWizPage("FRM_CfgWizPg0200", parent) {
    setWindowTitle(QString::fromStdString(WizWelcomeCaption()));

    IMG_CfgWizPg2K9SetupTitle =
        AddPicture("IMG_CfgWizPg2K9SetupTitle", "WizK9SetupTitle.jpg", 16, 12, 760, 84);
    Label1 = AddLabel("Label1", "Select One... Then Click \"Next\" :", 72, 116, 500, 30);
    Label1->setFont(PageFont(22, true));

    // The two roads to the controller screens are taken through the pictures and the keys only.
    RBTN_CfgWizPg2UseExistingSetFromArm =
        AddRadio("RBTN_CfgWizPg2UseExistingSetFromArm", "Use existing set up - go to Hand adjustments", 96,
                 160, 420, 26);
    RBTN_CfgWizPg2UseExistingSetElbow =
        AddRadio("RBTN_CfgWizPg2UseExistingSetElbow", "Use existing set up - go to Elbow adjustments", 96,
                 190, 420, 26);
    // Even hidden, the two buttons keep positions 0 and 1 in the group, so the summary stays at 2
    // and the set-up wizard at 3, as StepNext expects.
    RBTN_CfgWizPg2UseExistingSetFromArm->hide();
    RBTN_CfgWizPg2UseExistingSetElbow->hide();

    RBTN_CfgWizPg2GoDirectToSummary =
        AddRadio("RBTN_CfgWizPg2GoDirectToSummary", "To: Set Up Summary screen", 96, 168, 420, 28);
    LBL_CfgWizPg2Recommendation =
        AddClickLabel("LBL_CfgWizPg2Recommendation", "(recommended for advanced users)", 124, 198, 440, 22);
    RBTN_CfgWizPg2GoToSetupWiz =
        AddRadio("RBTN_CfgWizPg2GoToSetupWiz", "To: Set Up Wizard", 96, 240, 420, 28);
    LBL_CfgWizPg2Parenthetical =
        AddClickLabel("LBL_CfgWizPg2Parenthetical", "(Takes you step-by-step through the set up process.)",
                      124, 270, 500, 22);
    TWizRadioButton* const radios[4] = {RBTN_CfgWizPg2UseExistingSetFromArm,
                                        RBTN_CfgWizPg2UseExistingSetElbow, RBTN_CfgWizPg2GoDirectToSummary,
                                        RBTN_CfgWizPg2GoToSetupWiz};
    for (int i = 0; i < 4; ++i) {
        radios[i]->setFont(PageFont(19, true));
        // The index is captured by value, since the handler runs long after the loop variable is
        // gone.
        BindRadio(radios[i], K_CHOICE_GROUP, [this, i] { RadioChoice(K_CHOICE_GROUP, i); });
    }
    LBL_CfgWizPg2Recommendation->setFont(PageFont(15, false));
    LBL_CfgWizPg2Parenthetical->setFont(PageFont(15, false));
    // A click on the explanatory text counts as a click on the button it belongs to.
    connect(LBL_CfgWizPg2Recommendation, &TWizClickLabel::clicked, this,
            [this] { RadioChoice(K_CHOICE_GROUP, K_CHOICE_SUMMARY); });
    connect(LBL_CfgWizPg2Parenthetical, &TWizClickLabel::clicked, this,
            [this] { RadioChoice(K_CHOICE_GROUP, K_CHOICE_SETUP_WIZARD); });

    AddMainMenuPictures(&IMG_CfgWizSummaryHWMainMenu, "IMG_CfgWizSummaryHWMainMenu",
                        &IMG_CfgWizPg0200ElbowMainMenu, "IMG_CfgWizPg0200ElbowMainMenu", 318);

    IMG_CfgWizPg2Back = AddPicture("IMG_CfgWizPg2Back", "WizBack.jpg", 40, 500, 120, 44);
    IMG_CfgWizPg2Restart = AddPicture("IMG_CfgWizPg2Restart", "WizRestart.jpg", 336, 500, 120, 44);
    IMG_CfgWizPg2Next = AddPicture("IMG_CfgWizPg2Next", "WizNext.jpg", 632, 500, 120, 44);
    connect(IMG_CfgWizPg2Next, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizPg2NextClick(); });
    connect(IMG_CfgWizPg2Back, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizPg2BackClick(); });
    // Restart shares Back's handler because the page before this one is already the wizard's
    // first.
    connect(IMG_CfgWizPg2Restart, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizPg2BackClick(); });

    LBL_CfgWizPg0200PleaseWait = AddPleaseWaitLabel("LBL_CfgWizPg0200PleaseWait", 316, 448);
}

// The checks run in a fixed order, and each failure returns before ShowingEpilogue, so the steps
// after it never touch a controller that was not accepted.
void TFRM_CfgWizPg0200::FormShow() {
    ShowingPrologue();
    SetPleaseWaitLabel(PleaseWait, 0);
    WizClickDebounce(K_WIZCLICK_MS);
    if (!IdentifyController(K_HAND_WRIST_CONTROLLER, "Hand controller firmware version is not recognized!"))
        return;
    // This runs between the two selections, so that the hand controller is judged while it is
    // still the active one. Any result but 1 restarts the wizard.
    if (EnforceControlModeValidity(1) != 1) {
        RequestWizardRestart();
        return;
    }
    if (!IdentifyController(K_ELBOW_CONTROLLER, "Elbow controller firmware version is not recognized!"))
        return;
    if (EnforceControlModeValidity(1) != 1) {
        RequestWizardRestart();
        return;
    }
    WizGroup(K_CHOICE_GROUP).ReassertActiveBtn();
    ShowingEpilogue();
}

void TFRM_CfgWizPg0200::StepNext() {
    switch (WizGroup(K_CHOICE_GROUP).GetActiveBtnIdx()) {
        case K_CHOICE_HAND:
            LeaveForController(K_HAND_WRIST_CONTROLLER);
            break;
        case K_CHOICE_ELBOW:
            LeaveForController(K_ELBOW_CONTROLLER);
            break;
        case K_CHOICE_SUMMARY:
            JumpToSummary();
            break;
        case K_CHOICE_SETUP_WIZARD:
            GoToSetupWizard();
            break;
        // An index outside the four choices, such as when no button has been chosen, leaves the
        // user on this page.
        default:
            break;
    }
}

void TFRM_CfgWizPg0200::GoToSetupWizard() {
    // The label goes on before the switch, and FormShow turns it off again when the user comes
    // back to this page.
    SetPleaseWaitLabel(PleaseWait, 1);
    SwitchWizardPage(this, FRM_CfgWizPg0300);
}

void TFRM_CfgWizPg0200::IMG_CfgWizPg2NextClick() {
    // A zero from the debounce means that the click came too soon, and it is dropped.
    if (WizClickDebounce(K_WIZCLICK_MS) != 0) StepNext();
}

void TFRM_CfgWizPg0200::IMG_CfgWizPg2BackClick() {
    if (WizClickDebounce(K_WIZCLICK_MS) != 0) SwitchWizardPage(this, FRM_CfgWizPg0100);
}

// E and H leave for a controller's screens without touching the recorded choice. S and W first
// make their button the active one, so that the group agrees with the road taken, and then go on
// without a press of Next.
void TFRM_CfgWizPg0200::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, "K9_Configuration_Wizard_Introduction",
                {{'E', [this] { LeaveForController(K_ELBOW_CONTROLLER); }},
                 {'H', [this] { LeaveForController(K_HAND_WRIST_CONTROLLER); }},
                 {'S',
                  [this] {
                      WizGroup(K_CHOICE_GROUP).Set_ActiveBtnIdx(K_CHOICE_SUMMARY);
                      JumpToSummary();
                  }},
                 {'W', [this] {
                      WizGroup(K_CHOICE_GROUP).Set_ActiveBtnIdx(K_CHOICE_SETUP_WIZARD);
                      GoToSetupWizard();
                  }}});
}
