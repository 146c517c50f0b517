/*
 * Runs the setting buttons that show and change controller registers: the wrist switching option
 * pair, the automatic switch back to the hand, the power level buttons and single
 * node-configuration items. The first two spread their reading over a numbered cycle, kept in
 * gPair and gAuto, that sends a request in one call and takes the answer in a later one, paced by
 * StepDue; a build call resets that cycle. The other two do their work within one call and keep no
 * state of their own here.
 */
#include "screenkit/CSRC_SettingButtons.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

constexpr int K_FRESH_MS = 1001; // a mirror copy younger than this needs no new request

bool OneOf(int key, std::initializer_list<int> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Holds every step key of NumericStep beside Enter and Space, so on a plain on/off button they all
// act as a press.
bool IsActionKey(int key) {
    return OneOf(key, {K_KEY_ENTER, K_KEY_SPACE, 0x0D2B, 0x0D3D, 0x0C2D, 0x0C5F, 0x4E2B, 0x4A2D, 0x4900,
                       0x49E0, 0x5100, 0x51E0, 0x4700, 0x47E0, 0x4F00, 0x4FE0});
}

bool IsNavigationKey(int key) {
    return OneOf(key, {0x4800, 0x48E0, 0x4838, 0x5000, 0x50E0, 0x5032, 0x4B00, 0x4BE0, 0x4B34, 0x4D00, 0x4DE0,
                       0x4D36, K_KEY_TAB, K_KEY_SHIFT_TAB});
}

// Older communication systems never count as fresh, so there a request goes out each time.
bool IsFresh(int reg) {
    return GetCommunicationSystemType() >= K_COMMSYS_STREAM_165 && GetMirrorAgeMsWrapped(reg) < K_FRESH_MS;
}

void RequestUnlessFresh(int reg) {
    if (!IsFresh(reg)) CmdRequestRegisters(reg, 1);
}

void TimedMessage(const char* text) {
    ShowTimedErrorMessage(text, GLBL_RptErrX, GLBL_RptErrY, K_WIDGET_MESSAGE_MS);
}

// A read cycle steps on only when more than two 50-ms ticks have passed; a clock that went back only
// renews the stamp. A stamp of K_NO_VALUE makes the next step due at once.
bool StepDue(int& stamp) {
    const int now = Get50msTickCount();
    if (stamp == K_NO_VALUE) {
        stamp = now;
        return true;
    }
    const int diff = now - stamp;
    if (diff < 0) {
        // Without the new stamp a restarted clock would keep the cycle waiting until it passed the
        // old count.
        stamp = now;
        return false;
    }
    if (diff <= K_WIDGET_READ_TICKS) return false;
    stamp = now;
    return true;
}

// Shows an option button on or off in its own text and text colour.
void ShowOption(BUTTON* b, bool on) {
    const std::string text = ButtonText(b);
    SetButtonTwoState(b, b->BackColor0, b->btext_color, text.c_str(), b->BackColor1, b->btext_color,
                      text.c_str(), on ? 1 : 0);
}

bool NewFastWrist() {
    return GLBL_HandDevCaps.FastWristSwitchingType >= K_FASTWRIST_20051013;
}

// --- the wrist switching option pair ---

struct OPTION_PAIR {
    int step = 0;
    int stamp = K_NO_VALUE;
    int mode = 0;
    int restricted = 0;
    int separate = 1;
    int pending = K_NO_PENDING_MODE;
};
OPTION_PAIR gPair;

int OptionPairStep(BUTTON* a, BUTTON* b) {
    switch (gPair.step) {
        case 0:
            RequestUnlessFresh(K_WRIST_SWITCH_MODE_REG);
            gPair.step = 1;
            return K_WIDGET_REQUEST_SENT;
        case 1: {
            // A negative answer sends the cycle back to ask again, and the buttons keep their last
            // state.
            const int v = GetFreshRegister(K_WRIST_SWITCH_MODE_REG);
            if (v < 0) {
                gPair.step = 0;
                return 1;
            }
            gPair.mode = v;
            gPair.step = 2;
            return 1;
        }
        case 2:
            // Only this control system is asked for the restriction; the others count as
            // unrestricted and skip step 3.
            if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
                CmdRequestRegisters(K_WRIST_RESTRICTION_REG, 1);
                gPair.step = 3;
            } else {
                gPair.restricted = 0;
                gPair.step = 4;
            }
            return K_WIDGET_REQUEST_SENT;
        case 3: {
            const int v = GetFreshRegister(K_WRIST_RESTRICTION_REG);
            if (v < 0) {
                gPair.step = 2;
                return 1;
            }
            // Either of bits 1 and 3 restricts: 8 gives 1, 5 gives 0.
            gPair.restricted = (v & 0x0A) != 0 ? 1 : 0;
            gPair.step = 4;
            return 1;
        }
        default: {
            const int mode = gPair.mode;
            // Mode 1 shows A alone, 0 shows B alone, 3 both and 4 neither; a restriction shows
            // both off. When the inputs are not separate, 3 and 0 are turned into 1 and 4 for B
            // only, so B stays off while A still follows the mode.
            const bool aOn = (mode == 1 || mode == 3) && !gPair.restricted;
            int m = mode;
            if (!gPair.separate) {
                if (m == 3)
                    m = 1;
                else if (m == 0)
                    m = 4;
            }
            const bool fastWristFour =
                mode == 4 && GLBL_ActiveController == K_HAND_WRIST_CONTROLLER && NewFastWrist();
            const bool bOn = (m == 0 || m == 3) && !gPair.restricted && !fastWristFour;
            ShowOption(a, aOn);
            ShowOption(b, bOn);
            gPair.step = 0;
            return 1;
        }
    }
}

// The new mode for a press, or -1 when the configuration does not allow one.
int NewSwitchingMode(bool pressedB, bool bShown, bool aShown) {
    const bool free = !gPair.restricted && gPair.separate;
    const bool fast = NewFastWrist();
    if (pressedB) {
        if (!bShown && !aShown) return free ? 0 : -1;
        if (!bShown && aShown) return free ? 3 : -1;
        if (bShown && !aShown) return fast ? 4 : -1;
        return free ? 1 : fast ? 4 : 0;
    }
    if (!bShown && !aShown) return !gPair.restricted ? 1 : -1;
    // Mode 4, with both off, is chosen only for the newer fast wrist type; without it, switching
    // off A falls to mode 0, which shows B.
    if (!bShown && aShown) return fast ? 4 : 0;
    if (bShown && !aShown) return gPair.restricted ? -1 : gPair.separate ? 3 : 1;
    return free || !fast ? 0 : 4;
}

// --- the automatic switch back to the hand ---

struct AUTO_SWITCH {
    int step = 0;
    int stamp = K_NO_VALUE;
    int lastTimer = K_NO_VALUE;
};
AUTO_SWITCH gAuto;

void ShowAutoSwitch(BUTTON* toggle, int value) {
    SetButtonTwoState(toggle, LogicalColor(3), LogicalColor(0), "AutoSwitch to Hand-Off", LogicalColor(15),
                      LogicalColor(0), "AutoSwitch to Hand-On", value != 0 ? 1 : 0);
}

// While the switch is on, even steps ask for the switch window on one control system, steps 3, 7,
// 11 and so on ask for the timer, and 5, 9 and so on up to 25 take it. The timer is thus taken up
// to six times before the on/off register is read again. A missing answer starts the cycle over.
void AutoSwitchStep(BUTTON* toggle, BUTTON* valueButton) {
    const int step = gAuto.step;
    if (step == 0) {
        RequestUnlessFresh(K_AUTO_SWITCH_REG);
        gAuto.step = 1;
    } else if (step == 1) {
        // Asked for already here, because with the switch off the cycle jumps to step 25, which
        // takes the timer straight away.
        if (GetMirrorAgeMsWrapped(K_AUTO_SWITCH_TIMER_REG) > 1000 ||
            GetCommunicationSystemType() < K_COMMSYS_STREAM_165)
            CmdRequestRegisters(K_AUTO_SWITCH_TIMER_REG, 1);
        const int v = GetFreshRegister(K_AUTO_SWITCH_REG);
        if (v < 0) {
            gAuto.step = 0;
            return;
        }
        ShowAutoSwitch(toggle, v);
        gAuto.step = v == 0 ? 25 : 2;
    } else if (step >= 26) {
        gAuto.step = 0;
    } else if (step % 2 == 0) {
        if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) RequestUnlessFresh(K_SWITCH_WINDOW_REG);
        gAuto.step = step + 1;
    } else if (step % 4 == 3) {
        RequestUnlessFresh(K_AUTO_SWITCH_TIMER_REG);
        gAuto.step = step + 1;
    } else {
        const int v = GetFreshRegister(K_AUTO_SWITCH_TIMER_REG);
        if (v < 0) {
            gAuto.step = 0;
            return;
        }
        const bool changed = gAuto.lastTimer != K_NO_VALUE && v != gAuto.lastTimer;
        gAuto.lastTimer = v;
        ShowButtonRegValue(valueButton, v, K_AUTO_SWITCH_TIMER_REG, 0, 3);
        // A changed timer, or bit 4 of register 121 clear, ends the round early, so the on/off
        // register is read again sooner.
        if (changed || (RegisterMirror[121] & 0x10) == 0)
            gAuto.step = 0;
        else
            gAuto.step = step + 1;
    }
}

// --- one node-configuration item ---

// The step of a key for an item whose user maximum is `maximum`; false for a key that is no step key.
bool NumericStep(int key, int maximum, int* step) {
    // A maximum of 255 steps by 16 and 64; others by a tenth, at least 1, and a quarter: 100 gives
    // 10 and 25.
    const int tenth = maximum == 200 ? 20 : maximum == 255 ? 16 : std::max(1, maximum / 10);
    const int quarter = maximum == 200 ? 50 : maximum == 255 ? 64 : maximum / 4;
    if (OneOf(key, {0x4900, 0x49E0}))
        *step = tenth;
    else if (OneOf(key, {0x5100, 0x51E0}))
        *step = -tenth;
    else if (OneOf(key, {0x4700, 0x47E0}))
        *step = std::max(1, quarter);
    else if (OneOf(key, {0x4F00, 0x4FE0}))
        *step = -quarter;
    else if (OneOf(key, {0x0D2B, 0x0D3D, 0x4E2B}))
        *step = 1;
    else if (OneOf(key, {0x0C2D, 0x0C5F, 0x4A2D}))
        *step = -1;
    else
        return false;
    return true;
}

// The bit a key toggles: 0..7, -1 for a key that changes nothing but is taken, -2 for a key not taken.
int ToggleBit(int key, int enterFlag) {
    if (key == 0x0B30 || key == K_KEY_SPACE || (key == K_KEY_ENTER && enterFlag == 1)) return 0;
    // High and low byte must belong together: 0x0433 has 4 on top and 0x33 = 0x30 + 3 below, so it
    // means bit 3. The next line counts from 0x3B: 0x3C00 is bit 1 and 0x4200 bit 7.
    if (key >= 0x0231 && key <= 0x0837 && (key & 0xFF) == 0x30 + (key >> 8) - 1) return (key >> 8) - 1;
    if (key >= 0x3C00 && key <= 0x4200 && (key & 0xFF) == 0) return (key >> 8) - 0x3B;
    if (key == K_KEY_F1 || key == K_KEY_ENTER) return -1;
    return -2;
}

int ShowCfgItemValue(MEMBLK* set, BUTTON* b, int item, int value) {
    const int type = GLBL_NodeCfgRegs[item].dataType;
    // A list flag's text is built from set->mem, so the new value must be in the set before the
    // call.
    const std::string text = type == K_NODE_CFG_DATA_BYTE   ? Byte8ToBinText(value)
                             : type == K_NODE_CFG_DATA_WORD ? Word16ToBinText(value)
                                                            : CfgListFlag2Str(set->mem, item);
    if (b == nullptr) return 1;
    EraseButtonText(b);
    if (type != K_NODE_CFG_DATA_BYTE && type != K_NODE_CFG_DATA_WORD && b->BackColor0 != K_NO_VALUE)
        b->BackColor = value != 0 ? b->BackColor1 : b->BackColor0;
    ReplaceButtonTextSlot(&b->btext, text.c_str());
    DrawButton(b);
    return 1;
}

} // namespace

int ManageSwitchOptionPairBtns(BUTTON** buttons, int a, int b, int selected, int code) {
    if (buttons == nullptr || a < 0 || b < 0) return -2;
    BUTTON* btnA = buttons[a];
    BUTTON* btnB = buttons[b];
    if (btnA == nullptr || btnB == nullptr || btnA->Visible == 0 || btnB->Visible == 0)
        return K_KEY_PASSED_ON;

    if (code == K_SCRN_BUILD) {
        if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
            const int separate = GetInputsAreSeparate();
            if (separate == -2) return -2;
            gPair.separate = separate;
        } else {
            gPair.separate = 1;
        }
        gPair.stamp = K_NO_VALUE;
        gPair.pending = K_NO_PENDING_MODE;
        gPair.step = 0;
        // Goes straight on into the running part; the cleared stamp makes step 0 due in this same
        // call.
        code = K_SCRN_RUNNING;
    }
    if (code == K_SCRN_RUNNING) {
        if (gPair.pending != K_NO_PENDING_MODE) {
            // Shown once as written; the read cycle that follows shows what the controller took.
            gPair.mode = gPair.pending;
            gPair.pending = K_NO_PENDING_MODE;
            // Starting at step 2 passes over the mode read, so step 4 shows the pending mode
            // rather than an older mirror copy.
            gPair.step = 2;
            return OptionPairStep(btnA, btnB);
        }
        if (!StepDue(gPair.stamp)) return 1;
        return OptionPairStep(btnA, btnB);
    }
    if (code < 0 || !IsActionKey(code) || (selected != a && selected != b)) return K_KEY_PASSED_ON;
    const int mode = NewSwitchingMode(selected == b, btnB->bval == 1, btnA->bval == 1);
    if (mode < 0) {
        TimedMessage("Not available in present configuration");
        return K_KEY_CONSUMED;
    }
    gPair.pending = mode;
    SetWristSwitchingMode(mode);
    return K_KEY_CONSUMED;
}

int ManageAutoSwitchToHandBtn(BUTTON* toggle, BUTTON* valueButton, int code, int selected, int own, int x,
                              int y) {
    if (toggle == nullptr) return -2;
    if (code == K_SCRN_BUILD) {
        if (x >= 0 && y >= 0) {
            toggle->TLXploc = x;
            toggle->TLYploc = y;
        }
        const int v = ReadRegister(K_AUTO_SWITCH_REG, 300, 5, 0, -1, 1000, 0);
        if (v < 0 || v > 255) return -2;
        ShowAutoSwitch(toggle, v);
        // Forgets the timer of an earlier visit, which could make the first reading look like a
        // change.
        gAuto.lastTimer = K_NO_VALUE;
        gAuto.step = 0;
        gAuto.stamp = K_NO_VALUE;
        return 1;
    }
    if (code == K_SCRN_RUNNING) {
        if (StepDue(gAuto.stamp)) AutoSwitchStep(toggle, valueButton);
        const int wanted = selected == own ? 1 : 0;
        if (toggle->Highlight != wanted) DrawButtonFrame(toggle, wanted);
        return 1;
    }
    if (selected != own || IsNavigationKey(code)) return K_KEY_PASSED_ON;
    if (!IsActionKey(code)) return K_KEY_REJECTED;
    // Sends the opposite of what is shown; the button itself changes only when the cycle reads the
    // register back.
    CmdSetAutoSwitchBackTimer(toggle->bval == 1 ? 0 : 1);
    return K_KEY_CONSUMED;
}

// After a build or a press alike, the level is read back and shown. The answer is 1 when a button
// was redrawn, 0 when none was, 3 without a button array and -2 on a failure.
int ManagePwrLevelCtrlBtns(BUTTON** buttons, int code, int x, int y) {
    if (buttons == nullptr) return 3;
    if (code == K_SCRN_BUILD) {
        if (x < 0) x = 10;
        if (y < 0) y = 10;
        for (int i = 0; i < 3; ++i) {
            BUTTON* b = buttons[i];
            if (b == nullptr) {
                NullArgumentError("ManagePwrLevelCtrlBtns", "(BTNS[idx])");
                RequestProgramShutDown(0);
                return -2;
            }
            b->Shape = 1;
            b->CanClick = 1;
            b->TBhigh = 20;
            b->btext_size = 1;
            b->FrameWidth = 3;
            b->FrameNormColor = LogicalColor(0);
            b->btext_font = 0;
            b->TLXploc = x;
            b->TLYploc = y + 30 * i;
            // One common text fits all three buttons alike; their real texts come with the level
            // below.
            ReplaceButtonTextSlot(&b->btext, "Choose Level X");
            FitButtonToText(b);
            b->BackColor = K_NO_VALUE;
        }
        ImgSetFont(0, 1);
        ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
        ImgOutTextXY(x + 9, y - 25, "Quick / Smooth");
        ImgOutTextXY(x + 36, y - 15, "Setting");
    }
    // The buttons count down: 0 sends 3, 1 sends 2, the last sends 1. The register read back is
    // numbered differently: 2 or 3 for Quick, 1 for Medium, 0 for Smooth.
    if (code >= 0) CmdSetPowerLevel(code == 0 ? 3 : code == 1 ? 2 : 1);

    int level = 0;
    const int r = WriteRegisterVerified(&level, int(0x80000001u), -1, K_POWER_LEVEL_REG, 300, 5);
    if (r == RC_COMM_RECOVERED) {
        TimedMessage("Error occurred in ManagePwrLevelCtrlBtns()");
        ReestablishLink();
        return RC_COMM_RECOVERED;
    }
    if (r != 1) return -2;
    level &= 3;
    static const char* const K_TEXTS[3] = {"Quick", "Medium", "Smooth"};
    const int shownLevel = level >= 2 ? 0 : level == 1 ? 1 : 2; // the button that is on
    // Buttons in neither of the two level colours (as built or as loaded with their screen) have shown no
    // level yet: their first showing changes nothing the user chose, so a screen that asks on leaving
    // must not take that redraw for a change.
    bool levelShown = true;
    for (int i = 0; i < 3; ++i)
        levelShown = levelShown && buttons[i] != nullptr &&
                     (buttons[i]->BackColor == LogicalColor(11) || buttons[i]->BackColor == LogicalColor(15));
    int redrawn = 0;
    for (int i = 0; i < 3; ++i)
        redrawn |= SetButtonTwoState(buttons[i], LogicalColor(11), LogicalColor(0), K_TEXTS[i],
                                     LogicalColor(15), LogicalColor(0), K_TEXTS[i], i == shownLevel ? 1 : 0);
    if (code == K_PWR_LEVEL_CHANGED_QUERY && !levelShown) return 0;
    return redrawn ? 1 : 0;
}

// The answer tells whether the key was taken: 0 means not taken or unusable arguments, 1 means
// taken, even when it changed nothing or the write failed.
int ManageCfgItemBtn(MEMBLK* set, BUTTON** buttons, int buttonIndex, int item, int key, int enterFlag) {
    if (set == nullptr || set->mem == nullptr || buttons == nullptr || IsNodeCfgIdx(item) == 0 ||
        item >= set->size)
        return 0;
    const NODE_CFG_REG& reg = GLBL_NodeCfgRegs[item];
    if (IsNodeAddr(reg.address) == 0) return 0;
    BUTTON* button = buttonIndex >= 0 ? buttons[buttonIndex] : nullptr;
    const REG_ATTR& attr = RegAttrOf(reg.address);
    const bool wide = reg.dataType == K_NODE_CFG_DATA_WORD;
    const bool numeric = (reg.dataType == K_NODE_CFG_DATA_BYTE || wide) && attr.dispMode != KDM_BIN1;

    if (numeric) {
        const int maximum = attr.userMax;
        int step = 0;
        if (!NumericStep(key, maximum, &step)) return 0;
        // The stored raw value is turned into user units first, because the step is counted in
        // those.
        const int current = ScaleIntoRange(0, maximum, set->mem[item], attr.rawMin, attr.rawMax);
        int written = 0;
        if (AccessScaledRegister('C', &written, current + step, reg.address, K_SCREEN_WRITE_POLLS,
                                 K_SCREEN_WRITE_TRIES) != 1)
            return 1;
        ShowButtonRegValue(button, written, reg.address, 2, 2);
        // The set keeps the register's whole value: both bytes of a word.
        set->mem[item] = wide ? RegisterMirror[reg.address] * 256 + RegisterMirror[reg.address + 1]
                              : RegisterMirror[reg.address];
        return 1;
    }

    const int bit = ToggleBit(key, enterFlag);
    if (bit == -2) return 0;
    if (bit < 0) return 1;
    const int before = set->mem[item];
    // Byte and word items flip one bit: 5 with bit 1 gives 7, with bit 0 gives 4. Other items
    // ignore the bit number and change between 0 and 255, any nonzero value going to 0.
    if (reg.dataType == K_NODE_CFG_DATA_BYTE || wide)
        set->mem[item] = before ^ (1 << bit);
    else
        set->mem[item] = before == 0 ? 255 : 0;
    // Narrows the set to this one item for the write. The full range is put back before the result
    // is looked at, so a failed write cannot leave the set narrowed.
    SetCfgMemBlkIdxRange(set, item);
    const int r = ConnectNodeCfgToMemBlk(set, K_CFG_WRITE_TO_CONTROLLER);
    SetCfgMemBlkIdxRange(set, K_CFG_RANGE_WHOLE_LIST);
    if (r != 1) {
        // The controller kept its value, so the set must too.
        set->mem[item] = before;
        return 1;
    }
    return ShowCfgItemValue(set, button, item, set->mem[item]);
}

void SettingButtonsResetState() {
    gPair = OPTION_PAIR{};
    gAuto = AUTO_SWITCH{};
}
