/*
 * Runs the hand/wrist and the elbow option screens as two sets of callbacks handed to the same
 * RunScreenStep. The prepare callback of each reads the configuration, fills in press codes and
 * hides the buttons that do not apply; the update and key callbacks rely on that, so nothing here
 * works on buttons that were not prepared. Options that are configuration items are shown from
 * GLBL_CurNodeCfgSet, while the remaining hand/wrist options are registers, polled by a phase
 * cycle that spreads requests and replies over several updates. A key press either changes an
 * item, sends a command or sets the target for leaving. Failures travel up as -2.
 */
#include "screens/CSRC_UserChoices.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "storage/CSRC_MemBlock.h"

#include <array>
#include <string>

namespace {

constexpr int K_HW_BUTTONS = 15;
// These must stay the first buttons of the set: the key handler, the caption refresh and the
// comparison of the two sets all take an index below this number to mean that PressCode is an item
// index.
constexpr int K_HW_CFG_ITEMS = 6; // buttons 0-5 show node-configuration items
constexpr int K_HW_LEAVE_BTN = 13;
constexpr int K_HW_FEEDBACK_BTN = 14;
constexpr int K_MOTOR_SELECT_REG = 121; // bit 4: the single input drives the wrist
constexpr int K_ELBOW_LOCK_REG = 133;
constexpr int K_LOCK_CFG_REG = 396;
constexpr int K_STREAM_WATCH_TICKS = 16;
constexpr int K_FLAG_REFRESH_TICKS = 4;
constexpr uint32_t K_TACTRA_CHOICE_DATE = 20050927u;

// The position in this table is the button index. HwPrepare looks each name up and stores the
// resulting item index as the button's PressCode, so reordering the names without the button set
// would attach options to the wrong buttons.
const char* const K_HW_ITEMS[K_HW_CFG_ITEMS] = {"ReverseHandPolarity",  "ReverseWristPolarity",
                                                "HandSwAutoCalEnabled", "PwrUpAutoCalEnabled",
                                                "TactraMode",           "WristControlEnabled"};
// Indexed by button, 0 to 12; the two buttons that leave the screen have no description. Entry 5
// is not drawn from here, because HwPrepare puts gHw.wristDescription in its place.
const char* const K_HW_DESCRIPTIONS[13] = {"Hand Polarity",
                                           "Wrist Polarity",
                                           "Auto-Cal Enabled by Hand-Switch",
                                           "Auto-Cal Enabled by Power-Up",
                                           "Tactra Control Enabled",
                                           "Wrist Control Enabled",
                                           "Switch between Hand and Wrist",
                                           "Simultaneous Hand & Elbow",
                                           "Wrist Control (A = Alternating Hand/Wrist, B = Direct Switch)",
                                           "Auto-Lock",
                                           "Lock Elbow on Co-Contraction",
                                           "Unlock Elbow on Co-Contraction",
                                           "Lock Override"};

// Shared by the callbacks of the hand/wrist screen and by the phase cycle. CycleHwChoiceFlagBtns
// takes its phase and text colours from here and not from its argument, so it can serve one set of
// buttons at a time.
struct HW_CHOICES {
    SCREEN_STATE st;
    std::string wristDescription = "Wrist Control Enabled";
    int lastRefreshTick = 0;
    int phase = 0; // of the refresh cycle; a build does not reset it
    // The colours each button was stored with: first and second text colours of the two-state buttons.
    std::array<int, K_HW_BUTTONS> textOff{}, textOn{};
};
HW_CHOICES gHw;

// Takes both background colours from the button itself, so BackColor0 and BackColor1 must hold the
// off and on colours before the first call. A state of 0 selects the off text, 1 the on text.
int ShowTwoState(BUTTON* b, int off, int on, const char* textOff, const char* textOn, int state) {
    return SetButtonTwoState(b, b->BackColor0, off, textOff, b->BackColor1, on, textOn, state);
}

// Uses the colours HwPrepare saved from the loaded buttons, not the button's present text colours.
// It therefore needs a build to have run first.
int HwTwoState(BUTTON** b, int i, const char* textOff, const char* textOn, int state) {
    return ShowTwoState(b[i], gHw.textOff[size_t(i)], gHw.textOn[size_t(i)], textOff, textOn, state);
}

// A flag button's caption for its item's value in the current set; the old caption is wiped first, so
// a shorter one leaves nothing of it behind.
void ShowCfgFlagCaption(BUTTON* b) {
    const MEMBLK* set = GLBL_CurNodeCfgSet;
    const int item = b->PressCode;
    // A name that was not found, a set that has not been read or an index past the end of the set
    // leaves the button as it is. The range test comes before the read of mem[item] and protects
    // it.
    if (!b->Visible || set == nullptr || set->mem == nullptr || item < 0 || item >= set->size) return;
    const int state = set->mem[item] ? b->BackColor1 : b->BackColor0;
    // bval is compared with the background colour that belongs to the value, not with the value
    // itself. When they match, the caption already shows this value and the erase and redraw are
    // skipped, which avoids flicker on the regular refresh.
    if (state == b->bval) return;
    EraseButtonText(b);
    UpdateCfgFlagBtnCaption(b, b->BackColor0, b->BackColor1, set->mem, item);
}

// Writes the text 7 units to the right of the button, so the button's position and width must be
// final. A text that begins with a parenthesis gets colour 4 instead of 0: "(Wrist Is Manual)"
// stands out, "Wrist Control Enabled" does not.
void DrawDescription(const BUTTON* b, const char* text) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(text[0] == '(' ? 4 : 0), GLBL_PaletteMap[0]);
    ImgOutTextXY(b->TLXploc + b->LRwide + 7, b->TLYploc + 3, text);
}

void DrawHints(int y) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    ImgOutTextXY(75, y, "Use Up and Down arrow keys to select a control button.");
    ImgOutTextXY(75, y + 15, "Use the SPACE bar to change a setting or perform an action.");
}

// 1 when an item of the visible buttons lo..hi differs between the current and the screen's set.
int CfgItemsDiffer(BUTTON** b, int lo, int hi) {
    const MEMBLK* cur = GLBL_CurNodeCfgSet;
    const MEMBLK* scr = GLBL_ScrNodeCfgSet;
    if (cur == nullptr || scr == nullptr || cur->mem == nullptr || scr->mem == nullptr) return 0;
    for (int i = lo; i <= hi; ++i) {
        const int item = b[i]->PressCode;
        if (!b[i]->Visible || item < 0 || item >= cur->size || item >= scr->size) continue;
        if (cur->mem[item] != scr->mem[item]) return 1;
    }
    return 0;
}

// Only records where to go and marks the state as leaving. The key counts as consumed, and the
// change of screen is left to the screen step that called the key handler.
int Leave(SCREEN_STATE& st, int target) {
    st.nextTarget = target;
    st.state = K_SCRN_LEAVING;
    return K_KEY_CONSUMED;
}

// ---------------------------------------------------------------------------------------------------------
// Hand/wrist user choices (400)

int HwPrepare(SCREEN_STATE& st) {
    Scrn_FeedbackSignalBtns(K_SCREEN_ID_USER_CHOICES);
    // With 0 here the first update finds the refresh interval exceeded as soon as the tick count
    // is above 4, so register captions are not held back by the time of an earlier visit.
    gHw.lastRefreshTick = 0;
    const char* title = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM     ? "Vantor Arm User Choices"
                        : GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 ? "K9 Hand User Choices"
                        : GLBL_CL2CanDoCtrlModeSwitch                      ? "Corlan 2 Wrist User Choices"
                                                                           : "Corlan 2 Hand User Choices";
    const int titleX = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM     ? 155
                       : GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 ? 160
                                                                          : 105;
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(titleX, 15, title);
    if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
    SelectReplyStreamOfScreen(18);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;

    // The wrist settings are enforced before either set is read, so that both sets are taken after
    // any correction. The calls are chained: the first -2 stops the rest and ends the build.
    if (EnforceWristSettingsValidity(1) == -2 || AcquireScrNodeCfgSet() == -2 || AcquireCurNodeCfgSet() == -2)
        return -2;
    DrawHints(425);

    if (LoadExactButtonSet("OPBTN_Scrn_ManageAllSwitchCtrlBtns", K_HW_BUTTONS) != 1) return K_END_PROGRAM;
    st.buttonCount = K_HW_BUTTONS;
    BUTTON** b = GLBL_BUTTONS;
    // The colours are saved right after loading, before any two-state caption is drawn. A negative
    // second colour means the button has none of its own, and the first is used for both states.
    for (int i = 0; i < K_HW_BUTTONS; ++i) {
        gHw.textOff[size_t(i)] = b[i]->btext_color;
        gHw.textOn[size_t(i)] = b[i]->btext_color2 >= 0 ? b[i]->btext_color2 : b[i]->btext_color;
    }
    for (int i = 0; i < K_HW_CFG_ITEMS; ++i)
        b[i]->PressCode = GetNodeCfgIdxByName(K_HW_ITEMS[i]);

    // The variant code has three outcomes to keep apart: -2 is a failure and ends the build,
    // K_CFG_ITEM_ABSENT hides the button, and any other code lets it show if the device capability
    // is recent enough as well.
    const int tactra = GetCfgItemVariantCode("TactraMode");
    if (tactra == -2) return -2;
    if (tactra == K_CFG_ITEM_ABSENT || GLBL_HandDevCaps.TactraControlType < K_TACTRA_CHOICE_DATE)
        b[4]->Visible = 0;
    // Without an external controller the three wrist-related buttons go: wrist polarity, wrist
    // control and the hand/wrist switch. Being hidden also takes the first two out of the caption
    // refresh and the comparison.
    if (GLBL_ControllerIsExternal == 0) b[1]->Visible = b[5]->Visible = b[6]->Visible = 0;
    const bool combinedArm = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM;
    // Buttons 7 to 12 depend on the control system alone, so their descriptions can be drawn at
    // once. Those of buttons 0 to 6 wait for the register and variant reads below, which can still
    // hide some or change the text.
    for (int i = 7; i <= 12; ++i) {
        b[i]->Visible = combinedArm ? 1 : 0;
        if (combinedArm) DrawDescription(b[i], K_HW_DESCRIPTIONS[i]);
    }

    // A register value must fit a byte; anything outside 0 to 255 is a failed read. The user is
    // told before -2 is returned.
    const int modeByte = ReadRegister(130, 300, 5, 0, -1, 1000, 0);
    if (modeByte < 0 || modeByte > 255) {
        ShowLostCommMessage(220, 130, K_REG_TYPE_BYTE);
        return -2;
    }
    const int wrist = GetWristAvailability(modeByte);
    if (wrist == -2) return -2;
    gHw.wristDescription = wrist == 1   ? "Wrist Control Enabled"
                           : wrist == 3 ? "(Wrist Is Manual)"
                                        : "(Wrist Is Disabled)";

    const int powerUp = GetCfgItemVariantCode("PwrUpAutoCalEnabled");
    const int handSwitch = GetCfgItemVariantCode("HandSwAutoCalEnabled");
    if (powerUp == -2 || handSwitch == -2) return -2;
    b[3]->Visible = powerUp != K_CFG_ITEM_ABSENT ? 1 : 0;
    // Three conditions must hold together: the configuration has the item, the hand/wrist
    // controller is the active one, and the low byte of its capability value is exactly 1. The
    // higher bytes are masked off and have no say.
    b[2]->Visible = handSwitch != K_CFG_ITEM_ABSENT && GLBL_ActiveController == K_HAND_WRIST_CONTROLLER &&
                            (GLBL_HandDevCaps.SupportsHandSwAutoCal & 0xFF) == 1
                        ? 1
                        : 0;
    for (int i = 0; i <= 6; ++i)
        if (b[i]->Visible)
            DrawDescription(b[i], i == 5 ? gHw.wristDescription.c_str() : K_HW_DESCRIPTIONS[i]);
    b[K_HW_LEAVE_BTN]->PressCode = st.returnTarget;
    return 1;
}

int HwDraw(SCREEN_STATE&) {
    CheckStreamTimeout(-2014);
    return 1;
}

// One step while the screen is shown: take in received data, refresh the captions at intervals,
// check the wrist settings, read the current set again if needed, and redraw the hand/wrist switch
// from the register mirror.
int HwUpdate(SCREEN_STATE& st) {
    ReceivePump();
    const int tick = Get50msTickCount();
    // Refreshes on the fifth tick after the last one: from tick 100, tick 104 is too early and 105
    // runs the cycle. The second test catches a count that has gone back, which would otherwise
    // stop the refresh until it caught up.
    if (tick - gHw.lastRefreshTick > K_FLAG_REFRESH_TICKS || tick < gHw.lastRefreshTick) {
        gHw.lastRefreshTick = tick;
        CycleHwChoiceFlagBtns(st.buttons);
    }
    if (GLBL_DemoMode == 1) SimNodeExecutePacket(nullptr);
    const int enforced = EnforceWristSettingsValidity(0);
    if (enforced == -2) return -2;
    // A stalled stream, a correction by the wrist check or a set out of step with the controller
    // all lead to the same re-read. The sync test runs only when the first two did not already
    // decide it.
    if (CheckStreamTimeout(K_STREAM_WATCH_TICKS) == 1 || enforced == 1 ||
        TestCfgBlkSync(GLBL_CurNodeCfgSet, -4003) != 0) {
        AcquireCurNodeCfgSet();
        PacingDelay();
    }
    HwTwoState(st.buttons, 6, "Hand", "Wrist", TestMirrorBit(K_MOTOR_SELECT_REG, 4, RegisterMirror) ? 1 : 0);
    return 1;
}

// Ends the step with -2 and puts the state back to building, so the next step prepares the screen
// again from the controller. The key still counts as consumed, which keeps it from being handled a
// second time.
int Failed(SCREEN_STATE& st) {
    EndScreenStepEarly(st, -2, K_SCRN_BUILD);
    return K_KEY_CONSUMED;
}

// Carries out the selected button. Buttons 0 to 5 fall to the default branch, since HwKey has
// offered them to ManageCfgItemBtn already. Both ways out select reply stream 0 before leaving.
int HwPress(SCREEN_STATE& st, int idx) {
    int rc = 1;
    switch (idx) {
        case 6:
            rc = SetOrGetMotorPowerToWrist('X');
            break;
        case 7:
            rc = CmdVantorArmReg322Op('F', 0);
            break;
        case 8:
            rc = CmdVantorArmWristSchemeOp('F', 0);
            break;
        case 9:
            // The new setting is the opposite of the mirrored bit, not of the caption. With a
            // mirror byte of 0x03, button 10 tests 0x02, finds it set and sends 0; button 11 tests
            // 0x08, finds it clear and sends 1.
            rc = CmdSetLockCfgBit0((MirrorByteOf(K_LOCK_CFG_REG) & 0x01) ? 0 : 1);
            break;
        case 10:
            rc = CmdSetLockCfgBit1((MirrorByteOf(K_LOCK_CFG_REG) & 0x02) ? 0 : 1);
            break;
        case 11:
            rc = CmdSetLockCfgBit3((MirrorByteOf(K_LOCK_CFG_REG) & 0x08) ? 0 : 1);
            break;
        case 12:
            // The sense is reversed here, as in the caption: the override reads "On" when all bits
            // of 0xB0 are clear. A mirror byte of 0x20 shows "Off" and a press sends 1; 0x08 shows
            // "On" and a press sends 0.
            rc = CmdSetLockCfgHighBits((MirrorByteOf(K_LOCK_CFG_REG) & 0xB0) ? 1 : 0);
            break;
        case K_HW_LEAVE_BTN:
            GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
            return Leave(st, st.returnTarget);
        case K_HW_FEEDBACK_BTN:
            GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
            return Leave(st, K_SCREEN_ID_FEEDBACK_SIGNALS);
        default:
            break;
    }
    if (rc == -2) return Failed(st);
    return K_KEY_CONSUMED;
}

// The order of the tests decides who gets a key. A configuration button has the first claim, then
// the auto-calibration key, then navigation and help keys, which are passed on unhandled; only
// what remains can press a button or leave.
int HwKey(SCREEN_STATE& st, int key) {
    BUTTON** b = st.buttons;
    const int idx = st.selectedIdx;
    // Only buttons 0-5 show node-configuration items: the press codes of the others are no item index.
    if (idx >= 0 && idx < K_HW_CFG_ITEMS &&
        ManageCfgItemBtn(GLBL_CurNodeCfgSet, b, idx, b[idx]->PressCode, key, 1) == 1)
        return K_KEY_CONSUMED;
    if (key == K_KEY_ALT_A) return TriggerAutoCal() == -2 ? Failed(st) : K_KEY_CONSUMED;
    if (key == K_KEY_F1 || IsNavPrevKey(key) || IsNavNextKey(key)) return K_KEY_PASSED_ON;
    if (key == K_KEY_ESCAPE) {
        GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
        return Leave(st, st.returnTarget);
    }
    if (key == K_KEY_ENTER || key == K_KEY_SPACE) return HwPress(st, idx);
    if (idx == K_HW_LEAVE_BTN || idx == K_HW_FEEDBACK_BTN) {
        GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
        return Leave(st, st.returnTarget);
    }
    return K_KEY_CONSUMED;
}

// Built once, on first use, and then shared by every step. It sets no titles because HwPrepare
// draws the title itself, choosing the text by control system and wrist capability.
const SCREEN_DEF& HwDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_ManageAllSwitchCtrlBtns";
        d.ownId = K_SCREEN_ID_USER_CHOICES;
        d.kind = K_SCREEN_SETTINGS;
        // A click presses its option: these buttons show no values to step.
        d.mouseRule = K_MOUSE_ENTER;
        d.staleRule = K_STALE_REREAD;
        d.skipPleaseWait = true;
        d.navigation = K_NAV_WRAP_DISTANCE;
        d.firstSelected = K_HW_LEAVE_BTN;
        d.helpTopics = {"Vantor_Arm_User_Settings", "Corlan_2_User_Settings", "K9_Hand_User_Settings"};
        d.prepare = HwPrepare;
        d.draw = HwDraw;
        d.update = HwUpdate;
        d.offerKey = HwKey;
        d.editedDiffers = [](SCREEN_STATE& st) { return CfgItemsDiffer(st.buttons, 0, K_HW_CFG_ITEMS - 1); };
        return d;
    }();
    return def;
}

// ---------------------------------------------------------------------------------------------------------
// Elbow user choices (10400)

constexpr int K_ELBOW_BUTTONS = 6;
// Must equal the number of leading rows in K_ELBOW_CHOICES that name an item: ElbowPrepare looks
// up exactly that many names, and the row after them holds a null pointer.
constexpr int K_ELBOW_CFG_ITEMS = 3;
constexpr int K_ELBOW_LOCK_BTN = 3;
constexpr int K_ELBOW_LEAVE_BTN = 4;
constexpr int K_ELBOW_FEEDBACK_BTN = 5;

SCREEN_STATE gElbow;
// Made on the first build and kept for later ones, so ElbowPrepare sets visibility and press codes
// anew each time.
BUTTON** gElbowButtons = nullptr;

struct ELBOW_CHOICE_BUTTON {
    const char* text;
    const char* item; // node-configuration item, or none
    int top;
    int back0, back1;
    int highlight;
};
// The row number is the button index, but not the order on screen: the last two rows, at heights
// 130 and 160, stand above the options, which start at 190.
constexpr ELBOW_CHOICE_BUTTON K_ELBOW_CHOICES[K_ELBOW_BUTTONS] = {
    {"OFF", "ReverseElbowPolarity", 190, 10, 14, 15}, {"OFF", "LockBtnAutoCalEnabled", 220, 9, 10, 15},
    {"OFF", "PwrUpAutoCalEnabled", 250, 9, 10, 15},   {"Unlocked", nullptr, 340, 15, 13, 14},
    {"Leave this screen", nullptr, 130, 11, 11, 14},  {"User Feedback Options...", nullptr, 160, 11, 11, 14},
};
const char* const K_ELBOW_DESCRIPTIONS[4] = {"Elbow Polarity", "Auto-Cal Enabled by Lock Button",
                                             "Auto-Cal Enabled by Power-Up", "Lock / Unlock"};

// Creates the buttons once; later calls find them and return 1 without touching them. A failed
// allocation gives 0, which the caller turns into the end of the program.
int CreateElbowChoiceButtons() {
    if (gElbowButtons != nullptr) return 1;
    AllocButtonArray(&gElbowButtons, K_ELBOW_BUTTONS, "Scrn_ManageAllElbowSwitchCtrlBtns");
    if (gElbowButtons == nullptr) return 0;
    for (int i = 0; i < K_ELBOW_BUTTONS; ++i) {
        BUTTON* b = gElbowButtons[i];
        const ELBOW_CHOICE_BUTTON& e = K_ELBOW_CHOICES[i];
        ReplaceButtonTextSlot(&b->btext, e.text);
        b->TLXploc = 100;
        b->TLYploc = e.top;
        b->TBhigh = 20;
        b->Shape = 1;
        b->CanClick = 1;
        b->btext_font = 0;
        b->btext_size = 1;
        b->btext_color = b->btext_color2 = LogicalColor(0);
        b->FrameWidth = 3;
        b->FrameNormColor = LogicalColor(0);
        b->FrameHighColor = LogicalColor(e.highlight);
        b->BackColor = b->BackColor0 = LogicalColor(e.back0);
        b->BackColor1 = LogicalColor(e.back1);
        b->PressCode = i == K_ELBOW_FEEDBACK_BTN ? K_SCREEN_ID_ELBOW_FEEDBACK_SIGNALS : K_NO_VALUE;
        // Comes last because the fitting needs the text, font and size set above.
        FitButtonToText(b);
    }
    return 1;
}

// Builds the elbow screen. Press codes and visibility are set before RefreshElbowChoiceBtns runs,
// since that call skips hidden buttons and finds each item through its press code.
int ElbowPrepare(SCREEN_STATE& st) {
    Scrn_ElbowFeedbackSignalBtns(K_SCREEN_ID_ELBOW_USER_CHOICES);
    GLBL_ScreenCalls.SelectReplyStream(1, K_NO_VALUE);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    AcquireCurNodeCfgSet();
    DrawHints(415);
    if (CreateElbowChoiceButtons() != 1) return K_END_PROGRAM;
    st.buttons = gElbowButtons;
    st.buttonCount = K_ELBOW_BUTTONS;
    BUTTON** b = gElbowButtons;
    for (int i = 0; i < K_ELBOW_CFG_ITEMS; ++i)
        b[i]->PressCode = GetNodeCfgIdxByName(K_ELBOW_CHOICES[i].item);
    // The lock button starts no calibration on this controller.
    b[1]->Visible = 0;
    b[5]->Visible = 1;
    const int powerUp = GetCfgItemVariantCode("PwrUpAutoCalEnabled");
    if (powerUp == -2) return -2;
    b[2]->Visible = powerUp != K_CFG_ITEM_ABSENT ? 1 : 0;
    b[0]->Visible = b[3]->Visible = b[4]->Visible = 1;
    for (int i = 0; i < 4; ++i)
        if (b[i]->Visible) DrawDescription(b[i], K_ELBOW_DESCRIPTIONS[i]);
    if (RefreshElbowChoiceBtns(b) == -2) return -2;
    b[K_ELBOW_LEAVE_BTN]->PressCode = st.returnTarget;
    return 1;
}

int ElbowUpdate(SCREEN_STATE& st) {
    BUTTON** b = st.buttons;
    if (CheckStreamTimeout(K_STREAM_WATCH_TICKS) == 1 || TestCfgBlkSync(GLBL_CurNodeCfgSet, -4003) != 0) {
        AcquireCurNodeCfgSet();
        if (RefreshElbowChoiceBtns(b) == -2) return -2;
        PacingDelay();
    }
    b[K_ELBOW_LEAVE_BTN]->PressCode = st.returnTarget;
    const int locked = TestMirrorBit(K_MOTOR_SELECT_REG, 4, RegisterMirror) ? 1 : 0;
    ShowTwoState(b[K_ELBOW_LOCK_BTN], LogicalColor(0), LogicalColor(0), "Unlocked", "Locked", locked);
    return 1;
}

// Follows the same order of claims as HwKey. After an auto-calibration the captions are refreshed
// at once, and a failure of either call sends the screen back to building.
int ElbowKey(SCREEN_STATE& st, int key) {
    BUTTON** b = st.buttons;
    const int idx = st.selectedIdx;
    // The lock button shows no node-configuration item.
    if (idx >= 0 && idx < K_ELBOW_CFG_ITEMS &&
        ManageCfgItemBtn(GLBL_CurNodeCfgSet, b, idx, b[idx]->PressCode, key, 1) == 1)
        return K_KEY_CONSUMED;
    if (key == K_KEY_ALT_A) {
        if (TriggerAutoCal() == -2 || RefreshElbowChoiceBtns(b) == -2) return Failed(st);
        return K_KEY_CONSUMED;
    }
    if (key == K_KEY_F1 || IsNavPrevKey(key) || IsNavNextKey(key)) return K_KEY_PASSED_ON;
    if (key == K_KEY_ESCAPE) return Leave(st, st.returnTarget);
    if (key == K_KEY_ENTER || key == K_KEY_SPACE) {
        if (idx == K_ELBOW_LOCK_BTN) return SetOrGetElbowLockState('X') == -2 ? Failed(st) : K_KEY_CONSUMED;
        if (idx == K_ELBOW_LEAVE_BTN) return Leave(st, st.returnTarget);
        if (idx == K_ELBOW_FEEDBACK_BTN) return Leave(st, K_SCREEN_ID_ELBOW_FEEDBACK_SIGNALS);
        return K_KEY_CONSUMED;
    }
    if (idx == K_ELBOW_LEAVE_BTN || idx == K_ELBOW_FEEDBACK_BTN) return Leave(st, st.returnTarget);
    return K_KEY_CONSUMED;
}

// The title is part of the definition here. All three entries of the titles, positions, help
// topics and help systems are alike, so the same title and help apply whichever entry is picked.
const SCREEN_DEF& ElbowDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_ManageAllElbowSwitchCtrlBtns";
        d.ownId = K_SCREEN_ID_ELBOW_USER_CHOICES;
        d.kind = K_SCREEN_SETTINGS;
        // A click presses its option: these buttons show no values to step.
        d.mouseRule = K_MOUSE_ENTER;
        d.staleRule = K_STALE_REREAD;
        d.skipPleaseWait = true;
        d.selectableCount = K_ELBOW_BUTTONS;
        d.firstSelected = K_ELBOW_LEAVE_BTN;
        d.titles = {"K9 Elbow User Choices", "K9 Elbow User Choices", "K9 Elbow User Choices"};
        d.titleX = {165, 165, 165};
        d.helpTopics = {"K9_Elbow_User_Settings", "K9_Elbow_User_Settings", "K9_Elbow_User_Settings"};
        d.helpSystems = {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3};
        d.prepare = ElbowPrepare;
        d.update = ElbowUpdate;
        d.offerKey = ElbowKey;
        d.editedDiffers = [](SCREEN_STATE& st) {
            return CfgItemsDiffer(st.buttons, 0, K_ELBOW_CFG_ITEMS - 1);
        };
        return d;
    }();
    return def;
}

bool gStatesReady = false;

// The flag is raised first and the work done once. gHw is cleared as a whole before its st member
// is filled; the other way round, the clearing would wipe the new state.
void EnsureStates() {
    if (gStatesReady) return;
    gStatesReady = true;
    gHw = HW_CHOICES{};
    gHw.st = NewScreenState(HwDef());
    gElbow = NewScreenState(ElbowDef());
}

// Phases of the refresh cycle: each either goes on to the next at once or ends the call.
enum { GO_ON = 0, DONE = 1 };

// Runs one phase and stores the next in *phase. With all buttons shown on the combined arm, a
// round settles into four calls: phases 7, 0 and 1; phase 2; phases 3 and 4; phases 5 and 6. Each
// request thus has until the next call to be answered. With buttons 7 and 8 hidden on another
// control system, it takes two: 0 and 1, then 2, 4 and 6.
int RunPhase(BUTTON** b, int* phase) {
    switch (*phase) {
        case 0:
            for (int i = 0; i < K_HW_CFG_ITEMS; ++i)
                ShowCfgFlagCaption(b[i]);
            *phase = 1;
            return GO_ON;
        case 1: {
            const int wrist = SetOrGetMotorPowerToWrist(K_NO_VALUE);
            // The phase is not advanced on failure, so the next call reads the motor selection
            // again.
            if (wrist == -2) return -2;
            if (b[6]->Visible) HwTwoState(b, 6, "Hand", "Wrist", wrist ? 1 : 0);
            *phase = 2;
            return DONE;
        }
        case 2:
            if (!b[7]->Visible) {
                *phase = 4;
                return GO_ON;
            }
            CmdRequestRegisters(322, 1);
            *phase = 3;
            return DONE;
        case 3: {
            const int v = GetFreshRegister(322);
            // No fresh value yet: going back to phase 2 with GO_ON repeats the request within this
            // same call. Phase 5 does likewise with phase 4.
            if (v < 0) {
                *phase = 2;
                return GO_ON;
            }
            // A register value of 0 means "Yes" and any other value "No".
            HwTwoState(b, 7, "Yes", "No", v != 0 ? 1 : 0);
            *phase = 4;
            return GO_ON;
        }
        case 4:
            if (!b[8]->Visible) {
                *phase = 6;
                return GO_ON;
            }
            CmdRequestRegisters(1, 1);
            *phase = 5;
            return DONE;
        case 5: {
            const int v = GetFreshRegister(1);
            if (v < 0) {
                *phase = 4;
                return GO_ON;
            }
            // Bit 5 set shows "A", clear shows "B": a value of 0x21 gives "A", 0x01 gives "B".
            HwTwoState(b, 8, "A", "B", (v & 0x20) ? 0 : 1);
            *phase = 6;
            return GO_ON;
        }
        case 6:
            if (GLBL_ControlSystem != K_CTRL_SYSTEM_VANTOR_ARM) {
                *phase = 0;
                return DONE;
            }
            CmdRequestRegisters(K_LOCK_CFG_REG, 1);
            *phase = 7;
            return DONE;
        default: {
            const int v = GetFreshRegister(K_LOCK_CFG_REG);
            // Unlike the earlier replies, a missing one ends the call here, and the request is
            // repeated on the next.
            if (v < 0) {
                *phase = 6;
                return DONE;
            }
            // The masks belong to buttons 9, 10 and 11 in that order and must match the ones
            // HwPress tests. Bit 2 is not used by these buttons.
            const int bits[3] = {0x01, 0x02, 0x08};
            for (int i = 0; i < 3; ++i)
                if (b[9 + i]->Visible) HwTwoState(b, 9 + i, "Off", "On", (v & bits[i]) ? 1 : 0);
            if (b[12]->Visible) HwTwoState(b, 12, "Off", "On", (v & 0xB0) == 0 ? 1 : 0);
            *phase = 0;
            return GO_ON;
        }
    }
}

} // namespace

// Runs phases until one ends the call. The bound of 16 only guards against an endless loop. A null
// array gives 1, the same as success.
int CycleHwChoiceFlagBtns(BUTTON** buttons) {
    if (buttons == nullptr) return 1;
    // Every path through the phases reaches a request or the end of a round within eight phases.
    for (int n = 0; n < 16; ++n) {
        const int rc = RunPhase(buttons, &gHw.phase);
        if (rc == -2) return -2;
        if (rc == DONE) return 1;
    }
    return 1;
}

// Item captions come from the current set in memory, while the lock state is asked for through
// SetOrGetElbowLockState, so the call can fail on the link. Success and a null array both give 0;
// callers test for -2.
int RefreshElbowChoiceBtns(BUTTON** buttons) {
    if (buttons == nullptr) return 0;
    for (int i = 0; i < K_ELBOW_CFG_ITEMS; ++i)
        ShowCfgFlagCaption(buttons[i]);
    const int lock = SetOrGetElbowLockState(K_NO_VALUE);
    if (lock == -2 || lock < 0 || lock > 255) return -2;
    ShowTwoState(buttons[K_ELBOW_LOCK_BTN], LogicalColor(0), LogicalColor(0), "Unlocked", "Locked",
                 lock != 0 ? 1 : 0);
    return 0;
}

int Scrn_ManageAllSwitchCtrlBtns(int arg) {
    EnsureStates();
    return RunScreenStep(HwDef(), gHw.st, arg);
}

int Scrn_ManageAllElbowSwitchCtrlBtns(int arg) {
    EnsureStates();
    return RunScreenStep(ElbowDef(), gElbow, arg);
}

// Lowering the flag makes EnsureStates build both states again. That also returns the refresh
// cycle to phase 0, which a normal build does not do.
void ResetUserChoicesScreens() {
    gStatesReady = false;
    EnsureStates();
}

// Only the pointer is cleared, so the next build of the elbow screen allocates its buttons again.
void UserChoicesResetState() {
    gElbowButtons = nullptr;
    ResetUserChoicesScreens();
}
