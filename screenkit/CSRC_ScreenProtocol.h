// The one skeleton every controller screen runs on: a screen is a fixed description (SCREEN_DEF: name,
// kind, staleness rule, titles, help topics, navigation, and the hooks where it draws, reads and acts)
// plus its static state (SCREEN_STATE), and RunScreenStep does the rest: the prologue with the 20-second
// staleness rule, the re-read, build, running and leave steps, the mouse and keys, navigation, help, value
// steps and press codes. Also the protocol of the widgets that screens embed.
//
//     int Scrn_Example(int arg) {
//         static const SCREEN_DEF def = ...;
//         static SCREEN_STATE state = NewScreenState(def);
//         return RunScreenStep(def, state, arg);
//     }
#pragma once

#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenStates.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

struct BAR_GRAPH_BOX;

// Screen states besides K_SCRN_BUILD and K_SCRN_RUNNING (screenkit/CSRC_ScreenStates.h), which the scheduler
// also uses.
constexpr int K_SCRN_STALE_REBUILD = -2023;
constexpr int K_SCRN_LEAVING = -5002;

// Press codes with a meaning of their own.
constexpr int K_PRESS_BACK = 27;
constexpr int K_PRESS_HELP = 350;

// Screen ids the skeleton sends to.
constexpr int K_SCREEN_ID_AUTOCAL = 200;
constexpr int K_SCREEN_ID_SAVE_RECALL = 1200;

// Widget key results.
constexpr int K_KEY_CONSUMED = -3000;
constexpr int K_KEY_REJECTED = -3001;
constexpr int K_KEY_PASSED_ON = -3002;

constexpr uint32_t K_SCREEN_STALE_MS = 20000; // an absence longer than this makes a screen stale
constexpr int K_SCREEN_CTRL_MODE_STEPS = 32;  // the control mode is re-read every 32nd running step
constexpr int K_WIDGET_READ_TICKS = 2;        // 50-ms ticks that must pass before a new read cycle
constexpr int K_SCREEN_WRITE_POLLS = 300;
constexpr int K_SCREEN_WRITE_TRIES = 5;

// Kinds of screen: menus press on any key and any click; settings screens edit node-configuration values
// (re-read when stale, auto-calibration first, store-and-recall offer on leaving).
constexpr int K_SCREEN_MENU = 1;
constexpr int K_SCREEN_SETTINGS = 2;
constexpr int K_SCREEN_OTHER = 3;

// What a mouse hit on an operation button counts as; each screen takes the rule its own description gives.
// By kind: menus and other screens take any hit as Enter, settings screens as with K_MOUSE_STEPS.
constexpr int K_MOUSE_BY_KIND = 0;
constexpr int K_MOUSE_ENTER = 1; // any hit selects its button and counts as Enter
// A hit on another button selects it and counts as Enter; a left click on the selected button is '+', a
// right click '-'.
constexpr int K_MOUSE_STEPS = 2;
// As K_MOUSE_STEPS where the screen's clickSteps hook says the selected button takes steps, else Enter.
constexpr int K_MOUSE_STEPS_ON_VALUES = 3;

// Staleness rules.
constexpr int K_STALE_NONE = 0;
constexpr int K_STALE_REBUILD = 1;
constexpr int K_STALE_REBUILD_WHEN_RUNNING = 2;
constexpr int K_STALE_REPORT = 3;
constexpr int K_STALE_REREAD = 4;

// Navigation routines.
constexpr int K_NAV_CYCLE = 0;
constexpr int K_NAV_SORTED_XY = 1;
constexpr int K_NAV_WRAP_DISTANCE = 2;
constexpr int K_NAV_CENTRE_SCAN = 3;

// Set when the user was sent back from an auto-calibration that was still running when its wait ran out;
// while that calibration runs, settings screens do not send the user to the auto-calibration screen again.
// Cleared once no enabled calibration runs.
extern int GLBL_AutoCalLeftRunning;

// Two columns of operation buttons that Left and Right move between (indexes lo..hi of each).
struct NAV_COLUMNS {
    int firstLo = 0, firstHi = -1;
    int secondLo = 0, secondHi = -1;
};

// Per-control-system texts, in the order of GLBL_HelpFilePaths: combined arm, hand/wrist system, arm
// system (also used when no system is set).
using SYSTEM_TEXTS = std::array<const char*, 3>;

struct SCREEN_STATE;

struct SCREEN_DEF {
    const char* name = ""; // "Scrn_..."; its operation buttons are the paragraphs "OPBTN_<name>_000" ...
    int ownId = 0;
    int kind = K_SCREEN_OTHER;
    int staleRule = K_STALE_REBUILD;
    int navigation = K_NAV_CYCLE;
    int buttonCount = 0;   // operation buttons, from entry 0 of GLBL_BUTTONS
    SYSTEM_TEXTS titles{}; // a null entry draws no title
    // Where each title starts: x (-1 centres it) per control system, and y.
    std::array<int, 3> titleX{-1, -1, -1};
    int titleY = 15;
    SYSTEM_TEXTS helpTopics{}; // all null: a screen without help
    // The control system whose help file and topic table serve each slot: screens of one system (the
    // elbow's, the arm system's hand screens under the combined arm) open that system's file everywhere.
    std::array<int, 3> helpSystems{K_CTRL_SYSTEM_VANTOR_ARM, K_CTRL_SYSTEM_CORLAN_2,
                                   K_CTRL_SYSTEM_OSTREL_ARM_3};
    int replyPreset = K_NO_VALUE;          // custom reply stream: its preset for the re-read, else none
    int endOfBuildPreset = K_NO_VALUE;     // custom reply stream: its preset at the end of the build
    bool skipPleaseWait = false;           // settings screens that re-read without "Please wait..."
    int writePolls = K_SCREEN_WRITE_POLLS; // a value step's write
    int writeTries = K_SCREEN_WRITE_TRIES;
    // The state a running step leaves when it hands over to the auto-calibration screen.
    int autoCalState = K_SCRN_BUILD;
    // Where the running step takes the auto-calibration status from: the mirror or a fresh read of the
    // controller.
    int autoCalRead = K_MIRROR_READ;
    // Mouse, Up, Down, Tab and Shift-Tab reach buttons 0 .. selectableCount - 1 only (-1: every button,
    // through the navigation routine); with columns, Left and Right move between and within them.
    int selectableCount = -1;
    int firstSelected = 0; // the button selected when the build ends
    bool useColumns = false;
    NAV_COLUMNS columns{};
    int mouseRule = K_MOUSE_BY_KIND;

    // Hooks, all optional. Results 1 for done, -2 for a failed controller transaction.
    // After the buttons are loaded: load further sets and boxes, set each button's Visible.
    std::function<int(SCREEN_STATE&)> prepare;
    // After the buttons are drawn: bar graphs, values, the screen's own drawing.
    std::function<int(SCREEN_STATE&)> draw;
    // Every running step: widgets with -2000, reads, redraws of what changed.
    std::function<int(SCREEN_STATE&)> update;
    // Every 32nd running step: the control-mode check; 1 to go on, else the step's result (-2, 1400 ...).
    std::function<int(SCREEN_STATE&)> checkCtrlMode;
    // Offers a key to the embedded widgets in the screen's order: K_KEY_PASSED_ON to go on.
    std::function<int(SCREEN_STATE&, int key)> offerKey;
    // A step key on the selected button: 1 with the register and the new user value when the button shows
    // a value that the key steps, else 0.
    std::function<int(SCREEN_STATE&, int key, int* reg, int* userValue)> stepValue;
    // With K_MOUSE_STEPS_ON_VALUES: 1 when operation button `index` shows a value that clicks step.
    std::function<int(SCREEN_STATE&, int index)> clickSteps;
    // Keys of the screen's own (Ctrl+W, Alt+A ...): 1 when taken (it may set nextTarget), else 0.
    std::function<int(SCREEN_STATE&, int key)> ownKey;
    // Settings screens on leaving: 1 when an edited value differs from the working copy.
    std::function<int(SCREEN_STATE&)> editedDiffers;
    // Settings screens, asked when the program is about to end: 1 when a value shown differs from the
    // working copy. Asked between steps, so it must neither talk to the controller nor draw; unset:
    // editedDiffers, for screens whose test does neither.
    std::function<int(SCREEN_STATE&)> unstoredChange;
    // Leaving menus and other screens: the result in place of the next target (K_NO_VALUE: the target).
    std::function<int(SCREEN_STATE&)> leaveResult;
    // The paragraph group of the operation buttons when the screen picks it at build ("OPBTN_..."); empty
    // or unset: "OPBTN_" and the name.
    std::function<std::string(SCREEN_STATE&)> buttonGroup;
    // 1 when the screen's running steps, while no key waits, have nothing to do until an event comes
    // (input, a window's change): the scheduler may then leave them out. Unset: every step may have work.
    std::function<int(const SCREEN_STATE&)> idleUntilInput;
};

struct SCREEN_STATE {
    const char* name = "";
    uint32_t prevCallTime = 0;
    uint32_t callInterval = 0;
    int state = K_SCRN_BUILD;
    int returnTarget = K_END_PROGRAM;
    int nextTarget = K_NO_VALUE;
    BUTTON** buttons = nullptr;
    int buttonCount = 0;
    int selectedIdx = 0;
    int stepCounter = 0;
    int lastWrittenValue = K_NO_VALUE; // the user value read back after the last value step
    // A help topic the screen picked at build (by control mode, say) in place of its fixed ones, and the
    // control system whose help file and topic table serve it.
    const char* helpTopic = nullptr;
    int helpSystem = K_NO_VALUE;
    // A step that a hook ended early: its result and the state it leaves (see EndScreenStepEarly).
    int earlyResult = K_NO_VALUE;
    int earlyState = K_SCRN_BUILD;
};

// Called from a hook: the step ends now with `result`, and the screen is left in `state`, whatever the
// skeleton would do after the hook. The hook returns what this returns (-2).
int EndScreenStepEarly(SCREEN_STATE& st, int result, int state);

// The routines of other modules that the skeleton calls. They start out as the lower layers' routines
// (stand-ins for the screens' own); the shell wires the table at start and tests put fakes in its place.
struct SCREEN_CALLS {
    int (*AccessScaledRegister)(int op, int* result, int userValue, int address, int polls, int tries);
    int (*SelectReplyStream)(int id, int preset);
    int (*AcquireScrNodeCfgSet)();
    int (*RefNodeCfgDiffers)(); // 1 when MEMBLK_REF_NODE_CONFIG is missing or belongs elsewhere
    int (*ReadAutoCalStatus)(int mode);
    int (*AutoCalScreen)(int arg);
    int (*SaveRecallScreen)(int arg);
    uint32_t (*CommunicationSystemType)();
    int (*CommPortFlushRx)(int idx);
    int (*ShowHelpContext)(const std::string& fileName, int context);
    int (*ReadRegister)(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime,
                        int maxAgeMs, int minPumpMs);
};
extern SCREEN_CALLS GLBL_ScreenCalls;
SCREEN_CALLS DefaultScreenCalls();
// Back to the state at program start: the stand-ins in the table, no calibration left running.
void ScreenProtocolResetState();

// The state a screen starts in: -2023 for settings screens, -2013 for the others.
int InitialScreenState(const SCREEN_DEF& def);
SCREEN_STATE NewScreenState(const SCREEN_DEF& def);

// One step of a screen. arg -32767 runs the step; any other value becomes the return target and resets
// the screen (the result is then -31000).
int RunScreenStep(const SCREEN_DEF& def, SCREEN_STATE& st, int arg);

// The screen that the running scheduler step runs, or that the last step ran, so that the shell can ask
// before the program ends with a change that only the controller's working memory holds. The scheduler
// forgets it before each step: a step that runs no screen of this skeleton leaves none.
void ForgetSteppedScreen();
// 1 when that screen is a running settings screen whose edited values differ from those it started with
// (leaving it would offer the store-and-recall screen), else 0.
int SteppedScreenHasUnstoredChange();
// With such a change: its next step leaves for the store-and-recall screen, which then goes on to
// `target`; 1. Otherwise nothing happens; 0.
int LeaveSteppedScreenToStore(int target);
// How many of its next steps that screen could go without, because they would only wait for input
// (see SCREEN_DEF::idleUntilInput); 0 when its next step may have work. A key that waits, or a screen
// that is building or leaving, always has work; a click is taken by the step after the press that
// brought it, and one that missed every button stays without effect. Never so many that the steps left
// out would span half of the screen's staleness time.
int SteppedScreenQuietSteps();

// The screen's title and help topic for the current control system (GLBL_ControlSystem).
const char* ScreenTitleOfSystem(const SYSTEM_TEXTS& texts);
// Opens the screen's help topic of the current control system (or the one it picked at build); the
// screen stays.
int OpenScreenHelp(const SCREEN_DEF& def, const SCREEN_STATE& st);
int OpenScreenHelp(const SCREEN_DEF& def);
// The next selected index for a navigation key over the screen's selectable buttons and columns.
int NavigateSelectable(const SCREEN_DEF& def, int key, int current, BUTTON** buttons, int count);
// Runs the screen's navigation routine; with K_NAV_BUILD it builds the routine's aid.
int NavigateScreenButtons(int navigation, int code, int current, BUTTON** buttons, int count);
// Reads box `entry` of GLBL_BGBS from its "BGB_" paragraph of "OBJECTS.STG"; a missing paragraph is fatal.
// 1, or 0 after the fatal report.
int LoadScreenBarGraph(int entry, const char* paragraphName);

// Widget protocol. What a widget does with a key: K_KEY_PASSED_ON when its button is not the selected one
// or the key navigates, K_KEY_REJECTED when the key is none of its action keys, K_KEY_CONSUMED when the
// widget is to act on it.
int WidgetKeyDisposition(int key, int selectedIdx, int widgetIdx, std::initializer_list<int> actionKeys);
// Paces a widget's reads: one register per update, a new cycle only when more than two 50-ms ticks have
// passed since the last one began.
struct WIDGET_PACER {
    int lastStamp = K_NO_VALUE; // Get50msTickCount at the start of the last cycle
    int position = 0;           // the next register of the cycle
};
// The index (0 .. count - 1) of the register to read in this update, or -1 when none is due.
int NextWidgetRead(WIDGET_PACER& pacer, int count);
