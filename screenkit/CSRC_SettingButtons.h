// Drawn-button widgets that change controller settings and that several settings screens embed: the
// pair of option buttons that sets the wrist switching mode, the automatic switch back to the hand with
// its timer value, the three power-level buttons, and a button bound to one node-configuration item.
// They follow the widget protocol (build -2013, update -2000, keys with the selected index).
#pragma once

struct BUTTON;
struct MEMBLK;

constexpr int K_WIDGET_REQUEST_SENT = -2029; // a request went out in this call: skip other requests
constexpr int K_NO_PENDING_MODE = 255;
constexpr int K_WRIST_SWITCH_MODE_REG = 393; // read-back of internal EEPROM offset 136
constexpr int K_WRIST_RESTRICTION_REG = 396; // Vantor arm: bits 1 and 3 restrict the switching
constexpr int K_AUTO_SWITCH_REG = 415;       // automatic switch to the hand on or off
constexpr int K_AUTO_SWITCH_TIMER_REG = 134; // its timer value
constexpr int K_SWITCH_WINDOW_REG = 855;     // Vantor arm: what the switch-window screen shows
constexpr int K_POWER_LEVEL_REG = 148;       // low two bits: 0 Smooth, 1 Medium, 2 or 3 Quick
constexpr int K_WIDGET_MESSAGE_MS = 2000;

// The wrist switching mode as two option buttons: buttons[a] and buttons[b]. Build and update: 1,
// K_WIDGET_REQUEST_SENT or -2; keys: K_KEY_CONSUMED or K_KEY_PASSED_ON.
int ManageSwitchOptionPairBtns(BUTTON** buttons, int a, int b, int selected, int code);
// The automatic switch back to the hand: a toggle at (x, y) and the button that shows its timer value.
// Build: 1 or -2; update: 1; keys: K_KEY_CONSUMED, K_KEY_REJECTED or K_KEY_PASSED_ON.
int ManageAutoSwitchToHandBtn(BUTTON* toggle, BUTTON* valueButton, int code, int selected, int own, int x,
                              int y);
// The power-level buttons Quick, Medium and Smooth (buttons[0..2]); a code of 0 or more chooses that
// button's level. 1 when a button was redrawn, 0 when none changed, -2, -2009, or 3 without buttons.
// K_PWR_LEVEL_CHANGED_QUERY asks whether the level shown changed: the first showing of buttons that
// showed no level yet gives 0.
constexpr int K_PWR_LEVEL_CHANGED_QUERY = -4001;
int ManagePwrLevelCtrlBtns(BUTTON** buttons, int code, int x, int y);
// One node-configuration item of the set shown in buttons[buttonIndex]: a numeric value stepped by the
// step keys, or bits and flags toggled by '0'-'7', F2-F8, Space and (with enterFlag 1) Enter. 1 when
// handled, 0 when the item or the key does not apply.
int ManageCfgItemBtn(MEMBLK* set, BUTTON** buttons, int buttonIndex, int item, int key, int enterFlag);

// Back to the state at program start: no option pair or automatic switch in progress.
void SettingButtonsResetState();
