/*
 * Runs the two dual-channel EMG settings screens, one for hand and wrist and one for the elbow, on
 * one set of routines; a VARIANT holds what differs and a SCREEN what must last between steps.
 * RunEMGScreen prepares what the shared stepper needs and passes it a SCREEN_DEF whose callbacks
 * lead back into this code. The build reads the control mode, draws the picture and names the
 * button group; the update reads the four registers and redraws. Keys adjust the selected value or
 * press a button, which may set the target that leads to the leaving step.
 */
#include "screens/CSRC_EMGSettingsScreens.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screenkit/CSRC_ScreenStates.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

// Both pointers start as null and are tested before each call here, so the screens also work with
// no trace windows wired in.
EMG_TRACE_CALLS GLBL_EmgTraceCalls = {nullptr, nullptr};

namespace {

constexpr int K_GAIN_A = 606, K_GAIN_B = 607, K_THRESH_A = 608, K_THRESH_B = 609;
// This order (gain A, gain B, threshold A, threshold B) is shared by K_CFG_NAMES, by values and
// cfgIdx in SCREEN, and by the adjust buttons and value texts. One index serves them all, so a
// change of order must be made in all of them.
constexpr std::array<int, 4> K_REGISTERS = {K_GAIN_A, K_GAIN_B, K_THRESH_A, K_THRESH_B};
constexpr std::array<const char*, 4> K_CFG_NAMES = {"EMG_GAIN_A", "EMG_GAIN_B", "THRESH_EMG_A",
                                                    "THRESH_EMG_B"};
constexpr int K_CTRL_MODE_REG = 130;
constexpr int K_STATUS138 = 138;
// These are places in GLBL_BUTTONS: two message lines from 24, two flags from 30, and three
// power-level buttons from 6. The screen's own buttons must stay below 24.
constexpr int K_FIRST_MESSAGE = 24;
constexpr int K_FIRST_FLAG = 30;
constexpr int K_S_BUTTON = 5;
constexpr int K_FIRST_POWER_BUTTON = 6;
constexpr int K_POWER_LEVEL_REFRESH = -2016;
constexpr int K_POWER_LEVEL_LEAVING = K_PWR_LEVEL_CHANGED_QUERY;
constexpr int K_GAIN_BOX_A = 0, K_GAIN_BOX_B = 1;
constexpr int K_READ_TRIES = 5;
constexpr int K_KEY_ALT_A = 0x1E00, K_KEY_ALT_H = 0x2300, K_KEY_ALT_W = 0x1100, K_KEY_ALT_E = 0x1200,
              K_KEY_ALT_R = 0x1300;
constexpr int K_KEY_ALT1 = 0x7800, K_KEY_ALT2 = 0x7900, K_KEY_ALT3 = 0x7A00;

// The plus and minus keys use the small step, Page Up and Page Down the medium one, Home and End
// the large one.
struct STEPS {
    int small, medium, large;
};
constexpr STEPS K_GAIN_STEPS = {1, 20, 50};
constexpr STEPS K_THRESHOLD_STEPS = {1, 10, 25};

// What screen 10600 does differently from screen 600.
struct VARIANT {
    const char* name;
    int ownId;
    bool elbow;
    int background; // palette index of the picture's background
    const char* messageGroup;
    const char* flagGroup; // none on the elbow's screen
    int buttonCount;
    int firstAdjust; // gain A, gain B, threshold A, threshold B
    int firstValue;  // their value texts
    int readPolls;
    int writePolls;
    int writeTries;
    const char* balanceHint;
    const char* uiSettingsFailure;
};

// The button numbers fit together: adjust buttons 10 to 13, value texts 14 to 17, hence 18 buttons
// in all.
constexpr VARIANT K_HAND_WRIST = {"Scrn_EMG_SettingsCtrl",
                                  K_EMG_SETTINGS_SCREEN_ID,
                                  false,
                                  3,
                                  "MSGBTN_Scrn_EMG_SettingsCtrl",
                                  "FLGBTN_Scrn_EMG_SettingsCtrl",
                                  18,
                                  10,
                                  14,
                                  500,
                                  1000,
                                  50000,
                                  "Use the Gain settings to balance hand control.",
                                  "Scrn_EMG_SettingsCtrl: Cannot access User Interface Configuration file"};
// One button fewer than on the hand's screen moves everything down by one: adjust buttons 9 to 12,
// value texts 13 to 16, 17 in all.
constexpr VARIANT K_ELBOW = {"Scrn_ElbowEMG_SettingsCtrl",
                             K_ELBOW_EMG_SETTINGS_SCREEN_ID,
                             true,
                             6,
                             "MSGBTN_Scrn_ElbowEMG_SettingsCtrl",
                             nullptr,
                             17,
                             9,
                             13,
                             300,
                             300,
                             5,
                             "Use the Gain settings to balance elbow control.",
                             "Scrn_ElbowEMG_SettingsCtrl: Cannot access User Interface Configuration file"};

struct TITLE_LINE {
    const char* text;
    int x;
};
struct TITLE {
    int mode; // -1: any other mode
    TITLE_LINE first, firstWrist, second;
};
// Screen 600: the first line names the wrist when the controller can switch to it.
constexpr std::array<TITLE, 5> K_HAND_TITLES = {{
    {6,
     {"Dual-Channel Hand Settings", 245},
     {"Dual-Channel Wrist Settings", 245},
     {"     (EMG Preamps)", 265}},
    {10,
     {"Dual-Channel Hand Settings - First Over", 180},
     {"Dual-Channel Wrist Settings - First Over", 175},
     {"     (EMG Preamps)", 275}},
    {12,
     {"Dual-Channel Hand Settings", 245},
     {"Dual-Site Wrist Settings", 255},
     {"(Filtered EMG Preamps)", 255}},
    {15,
     {"Dual-Channel Hand Settings - First Over", 180},
     {"Dual-Channel Wrist Settings - First Over", 185},
     {"(Filtered EMG Preamps)", 275}},
    {-1,
     {"Dual-Channel Hand Settings", 180},
     {"Dual-Channel Wrist Settings", 175},
     {"(Filtered EMG Preamps)", 300}},
}};
constexpr std::array<TITLE, 4> K_ELBOW_TITLES = {{
    {6, {"Dual-Channel Elbow Settings", 240}, {}, {"(Ostrel Arm Preamps)", 280}},
    {10, {"Dual-Channel Elbow Settings - First Over", 175}, {}, {"(Ostrel Arm Preamps)", 270}},
    {12, {"Dual-Channel Elbow Settings", 240}, {}, {"(Filtered EMG Preamps)", 252}},
    {15, {"Dual-Channel Elbow Settings - First Over", 175}, {}, {"(Filtered EMG Preamps)", 260}},
}};
constexpr int K_TITLE_Y1 = -20, K_TITLE_Y2 = 15;
// A title line keeps this far from the picture's right edge; a line that would come closer starts further
// left, just as far as it must (the long "First Over" lines, whose places leave no room for them).
constexpr int K_TITLE_RIGHT_MARGIN = 8;

struct HELP_CHOICE {
    int system;
    const char* firstOver; // control mode 10 only
    const char* plain;
};
constexpr std::array<HELP_CHOICE, 3> K_HAND_HELP = {{
    {K_CTRL_SYSTEM_VANTOR_ARM, "Vantor_Arm_Dual_Site_EMG_First_Over_Control_EMG_Inputs_Settings_Screen",
     "Vantor_Arm_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
    {K_CTRL_SYSTEM_CORLAN_2, "Corlan_2_Dual_Site_First_Over_Control_EMG_Inputs_Settings_Screen",
     "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
    {K_CTRL_SYSTEM_OSTREL_ARM_3, "K9_Hand_Dual_Site_EMG_First_Over_Control_EMG_Inputs_Settings_Screen",
     "K9_Hand_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
}};
constexpr const char* K_ELBOW_HELP = "K9_Elbow_Dual_Site_Control_EMG_Inputs_Settings_Screen";

struct SCREEN {
    const VARIANT* v = nullptr;
    SCREEN_STATE st;
    // Values in user scale as last read by Update. A key press does not change them; the next
    // reading does.
    std::array<int, 4> values{};
    // Places of the four settings in the configuration set, looked up at the first build.
    std::array<int, 4> cfgIdx{K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE};
    int ctrlMode = 0;
    int autoCalEnabled = 0;
    int wristActive = 0;
    int handPolarityIdx = K_NO_VALUE;
    int wristPolarityIdx = K_NO_VALUE;
    int elbowPolarityIdx = K_NO_VALUE;
    int leavingRefresh = 0; // the power-level refresh of the leaving step
};

// The callbacks in the static definitions refer to these two objects, so they must stay where they
// are and be reset in place.
SCREEN gHand, gElbow;

// Only communication systems from type 165 on take a custom stream with a preset; for the others
// the preset is ignored and stream 0 is chosen.
void SelectReplyStreamOf(int preset) {
    if (GLBL_ScreenCalls.CommunicationSystemType() >= K_COMM_SYSTEM_STREAM_165)
        GLBL_ScreenCalls.SelectReplyStream(K_REPLY_STREAM_CUSTOM, preset);
    else
        GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
}

void Label(const SCREEN& s, int x, int y, const char* text) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), s.v->background);
    ImgOutTextXY(x, y, text);
}

BUTTON* Button(int index) {
    return GLBL_BUTTONS[index];
}

// Returns the end code so that a caller can show the message, ask for the shutdown and end its
// step in one statement.
int Fatal(const std::string& text) {
    ShowFatalErrorMessage(text.c_str());
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// Where a title line starts so that it ends on the picture, in the font already chosen.
int TitleLineX(const TITLE_LINE& line) {
    // The limit is counted from the drawing origin, as the text places are. If it came to 600, a
    // text 450 wide meant for 180 would start at 150, and one 700 wide at 0 rather than at -100.
    const int rightmost = K_MAIN_PICTURE_WIDTH - GLBL_DrawOrigin.x - K_TITLE_RIGHT_MARGIN;
    return std::max(0, std::min(line.x, rightmost - ImgTextWidth(line.text)));
}

void DrawTitle(const SCREEN& s) {
    const TITLE* title = nullptr;
    if (s.v->elbow) {
        for (const TITLE& t : K_ELBOW_TITLES)
            if (t.mode == s.ctrlMode) title = &t;
        if (!title) return; // the elbow's screen shows no title in other modes
    } else {
        // The last entry is the fallback and stays chosen unless the loop finds the mode. It
        // cannot match by itself, as its -1 lies outside the 0 to 15 that ctrlMode can hold.
        title = &K_HAND_TITLES.back();
        for (const TITLE& t : K_HAND_TITLES)
            if (t.mode == s.ctrlMode) title = &t;
    }
    const TITLE_LINE& first =
        (!s.v->elbow && GLBL_CL2CanDoCtrlModeSwitch != 0) ? title->firstWrist : title->first;
    // The font must be set before the loop, because TitleLineX measures the text in the font
    // already chosen.
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), s.v->background);
    for (const auto& [line, y] : {std::pair{first, K_TITLE_Y1}, std::pair{title->second, K_TITLE_Y2}})
        ImgOutTextXY(TitleLineX(line), y, line.text);
}

void ChooseHelp(SCREEN& s) {
    if (s.v->elbow) {
        s.st.helpTopic = K_ELBOW_HELP;
        s.st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        return;
    }
    // An unknown control system gets the Ostrel Arm 3 help. The help system is taken from the same
    // entry, so topic and system match even then.
    const HELP_CHOICE* help = &K_HAND_HELP[2];
    for (const HELP_CHOICE& h : K_HAND_HELP)
        if (h.system == GLBL_ControlSystem) help = &h;
    s.st.helpTopic = s.ctrlMode == 10 ? help->firstOver : help->plain;
    s.st.helpSystem = help->system;
}

// Everything of the build that comes before the operation buttons are loaded; their paragraph group.
std::string BuildBeforeButtons(SCREEN& s) {
    const VARIANT& v = *s.v;
    const std::string handGroup = std::string("OPBTN_InHandCtrl_") + v.name;
    const std::string group = v.elbow ? std::string("OPBTN_") + v.name : handGroup;
    // The build must return a group name even when it fails. The failure is therefore noted in the
    // screen's state, and Prepare passes it on as the result.
    const auto fail = [&](int result) {
        EndScreenStepEarly(s.st, result, K_SCRN_BUILD);
        return group;
    };
    int mode = ReadRegister(K_CTRL_MODE_REG, 300, 5, 1, -1, 1000, 0);
    if (mode < 0 || mode > 255) {
        // The two screens fail differently here: the elbow's leaves quietly with -2, the hand's
        // shows a fatal message and asks for the shutdown.
        if (v.elbow) return fail(-2);
        return fail(Fatal(LostCommMessageText(230, K_CTRL_MODE_REG, K_REG_TYPE_BYTE)));
    }
    // Titles and help go by the low four bits alone: a register value of 22 (0x16) counts as mode
    // 6.
    s.ctrlMode = mode & 15;
    DrawTitle(s);
    ChooseHelp(s);

    // A failure of the lock LEDs is not looked at, while a -2 from the hand's motor LEDs ends the
    // build.
    if (v.elbow) {
        ManageLockStateLEDs(20, 415, K_WIDGET_BUILD);
    } else if (MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD) == -2) {
        return fail(-2);
    }
    Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0);
    if (v.elbow)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD,
                                      K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_RELAXED);
    else
        Manage_MotorPowerDisplay(K_GRAPHS_MAIN, K_MOTOR_BAR | K_MOTOR_FLAG_POWER_SAVE | K_MOTOR_PICTURE, 0);

    // Both message lines must load, since Update writes its hints into them.
    if (RememberButtonsGroup(GLBL_BUTTONS + K_FIRST_MESSAGE, 2, v.messageGroup, K_SCREEN_OBJECTS_FILE, 'R') !=
        2)
        return fail(K_END_PROGRAM);
    if (v.flagGroup) {
        if (RememberButtonsGroup(GLBL_BUTTONS + K_FIRST_FLAG, 2, v.flagGroup, K_SCREEN_OBJECTS_FILE, 'R') !=
            2)
            return fail(K_END_PROGRAM);
        DrawButton(Button(K_FIRST_FLAG));
        DrawButton(Button(K_FIRST_FLAG + 1));
    }

    if (LoadScreenBarGraph(K_GAIN_BOX_B, "BGB_EMG_GAIN_B") != 1 ||
        LoadScreenBarGraph(K_GAIN_BOX_A, "BGB_EMG_GAIN_A") != 1)
        return fail(K_END_PROGRAM);
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), v.background);
    DrawBarGraphBox(GLBL_BGBS[K_GAIN_BOX_A]);
    DrawBarGraphBox(GLBL_BGBS[K_GAIN_BOX_B]);
    Label(s, 260, 420, "EMG Gain");
    Label(s, 225, 65, "Channel");
    Label(s, 249, 80, "A");
    Label(s, 305, 65, "Channel");
    Label(s, 329, 80, "B");

    if (v.elbow) {
        // The elbow's screen reads the control mode once more before it loads its buttons.
        mode = ReadRegister(K_CTRL_MODE_REG, 300, 5, 1, -1, 1000, 0);
        // The second reading only proves that the controller still answers; ctrlMode keeps the
        // first one, from which title and help were chosen.
        if (mode < 0 || mode > 255) return fail(Fatal("Lost communications with the Elbow Controller!"));
        return group;
    }
    // This call gets the whole register byte, not the four bits kept in ctrlMode.
    s.wristActive = IsWristControlActive(mode);
    if (s.wristActive == -2) return fail(-2);
    // A Vantor Arm always uses the external-controller buttons. Elsewhere it takes both an
    // external controller and active wrist control; an external controller that is controlling the
    // hand keeps the in-hand group.
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ||
        (GLBL_ControllerIsExternal != 0 && s.wristActive != 0))
        return std::string("OPBTN_ExtController_") + v.name;
    return handGroup;
}

int Prepare(SCREEN& s) {
    // A failure noted during the build comes out here, before the text of button 0 is touched.
    if (s.st.earlyResult != K_NO_VALUE) return s.st.earlyResult;
    if (!s.v->elbow)
        ReplaceButtonTextSlot(&Button(0)->btext,
                              GLBL_CL2CanDoCtrlModeSwitch != 0 ? "Wrist Settings" : "Hand Settings");
    return 1;
}

int AfterButtonsDrawn(SCREEN& s) {
    // The three places are looked up once and kept. The index is set back to -1 before each lookup
    // so that no result carries over into the next.
    if (s.handPolarityIdx == K_NO_VALUE) {
        int index = -1;
        NameTbl_UIPgmSettings(&index, "ReverseAnimatedHandPolarity");
        s.handPolarityIdx = index;
        index = -1;
        NameTbl_UIPgmSettings(&index, "ReverseAnimatedWristPolarity");
        s.wristPolarityIdx = index;
        index = -1;
        NameTbl_UIPgmSettings(&index, "ReverseAnimatedElbowPolarity");
        s.elbowPolarityIdx = index;
    }
    // The settings may have been loaded by another screen already; they are read only when absent,
    // and a failed read ends the program.
    if (GLBL_UIPgmSettings == nullptr && RememberUIPgmConfigSettings('R') != 1)
        return Fatal(s.v->uiSettingsFailure);
    return 1;
}

// A hint line, drawn only when its text changes. The hints are longer than the 40 characters a button's
// text setter takes, so the whole text is put in place here.
void ShowHint(BUTTON* b, const char* text) {
    if (b == nullptr || std::string(ButtonText(b)) == text) return;
    ReplaceButtonTextSlot(&b->btext, text);
    DrawButton(b);
}

// One running step's reads and redraws.
int Update(SCREEN& s) {
    const VARIANT& v = *s.v;
    // Failing graphs end the step on the hand's screen only; the elbow's screen carries on with
    // its registers.
    if (Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0) != 1 && !v.elbow) return -2;
    if (v.elbow)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE,
                                      K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_RELAXED);
    else
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_BAR | K_MOTOR_FLAG_POWER_SAVE | K_MOTOR_PICTURE, 0);

    // The first register that cannot be read ends the step with -2: the values before it are
    // already new, and nothing below is redrawn.
    for (size_t i = 0; i < K_REGISTERS.size(); ++i) {
        int value = 0;
        if (GLBL_ScreenCalls.AccessScaledRegister('R', &value, 0, K_REGISTERS[i], v.readPolls,
                                                  K_READ_TRIES) != 1)
            return -2;
        s.values[i] = value;
    }
    // This must come before the hints and flags, which depend on it. StepValue and ValuesDiffer
    // later use the value kept here.
    const int enabled = GetAutoCalEnabled(K_MIRROR_READ);
    if (enabled == -2) return EndScreenStepEarly(s.st, -2, s.st.state);
    s.autoCalEnabled = enabled;

    ShowHint(Button(K_FIRST_MESSAGE), enabled ? "To adjust Gains and Thresholds, turn off auto-cal."
                                              : "Set Gains and Thresholds by pressing +/- keys.");
    ShowHint(Button(K_FIRST_MESSAGE + 1), enabled ? "Press Alt-A to trigger Auto-Cal." : v.balanceHint);
    if (v.flagGroup) {
        // The first colour and text stand for auto-cal off, the second for on. The LED keeps its
        // text and changes only its colour.
        BUTTON* led = Button(K_FIRST_FLAG);
        SetButtonTwoState(led, LogicalColor(8), led->btext_color, ButtonText(led), LogicalColor(10),
                          led->btext_color, ButtonText(led), enabled);
        SetButtonTwoState(Button(K_FIRST_FLAG + 1), -1, -1, "Auto-Cal (OFF)", -1, -1, "Auto-Cal (ON) ",
                          enabled);
    }

    ShowBgbRegValue(GLBL_BGBS[K_GAIN_BOX_A], s.values[0], K_GAIN_A);
    ShowBgbRegValue(GLBL_BGBS[K_GAIN_BOX_B], s.values[1], K_GAIN_B);
    for (int i = 0; i < 4; ++i)
        ShowButtonRegValue(Button(v.firstValue + i), s.values[size_t(i)], K_REGISTERS[size_t(i)], 2, 2);

    if (v.elbow) {
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    } else {
        if (MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE) == -2)
            return EndScreenStepEarly(s.st, -2, s.st.state);
        if (GLBL_EmgTraceCalls.SetEmgGains) GLBL_EmgTraceCalls.SetEmgGains(s.values[0], s.values[1]);
    }
    // With no input waiting, the power-level buttons follow the controller.
    if (GLBL_MouseClickBtn == K_NO_VALUE && GLBL_KeyQueue.readIdx == GLBL_KeyQueue.writeIdx)
        ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_FIRST_POWER_BUTTON, K_WIDGET_UPDATE, -1, -1);
    return 1;
}

// The value the selected button adjusts (0..3), or -1.
int AdjustedValue(const SCREEN& s) {
    // On the hand's screen selected button 12 gives 12 - 10 = 2, threshold A; on the elbow's the
    // same button gives 12 - 9 = 3, threshold B.
    const int i = s.st.selectedIdx - s.v->firstAdjust;
    return i >= 0 && i < 4 ? i : -1;
}

// Writes nothing itself: 1 means that reg and userValue hold a register and the new value wanted
// for it, 0 that there is nothing to write and both are untouched.
int StepValue(SCREEN& s, int key, int* reg, int* userValue) {
    if (BUTTON* b = Button(s.st.selectedIdx); b && b->PressCode == K_PRESS_HELP)
        OpenScreenHelp(SCREEN_DEF{}, s.st);
    const int i = AdjustedValue(s);
    if (i < 0) return 0;
    // While auto-cal is on the controller sets these values itself, so the key is refused with a
    // message.
    if (s.autoCalEnabled != 0) {
        ShowTimedErrorMessage("TO ADJUST THIS SETTING, AUTO-CAL MUST BE TURNED OFF", GLBL_RptErrX,
                              GLBL_RptErrY, K_EMG_ADJUST_MESSAGE_MS);
        return 0;
    }
    // Indexes 0 and 1 are gains, 2 and 3 thresholds. Page Up on a value of 120 therefore asks for
    // 140 as a gain but for 130 as a threshold; range limits are not applied here.
    const STEPS& steps = i < 2 ? K_GAIN_STEPS : K_THRESHOLD_STEPS;
    int step = 0;
    switch (ScanCodeToAdjustCode(key)) {
        case K_ADJ_PLUS:
            step = steps.small;
            break;
        case K_ADJ_MINUS:
            step = -steps.small;
            break;
        case K_ADJ_PAGE_UP:
            step = steps.medium;
            break;
        case K_ADJ_PAGE_DOWN:
            step = -steps.medium;
            break;
        case K_ADJ_HOME:
            step = steps.large;
            break;
        case K_ADJ_END:
            step = -steps.large;
            break;
        default:
            return 0;
    }
    *reg = K_REGISTERS[size_t(i)];
    *userValue = s.values[size_t(i)] + step;
    return 1;
}

void TogglePolarity(SCREEN& s, int index) {
    // Without loaded settings, or with a name that was not found, the key does nothing.
    if (GLBL_UIPgmSettings == nullptr || index < 0 || index >= GLBL_UIPgmSettings->size) return;
    int& setting = GLBL_UIPgmSettings->mem[index];
    setting = setting != 0 ? 0 : 1;
    // A small square flashes for 50 ms to show the new setting, colour 10 for 0 and colour 12 for
    // 1, and is then painted over with the background.
    ImgSetFillColor(1, setting == 0 ? LogicalColor(10) : LogicalColor(12));
    ImgFillBar(130, 122, 135, 127);
    ImgRepaint();
    DelayMs(50);
    ImgSetFillColor(1, s.v->background);
    ImgFillBar(130, 122, 135, 127);
    ImgRepaint();
    RememberUIPgmConfigSettings('W');
}

// Enter, Space, letters and every other key that nothing else takes: the selected button is pressed.
void PressSelected(SCREEN& s, const SCREEN_DEF& def) {
    const int selected = s.st.selectedIdx;
    // The power-level buttons 6 to 8 are passed on as 0 to 2, so button 7 becomes 1. They never
    // lead to another screen.
    if (selected >= K_FIRST_POWER_BUTTON && selected < K_FIRST_POWER_BUTTON + 3) {
        ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_FIRST_POWER_BUTTON, selected - K_FIRST_POWER_BUTTON, -1, -1);
        return;
    }
    BUTTON* b = Button(selected);
    if (!b) return;
    const int code = b->PressCode;
    // The button of this very screen does nothing, as the user is already here.
    if (code == s.v->ownId) return;
    if (code == K_PRESS_HELP) {
        OpenScreenHelp(def, s.st);
    } else if (code == K_PRESS_EMG_TRACE && !s.v->elbow) {
        if (GLBL_EmgTraceCalls.OpenTraceWindows) GLBL_EmgTraceCalls.OpenTraceWindows();
    } else {
        // Any remaining press code is the id of the screen to go to; OwnKey sees the target and
        // starts the leaving step.
        s.st.nextTarget = code;
    }
}

int OwnKey(SCREEN& s, const SCREEN_DEF& def, int key) {
    const bool elbow = s.v->elbow;
    // Adjust keys end here so that they never press the selected button; their work is done in
    // StepValue.
    if (ScanCodeToAdjustCode(key) <= K_ADJ_PLUS && ScanCodeToAdjustCode(key) >= K_ADJ_END) return 1;
    switch (key) {
        case K_KEY_ALT_A:
            TriggerAutoCal();
            return 1;
        case K_KEY_ALT1:
        case K_KEY_ALT2:
        case K_KEY_ALT3:
            CmdSetPowerLevel(key == K_KEY_ALT1 ? 1 : key == K_KEY_ALT2 ? 2 : 3);
            ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_FIRST_POWER_BUTTON, K_POWER_LEVEL_REFRESH, -1, -1);
            return 1;
        // These two codes are swallowed, as they would otherwise fall through and press the
        // selected button.
        case K_KEY_ALT_R:
        case -1:
            return 1;
        default:
            break;
    }
    // Each screen takes only its own polarity keys: Alt-H and Alt-W here, Alt-E on the elbow's. On
    // the other screen the same key falls through and presses the selected button.
    if (!elbow && key == K_KEY_ALT_H) {
        TogglePolarity(s, s.handPolarityIdx);
        return 1;
    }
    if (!elbow && key == K_KEY_ALT_W) {
        TogglePolarity(s, s.wristPolarityIdx);
        return 1;
    }
    if (elbow && key == K_KEY_ALT_E) {
        TogglePolarity(s, s.elbowPolarityIdx);
        return 1;
    }
    // The low byte is the character, so the two codes are small and capital S.
    if (key == 0x1F73 || key == 0x1F53) {
        // S presses button 5 at once, leaving nothing highlighted.
        if (BUTTON* b = Button(s.st.selectedIdx)) DrawButtonFrame(b, 0);
        s.st.selectedIdx = K_S_BUTTON;
    }
    PressSelected(s, def);
    // A press that set no target, such as help or a power level, leaves the screen running.
    if (s.st.nextTarget != K_NO_VALUE) s.st.state = K_SCRN_LEAVING;
    return 1;
}

int ValuesDiffer(const SCREEN& s) {
    // With auto-cal on the controller changes the values by itself, so a difference is not the
    // user's edit; with no set loaded there is nothing to compare.
    if (s.autoCalEnabled != 0 || GLBL_ScrNodeCfgSet == nullptr) return 0;
    for (size_t i = 0; i < K_REGISTERS.size(); ++i) {
        const int idx = s.cfgIdx[i];
        // A setting that the loaded set does not hold is left out and counts as no difference.
        if (idx < 0 || idx >= GLBL_ScrNodeCfgSet->size) continue;
        const REG_ATTR& r = RegAttrOf(K_REGISTERS[i]);
        // The set stores raw values while s.values are in user scale, so the entry is scaled
        // before the two are compared.
        const int entry = ScaleIntoRange(0, r.userMax, GLBL_ScrNodeCfgSet->mem[idx], r.rawMin, r.rawMax);
        if (entry != s.values[i]) return 1;
    }
    return 0;
}

int EditedDiffers(SCREEN& s) {
    // On the hand's screen a changed power level counts as an edit even when all four values match
    // the set.
    const int refreshed = !s.v->elbow && s.leavingRefresh != 0 ? 1 : 0;
    return refreshed != 0 || ValuesDiffer(s) != 0 ? 1 : 0;
}

// The callbacks keep a reference to s and ignore the state they are given, which is s.st anyway.
// s.v must be set before this runs.
SCREEN_DEF MakeDef(SCREEN& s) {
    const VARIANT& v = *s.v;
    SCREEN_DEF def;
    def.name = v.name;
    def.ownId = v.ownId;
    def.kind = K_SCREEN_SETTINGS;
    def.staleRule = K_STALE_REREAD;
    def.buttonCount = v.buttonCount;
    def.replyPreset = v.elbow ? K_NO_VALUE : 16;
    def.endOfBuildPreset = v.elbow ? K_NO_VALUE : 17;
    def.skipPleaseWait = true;
    def.writePolls = v.writePolls;
    def.writeTries = v.writeTries;
    def.autoCalState = K_SCRN_STALE_REBUILD;
    // The selection ends with the last adjust button, at 14 buttons for the hand and 13 for the
    // elbow; the value texts behind them cannot be selected.
    def.selectableCount = v.firstAdjust + 4;
    def.useColumns = true;
    // One column runs from 0 to 8, the other over the adjust buttons: 10 to 13 for the hand, 9 to
    // 12 for the elbow.
    def.columns = NAV_COLUMNS{0, 8, v.firstAdjust, v.firstAdjust + 3};
    def.buttonGroup = [&s](SCREEN_STATE&) { return BuildBeforeButtons(s); };
    def.prepare = [&s](SCREEN_STATE&) { return Prepare(s); };
    def.draw = [&s](SCREEN_STATE&) { return AfterButtonsDrawn(s); };
    def.update = [&s](SCREEN_STATE&) { return Update(s); };
    def.stepValue = [&s](SCREEN_STATE&, int key, int* reg, int* value) {
        return StepValue(s, key, reg, value);
    };
    def.ownKey = [&s](SCREEN_STATE&, int key) {
        // An empty definition is enough for opening help from a key, since ChooseHelp has put
        // topic and system into s.st.
        static SCREEN_DEF none;
        return OwnKey(s, none, key);
    };
    def.editedDiffers = [&s](SCREEN_STATE&) { return EditedDiffers(s); };
    // The power-level refresh belongs to the leaving step; between steps only the values tell.
    def.unstoredChange = [&s](SCREEN_STATE&) { return ValuesDiffer(s); };
    return def;
}

int RunEMGScreen(SCREEN& s, const VARIANT& variant, int arg) {
    // Both screens get their variant on the first call, whichever was asked for, because the two
    // definitions below are made together and MakeDef would otherwise follow a null pointer.
    for (auto [screen, v] : {std::pair{&gHand, &K_HAND_WRIST}, std::pair{&gElbow, &K_ELBOW}})
        if (screen->v == nullptr) {
            screen->v = v;
            screen->st.name = v->name;
            screen->st.state = K_SCRN_STALE_REBUILD;
        }
    static const SCREEN_DEF handDef = MakeDef(gHand);
    static const SCREEN_DEF elbowDef = MakeDef(gElbow);
    const SCREEN_DEF& def = variant.elbow ? elbowDef : handDef;
    // This runs ahead of the shared stepper's build, so that the simulated node, the reply stream
    // and the place for error messages are ready when the build first reads a register.
    if (arg == K_SCRN_RUN_STEP && s.st.state == K_SCRN_BUILD) {
        if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
        if (!variant.elbow) SelectReplyStreamOf(16);
        if (s.cfgIdx[0] == K_NO_VALUE)
            for (size_t i = 0; i < K_CFG_NAMES.size(); ++i)
                s.cfgIdx[i] = GetNodeCfgIdxByName(K_CFG_NAMES[i]);
        GLBL_RptErrX = 50;
        GLBL_RptErrY = 5;
    }
    // The query must come before the step, because EditedDiffers reads its answer while the
    // stepper handles the leaving.
    if (arg == K_SCRN_RUN_STEP && s.st.state == K_SCRN_LEAVING)
        s.leavingRefresh =
            ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_FIRST_POWER_BUTTON, K_POWER_LEVEL_LEAVING, -1, -1);
    return RunScreenStep(def, s.st, arg);
}

} // namespace

int Scrn_EMG_SettingsCtrl(int arg) {
    return RunEMGScreen(gHand, K_HAND_WRIST, arg);
}

int Scrn_ElbowEMG_SettingsCtrl(int arg) {
    return RunEMGScreen(gElbow, K_ELBOW, arg);
}

void ResetEMGSettingsScreens() {
    for (SCREEN* s : {&gHand, &gElbow}) {
        // The variant is kept across the reset. As RunEMGScreen skips a screen whose variant is
        // set, name and first state must be put back here; a screen never run is left for it to
        // fill in.
        const VARIANT* v = s->v;
        *s = SCREEN{};
        s->v = v;
        if (v) {
            s->st.name = v->name;
            s->st.state = K_SCRN_STALE_REBUILD;
        }
    }
}
