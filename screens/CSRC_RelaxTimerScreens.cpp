/*
 * Runs the relax timer screens of the hand/wrist and elbow controllers through one set of
 * functions, with a flag in the kept state choosing the variant. Each entry function hands its own
 * kept object to RunKeptScreen with a factory that binds the callbacks to that object. Prepare
 * builds the picture and must succeed before Update, which reads the edited values back and
 * redraws the flag, graphs and texts. Keys are split between OfferKey for moving the selection,
 * StepValue for changing a value and OwnKey for the rest. The hand/wrist buttons are made here and
 * kept in the state, while the elbow's are loaded into the shared GLBL_BUTTONS.
 */
#include "screens/CSRC_RelaxTimerScreens.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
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
#include "screens/CSRC_ScreenValueEditing.h"

#include <array>

namespace {

// Scan code in the high byte and zero in the low byte, since Alt+A yields no character.
constexpr int K_KEY_ALT_A = 0x1E00;
constexpr int K_RELAX_REG = 117, K_DELAY_REG = 128, K_FREESWING_REG = 125, K_STATUS_REG = 120;
// Button indexes. 6 adjusts the relax time on both screens, but 7 is the freeswing button only on
// the elbow; on the hand/wrist screen 7 is the value text.
constexpr int K_ADJUST = 6, K_FREESWING = 7, K_FREESWING_TEXT = 8, K_ELBOW_RELAX_TEXT = 9;
constexpr int K_CONTROL_BUTTONS = 8, K_ELBOW_BUTTONS = 10;
constexpr int K_FREESWING_PAGE_STEP = 3;
// The elbow's flag is loaded at this index of GLBL_BUTTONS, clear of the ten control buttons at 0
// to 9.
constexpr int K_FLAG_SLOT = 30;
constexpr int K_GRAPHS_SHIFT = 70;

// Down, Up, Left, Right per selected button.
const FIXED_NAV K_HW_NAV = {
    {1, 2, 3, 4, 5, 6, 0}, {6, 0, 1, 2, 3, 4, 5}, {6, 6, 6, 6, 6, 6, 5}, {6, 6, 6, 6, 6, 6, 0}, 7};
// Each row is indexed by the selected button. From 0 to 5, Left leads to 7 and Right to 6; from 7,
// Left leads to 6 and Right wraps to 0. The text buttons 8 and 9 are not reachable.
const FIXED_NAV K_ELBOW_NAV = {{1, 2, 3, 4, 5, 6, 7, 0},
                               {7, 0, 1, 2, 3, 4, 5, 6},
                               {7, 7, 7, 7, 7, 7, 5, 6},
                               {6, 6, 6, 6, 6, 6, 7, 0},
                               8};

// freeswing is filled in and compared only when elbow is set. controls and flag stay null on the
// elbow, so code shared by both screens must go through st.buttons and FlagOf.
struct RELAX_STATE {
    bool elbow = false;
    EDITED_VALUE relax{};
    EDITED_VALUE freeswing{};
    BUTTON** controls = nullptr; // screen 1100's own buttons, made once
    BUTTON** flag = nullptr;
};

struct CONTROL_TEXT {
    const char* text;
    int pressCode;
};

// Leaves s.controls or s.flag null when an allocation fails; Prepare tests both before using them.
void MakeHwButtons(RELAX_STATE& s) {
    AllocButtonArray(&s.controls, K_CONTROL_BUTTONS, "Scrn_RelaxTimerCtrl_Btn");
    AllocButtonArray(&s.flag, 1, "Scrn_RelaxTimerFlag_Btn");
    if (s.controls == nullptr || s.flag == nullptr) return;
    static const CONTROL_TEXT K_TEXTS[K_CONTROL_BUTTONS] = {
        {"Hand Settings", 600}, {"Switch Control", 1000}, {"Relax Timer", K_SCREEN_ID_RELAX_TIMER},
        {"Main Menu", 500},     {"Help", K_PRESS_HELP},   {"Save / Recall", 1200},
        {"+/-", K_NO_VALUE},    {"--.--", K_NO_VALUE}};
    for (int i = 0; i < K_CONTROL_BUTTONS; ++i) {
        BUTTON* b = s.controls[i];
        ReplaceButtonTextSlot(&b->btext, K_TEXTS[i].text);
        b->PressCode = K_TEXTS[i].pressCode;
        b->btext_font = 0;
        b->btext_size = 1;
        b->btext_color = LogicalColor(0);
        b->Visible = 1;
        b->Highlight = 0;
        if (i < 7) {
            b->Shape = 1;
            b->CanClick = 1;
            b->TBhigh = 20;
            b->FrameWidth = 3;
            b->FrameNormColor = LogicalColor(0);
            b->FrameHighColor = LogicalColor(14);
            // Index 2 stands for the screen being shown, so it alone gets the different background
            // and text colours.
            b->BackColor = LogicalColor(i == 2 ? 9 : 11);
            if (i == 2) b->btext_color = LogicalColor(15);
            FitButtonToText(b);
            // The fixed width comes after FitButtonToText so that the six menu buttons line up
            // whatever their text. They sit 30 apart: button 0 at y 140, button 5 at y 290.
            if (i < 6) {
                b->LRwide = 128;
                b->TLXploc = 20;
                b->TLYploc = 140 + 30 * i;
            } else {
                b->TLXploc = 358;
                b->TLYploc = 390;
            }
        } else {
            // Button 7 only displays the value: Update replaces its "--.--", and it can be neither
            // clicked nor selected.
            b->Shape = 0;
            b->CanClick = 0;
            b->FrameWidth = 1;
            b->FrameNormColor = LogicalColor(1);
            b->FrameHighColor = LogicalColor(1);
            b->BackColor = LogicalColor(15);
            FitButtonToText(b);
            b->TLXploc = 349;
            b->TLYploc = 360;
        }
    }
    BUTTON* f = s.flag[0];
    f->Shape = 0;
    f->CanClick = 0;
    f->Visible = 1;
    f->TBhigh = 8;
    f->FrameWidth = 1;
    f->FrameNormColor = LogicalColor(0);
    f->FrameHighColor = LogicalColor(0);
    ReplaceButtonTextSlot(&f->btext, "");
}

// Returns K_END_PROGRAM when buttons, the elbow widget or the bar graph cannot be set up,
// otherwise the result of SetSettingsButtonByMode. The registers and steps are set first because
// Update and StepValue work from them.
int Prepare(RELAX_STATE& s, SCREEN_STATE& st) {
    s.relax.reg = K_RELAX_REG;
    s.relax.cfgIdx = NodeCfgIndexOf("RelaxTimer");
    s.relax.steps = StepsOfRegister(K_RELAX_REG);
    if (s.elbow) {
        s.freeswing.reg = K_FREESWING_REG;
        s.freeswing.cfgIdx = NodeCfgIndexOf("Freeswing_Level");
        s.freeswing.steps = StepsOfRegister(K_FREESWING_REG);
        // Replaces the medium step that StepsOfRegister gave, so this must stay after that call.
        s.freeswing.steps.medium = K_FREESWING_PAGE_STEP;
    }
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;

    BUTTON** b = nullptr;
    BUTTON* flag = nullptr;
    if (s.elbow) {
        if (RememberButtonsGroup(GLBL_BUTTONS, K_ELBOW_BUTTONS, "OPBTN_Scrn_ElbowRelaxTimerCtrl",
                                 K_SCREEN_OBJECTS_FILE, 'R') != K_ELBOW_BUTTONS ||
            RememberButtonsGroup(GLBL_BUTTONS + K_FLAG_SLOT, 1, "FLGBTN_Scrn_ElbowRelaxTimerCtrl",
                                 K_SCREEN_OBJECTS_FILE, 'R') != 1)
            return K_END_PROGRAM;
        b = GLBL_BUTTONS;
        flag = GLBL_BUTTONS[K_FLAG_SLOT];
        st.buttonCount = K_ELBOW_BUTTONS;
        if (Manage_ElbowCtrlSigSumDisplay(K_WIDGET_BUILD, 2, b[K_FREESWING], b[K_FREESWING_TEXT]) != 1)
            return K_END_PROGRAM;
    } else {
        // Made only on the first build; later builds reuse the kept arrays.
        if (s.controls == nullptr) MakeHwButtons(s);
        if (s.controls == nullptr || s.flag == nullptr) return K_END_PROGRAM;
        b = s.controls;
        flag = s.flag[0];
        st.buttonCount = K_CONTROL_BUTTONS;
    }
    st.buttons = b;

    if (LoadScreenBarGraph(0, s.elbow ? "BGB_ELBOW_RLXDLY_TIMER" : "BGB_RLXDLY_TIMER") != 1)
        return K_END_PROGRAM;
    const BAR_GRAPH_BOX* box = GLBL_BGBS[0];
    if (s.elbow) {
        DrawScreenLabels({{"Seconds Until", box->TLXploc - 35, 75, 0},
                          {"Relaxed", box->TLXploc - 11, 90, 0},
                          {"Switching is only possible when relaxed.", 50, 450, 15},
                          {"Raise the Relax Timer setting to reduce accidental switching.", 50, 465, 15},
                          {"When A + B falls below", 450, 395, 15},
                          {"the Freeswing Level,", 450, 410, 15},
                          {"freeswing occurs.", 450, 425, 15}});
    } else {
        DrawScreenLabels({{"Seconds Until", 325, 75, 0},
                          {"Relaxed", 349, 90, 0},
                          {"Switching is only possible when relaxed.", 50, 445, 15},
                          {"Raise the Relax Timer setting to reduce accidental switching.", 50, 460, 15}});
    }
    ImgSetLineStyle(0, 3);
    DrawBarGraphBox(GLBL_BGBS[0]);
    if (s.elbow)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, K_ELBOW_PICTURE);
    else
        Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_MOTOR_PICTURE, 0);
    Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_ALT, K_GRAPHS_SHIFT, 0);

    if (!s.elbow) {
        // The flag goes under the bar graph, as wide as its frame included: a box 40 wide with a
        // frame of 3 gives 46. This needs the loaded box, and the label below is placed from the
        // flag, so the order matters. The elbow's flag keeps its loaded position.
        flag->TLXploc = box->TLXploc;
        flag->TLYploc = box->TLYploc + box->TBhigh + 68;
        flag->LRwide = box->LRwide + 2 * box->FrameWidth;
    }
    flag->BackColor = LogicalColor(1);
    DrawScreenLabels({{"Relaxed", flag->TLXploc - 9, flag->TLYploc + 14, 0}});
    DrawButton(flag);

    const int r = SetSettingsButtonByMode(
        st, b[0], s.elbow, 420, "K9_Elbow_Dual_Site_Control_Freeswing_Relax_Timer",
        {"Vantor_Arm_Dual_Site_Control_Relax_Timer", "Corlan_2_Dual_Site_Control_Relax_Timer",
         "K9_Hand_Dual_Site_Control_Relax_Timer"});
    // Gives button 0 the common width of the menu column again after the mode-dependent setup.
    if (r == 1 && !s.elbow) b[0]->LRwide = 128;
    return r;
}

BUTTON* FlagOf(const RELAX_STATE& s) {
    return s.elbow ? GLBL_BUTTONS[K_FLAG_SLOT] : s.flag[0];
}

// The relax value is read first because the bar graph and the value text both use it; a failed
// read returns -2 before anything is redrawn.
int Update(RELAX_STATE& s, SCREEN_STATE& st) {
    if (ReadEditedValue(s.relax) != 1) return -2;
    ShowRegBitOnButton(FlagOf(s), LogicalColor(8), LogicalColor(10), K_STATUS_REG, 0);
    ShowBgbDualRegValues_MS(GLBL_BGBS[0], MirrorByteOf(K_DELAY_REG), K_DELAY_REG, s.relax.value, K_RELAX_REG);
    ShowButtonRegValue(st.buttons[s.elbow ? K_ELBOW_RELAX_TEXT : 7], s.relax.value, K_RELAX_REG, 2, 2);
    if (s.elbow)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    else
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_PICTURE, 0);
    Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0);
    if (s.elbow) {
        const int level = Manage_ElbowCtrlSigSumDisplay(K_WIDGET_UPDATE, 2, st.buttons[K_FREESWING],
                                                        st.buttons[K_FREESWING_TEXT]);
        // A negative level means failure and is returned as -2 before it can overwrite the
        // freeswing value.
        if (level < 0) return -2;
        s.freeswing.value = level;
    }
    return 1;
}

int OfferKey(RELAX_STATE& s, SCREEN_STATE& st, int key) {
    // The S key, in lower or upper case. It selects button 5 but is still passed on, so that later
    // key handling acts on the new selection.
    if (key == 0x1F73 || key == 0x1F53) {
        DrawButtonFrame(st.buttons[st.selectedIdx], 0);
        st.selectedIdx = 5;
        return K_KEY_PASSED_ON;
    }
    const int next = NavigateFixedTable(s.elbow ? K_ELBOW_NAV : K_HW_NAV, key, st.selectedIdx, st.buttons);
    if (next < 0) return K_KEY_PASSED_ON;
    MoveSelection(st, next);
    return K_KEY_CONSUMED;
}

// Null when the selected button edits no value. Index 7 counts only on the elbow.
EDITED_VALUE* ContextOf(RELAX_STATE& s, const SCREEN_STATE& st) {
    if (st.selectedIdx == K_ADJUST) return &s.relax;
    if (s.elbow && st.selectedIdx == K_FREESWING) return &s.freeswing;
    return nullptr;
}

int StepValue(const SCREEN_DEF& def, RELAX_STATE& s, SCREEN_STATE& st, int key, int* reg, int* value) {
    // On the elbow, plus on the help button opens the help instead of stepping; 0 is returned with
    // reg and value left untouched.
    if (s.elbow && ScanCodeToAdjustCode(key) == K_ADJ_PLUS &&
        st.buttons[st.selectedIdx]->PressCode == K_PRESS_HELP) {
        OpenScreenHelp(def, st);
        return 0;
    }
    return StepOfEditedValue(ContextOf(s, st), key, reg, value);
}

int OwnKey(const SCREEN_DEF& def, RELAX_STATE& s, SCREEN_STATE& st, int key) {
    if (key == -1) return 1;
    // The default steps serve only to recognise a step key; the size of the step is not used.
    const bool stepKey = StepOfKey(key, VALUE_STEPS{}) != 0;
    // Comes before the Alt+A test, so while "+/-" is selected no key reaches the calibration or
    // the button press below.
    if (!s.elbow && st.selectedIdx == K_ADJUST) return 1; // the "+/-" button only steps
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return 1;
    }
    // Step keys never press a button on the elbow, whereas on the hand/wrist screen they press the
    // selected menu button.
    if (s.elbow && stepKey) return 1;
    PressSelectedButton(def, st);
    return 1;
}

int EditedDiffers(const RELAX_STATE& s) {
    return EditedValueChanged(s.relax) || (s.elbow && EditedValueChanged(s.freeswing)) ? 1 : 0;
}

using RELAX_SCREEN = KEPT_SCREEN<RELAX_STATE>;

// The screen makes (hand/wrist) or loads (elbow) its own buttons.
SCREEN_DEF MakeDef(RELAX_SCREEN& x, bool elbow) {
    x.kept.elbow = elbow;
    SCREEN_DEF def =
        elbow ? KeptSettingsDef("Scrn_ElbowRelaxTimerCtrl", K_SCREEN_ID_ELBOW_RELAX_TIMER,
                                "K9 Elbow Settings", 250, 10)
              : KeptSettingsDef("Scrn_RelaxTimerCtrl", K_SCREEN_ID_RELAX_TIMER, "Relax Timer", 300, 10);
    def.skipPleaseWait = true;
    def.autoCalState = K_SCRN_BUILD;
    // Leaves out the display-only buttons: 8 and 9 on the elbow, 7 on the hand/wrist screen. It
    // matches the counts in the navigation tables.
    def.selectableCount = elbow ? 8 : 7;
    def.firstSelected = 2;
    // The callbacks keep these pointers, so x must outlive them and stay in place. pd points to
    // x.def because the local def is gone once this function returns.
    RELAX_STATE* ps = &x.kept;
    const SCREEN_DEF* pd = &x.def;
    def.prepare = [ps](SCREEN_STATE& st) { return Prepare(*ps, st); };
    def.update = [ps](SCREEN_STATE& st) { return Update(*ps, st); };
    def.offerKey = [ps](SCREEN_STATE& st, int key) { return OfferKey(*ps, st, key); };
    def.editedDiffers = [ps](SCREEN_STATE&) { return EditedDiffers(*ps); };
    def.ownKey = [pd, ps](SCREEN_STATE& t, int key) { return OwnKey(*pd, *ps, t, key); };
    def.stepValue = [pd, ps](SCREEN_STATE& t, int key, int* reg, int* value) {
        return StepValue(*pd, *ps, t, key, reg, value);
    };
    return def;
}

// Static objects keep their addresses even when a reset assigns a new value to them, which the
// pointers captured in MakeDef rely on.
RELAX_SCREEN gHw, gElbow;

int Run(RELAX_SCREEN& x, bool elbow) {
    return RunKeptScreen(x, [elbow](RELAX_SCREEN& screen) { return MakeDef(screen, elbow); });
}

} // namespace

int Scrn_RelaxTimerCtrl() {
    return Run(gHw, false);
}

int Scrn_ElbowRelaxTimerCtrl() {
    return Run(gElbow, true);
}

BUTTON** RelaxTimerCtrlButtons() {
    return gHw.kept.controls;
}

void ResetRelaxTimerScreens() {
    // The button arrays live for the program's life: a new start keeps them.
    BUTTON** controls = gHw.kept.controls;
    // The pointers are copied out before the assignment clears them. Without that, Prepare would
    // find controls null and make a second set. The elbow keeps no buttons in its state, so it
    // needs no such step.
    BUTTON** flag = gHw.kept.flag;
    gHw = RELAX_SCREEN{};
    gHw.kept.controls = controls;
    gHw.kept.flag = flag;
    gElbow = RELAX_SCREEN{};
}

// With the button pointers cleared too, the next build of the hand/wrist screen makes new buttons.
void RelaxTimerScreensResetState() {
    gHw = RELAX_SCREEN{};
    gElbow = RELAX_SCREEN{};
}
