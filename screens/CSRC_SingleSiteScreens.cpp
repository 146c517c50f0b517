/*
 * Runs the single-site settings screens: gains and thresholds for the hand/wrist and the elbow,
 * and the rate switch screens of both. Each screen is a row of hooks in K_SCREENS, which the
 * screen skeleton calls to prepare, draw, run and compare. A public entry point advances its
 * screen by one step, and a running step reads the registers, redraws, then handles at most one
 * key. The screens share the global button and bar graph slots, so a running step relies on its
 * own build having filled them. The values read last stay in file-level structures, where the
 * leaving check compares them with the working copy.
 */
#include "screens/CSRC_SingleSiteScreens.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_HelpViewer.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_HandToggles.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "screens/CSRC_ScreenValueEditing.h"
#include "storage/CSRC_MemBlock.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int K_POLLS = K_SCREEN_WRITE_POLLS;
constexpr int K_TRIES = K_SCREEN_WRITE_TRIES;

// These codes carry the keyboard scan code in the high byte and the character in the low byte. The
// letter S therefore needs two values, one per case, while the Alt keys have no character and end
// in 00.
constexpr int K_KEY_S_UPPER = 0x1F53;
constexpr int K_KEY_S_LOWER = 0x1F73;
constexpr int K_KEY_ALT_A = 0x1E00;
constexpr int K_KEY_ALT_W = 0x1100;
constexpr int K_KEY_ALT_H = 0x2300;
constexpr int K_KEY_ALT_E = 0x1200;
constexpr int K_KEY_ALT_R = 0x1300;
constexpr int K_KEY_ALT_1 = 0x7800;
constexpr int K_KEY_ALT_3 = 0x7A00;

constexpr int K_GAIN_REG = 606;
constexpr int K_OUTPUT_GAIN_REG = 607;
constexpr int K_HOME_THRESH_REG = 608;
constexpr int K_MIDPOINT_REG = 609;
constexpr int K_TARGET_RATE_REG = 610;
constexpr int K_COASTING_REG = 611;
constexpr int K_RATE_SIGNAL_REG = 612;
constexpr int K_RATE_SIGNAL_2_REG = 613;
constexpr int K_ALT_DIR_REG = 363;
constexpr int K_THRESH_SHOWN_REG = 91; // the elbow's threshold text takes this register's record
constexpr int K_STATUS_REG = 120;
constexpr int K_OP3_FLAGS_REG = 121;
constexpr int K_SLEEP_REG = 138;
constexpr int K_ARM_LOCK_TIME_REG = 105;
constexpr int K_ARM_LOCK_DELAY_REG = 104;
constexpr int K_ARM_LOCKED_REG = 855;
constexpr int K_ELBOW_LOCK_TIME_REG = 123;

constexpr int K_SWITCH_SHOWN_STEPS = 10; // steps the rate box's frame stays highlighted after a switch
constexpr uint32_t K_DEMO_SWITCH_STEP_MS = 20;

constexpr int K_READ_ONLY = int(0x80000001u);

// A register with the steps its step keys make. HwValueOf, ElbowKey and the rate screens pair it
// with a pointer to the value read last, and ChangeValue needs both.
struct VALUE_DEF {
    int reg;
    int small, medium, large;
};
constexpr VALUE_DEF K_GAIN_STEPS{K_GAIN_REG, 1, 20, 50};
constexpr VALUE_DEF K_OUTPUT_STEPS{K_OUTPUT_GAIN_REG, 1, 20, 50};
constexpr VALUE_DEF K_HOME_STEPS{K_HOME_THRESH_REG, 1, 10, 25};
constexpr VALUE_DEF K_MIDPOINT_STEPS{K_MIDPOINT_REG, 1, 10, 25};
constexpr VALUE_DEF K_COASTING_STEPS{K_COASTING_REG, 1, 10, 25};
constexpr VALUE_DEF K_TARGET_RATE_STEPS{K_TARGET_RATE_REG, 1, 10, 20};
// Goes with a null value pointer when the selected button has no value. Callers test the pointer,
// not this record, before they step anything.
constexpr VALUE_DEF K_NO_STEPS{K_NO_VALUE, 0, 0, 0};

// The lock times' medium and large steps are a tenth and a fifth of the record's user maximum.
VALUE_DEF LockTimeSteps(int reg) {
    // Integer division again: a user maximum of 50 gives a medium step of 5 and a large step of
    // 10.
    const int top = RegAttrOf(reg).userMax;
    return {reg, 1, top / 10, top / 5};
}

bool IsSKey(int key) {
    return key == K_KEY_S_UPPER || key == K_KEY_S_LOWER;
}

bool IsNavKey(int key) {
    return IsNavPrevKey(key) || IsNavNextKey(key);
}

// The adjust codes of the step keys lie in one unbroken range from K_ADJ_END up to K_ADJ_PLUS, so
// two comparisons cover them. A code added outside that range would not count as a step key.
bool IsStepKey(int key) {
    const int adjust = ScanCodeToAdjustCode(key);
    return adjust <= K_ADJ_PLUS && adjust >= K_ADJ_END;
}

// A step of K_NO_VALUE becomes 0, so that ChangeValue's sum of current value and step stays at the
// current value.
int StepOf(int key, const VALUE_DEF& v) {
    int step = 0;
    AdjustCodeToStep(&step, ScanCodeToAdjustCode(key), v.small, v.medium, v.large);
    return step == K_NO_VALUE ? 0 : step;
}

BUTTON* Btn(int i) {
    return GLBL_BUTTONS[i];
}

// Null for a selection outside the loaded buttons. The callers test the pointer, so a screen
// without a valid selection draws no frame and presses nothing.
BUTTON* Selected(const SCREEN_STATE& st) {
    if (st.selectedIdx < 0 || st.selectedIdx >= st.buttonCount) return nullptr;
    return Btn(st.selectedIdx);
}

void Unhighlight(const SCREEN_STATE& st) {
    if (BUTTON* b = Selected(st)) DrawButtonFrame(b, 0);
}

void Highlight(const SCREEN_STATE& st) {
    if (BUTTON* b = Selected(st)) DrawButtonFrame(b, 1);
}

void Label(int x, int y, const char* text, int colour = 0) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(colour), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

void Title(int x, int y, const char* text) {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

// The byte of a register read for the build (cancellable, up to a second old), or -2.
int ReadByte(int reg) {
    // A result outside 0 to 255 counts as a failed read, so callers need only test for a negative
    // value.
    const int v = ReadRegisterWith(GLBL_ScreenCalls.ReadRegister, reg, K_READ_RECENT_CANCELLABLE);
    return v >= 0 && v <= 255 ? v : -2;
}

// Returns 1 on success, and the callers treat any other result as a lost read. The value is in the
// user units of the register's record, not raw.
int ReadScaled(int reg, int* value) {
    return GLBL_ScreenCalls.AccessScaledRegister('R', value, 0, reg, K_POLLS, K_TRIES);
}

// The working copy's value at a node-configuration index in the register's user units.
int WorkingCopyUser(int idx, int reg) {
    const MEMBLK* set = GLBL_ScrNodeCfgSet;
    if (set == nullptr || set->mem == nullptr || idx < 0 || idx >= set->size) return K_NO_VALUE;
    const REG_ATTR& a = RegAttrOf(reg);
    return ScaleIntoRange(0, a.userMax, set->mem[idx], a.rawMin, a.rawMax);
}

// The comparison is exact and in user units. Both sides must be scaled through the record of the
// same register, so `reg` has to be the register the value was read from.
bool Differs(int value, int idx, int reg) {
    return value != WorkingCopyUser(idx, reg);
}

// The key of this step: a mouse action on buttons 0..hi first, then the key queue; 0 for none.
int NextInput(SCREEN_STATE& st, int hi) {
    // MouseHitButtons gets the selection by address, so a click can move it before the key is
    // returned. A caller must look at st.selectedIdx after this call, not before it. A mouse
    // action that gives no key falls through to the key queue.
    int code = K_NO_VALUE;
    if (MouseHitButtons(GLBL_BUTTONS, 0, hi, &st.selectedIdx, &code) == 1) {
        int key = 0;
        if (MouseCodeToKey(code, &key) == 1 && key != 0) return key;
    }
    return GetKeyFromQueue();
}

// The old frame is taken off first, because Unhighlight finds the button through selectedIdx. A
// negative answer from the navigation keeps the selection, and its frame is then simply drawn
// again.
void MoveBySortedXY(SCREEN_STATE& st, int key) {
    Unhighlight(st);
    const int next = NavButtonsBySortedXY(key, st.selectedIdx, GLBL_BUTTONS, st.buttonCount);
    if (next >= 0) st.selectedIdx = next;
    Highlight(st);
}

// Without a topic nothing opens. The help file of the topic's system has to be set first, since
// ApplicationHelpFile() is what the viewer call is then given.
void OpenHelp(const SCREEN_STATE& st) {
    if (st.helpTopic == nullptr) return;
    SetApplicationHelpFile(HelpFilePathOfSystem(st.helpSystem));
    GLBL_ScreenCalls.ShowHelpContext(ApplicationHelpFile(),
                                     HelpTopicContextOfSystem(st.helpSystem, st.helpTopic));
}

// The selected button's press code as the next target (the own id means stay, the help code opens the
// help); a target makes the screen leave.
void PressSelected(SCREEN_STATE& st, int ownId) {
    // The help code passes through nextTarget for a moment and is cleared before the help opens,
    // so help never makes the screen leave. With the own id nextTarget is not touched, and a
    // target set earlier would still count here.
    if (BUTTON* b = Selected(st))
        if (b->PressCode != ownId) st.nextTarget = b->PressCode;
    if (st.nextTarget == K_PRESS_HELP) {
        st.nextTarget = K_NO_VALUE;
        OpenHelp(st);
    }
    if (st.nextTarget != K_NO_VALUE) st.state = K_SCRN_LEAVING;
}

// The preset -1 is refused by TogglePolarity as an index, and the draw steps take a negative index
// as one still to be looked up.
int UISettingIdx(const char* name) {
    int idx = -1;
    NameTbl_UIPgmSettings(&idx, name);
    return idx;
}

// Inverts a polarity setting of the animated pictures, flashes a small square green (now 0) or red
// (now 1) and stores the settings file.
void TogglePolarity(int idx) {
    // A stored value other than 1 becomes 1, so the setting is 0 or 1 afterwards. The square is
    // painted in the result colour, held for 50 ms and then painted over; without a repaint before
    // the wait the flash would not be shown in time.
    MEMBLK* set = GLBL_UIPgmSettings;
    if (set == nullptr || set->mem == nullptr || idx < 0 || idx >= set->size) return;
    set->mem[idx] = set->mem[idx] == 1 ? 0 : 1;
    ImgSetFillColor(0, set->mem[idx] == 0 ? 10 : 12);
    ImgFillBar(130, 122, 135, 127);
    ImgRepaint();
    DelayMs(50);
    ImgSetFillColor(0, 3);
    ImgFillBar(130, 122, 135, 127);
    ImgRepaint();
    RememberUIPgmConfigSettings('W');
}

// Reads the user-interface settings when they are not in memory; a failure ends the program.
int EnsureUISettings(const char* screenName) {
    if (GLBL_UIPgmSettings != nullptr && GLBL_UIPgmSettings->mem != nullptr) return 1;
    if (RememberUIPgmConfigSettings('R') == 1) return 1;
    const std::string text = std::string(screenName) + ": Cannot access User Interface Configuration file";
    ShowFatalErrorMessage(text.c_str());
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// Returns the ending code, so a prepare hook can hand the result straight on after a wrong button
// count.
int FatalObjectsCount(const char* text) {
    ShowFatalErrorMessage(text);
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// A value step on the selected button: the refusal for the gain and the threshold while auto-calibration
// is on, else the change, clamped by the register's limits. 1, or -2 after a failed write (the screen is
// then built again).
int ChangeValue(SCREEN_STATE& st, const VALUE_DEF& v, int current, int key, int autoCal) {
    // The refusal returns 1, the same as a successful change, so the caller carries on and the
    // screen is not built again. Other registers, such as the output gain, can still be stepped
    // while auto-calibration is on.
    if (autoCal == 1 && (v.reg == K_GAIN_REG || v.reg == K_HOME_THRESH_REG)) {
        ShowTimedErrorMessage(K_AUTOCAL_REFUSAL, GLBL_RptErrX, GLBL_RptErrY, 2000);
        return 1;
    }
    int result = 0;
    // The new value is asked for as a sum: with a gain of 100 and a medium step of 20 the request
    // is 120. What the call hands back in `result` is kept as the last written value; the caller's
    // own reading is renewed by the next running step.
    if (GLBL_ScreenCalls.AccessScaledRegister('C', &result, current + StepOf(key, v), v.reg, K_POLLS,
                                              K_TRIES) != 1) {
        st.state = K_SCRN_BUILD;
        return -2;
    }
    st.lastWrittenValue = result;
    return 1;
}

// A message line: one of two texts by a flag, centred on the button's area, redrawn only when the flag
// changes. The texts are longer than a button's own text may be.
void ShowFlagColouredLine(BUTTON* b, const char* offText, const char* onText, int flag) {
    // Both conditions are needed to skip the drawing. The prepare hooks set BackColor to
    // K_NO_VALUE, which forces one drawing after a build even when bval already equals the flag.
    if (b == nullptr || (b->bval == flag && b->BackColor != K_NO_VALUE)) return;
    b->bval = flag;
    b->BackColor = flag ? b->BackColor1 : b->BackColor0;
    ImgSetFillColor(0, b->BackColor);
    ImgFillBar(b->TLXploc, b->TLYploc, b->TLXploc + b->LRwide, b->TLYploc + b->TBhigh);
    const char* text = flag ? onText : offText;
    ImgSetFont(b->btext_font, b->btext_size);
    ImgSetTextColors(flag ? b->btext_color2 : b->btext_color, b->BackColor);
    // Half of the space left over goes on each side: a 300 wide text on a 400 wide button starts
    // 50 to the right of the button's edge.
    ImgOutTextXY(b->TLXploc + (b->LRwide - ImgTextWidth(text)) / 2,
                 b->TLYploc + (b->TBhigh - ImgTextHeight(text)) / 2, text);
}

// The message lines that follow auto-calibration.
void ShowAutoCalMessages(BUTTON* line0, BUTTON* line1, const char* offText, const char* onText,
                         const char* secondOffText, int autoCal) {
    // Both lines get the same flag, so they change together. Only the second line's text for the
    // On state is fixed here; the screens supply the others.
    ShowFlagColouredLine(line0, offText, onText, autoCal);
    ShowFlagColouredLine(line1, secondOffText, "Press Alt-A to trigger Auto-Cal.", autoCal);
}

// Reads the auto-calibration progress from the mirror: true when the user is to go to its screen now.
bool AutoCalRunning() {
    // A status of 0 sends the user to the auto-calibration screen only while
    // GLBL_AutoCalLeftRunning is 0. A status of 1 clears that flag, so a later return to 0 sends
    // the user there again.
    const int status = GLBL_ScreenCalls.ReadAutoCalStatus(K_MIRROR_READ);
    if (status == 1) GLBL_AutoCalLeftRunning = 0;
    return status == 0 && GLBL_AutoCalLeftRunning == 0;
}

// The message lines (buttons 28 and 29) of the screens with an input and an output gain.
void ShowGainsAutoCalMessages(int autoCal) {
    ShowAutoCalMessages(Btn(28), Btn(29), "Set Gains and Thresholds by pressing +/- keys.",
                        "To set EMG Gain and Home Threshold, turn off auto-cal.", "", autoCal);
}

// The input and output gains on boxes 0 and 1 with the rate graphs, then both gains and the home threshold
// on three buttons from `firstButton`.
void ShowGainsAndThreshold(int gain, int outputGain, int thresh, int firstButton) {
    // Needs bar graphs 0 and 1 loaded and three display buttons in a row. The hand/wrist screen
    // passes 13 and fills buttons 13 to 15; the servo screen passes 9 and fills 9 to 11.
    ShowBgbRegValue(GLBL_BGBS[0], gain, K_GAIN_REG);
    ShowBgbRegValue(GLBL_BGBS[1], outputGain, K_OUTPUT_GAIN_REG);
    Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0);
    ShowButtonRegValue(Btn(firstButton), gain, K_GAIN_REG, 0, 3);
    ShowButtonRegValue(Btn(firstButton + 1), outputGain, K_OUTPUT_GAIN_REG, 0, 3);
    ShowButtonRegValue(Btn(firstButton + 2), thresh, K_HOME_THRESH_REG, 0, 3);
}

// Hands the step over to the auto-calibration screen, leaving this screen in `state`.
int LeaveForAutoCal(SCREEN_STATE& st, int state) {
    // The frame comes off before the step ends. `state` decides where this screen goes on when it
    // runs next, so it must be a state that draws the screen again.
    Unhighlight(st);
    return EndScreenStepEarly(st, K_SCREEN_ID_AUTOCAL, state);
}

// =========================================================================================================
// Hand/wrist single-site settings (610, also run as 612)

constexpr int K_HW_BUTTONS = 22;
constexpr const char* K_HW_NAME = "Scrn_SnglChanEMG_SettingsCtl";

struct HW_GATES {
    bool older = false, coasting = false, deadZone = false, twoToggles = false, firstFlag = false;
};

// The first three gates share the upper limit K_SSCM_20030311, so a control type at or above it
// has none of them. The two toggle gates have only a lower limit and stay on for later types. The
// gates are worked out anew at each use, so they follow the device capabilities in force at that
// moment.
HW_GATES HwGates() {
    const uint32_t date = GLBL_HandDevCaps.SingleSiteControlModeType;
    HW_GATES g;
    g.older = date < K_SSCM_20030311;
    g.coasting = date >= K_SSCM_20021212 && date < K_SSCM_20030311;
    g.deadZone = date >= K_SSCM_20030114 && date < K_SSCM_20030311;
    g.twoToggles = date >= K_SSCM_20040429;
    g.firstFlag = date >= K_SSCM_20090606;
    return g;
}

// What the hand/wrist screen keeps between steps: the values read last, the working-copy index of
// each, and what the latest build put on the screen.
struct HW_SETTINGS {
    int gain = 0, outputGain = 0, homeThresh = 0, midPoint = 0, coasting = 0;
    int autoCal = 0;
    int firstFlag = 0;
    int mode = 0;
    int idxGain = K_NO_VALUE, idxOutput = K_NO_VALUE, idxHome = K_NO_VALUE, idxMid = K_NO_VALUE,
        idxCoasting = K_NO_VALUE;
    // Looked up by name in HwDraw and then kept across builds; negative means not looked up yet.
    int uiHand = -1, uiWrist = -1;
    // HwPrepare clears these flags, and HwDraw sets one only after the toggle's build call has
    // succeeded. Updates and keys go to a toggle only while its flag is set, so a toggle that was
    // not built is never driven.
    bool deadZoneBuilt = false, altBuilt = false, pairBuilt = false;
};
HW_SETTINGS gHw;

// The three power-level buttons stand at 6, 7 and 8. The widget counts from this start, which is
// why callers hand it selectedIdx - 6.
BUTTON** PowerButtons() {
    return &GLBL_BUTTONS[6];
}

// Builds the screen up to the bar graphs, and HwDraw adds what depends on the buttons loaded here.
// It returns 1 when done, -2 when the controller does not answer, and K_END_PROGRAM when the
// screen objects cannot be loaded or an exit was asked for. gHw.firstFlag must already be current,
// which the public entry point sees to before the step.
int HwPrepare(SCREEN_STATE& st) {
    const HW_GATES g = HwGates();
    if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    gHw.deadZoneBuilt = gHw.altBuilt = gHw.pairBuilt = false;
    // With the first flag the graph under the midpoint reads as the relax-rate threshold.
    GLBL_SnglSiteVariant = gHw.firstFlag;
    if (Manage_MotorPowerDisplay(K_GRAPHS_MAIN, K_MOTOR_BAR | K_MOTOR_PICTURE | K_MOTOR_FLAG_ASLEEP,
                                 g.coasting ? 80 : 0) == -2)
        return -2;
    Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_MAIN, 0, 0);
    // The message lines at 28 and 29 and the flags at 30 and 31 lie above the 22 operation
    // buttons. Mouse and navigation stop at button 21, so these can be drawn but not selected.
    if (RememberButtonsGroup(&GLBL_BUTTONS[28], 2, "MSGBTN_Scrn_SnglChanEMG_SettingsCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2 ||
        RememberButtonsGroup(&GLBL_BUTTONS[30], 2, "FLGBTN_Scrn_SnglChanEMG_SettingsCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return K_END_PROGRAM;
    // The message lines appear at the first running step, whatever state they were left in.
    Btn(28)->BackColor = Btn(29)->BackColor = K_NO_VALUE;
    DrawButton(Btn(30));
    DrawButton(Btn(31));

    const int modeByte = ReadByte(K_CTRL_MODE_REG);
    if (modeByte < 0) return -2;
    const int wrist = IsWristControlActive(modeByte);
    if (wrist == -2) return -2;
    // Only the low four bits tell the mode: a byte of 39 gives 7. IsWristControlActive needs the
    // whole byte, so it is asked before the bits are cut off.
    gHw.mode = modeByte & 0x0F;

    // The count must match exactly, because the steps address these buttons by fixed index.
    if (RememberButtonsGroup(GLBL_BUTTONS, K_HW_BUTTONS, "OPBTN_ExtController_Scrn_SnglChanEMG_SettingsCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != K_HW_BUTTONS)
        return FatalObjectsCount("Error in objects configuration file! {#D7U9F7Y3}");
    st.buttonCount = K_HW_BUTTONS;
    const bool modeSwitch = GLBL_CL2CanDoCtrlModeSwitch != 0;
    const bool external = GLBL_ControllerIsExternal != 0;
    if (modeSwitch) ReplaceButtonTextSlot(&Btn(0)->btext, "Wrist Settings");

    // Two rules in one. The button needs active wrist control or a controller with mode switch; an
    // older control type also needs an external controller, wrist control and no mode switch. So
    // an older external controller with wrist control shows it, but the same one with mode switch
    // does not.
    Btn(1)->Visible = (wrist == 1 || modeSwitch) && (!g.older || (external && wrist == 1 && !modeSwitch));
    // Button 12 selects the midpoint and button 16 displays it, so they appear together.
    // HwValuesDiffer uses the same condition, and the two must stay in step or a hidden midpoint
    // would count as a change.
    Btn(12)->Visible = Btn(16)->Visible = g.older || gHw.firstFlag;
    Btn(19)->Visible = g.deadZone;
    if (g.deadZone) {
        Label(Btn(19)->TLXploc + 12, Btn(19)->TLYploc + 22, "Dead");
        Label(Btn(19)->TLXploc + 12, Btn(19)->TLYploc + 37, "Zone");
    }
    const bool toggles = !g.older && wrist == 1 && external;
    Btn(20)->Visible = toggles;
    Btn(21)->Visible = g.twoToggles;
    // The heading is placed from the wrist toggle, or from the hand toggle when the wrist one is
    // hidden; with neither there is no heading. Its origin lies 24 left and 40 above: a toggle at
    // (100, 200) puts it at (76, 160).
    const BUTTON* anchor = Btn(20)->Visible ? Btn(20) : Btn(21)->Visible ? Btn(21) : nullptr;
    if (anchor != nullptr) {
        const int ax = anchor->TLXploc - 24, ay = anchor->TLYploc - 40;
        if (gHw.firstFlag) {
            Label(ax + 27, ay - 2, "Relax");
            Label(ax + 30, ay + 10, "Rate");
            Label(ax + 17, ay + 22, "Control");
        } else {
            Label(ax, ay, "Alternating");
            Label(ax + 8, ay + 12, "Direction");
            Label(ax + 16, ay + 24, "Control");
        }
    }
    if (modeSwitch) Btn(21)->Visible = 0;
    if (Btn(20)->Visible) Label(Btn(20)->TLXploc + 46, Btn(20)->TLYploc + 2, "Wrist");
    if (Btn(21)->Visible) Label(Btn(21)->TLXploc + 46, Btn(21)->TLYploc + 2, "Hand");
    // Button 17 selects the coasting power and 18 displays it. Their bar graph is loaded later, in
    // HwDraw, under the same gate.
    Btn(17)->Visible = Btn(18)->Visible = g.coasting;

    // Modes 7 and 9 change the title, the input label, the help topic and the gain's configuration
    // entry.
    const bool force = gHw.mode == 7 || gHw.mode == 9;
    const char* title = modeSwitch ? "Single-Channel Wrist Settings" : "Single-Channel Hand Settings";
    if (force) {
        Title(modeSwitch ? 210 : 215, -20, title);
        Title(290, 10, "(Alternate Input)");
        Label(234, 415, "Input");
        ReplaceButtonTextSlot(&Btn(0)->btext, modeSwitch ? "Wrist Settings" : "Hand Settings");
    } else {
        Title(modeSwitch ? 218 : 220, -15, title);
        Title(245, 20, "       (EMG Preamps)");
        Label(242, 415, "EMG");
    }
    // The gain is read from register 606 either way; only the working-copy entry it is compared
    // with depends on the mode. A wrong choice here would report a change that was never made.
    gHw.idxGain = GetNodeCfgIdxByName(force ? "FORCE_GAIN" : "EMG_GAIN");
    gHw.idxOutput = GetNodeCfgIdxByName("OUTPUT_GAIN");
    gHw.idxHome = GetNodeCfgIdxByName("HomeThreshold");
    gHw.idxMid = GetNodeCfgIdxByName("MidPoint");
    gHw.idxCoasting = GetNodeCfgIdxByName("BelowThreshMotorSpeed");
    // One test after the lookups covers them together, so the build ends before an index from an
    // ended program is used.
    if (GLBL_ExitRequested) return K_END_PROGRAM;
    Label(238, 430, "Gain");
    Label(310, 415, "Output");
    Label(318, 430, "Gain");

    if (MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD) == -2) return -2;
    if (LoadScreenBarGraph(0, "BGB_SingleEMGrateCtrlEMG_InputGain") != 1 ||
        LoadScreenBarGraph(1, "BGB_SingleEMGrateCtrlMotorPowerGain") != 1)
        return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    DrawBarGraphBox(GLBL_BGBS[1]);

    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        st.helpSystem = K_CTRL_SYSTEM_CORLAN_2;
        st.helpTopic = force ? "Corlan_2_Single_Site_Control_Force_Input_Settings_Screen"
                             : "Corlan_2_Single_Site_Control_EMG_Input_Settings_Screen";
    } else {
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        st.helpTopic = force ? "K9_Hand_Single_Site_Control_Alternate_Input_Settings_Screen"
                             : "K9_Hand_Single_Site_Control_EMG_Input_Settings_Screen";
    }
    return 1;
}

// Adds the parts that need the loaded buttons: the coasting graph, the toggles and the polarity
// settings. The last line's result is the hook's result, so a missing settings file ends the
// program from here.
int HwDraw(SCREEN_STATE&) {
    const HW_GATES g = HwGates();
    if (g.coasting) {
        if (LoadScreenBarGraph(2, "BGB_SingleEMGrateCtlBelowThreshMotorSpeed") != 1) return K_END_PROGRAM;
        DrawBarGraphBox(GLBL_BGBS[2]);
        Label(540, 415, "Coasting");
        Label(552, 430, "Power");
    }
    if (g.deadZone) {
        if (DeadZoneToggle(Btn(19), K_WIDGET_BUILD, 0, 19) == -2) return -2;
        gHw.deadZoneBuilt = true;
    }
    if (Btn(20)->Visible) {
        // One toggle button and a pair have different routines, and only one of the two flags is
        // set in a build. That keeps HwRun from offering the same key to both routines.
        if (!g.twoToggles) {
            if (AltDirToggle(Btn(20), K_WIDGET_BUILD, 0, 20) == -2) return -2;
            gHw.altBuilt = true;
        } else {
            if (AltDirTogglePair(Btn(21), Btn(20), K_WIDGET_BUILD, 0, 21, 20) == -2) return -2;
            gHw.pairBuilt = true;
        }
    }
    // The lookup is done once and the index kept for later builds; ResetSingleSiteScreens sets it
    // back to -1.
    if (gHw.uiHand < 0) gHw.uiHand = UISettingIdx("ReverseAnimatedHandPolarity");
    if (gHw.uiWrist < 0) gHw.uiWrist = UISettingIdx("ReverseAnimatedWristPolarity");
    return EnsureUISettings(K_HW_NAME);
}

// Widgets that refresh while no key comes: the power level and the toggles the build made and shows.
void HwIdleUpdates(const SCREEN_STATE& st) {
    // No key came, so the widgets get the update command in place of a key. A hidden button of the
    // pair is passed as null, while the single toggles are skipped altogether when hidden.
    ManagePwrLevelCtrlBtns(PowerButtons(), K_WIDGET_UPDATE, -1, -1);
    if (gHw.deadZoneBuilt && Btn(19)->Visible) DeadZoneToggle(Btn(19), K_WIDGET_UPDATE, st.selectedIdx, 19);
    if (gHw.altBuilt && Btn(20)->Visible) AltDirToggle(Btn(20), K_WIDGET_UPDATE, st.selectedIdx, 20);
    if (gHw.pairBuilt && (Btn(20)->Visible || Btn(21)->Visible))
        AltDirTogglePair(Btn(21)->Visible ? Btn(21) : nullptr, Btn(20)->Visible ? Btn(20) : nullptr,
                         K_WIDGET_UPDATE, st.selectedIdx, 21, 20);
}

// `current` points into gHw, at the value the running step has just read. A step key therefore
// starts from the controller's latest value, not from the one last written.
VALUE_DEF HwValueOf(int selected, int** current) {
    switch (selected) {
        case 9:
            *current = &gHw.gain;
            return K_GAIN_STEPS;
        case 10:
            *current = &gHw.outputGain;
            return K_OUTPUT_STEPS;
        case 11:
            *current = &gHw.homeThresh;
            return K_HOME_STEPS;
        case 12:
            *current = &gHw.midPoint;
            return K_MIDPOINT_STEPS;
        case 17:
            *current = &gHw.coasting;
            return K_COASTING_STEPS;
        default:
            *current = nullptr;
            return K_NO_STEPS;
    }
}

// The running step of this screen keeps an order of its own (the held-back target of the power-level and
// gain buttons, the toggles offered every key), so it ends the skeleton's step itself.
int HwRun(SCREEN_STATE& st) {
    // One pass runs in a fixed order: read the registers, draw the values, let auto-calibration
    // take over, then fetch one input and act on it. Reading comes first because both the drawing
    // and a value step use the readings of this same pass. Each way out goes through `end`, which
    // gives the skeleton the result and the state for the next step.
    const HW_GATES g = HwGates();
    auto end = [&](int result, int state) { return EndScreenStepEarly(st, result, state); };
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_BAR | K_MOTOR_PICTURE | K_MOTOR_FLAG_ASLEEP, 0);
    // A failed scaled read asks for a new build, while a failed auto-calibration or LED read
    // further down leaves the screen running and only reports -2.
    if (ReadScaled(K_GAIN_REG, &gHw.gain) != 1 || ReadScaled(K_OUTPUT_GAIN_REG, &gHw.outputGain) != 1 ||
        ReadScaled(K_HOME_THRESH_REG, &gHw.homeThresh) != 1 || ReadScaled(K_MIDPOINT_REG, &gHw.midPoint) != 1)
        return end(-2, K_SCRN_BUILD);
    // Set to 0 first, so a controller without this register leaves no reading from an earlier one.
    gHw.coasting = 0;
    if (g.coasting && ReadScaled(K_COASTING_REG, &gHw.coasting) != 1) return end(-2, K_SCRN_BUILD);
    gHw.autoCal = GetAutoCalEnabled(K_MIRROR_READ);
    if (gHw.autoCal == -2) return end(-2, K_SCRN_RUNNING);

    ShowGainsAutoCalMessages(gHw.autoCal);
    SetButtonBackColorByFlag(Btn(30), LogicalColor(8), LogicalColor(10), gHw.autoCal);
    SetButtonTwoState(Btn(31), Btn(31)->BackColor0, Btn(31)->btext_color, "Auto-Cal (OFF)",
                      Btn(31)->BackColor1, Btn(31)->btext_color2, "Auto-Cal (ON) ", gHw.autoCal);

    ShowGainsAndThreshold(gHw.gain, gHw.outputGain, gHw.homeThresh, 13);
    ShowButtonRegValue(Btn(16), gHw.midPoint, K_MIDPOINT_REG, 0, 3);
    if (g.coasting) {
        ShowBgbRegValue(GLBL_BGBS[2], gHw.coasting, K_COASTING_REG);
        ShowButtonRegValue(Btn(18), gHw.coasting, K_COASTING_REG, 0, 3);
    }
    // The LEDs and the auto-calibration check come before the input is fetched, so a key is not
    // taken from the queue and then lost when the pass ends here.
    if (MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE) == -2) return end(-2, K_SCRN_RUNNING);
    if (AutoCalRunning()) return LeaveForAutoCal(st, K_SCRN_BUILD);

    int key = NextInput(st, K_HW_BUTTONS - 1);
    if (key == 0) {
        HwIdleUpdates(st);
        return end(K_SCREEN_ID_SNGL_SETTINGS, K_SCRN_RUNNING);
    }
    // S only moves the selection to button 5. The key then runs on through the chain below,
    // matches none of the special keys, and presses that button like an ordinary key.
    if (IsSKey(key)) {
        Unhighlight(st);
        st.selectedIdx = 5;
    }
    // Each toggle that was built is offered the key, even when an earlier one has taken it. `used`
    // only stops the screen's own reaction; the target check at the end still runs.
    bool used = false;
    if (gHw.deadZoneBuilt && DeadZoneToggle(Btn(19), key, st.selectedIdx, 19) != K_KEY_PASSED_ON) used = true;
    if (gHw.altBuilt && AltDirToggle(Btn(20), key, st.selectedIdx, 20) != K_KEY_PASSED_ON) used = true;
    if (gHw.pairBuilt && AltDirTogglePair(Btn(21), Btn(20), key, st.selectedIdx, 21, 20) != K_KEY_PASSED_ON)
        used = true;

    int* current = nullptr;
    const VALUE_DEF value = HwValueOf(st.selectedIdx, &current);
    // A key on the pair's first-flag button builds the screen again (the flag may change the midpoint and
    // the headings); the visit's working copy stays, so its changes are still offered on leaving.
    if (st.selectedIdx == 21) st.state = K_SCRN_BUILD;

    if (used) {
    } else if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
    } else if (key == K_KEY_ESCAPE) {
        st.nextTarget = K_END_PROGRAM;
    } else if (key == K_KEY_ALT_W || key == K_KEY_ALT_H) {
        TogglePolarity(key == K_KEY_ALT_W ? gHw.uiWrist : gHw.uiHand);
    } else if (key == K_KEY_F1) {
        OpenHelp(st);
    } else if (key >= K_KEY_ALT_1 && key <= K_KEY_ALT_3 && (key & 0xFF) == 0) {
        // The difference in the high byte counts the levels: 0x7900 - 0x7800 is 0x100, shifted
        // down 1, plus 1 gives level 2. The test above limits the result to 1 to 3.
        CmdSetPowerLevel(((key - K_KEY_ALT_1) >> 8) + 1);
        ManagePwrLevelCtrlBtns(PowerButtons(), -2016, -1, -1);
    } else if (IsNavKey(key)) {
        MoveBySortedXY(st, key);
    } else if (IsStepKey(key)) {
        // A step key on the help button opens the help. That button has no value, so the pass ends
        // at the next test.
        if (BUTTON* b = Selected(st))
            if (b->PressCode == K_PRESS_HELP) OpenHelp(st);
        // Ends with st.state and not with a fixed state, because the test on button 21 may just
        // have asked for a new build.
        if (current == nullptr) return end(K_SCREEN_ID_SNGL_SETTINGS, st.state);
        if (ChangeValue(st, value, *current, key, gHw.autoCal) == -2) return end(-2, K_SCRN_BUILD);
    } else if (st.selectedIdx >= 6 && st.selectedIdx <= 8) {
        // A result other than 0 ends the pass here; with 0 the pass goes on to the target check.
        if (ManagePwrLevelCtrlBtns(PowerButtons(), st.selectedIdx - 6, -1, -1) != 0)
            return end(K_SCREEN_ID_SNGL_SETTINGS, st.state);
    } else if (BUTTON* b = Selected(st)) {
        // The own id is left out, so a button that carries it keeps the user on this screen.
        if (b->PressCode != K_SCREEN_ID_SNGL_SETTINGS) st.nextTarget = b->PressCode;
    }

    if (st.nextTarget == K_PRESS_HELP) {
        st.nextTarget = K_NO_VALUE;
        OpenHelp(st);
    }
    if (st.nextTarget != K_NO_VALUE) {
        st.state = K_SCRN_LEAVING;
        // A target chosen on a power-level or gain button waits until another button is selected.
        if (st.selectedIdx >= 6 && st.selectedIdx <= 9) st.state = K_SCRN_RUNNING;
    }
    return end(K_SCREEN_ID_SNGL_SETTINGS, st.state);
}

int HwValuesDiffer(SCREEN_STATE&) {
    // Gain and home threshold count only while auto-calibration is off, the same two values that
    // ChangeValue refuses to step while it is on. Midpoint and coasting count only where the
    // controller shows them. The comparison uses the values of the last running step and reads no
    // registers.
    const HW_GATES g = HwGates();
    if (Differs(gHw.outputGain, gHw.idxOutput, K_OUTPUT_GAIN_REG)) return 1;
    if ((g.older || gHw.firstFlag) && Differs(gHw.midPoint, gHw.idxMid, K_MIDPOINT_REG)) return 1;
    if (g.coasting && Differs(gHw.coasting, gHw.idxCoasting, K_COASTING_REG)) return 1;
    if (gHw.autoCal == 0 && (Differs(gHw.gain, gHw.idxGain, K_GAIN_REG) ||
                             Differs(gHw.homeThresh, gHw.idxHome, K_HOME_THRESH_REG)))
        return 1;
    return 0;
}

// The power level is queried first and in each case, and the values are compared only when it has
// not changed.
int HwEditedDiffers(SCREEN_STATE& st) {
    const bool power = ManagePwrLevelCtrlBtns(PowerButtons(), K_PWR_LEVEL_CHANGED_QUERY, -1, -1) != 0;
    return power || HwValuesDiffer(st) != 0 ? 1 : 0;
}

// =========================================================================================================
// Elbow single-site settings (10610) and servo settings (11411)

struct ELBOW_SETTINGS {
    // One layout serves both elbow screens. The 10610 screen has no output gain, so outputGain and
    // idxOutput keep their start values in gEl.
    int gain = 0, outputGain = 0, thresh = 0;
    int autoCal = 0;
    int mode = 0;
    int idxGain = K_NO_VALUE, idxOutput = K_NO_VALUE, idxThresh = K_NO_VALUE, idxMid = K_NO_VALUE;
    int uiElbow = -1;
};
ELBOW_SETTINGS gEl;    // 10610
ELBOW_SETTINGS gServo; // 11411

constexpr const char* K_EL_NAME = "Scrn_ElbowSnglChanEMG_SettingsCtl";
constexpr const char* K_SERVO_NAME = "Scrn_ElbowSnglEMGServoStgCtl";
constexpr const char* K_ELBOW_HELP = "K9_Elbow_Single_Site_Control_EMG_Input_Settings_Screen";
constexpr int K_EL_BUTTONS = 13;
constexpr int K_SERVO_BUTTONS = 12;

// The start of both elbow screens' build: the motor display with its flag, and the two message lines at
// `messageSlot`, which appear at the first running step whatever state they were left in.
int ElbowPrepareStart(int flag, int messageSlot) {
    // A failed motor display ends the program here, whereas the hand/wrist screen reports -2 for
    // it. The two callers pass slots 24 and 28, both above their operation buttons, so the message
    // lines cannot be selected.
    if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    if (Manage_ElbowMotorPowerDisplay(K_GRAPHS_MAIN, K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | flag) == -2)
        return K_END_PROGRAM;
    if (RememberButtonsGroup(&GLBL_BUTTONS[messageSlot], 2, "MSGBTN_Scrn_ElbowSnglChanEMG_SettingsCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return K_END_PROGRAM;
    Btn(messageSlot)->BackColor = Btn(messageSlot + 1)->BackColor = K_NO_VALUE;
    return 1;
}

// The draw step of both elbow screens: the polarity setting's index, and the settings file in memory.
int ElbowDraw(ELBOW_SETTINGS& s, const char* screenName) {
    // Runs once the buttons are there, and looks the index up only while it is negative. ElbowKey
    // needs both the index and the loaded settings for Alt-E.
    if (s.uiElbow < 0) s.uiElbow = UISettingIdx("ReverseAnimatedElbowPolarity");
    return EnsureUISettings(screenName);
}

// The common start comes first, then the mode, because the title depends on it. A mode byte that
// cannot be read gives -2 here, so the dispatcher deals with it, while ServoPrepare shows its own
// message and ends the program.
int ElPrepare(SCREEN_STATE& st) {
    if (ElbowPrepareStart(K_ELBOW_FLAG_RELAXED, 24) != 1) return K_END_PROGRAM;
    const int modeByte = ReadByte(K_CTRL_MODE_REG);
    if (modeByte < 0) return -2;
    gEl.mode = modeByte & 0x0F;
    if (RememberButtonsGroup(GLBL_BUTTONS, K_EL_BUTTONS, "OPBTN_Scrn_ElbowSnglChanEMG_SettingsCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != K_EL_BUTTONS)
        return FatalObjectsCount("Error in objects configuration file! {#C5F2H8J3}");
    st.buttonCount = K_EL_BUTTONS;
    if (gEl.mode == 8 || gEl.mode == 13) {
        Title(230, -20, "Single-Channel Elbow Settings");
        if (gEl.mode == 8)
            Title(240, 15, "        (EMG Preamps)");
        else
            Title(255, 15, "(Filtered EMG Preamps)");
    } else {
        Title(180, 15, "Single-Channel Elbow Settings");
    }
    // idxGain stands for both indexes: once it is set, neither name is looked up again until the
    // screens are reset.
    if (gEl.idxGain == K_NO_VALUE) {
        gEl.idxGain = GetNodeCfgIdxByName("EMG_GAIN");
        gEl.idxThresh = GetNodeCfgIdxByName("THRESH_EMG");
        if (GLBL_ExitRequested) return K_END_PROGRAM;
    }
    if (ManageLockStateLEDs(20, 415, K_WIDGET_BUILD) == K_END_PROGRAM) return K_END_PROGRAM;
    if (LoadScreenBarGraph(0, "BGB_EMG_GAIN_A") != 1) return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    // The label is placed from the graph's position, so the graph has to be loaded before this
    // line.
    ImgOutTextXY(GLBL_BGBS[0]->TLXploc - 20, 420, "EMG Gain");
    Manage_SingleEMGsigAndThreshGraph(K_GRAPHS_MAIN, 0, 0, 55);
    st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    st.helpTopic = K_ELBOW_HELP;
    return 1;
}

int ElDraw(SCREEN_STATE&) {
    return ElbowDraw(gEl, K_EL_NAME);
}

// Unlike ElPrepare it looks the configuration indexes up at each build. The texts and the graph
// variant do not depend on the mode, which is only kept in gServo.
int ServoPrepare(SCREEN_STATE& st) {
    if (ElbowPrepareStart(K_ELBOW_FLAG_ASLEEP, 28) != 1) return K_END_PROGRAM;
    const int modeByte = ReadByte(K_CTRL_MODE_REG);
    if (modeByte < 0) {
        ShowFatalErrorMessage(LostCommMessageText(390, K_CTRL_MODE_REG, K_REG_TYPE_BYTE).c_str());
        RequestProgramShutDown(0);
        return K_END_PROGRAM;
    }
    gServo.mode = modeByte & 0x0F;
    RememberButtonsGroup(GLBL_BUTTONS, K_SERVO_BUTTONS, "OPBTN_Scrn_ElbowEMGServo_SettingsCtl",
                         K_SCREEN_OBJECTS_FILE, 'R');
    if (GLBL_ExitRequested) return K_END_PROGRAM;
    st.buttonCount = K_SERVO_BUTTONS;
    Title(180, 10, "Single-Channel Elbow Settings");
    Label(234, 415, "Input");
    Label(238, 430, "Gain");
    Label(310, 415, "Output");
    Label(318, 430, "Gain");
    gServo.idxGain = GetNodeCfgIdxByName("EMG_GAIN");
    gServo.idxOutput = GetNodeCfgIdxByName("OUTPUT_GAIN");
    gServo.idxThresh = GetNodeCfgIdxByName("HomeThreshold");
    gServo.idxMid = GetNodeCfgIdxByName("MidPoint");
    if (GLBL_ExitRequested) return K_END_PROGRAM;
    if (ManageLockStateLEDs(20, 415, K_WIDGET_BUILD) == K_END_PROGRAM) return K_END_PROGRAM;
    if (LoadScreenBarGraph(0, "BGB_SingleEMGrateCtrlEMG_InputGain") != 1 ||
        LoadScreenBarGraph(1, "BGB_SingleEMGrateCtrlMotorPowerGain") != 1)
        return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    DrawBarGraphBox(GLBL_BGBS[1]);
    Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO, 0, 0);
    st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    st.helpTopic = K_ELBOW_HELP;
    return 1;
}

int ServoDraw(SCREEN_STATE&) {
    return ElbowDraw(gServo, K_SERVO_NAME);
}

// What the two elbow screens do with a key: everything but a navigation key, Escape, Alt-A and a step
// key on a value ends by pressing the selected button.
int ElbowKey(SCREEN_STATE& st, int key, int ownId, ELBOW_SETTINGS& s, bool powerButtons) {
    // Navigation, Escape and Alt-A end the key at once. The keys after them do their work and then
    // go on to the end, where a step key changes the selected value and another key presses the
    // selected button. `powerButtons` also tells the layouts apart: with it, 6 to 8 are the power
    // levels, 9 the gain and 10 the threshold; without it, 6 is the gain, 7 the output gain and 8
    // the threshold.
    if (IsNavKey(key)) {
        MoveBySortedXY(st, key);
        return ownId;
    }
    if (key == K_KEY_ESCAPE) {
        st.nextTarget = K_END_PROGRAM;
        st.state = K_SCRN_LEAVING;
        return ownId;
    }
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return ownId;
    }
    const bool powerKey = powerButtons && key >= K_KEY_ALT_1 && key <= K_KEY_ALT_3 && (key & 0xFF) == 0;
    // Button 5 holds no value in either layout, so after this the key reaches PressSelected and
    // presses button 5.
    if (IsSKey(key)) {
        Unhighlight(st);
        st.selectedIdx = 5;
    } else if (key == K_KEY_ALT_E) {
        TogglePolarity(s.uiElbow);
    } else if (key == K_KEY_F1) {
        OpenHelp(st);
    } else if (powerKey) {
        CmdSetPowerLevel(((key - K_KEY_ALT_1) >> 8) + 1);
        ManagePwrLevelCtrlBtns(PowerButtons(), -2016, -1, -1);
    } else if (powerButtons && key == K_KEY_ALT_R) {
        // taken, and then presses the selected button like the keys above
    } else if (powerButtons && st.selectedIdx >= 6 && st.selectedIdx <= 8) {
        // Only a result of 0 lets the key go on to press the power button itself.
        if (ManagePwrLevelCtrlBtns(PowerButtons(), st.selectedIdx - 6, -1, -1) != 0) return ownId;
    }

    int* current = nullptr;
    VALUE_DEF value = K_NO_STEPS;
    const int gainBtn = powerButtons ? 9 : 6;
    if (st.selectedIdx == gainBtn) {
        current = &s.gain;
        value = K_GAIN_STEPS;
    } else if (powerButtons && st.selectedIdx == 10) {
        current = &s.thresh;
        value = K_HOME_STEPS;
    } else if (!powerButtons && st.selectedIdx == 7) {
        current = &s.outputGain;
        value = K_OUTPUT_STEPS;
    } else if (!powerButtons && st.selectedIdx == 8) {
        current = &s.thresh;
        value = K_HOME_STEPS;
    }
    // A step key on a button without a value is not taken here and presses that button instead.
    if (current != nullptr && IsStepKey(key)) {
        // The step is ended inside this function only for a failed write. ElbowRunInput recognises
        // that by st.earlyResult and then leaves the result alone.
        if (ChangeValue(st, value, *current, key, s.autoCal) == -2)
            return EndScreenStepEarly(st, -2, K_SCRN_BUILD);
        return ownId;
    }
    PressSelected(st, ownId);
    return ownId;
}

// The end of both elbow screens' running step: the lock LEDs, auto-calibration taking over (the screen
// left in `autoCalState`), then the pass's key. The screen with the power-level buttons refreshes them
// while no key comes; the mouse reaches buttons 0 to 10 there, 0 to 11 on the other.
int ElbowRunInput(SCREEN_STATE& st, int ownId, ELBOW_SETTINGS& s, bool powerButtons, int autoCalState) {
    // Called last in both running steps, after the values are drawn. The auto-calibration check
    // comes before NextInput, so a waiting key stays in the queue when the other screen takes
    // over.
    ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    if (AutoCalRunning()) return LeaveForAutoCal(st, autoCalState);
    const int key = NextInput(st, powerButtons ? 10 : 11);
    if (key == 0) {
        if (powerButtons) ManagePwrLevelCtrlBtns(PowerButtons(), K_WIDGET_UPDATE, -1, -1);
        return EndScreenStepEarly(st, ownId, K_SCRN_RUNNING);
    }
    const int r = ElbowKey(st, key, ownId, s, powerButtons);
    // ElbowKey has already ended the step after a failed write. Ending it a second time would
    // replace the -2 and the request for a new build.
    if (st.earlyResult != K_NO_VALUE) return -2;
    return EndScreenStepEarly(st, r, st.state);
}

// Reads the gain and the threshold, shows them, and leaves the input to ElbowRunInput. The
// threshold is read and stepped through register 608 but displayed with the record of register 91.
int ElRun(SCREEN_STATE& st) {
    auto end = [&](int result, int state) { return EndScreenStepEarly(st, result, state); };
    constexpr int own = K_SCREEN_ID_ELBOW_SNGL_SETTINGS;
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE,
                                  K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_RELAXED);
    if (ReadScaled(K_GAIN_REG, &gEl.gain) != 1 || ReadScaled(K_HOME_THRESH_REG, &gEl.thresh) != 1)
        return end(-2, K_SCRN_BUILD);
    // The value read here is not used; only the result -2 matters, and it ends the pass with the
    // screen still running.
    int unused = 0;
    if (WriteRegisterVerified(&unused, K_READ_ONLY, -1, K_THRESH_SHOWN_REG, K_POLLS, K_TRIES) == -2)
        return end(-2, K_SCRN_RUNNING);
    gEl.autoCal = GetAutoCalEnabled(K_MIRROR_READ);
    if (gEl.autoCal == -2) return end(-2, K_SCRN_RUNNING);
    ShowAutoCalMessages(Btn(24), Btn(25), "Set Gain or Threshold by pressing +/- keys.",
                        "To adjust Gain or Threshold, turn off auto-cal.",
                        "Use the Gain setting to adjust elbow control.", gEl.autoCal);
    ShowBgbRegValue(GLBL_BGBS[0], gEl.gain, K_GAIN_REG);
    Manage_SingleEMGsigAndThreshGraph(K_WIDGET_UPDATE, 0, 0, 55);
    ShowButtonRegValue(Btn(11), gEl.gain, K_GAIN_REG, 0, 3);
    ShowButtonRegValue(Btn(12), gEl.thresh, K_THRESH_SHOWN_REG, 0, 3);
    // The state for the auto-calibration handover is the same one this screen's row in K_SCREENS
    // names; the two should be changed together.
    return ElbowRunInput(st, own, gEl, true, K_SCRN_STALE_REBUILD);
}

// Works like ElRun with the output gain added. Its three displays start at button 9, directly
// above the value buttons 6 to 8.
int ServoRun(SCREEN_STATE& st) {
    auto end = [&](int result, int state) { return EndScreenStepEarly(st, result, state); };
    constexpr int own = K_SCREEN_ID_ELBOW_SERVO_SETTINGS;
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_MOTOR_BAR | K_ELBOW_PICTURE | K_ELBOW_FLAG_ASLEEP);
    if (ReadScaled(K_GAIN_REG, &gServo.gain) != 1 || ReadScaled(K_OUTPUT_GAIN_REG, &gServo.outputGain) != 1 ||
        ReadScaled(K_HOME_THRESH_REG, &gServo.thresh) != 1)
        return end(-2, K_SCRN_BUILD);
    gServo.autoCal = GetAutoCalEnabled(K_MIRROR_READ);
    if (gServo.autoCal == -2) return end(-2, K_SCRN_RUNNING);
    ShowGainsAutoCalMessages(gServo.autoCal);
    ShowGainsAndThreshold(gServo.gain, gServo.outputGain, gServo.thresh, 9);
    return ElbowRunInput(st, own, gServo, false, K_SCRN_BUILD);
}

// While auto-calibration is on neither value counts as edited, since ChangeValue refuses to step
// both of them then.
int ElEditedDiffers(SCREEN_STATE&) {
    if (gEl.autoCal != 0) return 0;
    return Differs(gEl.gain, gEl.idxGain, K_GAIN_REG) ||
           Differs(gEl.thresh, gEl.idxThresh, K_HOME_THRESH_REG);
}

// The output gain is compared before the auto-calibration test, because it can be stepped even
// while auto-calibration is on.
int ServoEditedDiffers(SCREEN_STATE&) {
    if (Differs(gServo.outputGain, gServo.idxOutput, K_OUTPUT_GAIN_REG)) return 1;
    if (gServo.autoCal != 0) return 0;
    return Differs(gServo.gain, gServo.idxGain, K_GAIN_REG) ||
           Differs(gServo.thresh, gServo.idxThresh, K_HOME_THRESH_REG);
}

// =========================================================================================================
// Rate switch threshold screens: hand/wrist (1010) and elbow (11010)

// The highlight of the rate box after a switch: the counter c, the armed flag a and the motor selection
// remembered when the highlight ended.
struct SWITCH_SHOW {
    int count = 0, armed = 0, remembered = 0;
};

// Example: with bit 0x04 clear, the first step that finds 0x20 set arms the highlight with count
// 10. Ten steps show it, as the count runs from 10 down to 1; the eleventh reaches 0, ends it and
// remembers bit 4 of register 121. When that bit later differs from the remembered one, the count
// starts at 10 again. With both status bits clear, the count and the armed flag go back to 0.
void ShowSwitch(SWITCH_SHOW& s, BAR_GRAPH_BOX* box) {
    const int status = MirrorByteOf(K_STATUS_REG);
    if (status & 0x04) {
        // While bit 0x04 is set the count does not run down: it is set to 10 when bit 0 of
        // register 138 is set, and otherwise stays as it was.
        if (MirrorByteOf(K_SLEEP_REG) & 0x01) s.count = K_SWITCH_SHOWN_STEPS;
    } else if ((status & 0x20) == 0) {
        s.armed = 0;
        s.count = 0;
    } else if (s.armed == 0) {
        s.armed = 1;
        s.count = K_SWITCH_SHOWN_STEPS;
    } else if (s.count > 0) {
        --s.count;
        if (s.count == 0) s.remembered = TestMirrorBit(K_OP3_FLAGS_REG, 4, RegisterMirror);
        // In demo mode the steps come faster than a controller streams; the wait paces the highlight.
        if (GLBL_DemoMode == 1) DelayMs(K_DEMO_SWITCH_STEP_MS);
    } else if (TestMirrorBit(K_OP3_FLAGS_REG, 4, RegisterMirror) != s.remembered) {
        s.count = K_SWITCH_SHOWN_STEPS;
    }
    SetBgbFrameColors(box, -1, -1, s.count > 0 ? 1 : 0);
}

// The screens show one rate bar, so the stronger of the two signals is the one set against the
// target.
int LargerRateSignal() {
    return std::max(MirrorByteOf(K_RATE_SIGNAL_REG), MirrorByteOf(K_RATE_SIGNAL_2_REG));
}

void DrawRateBoxLabels(const BAR_GRAPH_BOX* b) {
    Label(b->TLXploc - 10, b->TLYploc + b->TBhigh + 65, "Target", 14);
    Label(b->TLXploc - 1, b->TLYploc + b->TBhigh + 80, "Rate", 14);
}

void DrawFlagLabel(const BUTTON* b, const char* text) {
    Label(b->TLXploc + 25, b->TLYploc - 4, text);
}

// Both rate screens use this layout. lockDelay and the Vantor arm's lock time belong to the
// hand/wrist screen; on the elbow lockTime comes from register 123 and lockDelay stays 0.
struct RATE_SWITCH {
    int target = 0, lockTime = 0, lockDelay = 0, rate = 0;
    SWITCH_SHOW show;
    int idxTarget = K_NO_VALUE, idxLock = K_NO_VALUE;
};
RATE_SWITCH gHwRate;
RATE_SWITCH gElRate;

constexpr int K_RATE_BUTTONS = 10;

bool IsVantorArm() {
    return GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM;
}

// `arm` decides here about the Elbow Locked flag, the lock time button 9 and its display 21. The
// draw, the running step and the leaving check ask the same question again, so the four must agree
// on what exists.
int HwRatePrepare(SCREEN_STATE& st) {
    const bool arm = IsVantorArm();
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    Title(200, 10, "Hand/Wrist Switch Control");
    Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_ALT, 0, 0);
    if (Manage_MotorPowerDisplay(K_GRAPHS_MAIN, K_MOTOR_PICTURE, 0) == -2) return -2;
    if (RememberButtonsGroup(&GLBL_BUTTONS[30], 2, "FLGBTN_Scrn_SnglChanEMGRateSwThrshCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return K_END_PROGRAM;
    Btn(31)->Visible = arm ? 1 : 0;
    DrawButton(Btn(30));
    DrawFlagLabel(Btn(30), "Asleep");
    if (arm) {
        DrawButton(Btn(31));
        DrawFlagLabel(Btn(31), "Elbow Locked");
    }
    // The mode itself is not used; the read only stops the build with -2 when the controller does
    // not answer.
    if (ReadByte(K_CTRL_MODE_REG) < 0) return -2;
    gHwRate.idxTarget = GetNodeCfgIdxByName("TargetRate");
    // Without the arm there is no lock time entry. HwRateEditedDiffers tests for the arm before it
    // uses this index.
    gHwRate.idxLock = arm ? GetNodeCfgIdxByName("VantorArmLockTime") : K_NO_VALUE;
    if (GLBL_ExitRequested) return K_END_PROGRAM;

    if (RememberButtonsGroup(GLBL_BUTTONS, K_RATE_BUTTONS, "OPBTN_Scrn_SnglChanEMGRateSwThrshCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') == 0)
        return K_END_PROGRAM;
    st.buttonCount = K_RATE_BUTTONS;
    Btn(9)->Visible = arm ? 1 : 0;
    ReplaceButtonTextSlot(&Btn(0)->btext, GLBL_CL2CanDoCtrlModeSwitch ? "Wrist Settings" : "Hand Settings");
    if (RememberButtonsGroup(&GLBL_BUTTONS[20], 2, "DSPBTN_Scrn_SnglChanEMGRateSwThrshCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return K_END_PROGRAM;
    Btn(21)->Visible = arm ? 1 : 0;
    Btn(20)->bval = Btn(21)->bval = K_NO_VALUE;
    return 1;
}

int HwRateDraw(SCREEN_STATE& st) {
    const bool arm = IsVantorArm();
    DrawButton(Btn(20));
    DrawButton(Btn(21));
    // The widget drives button 6 together with its display, button 20, so both must be loaded
    // before this build call.
    if (ManageAutoSwitchToHandBtn(Btn(6), Btn(20), K_WIDGET_BUILD, st.selectedIdx, 6, -1, -1) == -2)
        return -2;
    if (LoadScreenBarGraph(0, "BGB_SNGL_SITE_SWITCH_RATE_THRESH_A") != 1) return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    if (arm) {
        // Slot 3 holds the lock timer on both rate screens, and slot 0 the rate. The running step
        // addresses them by these numbers.
        if (LoadScreenBarGraph(3, "BGB_VANTOR_ARM_ELBOW_LOCKDLY_TIMER") != 1) return K_END_PROGRAM;
        DrawBarGraphBox(GLBL_BGBS[3]);
        Label(GLBL_BGBS[3]->TLXploc - 23, GLBL_BGBS[3]->TLYploc - 35, "Lock Time", 5);
        Label(GLBL_BGBS[3]->TLXploc - 23, GLBL_BGBS[3]->TLYploc - 20, "(Seconds)", 5);
    }
    DrawRateBoxLabels(GLBL_BGBS[0]);
    Label(80, 445, "Adjust settings by pressing +/- keys.", 15);
    Label(80, 460, "Lower the Target Rate for easier switching.", 15);
    if (MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD) == -2) return -2;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        st.helpSystem = K_CTRL_SYSTEM_CORLAN_2;
        st.helpTopic = "Corlan_2_Single_Site_Control_Hand_Wrist_Switch_Control";
    } else {
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        st.helpTopic = "K9_Hand_Single_Site_Control_Hand_Wrist_Switch_Control";
    }
    return 1;
}

// A value step, or the screen's press on any other key; shared by the two rate screens.
int RateValueKey(SCREEN_STATE& st, int key, int ownId, int* current, const VALUE_DEF& value) {
    // Three outcomes: no value ends the step with the own id, a failed write ends it with -2 and a
    // new build, and a change returns 1 without ending it. RateScreenKey tells them apart by
    // st.earlyResult.
    if (BUTTON* b = Selected(st))
        if (b->PressCode == K_PRESS_HELP) OpenHelp(st);
    if (current == nullptr) return EndScreenStepEarly(st, ownId, st.state);
    // The last argument is 0 because the refusal concerns only the gain and the home threshold,
    // and the rate screens step neither.
    if (ChangeValue(st, value, *current, key, 0) == -2) return EndScreenStepEarly(st, -2, K_SCRN_BUILD);
    return 1;
}

// Reads the pass's key and deals with what both rate screens do alike (auto-calibration taking over, no key,
// the S key, escape and help). Returns true when the pass ends here, with its result in *result.
bool RateScreenInput(SCREEN_STATE& st, int ownId, int* key, int* result) {
    // `*key` is set only when the auto-calibration screen does not take over, and `*result` only
    // when true is returned.
    if (AutoCalRunning()) {
        *result = LeaveForAutoCal(st, K_SCRN_BUILD);
        return true;
    }

    *key = NextInput(st, K_RATE_BUTTONS - 1);
    if (*key == 0) {
        *result = EndScreenStepEarly(st, ownId, K_SCRN_RUNNING);
        return true;
    }
    // S returns false, so the key goes on to RateScreenKey and there presses button 5, which has
    // just been selected.
    if (IsSKey(*key)) {
        Unhighlight(st);
        st.selectedIdx = 5;
    } else if (*key == K_KEY_ESCAPE) {
        st.nextTarget = K_END_PROGRAM;
        *result = EndScreenStepEarly(st, ownId, K_SCRN_LEAVING);
        return true;
    } else if (*key == K_KEY_F1) {
        OpenHelp(st);
    }
    return false;
}

// The rest of a rate screen's key after the value it steps is known: a step, a move by the screen's
// `navigate` (-1: the selection stays), Alt-A, or the press of the selected button.
int RateScreenKey(SCREEN_STATE& st, int key, int ownId, int* current, const VALUE_DEF& value,
                  int (*navigate)(int key, int current)) {
    // The order matters: a step key is tested first and never moves the selection, and the press
    // comes last for what is left over.
    if (IsStepKey(key)) {
        const int r = RateValueKey(st, key, ownId, current, value);
        // A set earlyResult means RateValueKey has ended the step, and its result must stand.
        // After a successful change the common end below is used.
        if (st.earlyResult != K_NO_VALUE) return r;
    } else if (IsNavKey(key)) {
        Unhighlight(st);
        const int next = navigate(key, st.selectedIdx);
        // A negative index keeps the selection; the frame taken off above is then drawn again on
        // the same button.
        if (next >= 0) st.selectedIdx = next;
        Highlight(st);
    } else if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
    } else {
        PressSelected(st, ownId);
    }
    return EndScreenStepEarly(st, ownId, st.state);
}

int HwRateNavigate(int key, int current) {
    return NavButtonsByCentreScan(key, current, GLBL_BUTTONS, K_RATE_BUTTONS);
}

int HwRateRun(SCREEN_STATE& st) {
    // The order is that of the other screens: read, draw, auto-calibration, input. The auto-switch
    // button is offered the key before the values are, so a key it takes neither steps a value nor
    // presses a button.
    auto end = [&](int result, int state) { return EndScreenStepEarly(st, result, state); };
    constexpr int own = K_SCREEN_ID_SNGL_RATE_SWITCH;
    const bool arm = IsVantorArm();
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_MOTOR_PICTURE, 0);
    // Both are read only on the arm, so they are cleared first and hold no reading from an earlier
    // controller.
    gHwRate.lockTime = gHwRate.lockDelay = 0;
    if (arm && (ReadScaled(K_ARM_LOCK_TIME_REG, &gHwRate.lockTime) != 1 ||
                ReadScaled(K_ARM_LOCK_DELAY_REG, &gHwRate.lockDelay) != 1))
        return end(-2, K_SCRN_BUILD);
    if (ReadScaled(K_TARGET_RATE_REG, &gHwRate.target) != 1) return end(-2, K_SCRN_BUILD);
    Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0);
    ManageAutoSwitchToHandBtn(Btn(6), Btn(20), K_WIDGET_UPDATE, st.selectedIdx, 6, -1, -1);
    gHwRate.rate = LargerRateSignal();
    ShowSwitch(gHwRate.show, GLBL_BGBS[0]);
    ShowRegBitOnButton(Btn(30), LogicalColor(8), LogicalColor(10), K_SLEEP_REG, 0);
    if (arm) {
        ShowBgbDualRegValues_SS(GLBL_BGBS[3], gHwRate.lockDelay, K_ARM_LOCK_DELAY_REG, gHwRate.lockTime,
                                K_ARM_LOCK_TIME_REG);
        ShowButtonRegValue(Btn(21), gHwRate.lockTime, K_ARM_LOCK_TIME_REG, 2, 1);
        ShowRegBitOnButton(Btn(31), LogicalColor(8), LogicalColor(10), K_ARM_LOCKED_REG, 5);
    }
    TestMirrorBit(K_STATUS_REG, 5, RegisterMirror); // keeps the status register streaming
    if (MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE) == -2) return end(-2, K_SCRN_RUNNING);
    // The rate box shows the measured signal and the target side by side, each scaled with its own
    // register's record.
    ShowBgbDualRegValues_MS(GLBL_BGBS[0], gHwRate.rate, K_RATE_SIGNAL_REG, gHwRate.target, K_TARGET_RATE_REG);
    ShowButtonRegValue(Btn(8), gHwRate.target, K_TARGET_RATE_REG, 0, 3);
    int key = 0;
    if (int r = 0; RateScreenInput(st, own, &key, &r)) return r;
    if (ManageAutoSwitchToHandBtn(Btn(6), Btn(20), key, st.selectedIdx, 6, -1, -1) != K_KEY_PASSED_ON)
        return end(own, st.state);

    int* current = nullptr;
    VALUE_DEF value = K_NO_STEPS;
    // Button 7 steps the target shown on button 8, and on the arm button 9 steps the lock time
    // shown on button 21. For the rest `current` stays null.
    if (st.selectedIdx == 7) {
        current = &gHwRate.target;
        value = K_TARGET_RATE_STEPS;
    } else if (arm && st.selectedIdx == 9) {
        current = &gHwRate.lockTime;
        value = LockTimeSteps(K_ARM_LOCK_TIME_REG);
    }
    return RateScreenKey(st, key, own, current, value, HwRateNavigate);
}

// The target is checked first, and the lock time counts only on the arm, where it was read and has
// an index.
int HwRateEditedDiffers(SCREEN_STATE&) {
    if (Differs(gHwRate.target, gHwRate.idxTarget, K_TARGET_RATE_REG)) return 1;
    return IsVantorArm() && Differs(gHwRate.lockTime, gHwRate.idxLock, K_ARM_LOCK_TIME_REG) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Elbow lock/unlock (11010)

constexpr int K_GRAPH_SIG_AND_THRESH = 1;
constexpr int K_GRAPH_SERVO = 2;
constexpr int K_GRAPH_RATE = 3;

struct ELBOW_RATE {
    // Chosen from the control mode in ElRatePrepare. ElRateRun must update the graph that was
    // built, so it goes by this field and does not ask for the mode again.
    int graph = K_GRAPH_RATE;
    // The flag on button 30: bit 0 of register 138 under the label Asleep, or bit 0 of register
    // 120 under Relaxed.
    int flagReg = K_SLEEP_REG, flagBit = 0;
    int afterBrakingCaps = 0;
    LOCK_OVERRIDE_BTN lockOverride;
    ON_OFF_LOOKS afterBrakingLooks;
};
ELBOW_RATE gElRateUi;

// Where each navigation key leads from buttons 0 to 9.
struct NAV_ROWS {
    int down[10], up[10], left[10], right[10];
};
// Read a row by the current index: down leads from 6 to 9, from 9 to 7, then 8 and back to 0.
// Button 9 can be hidden; down from 6 then takes the entry at 9 and lands on 7, and up from 7 goes
// through 9 to 6.
constexpr NAV_ROWS K_ELBOW_RATE_NAV = {{1, 2, 3, 4, 5, 6, 9, 8, 0, 7},
                                       {8, 0, 1, 2, 3, 4, 5, 9, 7, 6},
                                       {8, 8, 8, 8, 8, 8, 8, 9, 7, 8},
                                       {7, 7, 7, 7, 7, 7, 7, 8, 0, 7}};

// The next selection for a navigation key; a row that leads to a hidden button goes on with that
// button's entry, so a hidden button is never selected.
int NavigateElbowRate(int key, int current) {
    // A selection outside the table and a key that is no direction both give the current index
    // back, so RateScreenKey draws the same frame again.
    if (current < 0 || current > 9) return current;
    const int* row = (IsDownKey(key) || key == K_KEY_TAB)       ? K_ELBOW_RATE_NAV.down
                     : (IsUpKey(key) || key == K_KEY_SHIFT_TAB) ? K_ELBOW_RATE_NAV.up
                     : IsLeftKey(key)                           ? K_ELBOW_RATE_NAV.left
                     : IsRightKey(key)                          ? K_ELBOW_RATE_NAV.right
                                                                : nullptr;
    if (row == nullptr) return current;
    int next = row[current];
    // The guard ends the walk after ten hops, one per button, so a row that only led round hidden
    // buttons could not hang the screen.
    for (int guard = 0; guard < 10 && !Btn(next)->Visible; ++guard)
        next = row[next];
    return next;
}

// Whether the elbow offers the flexion/extension-after-braking option. The input scheme is asked of the
// hand/wrist controller, which the reads make active; the elbow is made active again afterwards, so the
// screen's reads that follow come from the elbow. A failed read does not show the button.
bool AfterBrakingShown() {
    // The two elbow properties are tested first, so without the option the hand/wrist controller
    // is not asked at all. The inputs are asked about only when the first question does not
    // already answer 1.
    if (GLBL_ElbowDevCaps.SupportsCtrlType_15 != 1 || GLBL_ElbowOldLockScheme != 0) return false;
    const int saved = GLBL_ActiveController;
    const bool shown = GetSeqOrSimMode() == 1 || GetInputsAreSeparate() == 1;
    // The switch back comes after both questions and before the return. Without it the register
    // reads of this screen would go to the wrong controller.
    if (GLBL_ActiveController != saved) GLBL_LinkCalls.SelectActiveController(saved, K_LINK_THOROUGH);
    return shown;
}

// Loads the buttons, then fits graph, settings target and status flag to the control mode.
// Failures here end the program and never give -2. The after-braking question comes last, since it
// may make the other controller active for a moment.
int ElRatePrepare(SCREEN_STATE& st) {
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    Title(300, 10, "Elbow Lock/Unlock");
    if (Manage_ElbowMotorPowerDisplay(K_GRAPHS_MAIN, K_ELBOW_PICTURE) == -2) return K_END_PROGRAM;
    if (RememberButtonsGroup(GLBL_BUTTONS, K_RATE_BUTTONS, "OPBTN_Scrn_ElbowSnglChnEMGRateSwThrCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != K_RATE_BUTTONS)
        return FatalObjectsCount("OP: Error accessing objects file!");
    st.buttonCount = K_RATE_BUTTONS;
    if (RememberButtonsGroup(&GLBL_BUTTONS[12], 2, "DSPBTN_Scrn_ElbowSnglChnEMGRateSwThrCtl",
                             K_SCREEN_OBJECTS_FILE, 'R') != 2)
        return FatalObjectsCount("DSP: Error accessing objects file!");
    Btn(12)->bval = Btn(13)->bval = K_NO_VALUE;
    gElRate.idxLock = GetNodeCfgIdxByName("LockTime");
    if (GLBL_ExitRequested) return K_END_PROGRAM;
    const int modeByte = ReadByte(K_CTRL_MODE_REG);
    if (modeByte < 0) {
        ShowFatalErrorMessage(LostCommMessageText(410, K_CTRL_MODE_REG, K_REG_TYPE_BYTE).c_str());
        RequestProgramShutDown(0);
        return K_END_PROGRAM;
    }
    const int mode = modeByte & 0x0F;
    // Example: a mode byte of 29 has 13 in its low four bits, which gives the signal and threshold
    // graph and makes button 0 lead to screen 10610. Mode 9 leads to the same screen but gets the
    // rate graph.
    if (mode == 8 || mode == 13) {
        gElRateUi.graph = K_GRAPH_SIG_AND_THRESH;
        Manage_SingleEMGsigAndThreshGraph(K_GRAPHS_MAIN, 0, 0, 0);
    } else if (mode == 7 || mode == 11) {
        gElRateUi.graph = K_GRAPH_SERVO;
        Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO_CLOSE, 0, 0);
    } else {
        gElRateUi.graph = K_GRAPH_RATE;
        Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_ALT, 0, 0);
    }
    gElRate.idxTarget = GetNodeCfgIdxByName("TargetRate");
    if (GLBL_ExitRequested) return K_END_PROGRAM;
    ReplaceButtonTextSlot(&Btn(0)->btext, "Elbow Settings");
    Btn(0)->PressCode = mode == 7                              ? 11407
                        : mode == 8 || mode == 9 || mode == 13 ? 10610
                        : mode == 11                           ? 11411
                        : mode == 14                           ? 11414
                                                               : 10600;

    if (RecallSingleButton(Btn(30), "FLGBTN_Scrn_ElbowSnglChnEMGRateSwThrCtl_000", K_SCREEN_OBJECTS_FILE) !=
        1)
        return K_END_PROGRAM;
    // Modes 7 and 11 are also the ones with the servo graph. Register and label are chosen by the
    // same test, so the text always fits the bit that is shown.
    const bool asleep = mode == 7 || mode == 11;
    gElRateUi.flagReg = asleep ? K_SLEEP_REG : K_STATUS_REG;
    gElRateUi.flagBit = 0;
    DrawFlagLabel(Btn(30), asleep ? "Asleep" : "Relaxed");

    gElRateUi.afterBrakingCaps = GLBL_ElbowDevCaps.SupportsCtrlType_15;
    // afterBrakingCaps alone decides whether the bit is read in each step, while this also takes
    // the lock scheme and the inputs into account. UpdateAfterBrakingBtn leaves a hidden button
    // undrawn.
    Btn(9)->Visible = AfterBrakingShown() ? 1 : 0;
    if (Btn(9)->Visible) {
        const BUTTON* b = Btn(9);
        Label(b->TLXploc + b->LRwide + 7, b->TLYploc - 5, "Flex/Ext");
        Label(b->TLXploc + b->LRwide + 7, b->TLYploc + 9, "After Braking");
    }
    return 1;
}

int ElRateDraw(SCREEN_STATE& st) {
    DrawButton(Btn(12));
    DrawButton(Btn(13));
    if (LoadScreenBarGraph(0, "BGB_SNGL_SITE_SWITCH_RATE_THRESH_A") != 1 ||
        LoadScreenBarGraph(3, "BGB_SNGL_SITE_SWITCH_RATE_ELBOW_LOCKDLY_TIMER") != 1)
        return K_END_PROGRAM;
    DrawBarGraphBox(GLBL_BGBS[0]);
    DrawBarGraphBox(GLBL_BGBS[3]);
    const BUTTON* b6 = Btn(6);
    Label(b6->TLXploc + b6->LRwide + 7, b6->TLYploc + 2, "Lock Override");
    DrawRateBoxLabels(GLBL_BGBS[0]);
    const BAR_GRAPH_BOX* lock = GLBL_BGBS[3];
    Label(lock->TLXploc - 23, lock->TLYploc + lock->TBhigh + 65, "Lock Time");
    Label(lock->TLXploc - 23, lock->TLYploc + lock->TBhigh + 80, "(Seconds)");
    Label(120, 445, "Adjust settings by pressing +/- keys.", 15);
    Label(120, 460, "Lower the Target Rate for easier switching.", 15);
    ManageLockStateLEDs(20, 415, K_WIDGET_BUILD);
    // Makes the first running step read the lock override from the controller and not from the
    // mirror.
    BuildLockOverrideBtn(gElRateUi.lockOverride, Btn(6));
    gElRateUi.afterBrakingLooks = OnOffLooksOf(Btn(9));
    // Both on/off buttons are drawn in their state at the first step.
    Btn(6)->BackColor = K_NO_VALUE;
    Btn(9)->BackColor = K_NO_VALUE;
    st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    st.helpTopic = "K9_Elbow_Single_Site_Control_EMG_Input_Unlock";
    return 1;
}

int ElRateRun(SCREEN_STATE& st) {
    auto end = [&](int result, int state) { return EndScreenStepEarly(st, result, state); };
    constexpr int own = K_SCREEN_ID_ELBOW_RATE_SWITCH;
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    if (ReadScaled(K_TARGET_RATE_REG, &gElRate.target) != 1 ||
        ReadScaled(K_ELBOW_LOCK_TIME_REG, &gElRate.lockTime) != 1)
        return end(-2, K_SCRN_BUILD);
    // Each graph has its own update routine. The signal graph has one, and the servo and rate
    // variants share the other.
    if (gElRateUi.graph == K_GRAPH_SIG_AND_THRESH)
        Manage_SingleEMGsigAndThreshGraph(K_WIDGET_UPDATE, 0, 0, 0);
    else
        Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0);
    gElRate.rate = LargerRateSignal();
    // The update comes before the input is read, so KeyLockOverrideBtn inverts the state the user
    // currently sees.
    if (UpdateLockOverrideBtn(gElRateUi.lockOverride, Btn(6)) == -2) return end(-2, K_SCRN_RUNNING);
    if (gElRateUi.afterBrakingCaps == 1 && UpdateAfterBrakingBtn(Btn(9), gElRateUi.afterBrakingLooks) == -2)
        return end(-2, K_SCRN_RUNNING);
    ShowSwitch(gElRate.show, GLBL_BGBS[0]);
    ShowRegBitOnButton(Btn(30), LogicalColor(8), LogicalColor(10), gElRateUi.flagReg, gElRateUi.flagBit);
    TestMirrorBit(K_STATUS_REG, 5, RegisterMirror); // keeps the status register streaming
    ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
    ShowBgbDualRegValues_MS(GLBL_BGBS[0], gElRate.rate, K_RATE_SIGNAL_REG, gElRate.target, K_TARGET_RATE_REG);
    ShowButtonRegValue(Btn(12), gElRate.target, K_TARGET_RATE_REG, 0, 3);
    ShowBgbRegValue(GLBL_BGBS[3], gElRate.lockTime, K_ELBOW_LOCK_TIME_REG);
    ShowButtonRegValue(Btn(13), gElRate.lockTime, K_ELBOW_LOCK_TIME_REG, 2, 1);
    int key = 0;
    if (int r = 0; RateScreenInput(st, own, &key, &r)) return r;

    int* current = nullptr;
    VALUE_DEF value = K_NO_STEPS;
    const bool navigation = ScanCodeToNavCode(key) != 0;
    // After the switch the key still goes to RateScreenKey. `current` is null there, so a step key
    // does nothing more, and another key presses the selected button. A navigation key skips the
    // switch and only moves on.
    if (st.selectedIdx == 6 && !navigation) {
        if (KeyLockOverrideBtn(gElRateUi.lockOverride, key) == -2) return end(-2, K_SCRN_RUNNING);
    } else if (st.selectedIdx == 7) {
        current = &gElRate.target;
        value = K_TARGET_RATE_STEPS;
    } else if (st.selectedIdx == 8) {
        current = &gElRate.lockTime;
        value = LockTimeSteps(K_ELBOW_LOCK_TIME_REG);
    } else if (st.selectedIdx == 9 && !navigation) {
        if (KeyAfterBrakingBtn(key) == -2) return end(-2, K_SCRN_RUNNING);
    }

    // Passes this screen's own table walk, where the hand/wrist screen passes the scan by button
    // centres.
    return RateScreenKey(st, key, own, current, value, NavigateElbowRate);
}

// Both values were read in the last running step. The lock override and the after-braking bit are
// not compared, so switching them does not count as an edit here.
int ElRateEditedDiffers(SCREEN_STATE&) {
    return Differs(gElRate.target, gElRate.idxTarget, K_TARGET_RATE_REG) ||
                   Differs(gElRate.lockTime, gElRate.idxLock, K_ELBOW_LOCK_TIME_REG)
               ? 1
               : 0;
}

// The screens of this file as the skeleton runs them, each a row.
struct SINGLE_SITE_SCREEN {
    // One row per screen, copied into a SCREEN_DEF by Screen. What the screens have in common,
    // such as the kind and the stale rule, is set there and not in the rows.
    const char* name;
    int ownId;
    int navigation;
    int firstSelected;
    int autoCalState;
    // The skeleton runs prepare and draw to build the screen and update for each running step; the
    // last two hooks answer whether something was edited.
    int (*prepare)(SCREEN_STATE&);
    int (*draw)(SCREEN_STATE&);
    int (*update)(SCREEN_STATE&);
    int (*editedDiffers)(SCREEN_STATE&);
    int (*unstoredChange)(SCREEN_STATE&); // null: editedDiffers
};
// The values index both K_SCREENS and gStates, so a new screen has to stand at the same place here
// and in the rows.
enum { HW_SCREEN, EL_SCREEN, SERVO_SCREEN, HW_RATE_SCREEN, EL_RATE_SCREEN, SCREEN_COUNT };
// The power level of screen 610 is asked of the controller; between steps only its values tell. The elbow
// rate screen walks its own navigation tables.
const SINGLE_SITE_SCREEN K_SCREENS[SCREEN_COUNT] = {
    {K_HW_NAME, K_SCREEN_ID_SNGL_SETTINGS, K_NAV_SORTED_XY, 0, K_SCRN_BUILD, HwPrepare, HwDraw, HwRun,
     HwEditedDiffers, HwValuesDiffer},
    {K_EL_NAME, K_SCREEN_ID_ELBOW_SNGL_SETTINGS, K_NAV_SORTED_XY, 0, K_SCRN_STALE_REBUILD, ElPrepare, ElDraw,
     ElRun, ElEditedDiffers, nullptr},
    {K_SERVO_NAME, K_SCREEN_ID_ELBOW_SERVO_SETTINGS, K_NAV_SORTED_XY, 0, K_SCRN_BUILD, ServoPrepare,
     ServoDraw, ServoRun, ServoEditedDiffers, nullptr},
    {"Scrn_SnglChanEMGRateSwThrshCtl", K_SCREEN_ID_SNGL_RATE_SWITCH, K_NAV_CENTRE_SCAN, 1, K_SCRN_BUILD,
     HwRatePrepare, HwRateDraw, HwRateRun, HwRateEditedDiffers, nullptr},
    {"Scrn_ElbowSnglChnEMGRateSwThrCtl", K_SCREEN_ID_ELBOW_RATE_SWITCH, K_NAV_CYCLE, 1, K_SCRN_BUILD,
     ElRatePrepare, ElRateDraw, ElRateRun, ElRateEditedDiffers, nullptr},
};

// The definitions are made on the first call and then shared, so the reference stays valid for the
// life of the program. That first call comes from NewStates while gStates is being initialised.
const SCREEN_DEF& Screen(int which) {
    static const std::array<SCREEN_DEF, SCREEN_COUNT> defs = [] {
        std::array<SCREEN_DEF, SCREEN_COUNT> all;
        for (int i = 0; i < SCREEN_COUNT; ++i) {
            const SINGLE_SITE_SCREEN& r = K_SCREENS[i];
            SCREEN_DEF& d = all[size_t(i)];
            d.name = r.name;
            d.ownId = r.ownId;
            d.kind = K_SCREEN_SETTINGS;
            d.staleRule = K_STALE_REREAD;
            d.navigation = r.navigation;
            d.skipPleaseWait = true;
            d.firstSelected = r.firstSelected;
            d.autoCalState = r.autoCalState;
            d.prepare = r.prepare;
            d.draw = r.draw;
            d.update = r.update;
            d.editedDiffers = r.editedDiffers;
            // A null entry leaves the definition's own setting in place and does not overwrite it
            // with null.
            if (r.unstoredChange != nullptr) d.unstoredChange = r.unstoredChange;
        }
        return all;
    }();
    return defs[size_t(which)];
}

std::array<SCREEN_STATE, SCREEN_COUNT> NewStates() {
    std::array<SCREEN_STATE, SCREEN_COUNT> states;
    for (int i = 0; i < SCREEN_COUNT; ++i)
        states[size_t(i)] = NewScreenState(Screen(i));
    return states;
}
// Each screen has a state of its own, so one can be left and entered again without touching the
// others. The definition must stay below K_SCREENS and Screen, which its initialisation uses.
std::array<SCREEN_STATE, SCREEN_COUNT> gStates = NewStates();

int Step(int which) {
    return RunScreenStep(Screen(which), gStates[size_t(which)], K_SCRN_RUN_STEP);
}

} // namespace

int Scrn_SnglChanEMG_SettingsCtl() {
    // From the firmware that keeps both alternating-direction flags in register 363, the first flag
    // decides on every step whether the midpoint is shown.
    if (HwGates().firstFlag) {
        // The flag is read before the step, so a build in the same step already sees it. A failed
        // read returns -2 without running the step, and both the screen's state and the earlier
        // flag stay as they were.
        const int v = ReadByte(K_ALT_DIR_REG);
        if (v < 0) return -2;
        // Only the register values 1 and 254 set the flag; 0 and 255, for example, clear it.
        gHw.firstFlag = v == 1 || v == 254 ? 1 : 0;
    } else {
        gHw.firstFlag = 0;
    }
    return Step(HW_SCREEN);
}

int Scrn_ElbowSnglChanEMG_SettingsCtl() {
    return Step(EL_SCREEN);
}

int Scrn_ElbowSnglEMGServoStgCtl() {
    return Step(SERVO_SCREEN);
}

int Scrn_SnglChanEMGRateSwThrshCtl() {
    return Step(HW_RATE_SCREEN);
}

int Scrn_ElbowSnglChnEMGRateSwThrCtl() {
    return Step(EL_RATE_SCREEN);
}

// Answers from the last step of the hand/wrist screen and reads nothing itself; before the first
// step and after a reset it gives 0.
int SnglSiteScreenFirstFlagSet() {
    return gHw.firstFlag;
}

// Puts the kept values, indexes and states back to their start, so the next visit builds the
// screen and looks the names up anew. The definitions are left alone, because they never change
// after they are made.
void ResetSingleSiteScreens() {
    gHw = HW_SETTINGS{};
    gEl = ELBOW_SETTINGS{};
    gServo = ELBOW_SETTINGS{};
    gHwRate = RATE_SWITCH{};
    gElRate = RATE_SWITCH{};
    gElRateUi = ELBOW_RATE{};
    gStates = NewStates();
}
