/*
 * Edits controller values in user units for the settings screens and carries the small buttons and
 * guards those screens share. An EDITED_VALUE goes through a fixed cycle: a read fills its value,
 * a step key becomes a signed step, the write stores the controller's read-back, and on leaving
 * the value is compared with the working copy. The helpers keep no state of their own; what must
 * survive between steps lives in structures the calling screen owns. The lock override has to be
 * built before its update, and an update has to read a state before a key can switch it.
 */
#include "screens/CSRC_ScreenValueEditing.h"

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
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"

#include <string>

namespace {

constexpr int K_LOCK_FRESH_EVERY = 100;
// A count of K_LOCK_FRESH_EVERY or more forces a fresh read, so this value makes the next update
// ask the controller.
constexpr int K_LOCK_READ_NOW = 32000;
constexpr int K_FLASH_X = 130, K_FLASH_Y = 122;
constexpr int K_FLASH_MS = 50;
constexpr int K_AFTER_BRAKING_REG = 120;
constexpr int K_AFTER_BRAKING_BIT = 7;

bool IsNavigationKey(int key) {
    return ScanCodeToNavCode(key) != 0;
}

} // namespace

// Integer division drops the remainder: a user maximum of 255 gives the steps 1, 25 and 51.
VALUE_STEPS StepsOfRegister(int reg) {
    const int userMax = RegAttrOf(reg).userMax;
    return {1, userMax / 10, userMax / 5};
}

// A key that AdjustCodeToStep does not accept and a step of K_NO_VALUE both end as 0, so callers
// need one test only.
int StepOfKey(int key, const VALUE_STEPS& steps) {
    int step = 0;
    if (AdjustCodeToStep(&step, ScanCodeToAdjustCode(key), steps.small, steps.medium, steps.large) != 1 ||
        step == K_NO_VALUE)
        return 0;
    return step;
}

// The read goes into a local first, so a failed one cannot disturb v.value.
int ReadEditedValue(EDITED_VALUE& v) {
    int value = 0;
    if (GLBL_ScreenCalls.AccessScaledRegister('R', &value, 0, v.reg, K_SCREEN_WRITE_POLLS,
                                              K_SCREEN_WRITE_TRIES) != 1)
        return -2;
    v.value = value;
    return 1;
}

// The request is the sum, for example 40 with step -5 asks for 35, but v.value takes what the call
// hands back, which may differ after clamping.
int StepEditedValue(EDITED_VALUE& v, int step) {
    int value = v.value;
    const int r = GLBL_ScreenCalls.AccessScaledRegister('C', &value, v.value + step, v.reg,
                                                        K_SCREEN_WRITE_POLLS, K_SCREEN_WRITE_TRIES);
    if (r != 1) return -2;
    v.value = value;
    return 1;
}

int WorkingCopyUserValue(const EDITED_VALUE& v) {
    const MEMBLK* copy = GLBL_ScrNodeCfgSet;
    if (copy == nullptr || copy->mem == nullptr || v.cfgIdx < 0 || v.cfgIdx >= copy->size) return K_NO_VALUE;
    // The same conversion as the read's, so that an untouched value never looks changed.
    return RegAttrRawToUser(RegAttrOf(v.reg), copy->mem[v.cfgIdx]);
}

int EditedValueChanged(const EDITED_VALUE& v) {
    const int copy = WorkingCopyUserValue(v);
    return copy != K_NO_VALUE && copy != v.value ? 1 : 0;
}

// The outputs are written only when 1 is returned, and the sum is not clamped here.
int StepOfEditedValue(const EDITED_VALUE* v, int key, int* reg, int* userValue) {
    if (v == nullptr) return 0;
    const int step = StepOfKey(key, v->steps);
    if (step == 0) return 0;
    *reg = v->reg;
    *userValue = v->value + step;
    return 1;
}

int NodeCfgIndexOf(const char* name) {
    int index = K_NO_VALUE;
    NameTbl_NodeCfgRegs(&index, name);
    return index >= 0 ? index : K_NO_VALUE;
}

int SetSettingsButtonByMode(SCREEN_STATE& st, BUTTON* settings, bool elbow, int lostCode,
                            const char* elbowTopic, const SYSTEM_TEXTS& handTopics) {
    const int mode = GLBL_ScreenCalls.ReadRegister(K_CTRL_MODE_REG, K_SCREEN_WRITE_POLLS,
                                                   K_SCREEN_WRITE_TRIES, 1, -1, 1000, 0);
    if (mode < 0 || mode > 255) {
        if (!elbow) return -2;
        // The program ends with this message; the dispatcher must not add its own.
        ShowFatalErrorMessage(LostCommMessageText(lostCode, K_CTRL_MODE_REG, K_REG_TYPE_BYTE).c_str());
        RequestProgramShutDown(0);
        return K_END_PROGRAM;
    }
    // The low four bits are the mode: a register value of 30 gives 14 and leads to the force-input
    // screen.
    const bool force = (mode & 15) == 14;
    if (elbow) {
        SetButtonText(settings, "Elbow Settings");
        settings->PressCode = force ? 11414 : 10600;
        st.helpTopic = elbowTopic;
        st.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        return 1;
    }
    SetButtonText(settings, GLBL_CL2CanDoCtrlModeSwitch != 0 ? "Wrist Settings" : "Hand Settings");
    settings->PressCode = force ? 1014 : 600;
    st.helpSystem = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_CTRL_SYSTEM_VANTOR_ARM
                    : GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2 ? K_CTRL_SYSTEM_CORLAN_2
                                                                   : K_CTRL_SYSTEM_OSTREL_ARM_3;
    st.helpTopic = st.helpSystem == K_CTRL_SYSTEM_VANTOR_ARM ? handTopics[0]
                   : st.helpSystem == K_CTRL_SYSTEM_CORLAN_2 ? handTopics[1]
                                                             : handTopics[2];
    return 1;
}

SCREEN_DEF KeptSettingsDef(const char* name, int ownId, const char* title, int titleX, int titleY) {
    SCREEN_DEF def;
    def.name = name;
    def.ownId = ownId;
    def.kind = K_SCREEN_SETTINGS;
    def.staleRule = K_STALE_REREAD;
    def.buttonCount = 0;
    def.titles = {title, title, title};
    def.titleX = {titleX, titleX, titleX};
    def.titleY = titleY;
    return def;
}

// A null `buttons` or a null entry ends the skipping, and the table's answer is then taken as it
// stands. Table entries index both the row and `buttons` unchecked, so they must stay within both.
int NavigateFixedTable(const FIXED_NAV& nav, int key, int current, BUTTON** buttons) {
    const std::array<int, 12>* row = nullptr;
    if (IsUpKey(key) || key == K_KEY_SHIFT_TAB)
        row = &nav.up;
    else if (IsDownKey(key) || key == K_KEY_TAB)
        row = &nav.down;
    else if (IsLeftKey(key))
        row = &nav.left;
    else if (IsRightKey(key))
        row = &nav.right;
    if (row == nullptr || current < 0 || current >= nav.count) return -1;
    int next = (*row)[size_t(current)];
    // Every button hidden would lead round for ever: a full round gives up where it started.
    for (int i = 0; i < nav.count && buttons && buttons[next] && buttons[next]->Visible == 0; ++i)
        next = (*row)[size_t(next)];
    return next;
}

// An index out of range, such as the -1 of NavigateFixedTable, changes nothing. The old frame goes
// off before selectedIdx moves, because the old button is found through that index.
void MoveSelection(SCREEN_STATE& st, int next) {
    if (next < 0 || next >= st.buttonCount) return;
    if (st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount)
        DrawButtonFrame(st.buttons[st.selectedIdx], 0);
    st.selectedIdx = next;
    DrawButtonFrame(st.buttons[next], 1);
}

// Help opens at once and leaves nextTarget alone; a press code of K_NO_VALUE is ignored like the
// own id.
void PressSelectedButton(const SCREEN_DEF& def, SCREEN_STATE& st) {
    if (st.selectedIdx < 0 || st.selectedIdx >= st.buttonCount) return;
    const int code = st.buttons[st.selectedIdx]->PressCode;
    if (code == K_PRESS_HELP)
        OpenScreenHelp(def, st);
    else if (code != def.ownId && code != K_NO_VALUE)
        st.nextTarget = code;
}

// The setting is inverted in memory before the file is written, so it stays inverted there after a
// failed write. A stored value other than 0 becomes 0.
int ToggleAnimatedPolarity(const char* name) {
    int index = -1;
    NameTbl_UIPgmSettings(&index, name);
    if (GLBL_UIPgmSettings == nullptr || index < 0 || index >= GLBL_UIPgmSettings->size) return -2;
    int& setting = GLBL_UIPgmSettings->mem[index];
    setting = setting == 0 ? 1 : 0;
    ImgSetFillColor(0, LogicalColor(setting == 0 ? 10 : 12));
    ImgFillBar(K_FLASH_X, K_FLASH_Y, K_FLASH_X + 5, K_FLASH_Y + 5);
    ImgRepaint();
    DelayMs(K_FLASH_MS);
    ImgSetFillColor(0, LogicalColor(3));
    ImgFillBar(K_FLASH_X, K_FLASH_Y, K_FLASH_X + 5, K_FLASH_Y + 5);
    ImgRepaint();
    return RememberUIPgmConfigSettings('W') == 1 ? 1 : -2;
}

int EnsureUIPgmSettings(const char* prefix) {
    if (GLBL_UIPgmSettings != nullptr && GLBL_UIPgmSettings->mem != nullptr) return 1;
    if (RememberUIPgmConfigSettings('R') == 1) return 1;
    const std::string text = std::string(prefix) + ": Cannot access User Interface Configuration file";
    ShowFatalErrorMessage(text.c_str());
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

ON_OFF_LOOKS OnOffLooksOf(const BUTTON* b) {
    if (b == nullptr) return {};
    return {b->BackColor0, b->btext_color, b->BackColor1, b->btext_color2};
}

void ShowOnOff(BUTTON* b, const ON_OFF_LOOKS& l, int on) {
    SetButtonTwoState(b, l.backOff, l.textOff, "Off", l.backOn, l.textOn, "On", on);
}

void BuildLockOverrideBtn(LOCK_OVERRIDE_BTN& w, const BUTTON* button) {
    w.counter = K_LOCK_READ_NOW;
    w.shown = K_NO_VALUE;
    w.looks = OnOffLooksOf(button);
}

// The counter starts above the limit, so the first call reads fresh and leaves it at 1; calls 2 to
// 100 use the mirror, and call 101 finds 100 and reads fresh again. The state goes into w.shown,
// which KeyLockOverrideBtn inverts.
int UpdateLockOverrideBtn(LOCK_OVERRIDE_BTN& w, BUTTON* button) {
    const bool fresh = w.counter >= K_LOCK_FRESH_EVERY;
    if (fresh) w.counter = 0;
    ++w.counter;
    const int state = GetElbowLockCfgState(fresh ? K_FRESH_READ : K_MIRROR_READ);
    if (state < 0) return -2;
    if (button == nullptr) return 1;
    if (w.shown == K_NO_VALUE) {
        // Both looks are drawn anew after the build, whatever the button showed before.
        button->BackColor = K_NO_VALUE;
        ReplaceButtonTextSlot(&button->btext, "");
    }
    w.shown = state;
    ShowOnOff(button, w.looks, state);
    return 1;
}

// Until an update has stored 0 or 1 there is nothing to invert, and the key is left alone. After a
// switch the counter forces a fresh read, since the mirror may still hold the old state.
int KeyLockOverrideBtn(LOCK_OVERRIDE_BTN& w, int key) {
    if (IsNavigationKey(key)) return 0;
    if (w.shown != 0 && w.shown != 1) return 0;
    if (CmdSetElbowLockCfg(w.shown == 0 ? 1 : 0) == -2) return -2;
    w.counter = K_LOCK_READ_NOW;
    return 1;
}

int AfterBrakingOffered() {
    if (GLBL_ElbowDevCaps.SupportsCtrlType_15 != 1 || GLBL_ElbowOldLockScheme != 0) return 0;
    // Both bits live on the hand/wrist controller; the elbow screen goes on reading the elbow.
    KEEP_ACTIVE_CONTROLLER keep;
    // The result is worked out before `keep` is destroyed, so both questions go out first and the
    // earlier controller comes back afterwards.
    return GetSeqOrSimMode() == 1 || GetInputsAreSeparate() == 1 ? 1 : 0;
}

// The bit is read even for a hidden button, so a failed read still gives -2.
int UpdateAfterBrakingBtn(BUTTON* button, const ON_OFF_LOOKS& looks) {
    const int bit = TestMirrorBit(K_AFTER_BRAKING_REG, K_AFTER_BRAKING_BIT, RegisterMirror);
    if (bit < 0) return -2;
    if (button != nullptr && button->Visible != 0) ShowOnOff(button, looks, bit == 0 ? 1 : 0);
    return 1;
}

int KeyAfterBrakingBtn(int key) {
    if (IsNavigationKey(key)) return 0;
    if (SetOrGetRegBit('X', K_AFTER_BRAKING_BIT, K_AFTER_BRAKING_REG, K_SCREEN_WRITE_POLLS,
                       K_SCREEN_WRITE_TRIES) == -2)
        return -2;
    return 1;
}

KEEP_ACTIVE_CONTROLLER::KEEP_ACTIVE_CONTROLLER() : saved_(GLBL_ActiveController) {}

// Selecting is skipped when the active controller did not change or no select call is installed.
KEEP_ACTIVE_CONTROLLER::~KEEP_ACTIVE_CONTROLLER() {
    if (GLBL_ActiveController != saved_ && GLBL_LinkCalls.SelectActiveController)
        GLBL_LinkCalls.SelectActiveController(saved_, K_LINK_THOROUGH);
}

void DrawScreenLabels(std::initializer_list<SCREEN_LABEL> labels) {
    ImgSetFont(0, 1);
    for (const SCREEN_LABEL& l : labels) {
        ImgSetTextColors(LogicalColor(l.colour), GLBL_PaletteMap[0]);
        ImgOutTextXY(l.x, l.y, l.text);
    }
}

// The text now on the button is compared, not the flag. Erasing comes before the slot is replaced,
// while the button still holds the text to be erased.
void ShowMessageLine(BUTTON* button, const char* textOff, const char* textOn, int flag) {
    if (button == nullptr) return;
    const char* text = flag != 0 ? textOn : textOff;
    if (std::string(ButtonText(button)) == text) return;
    EraseButtonText(button);
    ReplaceButtonTextSlot(&button->btext, text);
    DrawButton(button);
}

void PutOnBackground(BUTTON* button) {
    if (button != nullptr) button->BackColor = GLBL_PaletteMap[0];
}
