/*
 * Shows which events the prosthesis signals by beep or buzz and lets them be switched, on one
 * screen for the hand/wrist controller and one for the elbow. Each entry point makes sure the
 * static states exist, then passes its definition and state to RunScreenStep; the callbacks in the
 * definition do the work. Every setting is one bit of a register: the update callbacks turn bits
 * into OFF/ON buttons, and the key callbacks send the byte with one bit flipped. The prepare
 * callbacks must settle which buttons are visible first, because labels, drawing and periodic
 * re-reads all depend on it.
 */
#include "screens/CSRC_FeedbackSignals.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_UserChoices.h"

namespace {

constexpr int K_HW_BUTTONS = 12;
// The lowest device-type values at which HwPrepare shows the matching row. They are compared as
// plain integers, and an equal value already shows the row.
constexpr uint32_t K_SLEEP_ROW_DATE = 20021212u;
constexpr uint32_t K_TACTRA_ROW_DATE = 20050927u;
constexpr uint32_t K_TD_ROW_DATE = 20050127u;
constexpr int K_READ_ONLY_BYTE = int(0x80000001u);

// The bit of register 148 that each of buttons 1-6 (hand/wrist) or 0-5 (elbow) shows.
constexpr int K_FEEDBACK_BITS[6] = {6, 7, 4, 5, 2, 3};

struct HW_FEEDBACK {
    SCREEN_STATE st;
    int flags = 0;  // register 148 as last read
    int sleep = 0;  // register 176
    int tactra = 0; // register 188
    // Tick count at which the last interval for re-reading registers 176 and 188 began; HwPrepare
    // restarts it at each build.
    uint32_t rereadClock = 0;
    int rereadTurn = 0; // 0: register 176 is due, 1: register 188
};
HW_FEEDBACK gHw;

void DrawText(int x, int y, int colour, const char* text) {
    ImgSetTextColors(LogicalColor(colour), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

void DrawHints() {
    ImgSetFont(0, 1);
    DrawText(75, 415, 0, "Use Up and Down arrow keys to select a control button.");
    DrawText(75, 430, 0, "Use the SPACE bar to change a setting or perform an action.");
}

// Goes through the call table rather than straight to the link, so a routine put into
// GLBL_FeedbackCalls serves these reads too.
int ReadByte(int address) {
    return GLBL_FeedbackCalls.ReadRegister(address, 300, 5, 0, -1, 0, 0);
}

// Callers take a value outside 0-255 as a failed read, so negative result codes never get mixed
// into the stored bits.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// An "OFF" / "ON" button on the text colours of `colours`.
void ShowOnOff(BUTTON* b, const BUTTON* colours, int on) {
    // A hidden button is left untouched, which lets callers loop over whole rows without checking
    // visibility themselves.
    if (!b->Visible) return;
    // A negative btext_color2 means that no second colour is set, so the ON text falls back to the
    // OFF text colour.
    const int textOn = colours->btext_color2 >= 0 ? colours->btext_color2 : colours->btext_color;
    SetButtonTwoState(b, b->BackColor0, colours->btext_color, "OFF", b->BackColor1, textOn, "ON", on ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------
// Hand/wrist feedback signals (410)

int HwPrepare(SCREEN_STATE& st) {
    // Comes before any register is read. The preset 19 counts only where the custom stream exists;
    // otherwise stream 1 is chosen.
    SelectReplyStreamOfScreen(19);
    gHw.rereadClock = GetMsTickCount();
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    GLBL_ScreenCalls.AutoCalScreen(K_SCREEN_ID_FEEDBACK_SIGNALS);

    ImgSetFont(1, 36);
    DrawText(150, 10, 15, "Feedback Signals");
    DrawHints();
    ImgSetFont(0, 1);
    DrawText(480, 200, 0, "* \"Beep\" feedback");
    DrawText(505, 215, 0, "not available");
    DrawText(505, 230, 0, "with manuvo devices");

    // The code below indexes buttons up to 11, so anything but the complete set ends the program.
    if (LoadExactButtonSet("OPBTN_Scrn_FeedbackSignalBtns", K_HW_BUTTONS) != 1) return K_END_PROGRAM;
    st.buttonCount = K_HW_BUTTONS;
    BUTTON** b = GLBL_BUTTONS;
    b[0]->PressCode = K_PRESS_BACK;
    // Buttons 3 and 4 form the hand/wrist switching row, which is offered only with an external
    // controller.
    if (GLBL_ControllerIsExternal == 0) b[3]->Visible = b[4]->Visible = 0;
    const bool sleepRow = GLBL_HandDevCaps.SingleSiteControlModeType >= K_SLEEP_ROW_DATE;
    b[7]->Visible = b[8]->Visible = sleepRow ? 1 : 0;
    const int tactra = GetCfgItemVariantCode("TactraMode");
    // A failed lookup (-2) ends the build, whereas K_CFG_ITEM_ABSENT is a normal answer that
    // merely hides the Tactra row.
    if (tactra == -2) return -2;
    const bool tactraRow =
        tactra != K_CFG_ITEM_ABSENT && GLBL_HandDevCaps.TactraControlType >= K_TACTRA_ROW_DATE;
    b[9]->Visible = b[10]->Visible = tactraRow ? 1 : 0;
    // Needs both the hand/wrist controller to be active and a terminal-device interface at or
    // above its limit. This row has a single button.
    b[11]->Visible = GLBL_ActiveController == K_HAND_WRIST_CONTROLLER &&
                             GLBL_HandDevCaps.TD_InterfaceHardwareType >= K_TD_ROW_DATE
                         ? 1
                         : 0;

    ImgSetFont(0, 1);
    DrawText(b[1]->TLXploc + 4, b[1]->TLYploc - 18, 0, "Beep");
    DrawText(b[1]->TLXploc + 39, b[1]->TLYploc - 18, 15, "*");
    DrawText(b[2]->TLXploc + 4, b[2]->TLYploc - 18, 0, "Buzz");
    // Each label hangs on the left button of its row, which gives both its position and whether it
    // is drawn. The visibility flags above must therefore be final by now.
    const struct {
        int button;
        const char* text;
    } rows[] = {{1, "      When Auto-Cal is Completed:"},
                {3, "When Hand Wrist Switching Occurs:"},
                {5, "         When the Battery is Low:"},
                {7, "When single-channel sleep occurs:"},
                {11, "During Terminal-Device Detection:"}};
    for (const auto& r : rows)
        if (b[r.button]->Visible) DrawText(b[r.button]->TLXploc - 270, b[r.button]->TLYploc + 1, 0, r.text);
    if (b[9]->Visible)
        DrawText(b[9]->TLXploc - 334, b[9]->TLYploc + 1, 0, "When Tactra force sensor is calibrated:");
    return 1;
}

// Fills the copies of registers 176 and 188 before the first update, which draws from them and may
// not re-read them for a while. Losing register 176 here shuts the program down, while losing
// register 188 only ends the step with -2.
int HwDraw(SCREEN_STATE&) {
    const int sleep = ReadByte(K_SLEEP_FEEDBACK_REG);
    if (!IsByte(sleep)) {
        ShowFatalErrorMessage(LostCommMessageText(180, K_SLEEP_FEEDBACK_REG, K_REG_TYPE_BYTE).c_str());
        RequestProgramShutDown(0);
        return K_END_PROGRAM;
    }
    gHw.sleep = sleep;
    const int tactra = ReadByte(K_TACTRA_FEEDBACK_REG);
    if (!IsByte(tactra)) {
        ShowLostCommMessage(190, K_TACTRA_FEEDBACK_REG, K_REG_TYPE_BYTE);
        return -2;
    }
    gHw.tactra = tactra;
    return 1;
}

int HwUpdate(SCREEN_STATE& st) {
    BUTTON** b = st.buttons;
    // A status of 0 hands over to the auto-calibration screen at once, before any feedback
    // register is read in this step.
    if (GLBL_ScreenCalls.ReadAutoCalStatus(K_MIRROR_READ) == 0) {
        DrawButtonFrame(b[st.selectedIdx], 0);
        return EndScreenStepEarly(st, K_SCREEN_ID_AUTOCAL, K_SCRN_BUILD);
    }
    int flags = 0;
    if (GLBL_FeedbackCalls.ReadFeedbackByte(&flags) != 1) return -2;
    gHw.flags = flags;
    // Button 1 + i shows bit K_FEEDBACK_BITS[i]. With flags 0x50, bits 6 and 4 are set, so buttons
    // 1 and 3 read ON and the other four OFF.
    for (int i = 0; i < 6; ++i)
        ShowOnOff(b[1 + i], b[6], (flags >> K_FEEDBACK_BITS[i]) & 1);

    const uint32_t now = GetMsTickCount();
    if (MsElapsed(gHw.rereadClock, now) > K_FEEDBACK_REREAD_MS) {
        // Restarted before the reads, so the time they take counts towards the next interval.
        gHw.rereadClock = now;
        if (b[7]->Visible && gHw.rereadTurn == 0) {
            const int v = ReadByte(K_SLEEP_FEEDBACK_REG);
            if (!IsByte(v)) {
                ShowLostCommMessage(200, K_SLEEP_FEEDBACK_REG, K_REG_TYPE_BYTE);
                return -2;
            }
            gHw.sleep = v;
        }
        // Without the sleep row, turn 0 would be wasted; moving on to turn 1 here lets register
        // 188 be read in the same pass. The increment further down then takes the turn to 2 and
        // back to 0, so 188 is read at every interval. With both rows visible, the two registers
        // alternate.
        if (!b[7]->Visible) ++gHw.rereadTurn;
        if (b[9]->Visible && gHw.rereadTurn == 1) {
            const int v = ReadByte(K_TACTRA_FEEDBACK_REG);
            if (!IsByte(v)) {
                ShowLostCommMessage(210, K_TACTRA_FEEDBACK_REG, K_REG_TYPE_BYTE);
                return -2;
            }
            gHw.tactra = v;
        }
        if (++gHw.rereadTurn > 1) gHw.rereadTurn = 0;
    }
    // Buttons 7, 8 and 11 share register 176. A value of 0x21 has bits 5 and 0 set, giving ON, OFF
    // and ON for them.
    ShowOnOff(b[7], b[7], (gHw.sleep >> 5) & 1);
    ShowOnOff(b[8], b[8], (gHw.sleep >> 6) & 1);
    ShowOnOff(b[9], b[9], gHw.tactra & 1);
    ShowOnOff(b[10], b[10], (gHw.tactra >> 1) & 1);
    ShowOnOff(b[11], b[11], gHw.sleep & 1);
    return 1;
}

// Returns 1 for a key dealt with here and 0 to leave it to the shared screen code, which is how
// ENTER or SPACE on button 0 gets through.
int HwOwnKey(SCREEN_STATE& st, int key) {
    if (key == K_KEY_ALT_A) {
        TriggerAutoCal();
        return 1;
    }
    if (key != K_KEY_ENTER && key != K_KEY_SPACE) return 0;
    const int idx = st.selectedIdx;
    if (idx >= 1 && idx <= 6) {
        // The new byte is sent but not kept: gHw.flags follows when the next update reads register
        // 148. Button 3 flips bit 4, so flags 0x40 go out as 0x50.
        GLBL_FeedbackCalls.CmdSetFeedbackSignals(gHw.flags ^ (1 << K_FEEDBACK_BITS[idx - 1]));
        return 1;
    }
    if (idx == 7 || idx == 8 || idx == 11) {
        const int bit = idx == 7 ? 5 : idx == 8 ? 6 : 0;
        // Unlike register 148, this one is re-read only now and then, so the copy is changed at
        // once. Otherwise the button would keep its old state and a quick second press would send
        // the same value again.
        gHw.sleep ^= 1 << bit;
        GLBL_FeedbackCalls.CmdSetSleepFeedbackBits(gHw.sleep, gHw.flags);
        return 1;
    }
    if (idx == 9 || idx == 10) {
        // Buttons 9 and 10 map to bits 0 and 1. The copy is changed at once for the same reason as
        // the sleep bits.
        gHw.tactra ^= 1 << (idx - 9);
        GLBL_FeedbackCalls.CmdSetTactraFeedbackBits(gHw.tactra, gHw.flags);
        return 1;
    }
    return 0; // button 0: back to the return target
}

const SCREEN_DEF& HwDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_FeedbackSignalBtns";
        d.ownId = K_SCREEN_ID_FEEDBACK_SIGNALS;
        d.kind = K_SCREEN_OTHER;
        d.mouseRule = K_MOUSE_ENTER;
        d.staleRule = K_STALE_REBUILD;
        d.navigation = K_NAV_CYCLE;
        d.helpTopics = {"Vantor_Arm_Feedback_Signals", "Corlan_2_Feedback_Signals",
                        "K9_Hand_Feedback_Signals"};
        d.prepare = HwPrepare;
        d.draw = HwDraw;
        d.update = HwUpdate;
        d.ownKey = HwOwnKey;
        // Puts the reply stream back to 0 when the screen is left, undoing the choice made in
        // HwPrepare. K_NO_VALUE is handed back as the result.
        d.leaveResult = [](SCREEN_STATE&) {
            GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
            return K_NO_VALUE;
        };
        return d;
    }();
    return def;
}

// ---------------------------------------------------------------------------------------------------------
// Elbow feedback signals (10410)

constexpr int K_ELBOW_BUTTONS = 7;
constexpr int K_ELBOW_LEAVE_BTN = 6;

SCREEN_STATE gElbow;
BUTTON** gElbowButtons = nullptr;
int gElbowFlags = 0;

// One row of the button table: starting text, position and press code. The press code given for
// the leave button is only a default, as ElbowPrepare overwrites it.
struct ELBOW_FEEDBACK_BUTTON {
    const char* text;
    int x, y;
    int pressCode;
};
constexpr ELBOW_FEEDBACK_BUTTON K_ELBOW_FEEDBACK[K_ELBOW_BUTTONS] = {
    {"OFF", 285, 200, 0},
    {"OFF", 395, 200, 1},
    {"OFF", 285, 230, 2},
    {"OFF", 395, 230, 3},
    {"OFF", 285, 260, 4},
    {"OFF", 395, 260, 5},
    {"Leave This Screen", 285, 150, K_SCREEN_ID_ELBOW_USER_CHOICES},
};

int CreateElbowButtons() {
    // The array is made once and kept across rebuilds of the screen, so a second call does
    // nothing.
    if (gElbowButtons != nullptr) return 1;
    AllocButtonArray(&gElbowButtons, K_ELBOW_BUTTONS, "Scrn_ElbowFeedbackSignalBtns");
    if (gElbowButtons == nullptr) return 0;
    for (int i = 0; i < K_ELBOW_BUTTONS; ++i) {
        BUTTON* b = gElbowButtons[i];
        const ELBOW_FEEDBACK_BUTTON& e = K_ELBOW_FEEDBACK[i];
        ReplaceButtonTextSlot(&b->btext, e.text);
        b->TLXploc = e.x;
        b->TLYploc = e.y;
        b->TBhigh = 20;
        b->Shape = 1;
        b->CanClick = 1;
        b->btext_font = 0;
        b->btext_size = 1;
        b->FrameWidth = 3;
        b->FrameNormColor = LogicalColor(0);
        b->FrameHighColor = LogicalColor(14);
        b->BackColor = LogicalColor(11);
        b->btext_color = b->btext_color2 = LogicalColor(0);
        b->BackColor0 = LogicalColor(3);
        b->BackColor1 = LogicalColor(15);
        b->PressCode = e.pressCode;
        // Called last, once the text, font and frame width of the button are set.
        FitButtonToText(b);
    }
    return 1;
}

int ElbowPrepare(SCREEN_STATE& st) {
    GLBL_ScreenCalls.SelectReplyStream(1, K_NO_VALUE);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    GLBL_ScreenCalls.AutoCalScreen(K_SCREEN_ID_ELBOW_FEEDBACK_SIGNALS);
    DrawHints();
    if (CreateElbowButtons() != 1) return K_END_PROGRAM;
    st.buttons = gElbowButtons;
    st.buttonCount = K_ELBOW_BUTTONS;
    BUTTON** b = gElbowButtons;
    // The buttons outlive a build, so visibility is set afresh before the unused ones are hidden.
    // Buttons 2, 4 and 6 remain.
    for (int i = 0; i < K_ELBOW_BUTTONS; ++i)
        b[i]->Visible = 1;
    // Only the beep on locking or unlocking and on a low battery are signalled by this controller.
    b[0]->Visible = b[1]->Visible = b[3]->Visible = b[5]->Visible = 0;
    b[K_ELBOW_LEAVE_BTN]->PressCode = st.returnTarget;

    ImgSetFont(0, 1);
    DrawText(b[0]->TLXploc + 4, b[0]->TLYploc - 18, 0, "Beep");
    // The Buzz heading belongs to the right-hand column and is left out while all of that column
    // is hidden, as it is with the flags set above.
    if (b[1]->Visible || b[3]->Visible || b[5]->Visible)
        DrawText(b[1]->TLXploc + 4, b[1]->TLYploc - 18, 0, "Buzz");
    const char* rows[3] = {"      When Auto-Cal is Completed:", "When Locking or Unlocking Occurs:",
                           "         When the Battery is Low:"};
    for (int i = 0; i < 3; ++i) {
        // Row i starts at button 2 * i. Row 0 has a hidden button and gets no label; rows 1 and 2
        // are labelled beside buttons 2 and 4.
        const BUTTON* r = b[2 * i];
        if (r->Visible) DrawText(r->TLXploc - 270, r->TLYploc + 1, 0, rows[i]);
    }
    return 1;
}

int ElbowUpdate(SCREEN_STATE& st) {
    int flags = 0;
    const int rc = GLBL_FeedbackCalls.ReadFeedbackByte(&flags);
    // A result of -2 is passed on silently; any other failure shows the lost-communication message
    // and ends the program.
    if (rc == -2) return -2;
    if (rc != 1) {
        ShowLostCommMessage(4200, K_FEEDBACK_REG, K_REG_TYPE_BYTE);
        return EndScreenStepEarly(st, K_END_PROGRAM, K_SCRN_BUILD);
    }
    gElbowFlags = flags;
    // The colours come from button 5 although it is hidden, since only its colour fields are used.
    for (int i = 0; i < 6; ++i)
        ShowOnOff(st.buttons[i], st.buttons[5], (flags >> K_FEEDBACK_BITS[i]) & 1);
    return 1;
}

int ElbowOwnKey(SCREEN_STATE& st, int key) {
    const int idx = st.selectedIdx;
    // Checked before the key test, so whichever key arrives here while the leave button is
    // selected leaves the screen.
    if (idx == K_ELBOW_LEAVE_BTN) {
        st.nextTarget = st.returnTarget;
        return 1;
    }
    if (key != K_KEY_ENTER && key != K_KEY_SPACE) return 1;
    // As on the hand/wrist screen, the button changes only after the register has been read back.
    if (idx >= 0 && idx < 6)
        GLBL_FeedbackCalls.CmdSetFeedbackSignals(gElbowFlags ^ (1 << K_FEEDBACK_BITS[idx]));
    return 1;
}

const SCREEN_DEF& ElbowDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d;
        d.name = "Scrn_ElbowFeedbackSignalBtns";
        d.ownId = K_SCREEN_ID_ELBOW_FEEDBACK_SIGNALS;
        d.kind = K_SCREEN_OTHER;
        d.mouseRule = K_MOUSE_ENTER;
        d.staleRule = K_STALE_REBUILD;
        d.selectableCount = K_ELBOW_BUTTONS;
        // Button 0 is hidden on this screen, so the selection starts on a button that can be seen.
        d.firstSelected = K_ELBOW_LEAVE_BTN;
        d.titles = {"K9 Elbow Feedback Signals", "K9 Elbow Feedback Signals", "K9 Elbow Feedback Signals"};
        d.titleX = {140, 140, 140};
        d.titleY = 10;
        d.helpTopics = {"K9_Elbow_Feedback_Signals", "K9_Elbow_Feedback_Signals",
                        "K9_Elbow_Feedback_Signals"};
        d.helpSystems = {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3};
        d.prepare = ElbowPrepare;
        d.update = ElbowUpdate;
        d.ownKey = ElbowOwnKey;
        return d;
    }();
    return def;
}

// Uses the verified write routine with K_READ_ONLY_BYTE in place of a value, which makes it a
// confirmed read into *flags.
int ReadFeedbackByteVerified(int* flags) {
    return WriteRegisterVerified(flags, K_READ_ONLY_BYTE, -1, K_FEEDBACK_REG, 300, 5);
}

bool gStatesReady = false;

// Builds both states on first use and does nothing afterwards, so each entry point can call it at
// every step.
void EnsureStates() {
    if (gStatesReady) return;
    gStatesReady = true;
    gHw = HW_FEEDBACK{};
    gHw.st = NewScreenState(HwDef());
    gElbow = NewScreenState(ElbowDef());
    gElbowFlags = 0;
}

} // namespace

FEEDBACK_CALLS GLBL_FeedbackCalls = {ReadRegister, ReadFeedbackByteVerified, CmdSetFeedbackSignals,
                                     CmdSetSleepFeedbackBits, CmdSetTactraFeedbackBits};

int SelectReplyStreamOfScreen(int preset) {
    if (GLBL_ScreenCalls.CommunicationSystemType() < K_COMM_SYSTEM_STREAM_165)
        return GLBL_ScreenCalls.SelectReplyStream(1, K_NO_VALUE);
    return GLBL_ScreenCalls.SelectReplyStream(K_REPLY_STREAM_CUSTOM, preset);
}

int Scrn_FeedbackSignalBtns(int arg) {
    EnsureStates();
    return RunScreenStep(HwDef(), gHw.st, arg);
}

int Scrn_ElbowFeedbackSignalBtns(int arg) {
    EnsureStates();
    return RunScreenStep(ElbowDef(), gElbow, arg);
}

// Clearing the flag makes EnsureStates rebuild both states at once. The elbow buttons and the call
// table are left as they are.
void ResetFeedbackSignalScreens() {
    gStatesReady = false;
    EnsureStates();
}

void FeedbackSignalsResetState() {
    // With a null pointer, the next ElbowPrepare creates the button array anew.
    gElbowButtons = nullptr;
    ResetFeedbackSignalScreens();
    GLBL_FeedbackCalls = {ReadRegister, ReadFeedbackByteVerified, CmdSetFeedbackSignals,
                          CmdSetSleepFeedbackBits, CmdSetTactraFeedbackBits};
}
