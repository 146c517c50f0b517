/*
 * Holds what the wizard pages share: reading both controllers into state structures, turning these
 * into text, the radio button groups, the click debounce and the page base class. A page that is
 * shown runs FormShow, which reads the controllers and fills the controls; a radio click writes to
 * a controller and then runs FormShow again. Failures do not unwind anything: they record a
 * restart request in GLBL_NavRequest and return -2 or false, and the caller has to stop there. The
 * groups, the debounce clock, the summary's caller and the flags are file-wide state, so they are
 * common to all pages.
 */
#include "wizard/CSRC_WizCommon.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_ScreenStates.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_WizPictures.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <array>
#include <utility>
#include <memory>
#include <vector>

TWizPage* FRM_CfgWizPg0100 = nullptr;
TWizPage* FRM_CfgWizPg0200 = nullptr;
TWizPage* FRM_CfgWizPg0300 = nullptr;
TWizPage* FRM_CfgWizPg0400 = nullptr;
TWizPage* FRM_CfgWizPg0420 = nullptr;
TWizPage* FRM_CfgWizPg0500 = nullptr;
TWizPage* FRM_CfgWizPg0600 = nullptr;
TWizPage* FRM_CfgWizPg0700 = nullptr;
TWizPage* FRM_CfgWizSummary = nullptr;
TFRM_CfgWizConnecting* FRM_CfgWizConnecting = nullptr;

// The entries are matched to the fields of WIZ_WRITE_CALLS by position alone. Two functions with
// the same signature could be swapped without any complaint from the compiler, so keep this order
// in step with the structure.
WIZ_WRITE_CALLS WizLinkWrites() {
    return {CmdSetSequentialOrSimultaneous, CmdK9HW_SetSeqModeInputConfig, SetElbowInputType,
            SetElbowInputChannels,          SetElbowControlMethod,         SetHandInputType,
            SetHandInputChannels,           SetHandControlMethod,          SetWristControlEnabled,
            CmdSetWristMotorControlScheme,  CmdSetTerminalDeviceConfig,    GetTermDevStatusLegacy};
}
// The matching code below writes through this table but reads by direct calls. The table is not
// constant, so its entries can be replaced at run time.
WIZ_WRITE_CALLS GLBL_WizWrites = WizLinkWrites();

namespace {

constexpr int K_REG_MODE = 130;
constexpr int K_WIZ_FLAG_COUNT = 16;
const char* const K_COMMS_CAPTION = "Communications Error...";
const char* const K_COMMS_PROBLEM = " Communications Problem...\n";
const char* const K_SIMULATION_SUFFIX = "        Simulation";

// The groups' buttons: the page that holds them and their names by index, and the initial index.
struct GROUP_ROW {
    // In each row the capacity equals the number of button names; change both together. A name's
    // position in the list is the button's index in its group.
    int capacity;
    const char* page;
    std::vector<const char*> buttons;
    int initial;
};
// Group numbers are row positions counted from 1, so the third row is group 3, and inserting a row
// renumbers all that follow. The table is a local static because MakeGroups needs it while
// file-level variables are still being initialised.
const std::array<GROUP_ROW, K_WIZ_GROUP_COUNT>& GroupRows() {
    static const std::array<GROUP_ROW, K_WIZ_GROUP_COUNT> rows = {{
        {3,
         "FRM_CfgWizPg0100",
         {"RBTN_CfgWizPg1Corlan", "RBTN_CfgWizPg1OstrelArm", "RBTN_CfgWizPg1VantorArm"},
         0},
        {16,
         "FRM_CfgWizConnecting",
         {"RBTN_CfgWizConnectCOM1", "RBTN_CfgWizConnectCOM2", "RBTN_CfgWizConnectCOM3",
          "RBTN_CfgWizConnectCOM4", "RBTN_CfgWizConnectCOM5", "RBTN_CfgWizConnectCOM6",
          "RBTN_CfgWizConnectCOM7", "RBTN_CfgWizConnectCOM8", "RBTN_CfgWizConnectCOM9",
          "RBTN_CfgWizConnectCOM10", "RBTN_CfgWizConnectCOM11", "RBTN_CfgWizConnectCOM12",
          "RBTN_CfgWizConnectCOM13", "RBTN_CfgWizConnectCOM14", "RBTN_CfgWizConnectCOM15",
          "RBTN_CfgWizConnectCOM16"},
         0},
        {4,
         "FRM_CfgWizPg0200",
         {"RBTN_CfgWizPg2UseExistingSetFromArm", "RBTN_CfgWizPg2UseExistingSetElbow",
          "RBTN_CfgWizPg2GoDirectToSummary", "RBTN_CfgWizPg2GoToSetupWiz"},
         3},
        {2, "FRM_CfgWizPg0300", {"RBTN_CfgWizPg3Sequential", "RBTN_CfgWizPg3Simultaneous"}, 0},
        {2, "FRM_CfgWizPg0300", {"RBTN_SequentialSameInputs", "RBTN_SequentialSeparateInputs"}, 0},
        {3,
         "FRM_CfgWizPg0400",
         {"RBTN_CfgWizPg4_AC_Input", "RBTN_CfgWizPg4_DC_Input", "RBTN_CfgWizPg4_Filtered_Input"},
         0},
        {2, "FRM_CfgWizPg0400", {"RBTN_CfgWizPg0400_SingleChannel", "RBTN_CfgWizPg0400_DualChannel"}, 0},
        {2, "FRM_CfgWizPg0400", {"RBTN_CfgWizPg0400_FirstOver", "RBTN_CfgWizPg0400_Differential"}, 1},
        {2,
         "FRM_CfgWizPg0400",
         {"RBTN_CfgWizPg0400_ElbowFirstOver", "RBTN_CfgWizPg0400_ElbowDifferential"},
         1},
        {3,
         "FRM_CfgWizPg0420",
         {"RBTN_CfgWizPg0420_AC_Input", "RBTN_CfgWizPg0420_DC_Input", "RBTN_CfgWizPg0420_Filtered_Input"},
         0},
        {2, "FRM_CfgWizPg0420", {"RBTN_CfgWizPg0420_SingleChannel", "RBTN_CfgWizPg0420_DualChannel"}, 0},
        {2, "FRM_CfgWizPg0420", {"RBTN_CfgWizPg0420_FirstOver", "RBTN_CfgWizPg0420_Differential"}, 1},
        {2, "FRM_CfgWizPg0500", {"RBTN_CfgWizPg5UsingWristYes", "RBTN_CfgWizPg5UsingWristNo"}, 0},
        {2, "FRM_CfgWizPg0500", {"RBTN_WristCtrlVersionAMyo", "RBTN_WristCtrlVersionBSwitch"}, 0},
        {2, "FRM_CfgWizPg0600", {"RBTN_CfgWizPg0600FeelgripHand", "RBTN_CfgWizPg0600OstrelHand"}, 0},
    }};
    return rows;
}

std::vector<std::unique_ptr<TTRadioBtnManager>> MakeGroups() {
    std::vector<std::unique_ptr<TTRadioBtnManager>> groups;
    for (const GROUP_ROW& row : GroupRows())
        groups.push_back(std::make_unique<TTRadioBtnManager>(row.capacity));
    return groups;
}

// Built before any window exists, with the capacities of the table.
std::vector<std::unique_ptr<TTRadioBtnManager>> gGroups = MakeGroups();
bool gAttachPending = true;

// The stamp is the tick count of the last restart; the elapsed time is what the last
// K_WIZCLICK_TICK call measured from it. Asking whether a click may act does not measure anew.
uint32_t gDebounceStamp = 0;
int gDebounceElapsed = 0;

// A QPointer becomes null when its widget is deleted, so the way back from the summary cannot
// follow a pointer to a deleted page.
QPointer<QWidget> gSummaryCaller;
std::array<int, K_WIZ_FLAG_COUNT> gWizFlags{};

// Zero is a valid reading, for example sequential mode or input type 0; only negative results
// count as failures.
bool Failed(int value) {
    return value < 0;
}

std::string WithDemoSuffix(const char* text) {
    std::string caption = text;
    if (GLBL_DemoMode == 1) caption += K_SIMULATION_SUFFIX;
    return caption;
}

// 1 when the controller is (or was made) the active one.
bool MakeActive(int controller) {
    // A controller that is already active is not selected again, and of the selection results only
    // 1 counts as success.
    if (GLBL_ActiveController == controller) return true;
    return GLBL_LinkCalls.SelectActiveController(controller, K_LINK_THOROUGH) == 1;
}

// The input texts: [mode][input type] = {plural, single}.
struct INPUT_TEXTS {
    const char* plural;
    const char* single;
};
// The first index comes from InputMode: row 0 says "Input" because it speaks for elbow and hand
// together, row 1 says "Elbow Input" because the hand has its own line from K_HAND_INPUT.
const INPUT_TEXTS K_ELBOW_INPUT[2][3] = {
    {{"      Input - \"Alternate\" input devices (Linear Pot, etc.)\n",
      "      Input - \"Alternate\" input device (Linear Pot, etc.\n"},
     {"      Input - Ostrel Arm Preamps (Original Blue)\n",
      "      Input - Ostrel Arm Preamp (Original Blue)\n"},
     {"      Input - Quorra Preamps (Filtered Electrodes)\n",
      "      Input - Quorra Preamps (Filtered Electrodes)\n"}},
    {{"      Elbow Input - \"Alternate\" input devices.\n",
      "      Elbow Input - \"Alternate\" input device.\n"},
     {"      Elbow Input - Ostrel Arm Preamps (Original Blue)\n",
      "      Elbow Input - Ostrel Arm Preamp (Original Blue)\n"},
     {"      Elbow Input - Quorra Preamps (Filtered Electrodes)\n",
      "      Elbow Input - Quorra Preamps (Filtered Electrode)\n"}},
};
const INPUT_TEXTS K_HAND_INPUT[3] = {
    {"      Hand Input - \"Alternate\" input devices\n", "      Hand Input - \"Alternate\" input device\n"},
    {"      Hand Input - Ostrel Arm Preamps (Original Blue)\n",
     "      Hand Input - Ostrel Arm Preamp (Original Blue)\n"},
    {"      Hand Input - Quorra Preamps (Filtered Electrodes)\n",
     "      Hand Input - Quorra Preamps (Filtered Electrode)\n"},
};

// 1 for separate (or simultaneous) inputs, 0 for sequential control with common inputs, -1 otherwise.
int InputMode(int seqSim, int separate) {
    // For simultaneous control the second argument does not matter: (1, 0) and (1, 1) both give 1.
    if (seqSim == 1) return 1;
    if (seqSim == 0) return separate == 1 ? 1 : 0;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Groups

TTRadioBtnManager& WizGroup(int n) {
    // Groups count from 1. Number 0 turns into a huge index, for which at() throws instead of
    // reading outside the vector. The reference is valid only until ReleaseWizRadioGroups replaces
    // the managers, so fetch it anew for each use.
    return *gGroups.at(size_t(n - 1));
}

// Runs once per set of windows and returns 0 on later calls. The pending flag is cleared before
// the pages are looked up, so a page that is absent at this moment is not tried again until
// ReleaseWizRadioGroups sets the flag; call this after the windows have been created.
int AttachWizRadioButtons() {
    if (!gAttachPending) return 0;
    gAttachPending = false;
    for (int n = 1; n <= K_WIZ_GROUP_COUNT; ++n) {
        const GROUP_ROW& row = GroupRows()[size_t(n - 1)];
        QWidget* page = FindWizWindow(row.page);
        if (!page) continue;
        std::vector<QRadioButton*> buttons;
        for (const char* name : row.buttons)
            if (auto* button = page->findChild<QRadioButton*>(QString::fromLatin1(name)))
                buttons.push_back(button);
        // A page still to be built has no buttons yet; its group stays empty.
        if (buttons.size() != row.buttons.size()) continue;
        for (size_t i = 0; i < buttons.size(); ++i)
            WizGroup(n).AttachIndexedRadioBtn(buttons[i], int(i));
        // Group 14 is the pair of wrist control version buttons on page 0500; both are enabled
        // before the initial choice is marked.
        if (n == 14)
            for (QRadioButton* button : buttons)
                button->setEnabled(true);
        // The initial index is a position in the row's name list: group 3 starts with 3, which is
        // RBTN_CfgWizPg2GoToSetupWiz.
        WizGroup(n).SetBtnIdxQuietly(row.initial);
    }
    return 1;
}

// Replaces the managers instead of detaching button by button. The new ones are empty, so the
// pending flag must be set as well, or the next set of windows would keep unattached buttons.
void ReleaseWizRadioGroups() {
    gGroups = MakeGroups();
    gAttachPending = true;
    gSummaryCaller = nullptr;
}

// Goes further than ReleaseWizRadioGroups, which leaves the debounce clock and the flags as they
// are when windows are deleted.
void WizCommonResetState() {
    ReleaseWizRadioGroups();
    gDebounceStamp = 0;
    gDebounceElapsed = 0;
    gWizFlags = {};
}

// ---------------------------------------------------------------------------------------------------------
// Debounce, page switches and flags

int WizClickDebounce(int code) {
    const uint32_t now = GetMsTickCount();
    if (code == K_WIZCLICK_TICK) {
        // The clock restarts at 0x20000000: a stamp ahead of it is taken as now.
        if (now < gDebounceStamp) {
            gDebounceStamp = now;
            gDebounceElapsed = 0;
        } else {
            gDebounceElapsed = int(now - gDebounceStamp);
        }
        return gDebounceElapsed;
    }
    if (code == K_WIZCLICK_RESTART) {
        gDebounceStamp = now;
        gDebounceElapsed = 0;
        return 0;
    }
    if (code > 0) {
        // A refused click restarts the wait, so rapid clicking keeps being refused until there is
        // a pause of the full length.
        if (code > gDebounceElapsed) {
            gDebounceStamp = now;
            gDebounceElapsed = 0;
            return 0;
        }
        // Acceptance does not move the stamp, so it starts no new wait by itself. That happens in
        // ShowingEpilogue, once the next page has been filled.
        gDebounceElapsed = code;
        return code;
    }
    return gDebounceElapsed;
}

// The target is shown before the old page is hidden, so the old one stays visible with its wait
// label while the target's FormShow reads the controllers. The target then takes over the old
// position, which makes the pages look like one window. A null target only hides the old page, and
// switching a page to itself does not hide it.
void SwitchWizardPage(QWidget* from, QWidget* to) {
    if (to) {
        to->show();
        if (from) to->move(from->pos());
    }
    if (from && from != to) from->hide();
}

// Going to the summary records the calling page; coming back uses that record. Any other code does
// nothing.
void SwitchWizSummary(int code, QWidget* page) {
    QWidget* summary = FRM_CfgWizSummary;
    if (code == K_WIZ_TO_SUMMARY) {
        gSummaryCaller = page;
        if (summary) summary->show();
        if (page) {
            page->hide();
            if (summary) summary->move(page->pos());
        }
    } else if (code == K_WIZ_FROM_SUMMARY) {
        QWidget* back = gSummaryCaller ? gSummaryCaller.data() : static_cast<QWidget*>(FRM_CfgWizPg0700);
        // A recorded caller serves for one return: coming back a second time without a new entry
        // leads to page 0700.
        gSummaryCaller = nullptr;
        if (back) {
            back->show();
            if (summary) back->move(summary->pos());
        }
        if (summary && summary != back) summary->hide();
    }
}

// Valid indexes run from 0 to 15. K_NO_VALUE answers a bad index or code, so a flag that was set
// to K_NO_VALUE looks the same as an error to the reader.
int SetOrGetWizFlag(int index, int code, int value) {
    if (index < 0 || index >= K_WIZ_FLAG_COUNT) return K_NO_VALUE;
    if (code == K_WIZFLAG_GET) return gWizFlags[size_t(index)];
    if (code == K_WIZFLAG_SET) {
        gWizFlags[size_t(index)] = value;
        return value;
    }
    return K_NO_VALUE;
}

// Only records the request; no page changes here and the calling code runs on, so it must return
// by itself.
void RequestWizardRestart() {
    GLBL_NavRequest = K_NAV_RESTART_WIZARD;
}

// The request is made only after the message box call has returned.
void WizCommsFailure(const char* text) {
    AppMessageBox(text, K_COMMS_CAPTION, MB_OK);
    RequestWizardRestart();
}

// Skips pages that have not been created and pages that have no wait label.
void HideAllWizPleaseWaitLabels() {
    for (TWizPage* page : {FRM_CfgWizPg0200, FRM_CfgWizPg0300, FRM_CfgWizPg0400, FRM_CfgWizPg0420,
                           FRM_CfgWizPg0500, FRM_CfgWizPg0600, FRM_CfgWizPg0700, FRM_CfgWizSummary})
        if (page && page->PleaseWait) SetPleaseWaitLabel(page->PleaseWait, 0);
}

// Also finds windows for which this code has no pointer, such as FRM_MainScreen, and it finds
// hidden ones too. The object name given in the window's constructor is the key, so renaming a
// window there breaks the lookup.
QWidget* FindWizWindow(const char* name) {
    if (!name || !QApplication::instance()) return nullptr;
    const QString wanted = QString::fromLatin1(name);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == wanted) return window;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Reading the controllers

int ReadWizHandWristState(WIZ_HW_STATE* state) {
    if (!state) return -2;
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) {
        WizCommsFailure("(W) Cannot access the K9 Hand/Wrist controller!");
        return -2;
    }
    WIZ_HW_STATE s;
    s.termDevHwType = GLBL_HandDevCaps.TD_InterfaceHardwareType;
    s.seqSim = GetSeqOrSimMode();
    s.separate = GetInputsAreSeparate();
    s.inputType = GetControlInputType(K_HAND_WRIST_CONTROLLER);
    s.channels = GetInputChannelCount(K_HAND_WRIST_CONTROLLER);
    const int status = GetTermDevStatusLegacy();
    // One register read serves both wrist questions below. If it fails, they get -2 without being
    // asked, and the common check afterwards catches it.
    const int mode = ReadRegister(K_REG_MODE, 300, 5, 1, -1, 1000, 0);
    s.wristAvailable = mode < 0 ? -2 : GetWristAvailability(mode);
    s.wristEnabled = mode < 0 ? -2 : IsWristControlEnabled(mode);
    s.wristScheme = GetWristControlScheme();
    // All values are checked together, so several failed reads still lead to a single message. The
    // mode value must also lie within 0 to 255.
    if (Failed(s.seqSim) || Failed(s.separate) || Failed(s.inputType) || Failed(s.channels) ||
        Failed(status) || mode < 0 || mode > 255 || Failed(s.wristAvailable) || Failed(s.wristEnabled) ||
        Failed(s.wristScheme)) {
        WizCommsFailure("(T) Cannot access the K9 Hand/Wrist controller!");
        return -2;
    }
    // First-over or differential is a question for two channels only. With one channel the field
    // keeps its default, and DescribeWizCtrlMethod does not look at it.
    if (s.channels == 2) {
        s.firstOver = IsFirstOverMode(K_HAND_WRIST_CONTROLLER);
        if (Failed(s.firstOver)) {
            WizCommsFailure("(T) Cannot access the K9 Hand/Wrist controller!");
            return -2;
        }
    }
    // Needs the hand/wrist controller to be active, which was ensured at the top of this function.
    s.termDevText = DescribeWizTermDev(status);
    s.wristEnabled = s.wristEnabled != 0 ? 1 : 0;
    *state = s;
    return 1;
}

// Works like the hand/wrist reader, leaving the structure untouched on failure. The letter in the
// message tells the step: W for selecting the controller, B for input type or channel count, T for
// the first-over question.
int ReadWizElbowState(WIZ_ELBOW_STATE* state) {
    if (!state) return -2;
    if (!MakeActive(K_ELBOW_CONTROLLER)) {
        WizCommsFailure("(W) Cannot access the K9 Elbow controller!");
        return -2;
    }
    WIZ_ELBOW_STATE s;
    s.inputType = GetControlInputType(K_ELBOW_CONTROLLER);
    s.channels = GetInputChannelCount(K_ELBOW_CONTROLLER);
    if (Failed(s.inputType) || Failed(s.channels)) {
        WizCommsFailure("(B) Cannot access the K9 Elbow controller!");
        return -2;
    }
    if (s.channels == 2) {
        s.firstOver = IsFirstOverMode(K_ELBOW_CONTROLLER);
        if (Failed(s.firstOver)) {
            WizCommsFailure("(T) Cannot access the K9 Elbow controller!");
            return -2;
        }
    }
    *state = s;
    return 1;
}

// Starts with the controller that is already active, so only one change of controller is needed.
// As a result the other one is active afterwards: a call that starts on the elbow ends on the
// hand/wrist controller. If the first read fails, the second is skipped and the user sees one
// message.
int ReadWizBothStates(WIZ_HW_STATE* hand, WIZ_ELBOW_STATE* elbow) {
    if (GLBL_ActiveController == K_ELBOW_CONTROLLER) {
        if (ReadWizElbowState(elbow) != 1) return -2;
        return ReadWizHandWristState(hand);
    }
    if (ReadWizHandWristState(hand) != 1) return -2;
    return ReadWizElbowState(elbow);
}

// Gives the hand the elbow's input type and channel count, for set-ups in which both use the same
// inputs. Writes are sent only where something differs, and the values are read back afterwards.
// Returns 1 when they agree, or -2 with the restart already requested.
int MatchWizHandToElbow(bool afterSequentialChoice, bool inTwoHalves) {
    const char* const handFailure = "(2) Cannot access the K9 Hand/Wrist controller!";
    const char* const elbowFailure = "(3) Cannot access the K9 Elbow controller!";
    if (afterSequentialChoice) {
        const int separate = GetInputsAreSeparate();
        if (Failed(separate)) {
            WizCommsFailure("(1) Cannot access the K9 Hand/Wrist controller!");
            return -2;
        }
        // Separate inputs may differ between hand and elbow, so there is nothing to match.
        if (separate != 0) return 1;
    }
    const int elbowType = GetControlInputType(K_ELBOW_CONTROLLER);
    // After a failed type read the channel count is not asked for; -2 takes its place and leads to
    // the same message.
    const int elbowChannels = Failed(elbowType) ? -2 : GetInputChannelCount(K_ELBOW_CONTROLLER);
    if (Failed(elbowType) || Failed(elbowChannels)) {
        WizCommsFailure(elbowFailure);
        return -2;
    }
    const int handType = GetControlInputType(K_HAND_WRIST_CONTROLLER);
    const int handChannels = Failed(handType) ? -2 : GetInputChannelCount(K_HAND_WRIST_CONTROLLER);
    if (Failed(handType) || Failed(handChannels)) {
        WizCommsFailure(handFailure);
        return -2;
    }
    // The write routines tell the user themselves; a failed one only restarts the wizard.
    const auto written = [](int r) {
        // Only -2 counts as a failed write here. Any other result passes, and the comparison with
        // the value read back decides.
        if (r != -2) return true;
        RequestWizardRestart();
        return false;
    };
    // Here type and channel count are treated separately. If both types are 1 but the elbow has 2
    // channels and the hand 1, only the channel count is written and the control method stays; the
    // path further down would write type, method and channel count.
    if (inTwoHalves) {
        if (handType != elbowType) {
            if (!written(GLBL_WizWrites.SetHandInputType(elbowType)) ||
                !written(GLBL_WizWrites.SetHandControlMethod(K_METHOD_DIFFERENTIAL)))
                return -2;
            if (GetControlInputType(K_HAND_WRIST_CONTROLLER) != elbowType) {
                WizCommsFailure("(7) Cannot access the K9 Hand/Wrist controller!");
                return -2;
            }
        }
        if (handChannels != elbowChannels) {
            if (!written(GLBL_WizWrites.SetHandInputChannels(elbowChannels))) return -2;
            if (GetInputChannelCount(K_HAND_WRIST_CONTROLLER) != elbowChannels) {
                WizCommsFailure("(8) Cannot access the K9 Hand/Wrist controller!");
                return -2;
            }
        }
        return 1;
    }
    if (handType == elbowType && handChannels == elbowChannels) return 1;
    if (!written(GLBL_WizWrites.SetHandInputType(elbowType)) ||
        !written(GLBL_WizWrites.SetHandControlMethod(K_METHOD_DIFFERENTIAL)) ||
        !written(GLBL_WizWrites.SetHandInputChannels(elbowChannels)))
        return -2;
    if (GetControlInputType(K_HAND_WRIST_CONTROLLER) != elbowType ||
        GetInputChannelCount(K_HAND_WRIST_CONTROLLER) != elbowChannels) {
        WizCommsFailure("(8) Cannot access the K9 Hand/Wrist controller!");
        return -2;
    }
    return 1;
}

// The page number decides how much is told: below 600 the sequence, control method and inputs,
// from 600 also the wrist, from 700 also the terminal device. Page 600 therefore shows the wrist
// choice but not yet the terminal device. On failure the caller's string is unchanged.
int WizPriorChoicesText(int page, const WIZ_HW_STATE& hand, const WIZ_ELBOW_STATE& elbow, std::string* text) {
    std::string t = DescribeWizSeqOrSimul(hand.seqSim, hand.separate);
    if (hand.seqSim == 0 && hand.separate == 0) {
        // With common inputs the elbow's channel count stands for both, and for a valid input type
        // the hand text is empty because the elbow line covers it.
        t += DescribeWizCtrlMethod(elbow.channels, K_WIZ_BOTH, hand.firstOver, elbow.firstOver);
        t += DescribeWizElbowInput(hand.seqSim, hand.separate, elbow.inputType, elbow.channels);
        t += DescribeWizHandInput(hand.seqSim, hand.separate, hand.inputType, elbow.channels);
    } else {
        // The channel count is read from the controller again instead of being taken from the
        // structure, so this function uses the link and can fail. In that case it requests the
        // restart without a message box.
        const int handChannels = GetInputChannelCount(K_HAND_WRIST_CONTROLLER);
        if (Failed(handChannels)) {
            RequestWizardRestart();
            return -2;
        }
        t += DescribeWizCtrlMethod(elbow.channels, K_WIZ_ELBOW, hand.firstOver, elbow.firstOver);
        t += DescribeWizElbowInput(hand.seqSim, hand.separate, elbow.inputType, elbow.channels);
        t += DescribeWizCtrlMethod(handChannels, K_WIZ_HAND, hand.firstOver, elbow.firstOver);
        t += DescribeWizHandInput(hand.seqSim, hand.separate, hand.inputType, handChannels);
    }
    if (page >= 600) t += DescribeWizWrist(hand.wristAvailable, hand.wristEnabled, hand.wristScheme);
    if (page >= 700) t += hand.termDevText;
    if (text) *text = t;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Texts

std::string DescribeWizSeqOrSimul(int seqSim, int separate) {
    if (seqSim == 0)
        return separate == 0 ? " Sequential Elbow and Hand (Same Inputs)\n"
                             : " Sequential Elbow and Hand (Separate Inputs)\n";
    if (seqSim == 1) return " Simultaneous Elbow and Hand\n";
    return " Communications problem...\n";
}

// K_NO_VALUE for a first-over argument means it is not known yet; it is then asked from the
// controller, but only for the joints this text covers and only with two channels. With known
// values the function does not use the link.
std::string DescribeWizCtrlMethod(int channels, int which, int handFirstOver, int elbowFirstOver) {
    if (channels == 1) {
        if (which == K_WIZ_ELBOW) return " Single Channel Elbow Control\n";
        if (which == K_WIZ_HAND) return " Single Channel Hand Control\n";
        if (which == K_WIZ_BOTH) return " Single Channel Control\n";
        return K_COMMS_PROBLEM;
    }
    if (channels != 2) return K_COMMS_PROBLEM;
    const bool needElbow = which == K_WIZ_ELBOW || which == K_WIZ_BOTH;
    const bool needHand = which == K_WIZ_HAND || which == K_WIZ_BOTH;
    if (needElbow && elbowFirstOver == K_NO_VALUE) elbowFirstOver = IsFirstOverMode(K_ELBOW_CONTROLLER);
    if (needHand && handFirstOver == K_NO_VALUE) handFirstOver = IsFirstOverMode(K_HAND_WRIST_CONTROLLER);
    // Only exact 0 or 1 may go on, because the values index the table below; a failed read ends in
    // the communications text. Elbow 1 and hand 0 select K_BOTH[1][0], "First-Over Elbow Control,
    // Differential Hand Control".
    const auto flag = [](int v) { return v == 0 || v == 1; };
    if (which == K_WIZ_ELBOW && flag(elbowFirstOver))
        return elbowFirstOver ? " Dual Channel First-Over Elbow Control\n"
                              : " Dual Channel Differential Elbow Control\n";
    if (which == K_WIZ_HAND && flag(handFirstOver))
        return handFirstOver ? " Dual Channel First-Over Hand Control\n"
                             : " Dual Channel Differential Hand Control\n";
    if (which == K_WIZ_BOTH && flag(elbowFirstOver) && flag(handFirstOver)) {
        static const char* const K_BOTH[2][2] = {
            {" Differential Elbow Control, Differential Hand Control\n",
             " Differential Elbow Control, First-Over Hand Control\n"},
            {" First-Over Elbow Control, Differential Hand Control\n",
             " First-Over Elbow Control, First-Over Hand Control\n"},
        };
        return K_BOTH[elbowFirstOver][handFirstOver];
    }
    return K_COMMS_PROBLEM;
}

// Mode and input type are checked before they index the table. Sequential with separate inputs,
// type 1 and 2 channels gives row 1, entry 1, plural: "Elbow Input - Ostrel Arm Preamps (Original
// Blue)".
std::string DescribeWizElbowInput(int seqSim, int separate, int inputType, int channels) {
    const int mode = InputMode(seqSim, separate);
    if (mode < 0 || inputType < 0 || inputType > 2) return K_COMMS_PROBLEM;
    const INPUT_TEXTS& t = K_ELBOW_INPUT[mode][inputType];
    return channels > 1 ? t.plural : t.single;
}

std::string DescribeWizHandInput(int seqSim, int separate, int inputType, int channels) {
    const int mode = InputMode(seqSim, separate);
    if (mode < 0 || inputType < 0 || inputType > 2) return K_COMMS_PROBLEM;
    // With common inputs DescribeWizElbowInput already speaks for the hand as well.
    if (mode == 0) return "";
    const INPUT_TEXTS& t = K_HAND_INPUT[inputType];
    return channels > 1 ? t.plural : t.single;
}

// The order of the tests matters: the control scheme is worth telling only when the motor is
// present and turned on.
std::string DescribeWizWrist(int available, int enabled, int scheme) {
    if (available == 0) return " Wrist Motor not available...\n";
    if (enabled == 0) return " The Wrist Motor is turned off\n";
    if (scheme == 0) return " Version B Wrist control (switch control)\n";
    if (scheme == 1) return " Version A Wrist control (toggles between hand and wrist)\n";
    return "Communications Problem...";
}

// The hardware type decides which status values are known. Status 3 reads "TD Power Connected
// Backwards" from K_TD_AUTODETECT_HW upwards, but gives the communications text on lower types,
// which know only 0 to 2. Calling this may change the active controller.
std::string DescribeWizTermDev(int status) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return K_COMMS_PROBLEM;
    if (GLBL_HandDevCaps.TD_InterfaceHardwareType < K_TD_AUTODETECT_HW) {
        static const char* const K_OLD[] = {" Verrant TD Attached\n", " Improper TD Detected...\n",
                                            " In-Hand Controller TD Attached\n"};
        if (status >= 0 && status <= 2) return K_OLD[status];
    } else {
        static const char* const K_NEW[] = {
            " Verrant TD Attached", " Improper TD Detected...", " In-Hand Controller TD Attached",
            " TD Power Connected Backwards", " Hand Switch Open or TD Removed"};
        if (status >= 0 && status <= 4) return K_NEW[status];
    }
    return K_COMMS_PROBLEM;
}

// Works from the status alone and does not touch the link, unlike DescribeWizTermDev.
std::string DescribeAutoDetectedTD(int status) {
    static const char* const K_DETECTED[] = {
        "Verrant Terminal Device Attached", "Improper Terminal Device Detected - Please Call Verrant",
        "In-Hand Controller Terminal Device Attached", "TD Power Connected Backwards - Please Call Verrant",
        "Hand Switch Open or Terminal Device Removed"};
    if (status >= 0 && status <= 4) return K_DETECTED[status];
    return " Communications Problem...";
}

std::string WizInputPromptText(int seqSim, int separate) {
    if (seqSim == 0) return separate == 0 ? "Select the control input:" : "Select the elbow control input:";
    if (seqSim == 1) return "Select the elbow control input:";
    return "Please select Simultaneous or Sequential Control first.";
}

// The step argument is a position in the tables, not the number shown. With common inputs step 3
// reads "Step 3 of 4"; otherwise the set-up has five steps and the same argument reads "Step 4 of
// 5".
std::string WizStepCaption(int step, int seqSim, int separate) {
    if (seqSim != 0 && seqSim != 1) return "Communications Problem...";
    const bool common = seqSim == 0 && separate == 0;
    static const char* const K_COMMON[4] = {
        "K9 Set Up Wizard - Step 1 of 4", "K9 Set Up Wizard - Step 2 of 4", "K9 Set Up Wizard - Step 3 of 4",
        "K9 Set Up Wizard - Step 4 of 4"};
    static const char* const K_OTHER[4] = {"K9 Set Up Wizard - Step 1 of 5", "K9 Set Up Wizard - Step 2 of 5",
                                           "K9 Set Up Wizard - Step 4 of 5",
                                           "K9 Set Up Wizard - Step 5 of 5"};
    if (step < 1 || step > 4) return "Communications Problem...";
    return WithDemoSuffix((common ? K_COMMON : K_OTHER)[step - 1]);
}

// Any combination other than sequential with separate inputs or simultaneous gets the common
// topic, failed readings included.
const char* WizInputHelpTopic(int seqSim, int separate) {
    if ((seqSim == 0 && separate == 1) || seqSim == 1)
        return "K9_Configuration_Wizard_Select_The_Elbow_Control_Input";
    return "K9_Configuration_Wizard_Select_The_Common_Control_Input_For_Both_Elbow_And_Hand";
}

int32_t WizInputHelpContext(int seqSim, int separate) {
    return K9HelpTopicContext(WizInputHelpTopic(seqSim, separate));
}

// ---------------------------------------------------------------------------------------------------------
// Controls

TWizClickLabel::TWizClickLabel(QWidget* parent) : QLabel(parent) {}

void TWizClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TWizClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button both pressed and released on the label; dragging off before
    // the release cancels it.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, when the label's own state is settled, because the connected handler may hide
    // the whole page.
    if (click) Q_EMIT clicked();
}

void TWizClickLabel::mouseMoveEvent(QMouseEvent* event) {
    // Taken here: the window below sees moves over its free area only.
    event->accept();
    Q_EMIT mouseMoved();
}

// ---------------------------------------------------------------------------------------------------------
// Pages

TWizPage::TWizPage(const char* objectName, QWidget* parent) : QWidget(parent) {
    // FindWizWindow and the page names in the group table rely on this name.
    setObjectName(QString::fromLatin1(objectName));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(K_WIZ_PAGE_WIDTH, K_WIZ_PAGE_HEIGHT);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    // A size in pixels keeps the text in proportion to the controls, which are placed at fixed
    // pixel positions.
    font.setPixelSize(13);
    setFont(font);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - QPoint(K_WIZ_PAGE_WIDTH / 2, K_WIZ_PAGE_HEIGHT / 2));
    }
    // Key preview: the page sees every key before its controls.
    qApp->installEventFilter(this);
}

TWizPage::~TWizPage() {
    // The global may still point to this page; clearing it prevents later use of a deleted window.
    if (GLBL_KeyPollForm == this) GLBL_KeyPollForm = nullptr;
}

// Closing a page asks for the program's exit instead. The false result makes closeEvent ignore the
// event, so the window stays until the request is acted on.
bool TWizPage::FormCloseQuery() {
    GLBL_ExitRequested = 1;
    return false;
}

QLabel* TWizPage::AddLabel(const char* name, const char* text, int x, int y, int w, int h) {
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    label->setWordWrap(true);
    return label;
}

TWizClickLabel* TWizPage::AddClickLabel(const char* name, const char* text, int x, int y, int w, int h) {
    auto* label = new TWizClickLabel(this);
    label->setText(QString::fromLatin1(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    label->setWordWrap(true);
    return label;
}

TWizClickLabel* TWizPage::AddPicture(const char* name, const char* file, int x, int y, int w, int h) {
    auto* picture = AddClickLabel(name, "", x, y, w, h);
    picture->setWordWrap(false);
    const QImage image = LoadWizPicture(file);
    // If the picture cannot be loaded, the label stays empty but can still be clicked.
    if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image));
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

TWizRadioButton* TWizPage::AddRadio(const char* name, const char* text, int x, int y, int w, int h,
                                    QWidget* parent) {
    // The position is relative to the parent if one is given. AttachWizRadioButtons still finds
    // such a button, because findChild searches nested children too.
    auto* button = new TWizRadioButton(QString::fromLatin1(text), parent ? parent : this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    return button;
}

QLabel* TWizPage::AddPleaseWaitLabel(const char* name, int x, int y) {
    QLabel* label = AddLabel(name, " Please wait... ", x, y, 160, 28);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    label->setFont(bold);
    label->hide();
    // The base class raises and hides the label through this member, so a page has one wait label;
    // a second call would replace the first one here.
    PleaseWait = label;
    return label;
}

QFont TWizPage::PageFont(int pixelSize, bool bold) const {
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The usual order for a page. When ShowState returns false the epilogue is left out, so a wait
// label that is up stays visible and the debounce is not restarted.
void TWizPage::FormShow() {
    ShowingPrologue();
    if (ShowState()) ShowingEpilogue();
}

void TWizPage::ShowingPrologue() {
    GLBL_KeyPollForm = this;
    SelectReplyStream(1, K_NO_VALUE);
}

void TWizPage::ShowingEpilogue() {
    SetPleaseWaitLabel(PleaseWait, 0);
    WizClickDebounce(K_WIZCLICK_RESTART);
}

// A choice passes four gates: the debounce, the group's change of index, the presence of a write
// and the write's result. Without a write function only the group changes.
void TWizPage::RadioChoice(int group, int index, const std::function<int()>& write) {
    if (WizClickDebounce(K_WIZCLICK_MS) == 0) {
        // Undoes the check mark that the refused click set.
        WizGroup(group).ReassertActiveBtn();
        return;
    }
    // A result of 0 ends the click here, before anything is written to a controller.
    if (WizGroup(group).Set_ActiveBtnIdx(index) == 0) return;
    if (!write) return;
    SetPleaseWaitLabel(PleaseWait, 1);
    if (write() == -2) {
        // The label stays: the wizard starts again.
        RequestWizardRestart();
        return;
    }
    // Fills the page again from the controllers, so it shows what they hold after the write and
    // not merely what was clicked. This also takes the wait label down.
    FormShow();
}

void TWizPage::BindRadio(TWizRadioButton* button, int group, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, [button, group, handler] {
        // What is chosen is what the group holds, not what the button showed when it was pressed: a mark
        // left by a refused click must not swallow the next click on that button.
        const TTRadioBtnManager& manager = WizGroup(group);
        if (manager.InClick() == 0 && manager.GetBtnIdx(button) == manager.GetActiveBtnIdx()) return;
        handler();
    });
}

// The button group makes the buttons exclusive even if they have different parents. It belongs to
// the page and is deleted with it.
void TWizPage::ExclusiveGroup(std::initializer_list<TWizRadioButton*> buttons) {
    auto* set = new QButtonGroup(this);
    set->setExclusive(true);
    int index = 0;
    for (TWizRadioButton* button : buttons)
        set->addButton(button, index++);
}

// Escape is tested before the debounce, so the exit request gets through at any time. The false
// result tells the caller that the key is finished with.
bool TWizPage::WizKeyMayAct(int virtualKey, bool debounced) {
    if (virtualKey == VK_ESCAPE) {
        GLBL_ExitRequested = 1;
        return false;
    }
    if (debounced && WizClickDebounce(K_WIZCLICK_MS) == 0) return false;
    return true;
}

// Return and F1 are taken before the page's own list, so entries for these keys in the list would
// not be reached. The first matching entry wins.
void TWizPage::StepKeyDown(int virtualKey, const char* helpTopic, std::initializer_list<WIZ_KEY_ACTION> own) {
    if (!WizKeyMayAct(virtualKey, true)) return;
    if (virtualKey == VK_RETURN) {
        StepNext();
    } else if (virtualKey == VK_F1) {
        OpenK9Help(helpTopic);
    } else {
        for (const WIZ_KEY_ACTION& key : own)
            if (key.virtualKey == virtualKey) {
                key.action();
                return;
            }
    }
}

void TWizPage::OpenK9Help(const char* topic) {
    OpenScreenHelpTopic(K_CTRL_SYSTEM_OSTREL_ARM_3, topic);
}

void TWizPage::JumpToSummary() {
    SetPleaseWaitLabel(PleaseWait, 1);
    SwitchWizSummary(K_WIZ_TO_SUMMARY, this);
}

void TWizPage::LeaveForController(int controller) {
    // The main screen is found by name. If it does not exist, this page is merely hidden and the
    // navigator still runs.
    SwitchWizardPage(this, FindWizWindow("FRM_MainScreen"));
    RunCfgWizardNavigator(K_CTRL_SYSTEM_OSTREL_ARM_3, controller, K_CTRL_SYSTEM_OSTREL_ARM_3);
}

// Changes only the text colour. A widget painted grey is not disabled by this and still takes
// clicks.
void TWizPage::PaintWizText(QWidget* widget, bool grey) {
    if (!widget) return;
    QPalette palette = widget->palette();
    const QPalette system = QApplication::palette();
    palette.setColor(QPalette::WindowText, grey ? system.color(QPalette::Disabled, QPalette::WindowText)
                                                : system.color(QPalette::Active, QPalette::WindowText));
    widget->setPalette(palette);
}

void TWizPage::AddStepButtons(TWizClickLabel** back, const char* backName, TWizClickLabel** restart,
                              const char* restartName, TWizClickLabel** summary, const char* summaryName,
                              TWizClickLabel** next, const char* nextName, QLabel** pleaseWait,
                              const char* pleaseWaitName, int pleaseWaitY) {
    *back = AddPicture(backName, "WizBack.jpg", 40, 500, 120, 44);
    *restart = AddPicture(restartName, "WizRestart.jpg", 236, 500, 120, 44);
    *summary = AddPicture(summaryName, "WizSummary.jpg", 436, 500, 120, 44);
    *next = AddPicture(nextName, "WizNext.jpg", 632, 500, 120, 44);
    // Calling through a pointer to member keeps virtual dispatch, so Next reaches the StepNext of
    // the derived page although the base class is named here.
    const auto debounced = [this](void (TWizPage::*action)()) {
        return [this, action] {
            if (WizClickDebounce(K_WIZCLICK_MS) != 0) (this->*action)();
        };
    };
    connect(*back, &TWizClickLabel::clicked, this, debounced(&TWizPage::StepBack));
    connect(*restart, &TWizClickLabel::clicked, this, debounced(&TWizPage::RestartWizard));
    connect(*summary, &TWizClickLabel::clicked, this, debounced(&TWizPage::JumpToSummary));
    connect(*next, &TWizClickLabel::clicked, this, debounced(&TWizPage::StepNext));
    *pleaseWait = AddPleaseWaitLabel(pleaseWaitName, 316, pleaseWaitY);
}

void TWizPage::AddMainMenuPictures(TWizClickLabel** hand, const char* handName, TWizClickLabel** elbow,
                                   const char* elbowName, int y) {
    *hand = AddPicture(handName, "WizHandMenu.jpg", 224, y, 160, 112);
    *elbow = AddPicture(elbowName, "WizElbowMenu.jpg", 408, y, 160, 112);
    // The controller is copied into the handler under its own name because structured bindings
    // cannot be captured directly in C++17.
    for (const auto& [picture, controller] :
         {std::pair{*hand, K_HAND_WRIST_CONTROLLER}, std::pair{*elbow, K_ELBOW_CONTROLLER}})
        connect(picture, &TWizClickLabel::clicked, this, [this, controller = controller] {
            if (WizClickDebounce(K_WIZCLICK_MS) != 0) LeaveForController(controller);
        });
}

// The title depends on the states, since common inputs give four steps and others five, so it can
// be set only after the read. On false the restart is already requested.
bool TWizPage::ReadStepState(int step, WIZ_HW_STATE* hand, WIZ_ELBOW_STATE* elbow) {
    if (ReadWizBothStates(hand, elbow) != 1) return false;
    setWindowTitle(QString::fromStdString(WizStepCaption(step, hand->seqSim, hand->separate)));
    return true;
}

bool TWizPage::ShowPriorChoices(int page, QLabel* label, const WIZ_HW_STATE& hand,
                                const WIZ_ELBOW_STATE& elbow) {
    std::string prior;
    if (WizPriorChoicesText(page, hand, elbow, &prior) != 1) return false;
    label->setText(QString::fromStdString(prior));
    return true;
}

bool TWizPage::ShowChoice(int group, int index, const char* failure) {
    // A negative index is a failed read passed on by the caller, who supplies the message to show.
    if (index < 0) {
        WizCommsFailure(failure);
        return false;
    }
    WizGroup(group).SetBtnIdxQuietly(index);
    return true;
}

void TWizPage::WaitAndSwitchTo(QWidget* page) {
    SetPleaseWaitLabel(PleaseWait, 1);
    SwitchWizardPage(this, page);
}

void TWizPage::RestartWizard() {
    SwitchWizardPage(this, FRM_CfgWizPg0100);
}

void TWizPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program reads the controllers again.
    if (!event->spontaneous()) FormShow();
}

void TWizPage::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Installed on the application, the filter is called for events of every object, once for each
// existing page; a zero key means there is nothing for this page to do. The false result lets the
// event go on to the focused control as well.
bool TWizPage::eventFilter(QObject* watched, QEvent* event) {
    Qt::KeyboardModifiers modifiers;
    const int virtualKey = WindowKeyPress(this, watched, event, &modifiers);
    if (virtualKey != 0) FormKeyDown(virtualKey, int(modifiers));
    return false;
}
