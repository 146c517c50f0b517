// What the settings screens that edit controller values in user units share: the steps of the step
// keys, the working-copy value a screen compares with on leaving, fixed navigation tables that skip a
// hidden button, the animated-picture polarity toggles, the elbow's lock override and after-braking
// buttons, and a guard that keeps the active controller across routines that switch it.
#pragma once

#include "screenkit/CSRC_ScreenProtocol.h"

#include <array>

struct BUTTON;

// The steps of a value: small ('+', '-'), medium (Page Up, Page Down) and large (Home, End).
struct VALUE_STEPS {
    int small = 1;
    int medium = 1;
    int large = 1;
};
// 1, the user maximum / 10 and the user maximum / 5 of the register's attribute record.
VALUE_STEPS StepsOfRegister(int reg);
// The signed step of a step key; 0 for any other key.
int StepOfKey(int key, const VALUE_STEPS& steps);

// A value a screen shows and edits: its register, its working-copy entry and the value read last.
struct EDITED_VALUE {
    int reg = K_NO_VALUE;
    int cfgIdx = K_NO_VALUE; // index in the node-configuration list, K_NO_VALUE when none
    int value = 0;           // user units
    VALUE_STEPS steps{};
};
// Reads the value in user units (300 polls, 5 tries): 1, or -2 with the value kept.
int ReadEditedValue(EDITED_VALUE& v);
// Writes value + step, clamped to the record's limits; the read-back becomes the value. 1 or -2.
int StepEditedValue(EDITED_VALUE& v, int step);
// The working copy's value of the entry in user units, converted as a read converts it; K_NO_VALUE when
// the copy or the entry is missing.
int WorkingCopyUserValue(const EDITED_VALUE& v);
// 1 when the value read last differs from the working copy's.
int EditedValueChanged(const EDITED_VALUE& v);
// A step key on a value (null: none): 1 with its register and value + step, else 0.
int StepOfEditedValue(const EDITED_VALUE* v, int key, int* reg, int* userValue);
// The index of a node-configuration register by name, K_NO_VALUE when the list has none.
int NodeCfgIndexOf(const char* name);

// The end of the build of the dual-site screens beside the input settings (relax timer, switch window):
// the `settings` button leads to the input settings of the control mode in register 130 (read fresh; the
// force-input screen in mode 14) and the help topic follows the controller and the control system.
// `handTopics` in the order of SYSTEM_TEXTS. A lost controller: -2 on the hand/wrist screen; on the elbow's
// the program ends with the lost-communications message `lostCode` (-31000).
int SetSettingsButtonByMode(SCREEN_STATE& st, BUTTON* settings, bool elbow, int lostCode,
                            const char* elbowTopic, const SYSTEM_TEXTS& handTopics);

// The start of a settings screen's description that loads or makes its operation buttons itself and is
// read afresh when stale: one title for every control system, at (titleX, titleY).
SCREEN_DEF KeptSettingsDef(const char* name, int ownId, const char* title, int titleX, int titleY);

// A screen described at its first step whose hooks reach the values it keeps: values, description and
// skeleton state together, in a place that does not move (the hooks hold pointers into it).
template <class KEPT> struct KEPT_SCREEN {
    KEPT kept{};
    SCREEN_DEF def;
    SCREEN_STATE st;
    bool made = false;
};
// One step of such a screen; `describe(screen)` gives its description at the first step.
template <class KEPT, class DESCRIBE> int RunKeptScreen(KEPT_SCREEN<KEPT>& screen, DESCRIBE&& describe) {
    if (!screen.made) {
        screen.def = describe(screen);
        screen.st = NewScreenState(screen.def);
        screen.made = true;
    }
    return RunScreenStep(screen.def, screen.st, K_SCRN_RUN_STEP);
}

// Fixed navigation: the next index per selected index and direction. A table that leads to a hidden
// button goes on with that button's entry of the same row, so a hidden button is never selected.
struct FIXED_NAV {
    std::array<int, 12> down{}, up{}, left{}, right{};
    int count = 0;
};
// The next selected index for a navigation key (arrows in all forms, Tab, Shift-Tab), or -1 for any
// other key.
int NavigateFixedTable(const FIXED_NAV& nav, int key, int current, BUTTON** buttons);
// Moves the highlight from the selected button to `next` and selects it.
void MoveSelection(SCREEN_STATE& st, int next);

// The press of the selected button by a key the screen does not take otherwise: its press code becomes
// the next target, the own id means stay, the help code opens the help.
void PressSelectedButton(const SCREEN_DEF& def, SCREEN_STATE& st);

// Inverts the user-interface setting `name` (0 and 1), flashes the square at (130, 122) green for 0 or red
// for 1 and writes the settings file. 1, or -2 when the file cannot be written.
int ToggleAnimatedPolarity(const char* name);
// Reads the user-interface settings file when it is not in memory; a failure is fatal with
// "<prefix>: Cannot access User Interface Configuration file". 1 or -31000.
int EnsureUIPgmSettings(const char* prefix);

// The elbow's lock override (register 181 through its command pair) on a button: "On" or "Off" each
// step, read fresh on the first step after `Build`, after a change and every 100th step. With the
// button selected, any key but a navigation key switches it; the key then goes on.
// The two looks of an on/off button as its record gives them: off in BackColor0 and btext_color, on in
// BackColor1 and btext_color2.
struct ON_OFF_LOOKS {
    int backOff = K_NO_VALUE, textOff = K_NO_VALUE, backOn = K_NO_VALUE, textOn = K_NO_VALUE;
};
ON_OFF_LOOKS OnOffLooksOf(const BUTTON* button);
void ShowOnOff(BUTTON* button, const ON_OFF_LOOKS& looks, int on);

struct LOCK_OVERRIDE_BTN {
    int counter = 0;
    int shown = K_NO_VALUE;
    ON_OFF_LOOKS looks{};
};
void BuildLockOverrideBtn(LOCK_OVERRIDE_BTN& w, const BUTTON* button);
// Update: 1, or -2 when the state cannot be read.
int UpdateLockOverrideBtn(LOCK_OVERRIDE_BTN& w, BUTTON* button);
// A key with the button selected: 1 when switched, 0 when the key navigates, -2 on a failure.
int KeyLockOverrideBtn(LOCK_OVERRIDE_BTN& w, int key);

// The elbow's flexion/extension-after-braking option: bit 7 of register 120, inverted ("On" while clear).
// Whether the elbow offers it (capability, lock scheme, sequential/simultaneous or separate inputs); the
// hand/wrist controller is asked for the last two, and the active controller is kept.
int AfterBrakingOffered();
// Update: shows the bit (1, or -2 when it cannot be read). Key with the button selected: toggles the bit
// unless the key navigates (1 toggled, 0 not, -2 failure).
int UpdateAfterBrakingBtn(BUTTON* button, const ON_OFF_LOOKS& looks);
int KeyAfterBrakingBtn(int key);

// Keeps the active controller across routines that make another one active, and makes it active again.
class KEEP_ACTIVE_CONTROLLER {
public:
    KEEP_ACTIVE_CONTROLLER();
    ~KEEP_ACTIVE_CONTROLLER();
    KEEP_ACTIVE_CONTROLLER(const KEEP_ACTIVE_CONTROLLER&) = delete;
    KEEP_ACTIVE_CONTROLLER& operator=(const KEEP_ACTIVE_CONTROLLER&) = delete;

private:
    int saved_;
};

// A message line that shows one of two texts by a flag, redrawn only when its text changes (longer
// texts than a button's two-state texts take).
void ShowMessageLine(BUTTON* button, const char* textOff, const char* textOn, int flag);
// Message lines and texts without a frame stand on the screen's background, whichever controller's.
void PutOnBackground(BUTTON* button);

// Labels in font face 0 at size 1, each in its colour on the background.
struct SCREEN_LABEL {
    const char* text;
    int x, y, colour;
};
void DrawScreenLabels(std::initializer_list<SCREEN_LABEL> labels);
