/*
 * Turns bytes read from the controller into Yes/No buttons, and adjustment keys into commands that
 * ask for the opposite state. A build call reads the register and draws the button; update calls
 * then poll the register in a paced cycle and redraw from what came back. A key sends its command
 * without touching the state kept here, so the button changes when a later poll reads the new
 * value. That state is file-wide and starts as "No", so a build has to come before keys are
 * offered.
 */
#include "screenkit/CSRC_HandToggles.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_RegisterMap.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"

namespace {

constexpr int K_POLL_TICKS = 3; // 50-ms ticks between the steps of a toggle's read cycle

// Each toggle asks for its register, takes it when it comes, then rests: one phase per paced update.
struct TOGGLE_PACE {
    // Tick count at which the last phase was handed out or the pace was restarted.
    int stamp = 0;
    // The phase that the next due update gets, 0 to 2.
    int phase = 0;
};

struct TOGGLE {
    TOGGLE_PACE pace;
    int shown = 0; // what the button shows: 1 "Yes", 0 "No"
};

// One state per option for the whole program: two buttons driven through the same function would
// share its pacing and shown value.
TOGGLE gDeadZone, gAltDir;
// Reads the same register as gAltDir but shares no state with it.
struct {
    TOGGLE_PACE pace;
    int firstShown = 0, secondShown = 0;
    int current = 0; // the register byte last read
} gPair;

// A value outside 0 to 255 counts as no reading: a build then fails, and an update leaves the
// button as it was.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

void ShowYesNo(BUTTON* b, int on) {
    if (b == nullptr) return;
    // A negative second text colour means that the button has none, so "Yes" is written in the
    // first one.
    const int textOn = b->btext_color2 >= 0 ? b->btext_color2 : b->btext_color;
    SetButtonTwoState(b, b->BackColor0, b->btext_color, "No", b->BackColor1, textOn, "Yes", on ? 1 : 0);
}

void FrameBySelection(BUTTON* b, int selected, int own) {
    if (b == nullptr) return;
    const int wanted = selected == own ? 1 : 0;
    // Redraws only on a change, because this runs in every update.
    if (b->Highlight != wanted) DrawButtonFrame(b, wanted);
}

void RestartPace(TOGGLE_PACE& p) {
    p.stamp = Get50msTickCount();
    p.phase = 0;
}

// The phase due in this update (0 ask, 1 take, 2 rest), or -1 when the pace holds it back.
int DuePhase(TOGGLE_PACE& p) {
    const int now = Get50msTickCount();
    // If the tick count has gone back, the wait starts over from now instead of lasting until the
    // count passes the old stamp.
    if (now < p.stamp) p.stamp = now;
    // The comparison holds back 3 full ticks: with a stamp of 100, updates at 101 to 103 get -1
    // and one at 104 gets the phase. A whole cycle therefore takes at least 12 ticks, about 600
    // ms.
    if (now - p.stamp <= K_POLL_TICKS) return -1;
    p.stamp = now;
    const int phase = p.phase;
    p.phase = (p.phase + 1) % 3;
    return phase;
}

void AskFor(int reg) {
    // The register number travels as high byte and low byte: 368 goes out as 1 and 112.
    SendCmdPacket(K_CMD_REQUEST_REGS, (reg >> 8) & 0xFF, reg & 0xFF, 0, 0, 0, 255, K_SEND_NO_REPLY);
}

int ReadForBuild(int reg) {
    return ReadRegister(reg, 300, 5, 0, -1, 1000, 0);
}

// A key that the toggle acts on: an adjustment key while its button is the selected one.
bool ActsOn(int key, int selected, int own) {
    // Navigation keys are turned away before the adjust-code test, so they still move the
    // selection if they also translate to an adjustment.
    if (selected != own || IsNavPrevKey(key) || IsNavNextKey(key)) return false;
    return ScanCodeToAdjustCode(key) != 0;
}

int SingleToggle(TOGGLE& t, int reg, int (*send)(int on), BUTTON* b, int code, int selected, int own) {
    if (code == K_WIDGET_BUILD) {
        const int v = ReadForBuild(reg);
        if (!IsByte(v)) return -2;
        t.shown = v != 0 ? 1 : 0;
        ShowYesNo(b, t.shown);
        RestartPace(t.pace);
        return 1;
    }
    if (code == K_WIDGET_UPDATE) {
        const int phase = DuePhase(t.pace);
        if (phase == 0) AskFor(reg);
        if (phase == 1) {
            const int v = GetFreshRegister(reg);
            if (IsByte(v)) {
                t.shown = v != 0 ? 1 : 0;
                ShowYesNo(b, t.shown);
            }
        }
        FrameBySelection(b, selected, own);
        return 1;
    }
    if (!ActsOn(code, selected, own)) return K_KEY_PASSED_ON;
    // The shown state is left alone here; a second key before the next poll sends the same value
    // again.
    send(t.shown ? 0 : 1);
    return K_KEY_CONSUMED;
}

// The pair's byte is a code, not a bit mask: 1 is the first flag alone, 255 the second alone, 254
// both, and other values neither.
int FirstFlag(int v) {
    return v == 1 || v == 254 ? 1 : 0;
}
int SecondFlag(int v) {
    return v == 255 || v == 254 ? 1 : 0;
}

void ShowPair(BUTTON* first, BUTTON* second, int v) {
    // The raw byte and the two flags are set together, because a key later sends a flag's opposite
    // along with this byte.
    gPair.current = v;
    gPair.firstShown = FirstFlag(v);
    gPair.secondShown = SecondFlag(v);
    ShowYesNo(first, gPair.firstShown);
    ShowYesNo(second, gPair.secondShown);
}

} // namespace

int DeadZoneToggle(BUTTON* button, int code, int selected, int own) {
    return SingleToggle(gDeadZone, K_DEAD_ZONE_REG, CmdSetBlockThresh2MidPointCtrl, button, code, selected,
                        own);
}

int AltDirToggle(BUTTON* button, int code, int selected, int own) {
    return SingleToggle(gAltDir, K_ALT_DIR_FLAGS_REG, CmdSetAltDirSSWristCtrl, button, code, selected, own);
}

int AltDirTogglePair(BUTTON* first, BUTTON* second, int code, int selected, int firstIdx, int secondIdx) {
    if (first == nullptr && second == nullptr) return K_KEY_PASSED_ON;
    if (code == K_WIDGET_BUILD) {
        // The first flag is drawn from its own test on every controller, the switching ones included.
        const int v = ReadForBuild(K_ALT_DIR_FLAGS_REG);
        if (!IsByte(v)) return -2;
        ShowPair(first, second, v);
        RestartPace(gPair.pace);
        return 1;
    }
    if (code == K_WIDGET_UPDATE) {
        const int phase = DuePhase(gPair.pace);
        if (phase == 0) AskFor(K_ALT_DIR_FLAGS_REG);
        if (phase == 1) {
            const int v = GetFreshRegister(K_ALT_DIR_FLAGS_REG);
            if (IsByte(v)) ShowPair(first, second, v);
        }
        FrameBySelection(first, selected, firstIdx);
        FrameBySelection(second, selected, secondIdx);
        return 1;
    }
    // The null test keeps a key from changing a flag whose button is not on the screen.
    if (first != nullptr && ActsOn(code, selected, firstIdx)) {
        CmdSetAltDirCtrlFlag(K_ALT_DIR_FLAG_A, gPair.firstShown ? 0 : 1, gPair.current);
        return K_KEY_CONSUMED;
    }
    if (second != nullptr && ActsOn(code, selected, secondIdx)) {
        CmdSetAltDirCtrlFlag(K_ALT_DIR_FLAG_B, gPair.secondShown ? 0 : 1, gPair.current);
        return K_KEY_CONSUMED;
    }
    return K_KEY_PASSED_ON;
}

void ResetHandToggles() {
    gDeadZone = TOGGLE{};
    gAltDir = TOGGLE{};
    gPair = {};
}
