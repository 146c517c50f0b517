// The entry screens of the two controller sides: the hand/wrist main menu (500) and the elbow main menu
// (10060), from which the user reaches the settings of the current control mode, the user choices, the
// other controller, the set-up wizard and the system settings; and the two control-type screens (1400,
// 11400), which change the control mode of the active controller and load the new mode's factory
// defaults.
#pragma once

constexpr int K_SCREEN_ID_HW_MAIN_MENU = 500;
constexpr int K_SCREEN_ID_ELBOW_MAIN_MENU = 10060;
constexpr int K_SCREEN_ID_SELECT_CTRL_TYPE = 1400;
constexpr int K_SCREEN_ID_SELECT_ELBOW_CTRL_TYPE = 11400;
constexpr int K_KEY_CTRL_W = 0x1117;

constexpr int K_GAIN_A_REG = 606;       // arrives fresh again once the controller streams after a change
constexpr int K_CTRL_MODE_POLLS = 1500; // passes of at least 16 ms that wait for it
constexpr unsigned K_MODE_NOT_CHANGED_MS = 3000;
constexpr const char* K_MODE_NOT_CHANGED_TEXT =
    "The controller did not confirm the new control mode: the control mode was not changed.";
constexpr const char* K_OBJECTS_FILE_ERROR = "Error in objects configuration file!";

// No argument: one step. 500 to stay, the chosen target when leaving, 1400 after an unsupported-mode
// message, -2 when the controller stops answering.
int Scrn_EMG_MainMenu();
// No argument: one step. 10060 to stay, the chosen target, 11400 after an unsupported-mode message,
// -31000 after a fatal link failure.
int Scrn_K9_Elbow_MainMenu();
// -32767: one step (the own id to stay, the return target, -3006 after a mode change, -31000 or -2); any
// other value becomes the return target, the screen is reset and -31000 comes back.
int Scrn_SelectControlType(int arg);
int Scrn_SelectElbowControlType(int arg);

// The routines the control-type screens change the mode with. They start out as the link's routines;
// tests put recorders in their place.
struct CTRL_TYPE_CALLS {
    int (*SendGuardPacket)();
    int (*CmdSetControlMode)(int mode);
    int (*SelectActiveController)(int controller, int linkOption);
    int (*RestoreFactoryDefaultSettings)();
};
extern CTRL_TYPE_CALLS GLBL_CtrlTypeCalls;

// Loads the stored button set `group` ("<group>_000" ...) into GLBL_BUTTONS 0 .. count - 1 when the
// screen objects file holds exactly that many buttons of it. Otherwise the program stops with "Error in
// objects configuration file!" and 0 comes back.
int LoadExactButtonSet(const char* group, int count);

// Tests: the screens' static state back to the start of a program run.
void ResetMainMenuScreens();

// Back to the state at program start: the above, the elbow menu's buttons dropped and the real calls in
// the control-type table.
void MainMenusResetState();
