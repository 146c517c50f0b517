/*
 * Runs two settings screens from one set of functions. A table for each screen (gClasmo, gTactra)
 * lists its registers, bar graphs, buttons and step sizes, and MakeDef binds that table to the
 * callbacks RunScreenStep works with. Prepare looks up the configuration indices and empties the
 * readings, Draw loads the graphs and display buttons, and Update reads each register into
 * lastRead. StepValue and EditedDiffers then work from lastRead instead of asking the controller
 * again, so they have nothing to act on until Update has read a row.
 */
#include "screens/CSRC_HandFeatures.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_ScrCfgValues.h"
#include "screens/CSRC_Welcome.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int K_DISPLAY_ENTRY = 16;      // the display buttons follow the operation buttons from this entry
constexpr int K_GRIP_REPLY_PRESET = 22;  // carries register 323 and the grip registers
constexpr int K_FIRST_OPTION_BUTTON = 8; // Tactra buttons 8..10 show option bits 0..2

struct LABEL {
    const char* text;
    int dx, dy; // from the box's top-left corner
};

// One register on a screen. Its position in HAND_SCREEN::values is also the index of its bar graph
// in GLBL_BGBS and of its slots in cfgIdx and lastRead. A row with a cfgName takes the next
// display button too, in row order, so moving a row also changes which stored display button it
// gets.
struct HAND_VALUE {
    int reg;
    const char* cfgName;   // null: read only
    const char* paragraph; // the bar graph's paragraph
    int button;            // the operation button that steps it (-1: none)
    int small, medium, large;
    std::vector<LABEL> labels;
};

struct HAND_SCREEN {
    std::vector<HAND_VALUE> values;
    int optionButtons = 0;
    // Filled at build and by the running steps.
    std::vector<int> cfgIdx;
    // The value Update last got for each row. K_NO_VALUE means not read since the build, and
    // StepValue and EditedDiffers skip such rows.
    std::vector<int> lastRead;
};

// Three editable rows stepped by operation buttons 3 to 5, and one read-only row. The null name
// keeps that last row off the display buttons and out of EditedDiffers.
HAND_SCREEN gClasmo{
    {
        {1280,
         "ClasmoInputGain",
         "BGB_Scrn_ClasmoAdjustments_INPUT_GAIN",
         3,
         1,
         20,
         25,
         {{"Clasmo", -18, -50}, {"Input", -5, -35}, {"Gain", -3, -20}}},
        {1282,
         "ClasmoUserInputMax",
         "BGB_Scrn_ClasmoAdjustments_USER_INPUT_MAX",
         4,
         1,
         20,
         25,
         {{"Maximum", -14, -50}, {"User", -1, -35}, {"Input", -7, -20}}},
        {1284,
         "ClasmoForceMax",
         "BGB_Scrn_ClasmoAdjustments_GRASP_FORCE_MAX",
         5,
         1,
         10,
         25,
         {{"Maximum", -14, -50}, {"Grasp", -7, -35}, {"Force", -7, -20}}},
        {1288,
         nullptr,
         "BGB_Scrn_ClasmoAdjustments_ACTUAL_FORCE",
         -1,
         0,
         0,
         0,
         {{"Actual", -9, -50}, {"Grasp", -7, -35}, {"Force", -7, -20}}},
    },
    0,
    {},
    {},
};

// The read-only row stands third, so graph and display numbers part after it: register 1270 is
// graph 3 but display entry 18, the third editable row counted from 16.
HAND_SCREEN gTactra{
    {
        {1264,
         "Grip_InputForceGain",
         "BGB_Scrn_TactraAdjustments_GRIP_FORCE_GAIN",
         3,
         1,
         20,
         25,
         {{"Grip", -3, -50}, {"Force", -7, -35}, {"Gain", -3, -20}}},
        {1266,
         "Grip_ContactThresh",
         "BGB_Scrn_TactraAdjustments_GRIP_CONTACT_THRESHOLD",
         4,
         1,
         20,
         25,
         {{"Contact", -15, -35}, {"Threshold", -23, -20}}},
        {1268,
         nullptr,
         "BGB_Scrn_TactraAdjustments_GRIP_AMPLIFIED_FORCE",
         -1,
         0,
         0,
         0,
         {{"Grip", -3, -50}, {"Force", -7, -35}, {"Display", -15, -20}}},
        {1270,
         "Grip_FeedbackThresh",
         "BGB_Scrn_TactraAdjustments_GRIP_FEEDBACK_THRESHOLD",
         5,
         1,
         10,
         25,
         {{"Constant", -19, -50}, {"Feedback", -19, -35}, {"Threshold", -23, -20}}},
        {1272,
         "Grip_EventForceThresh1",
         "BGB_Scrn_TactraAdjustments_GRIP_EVT_FORCE_THRESH_1",
         6,
         1,
         10,
         25,
         {{"GFF", 1, -35}, {"Event 2", -15, -20}}},
        {1274,
         "Grip_EventForceThresh2",
         "BGB_Scrn_TactraAdjustments_GRIP_EVT_FORCE_THRESH_2",
         7,
         1,
         10,
         25,
         {{"GFF", 1, -35}, {"Event 3", -15, -20}}},
    },
    3,
    {},
    {},
};

// Also the number of display buttons the screen needs: 3 for gClasmo, 5 for gTactra.
int EditableCount(const HAND_SCREEN& s) {
    int n = 0;
    for (const HAND_VALUE& v : s.values)
        if (v.cfgName) ++n;
    return n;
}

// Sizes both per-row arrays before anything else, because the later callbacks index them by row
// without checking. An editable name that has no configuration index ends the program; a read-only
// row keeps K_NO_VALUE as its index.
int Prepare(HAND_SCREEN& s, SCREEN_STATE& st) {
    if (GLBL_DemoMode == 1) SimNodePower(K_SIM_START);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    s.cfgIdx.assign(s.values.size(), K_NO_VALUE);
    s.lastRead.assign(s.values.size(), K_NO_VALUE);
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (s.values[i].cfgName == nullptr) continue;
        const int idx = GetNodeCfgIdxByName(s.values[i].cfgName);
        if (idx < 0) return K_END_PROGRAM;
        s.cfgIdx[i] = idx;
    }
    (void)st;
    return 1;
}

// Graphs come first, since the labels are placed from the loaded boxes. A graph that does not
// load, or a display group with another number of buttons than the table has editable rows, ends
// the program.
int Draw(HAND_SCREEN& s, const char* displayGroup, SCREEN_STATE& st) {
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (LoadScreenBarGraph(int(i), s.values[i].paragraph) != 1) return K_END_PROGRAM;
        DrawBarGraphBox(GLBL_BGBS[i]);
    }
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    for (size_t i = 0; i < s.values.size(); ++i) {
        const BAR_GRAPH_BOX* box = GLBL_BGBS[i];
        // Offsets count from the box's corner, and a negative dy puts the text above it: for a box
        // at (100, 200), "Gain" with -3 and -20 is written at (97, 180).
        for (const LABEL& l : s.values[i].labels)
            ImgOutTextXY(box->TLXploc + l.dx, box->TLYploc + l.dy, l.text);
    }
    // The option buttons only say OFF or ON: name what each one switches.
    if (s.optionButtons > 0) {
        const BUTTON* first = GLBL_BUTTONS[K_FIRST_OPTION_BUTTON];
        ImgOutTextXY(first->TLXploc, first->TLYploc - 20, "Tactra Options");
        for (int i = 0; i < s.optionButtons; ++i) {
            const BUTTON* b = GLBL_BUTTONS[K_FIRST_OPTION_BUTTON + i];
            const std::string text = "Bit " + std::to_string(i);
            ImgOutTextXY(b->TLXploc + b->LRwide + 6, b->TLYploc + 5, text.c_str());
        }
    }
    const int shown = EditableCount(s);
    if (RememberButtonsGroup(GLBL_BUTTONS + K_DISPLAY_ENTRY, shown, displayGroup, K_SCREEN_OBJECTS_FILE,
                             'R') != shown)
        return K_END_PROGRAM;
    for (int i = 0; i < shown; ++i)
        DrawButton(GLBL_BUTTONS[K_DISPLAY_ENTRY + i]);
    SetMainWindowTitle(GLBL_ActiveController);
    (void)st;
    return 1;
}

// Refreshes everything the screen shows. The first failed read stops the step with -2: rows before
// it already hold new readings, rows after it keep their older ones.
int Update(HAND_SCREEN& s, SCREEN_STATE& st) {
    if (s.optionButtons > 0) {
        int options = 0;
        if (WriteRegisterVerified(&options, 0, -1, K_TACTRA_OPTIONS_REG, K_SCREEN_WRITE_POLLS,
                                  K_SCREEN_WRITE_TRIES) != 1)
            return EndScreenStepEarly(st, -2, K_SCRN_RUNNING);
        for (int i = 0; i < s.optionButtons; ++i) {
            BUTTON* b = st.buttons[K_FIRST_OPTION_BUTTON + i];
            // A negative second colour means the button was stored without one, so ON then uses
            // the same text colour as OFF.
            const int textOn = b->btext_color2 >= 0 ? b->btext_color2 : b->btext_color;
            // Each button shows one bit: options 5 (binary 101) puts buttons 8 and 10 to ON and
            // button 9 to OFF.
            SetButtonTwoState(b, b->BackColor0, b->btext_color, "OFF", b->BackColor1, textOn, "ON",
                              (options >> i) & 1);
        }
    }
    // Moves on only for rows with a cfgName, which matches the number of display buttons Draw
    // loaded from this entry.
    int display = K_DISPLAY_ENTRY;
    for (size_t i = 0; i < s.values.size(); ++i) {
        const HAND_VALUE& v = s.values[i];
        int value = 0;
        if (GLBL_ScreenCalls.AccessScaledRegister('R', &value, 0, v.reg, K_SCREEN_WRITE_POLLS,
                                                  K_SCREEN_WRITE_TRIES) != 1)
            return -2;
        s.lastRead[i] = value;
        ShowBgbRegValue(GLBL_BGBS[i], value, v.reg);
        if (v.cfgName) ShowButtonRegValue(GLBL_BUTTONS[display++], value, v.reg, 2, 2);
    }
    return 1;
}

bool IsValueButton(const HAND_SCREEN& s, int index) {
    for (const HAND_VALUE& v : s.values)
        if (v.button == index) return true;
    return false;
}

// Works out the new value for the row whose button is selected: a step of 20 on a last reading of
// 100 gives 120. It sends nothing itself; 1 means reg and userValue are filled in, 0 means there
// is nothing to write and both are untouched.
int StepValue(HAND_SCREEN& s, SCREEN_STATE& st, int key, int* reg, int* userValue) {
    for (size_t i = 0; i < s.values.size(); ++i) {
        const HAND_VALUE& v = s.values[i];
        // Without a reading there is no base to add the step to, so the row is passed over.
        if (v.button != st.selectedIdx || s.lastRead[i] == K_NO_VALUE) continue;
        int step = K_NO_VALUE;
        AdjustCodeToStep(&step, ScanCodeToAdjustCode(key), v.small, v.medium, v.large);
        if (step == K_NO_VALUE) return 0;
        // Replies to the write then come back in their own packets.
        GLBL_WaitForPacket = 1;
        *reg = v.reg;
        *userValue = s.lastRead[i] + step;
        return 1;
    }
    return 0;
}

// Takes the cases in order: step keys are swallowed, an option button sends its command, and on
// other buttons the press code becomes the next target. The order matters, because a step key must
// not fire the button it happens to be on.
int OwnKey(HAND_SCREEN& s, int ownId, SCREEN_STATE& st, int key) {
    const int adjust = ScanCodeToAdjustCode(key);
    if (adjust <= K_ADJ_PLUS && adjust >= K_ADJ_END) return 1; // a step key off the value buttons
    // Button 8 gives option 0 and button 10 option 2. With optionButtons at 0, as in gClasmo, the
    // test below never holds.
    const int option = st.selectedIdx - K_FIRST_OPTION_BUTTON;
    if (option >= 0 && option < s.optionButtons) {
        // The command codes run downwards from K_TACTRA_OPT_B as the option number rises. The
        // button's text is left alone here and follows when Update next reads the register.
        CmdSetTactraOptionBit(K_TACTRA_OPT_B - option, 'T');
        return 1;
    }
    const BUTTON* b = st.buttons[st.selectedIdx];
    // Help and a button carrying the screen's own id set no target, so the screen stays.
    if (b->PressCode != K_PRESS_HELP && b->PressCode != ownId) st.nextTarget = b->PressCode;
    return 1;
}

// Compares each editable row's last reading with the value ScrCfgUserValue gives for it and
// returns 1 at the first difference. A row lacking either value is skipped, so a register that was
// never read does not count as edited.
int EditedDiffers(HAND_SCREEN& s) {
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (s.values[i].cfgName == nullptr || s.lastRead[i] == K_NO_VALUE) continue;
        const int kept = ScrCfgUserValue(s.cfgIdx[i], s.values[i].reg);
        if (kept != K_NO_VALUE && kept != s.lastRead[i]) return 1;
    }
    return 0;
}

// The lambdas hold s by reference and displayGroup as a bare pointer, so both must outlive the
// definition. The tables are namespace objects and the names are string literals, which satisfies
// this.
SCREEN_DEF MakeDef(HAND_SCREEN& s, const char* name, int id, int buttons, const char* title,
                   const char* displayGroup) {
    SCREEN_DEF d;
    d.name = name;
    d.ownId = id;
    d.kind = K_SCREEN_SETTINGS;
    d.staleRule = K_STALE_REREAD;
    d.navigation = K_NAV_CENTRE_SCAN;
    d.mouseRule = K_MOUSE_STEPS_ON_VALUES;
    // Only clicks on buttons that belong to a row count as steps; the option and navigation
    // buttons give 0.
    d.clickSteps = [&s](SCREEN_STATE&, int index) { return IsValueButton(s, index) ? 1 : 0; };
    d.buttonCount = buttons;
    d.titles = {title, title, title};
    d.titleX = {210, 210, 210};
    d.titleY = 5;
    d.replyPreset = 0;
    d.endOfBuildPreset = K_GRIP_REPLY_PRESET;
    d.skipPleaseWait = true;
    d.autoCalRead = K_FRESH_READ;
    d.prepare = [&s](SCREEN_STATE& st) { return Prepare(s, st); };
    d.draw = [&s, displayGroup](SCREEN_STATE& st) { return Draw(s, displayGroup, st); };
    d.update = [&s](SCREEN_STATE& st) { return Update(s, st); };
    d.stepValue = [&s](SCREEN_STATE& st, int key, int* reg, int* value) {
        return StepValue(s, st, key, reg, value);
    };
    d.ownKey = [&s, id](SCREEN_STATE& st, int key) { return OwnKey(s, id, st, key); };
    d.editedDiffers = [&s](SCREEN_STATE&) { return EditedDiffers(s); };
    return d;
}

// Built on the first call, which comes from the initialiser of gClasmoState below.
const SCREEN_DEF& ClasmoDef() {
    static const SCREEN_DEF def = MakeDef(gClasmo, "Scrn_ClasmoAdjustments", K_SCREEN_ID_CLASMO, 6,
                                          "Clasmo Settings", "DSPBTN_Scrn_ClasmoAdjustments");
    return def;
}

const SCREEN_DEF& TactraDef() {
    static const SCREEN_DEF def = MakeDef(gTactra, "Scrn_TactraAdjustments", K_SCREEN_ID_TACTRA, 11,
                                          "Tactra Settings", "DSPBTN_Scrn_TactraAdjustments");
    return def;
}

// These initialisers must stay below gClasmo and gTactra: objects in one source file are
// initialised in order, and the definitions refer to those tables.
SCREEN_STATE gClasmoState = NewScreenState(ClasmoDef());
SCREEN_STATE gTactraState = NewScreenState(TactraDef());

} // namespace

int Scrn_ClasmoAdjustments(int arg) {
    return RunScreenStep(ClasmoDef(), gClasmoState, arg);
}
int Scrn_ClasmoAdjustments() {
    return Scrn_ClasmoAdjustments(K_SCRN_RUN_STEP);
}
int Scrn_TactraAdjustments(int arg) {
    return RunScreenStep(TactraDef(), gTactraState, arg);
}
int Scrn_TactraAdjustments() {
    return Scrn_TactraAdjustments(K_SCRN_RUN_STEP);
}

// Empties the per-row arrays as well as the states, so Prepare has to run before Update or
// StepValue may index them again.
void ResetHandFeatureScreens() {
    gClasmoState = NewScreenState(ClasmoDef());
    gTactraState = NewScreenState(TactraDef());
    for (HAND_SCREEN* s : {&gClasmo, &gTactra}) {
        s->cfgIdx.clear();
        s->lastRead.clear();
    }
}
