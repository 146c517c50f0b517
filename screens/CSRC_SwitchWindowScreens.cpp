/*
 * Builds, refreshes and takes keys for two settings screens with one body of code; the elbow flag
 * in the kept state picks the registers, buttons, graphs and labels. MakeDef hands the screen
 * skeleton a set of callbacks: Prepare loads and places the objects, Draw adds labels and starts
 * the widgets, Update reads registers and refreshes the bars, and the key callbacks move the
 * selection or step a value. They share one SW_STATE per screen and the global button and bar
 * graph tables, so Draw, Update and the key callbacks depend on the slots Prepare has filled.
 */
#include "screens/CSRC_SwitchWindowScreens.h"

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
#include "screenkit/CSRC_SettingButtons.h"
#include "screens/CSRC_ScreenValueEditing.h"

#include <array>

namespace {

// The scan code sits in the high byte and the character in the low one, which is zero for an Alt
// combination.
constexpr int K_KEY_ALT_A = 0x1E00;
// Number of update steps a rate graph's frame stays highlighted after its status bit was last seen
// set.
constexpr int K_HIGHLIGHT_STEPS = 6;
constexpr int K_STATUS_REG = 120;
// The displays must start beyond the operation buttons, which fill slots 0 to 12 here and 0 to 11
// on the elbow screen.
constexpr int K_DISPLAY_SLOT = 16;       // screen 1000's five displays
constexpr int K_ELBOW_DISPLAY_SLOT = 12; // screen 11000's four
// The indicators lie above both button groups (the highest display slot is 20), so the group loads
// that follow their set-up in Prepare do not touch them.
constexpr int K_RELAXED_SLOT = 30, K_LOCKED_SLOT = 31;
constexpr int K_LOCK_OVERRIDE = 6, K_AFTER_BRAKING = 11;

// The values a switch-window screen edits, by role.
enum { RATE_A, RATE_B, WINDOW, LOCK, VALUE_COUNT };

// Kept between steps, one per screen. Prepare sets vantor only when elbow is false, so "elbow or
// vantor" is the test used throughout for a screen that has a lock time.
struct SW_STATE {
    bool elbow = false;
    bool vantor = false; // screen 1000 in the combined arm system: the elbow's lock time too
    std::array<EDITED_VALUE, VALUE_COUNT> values{};
    int firstValueButton = 9; // target rate A, B, switch window, lock time
    int displaySlot = K_DISPLAY_SLOT;
    // Update steps left for which the frames of the rate A and rate B graphs are highlighted; 0
    // means normal.
    int counterA = 0, counterB = 0;
    // Bit 5 of the status register in the previous step, as 0 or 1, kept to recognise its change
    // from clear to set.
    int prevBit5 = 0;
    LOCK_OVERRIDE_BTN lockOverride{};
    ON_OFF_LOOKS afterBrakingLooks{};
};

// Down, Up, Left, Right of screen 11000 per selected operation.
const FIXED_NAV K_ELBOW_NAV = {{1, 2, 3, 4, 5, 6, 11, 8, 10, 0, 9, 7},
                               {9, 0, 1, 2, 3, 4, 5, 11, 7, 10, 8, 6},
                               {10, 10, 10, 10, 10, 10, 10, 11, 7, 8, 9, 10},
                               {7, 7, 7, 7, 7, 7, 7, 8, 9, 10, 0, 7},
                               12};

// Binds an edited value to its register and step sizes. A null name leaves it without an entry in
// the node configuration set, marked by K_NO_VALUE.
void SetValue(EDITED_VALUE& v, int reg, const char* name) {
    v.reg = reg;
    v.cfgIdx = name ? NodeCfgIndexOf(name) : K_NO_VALUE;
    v.steps = StepsOfRegister(reg);
}

// Makes a button serve as a small status lamp: it cannot be clicked, has no press code and no
// text. Update recolours it from a register bit.
void SetUpIndicator(BUTTON* b, int x, int y) {
    b->TLXploc = x;
    b->TLYploc = y;
    b->LRwide = 20;
    b->TBhigh = 8;
    b->FrameWidth = 1;
    b->FrameNormColor = LogicalColor(0);
    b->FrameHighColor = LogicalColor(0);
    b->BackColor = LogicalColor(1);
    b->Shape = 0;
    b->btext_font = 0;
    b->btext_size = 1;
    b->Visible = 1;
    b->CanClick = 0;
    b->PressCode = K_NO_VALUE;
    ReplaceButtonTextSlot(&b->btext, "");
}

// The first half of a build. The order matters: vantor is settled first because the lock
// register's name, the locked lamp and the visibility of several buttons depend on it. A failed
// load ends the build with K_END_PROGRAM, a failed motor LED build with -2.
int Prepare(SW_STATE& s, SCREEN_STATE& st) {
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    s.vantor = !s.elbow && GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM;
    SetValue(s.values[RATE_A], 610, "TargetRate_A");
    SetValue(s.values[RATE_B], 611, "TargetRate_B");
    SetValue(s.values[WINDOW], 116, "SwitchWindowDuration");
    if (s.elbow)
        SetValue(s.values[LOCK], 123, "LockTime");
    else
        SetValue(s.values[LOCK], 105, s.vantor ? "VantorArmLockTime" : nullptr);

    Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_ALT, 0, 0);
    if (s.elbow) {
        Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, K_ELBOW_PICTURE);
        ManageLockStateLEDs(20, 415, K_WIDGET_BUILD);
    } else {
        Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_MOTOR_PICTURE, 0);
        if (MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD) == -2) return -2;
    }
    SetUpIndicator(GLBL_BUTTONS[K_RELAXED_SLOT], 412, 395);
    if (s.vantor) SetUpIndicator(GLBL_BUTTONS[K_LOCKED_SLOT], 563, 248);

    // All four boxes are loaded on both screens, though the lock time box is drawn only where a
    // lock time exists.
    if (LoadScreenBarGraph(0, "BGB_SWITCH_WINDOW_DURATION") != 1 ||
        LoadScreenBarGraph(1, "BGB_SWITCH_RATE_THRESH_A") != 1 ||
        LoadScreenBarGraph(2, "BGB_SWITCH_RATE_THRESH_B") != 1 ||
        LoadScreenBarGraph(3, s.elbow ? "BGB_ELBOW_LOCKDLY_TIMER" : "BGB_VANTOR_ARM_ELBOW_LOCKDLY_TIMER") !=
            1)
        return K_END_PROGRAM;
    // On the hand/wrist screen the window bar covers half the range of its record: a full scale of
    // 100 would be drawn as 50. This has to follow the load and precede the drawing.
    if (!s.elbow) GLBL_BGBS[0]->FullScale /= 2;
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    for (int i = 0; i < 3; ++i)
        DrawBarGraphBox(GLBL_BGBS[i]);
    if (s.elbow || s.vantor) DrawBarGraphBox(GLBL_BGBS[3]);

    const int displays = s.elbow ? 4 : 5;
    s.displaySlot = s.elbow ? K_ELBOW_DISPLAY_SLOT : K_DISPLAY_SLOT;
    const char* displaySet =
        s.elbow ? "DSPBTN_Scrn_ElbowDualEMGSwWindowCtl" : "DSPBTN_Scrn_DualEMGSwWindowCtl";
    const char* operationSet =
        s.elbow ? "OPBTN_Scrn_ElbowDualEMGSwWindowCtl" : "OPBTN_Scrn_DualEMGSwWindowCtl";
    const int operations = s.elbow ? 12 : 13;
    if (RememberButtonsGroup(GLBL_BUTTONS + s.displaySlot, displays, displaySet, K_SCREEN_OBJECTS_FILE,
                             'R') != displays)
        return K_END_PROGRAM;
    // The fifth display shows the lock time, so its visibility is settled before the loop below
    // draws the group.
    if (!s.elbow) GLBL_BUTTONS[s.displaySlot + 4]->Visible = s.vantor ? 1 : 0;
    for (int i = 0; i < displays; ++i)
        DrawButton(GLBL_BUTTONS[s.displaySlot + i]);
    if (RememberButtonsGroup(GLBL_BUTTONS, operations, operationSet, K_SCREEN_OBJECTS_FILE, 'R') !=
        operations)
        return K_END_PROGRAM;
    st.buttonCount = operations;
    BUTTON** b = GLBL_BUTTONS;
    if (s.elbow) {
        s.firstValueButton = 7;
        b[K_AFTER_BRAKING]->Visible = AfterBrakingOffered() == 1 ? 1 : 0;
        // Clicking follows visibility, so the button cannot be pressed where the function is not
        // offered.
        b[K_AFTER_BRAKING]->CanClick = b[K_AFTER_BRAKING]->Visible;
    } else {
        s.firstValueButton = 9;
        b[12]->Visible = s.vantor ? 1 : 0;
        // Buttons 7 and 8 are shown only when the hand/wrist controller is active and its reported
        // fast wrist switching type reaches the required level.
        const bool pair = GLBL_ActiveController == K_HAND_WRIST_CONTROLLER &&
                          GLBL_HandDevCaps.FastWristSwitchingType >= K_FASTWRIST_20041108;
        b[7]->Visible = b[8]->Visible = pair ? 1 : 0;
    }

    return SetSettingsButtonByMode(st, b[0], s.elbow, 400,
                                   "K9_Elbow_Dual_Site_Control_Co_Contraction_Lock_Unlock",
                                   {"Vantor_Arm_Dual_Site_Control_Hand_Wrist_Switch_Control",
                                    "Corlan_2_Dual_Site_Control_Hand_Wrist_Switch_Control",
                                    "K9_Hand_Dual_Site_Control_Hand_Wrist_Switch_Control"});
}

// The second half of a build. Most labels are placed relative to the loaded buttons and graphs, so
// they move along when an object's position changes. The widget states filled here are needed by
// Update and OfferKey.
int Draw(SW_STATE& s, SCREEN_STATE&) {
    BUTTON** b = GLBL_BUTTONS;
    if (!s.elbow) {
        if (b[7]->Visible)
            DrawScreenLabels({{"Wrist", b[7]->TLXploc - 60, b[7]->TLYploc + 12, 15},
                              {"Switching", b[7]->TLXploc - 77, b[7]->TLYploc + 27, 15}});
        if (ManageAutoSwitchToHandBtn(b[6], b[s.displaySlot + 3], K_SCRN_BUILD, 1, 6, -1, -1) == -2)
            return -2;
        if (ManageSwitchOptionPairBtns(b, 7, 8, 1, K_SCRN_BUILD) == -2) return -2;
    }
    const BAR_GRAPH_BOX* w = GLBL_BGBS[0];
    // The lower edge of the window graph. Its three caption lines follow at 65, 80 and 95 below
    // it, a pitch of 15.
    const int wy = w->TLYploc + w->TBhigh;
    DrawScreenLabels({{"Switch", w->TLXploc - 10, wy + 65, 5},
                      {"Window", w->TLXploc - 10, wy + 80, 5},
                      {"(Seconds)", w->TLXploc - 23, wy + 95, 5}});
    if (s.elbow || s.vantor) {
        const BAR_GRAPH_BOX* l = GLBL_BGBS[3];
        const int colour = s.elbow ? 0 : 5;
        DrawScreenLabels({{"Lock Time", l->TLXploc - 23, l->TLYploc - 35, colour},
                          {"(Seconds)", l->TLXploc - 23, l->TLYploc - 20, colour}});
    }
    for (int i = 1; i <= 2; ++i) {
        const BAR_GRAPH_BOX* r = GLBL_BGBS[i];
        const int bottom = r->TLYploc + r->TBhigh;
        DrawScreenLabels({{"Switch", r->TLXploc - 10, r->TLYploc - 35, 5},
                          {i == 1 ? "Rate A" : "Rate B", r->TLXploc - 10, r->TLYploc - 20, 5},
                          {"Target", r->TLXploc - 10, bottom + 65, 14},
                          {"Rate", r->TLXploc - 2, bottom + 80, 14}});
    }
    const int hx = s.elbow ? 120 : 80;
    DrawScreenLabels({{"Adjust settings by pressing +/- keys.", hx, 445, 15},
                      {"Lower the Target Rates for easier switching.", hx, 460, 15}});
    if (s.elbow) {
        DrawScreenLabels({{"Raise Switch Window if A and B cannot contract together.", 120, 475, 15},
                          {"Lock Override", b[K_LOCK_OVERRIDE]->TLXploc + b[K_LOCK_OVERRIDE]->LRwide + 7,
                           b[K_LOCK_OVERRIDE]->TLYploc + 2, 0}});
        if (b[K_AFTER_BRAKING]->Visible) {
            const int x = b[K_AFTER_BRAKING]->TLXploc + b[K_AFTER_BRAKING]->LRwide + 7;
            DrawScreenLabels({{"Flex/Ext", x, b[K_AFTER_BRAKING]->TLYploc - 5, 0},
                              {"After Braking", x, b[K_AFTER_BRAKING]->TLYploc + 9, 0}});
        }
        BuildLockOverrideBtn(s.lockOverride, b[K_LOCK_OVERRIDE]);
        // Keeps the button's on and off looks for UpdateAfterBrakingBtn, which gets them in every
        // step while the button is visible.
        s.afterBrakingLooks = OnOffLooksOf(b[K_AFTER_BRAKING]);
    }
    const int dy = s.elbow ? -3 : -4;
    BUTTON* relaxed = b[K_RELAXED_SLOT];
    DrawScreenLabels({{"Relaxed", relaxed->TLXploc + 25, relaxed->TLYploc + dy, 0}});
    DrawButton(relaxed);
    if (s.vantor) {
        BUTTON* locked = b[K_LOCKED_SLOT];
        DrawScreenLabels({{"Elbow Locked", locked->TLXploc + 25, locked->TLYploc + dy, 0}});
        DrawButton(locked);
    }
    // Clears highlights left from an earlier visit. With the previous bit at 0, a bit 5 already
    // set in the first update counts as a fresh change.
    s.counterA = s.counterB = 0;
    s.prevBit5 = 0;
    return 1;
}

// One running step: reads the set values, lets the widgets work, then refreshes frames, lamps,
// bars and number displays. A failed read or widget ends the step with -2 before the bars and
// numbers are redrawn.
int Update(SW_STATE& s, SCREEN_STATE& st) {
    BUTTON** b = GLBL_BUTTONS;
    Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0);
    if (s.elbow)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    else
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_PICTURE, 0);

    for (const int role : {WINDOW, RATE_A, RATE_B})
        if (ReadEditedValue(s.values[size_t(role)]) != 1) return -2;
    if (s.elbow || s.vantor) {
        if (ReadEditedValue(s.values[LOCK]) != 1) return -2;
    } else {
        // Without a lock time the register is not read, and the value is held at 0 so that no old
        // number stays behind.
        s.values[LOCK].value = 0;
    }
    // The elbow's lock delay as the controller reports it, in the user units of its record like the lock
    // time it is drawn against.
    int delay = 0;
    if (s.vantor) {
        // A local value is enough: the reported delay is only shown, and staying out of the values
        // array keeps it from being stepped or compared as a setting.
        EDITED_VALUE reported;
        reported.reg = 104;
        if (ReadEditedValue(reported) != 1) return -2;
        delay = reported.value;
    }
    const int measured127 = MirrorByteOf(127), measured612 = MirrorByteOf(612),
              measured613 = MirrorByteOf(613);

    if (s.elbow) {
        if (UpdateLockOverrideBtn(s.lockOverride, b[K_LOCK_OVERRIDE]) == -2)
            return EndScreenStepEarly(st, -2, st.state);
        if (b[K_AFTER_BRAKING]->Visible &&
            UpdateAfterBrakingBtn(b[K_AFTER_BRAKING], s.afterBrakingLooks) == -2)
            return EndScreenStepEarly(st, -2, st.state);
    } else if (ManageSwitchOptionPairBtns(b, 7, 8, st.selectedIdx, K_SCRN_RUNNING) != K_WIDGET_REQUEST_SENT) {
        // Runs only if the option pair sent no request in this step, so the two widgets do not
        // both send one at once.
        ManageAutoSwitchToHandBtn(b[6], b[s.displaySlot + 3], K_SCRN_RUNNING, st.selectedIdx, 6, -1, -1);
    }

    const int status = MirrorByteOf(K_STATUS_REG);
    // Bit 3 restarts the count for A and bit 4 the one for B; while the bit is clear the count
    // falls by one per step down to 0. A bit seen in a single step gives 6, 5, 4, 3, 2, 1 and so
    // keeps the frame highlighted for six steps.
    s.counterA = (status & 0x08) ? K_HIGHLIGHT_STEPS : (s.counterA > 0 ? s.counterA - 1 : 0);
    s.counterB = (status & 0x10) ? K_HIGHLIGHT_STEPS : (s.counterB > 0 ? s.counterB - 1 : 0);
    // The box's own colours are passed back unchanged; only the highlight flag varies.
    SetBgbFrameColors(GLBL_BGBS[1], GLBL_BGBS[1]->FrameNormColor, GLBL_BGBS[1]->FrameHighColor,
                      s.counterA > 0);
    SetBgbFrameColors(GLBL_BGBS[2], GLBL_BGBS[2]->FrameNormColor, GLBL_BGBS[2]->FrameHighColor,
                      s.counterB > 0);

    ShowRegBitOnButton(b[K_RELAXED_SLOT], LogicalColor(8), LogicalColor(10), K_STATUS_REG, 0);
    if (s.vantor) ShowRegBitOnButton(b[K_LOCKED_SLOT], LogicalColor(8), LogicalColor(10), 855, 5);

    const int bit5 = TestMirrorBit(K_STATUS_REG, 5, RegisterMirror);
    // A negative result means the bit could not be tested, which must not be taken for a set bit
    // below.
    if (bit5 < 0) return EndScreenStepEarly(st, -2, st.state);
    if (s.elbow) {
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    } else if (MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE) == -2) {
        return EndScreenStepEarly(st, -2, st.state);
    }
    // Only the change from clear to set restarts both counts, so a bit that stays set does not
    // hold the highlight. The frames of this step are already coloured: the highlight shows from
    // the next step, where the count has dropped to 5, and lasts five steps if bits 3 and 4 stay
    // clear.
    if (bit5 != 0 && s.prevBit5 == 0) s.counterA = s.counterB = K_HIGHLIGHT_STEPS;
    s.prevBit5 = bit5 != 0 ? 1 : 0;

    ShowBgbDualRegValues_MS(GLBL_BGBS[0], measured127, 127, s.values[WINDOW].value, 116);
    // The measured rates go in raw: the wrapper scales them by their record onto the target rates' scale.
    ShowBgbDualRegValues_MS(GLBL_BGBS[1], measured612, 612, s.values[RATE_A].value, 610);
    ShowBgbDualRegValues_MS(GLBL_BGBS[2], measured613, 613, s.values[RATE_B].value, 611);
    const int d = s.displaySlot;
    ShowButtonRegValue(b[d], s.values[RATE_A].value, 610, 2, 2);
    ShowButtonRegValue(b[d + 1], s.values[RATE_B].value, 611, 2, 2);
    ShowButtonRegValue(b[d + 2], s.values[WINDOW].value, 116, 2, 2);
    if (s.elbow) {
        ShowBgbRegValue(GLBL_BGBS[3], s.values[LOCK].value, 123);
        ShowButtonRegValue(b[d + 3], s.values[LOCK].value, 123, 2, 2);
    } else if (s.vantor) {
        // Both numbers are already in user units here, unlike the raw measured bytes above, hence
        // the different wrapper.
        ShowBgbDualRegValues_SS(GLBL_BGBS[3], delay, 104, s.values[LOCK].value, 105);
        ShowButtonRegValue(b[d + 4], s.values[LOCK].value, 105, 2, 2);
    }
    return 1;
}

// Both codes carry the same scan code; the low byte is the character, 0x73 for s and 0x53 for S.
bool IsSKey(int key) {
    return key == 0x1F73 || key == 0x1F53;
}

// Keys before the screen's key table: s and S select operation 5; the widgets and switches of the
// selected button; the fixed navigation of screen 11000.
int OfferKey(SW_STATE& s, SCREEN_STATE& st, int key) {
    BUTTON** b = GLBL_BUTTONS;
    // The selection is changed directly, so the old button's highlight has to be removed here. The
    // key is not consumed: it goes on to the handlers below with button 5 selected.
    if (IsSKey(key)) {
        DrawButtonFrame(b[st.selectedIdx], 0);
        st.selectedIdx = 5;
    }
    // Escape is passed on before any widget sees it, so none of them can swallow the way out.
    if (key == K_KEY_ESCAPE) return K_KEY_PASSED_ON;
    if (!s.elbow) {
        if (ManageAutoSwitchToHandBtn(b[6], b[s.displaySlot + 3], key, st.selectedIdx, 6, -1, -1) !=
            K_KEY_PASSED_ON)
            return K_KEY_CONSUMED;
        if (ManageSwitchOptionPairBtns(b, 7, 8, st.selectedIdx, key) != K_KEY_PASSED_ON)
            return K_KEY_CONSUMED;
        return K_KEY_PASSED_ON;
    }
    // Only a failure, -2, matters below. After any other result the key still goes on to the
    // navigation table.
    int switched = 0;
    if (st.selectedIdx == K_LOCK_OVERRIDE) switched = KeyLockOverrideBtn(s.lockOverride, key);
    if (st.selectedIdx == K_AFTER_BRAKING && b[K_AFTER_BRAKING]->Visible) switched = KeyAfterBrakingBtn(key);
    if (switched == -2) {
        // The step is ended here, and the key is reported as consumed so that nothing else acts on
        // it.
        EndScreenStepEarly(st, -2, st.state);
        return K_KEY_CONSUMED;
    }
    // The table gives the next button for each direction: with button 6 selected, Down leads to 11
    // and Up to 5. A negative result means the key is not handled by the table.
    const int next = NavigateFixedTable(K_ELBOW_NAV, key, st.selectedIdx, b);
    if (next >= 0) {
        MoveSelection(st, next);
        return K_KEY_CONSUMED;
    }
    return K_KEY_PASSED_ON;
}

// Finds the value that belongs to the selected button, or nullptr if there is none. The value
// buttons must follow one another in the order of the role enum: on the elbow screen button 9
// gives 9 - 7 = 2, the switch window. The pointer leads into the kept state, so a step through it
// changes the value held there.
EDITED_VALUE* ContextOf(SW_STATE& s, const SCREEN_STATE& st) {
    const int i = st.selectedIdx - s.firstValueButton;
    if (i < 0 || i >= VALUE_COUNT) return nullptr;
    // Button 12 of the hand/wrist screen maps to the lock time, which exists only in the combined
    // arm system.
    if (i == LOCK && !s.elbow && !s.vantor) return nullptr;
    return &s.values[size_t(i)];
}

int StepValue(const SCREEN_DEF& def, SW_STATE& s, SCREEN_STATE& st, int key, int* reg, int* value) {
    // The index is checked before the button table is read, because only the slots below
    // buttonCount belong to the operations.
    if (st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount &&
        GLBL_BUTTONS[st.selectedIdx]->PressCode == K_PRESS_HELP)
        OpenScreenHelp(def, st);
    return StepOfEditedValue(ContextOf(s, st), key, reg, value);
}

// Reports each key as handled. Alt+A triggers the calibration, and a key that is neither a step
// key nor the no-key code presses the selected button. The default VALUE_STEPS serves only to
// recognise step keys, not to work out an amount.
int OwnKey(const SCREEN_DEF& def, SCREEN_STATE& st, int key) {
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return 1;
    }
    // A step key without a value to step and the no-key code do nothing.
    if (key == -1 || StepOfKey(key, VALUE_STEPS{}) != 0) return 1;
    PressSelectedButton(def, st);
    return 1;
}

int EditedDiffers(const SW_STATE& s) {
    for (int role = 0; role < VALUE_COUNT; ++role) {
        // Without a lock time its value is just the 0 set by Update and says nothing about a
        // change by the user.
        if (role == LOCK && !s.elbow && !s.vantor) continue;
        if (EditedValueChanged(s.values[size_t(role)])) return 1;
    }
    return 0;
}

using SW_SCREEN = KEPT_SCREEN<SW_STATE>;

// The screen loads its button sets.
SCREEN_DEF MakeDef(SW_SCREEN& x, bool elbow) {
    // Set before the callbacks can run, since each of them chooses its branch by this flag.
    x.kept.elbow = elbow;
    SCREEN_DEF def = elbow ? KeptSettingsDef("Scrn_ElbowSwWindowCtl", K_SCREEN_ID_ELBOW_SW_WINDOW,
                                             "Elbow Lock / Unlock", 280, 10)
                           : KeptSettingsDef("Scrn_SwWindowCtl", K_SCREEN_ID_SW_WINDOW,
                                             "Hand/Wrist Switch Control", 210, 15);
    // On the elbow screen OfferKey's fixed table sees the keys first; this mode is left with those
    // it passes on.
    def.navigation = elbow ? K_NAV_CYCLE : K_NAV_CENTRE_SCAN;
    if (!elbow) {
        def.replyPreset = 20;
        def.endOfBuildPreset = 21;
    } else {
        def.skipPleaseWait = true;
    }
    def.autoCalState = K_SCRN_BUILD;
    def.firstSelected = 1;
    // The callbacks hold the addresses of the kept state and the definition, not copies, so the
    // screen object must stay where it is. The definition is still being assembled in the local
    // variable here; its address is followed only when a key arrives.
    SW_STATE* ps = &x.kept;
    const SCREEN_DEF* pd = &x.def;
    def.prepare = [ps](SCREEN_STATE& st) { return Prepare(*ps, st); };
    def.draw = [ps](SCREEN_STATE& st) { return Draw(*ps, st); };
    def.update = [ps](SCREEN_STATE& st) { return Update(*ps, st); };
    def.offerKey = [ps](SCREEN_STATE& st, int key) { return OfferKey(*ps, st, key); };
    def.editedDiffers = [ps](SCREEN_STATE&) { return EditedDiffers(*ps); };
    def.ownKey = [pd](SCREEN_STATE& t, int key) { return OwnKey(*pd, t, key); };
    def.stepValue = [pd, ps](SCREEN_STATE& t, int key, int* reg, int* value) {
        return StepValue(*pd, *ps, t, key, reg, value);
    };
    return def;
}

// Both objects live as long as the program, which keeps the addresses captured in MakeDef valid.
SW_SCREEN gHw, gElbow;

int Run(SW_SCREEN& x, bool elbow) {
    return RunKeptScreen(x, [elbow](SW_SCREEN& screen) { return MakeDef(screen, elbow); });
}

} // namespace

int Scrn_SwWindowCtl() {
    return Run(gHw, false);
}

int Scrn_ElbowSwWindowCtl() {
    return Run(gElbow, true);
}

// Assigns fresh objects in place, so their addresses do not change. Kept values, counters and the
// definitions with their callbacks are dropped; the elbow flag is false again until MakeDef sets
// it.
void ResetSwitchWindowScreens() {
    gHw = SW_SCREEN{};
    gElbow = SW_SCREEN{};
}
