/*
 * Runs four screens: the main menus of the hand/wrist controller and of the elbow, and the two
 * screens that change their control type. A menu reads the mode register while drawing and looks
 * up in a table where button 0 leads; a mode it cannot serve sends the user to the control-type
 * screen instead. The control-type screens share one set of callbacks, told apart by the hand flag
 * in CTRL_TYPE_SCREEN. A mode change there is sent, waited for and read back before factory
 * defaults are loaded. The states are created by EnsureStates on the first step, whichever screen
 * it belongs to.
 */
#include "screens/CSRC_MainMenus.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "screens/CSRC_UserChoices.h"
#include "screens/CSRC_Welcome.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using CAPS_BYTE = unsigned char VX_DIVA_DEV_CAPS::*;

constexpr const char* K_SORRY_GATED = "Sorry...        {#Y9G3B8Z5}";
constexpr const char* K_SORRY_HW_MODE = "Sorry...        {#H6G5D9S3}";
constexpr const char* K_SORRY_ELBOW_MODE = "Sorry...        {#X6G3D2W8}";
constexpr const char* K_CHANGING_MSG_BTN = "MSGBTN_ChangingCtrlType";
constexpr const char* K_DEFAULTS_MSG_BTN = "MSGBTN_LoadingFactoryDefaultSettings";
// Entries of GLBL_BUTTONS well above the seven buttons of a control-type screen, so loading that
// set leaves the two message boxes alone.
constexpr int K_CHANGING_SLOT = 28;
constexpr int K_DEFAULTS_SLOT = 29;
constexpr int K_ELBOW_MENU_BUTTONS = 8;
constexpr uint32_t K_CLASMO_MENU_DATE = 20050928u;

// What button 0 ("look and set") of a main menu leads to in each control mode, and the capability byte
// the firmware must set for it; modes without a row are not supported by the screens.
struct MODE_ROW {
    int mode;
    int pressCode;
    CAPS_BYTE gate; // null: always supported
    const char* refusal;
};

constexpr const char* K_FILTERED_DUAL = "Filtered Dual-EMG Control Mode is not supported.";
constexpr const char* K_FILTERED_SINGLE = "Filtered Single Channel Rate Control Mode is not supported.";
constexpr const char* K_FILTERED_FIRST_OVER = "Filtered Dual-EMG First-Over Control Mode is not supported.";

// Modes that share a settings screen share a code: 8, 9 and 13 all lead to 610. A mode without a
// row, such as 7 or 11, ends in the numbered refusal of LookAndSetCode.
constexpr MODE_ROW K_HW_MODES[] = {
    {6, 600, nullptr, nullptr},
    {8, 610, nullptr, nullptr},
    {9, 610, nullptr, nullptr},
    {10, 600, nullptr, nullptr},
    {12, 600, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12, K_FILTERED_DUAL},
    {13, 610, &VX_DIVA_DEV_CAPS::SupportsCtrlType_13, K_FILTERED_SINGLE},
    {14, 1014, nullptr, nullptr},
    {15, 600, &VX_DIVA_DEV_CAPS::SupportsCtrlType_15, K_FILTERED_FIRST_OVER},
};

// Differs from the hand/wrist table in more than the codes: modes 7 and 11 exist only here, and
// mode 10 needs its capability byte here but not there.
constexpr MODE_ROW K_ELBOW_MODES[] = {
    {6, 10600, nullptr, nullptr},
    {7, 11407, nullptr, nullptr},
    {8, 10610, nullptr, nullptr},
    {9, 10610, nullptr, nullptr},
    {10, 10600, &VX_DIVA_DEV_CAPS::SupportsCtrlType_10, "Dual-EMG First-Over Control Mode is not supported."},
    {11, 11411, nullptr, nullptr},
    {12, 10600, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12, K_FILTERED_DUAL},
    {13, 10610, &VX_DIVA_DEV_CAPS::SupportsCtrlType_13, K_FILTERED_SINGLE},
    {14, 11414, nullptr, nullptr},
    {15, 10600, &VX_DIVA_DEV_CAPS::SupportsCtrlType_15, K_FILTERED_FIRST_OVER},
};

// Button 0's press code for the mode; 0 after the refusal was shown (the control-type screen follows).
template <size_t N>
int LookAndSetCode(const MODE_ROW (&rows)[N], const VX_DIVA_DEV_CAPS& caps, int mode, const char* sorry) {
    for (const MODE_ROW& r : rows) {
        if (r.mode != mode) continue;
        // The byte must be exactly 1; any other value, non-zero ones included, is refused.
        if (r.gate == nullptr || caps.*(r.gate) == 1) return r.pressCode;
        ImgClearDevice();
        ImgRepaint();
        AppMessageBox(r.refusal, K_SORRY_GATED, MB_OK);
        return 0;
    }
    // Callers pass only the low four bits of the register, so the number has at most two digits
    // and the text fits the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "Control mode #%d is not supported!", mode);
    AppMessageBox(text, sorry, MB_OK);
    return 0;
}

void DrawLine(int x, int y, const char* text) {
    ImgOutTextXY(x, y, text);
}

// The result can also be a failure code, so callers pass it through IsByte before they mask out
// the mode.
int ReadModeByte(int cancelFlag) {
    return ReadRegister(K_CTRL_MODE_REG, 300, 5, cancelFlag, -1, 1000, 0);
}

// Tells a register value from a failure code. The check has to come before the mask: -2 & 15 is
// 14, which would pass for a valid control mode.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// Shows the message, asks for shutdown and returns K_END_PROGRAM, so a callback can return the
// result directly. The code goes into the message text and differs by caller: 340 for the elbow
// menu, 350 and 360 for building and running the elbow's control-type screen.
int FatalLostComm(int code) {
    ShowFatalErrorMessage(LostCommMessageText(code, K_CTRL_MODE_REG, K_REG_TYPE_BYTE).c_str());
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// The hand/wrist menu checks on every step that the controller answers. The simulated controller falls
// silent or answers again only when the program sends it something (a command, the tester's keys), and
// nothing goes out while the scheduler leaves steps out, so those steps can wait for input. A real
// controller's frames arrive every few tens of milliseconds and may stop at any moment, and a port open in
// demo mode may bring command packets for the simulated controller: there every step checks.
bool LinkCheckCanWait() {
    if (GLBL_DemoMode != 1) return false;
    const int port = GLBL_CommPortIdx;
    // A last status of -2 on a port in range is what counts as open here, and it rules waiting
    // out. With no valid port index the simulated controller is the only partner and the check can
    // wait.
    return !(port >= 0 && port < K_COMM_PORT_COUNT && CommPortLastStatus(port) == -2);
}

// Does nothing in demo mode or when the port index is outside 0..255.
void FlushReceivedBytes() {
    if (GLBL_DemoMode != 1 && GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx <= 255)
        GLBL_ScreenCalls.CommPortFlushRx(GLBL_CommPortIdx);
}

// ---------------------------------------------------------------------------------------------------------
// Hand/wrist main menu (500)

SCREEN_STATE gHwMenu;

// Ctrl+W on a main menu opens the set-up wizard.
int MainMenuOwnKey(SCREEN_STATE& st, int key) {
    // 0 reports the key as not taken here; 1 reports it as dealt with.
    if (key != K_KEY_CTRL_W) return 0;
    st.nextTarget = K_GOTO_SETUP_WIZARD;
    return 1;
}

SCREEN_DEF DefOf(const char* name, int ownId, int kind, int staleRule) {
    SCREEN_DEF d;
    d.name = name;
    d.ownId = ownId;
    d.kind = kind;
    d.staleRule = staleRule;
    return d;
}

SCREEN_DEF MainMenuDefBase(const char* name, int ownId) {
    SCREEN_DEF d = DefOf(name, ownId, K_SCREEN_MENU, K_STALE_REBUILD);
    d.ownKey = MainMenuOwnKey;
    return d;
}

// Passes this menu's id to the control-type and switch-control screens first, so that the Back
// button of the control-type screen has a target to return to. Then it loads the nine buttons and
// decides which of them show; button 0 gets its press code later, in HwMenuDraw.
int HwMenuPrepare(SCREEN_STATE& st) {
    GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
    Scrn_SelectControlType(K_SCREEN_ID_HW_MAIN_MENU);
    Scrn_ManageAllSwitchCtrlBtns(K_SCREEN_ID_HW_MAIN_MENU);
    if (LoadExactButtonSet("OPBTN_Scrn_EMG_MainMenu", 9) != 1) return K_END_PROGRAM;
    st.buttonCount = 9;
    BUTTON** b = GLBL_BUTTONS;
    const bool armSystem = GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3;
    // Exactly one of buttons 2 and 3 shows, depending on the control system.
    b[2]->Visible = armSystem ? 0 : 1;
    b[3]->Visible = armSystem ? 1 : 0;
    const bool handWrist = GLBL_ActiveController == K_HAND_WRIST_CONTROLLER;
    // Needs both the hand/wrist controller as the active one and a ClasmoControlType at or above
    // the limit; a value equal to the limit is enough.
    b[8]->Visible = handWrist && GLBL_HandDevCaps.ClasmoControlType >= K_CLASMO_MENU_DATE ? 1 : 0;
    // The grip force sensor button stays hidden, also on firmware that has the sensor.
    b[7]->Visible = 0;
    return 1;
}

// Reads the mode on each draw, because button 0's target and one of the text lines depend on it. A
// failed read returns -2 here, whereas the elbow menu ends the program. For a mode that was
// refused, the result is the id of the control-type screen.
int HwMenuDraw(SCREEN_STATE& st) {
    const int modeByte = ReadModeByte(0);
    if (!IsByte(modeByte)) return -2;
    // The mode is the low four bits of the register: 0x2E gives 14. The upper bits play no part on
    // these screens.
    const int mode = modeByte & 15;
    const int code = LookAndSetCode(K_HW_MODES, GLBL_HandDevCaps, mode, K_SORRY_HW_MODE);
    if (code == 0) return K_SCREEN_ID_SELECT_CTRL_TYPE;
    BUTTON** b = GLBL_BUTTONS;
    b[0]->PressCode = code;

    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    const int x0 = b[0]->TLXploc + b[0]->LRwide + 10, y0 = b[0]->TLYploc;
    // Without an external controller only two lines stand beside button 0, so the heading moves
    // down by 15: the lines are at y0 - 5 and y0 + 10 instead of running from y0 - 20 to y0 + 25.
    const int d = GLBL_ControllerIsExternal == 1 ? 0 : 15;
    DrawLine(x0, y0 - 20 + d, GLBL_CL2CanDoCtrlModeSwitch ? "Wrist Settings" : "Hand Settings");
    if (GLBL_ControllerIsExternal == 1) {
        DrawLine(x0, y0 - 5, "Switch Control");
        DrawLine(x0, y0 + 10, mode == 8 || mode == 9 ? "Sleep Timer" : "Relax Timer");
        DrawLine(x0, y0 + 25, "Save/Recall Settings");
    } else {
        DrawLine(x0, y0 + 10, "Save/Recall Settings");
    }
    const int x1 = b[1]->TLXploc + b[0]->LRwide + 10, y1 = b[1]->TLYploc;
    DrawLine(x1, y1 - 5, "Settings");
    DrawLine(x1, y1 + 10, "Feedback Signals");
    SetMainWindowTitle(GLBL_ActiveController);
    return 1;
}

const SCREEN_DEF& HwMenuDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d = MainMenuDefBase("Scrn_EMG_MainMenu", K_SCREEN_ID_HW_MAIN_MENU);
        d.mouseRule = K_MOUSE_ENTER;
        d.navigation = K_NAV_CENTRE_SCAN;
        d.buttonCount = 0; // loaded by the screen, which checks the count
        d.titles = {"Vantor Arm Main Menu", "Corlan 2 Main Menu", "K9 Hand Main Menu"};
        d.titleX = {165, 155, 175};
        d.titleY = 15;
        d.helpTopics = {"Vantor_Arm_Main_Menu", "Corlan_2_Main_Menu", "K9_Hand_Main_Menu"};
        d.prepare = HwMenuPrepare;
        d.draw = HwMenuDraw;
        d.update = [](SCREEN_STATE&) {
            // The check runs the simulated controller; steps left out while the menu waited for input
            // would each have run it, so the ticks they spanned run first.
            if (GLBL_DemoMode == 1) SimNodeCatchUp();
            int gain = 0;
            // The gain itself is not used. The read only shows whether the controller still
            // answers, and -2 reports that it does not.
            return AccessScaledRegister('R', &gain, 0, K_GAIN_A_REG, 300, 5) == 1 ? 1 : -2;
        };
        d.idleUntilInput = [](const SCREEN_STATE&) { return LinkCheckCanWait() ? 1 : 0; };
        return d;
    }();
    return def;
}

// ---------------------------------------------------------------------------------------------------------
// Elbow main menu (10060)

SCREEN_STATE gElbowMenu;
// Null until the first build of the elbow menu. Later builds reuse the same buttons, which is why
// ElbowMenuPrepare and ElbowMenuDraw set visibility and press code anew.
BUTTON** gElbowMenuButtons = nullptr;

struct ELBOW_MENU_BUTTON {
    const char* text;
    int pressCode;
    int x, y;
};
// The row number is the button number, and other code depends on it: ElbowMenuPrepare hides 2 and
// 3, and ElbowMenuDraw writes beside 0 and 1. The 0 in the first row is replaced by ElbowMenuDraw
// once the mode is known.
constexpr ELBOW_MENU_BUTTON K_ELBOW_MENU[K_ELBOW_MENU_BUTTONS] = {
    {"LOOK AND SET", 0, 50, 70},
    {"USER CHOICES", 10400, 50, 143},
    {"SELECT CONTROL TYPE", K_SCREEN_ID_SELECT_ELBOW_CTRL_TYPE, 50, 216},
    {"ELBOW LOCK SETTINGS", 10100, 50, 289},
    {"HAND MENU", K_GOTO_HAND_WRIST_CTRL, 50, 362},
    {"QUIT PROGRAM", K_END_PROGRAM, 50, 435},
    {"SET UP WIZARD", K_GOTO_SETUP_WIZARD, 450, 362},
    {"SYSTEM PARAMETERS", 110, 450, 435},
};

// Builds the buttons in code instead of loading them from the objects file. Returns 1 at once when
// they already exist, and 0 when the array could not be allocated, which ends the program in
// ElbowMenuPrepare.
int CreateElbowMenuButtons() {
    if (gElbowMenuButtons != nullptr) return 1;
    AllocButtonArray(&gElbowMenuButtons, K_ELBOW_MENU_BUTTONS, "Scrn_K9_Elbow_MainMenu");
    if (gElbowMenuButtons == nullptr) return 0;
    int widest = 0;
    for (int i = 0; i < K_ELBOW_MENU_BUTTONS; ++i) {
        BUTTON* b = gElbowMenuButtons[i];
        const ELBOW_MENU_BUTTON& e = K_ELBOW_MENU[i];
        ReplaceButtonTextSlot(&b->btext, e.text);
        b->PressCode = e.pressCode;
        b->TLXploc = e.x;
        b->TLYploc = e.y;
        b->TBhigh = 20;
        b->Shape = 1;
        b->CornerRadius = 10;
        b->FrameWidth = 3;
        b->BackColor = LogicalColor(14);
        b->FrameNormColor = LogicalColor(0);
        b->FrameHighColor = LogicalColor(15);
        b->btext_color = LogicalColor(0);
        b->btext_font = 0;
        b->btext_size = 1;
        b->CanClick = 1;
        widest = std::max(widest, FitButtonToText(b));
    }
    // Needs a second pass, since the widest text is known only after all buttons have been fitted:
    // fitted widths of 120, 180 and 150 would all become 180.
    for (int i = 0; i < K_ELBOW_MENU_BUTTONS; ++i)
        gElbowMenuButtons[i]->LRwide = widest;
    return 1;
}

int ElbowMenuPrepare(SCREEN_STATE& st) {
    GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
    Scrn_SelectElbowControlType(K_SCREEN_ID_ELBOW_MAIN_MENU);
    Scrn_ManageAllElbowSwitchCtrlBtns(K_SCREEN_ID_ELBOW_MAIN_MENU);
    if (CreateElbowMenuButtons() != 1) return K_END_PROGRAM;
    // This menu has its own button array, so the state must be pointed at it; the other three
    // screens load theirs into GLBL_BUTTONS.
    st.buttons = gElbowMenuButtons;
    st.buttonCount = K_ELBOW_MENU_BUTTONS;
    // Control types are changed through the wizard; the lock settings have no screen of their own.
    gElbowMenuButtons[2]->Visible = 0;
    gElbowMenuButtons[3]->Visible = 0;
    return 1;
}

// Sets button 0's target from the current mode, for example 11407 for mode 7, and writes the
// explanations beside the first two buttons. A read that yields no byte is fatal here.
int ElbowMenuDraw(SCREEN_STATE& st) {
    const int modeByte = ReadModeByte(1);
    if (!IsByte(modeByte)) return FatalLostComm(340);
    const int code = LookAndSetCode(K_ELBOW_MODES, GLBL_ElbowDevCaps, modeByte & 15, K_SORRY_ELBOW_MODE);
    if (code == 0) return K_SCREEN_ID_SELECT_ELBOW_CTRL_TYPE;
    BUTTON** b = gElbowMenuButtons;
    b[0]->PressCode = code;
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    const int x0 = b[0]->TLXploc + b[0]->LRwide + 10, y0 = b[0]->TLYploc;
    DrawLine(x0, y0 - 20, "Elbow Settings");
    DrawLine(x0, y0 - 5, "Lock / Unlock");
    DrawLine(x0, y0 + 10, "Freeswing / Relax");
    DrawLine(x0, y0 + 25, "Save/Recall Settings");
    DrawLine(b[1]->TLXploc + b[1]->LRwide + 10, b[1]->TLYploc + 1, "Settings");
    SetMainWindowTitle(GLBL_ActiveController);
    return 1;
}

const SCREEN_DEF& ElbowMenuDef() {
    static const SCREEN_DEF def = [] {
        SCREEN_DEF d = MainMenuDefBase("Scrn_K9_Elbow_MainMenu", K_SCREEN_ID_ELBOW_MAIN_MENU);
        // A click on the selected button steps, and every step key presses it here.
        d.mouseRule = K_MOUSE_STEPS;
        d.selectableCount = K_ELBOW_MENU_BUTTONS; // the previous or next visible button, wrapping
        d.titles = {"K9 Elbow Controller Main Menu", "K9 Elbow Controller Main Menu",
                    "K9 Elbow Controller Main Menu"};
        d.titleX = {105, 105, 105};
        d.titleY = 10;
        d.helpTopics = {"K9_Elbow_Main_Menu", "K9_Elbow_Main_Menu", "K9_Elbow_Main_Menu"};
        d.helpSystems = {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3};
        d.prepare = ElbowMenuPrepare;
        d.draw = ElbowMenuDraw;
        // Its running step reads nothing from the controller: it only takes input.
        d.idleUntilInput = [](const SCREEN_STATE&) { return 1; };
        return d;
    }();
    return def;
}

// ---------------------------------------------------------------------------------------------------------
// Control-type screens (1400, 11400)

struct CTRL_TYPE_SCREEN {
    // Must stay a member of this struct, because TypeScreen finds the screen by this member's
    // address.
    SCREEN_STATE st;
    bool hand = true;
    // The mode from the latest good read. TypeOwnKey compares the pressed button with it to see
    // whether there is anything to change.
    int lastModeRead = K_NO_VALUE;
    // The mode the buttons are drawn for. K_NO_VALUE makes the next TypeUpdate that reads the
    // register draw them all without counting it as a change.
    int lastModeShown = K_NO_VALUE;
    // Set when a re-read differs from the mode shown; leaveResult turns it into K_LINK_STALE and
    // clears it.
    int modeChanged = 0;
    int foundMode = K_NO_VALUE; // hand/wrist: found at build or set by the last change
    int stepCounter = 0;        // hand/wrist: register 130 is re-read while it is below 1
    // The text colours each mode button was stored with: not the current mode, the current mode.
    std::array<int, 7> textOff{}, textOn{};
};
CTRL_TYPE_SCREEN gHwType;
CTRL_TYPE_SCREEN gElbowType;

struct MODE_BUTTON {
    int mode;
    CAPS_BYTE gate;
    const char* text; // hand/wrist: written over the stored text (null keeps it)
};
// Row i serves button i + 1, because button 0 is Back. Modes 13 and 15 have no button here,
// although the main menu serves them when the controller already has them.
constexpr MODE_BUTTON K_HW_MODE_BUTTONS[6] = {
    {6, &VX_DIVA_DEV_CAPS::SupportsCtrlType_06, "Dual Channel EMG"},
    {10, &VX_DIVA_DEV_CAPS::SupportsCtrlType_10, "Dual Channel EMG First Over"},
    {12, &VX_DIVA_DEV_CAPS::SupportsCtrlType_12, nullptr},
    {14, &VX_DIVA_DEV_CAPS::SupportsCtrlType_14, "Dual Channel Alt. Input"},
    {8, &VX_DIVA_DEV_CAPS::SupportsCtrlType_08, "Single Channel EMG"},
    {9, &VX_DIVA_DEV_CAPS::SupportsCtrlType_09, "Single Channel Alt. Input"},
};
// The null texts keep the captions that come with the stored buttons.
constexpr MODE_BUTTON K_ELBOW_MODE_BUTTONS[6] = {
    {6, &VX_DIVA_DEV_CAPS::SupportsCtrlType_06, nullptr},
    {14, &VX_DIVA_DEV_CAPS::SupportsCtrlType_14, nullptr},
    {11, &VX_DIVA_DEV_CAPS::SupportsCtrlType_11, nullptr},
    {7, &VX_DIVA_DEV_CAPS::SupportsCtrlType_07, nullptr},
    {8, &VX_DIVA_DEV_CAPS::SupportsCtrlType_08, nullptr},
    {9, &VX_DIVA_DEV_CAPS::SupportsCtrlType_09, nullptr},
};

// Callbacks receive only the state, so the owner is found by comparing addresses. A copy of the
// hand/wrist state would be taken for the elbow's; pass on the original by reference.
CTRL_TYPE_SCREEN& TypeScreen(const SCREEN_STATE& st) {
    return &st == &gHwType.st ? gHwType : gElbowType;
}

const char* HwTypeTitle(int* x) {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        *x = 150;
        return "Vantor Arm Control Type";
    }
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        *x = 170;
        return "K9 Hand Control Type";
    }
    *x = 110;
    return GLBL_CL2CanDoCtrlModeSwitch ? "Corlan 2 Wrist Control Type" : "Corlan 2 Hand Control Type";
}

// Builds either screen: title, the two message boxes, a first read of the mode, then the seven
// buttons. The boxes are loaded now so that ChangeControlMode can show them straight away.
int TypePrepare(SCREEN_STATE& st) {
    CTRL_TYPE_SCREEN& ct = TypeScreen(st);
    GLBL_ScreenCalls.SelectReplyStream(1, K_NO_VALUE);
    int x = 60;
    const char* title = ct.hand ? HwTypeTitle(&x) : "K9 Elbow Control Type";
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, 15, title);

    RecallSingleButton(GLBL_BUTTONS[K_CHANGING_SLOT], K_CHANGING_MSG_BTN, K_SCREEN_OBJECTS_FILE);
    RecallSingleButton(GLBL_BUTTONS[K_DEFAULTS_SLOT], K_DEFAULTS_MSG_BTN, K_SCREEN_OBJECTS_FILE);

    const int modeByte = ReadModeByte(0);
    // A lost controller ends the step with -2 on the hand/wrist screen but shuts the program down
    // on the elbow's.
    if (!IsByte(modeByte)) return ct.hand ? -2 : FatalLostComm(350);
    if (ct.hand) ct.foundMode = modeByte & 15;

    const char* group = ct.hand ? "OPBTN_Scrn_SelectControlType" : "OPBTN_Scrn_SelectElbowControlType";
    if (LoadExactButtonSet(group, 7) != 1) return K_END_PROGRAM;
    st.buttonCount = 7;
    const VX_DIVA_DEV_CAPS& caps = ct.hand ? GLBL_HandDevCaps : GLBL_ElbowDevCaps;
    const MODE_BUTTON* rows = ct.hand ? K_HW_MODE_BUTTONS : K_ELBOW_MODE_BUTTONS;
    GLBL_BUTTONS[0]->PressCode = K_PRESS_BACK;
    for (int i = 1; i <= 6; ++i) {
        BUTTON* b = GLBL_BUTTONS[i];
        const MODE_BUTTON& r = rows[i - 1];
        // The press code is the control mode itself. TypeUpdate compares it with the mode read to
        // mark the current button, and TypeOwnKey passes it on as the mode to set.
        b->PressCode = r.mode;
        b->Visible = caps.*(r.gate) == 1 ? 1 : 0;
        if (r.text) ReplaceButtonTextSlot(&b->btext, r.text);
        // Taken from the freshly loaded button, because TypeUpdate hands both colours to
        // SetButtonTwoState on each redraw. A button stored without a second colour uses the first
        // for both.
        ct.textOff[size_t(i)] = b->btext_color;
        ct.textOn[size_t(i)] = b->btext_color2 >= 0 ? b->btext_color2 : b->btext_color;
    }
    return 1;
}

// Makes the first TypeUpdate after a build read the register and draw every visible mode button:
// the counter at 0 allows the read, and the cleared lastModeShown differs from any mode.
int TypeDraw(SCREEN_STATE& st) {
    CTRL_TYPE_SCREEN& ct = TypeScreen(st);
    FlushReceivedBytes();
    ct.lastModeShown = K_NO_VALUE;
    ct.modeChanged = 0;
    ct.stepCounter = 0;
    return 1;
}

// Re-reads the mode and shows it on the mode buttons when it changed.
int TypeUpdate(SCREEN_STATE& st) {
    CTRL_TYPE_SCREEN& ct = TypeScreen(st);
    // The elbow screen reads on every step. The hand/wrist screen reads only while its counter is
    // below 1, which is once per round of K_SCREEN_CTRL_MODE_STEPS steps in normal running.
    if (!ct.hand || ct.stepCounter < 1) {
        const int modeByte = ReadModeByte(1);
        if (!IsByte(modeByte)) {
            if (ct.hand) return -2;
            return EndScreenStepEarly(st, FatalLostComm(360), K_SCRN_BUILD);
        }
        ct.lastModeRead = modeByte & 15;
        if (ct.lastModeRead != ct.lastModeShown) {
            // The first reading after a build only fills in the display. Going from a shown 6 to a
            // read 10 later does count as a change.
            if (ct.lastModeShown != K_NO_VALUE) ct.modeChanged = 1;
            ct.lastModeShown = ct.lastModeRead;
            for (int i = 1; i < st.buttonCount; ++i) {
                BUTTON* b = st.buttons[i];
                if (!b->Visible) continue;
                // Copied first, so that the text passed for both states stays valid even if the
                // call replaces the button's own text.
                const std::string text = ButtonText(b);
                SetButtonTwoState(b, b->BackColor0, ct.textOff[size_t(i)], text.c_str(), b->BackColor1,
                                  ct.textOn[size_t(i)], text.c_str(),
                                  b->PressCode == ct.lastModeRead ? 1 : 0);
            }
            // Redrawing the buttons can cover the selection frame, so it is drawn again
            // afterwards.
            if (st.selectedIdx >= 0 && st.selectedIdx < st.buttonCount)
                DrawButtonFrame(st.buttons[st.selectedIdx], 1);
            ImgRepaint();
        }
    }
    // Wraps to 0, which brings the next read. From the -1 that TypeOwnKey sets it goes to 0 first,
    // so a key press is followed by reads on two steps in a row.
    if (ct.hand) ct.stepCounter = (ct.stepCounter + 1) % K_SCREEN_CTRL_MODE_STEPS;
    return 1;
}

// Waits for the controller's stream to deliver register 606 again: up to 1500 passes of at least 16 ms,
// cut short when the program is asked to stop. 1 when it came.
int WaitForGainRegister() {
    // Clears the mark of an earlier delivery; otherwise the loop would end at once on a value that
    // came before the mode change.
    ClearFreshBits(K_GAIN_A_REG, 1);
    for (int pass = 0; pass < K_CTRL_MODE_POLLS; ++pass) {
        if (GLBL_ExitRequested != 0) return 0;
        if (WaitFresh(K_GAIN_A_REG, 1, nullptr) == 1) return GLBL_ExitRequested == 0 ? 1 : 0;
        // In demo mode the simulated controller has to be run from inside this loop, as the
        // program's other steps stand still meanwhile.
        if (GLBL_DemoMode == 1) SimNodeExecutePacket(nullptr);
        ReceivePump();
        DelayMs(16);
    }
    return 0;
}

// Sends the new mode, selects the controller again, waits for its data and reads the mode back
// before it touches any settings. Returns -2 only when restoring the defaults reports -2. A mode
// that did not take is shown as a timed message and returns 1, as success does, so the screen goes
// on and the next re-read shows the mode in force.
int ChangeControlMode(CTRL_TYPE_SCREEN& ct, int newMode) {
    GLBL_CtrlTypeCalls.SendGuardPacket();
    DelayMs(100);
    GLBL_CtrlTypeCalls.CmdSetControlMode(newMode);
    BUTTON* changing = GLBL_BUTTONS[K_CHANGING_SLOT];
    ShowOrHideMsgButton(changing, K_MSGBTN_SHOW);
    DelayMs(500);
    GLBL_CtrlTypeCalls.SelectActiveController(ct.hand ? K_HAND_WRIST_CONTROLLER : K_ELBOW_CONTROLLER,
                                              K_LINK_THOROUGH);
    // The result is not checked, because the read of the mode register below decides whether the
    // change worked.
    WaitForGainRegister();
    ShowOrHideMsgButton(changing, K_MSGBTN_HIDE);
    // Tested after the box is hidden, so a stop request leaves no message standing and starts no
    // load of defaults.
    if (GLBL_ExitRequested != 0) return 1;

    // Factory defaults take their mode from register 130: unless the controller holds the new mode,
    // they would overwrite the user's settings of the old one.
    const int modeByte = ReadModeByte(1);
    if (!IsByte(modeByte) || (modeByte & 15) != newMode) {
        ShowTimedErrorMessage(K_MODE_NOT_CHANGED_TEXT, GLBL_RptErrX, GLBL_RptErrY, K_MODE_NOT_CHANGED_MS);
        return 1;
    }
    // Only a hand/wrist change between modes 6 and 10, in either direction, leaves the settings as
    // they are. A change from 6 to 12 loads the defaults, and so does each confirmed change on the
    // elbow.
    const bool keepsSettings =
        ct.hand && ((ct.foundMode == 6 && newMode == 10) || (ct.foundMode == 10 && newMode == 6));
    if (!keepsSettings) {
        BUTTON* loading = GLBL_BUTTONS[K_DEFAULTS_SLOT];
        ShowOrHideMsgButton(loading, K_MSGBTN_SHOW);
        if (GLBL_CtrlTypeCalls.RestoreFactoryDefaultSettings() == -2) {
            ShowOrHideMsgButton(loading, K_MSGBTN_HIDE);
            return -2;
        }
        DelayMs(500);
        ShowOrHideMsgButton(loading, K_MSGBTN_HIDE);
    }
    if (ct.hand) {
        // The next change is judged from this mode, not from the one found at build: after 6 to
        // 12, going on to 10 loads the defaults although the screen was opened in mode 6.
        ct.foundMode = newMode;
        // Keeps the waits above from counting as time since the screen's last step.
        ct.st.prevCallTime = GetMsTickCount();
    }
    return 1;
}

// Acts on Enter and Space only. Back goes to the return target; a mode button starts
// ChangeControlMode unless that mode is already in force.
int TypeOwnKey(SCREEN_STATE& st, int key) {
    if (key != K_KEY_ENTER && key != K_KEY_SPACE) return 0;
    CTRL_TYPE_SCREEN& ct = TypeScreen(st);
    // With no valid button selected the key is swallowed, since there is no press code to act on.
    if (st.selectedIdx < 0 || st.selectedIdx >= st.buttonCount) return 1;
    const int code = st.buttons[st.selectedIdx]->PressCode;
    if (code == K_PRESS_BACK) {
        st.nextTarget = st.returnTarget;
        return 1;
    }
    // Set before the comparison, so pressing the current mode's button also brings a fresh read of
    // the register.
    if (ct.hand) ct.stepCounter = -1;
    if (code == ct.lastModeRead) return 1;
    if (ChangeControlMode(ct, code) == -2) return EndScreenStepEarly(st, -2, K_SCRN_RUNNING);
    return 1;
}

SCREEN_DEF TypeDefOf(const char* name, int ownId, int staleRule, const SYSTEM_TEXTS& helpTopics,
                     const std::array<int, 3>& helpSystems) {
    SCREEN_DEF d = DefOf(name, ownId, K_SCREEN_OTHER, staleRule);
    d.mouseRule = K_MOUSE_ENTER;
    d.selectableCount = 7;
    d.helpTopics = helpTopics;
    d.helpSystems = helpSystems;
    d.prepare = TypePrepare;
    d.draw = TypeDraw;
    d.update = TypeUpdate;
    d.ownKey = TypeOwnKey;
    d.leaveResult = [](SCREEN_STATE& st) {
        CTRL_TYPE_SCREEN& ct = TypeScreen(st);
        // Reports the change once: the flag is cleared on the way out, and a further call gives
        // K_NO_VALUE until another change is seen.
        if (ct.modeChanged) {
            ct.modeChanged = 0;
            return K_LINK_STALE;
        }
        return K_NO_VALUE;
    };
    return d;
}

// The control-type screens: the hand/wrist controller's, then the elbow's.
const SCREEN_DEF& TypeDef(size_t which) {
    // Built once, on first use. The order is fixed by the callers: HwTypeDef takes entry 0 and
    // ElbowTypeDef entry 1.
    static const std::array<SCREEN_DEF, 2> defs = {
        TypeDefOf("Scrn_SelectControlType", K_SCREEN_ID_SELECT_CTRL_TYPE, K_STALE_REPORT,
                  {"Vantor_Arm_Select_Control_Type", "Corlan_2_Select_Control_Type",
                   "Corlan_2_Select_Control_Type"},
                  {K_CTRL_SYSTEM_VANTOR_ARM, K_CTRL_SYSTEM_CORLAN_2, K_CTRL_SYSTEM_CORLAN_2}),
        TypeDefOf("Scrn_SelectElbowControlType", K_SCREEN_ID_SELECT_ELBOW_CTRL_TYPE, K_STALE_REBUILD,
                  {"K9_Configuration_Wizard_Introduction", "K9_Configuration_Wizard_Introduction",
                   "K9_Configuration_Wizard_Introduction"},
                  {K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3, K_CTRL_SYSTEM_OSTREL_ARM_3})};
    return defs[which];
}

const SCREEN_DEF& HwTypeDef() {
    return TypeDef(0);
}

const SCREEN_DEF& ElbowTypeDef() {
    return TypeDef(1);
}

// Looks in GLBL_LinkCalls at the time of the call, so a function put there later is also used by
// the control-type screens.
int SelectActiveControllerHook(int controller, int linkOption) {
    return GLBL_LinkCalls.SelectActiveController(controller, linkOption);
}

bool gStatesReady = false;

// Creates all four states the first time any screen steps, and again after ResetMainMenuScreens.
// The states are assigned in place, so references to them and the address TypeScreen compares stay
// valid.
void EnsureStates() {
    if (gStatesReady) return;
    gStatesReady = true;
    gHwMenu = NewScreenState(HwMenuDef());
    gElbowMenu = NewScreenState(ElbowMenuDef());
    gHwType = CTRL_TYPE_SCREEN{};
    gHwType.st = NewScreenState(HwTypeDef());
    gHwType.hand = true;
    gElbowType = CTRL_TYPE_SCREEN{};
    gElbowType.st = NewScreenState(ElbowTypeDef());
    // Needed after the assignment above, since a new CTRL_TYPE_SCREEN starts with hand set to
    // true; without it the elbow screen would run as the hand/wrist one.
    gElbowType.hand = false;
}

// Takes the definition as a function, so it is fetched only after the states exist. The reference
// st may be bound before that, because EnsureStates fills the same object.
int StepScreen(const SCREEN_DEF& (*def)(), SCREEN_STATE& st, int arg) {
    EnsureStates();
    return RunScreenStep(def(), st, arg);
}

} // namespace

// The calls that change a controller's mode go through this table, so they can be replaced as a
// group; MainMenusResetState puts these entries back.
CTRL_TYPE_CALLS GLBL_CtrlTypeCalls = {SendGuardPacket, CmdSetControlMode, SelectActiveControllerHook,
                                      RestoreFactoryDefaultSettings};

// Loads a numbered group into the first entries of GLBL_BUTTONS and insists on the exact number.
// For a count of 7, the names ending in _000 to _006 must load and _007 must not; finding 6 or 8
// shows the error and asks for shutdown. Returns 1 when the number is right and 0 otherwise.
int LoadExactButtonSet(const char* group, int count) {
    int found = 0;
    for (int i = 0; i <= count && i < K_GLBL_BUTTONS_COUNT; ++i) {
        BUTTON* b = GLBL_BUTTONS[i];
        if (b == nullptr || b->id == nullptr) break;
        // Entry `count` is only asked whether the file has one more button; it is reloaded by the
        // screen that uses it.
        const std::string ownName = b->id->SIDstr;
        char name[80];
        std::snprintf(name, sizeof name, "%s_%.3d", group, i);
        const int rc = RecallSingleButton(b, name, K_SCREEN_OBJECTS_FILE);
        // Puts the entry's own name back whether or not the recall worked, so the entry does not
        // keep the name of the button loaded into it.
        std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", ownName.c_str());
        if (rc != 1) break;
        ++found;
    }
    if (found != count) {
        ShowFatalErrorMessage(K_OBJECTS_FILE_ERROR);
        RequestProgramShutDown(0);
        return 0;
    }
    return 1;
}

int Scrn_EMG_MainMenu() {
    return StepScreen(HwMenuDef, gHwMenu, K_SCRN_RUN_STEP);
}

int Scrn_K9_Elbow_MainMenu() {
    return StepScreen(ElbowMenuDef, gElbowMenu, K_SCRN_RUN_STEP);
}

// The argument is either K_SCRN_RUN_STEP or the id of the screen to return to; HwMenuPrepare uses
// the second form.
int Scrn_SelectControlType(int arg) {
    return StepScreen(HwTypeDef, gHwType.st, arg);
}

int Scrn_SelectElbowControlType(int arg) {
    return StepScreen(ElbowTypeDef, gElbowType.st, arg);
}

// Clearing the flag makes EnsureStates build all four states anew. The elbow menu's buttons are
// left in place and reused.
void ResetMainMenuScreens() {
    gStatesReady = false;
    EnsureStates();
}

// Goes further than ResetMainMenuScreens: it also forgets the elbow menu's button array, so the
// next build creates a new one, and restores the standard calls.
void MainMenusResetState() {
    gElbowMenuButtons = nullptr;
    ResetMainMenuScreens();
    GLBL_CtrlTypeCalls = {SendGuardPacket, CmdSetControlMode, SelectActiveControllerHook,
                          RestoreFactoryDefaultSettings};
}
