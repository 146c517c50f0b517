/*
 * Offers the choice of control system that opens the wizard. Showing the page drops the current
 * link, so that whatever is chosen next starts from a closed port. Radio buttons and letter keys
 * both just set the active index of one radio group, and Next reads that index. Two of the systems
 * go to the main screen with a code left for the navigator, while the third goes through the
 * Connecting page, which registers itself with the navigator. Quit is also left to the navigator's
 * next step.
 */
#include "wizard/CSRC_CfgWizPg0100.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "storage/CSRC_TaggedValues.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_CfgWizNavigator.h"

namespace {

constexpr int K_SYSTEM_GROUP = 1;
// These are positions in the radio group and must keep the order of the `radios` array in the
// constructor, which binds button i to index i.
constexpr int K_CHOICE_CORLAN = 0;
constexpr int K_CHOICE_OSTREL_ARM = 1;
constexpr int K_CHOICE_VANTOR_ARM = 2;
constexpr uint32_t K_PORT_CLOSE_PAUSE_MS = 100;

} // namespace

// Depends on GLBL_DemoMode, so the demo argument has to be checked before this is called.
std::string WizWelcomeCaption() {
    if (GLBL_DemoMode == 1)
        return std::string("Verrant User Interface                Simulation                ") +
               K_PROGRAM_VERSION_TEXT;
    return std::string("Verrant User Interface     ") + K_PROGRAM_VERSION_TEXT;
}

TFRM_CfgWizPg0100::TFRM_CfgWizPg0100(QWidget* parent) : TWizPage("FRM_CfgWizPg0100", parent) {
    // Demo mode is known before the first window shows.
    CheckDemoCmdLineArg();
    setWindowTitle(QString::fromStdString(WizWelcomeCaption()));

    IMG_CfgWizPg1VerrantLogo = AddPicture("IMG_CfgWizPg1VerrantLogo", "WizLogo.jpg", 28, 24, 200, 120);
    LBL_CfgWizWelcome = AddLabel("LBL_CfgWizWelcome", "Welcome to the User Interface", 252, 48, 520, 40);
    LBL_CfgWizWelcome->setFont(PageFont(30, true));
    SimulationLabel = AddLabel("SimulationLabel", "Simulation", 252, 96, 200, 30);
    SimulationLabel->setFont(PageFont(22, true));
    QPalette red = SimulationLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    SimulationLabel->setPalette(red);
    // Stays hidden unless FormShow finds demo mode on.
    SimulationLabel->hide();

    LBL_WhichDevicePrompt1 =
        AddLabel("LBL_WhichDevicePrompt1", "Which device are you setting up?", 160, 200, 520, 32);
    LBL_WhichDevicePrompt1->setFont(PageFont(22, true));
    RBTN_CfgWizPg1Corlan = AddRadio("RBTN_CfgWizPg1Corlan", "Corlan 2", 240, 256, 320, 32);
    RBTN_CfgWizPg1OstrelArm = AddRadio("RBTN_CfgWizPg1OstrelArm", "Ostrel Arm 3", 240, 304, 320, 32);
    RBTN_CfgWizPg1VantorArm = AddRadio("RBTN_CfgWizPg1VantorArm", "Vantor Arm", 240, 352, 320, 32);
    // The order fixes the index that Next and the letter keys use: Corlan 0, Ostrel Arm 1, Vantor
    // Arm 2.
    TWizRadioButton* const radios[3] = {RBTN_CfgWizPg1Corlan, RBTN_CfgWizPg1OstrelArm,
                                        RBTN_CfgWizPg1VantorArm};
    for (int i = 0; i < 3; ++i) {
        TWizRadioButton* radio = radios[i];
        radio->setFont(PageFont(20, false));
        // Nothing is written on this page, and its choice needs no debounce.
        BindRadio(radio, K_SYSTEM_GROUP, [i] { WizGroup(K_SYSTEM_GROUP).Set_ActiveBtnIdx(i); });
    }

    IMG_CfgWizPg1Quit = AddPicture("IMG_CfgWizPg1Quit", "WizQuit.jpg", 40, 500, 120, 44);
    IMG_CfgWizPg1Next = AddPicture("IMG_CfgWizPg1Next", "WizNext.jpg", 632, 500, 120, 44);
    connect(IMG_CfgWizPg1Quit, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizPg1QuitClick(); });
    connect(IMG_CfgWizPg1Next, &TWizClickLabel::clicked, this, [this] { IMG_CfgWizPg1NextClick(); });
}

// Runs on every return to this page as well as the first showing. The group's choice is reasserted
// and not cleared, so an earlier selection can stand.
void TFRM_CfgWizPg0100::FormShow() {
    GLBL_KeyPollForm = this;
    SelectReplyStream(1, K_NO_VALUE);
    AttachWizRadioButtons();
    if (GLBL_DemoMode == 1) SimulationLabel->show();
    // Back here the controllers are connected and identified afresh.
    CommPortClose(GLBL_CommPortIdx);
    // Leaves the closed port 100 ms before anything else happens; the wait comes after the close
    // and before the next connection can open it.
    SysSleepMs(K_PORT_CLOSE_PAUSE_MS);
    // Without this, program ids read from the previous controllers could be taken for those of the
    // next.
    ResetProgramIdCache();
    WizGroup(K_SYSTEM_GROUP).ReassertActiveBtn();
}

// Return does the same as Next, and the letters move the selection without leaving the page.
void TFRM_CfgWizPg0100::FormKeyDown(int virtualKey, int shiftState) {
    if (!WizKeyMayAct(virtualKey, false)) return;
    switch (virtualKey) {
        case VK_RETURN:
            IMG_CfgWizPg1NextClick();
            break;
        case VK_F1:
            OpenScreenHelpTopic(K_CTRL_SYSTEM_VANTOR_ARM, "Vantor_Arm_Introduction");
            break;
        // Virtual key codes of letters equal their capitals, so this matches with or without
        // Shift.
        case 'C':
            WizGroup(K_SYSTEM_GROUP).Set_ActiveBtnIdx(K_CHOICE_CORLAN);
            break;
        case 'O':
            WizGroup(K_SYSTEM_GROUP).Set_ActiveBtnIdx(K_CHOICE_OSTREL_ARM);
            break;
        case 'V':
            WizGroup(K_SYSTEM_GROUP).Set_ActiveBtnIdx(K_CHOICE_VANTOR_ARM);
            break;
        default:
            break;
    }
}

// With no system selected the index matches no case and the page stays as it is.
void TFRM_CfgWizPg0100::IMG_CfgWizPg1NextClick() {
    switch (WizGroup(K_SYSTEM_GROUP).GetActiveBtnIdx()) {
        case K_CHOICE_CORLAN:
            SwitchWizardPage(this, FindWizWindow("FRM_MainScreen"));
            // The code is passed twice: first to be stored as GLBL_ControlSystem, then as the
            // pending action that the navigator's next step returns to the scheduler.
            RunCfgWizardNavigator(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2);
            break;
        case K_CHOICE_OSTREL_ARM:
            // No navigator call is needed here: the Connecting page's FormShow makes its own. The
            // two globals can follow the switch because the attempt runs on later navigator steps.
            SwitchWizardPage(this, FRM_CfgWizConnecting);
            GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
            GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
            break;
        case K_CHOICE_VANTOR_ARM:
            SwitchWizardPage(this, FindWizWindow("FRM_MainScreen"));
            RunCfgWizardNavigator(K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER,
                                  K_CTRL_SYSTEM_VANTOR_ARM);
            break;
        default:
            break;
    }
}

// Records the end as pending; the navigator's next step calls RequestProgramShutDown, unless an
// exit was already requested.
void TFRM_CfgWizPg0100::IMG_CfgWizPg1QuitClick() {
    RunCfgWizardNavigator(K_END_PROGRAM, 0, 0);
}
