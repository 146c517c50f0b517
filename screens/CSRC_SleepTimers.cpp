/*
 * Runs the sleep timer screens of the hand and wrist (1310) and of the elbow (11310), each
 * described by a SCREEN_DEF whose callbacks RunScreenStep works through. Prepare loads the buttons
 * and graphs and picks registers by device and control mode, draw paints the fixed parts, and
 * update reads the registers and keeps the shown values in gHand or gElbow. The step and compare
 * callbacks work from those kept values, so they have nothing to offer until an update has read
 * them. FamilyOwnKey is the shared last stop for keys.
 */
#include "screens/CSRC_SleepTimers.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_ScrCfgValues.h"

#include <cstdio>
#include <string>

namespace {

constexpr int K_BUTTONS = 10;
constexpr int K_SETTINGS_BTN = 0;
constexpr int K_FIRST_SELECTED = 2;
constexpr int K_SAVE_BTN = 5; // where 'S' takes the highlight
constexpr int K_SLEEP_BTN = 6;
// The second value button: the wrist delay on the hand screen, the freeswing level on the elbow
// screen.
constexpr int K_SECOND_BTN = 7;
// The elbow screen's input graphs stand right of the input-sum box (x 380 to 430 with its ticks), which
// would otherwise lie under them.
constexpr int K_ELBOW_GRAPHS_X = 150, K_ELBOW_GRAPHS_Y = -12;
// Lies well outside the ten operation buttons, so st.buttonCount does not cover the elbow's flag
// button and ElbowDraw has to draw it itself.
constexpr int K_ELBOW_FLAG_ENTRY = 30;
constexpr int K_KEY_ALT_A = 0x1E00;

constexpr int K_MODE_REG = 130;
constexpr int K_REMAINING_REG = 128;
constexpr int K_ASLEEP_REG = 138;
constexpr int K_RELAXED_REG = 120;
constexpr uint32_t K_NEWER_TIMERS = K_SSCM_20030311;

// Tells a real register byte from a failed read: a result outside 0 to 255 cannot be the mode
// register's content.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// Relies on the adjust codes being consecutive from K_ADJ_END up to K_ADJ_PLUS; a step code added
// outside that range would not be recognised here.
bool IsStepKey(int key) {
    const int adjust = ScanCodeToAdjustCode(key);
    return adjust <= K_ADJ_PLUS && adjust >= K_ADJ_END;
}

// Black on the screen's background: the bar graphs leave other text colours behind.
void Text(int x, int y, const char* text) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

// Loads the ten operation buttons; a set with fewer buttons is a broken objects file.
int LoadTenButtons(const char* group) {
    for (int i = 0; i < K_BUTTONS; ++i) {
        // The button's own id string is copied out before the recall and put back after it, also
        // when the recall fails, so the button keeps its identity whatever the objects file holds.
        // The names run from group_000 to group_009.
        BUTTON* b = GLBL_BUTTONS[i];
        const std::string own = b->id->SIDstr;
        char name[128];
        std::snprintf(name, sizeof name, "%s_%.3d", group, i);
        const int rc = RecallSingleButton(b, name, K_SCREEN_OBJECTS_FILE);
        std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", own.c_str());
        if (rc != 1) {
            FatalShutDown("Error in objects configuration file!");
            return 0;
        }
    }
    return 1;
}

// The key of a screen of this family once the widgets and navigation have had it: 'S' first takes the
// highlight to the save button, Alt+A starts a calibration, and any other key presses the highlighted
// button (its own id does nothing, 350 opens the help topic).
int FamilyOwnKey(const SCREEN_DEF& def, SCREEN_STATE& st, int key) {
    // Returns at once, as falling through would also press the highlighted button.
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return 1;
    }
    // Only the low byte is compared, so a scan code in the high byte does not matter. There is no
    // return here: the code below then presses the save button in the same call, and one keystroke
    // both moves the highlight and saves.
    if ((key & 0xFF) == 'S' || (key & 0xFF) == 's') {
        DrawButtonFrame(st.buttons[st.selectedIdx], 0);
        st.selectedIdx = K_SAVE_BTN;
        DrawButtonFrame(st.buttons[st.selectedIdx], 1);
    }
    const BUTTON* b = st.buttons[st.selectedIdx];
    if (b->PressCode == K_PRESS_HELP)
        OpenScreenHelp(def, st);
    else if (b->PressCode != def.ownId)
        st.nextTarget = b->PressCode;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Hand/wrist (1310)

struct HAND_SLEEP {
    // State of the hand/wrist screen. The register numbers and node configuration indexes are
    // settled by HandPrepare; hand and wrist stay K_NO_VALUE until HandUpdate has read them, and
    // the step and compare callbacks treat that as nothing to work on.
    int handReg = 125, wristReg = 123;
    int handIdx = K_NO_VALUE, wristIdx = K_NO_VALUE;
    bool handShown = true, wristShown = false;
    int hand = K_NO_VALUE, wrist = K_NO_VALUE; // the values shown
    BUTTON* flag = nullptr;
};
HAND_SLEEP gHand;

const SCREEN_DEF& HandDef();

// Sets up everything the other hand callbacks rely on: which of the two delays is shown, which
// register holds the hand delay, and the flag button. It has to run before draw and update, which
// use the loaded graphs and gHand.flag unchecked.
int HandPrepare(SCREEN_STATE& st) {
    if (LoadTenButtons("OPBTN_ExtController_Scrn_SnglChanSleepTimerCtrl") != 1) return K_END_PROGRAM;
    st.buttonCount = K_BUTTONS;
    const int modeByte = ReadRegister(K_MODE_REG, 300, 5, 1, -1, 1000, 0);
    if (!IsByte(modeByte)) return -2;
    if (LoadScreenBarGraph(0, "BGB_HAND_SLEEP_DELAY_GRAPH") != 1 ||
        LoadScreenBarGraph(1, "BGB_WRIST_SLEEP_DELAY_GRAPH") != 1 ||
        LoadScreenBarGraph(2, "BGB_SLEEP_DELAY_TIMER_GRAPH") != 1)
        return K_END_PROGRAM;

    // Devices from K_NEWER_TIMERS on keep the hand delay in register 125 under "HandSleepTimer";
    // older ones use register 117 under "RelaxDelayDuration". Register and name must change
    // together, because Differs compares the value of one with the kept setting of the other.
    const bool newer = GLBL_HandDevCaps.SingleSiteControlModeType >= K_NEWER_TIMERS;
    gHand.handReg = newer ? 125 : 117;
    gHand.handIdx = GetNodeCfgIdxByName(newer ? "HandSleepTimer" : "RelaxDelayDuration");
    if (gHand.handIdx < 0) return K_END_PROGRAM;
    const bool wristInUse = GLBL_ControllerIsExternal != 0 && IsWristControlActive(modeByte) == 1;
    const bool switching = GLBL_CL2CanDoCtrlModeSwitch != 0;
    // A controller that can switch control modes shows the wrist delay alone. Otherwise the hand
    // delay is shown, joined by the wrist delay when an external controller has wrist control
    // active and the device has the newer timers. An older device with wrist control active
    // therefore shows the hand only.
    gHand.wristShown = switching || (wristInUse && newer);
    gHand.handShown = !switching;
    gHand.wristIdx = K_NO_VALUE;
    if (gHand.wristShown) {
        gHand.wristIdx = GetNodeCfgIdxByName("WristSleepTimer");
        if (gHand.wristIdx < 0) return K_END_PROGRAM;
    }
    // Forgetting the old values makes the first update fill the value fields even if the registers
    // have not changed since the last visit.
    gHand.hand = gHand.wrist = K_NO_VALUE;

    BUTTON** b = GLBL_BUTTONS;
    ReplaceButtonTextSlot(&b[K_SETTINGS_BTN]->btext, switching ? "Wrist Settings" : "Hand Settings");
    b[1]->Visible = newer || wristInUse ? 1 : 0;
    // Each value button goes with its field: 6 with 8 for the hand, 7 with 9 for the wrist. Hiding
    // both together leaves no field without its button.
    b[K_SLEEP_BTN]->Visible = b[8]->Visible = gHand.handShown ? 1 : 0;
    b[K_SECOND_BTN]->Visible = b[9]->Visible = gHand.wristShown ? 1 : 0;

    // The flag is constructed on the first visit only and then reused. Its position is set outside
    // this block, on every visit, because it follows the timer graph that was just loaded.
    if (gHand.flag == nullptr) {
        if (ConstructButton(&gHand.flag, "Scrn_RelaxTimerFlag_Btn") != 1) return K_END_PROGRAM;
        gHand.flag->Shape = 0;
        gHand.flag->TBhigh = 8;
        gHand.flag->btext_size = 1;
        gHand.flag->FrameWidth = 1;
        gHand.flag->btext_font = 0;
        ReplaceButtonTextSlot(&gHand.flag->btext, nullptr);
    }
    const BAR_GRAPH_BOX* timer = GLBL_BGBS[2];
    gHand.flag->TLXploc = timer->TLXploc - 8;
    gHand.flag->TLYploc = timer->TLYploc + timer->TBhigh + 15;
    gHand.flag->LRwide = 40;
    return 1;
}

int HandDraw(SCREEN_STATE&) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    Text(374, 50, "Seconds");
    Text(383, 65, "Until");
    Text(383, 80, "Sleep");
    // Captions and graphs follow the same two switches as the buttons, so a hidden delay leaves
    // its column empty.
    if (gHand.handShown) {
        Text(228, 50, "Hand");
        Text(224, 65, "Sleep");
        Text(224, 80, "Delay");
        DrawBarGraphBox(GLBL_BGBS[0]);
    }
    if (gHand.wristShown) {
        Text(304, 50, "Wrist");
        Text(304, 65, "Sleep");
        Text(304, 80, "Delay");
        DrawBarGraphBox(GLBL_BGBS[1]);
    }
    DrawBarGraphBox(GLBL_BGBS[2]);
    // The notes sit above the help line: the long one reaches past its left end.
    Text(30, 430, "Switching is only possible when asleep.");
    Text(30, 445, "Raise the Sleep Timer setting to reduce accidental switching.");
    DrawButton(gHand.flag);
    Text(gHand.flag->TLXploc - 3, gHand.flag->TLYploc + 10, "Asleep");
    if (Manage_MotorPowerDisplay(-2003, K_MOTOR_PICTURE, 0) == -2) return K_END_PROGRAM;
    Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_ALT, 70, 0);
    MngActiveMotorLEDs(20, 362, K_WIDGET_BUILD);
    return 1;
}

// Reads one register through the replaceable call table into *value. The callers take 1 as success
// and do not use the value on any other result.
int ReadUser(int reg, int* value) {
    return GLBL_ScreenCalls.AccessScaledRegister('R', value, 0, reg, K_SCREEN_WRITE_POLLS,
                                                 K_SCREEN_WRITE_TRIES);
}

// Refreshes the screen from the registers. A failed read returns -2 at once, leaving the later
// widgets as they were for this step.
int HandUpdate(SCREEN_STATE& st) {
    BUTTON** b = st.buttons;
    if (gHand.handShown) {
        int v = 0;
        if (ReadUser(gHand.handReg, &v) != 1) return -2;
        // The text field is redrawn only on a change, while the bar graph is handed the value at
        // each update.
        if (v != gHand.hand) ShowButtonRegValue(b[8], v, gHand.handReg, 2, 2);
        // Kept for HandStepValue, which adds the key's step to it, and for HandEditedDiffers,
        // which compares it with the configuration.
        gHand.hand = v;
        ShowBgbRegValue(GLBL_BGBS[0], v, gHand.handReg);
    }
    if (gHand.wristShown) {
        int v = 0;
        if (ReadUser(gHand.wristReg, &v) != 1) return -2;
        if (v != gHand.wrist) ShowButtonRegValue(b[9], v, gHand.wristReg, 2, 2);
        gHand.wrist = v;
        ShowBgbRegValue(GLBL_BGBS[1], v, gHand.wristReg);
    }
    ShowRegBitOnButton(gHand.flag, LogicalColor(8), LogicalColor(10), K_ASLEEP_REG, 0);
    int remaining = 0;
    if (ReadUser(K_REMAINING_REG, &remaining) != 1) return -2;
    ShowBgbRegValue(GLBL_BGBS[2], remaining, K_REMAINING_REG);
    if (Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_PICTURE, 0) == -2) return -2;
    Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 70, 0);
    MngActiveMotorLEDs(20, 362, K_WIDGET_UPDATE);
    return 1;
}

// Turns a step key on a value button into the register and the new value to write. With 20 shown,
// a step of 5 gives 25. It returns 0 and leaves both outputs untouched when the highlight is
// elsewhere, the value is hidden or not yet read, or the key is no step key.
int HandStepValue(SCREEN_STATE& st, int key, int* reg, int* value) {
    const bool onHand = st.selectedIdx == K_SLEEP_BTN && gHand.handShown && gHand.hand != K_NO_VALUE;
    const bool onWrist = st.selectedIdx == K_SECOND_BTN && gHand.wristShown && gHand.wrist != K_NO_VALUE;
    if (!onHand && !onWrist) return 0;
    // Set beforehand so that a key for which AdjustCodeToStep stores no step can be told from a
    // real one.
    int step = K_NO_VALUE;
    AdjustCodeToStep(&step, ScanCodeToAdjustCode(key), 1, 5, 10);
    if (step == K_NO_VALUE) return 0;
    *reg = onHand ? gHand.handReg : gHand.wristReg;
    *value = (onHand ? gHand.hand : gHand.wrist) + step;
    return 1;
}

// Step keys are swallowed on the value buttons, since FamilyOwnKey would take them as a press of
// the highlighted button.
int HandOwnKey(SCREEN_STATE& st, int key) {
    if (IsStepKey(key) && (st.selectedIdx == K_SLEEP_BTN || st.selectedIdx == K_SECOND_BTN)) return 1;
    return FamilyOwnKey(HandDef(), st, key);
}

// Compares a shown value with the one kept in the node configuration. An unknown on either side
// counts as no difference: kept 30 against shown 35 is true, but kept 30 against a value not yet
// read is false.
bool Differs(int idx, int reg, int shown) {
    if (idx == K_NO_VALUE || shown == K_NO_VALUE) return false;
    const int kept = ScrCfgUserValue(idx, reg);
    return kept != K_NO_VALUE && kept != shown;
}

int HandEditedDiffers(SCREEN_STATE&) {
    // A hidden delay is passed with K_NO_VALUE as its index, which makes Differs answer false, so
    // a setting the user cannot see is never reported as edited.
    return Differs(gHand.handShown ? gHand.handIdx : K_NO_VALUE, gHand.handReg, gHand.hand) ||
                   Differs(gHand.wristShown ? gHand.wristIdx : K_NO_VALUE, gHand.wristReg, gHand.wrist)
               ? 1
               : 0;
}

// Declared ahead of the callbacks because HandOwnKey needs the definition while the definition
// points to HandOwnKey. Being a function's static, it is filled on the first call, which lets
// gHandState use it during start-up.
const SCREEN_DEF& HandDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_SnglChanSleepTimerCtrl";
        d.ownId = K_SCREEN_ID_SLEEP_TIMER;
        d.kind = K_SCREEN_SETTINGS;
        d.staleRule = K_STALE_REREAD;
        d.navigation = K_NAV_SORTED_XY;
        d.buttonCount = 0; // loaded by the screen, which checks the set
        const char* title = "Single-Channel Sleep Timer";
        d.titles = {title, title, title};
        d.titleX = {240, 240, 240};
        d.titleY = 10;
        d.helpTopics = {"K9_Hand_Single_Site_Control_Sleep_Timer", "Corlan_2_Single_Site_Control_Sleep_Timer",
                        "K9_Hand_Single_Site_Control_Sleep_Timer"};
        d.helpSystems = {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_CORLAN_2, K_CTRL_SYSTEM_OSTREL_ARM_3};
        d.firstSelected = K_FIRST_SELECTED;
        d.prepare = HandPrepare;
        d.draw = HandDraw;
        d.update = HandUpdate;
        d.stepValue = HandStepValue;
        d.ownKey = HandOwnKey;
        d.editedDiffers = HandEditedDiffers;
        return d;
    }();
    return def;
}

// ---------------------------------------------------------------------------------------------------------
// Elbow (11310)

struct ELBOW_MODE_ROW {
    // What the elbow screen changes with the control mode: the kind of input graph and the code
    // that builds it, the screen behind the settings button, and the help topic.
    int mode;
    bool sigAndThresh; // else the rate graphs
    int buildCode;
    int settingsTarget;
    const char* help;
};
constexpr const char* K_ALT_INPUT_HELP = "K9_Elbow_Single_Site_Control_Alternate_Input_Sleep_Timer";
constexpr const char* K_EMG_INPUT_HELP = "K9_Elbow_Single_Site_Control_EMG_Input_Sleep_Timer";
constexpr const char* K_FREESWING_HELP = "K9_Elbow_Dual_Site_Control_Freeswing_Relax_Timer";
constexpr ELBOW_MODE_ROW K_ELBOW_MODES[] = {
    {7, false, K_GRAPHS_SERVO_CLOSE, 11407, K_ALT_INPUT_HELP},
    {8, true, K_GRAPHS_MAIN, 10610, K_EMG_INPUT_HELP},
    {9, false, K_GRAPHS_ALT, 10610, K_ALT_INPUT_HELP},
    {11, false, K_GRAPHS_SERVO_CLOSE, 11411, K_EMG_INPUT_HELP},
    {13, true, K_GRAPHS_MAIN, 10610, K_EMG_INPUT_HELP},
    {14, false, K_GRAPHS_ALT, 11414, K_FREESWING_HELP},
};
// The row for modes without an entry of their own. Its -1 cannot equal a real mode, which is
// masked to 0 to 15.
constexpr ELBOW_MODE_ROW K_ELBOW_OTHER_MODE{-1, false, K_GRAPHS_ALT, 10600, K_FREESWING_HELP};

// Mode 8 gives the row with the threshold graph and target 10610; mode 10 has no row and gets
// K_ELBOW_OTHER_MODE. The rows are constants that last as long as the program, so gElbow.row may
// keep the address.
const ELBOW_MODE_ROW& ElbowModeRow(int mode) {
    for (const ELBOW_MODE_ROW& r : K_ELBOW_MODES)
        if (r.mode == mode) return r;
    return K_ELBOW_OTHER_MODE;
}

// Entry i: the button reached from button i.
constexpr int K_NAV_NEXT[8] = {1, 2, 3, 4, 5, 6, 7, 0};
// The exact reverse of K_NAV_NEXT: going forward and then back returns to the same button.
constexpr int K_NAV_PREV[8] = {7, 0, 1, 2, 3, 4, 5, 6};
// Buttons 0 to 5 act as one group beside the value buttons 6 and 7. From button 2, Left goes to 7,
// then 6, then 5, whereas Right goes to 6, then 7, then 0.
constexpr int K_NAV_LEFT[8] = {7, 7, 7, 7, 7, 7, 5, 6};
constexpr int K_NAV_RIGHT[8] = {6, 6, 6, 6, 6, 6, 7, 0};
// Buttons 8 and 9 show values and cannot be highlighted. This is also the length of the navigation
// tables, so the number and the tables have to change together.
constexpr int K_ELBOW_SELECTABLE = 8;

// State of the elbow screen, filled by ElbowPrepare and ElbowUpdate. As on the hand screen,
// K_NO_VALUE marks a value not read yet.
struct ELBOW_SLEEP {
    const ELBOW_MODE_ROW* row = &K_ELBOW_OTHER_MODE;
    int sleepIdx = K_NO_VALUE, freeswingIdx = K_NO_VALUE;
    int sleep = K_NO_VALUE, freeswing = K_NO_VALUE;
    int flagReg = K_RELAXED_REG;
};
ELBOW_SLEEP gElbow;
constexpr int K_SLEEP_REG = 117;
// The same number that holds the hand delay on newer hand devices; on the elbow it is the
// freeswing level, so the register constants of the two screens are not interchangeable.
constexpr int K_FREESWING_REG = 125;

const SCREEN_DEF& ElbowDef();

// Loads the buttons and the graph, then fits them to the control mode. The settings target and the
// flag's place are set after loading, since they overwrite what the objects file supplied.
int ElbowPrepare(SCREEN_STATE& st) {
    if (RememberButtonsGroup(GLBL_BUTTONS, K_BUTTONS, "OPBTN_Scrn_ElbowSnglChanSleepTimerCtrl",
                             K_SCREEN_OBJECTS_FILE, 'R') != K_BUTTONS ||
        RememberButtonsGroup(GLBL_BUTTONS + K_ELBOW_FLAG_ENTRY, 1, "FLGBTN_Scrn_ElbowSnglChanSleepTimerCtrl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 1)
        return K_END_PROGRAM;
    st.buttonCount = K_BUTTONS;
    const int modeByte = ReadRegister(K_MODE_REG, 300, 5, 1, -1, 1000, 0);
    // Without the mode byte no row can be chosen, so a failed read reports lost communication and
    // asks for the program to shut down.
    if (!IsByte(modeByte)) {
        ShowFatalErrorMessage(LostCommMessageText(430, K_MODE_REG, K_REG_TYPE_BYTE).c_str());
        RequestProgramShutDown(0);
        return K_END_PROGRAM;
    }
    if (LoadScreenBarGraph(0, "BGB_ELBOW_SINGLE_SITE_RLXDLY_TIMER") != 1) return K_END_PROGRAM;
    // The control mode is the low four bits of the byte; a byte of 0x2B, for example, gives mode
    // 11.
    const int mode = modeByte & 15;
    gElbow.row = &ElbowModeRow(mode);
    // Modes 7 and 11 watch register 138 and the others register 120. ElbowDraw picks the caption
    // "Asleep" or "Relaxed" from this same choice, so the words match the flag.
    gElbow.flagReg = mode == 7 || mode == 11 ? K_ASLEEP_REG : K_RELAXED_REG;
    gElbow.sleepIdx = GetNodeCfgIdxByName("SleepTimer");
    gElbow.freeswingIdx = GetNodeCfgIdxByName("Freeswing_Level");
    if (gElbow.sleepIdx < 0 || gElbow.freeswingIdx < 0) return K_END_PROGRAM;
    gElbow.sleep = gElbow.freeswing = K_NO_VALUE;
    st.helpTopic = gElbow.row->help;
    st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;

    BUTTON** b = GLBL_BUTTONS;
    ReplaceButtonTextSlot(&b[K_SETTINGS_BTN]->btext, "Elbow Settings");
    b[K_SETTINGS_BTN]->PressCode = gElbow.row->settingsTarget;
    BUTTON* flag = b[K_ELBOW_FLAG_ENTRY];
    const BAR_GRAPH_BOX* timer = GLBL_BGBS[0];
    flag->TLXploc = timer->TLXploc;
    flag->TLYploc = timer->TLYploc + timer->TBhigh + 68;
    // As wide as the graph with its frame on both sides: a width of 30 with a frame of 2 gives 34.
    flag->LRwide = timer->LRwide + 2 * timer->FrameWidth;
    return 1;
}

int ElbowDraw(SCREEN_STATE& st) {
    BUTTON** b = st.buttons;
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    Text(240, 75, "Seconds Until");
    Text(268, 90, "Sleep");
    Text(450, 390, "When Raw Input falls below");
    Text(450, 405, "the Freeswing Level,");
    Text(450, 420, "freeswing occurs.");
    // The notes sit above the help line: the long one reaches past its left end.
    Text(30, 430, "Switching is only possible when asleep.");
    Text(30, 445, "Raise the Sleep Timer setting to reduce accidental switching.");
    DrawBarGraphBox(GLBL_BGBS[0]);
    BUTTON* flag = GLBL_BUTTONS[K_ELBOW_FLAG_ENTRY];
    DrawButton(flag);
    Text(flag->TLXploc - 4, flag->TLYploc + 14, gElbow.flagReg == K_ASLEEP_REG ? "Asleep" : "Relaxed");
    // Builds the input-sum display around button 7 and field 8. ElbowUpdate must pass the same two
    // buttons.
    if (Manage_ElbowCtrlSigSumDisplay(K_WIDGET_BUILD, 1, b[K_SECOND_BTN], b[8]) == -2) return K_END_PROGRAM;
    // The display reloaded its value field after the buttons were drawn: drawn again, the field knows
    // where its value goes.
    DrawButton(b[8]);
    if (Manage_ElbowMotorPowerDisplay(-2003, K_ELBOW_PICTURE) == -2) return K_END_PROGRAM;
    // ElbowUpdate tests the same switch, so the graph that gets updated is the kind that was built
    // here.
    if (gElbow.row->sigAndThresh)
        Manage_SingleEMGsigAndThreshGraph(gElbow.row->buildCode, K_ELBOW_GRAPHS_X, K_ELBOW_GRAPHS_Y,
                                          K_NO_SHIFT);
    else
        Manage_SingleEMGrateCtrlGraphs(gElbow.row->buildCode, K_ELBOW_GRAPHS_X, K_ELBOW_GRAPHS_Y);
    return 1;
}

int ElbowUpdate(SCREEN_STATE& st) {
    BUTTON** b = st.buttons;
    int v = 0;
    if (ReadUser(K_SLEEP_REG, &v) != 1) return -2;
    // The fields are crossed compared with the hand screen: button 6 sets the sleep time, but its
    // value stands in field 9, while field 8 belongs to the freeswing level of button 7.
    if (v != gElbow.sleep) ShowButtonRegValue(b[9], v, K_SLEEP_REG, 2, 2);
    gElbow.sleep = v;
    // The display's result is the freeswing level itself, apart from -2, which means failure and
    // must be sorted out before the level is kept.
    const int level = Manage_ElbowCtrlSigSumDisplay(K_WIDGET_UPDATE, 1, b[K_SECOND_BTN], b[8]);
    if (level == -2) return -2;
    gElbow.freeswing = level;
    ShowRegBitOnButton(GLBL_BUTTONS[K_ELBOW_FLAG_ENTRY], LogicalColor(8), LogicalColor(10), gElbow.flagReg,
                       0);
    int remaining = 0;
    if (ReadUser(K_REMAINING_REG, &remaining) != 1) return -2;
    ShowBgbRegValue(GLBL_BGBS[0], remaining, K_REMAINING_REG);
    if (Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE) == -2) return -2;
    if (gElbow.row->sigAndThresh)
        Manage_SingleEMGsigAndThreshGraph(K_WIDGET_UPDATE, K_ELBOW_GRAPHS_X, K_ELBOW_GRAPHS_Y, K_NO_SHIFT);
    else
        Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, K_ELBOW_GRAPHS_X, K_ELBOW_GRAPHS_Y);
    return 1;
}

// Works like HandStepValue, but the larger steps depend on the register's user maximum. With a
// userMax of 60 the sleep time moves by 1, 6 or 12 and the freeswing level by 1, 3 or 12.
int ElbowStepValue(SCREEN_STATE& st, int key, int* reg, int* value) {
    const bool onSleep = st.selectedIdx == K_SLEEP_BTN && gElbow.sleep != K_NO_VALUE;
    const bool onLevel = st.selectedIdx == K_SECOND_BTN && gElbow.freeswing != K_NO_VALUE;
    if (!onSleep && !onLevel) return 0;
    const int r = onSleep ? K_SLEEP_REG : K_FREESWING_REG;
    const int userMax = RegAttrOf(r).userMax;
    int step = K_NO_VALUE;
    AdjustCodeToStep(&step, ScanCodeToAdjustCode(key), 1, onLevel ? 3 : userMax / 10, userMax / 5);
    if (step == K_NO_VALUE) return 0;
    *reg = r;
    *value = (onSleep ? gElbow.sleep : gElbow.freeswing) + step;
    return 1;
}

// Moves the highlight by table for Tab, Shift+Tab and the arrow keys, and passes all other keys on
// untouched.
int ElbowOfferKey(SCREEN_STATE& st, int key) {
    const int* table = nullptr;
    if (key == K_KEY_TAB || IsDownKey(key))
        table = K_NAV_NEXT;
    else if (key == K_KEY_SHIFT_TAB || IsUpKey(key))
        table = K_NAV_PREV;
    else if (IsLeftKey(key))
        table = K_NAV_LEFT;
    else if (IsRightKey(key))
        table = K_NAV_RIGHT;
    if (table == nullptr) return K_KEY_PASSED_ON;
    // A selection outside 0 to 7 would index past the tables, so the move then starts from
    // K_FIRST_SELECTED. The frame is still removed from the button that was really selected.
    const int from =
        st.selectedIdx >= 0 && st.selectedIdx < K_ELBOW_SELECTABLE ? st.selectedIdx : K_FIRST_SELECTED;
    DrawButtonFrame(st.buttons[st.selectedIdx], 0);
    st.selectedIdx = table[from];
    DrawButtonFrame(st.buttons[st.selectedIdx], 1);
    return K_KEY_CONSUMED;
}

// The same swallowing of step keys as in HandOwnKey, here for the sleep time and the freeswing
// level.
int ElbowOwnKey(SCREEN_STATE& st, int key) {
    if (IsStepKey(key) && (st.selectedIdx == K_SLEEP_BTN || st.selectedIdx == K_SECOND_BTN)) return 1;
    return FamilyOwnKey(ElbowDef(), st, key);
}

// Both settings count in every mode, as this screen hides neither of them.
int ElbowEditedDiffers(SCREEN_STATE&) {
    return Differs(gElbow.sleepIdx, K_SLEEP_REG, gElbow.sleep) ||
                   Differs(gElbow.freeswingIdx, K_FREESWING_REG, gElbow.freeswing)
               ? 1
               : 0;
}

// Built on first use like HandDef and declared early for the same reason, as ElbowOwnKey refers
// back to it.
const SCREEN_DEF& ElbowDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_ElbowSnglChanSleepTimerCtrl";
        d.ownId = K_SCREEN_ID_ELBOW_SLEEP_TIMER;
        d.kind = K_SCREEN_SETTINGS;
        d.staleRule = K_STALE_REREAD;
        d.navigation = K_NAV_CYCLE;
        d.buttonCount = 0; // loaded by the screen with its flag button
        const char* title = "Single-Channel Elbow Settings";
        d.titles = {title, title, title};
        d.titleX = {180, 180, 180};
        d.titleY = 10;
        // The topic is picked by control mode at build; these only tell that the screen has help.
        d.helpTopics = {K_FREESWING_HELP, K_FREESWING_HELP, K_FREESWING_HELP};
        d.helpSystems = {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3};
        d.selectableCount = K_ELBOW_SELECTABLE;
        d.firstSelected = K_FIRST_SELECTED;
        d.prepare = ElbowPrepare;
        d.draw = ElbowDraw;
        d.update = ElbowUpdate;
        d.stepValue = ElbowStepValue;
        d.offerKey = ElbowOfferKey;
        d.ownKey = ElbowOwnKey;
        d.editedDiffers = ElbowEditedDiffers;
        return d;
    }();
    return def;
}

// Each screen's progress lives here between calls, which is what allows a screen to run one step
// at a time and return to its caller.
SCREEN_STATE gHandState = NewScreenState(HandDef());
SCREEN_STATE gElbowState = NewScreenState(ElbowDef());

} // namespace

int Scrn_SnglChanSleepTimerCtrl(int arg) {
    return RunScreenStep(HandDef(), gHandState, arg);
}
// The form without an argument runs an ordinary step; the one above takes the request code from
// the caller.
int Scrn_SnglChanSleepTimerCtrl() {
    return Scrn_SnglChanSleepTimerCtrl(K_SCRN_RUN_STEP);
}
int Scrn_ElbowSnglChanSleepTimerCtrl(int arg) {
    return RunScreenStep(ElbowDef(), gElbowState, arg);
}
int Scrn_ElbowSnglChanSleepTimerCtrl() {
    return Scrn_ElbowSnglChanSleepTimerCtrl(K_SCRN_RUN_STEP);
}

// Puts both screens back to their starting state. The flag pointer is set aside before gHand is
// overwritten, because losing it would make the next HandPrepare construct a second button.
void ResetSleepTimerScreens() {
    gHandState = NewScreenState(HandDef());
    gElbowState = NewScreenState(ElbowDef());
    BUTTON* flag = gHand.flag;
    gHand = HAND_SLEEP{};
    gHand.flag = flag; // built once for the program's life
    gElbow = ELBOW_SLEEP{};
}

// Goes further than ResetSleepTimerScreens by also dropping the flag pointer, so the next
// HandPrepare constructs the button anew. The order matters: the reset restores the pointer, so it
// has to be cleared afterwards.
void SleepTimersResetState() {
    ResetSleepTimerScreens();
    gHand.flag = nullptr;
}
