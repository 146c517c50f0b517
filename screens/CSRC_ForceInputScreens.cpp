/*
 * Runs three settings screens for force inputs: dual-channel hand/wrist, dual-channel elbow and
 * single-channel elbow servo. They share one set of functions, and a constant FORCE_VARIANT tells
 * these what differs. MakeDef binds a variant and its kept state into the callbacks of a screen
 * definition, which RunKeptScreen then runs. Prepare loads the widgets and buttons and ties each
 * value to its register; Update reads the values and the auto-calibration state and shows them;
 * StepValue and OwnKey work from what Update last read. While auto-calibration is on, values are
 * neither stepped nor counted as changed, apart from one register on the servo screen.
 */
#include "screens/CSRC_ForceInputScreens.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_ScreenValueEditing.h"

#include <array>
#include <string>

namespace {

constexpr int K_MAX_VALUES = 4;
constexpr int K_AUTO_CAL_REFUSED_MS = 2000;
constexpr const char* K_AUTO_CAL_REFUSED = "TO ADJUST THIS SETTING, AUTO-CAL MUST BE TURNED OFF";
constexpr int K_KEY_ALT_A = 0x1E00, K_KEY_ALT_H = 0x2300, K_KEY_ALT_W = 0x1100, K_KEY_ALT_E = 0x1200,
              K_KEY_ALT_R = 0x1300;
constexpr int K_KEY_ALT1 = 0x7800, K_KEY_ALT2 = 0x7900, K_KEY_ALT3 = 0x7A00;
// These positions hold power buttons only on the dual screens; on the servo screen, buttons 6-8
// are the value buttons. Code that uses this constant must therefore rule out the servo screen
// first.
constexpr int K_POWER_FIRST = 6; // the power-level buttons 6-8 of the dual screens
constexpr int K_POWER_REFRESH = -2016, K_POWER_CHANGED = K_PWR_LEVEL_CHANGED_QUERY;
constexpr int K_CTRL_MODE_REG = 130;

// The values of a screen and the buttons around them.
struct FORCE_LAYOUT {
    // Value i belongs to register 606 + i, button firstValueButton + i and display
    // firstDisplayButton + i, so the arrays below must keep that order.
    int valueCount;       // registers 606 onwards
    int firstValueButton; // the value buttons, then their displays
    int firstDisplayButton;
    int buttonCount;
    // On the dual screens this is 13 of 17, so selection covers buttons 0-12 and stops before the
    // displays at 13-16. MakeDef does not use it for the servo screen.
    int selectable; // buttons that the mouse and keys reach
    std::array<const char*, K_MAX_VALUES> cfgNames;
    std::array<int, K_MAX_VALUES> pageSteps; // small 1, large = 2.5 x page on gains, thresholds alike
    std::array<int, K_MAX_VALUES> largeSteps;
};
// Values on buttons 9-12 with displays on 13-16, for registers 606-609: two gains, then two
// thresholds.
const FORCE_LAYOUT K_DUAL_LAYOUT = {4,
                                    9,
                                    13,
                                    17,
                                    13,
                                    {"FORCE_GAIN_A", "FORCE_GAIN_B", "THRESH_FORCE_A", "THRESH_FORCE_B"},
                                    {20, 20, 10, 10},
                                    {50, 50, 25, 25}};
// Values on buttons 6-8 with displays on 9-11, for registers 606-608. The fourth array entries are
// fillers that valueCount keeps out of reach.
const FORCE_LAYOUT K_SERVO_LAYOUT = {3,
                                     6,
                                     9,
                                     12,
                                     12,
                                     {"FORCE_GAIN", "OUTPUT_GAIN", "HomeThreshold", nullptr},
                                     {20, 20, 10, 0},
                                     {50, 50, 25, 0}};

// What sets the three screens apart.
struct FORCE_VARIANT : FORCE_LAYOUT {
    int id;
    const char* name;
    bool elbow;
    bool servo;
    const char* messageSet;
    // First of two neighbouring GLBL_BUTTONS slots for the message lines. It must lie above the
    // operation buttons, which Prepare loads from slot 0 afterwards, and clear of slots 30-31,
    // which hold the flag pair.
    int messageSlot;
    const char* flagSet; // null: none
    const char* boxA;
    const char* boxB;
    const char* fatalPrefix; // the unreadable-settings-file message
    int buildFatalCode;      // first read of register 130 at build (K_NO_VALUE: -2, no message)
    int autoCalFreeReg;      // a register that auto-calibration never blocks (K_NO_VALUE: none)
    int autoCalState;
};

const FORCE_VARIANT K_HW_DUAL = {K_DUAL_LAYOUT,
                                 K_SCREEN_ID_HW_DUAL_FORCE,
                                 "Scrn_HW_DualForceSettingsCtl",
                                 false,
                                 false,
                                 "MSGBTN_Scrn_EMG_SettingsCtrl",
                                 24,
                                 "FLGBTN_Scrn_EMG_SettingsCtrl",
                                 "BGB_EMG_GAIN_A",
                                 "BGB_EMG_GAIN_B",
                                 "K_Scrn_HW_DualForceSettingsCtl",
                                 230,
                                 K_NO_VALUE,
                                 K_SCRN_STALE_REBUILD};
const FORCE_VARIANT K_ELBOW_DUAL = {K_DUAL_LAYOUT,
                                    K_SCREEN_ID_ELBOW_DUAL_FORCE,
                                    "Scrn_ElbowDualForceSettingsCtl",
                                    true,
                                    false,
                                    "MSGBTN_Scrn_ElbowEMG_SettingsCtrl",
                                    24,
                                    nullptr,
                                    "BGB_EMG_GAIN_A",
                                    "BGB_EMG_GAIN_B",
                                    "Scrn_ElbowDualForceSettingsCtl",
                                    K_NO_VALUE,
                                    K_NO_VALUE,
                                    K_SCRN_STALE_REBUILD};
// The only variant with a free register: 607, its output gain, can still be adjusted while
// auto-calibration runs.
const FORCE_VARIANT K_ELBOW_SERVO = {K_SERVO_LAYOUT,
                                     K_SCREEN_ID_ELBOW_FORCE_SERVO,
                                     "Scrn_ElbowSnglForceServoStgCtl",
                                     true,
                                     true,
                                     "MSGBTN_Scrn_ElbowSnglChanEMG_SettingsCtl",
                                     28,
                                     nullptr,
                                     "BGB_SingleEMGrateCtrlEMG_InputGain",
                                     "BGB_SingleEMGrateCtrlMotorPowerGain",
                                     "K_Scrn_ElbowSnglForceServoStgCtl",
                                     380,
                                     607,
                                     K_SCRN_BUILD};

// What a screen keeps between its steps.
struct FORCE_STATE {
    // Filled by Prepare with register, configuration index and steps, then refreshed by Update at
    // each step. Only the first valueCount entries are used.
    std::array<EDITED_VALUE, K_MAX_VALUES> values{};
    // Kept as exactly 0 or 1, since it picks one of two texts or colours and also blocks value
    // steps.
    int autoCal = 0;
};

int ReadCtrlMode() {
    return GLBL_ScreenCalls.ReadRegister(K_CTRL_MODE_REG, K_SCREEN_WRITE_POLLS, K_SCREEN_WRITE_TRIES, 1, -1,
                                         1000, 0);
}

bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// Shows the fatal message with a code that tells which read failed, asks for the shutdown and
// returns K_END_PROGRAM, so that Prepare can pass the result straight on.
int LostAtBuild(int code) {
    ShowFatalErrorMessage(LostCommMessageText(code, K_CTRL_MODE_REG, K_REG_TYPE_BYTE).c_str());
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// Expects only the low four bits of register 130; Prepare masks them. A register value of 0x1E
// gives mode 14, the alternate input on the dual screens, whereas the servo screen looks for mode
// 7. Only the hand/wrist screen marks other modes as an unknown input.
void DrawTitle(const FORCE_VARIANT& v, int mode) {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    if (v.servo) {
        ImgOutTextXY(230, -15, "Single-Channel Elbow Settings");
        if (mode == 7) ImgOutTextXY(295, 20, "(Alternate Input)");
        return;
    }
    if (v.elbow) {
        if (mode == 14) {
            ImgOutTextXY(240, -20, "Dual-Channel Elbow Settings");
            ImgOutTextXY(300, 15, "(Alternate Input)");
        } else {
            ImgOutTextXY(180, 15, "Dual-Channel Elbow Settings");
        }
        return;
    }
    const bool wrist = GLBL_CL2CanDoCtrlModeSwitch != 0;
    const char* title = wrist ? "Dual-Channel Wrist Settings" : "Dual-Channel Hand Settings";
    if (mode == 6) {
        ImgOutTextXY(245, -20, title);
        ImgOutTextXY(282, 25, "(Filtered EMG Preamps)");
    } else if (mode == 14) {
        ImgOutTextXY(245, -20, title);
        ImgOutTextXY(310, 15, "(Alternate Input)");
    } else if (wrist) {
        ImgOutTextXY(175, 15, "Dual-Channel Wrist Settings (Unknown Input)");
    } else {
        ImgOutTextXY(180, 15, "Dual-Channel Hand Settings (Unknown Input)");
    }
}

// The elbow topics depend on the variant alone. For the hand/wrist screen the control system
// decides, and any system not named here gets the K9 hand topic.
void PickHelp(const FORCE_VARIANT& v, SCREEN_STATE& st) {
    if (v.elbow) {
        st.helpTopic = v.servo ? "K9_Elbow_Single_Site_Control_Alternate_Input_Settings_Screen"
                               : "K9_Elbow_Dual_Site_Control_Alternate_Inputs_Settings_Screen";
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        st.helpTopic = "Corlan_2_Dual_Site_Control_Force_Inputs_Settings_Screen";
        st.helpSystem = K_CTRL_SYSTEM_CORLAN_2;
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        st.helpTopic = "Vantor_Arm_Dual_Site_Control_Alternate_Inputs_Settings_Screen";
        st.helpSystem = K_CTRL_SYSTEM_VANTOR_ARM;
    } else {
        st.helpTopic = "K9_Hand_Dual_Site_Control_Alternate_Inputs_Settings_Screen";
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    }
}

// Builds the screen from scratch. It returns K_END_PROGRAM when a resource cannot be loaded in
// full, -2 or K_END_PROGRAM when the controller does not answer, and otherwise the result of
// EnsureUIPgmSettings.
int Prepare(const FORCE_VARIANT& v, FORCE_STATE& f, SCREEN_STATE& st) {
    // In demo mode the simulated node is started first, because the register reads below need
    // something to answer them.
    if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    for (int i = 0; i < v.valueCount; ++i) {
        EDITED_VALUE& e = f.values[size_t(i)];
        e.reg = 606 + i;
        // Preset so that a name lookup that finds nothing leaves a defined value; other negative
        // results are turned into K_NO_VALUE just below.
        e.cfgIdx = K_NO_VALUE;
        NameTbl_NodeCfgRegs(&e.cfgIdx, v.cfgNames[size_t(i)]);
        if (e.cfgIdx < 0) e.cfgIdx = K_NO_VALUE;
        // Small, page and large step. A dual gain gets 1, 20 and 50, and a threshold 1, 10 and 25.
        e.steps = {1, v.pageSteps[size_t(i)], v.largeSteps[size_t(i)]};
    }

    const int mode = ReadCtrlMode();
    // The elbow dual screen only ends the step with -2, while the other two report their own code
    // and shut the program down.
    if (!IsByte(mode)) return v.buildFatalCode == K_NO_VALUE ? -2 : LostAtBuild(v.buildFatalCode);
    DrawTitle(v, mode & 15);

    if (v.servo) {
        // Update passes the same set of element flags to this widget, so the two calls have to be
        // changed together.
        if (Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD,
                                          K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_ASLEEP) == -2)
            return -2;
        Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO, 0, 0);
    } else if (v.elbow) {
        if (ManageLockStateLEDs(20, 415, K_WIDGET_BUILD) == K_END_PROGRAM) return K_END_PROGRAM;
        Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0);
        if (Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD,
                                          K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_RELAXED) == -2)
            return -2;
    } else {
        if (MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD) == -2) return -2;
        Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0);
        Manage_MotorPowerDisplay(K_GRAPHS_MAIN, 7, 0);
    }

    // Message and flag buttons go into slots from 24 upwards. The operation buttons loaded later
    // fill at most slots 0-16 and so do not overwrite them.
    if (RememberButtonsGroup(GLBL_BUTTONS + v.messageSlot, 2, v.messageSet, K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return K_END_PROGRAM;
    PutOnBackground(GLBL_BUTTONS[v.messageSlot]);
    PutOnBackground(GLBL_BUTTONS[v.messageSlot + 1]);
    if (v.flagSet) {
        if (RememberButtonsGroup(GLBL_BUTTONS + 30, 2, v.flagSet, K_SCREEN_OBJECTS_FILE, 'R') != 2)
            return K_END_PROGRAM;
        PutOnBackground(GLBL_BUTTONS[31]);
        DrawButton(GLBL_BUTTONS[30]);
        DrawButton(GLBL_BUTTONS[31]);
    }
    // Slot 0 shows the first value and slot 1 the second: gains A and B on the dual screens, input
    // and output gain on the servo screen. Update relies on this order.
    if (LoadScreenBarGraph(0, v.boxA) != 1 || LoadScreenBarGraph(1, v.boxB) != 1) return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    DrawBarGraphBox(GLBL_BGBS[1]);

    const char* group = nullptr;
    if (v.servo) {
        DrawScreenLabels(
            {{"Input", 234, 415, 0}, {"Gain", 236, 430, 0}, {"Output", 310, 415, 0}, {"Gain", 318, 430, 0}});
        if (ManageLockStateLEDs(20, 415, K_WIDGET_BUILD) == K_END_PROGRAM) return K_END_PROGRAM;
        group = "OPBTN_Scrn_ElbowForceServo_SettingsCtl";
    } else {
        DrawScreenLabels({{"Input Gain", v.elbow ? 260 : 250, 420, 0},
                          {"Channel", 225, 65, 0},
                          {"A", 249, 80, 0},
                          {"Channel", 305, 65, 0},
                          {"B", 329, 80, 0}});
        if (v.elbow) {
            group = "OPBTN_Scrn_ElbowDualForceSettingsCtrl";
            // Register 130 is read again before the buttons are loaded, so a link lost while the
            // widgets were built is noticed here.
            const int again = ReadCtrlMode();
            if (!IsByte(again)) {
                ShowFatalErrorMessage("Lost communications with the Elbow Controller!");
                RequestProgramShutDown(0);
                return K_END_PROGRAM;
            }
        } else {
            const int again = ReadCtrlMode();
            // Code 240 tells this second read apart from the first one, which reports 230.
            if (!IsByte(again)) return LostAtBuild(240);
            // Gets the whole register value, not the masked mode that DrawTitle receives.
            const int wrist = IsWristControlActive(again);
            if (wrist == -2) return -2;
            // The external-controller set needs both an external controller and active wrist
            // control; in all other cases the in-hand set is loaded.
            group = GLBL_ControllerIsExternal == 0 || wrist == 0
                        ? "OPBTN_InHandCtrl_Scrn_FORCE_SettingsCtrl"
                        : "OPBTN_ExtController_Scrn_FORCE_SettingsCtrl";
        }
    }
    // The group must supply exactly the number of buttons in the layout, because value, display
    // and power buttons are found by fixed index.
    if (RememberButtonsGroup(GLBL_BUTTONS, v.buttonCount, group, K_SCREEN_OBJECTS_FILE, 'R') != v.buttonCount)
        return K_END_PROGRAM;
    st.buttonCount = v.buttonCount;
    // Done after the load, which would otherwise bring back the text from the screen file.
    if (!v.elbow && GLBL_CL2CanDoCtrlModeSwitch != 0) SetButtonText(GLBL_BUTTONS[0], "Wrist Settings");
    PickHelp(v, st);
    return EnsureUIPgmSettings(v.fatalPrefix);
}

// Refreshes the moving displays, then reads all values and the auto-calibration state, and only
// then redraws texts, bars and numbers. A failed read thus ends the step with -2 before any of
// those show a partly updated set.
int Update(const FORCE_VARIANT& v, FORCE_STATE& f) {
    if (v.servo) {
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE,
                                      K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_ASLEEP);
    } else {
        Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0);
        if (v.elbow)
            Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE,
                                          K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_RELAXED);
        else
            Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 7, 0);
    }
    for (int i = 0; i < v.valueCount; ++i)
        if (ReadEditedValue(f.values[size_t(i)]) != 1) return -2;
    const int autoCal = GetAutoCalEnabled(K_MIRROR_READ);
    if (autoCal == -2) return -2;
    // Reduced to 0 or 1 after the -2 check, so that an error code cannot pass for auto-calibration
    // being on.
    f.autoCal = autoCal != 0 ? 1 : 0;

    BUTTON** b = GLBL_BUTTONS;
    const int m = v.messageSlot;
    if (v.servo) {
        // The first text is for auto-calibration off and the second for on; the line below and the
        // flag button follow the same order.
        ShowMessageLine(b[m], "Scale Input for 100% input signal, Output for 100% Motor Power",
                        "To set EMG Gain and Home Threshold, turn off auto-cal.", f.autoCal);
        ShowMessageLine(b[m + 1], "", "Press Alt-A to trigger Auto-Cal.", f.autoCal);
    } else {
        ShowMessageLine(b[m], "Set Gains and Thresholds by pressing +/- keys.",
                        "To adjust Gains and Thresholds, turn off auto-cal.", f.autoCal);
        ShowMessageLine(b[m + 1],
                        v.elbow ? "Use the Gain settings to balance elbow control."
                                : "Use the Gain settings to balance hand control.",
                        "Press Alt-A to trigger Auto-Cal.", f.autoCal);
    }
    // Only the hand/wrist screen loaded the flag pair into slots 30 and 31; on the elbow screens
    // flagSet is null and those slots are not touched.
    if (v.flagSet) {
        SetButtonBackColorByFlag(b[30], LogicalColor(8), LogicalColor(10), f.autoCal);
        ShowMessageLine(b[31], "Auto-Cal (OFF)", "Auto-Cal (ON) ", f.autoCal);
    }
    ShowBgbRegValue(GLBL_BGBS[0], f.values[0].value, 606);
    ShowBgbRegValue(GLBL_BGBS[1], f.values[1].value, 607);
    if (v.servo) Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0);
    // Value 2 (register 608) appears on button 15 of the dual screens and on button 11 of the
    // servo screen.
    for (int i = 0; i < v.valueCount; ++i)
        ShowButtonRegValue(b[v.firstDisplayButton + i], f.values[size_t(i)].value, 606 + i, 2, 2);
    if (v.elbow) {
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    } else if (MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE) == -2) {
        return -2;
    }
    // Skipped on the servo screen, where the same indices hold value buttons.
    if (!v.servo) ManagePwrLevelCtrlBtns(b + K_POWER_FIRST, K_WIDGET_UPDATE, -1, -1);
    return 1;
}

// The value that the selected button steps, or null.
EDITED_VALUE* TargetOf(const FORCE_VARIANT& v, FORCE_STATE& f, const SCREEN_STATE& st) {
    // Button 11 on a dual screen gives 11 - 9 = 2, which is register 608. Buttons before the first
    // value button give a negative index and the displays one past the end, so both yield null.
    const int i = st.selectedIdx - v.firstValueButton;
    return i >= 0 && i < v.valueCount ? &f.values[size_t(i)] : nullptr;
}

// Returns 0 when the key or the selected button gives no step, 1 with *reg and *value filled in,
// and 2 when auto-calibration blocks the step. The outputs are left untouched unless it returns 1.
int StepValue(const FORCE_VARIANT& v, FORCE_STATE& f, SCREEN_STATE& st, int key, int* reg, int* value) {
    EDITED_VALUE* e = TargetOf(v, f, st);
    if (e == nullptr) return 0;
    // The step comes from the selected value's own set, so the same key can move a gain by 20 and
    // a threshold by 10.
    const int step = StepOfKey(key, e->steps);
    if (step == 0) return 0;
    // On the dual screens autoCalFreeReg is K_NO_VALUE, which matches none of their registers, so
    // all four values are blocked.
    if (f.autoCal != 0 && e->reg != v.autoCalFreeReg) {
        ShowTimedErrorMessage(K_AUTO_CAL_REFUSED, 50, 50, K_AUTO_CAL_REFUSED_MS);
        // Refused, not pressed: the key is spent.
        return 2;
    }
    *reg = e->reg;
    *value = e->value + step;
    return 1;
}

// Handles the keys in a fixed order: shortcuts first, then step keys, then the power buttons, and
// last a press of the selected button. A key that should do nothing must be caught before that
// last line. It returns 1 in each case, so nothing is left over for the caller.
int OwnKey(const SCREEN_DEF& def, const FORCE_VARIANT& v, FORCE_STATE& f, SCREEN_STATE& st, int key) {
    if (key == 0x1F73 || key == 0x1F53) {
        // The selection is about to jump to button 5, so the frame on the old button is redrawn
        // first. The range check covers a selection that points at no button.
        if (st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount)
            DrawButtonFrame(GLBL_BUTTONS[st.selectedIdx], 0);
        st.selectedIdx = 5;
        PressSelectedButton(def, st);
        return 1;
    }
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return 1;
    }
    // The polarity keys depend on the screen: Alt-E works on the elbow screens, Alt-H and Alt-W on
    // the hand/wrist screen.
    if (v.elbow && key == K_KEY_ALT_E) {
        ToggleAnimatedPolarity("ReverseAnimatedElbowPolarity");
        return 1;
    }
    if (!v.elbow && (key == K_KEY_ALT_H || key == K_KEY_ALT_W)) {
        ToggleAnimatedPolarity(key == K_KEY_ALT_H ? "ReverseAnimatedHandPolarity"
                                                  : "ReverseAnimatedWristPolarity");
        return 1;
    }
    // Swallowed on purpose; otherwise both would run on to the end of the function and press the
    // selected button.
    if (key == K_KEY_ALT_R || key == -1) return 1;
    if (!v.servo && (key == K_KEY_ALT1 || key == K_KEY_ALT2 || key == K_KEY_ALT3)) {
        // The three keys select levels 1, 2 and 3. The refresh that follows lets the power buttons
        // take up the new level straight away.
        CmdSetPowerLevel(key == K_KEY_ALT1 ? 1 : key == K_KEY_ALT2 ? 2 : 3);
        ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_POWER_FIRST, K_POWER_REFRESH, -1, -1);
        return 1;
    }
    // The step keys: on the dual screens they do nothing without a target; on the servo screen a key that
    // gives no step presses the selected button.
    const bool stepKey = StepOfKey(key, VALUE_STEPS{}) != 0;
    // The elbow's dual screen opens its help for a value key on the help button too.
    if (stepKey && v.elbow && !v.servo && st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount &&
        GLBL_BUTTONS[st.selectedIdx]->PressCode == K_PRESS_HELP)
        OpenScreenHelp(def, st);
    if (stepKey && !v.servo) return 1;
    // On the servo screen a step key on a value button ends here, including one that StepValue
    // refused, so it never presses the button as well.
    if (stepKey && TargetOf(v, f, st) != nullptr) return 1;
    // Buttons 6-8 become choices 0-2 for the power widget, so button 7 passes 1.
    if (!v.servo && st.selectedIdx >= K_POWER_FIRST && st.selectedIdx < K_POWER_FIRST + 3) {
        ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_POWER_FIRST, st.selectedIdx - K_POWER_FIRST, -1, -1);
        return 1;
    }
    PressSelectedButton(def, st);
    return 1;
}

// Compares only values that the user can change at the moment. With auto-calibration on, a dual
// screen therefore reports no difference, and the servo screen can report only register 607.
int ValuesDiffer(const FORCE_VARIANT& v, const FORCE_STATE& f) {
    for (int i = 0; i < v.valueCount; ++i) {
        const EDITED_VALUE& e = f.values[size_t(i)];
        if (f.autoCal != 0 && e.reg != v.autoCalFreeReg) continue;
        if (EditedValueChanged(e)) return 1;
    }
    return 0;
}

int EditedDiffers(const FORCE_VARIANT& v, const FORCE_STATE& f) {
    int changed = 0;
    if (!v.servo) {
        // Asks the power widget whether the level has changed. Any answer other than 0 counts on
        // the hand/wrist screen.
        const int power = ManagePwrLevelCtrlBtns(GLBL_BUTTONS + K_POWER_FIRST, K_POWER_CHANGED, -1, -1);
        // The elbow's screen asks too, but only its values count.
        if (!v.elbow && power != 0) changed = 1;
    }
    if (ValuesDiffer(v, f) != 0) changed = 1;
    return changed;
}

using FORCE_SCREEN = KEPT_SCREEN<FORCE_STATE>;
// One kept object for each screen, so values and definitions of one never mix with those of
// another.
FORCE_SCREEN gHwDual, gElbowDual, gElbowServo;

SCREEN_DEF MakeDef(const FORCE_VARIANT& v, FORCE_SCREEN& x) {
    SCREEN_DEF def;
    def.name = v.name;
    def.ownId = v.id;
    def.kind = K_SCREEN_SETTINGS;
    def.staleRule = K_STALE_REREAD;
    // The dual screens move through two button columns set up below; the servo screen has no
    // columns and uses the sorted order instead.
    def.navigation = v.servo ? K_NAV_SORTED_XY : K_NAV_CYCLE;
    def.buttonCount = 0; // loaded by the screen: the set depends on the controller
    def.skipPleaseWait = true;
    def.autoCalState = v.autoCalState;
    if (!v.servo) {
        def.selectableCount = v.selectable;
        def.useColumns = true;
        // First and last button of each column. With the dual layout this gives 0-8 for the
        // operation and power buttons and 9-12 for the values.
        def.columns = {0, v.firstValueButton - 1, v.firstValueButton, v.firstValueButton + v.valueCount - 1};
    }
    // The callbacks hold pointers, so the variant and the kept screen must stay at the same
    // address for as long as the definition is used; here all of them have static lifetime. pd
    // points at x.def and not at the local def, which is gone once this function returns.
    const FORCE_VARIANT* pv = &v;
    FORCE_STATE* pf = &x.kept;
    const SCREEN_DEF* pd = &x.def;
    def.prepare = [pv, pf](SCREEN_STATE& st) { return Prepare(*pv, *pf, st); };
    def.update = [pv, pf](SCREEN_STATE&) { return Update(*pv, *pf); };
    def.stepValue = [pv, pf](SCREEN_STATE& st, int key, int* reg, int* value) {
        const int r = StepValue(*pv, *pf, st, key, reg, value);
        // A refused step (2) is reported as no step, so nothing is written. The message has been
        // shown by then, and OwnKey absorbs the key if it gets there.
        return r == 1 ? 1 : 0;
    };
    def.editedDiffers = [pv, pf](SCREEN_STATE&) { return EditedDiffers(*pv, *pf); };
    // The power level is asked of the controller; between steps only the values tell.
    def.unstoredChange = [pv, pf](SCREEN_STATE&) { return ValuesDiffer(*pv, *pf); };
    def.ownKey = [pd, pv, pf](SCREEN_STATE& s, int key) { return OwnKey(*pd, *pv, *pf, s, key); };
    return def;
}

// Joins a variant to its kept screen. The function passed along lets RunKeptScreen build the
// definition from MakeDef.
int RunForceScreen(const FORCE_VARIANT& v, FORCE_SCREEN& x) {
    return RunKeptScreen(x, [&v](FORCE_SCREEN& screen) { return MakeDef(v, screen); });
}

} // namespace

int Scrn_HW_DualForceSettingsCtl() {
    return RunForceScreen(K_HW_DUAL, gHwDual);
}

int Scrn_ElbowDualForceSettingsCtl() {
    return RunForceScreen(K_ELBOW_DUAL, gElbowDual);
}

int Scrn_ElbowSnglForceServoStgCtl() {
    return RunForceScreen(K_ELBOW_SERVO, gElbowServo);
}

// Fresh objects are assigned into the existing globals, so their addresses stay the same. The
// edited values, the auto-calibration flag and the definitions all go back to their defaults.
void ResetForceInputScreens() {
    gHwDual = FORCE_SCREEN{};
    gElbowDual = FORCE_SCREEN{};
    gElbowServo = FORCE_SCREEN{};
}
