/*
 * Runs one controller screen, or makes one screen change, per call for the control type in use. A
 * dispatcher passes its own stored screen id and a table column to the shared hand/wrist or elbow
 * routine, which checks whether that control type may show the screen, looks up the function to
 * call and stores its result as the next id. The permission tables are constant, while the
 * function tables can be changed at run time and are put back by the reset. An id that cannot be
 * run falls back to the main screen of its side, which opens on the following call.
 */
#include "shell/CSRC_ScreenDispatch.h"

#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_ForceInputScreens.h"
#include "screens/CSRC_HandFeatures.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_RelaxTimerScreens.h"
#include "screens/CSRC_SingleSiteScreens.h"
#include "screens/CSRC_SleepTimers.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "screens/CSRC_SwitchWindowScreens.h"
#include "screens/CSRC_SystemSettings.h"
#include "screens/CSRC_UserChoices.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

// What a dispatcher does with an id of its table: run the screen, treat the id as unknown, or run the
// screen and turn its -2 into a fatal stop with message E or G.
enum Use : char { NO = 'n', YES = 'y', MSG_E = 'E', MSG_G = 'G' };

// Shown when a screen marked MSG_E returns -2, just before the dispatcher reports the end of the
// program.
const char* const K_ELBOW_MSG_E =
    "Please connect the Elbow Controller communications cable.\nPlease make sure the Elbow Control system is "
    "powered up.";
// The same for screens marked MSG_G, such as 1200 and 10400; this wording does not name the elbow.
const char* const K_ELBOW_MSG_G =
    "Please connect the communications cable.\nPlease make sure the system is powered up.";

// Hand/wrist dispatchers, by column: 1506 (and 1510, which shares it), 1514, 1508, 1509, 1512.
enum HwColumn { HW_1506, HW_1514, HW_1508, HW_1509, HW_1512, HW_COLUMNS };
// The marks in use follow the order of HwColumn, which is not numeric: 1514 comes second, before
// 1508. A mark put in the wrong position silently opens or closes the screen for another control
// type.
struct HW_ROW {
    int id;
    std::array<Use, HW_COLUMNS> use;
};
// Read a row across: 600 runs for 1506 and 1510 only, 1014 only for 1514, and 612 only for 1512.
// DispatchHw tests for nothing but NO, so a message mark here would act like YES. Row 500 must
// stay YES in all columns, since it is the fallback.
constexpr std::array<HW_ROW, K_HW_SCREEN_COUNT> K_HW_ROWS = {{
    {100, {YES, YES, YES, YES, NO}}, // back to the main menu: becomes the fallback
    {110, {YES, YES, YES, YES, YES}},  {200, {YES, YES, YES, YES, YES}}, {400, {YES, YES, YES, YES, NO}},
    {410, {YES, YES, YES, YES, NO}},   {500, {YES, YES, YES, YES, YES}}, {600, {YES, NO, NO, NO, NO}},
    {610, {NO, NO, YES, YES, YES}},    {612, {NO, NO, NO, NO, YES}},     {1000, {YES, YES, NO, NO, NO}},
    {1010, {NO, NO, YES, YES, YES}},   {1014, {NO, YES, NO, NO, NO}},    {1100, {YES, YES, NO, NO, NO}},
    {1110, {YES, YES, YES, YES, NO}},  {1120, {YES, YES, YES, YES, NO}}, {1200, {YES, YES, YES, YES, YES}},
    {1300, {YES, YES, YES, YES, YES}}, {1310, {NO, NO, YES, YES, YES}},  {1400, {YES, YES, YES, YES, YES}},
}};

// Elbow dispatchers, by column: 11506, 11514, 11508, 11509, 11507, 11511.
enum ElbowColumn { EL_11506, EL_11514, EL_11508, EL_11509, EL_11507, EL_11511, EL_COLUMNS };
// Marks are in ElbowColumn order, so 11514 is second and 11507 fifth. Here the choice between YES
// and a message mark matters, because it decides what a -2 from the screen leads to.
struct ELBOW_ROW {
    int id;
    std::array<Use, EL_COLUMNS> use;
};
constexpr int K_ELBOW_REDIRECT_FROM = 10100; // becomes 10600 without running a screen
constexpr int K_ELBOW_REDIRECT_TO = 10600;
// The first column holds no message marks, so 11506 hands every -2 to its caller. Rows 110 and
// 1300 are YES throughout and do the same for the other types. The servo and dual-force settings
// screens belong to one type each: 11407 to 11507, 11411 to 11511 and 11414 to 11514.
constexpr std::array<ELBOW_ROW, K_ELBOW_SCREEN_COUNT> K_ELBOW_ROWS = {{
    {100, {YES, YES, YES, YES, YES, YES}}, // back to the main menu: becomes the fallback
    {110, {YES, YES, YES, YES, YES, YES}},
    {200, {YES, MSG_E, MSG_E, MSG_E, MSG_E, MSG_E}},
    {1200, {YES, MSG_G, MSG_G, MSG_G, MSG_G, MSG_G}},
    {1300, {YES, YES, YES, YES, YES, YES}},
    {10060, {YES, MSG_E, MSG_E, MSG_E, MSG_E, MSG_E}},
    {10100, {YES, YES, YES, YES, YES, YES}},
    {10400, {YES, MSG_G, MSG_G, MSG_G, MSG_G, MSG_G}},
    {10410, {YES, MSG_G, MSG_G, MSG_G, MSG_G, MSG_G}},
    {10600, {YES, NO, NO, NO, NO, NO}},
    {10610, {NO, NO, MSG_E, MSG_E, NO, NO}},
    {11000, {YES, MSG_G, NO, NO, NO, NO}},
    {11010, {NO, NO, MSG_G, MSG_G, MSG_G, MSG_G}},
    {11100, {YES, MSG_G, NO, NO, NO, NO}},
    {11310, {NO, NO, MSG_G, MSG_G, MSG_G, MSG_G}},
    {11400, {YES, MSG_E, MSG_E, MSG_E, MSG_E, MSG_E}},
    {11407, {NO, NO, NO, NO, MSG_E, NO}},
    {11411, {NO, NO, NO, NO, NO, MSG_E}},
    {11414, {NO, MSG_E, NO, NO, NO, NO}},
}};

// Returns a pointer into the live table, so a routine replaced there takes effect at the next
// lookup. Null means that no entry has the id.
const SCREEN_ROUTINE* FindRoutine(const SCREEN_ROUTINE* table, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

// Call it only after Runnable has accepted the entry: with both pointers null it would call
// through null. If both were set, step would win.
int RunRoutine(const SCREEN_ROUTINE& routine) {
    return routine.step ? routine.step(K_NO_VALUE) : routine.plain();
}

// Accepts the null that FindRoutine returns for a missing id, and rejects entries that exist but
// have no function yet.
bool Runnable(const SCREEN_ROUTINE* routine) {
    return routine && (routine->step || routine->plain);
}

// Does one step for a hand/wrist type. currentId is the caller's stored id, changed in place, so
// the result is both returned and remembered for the next call.
int DispatchHw(int& currentId, HwColumn column) {
    const HW_ROW* row = nullptr;
    for (const HW_ROW& r : K_HW_ROWS)
        if (r.id == currentId) row = &r;
    const SCREEN_ROUTINE* routine = FindRoutine(GLBL_HwScreens, K_HW_SCREEN_COUNT, currentId);
    // The order matters: row must be known to be non-null before its mark is read. Id 100 is
    // caught first, so the marks in its row have no effect. For example, 600 under 1509 is marked
    // NO, so this call only stores and returns 500, and the next call runs screen 500.
    if (currentId == K_SCREEN_MAIN_MENU || !row || row->use[column] == NO || !Runnable(routine)) {
        currentId = K_HW_FALLBACK_SCREEN;
        return currentId;
    }
    // The result is stored unchecked, even a negative one. A value without a row, such as -2, goes
    // to the caller now and becomes 500 if the dispatcher is called again.
    currentId = RunRoutine(*routine);
    return currentId;
}

// Works like DispatchHw, with a redirect in front and the handling of -2 behind.
int DispatchElbow(int& currentId, ElbowColumn column) {
    // The target gets its own permission check on the next call. Under 11506 that call runs 10600;
    // under 11508 it finds NO and stores 10060, so the menu runs on the third call.
    if (currentId == K_ELBOW_REDIRECT_FROM) {
        currentId = K_ELBOW_REDIRECT_TO;
        return currentId;
    }
    const ELBOW_ROW* row = nullptr;
    for (const ELBOW_ROW& r : K_ELBOW_ROWS)
        if (r.id == currentId) row = &r;
    const SCREEN_ROUTINE* routine = FindRoutine(GLBL_ElbowScreens, K_ELBOW_SCREEN_COUNT, currentId);
    if (currentId == K_SCREEN_MAIN_MENU || !row || row->use[column] == NO || !Runnable(routine)) {
        currentId = K_ELBOW_FALLBACK_SCREEN;
        return currentId;
    }
    currentId = RunRoutine(*routine);
    // row still belongs to the screen that has just run, not to the id it returned, so the mark of
    // the failing screen picks the message.
    if (currentId == -2 && (row->use[column] == MSG_E || row->use[column] == MSG_G)) {
        FatalShutDown(row->use[column] == MSG_E ? K_ELBOW_MSG_E : K_ELBOW_MSG_G);
        // currentId keeps the -2, which has no row, so a further call would start again from
        // 10060.
        return K_END_PROGRAM;
    }
    return currentId;
}

// Current screen ids, one per dispatcher; they survive reconnections and control-type changes.
int gHwDualEMGRateId = K_HW_FALLBACK_SCREEN; // shared with the first-over dispatcher
int gHwSingleEMGRateId = K_HW_FALLBACK_SCREEN;
int gHwSingleForceRateId = K_HW_FALLBACK_SCREEN;
int gHwCtrlType1512Id = K_HW_FALLBACK_SCREEN;
int gHwDualForceRateId = K_HW_FALLBACK_SCREEN;
int gElbowDualEMGRateId = K_ELBOW_FALLBACK_SCREEN;
int gElbowForceServoId = K_ELBOW_FALLBACK_SCREEN;
int gElbowSingleEMGRateId = K_ELBOW_FALLBACK_SCREEN;
int gElbowSingleForceRateId = K_ELBOW_FALLBACK_SCREEN;
int gElbowEMGServoId = K_ELBOW_FALLBACK_SCREEN;
int gElbowDualForceRateId = K_ELBOW_FALLBACK_SCREEN;

} // namespace

// The controller screens join these tables as they are built (a null routine is an unknown id).
SCREEN_ROUTINE GLBL_HwScreens[K_HW_SCREEN_COUNT] = {
    {110, "Scrn_SystemSettings", Scrn_SystemSettings, nullptr},
    {200, "EstablishGlobalAutoCalRefCfg", EstablishGlobalAutoCalRefCfg, nullptr},
    {400, "Scrn_ManageAllSwitchCtrlBtns", Scrn_ManageAllSwitchCtrlBtns, nullptr},
    {410, "Scrn_FeedbackSignalBtns", Scrn_FeedbackSignalBtns, nullptr},
    {500, "Scrn_EMG_MainMenu", nullptr, Scrn_EMG_MainMenu},
    {600, "Scrn_EMG_SettingsCtrl", Scrn_EMG_SettingsCtrl, nullptr},
    {610, "Scrn_SnglChanEMG_SettingsCtl", nullptr, Scrn_SnglChanEMG_SettingsCtl},
    {612, "Scrn_SnglChanEMG_SettingsCtl", nullptr, Scrn_SnglChanEMG_SettingsCtl},
    {1000, "Scrn_SwWindowCtl", nullptr, Scrn_SwWindowCtl},
    {1010, "Scrn_SnglChanEMGRateSwThrshCtl", nullptr, Scrn_SnglChanEMGRateSwThrshCtl},
    {1014, "Scrn_HW_DualForceSettingsCtl", nullptr, Scrn_HW_DualForceSettingsCtl},
    {1100, "Scrn_RelaxTimerCtrl", nullptr, Scrn_RelaxTimerCtrl},
    {1110, "Scrn_TactraAdjustments", nullptr, Scrn_TactraAdjustments},
    {1120, "Scrn_ClasmoAdjustments", nullptr, Scrn_ClasmoAdjustments},
    {1200, "Scrn_SaveRecallSettings", Scrn_SaveRecallSettings, nullptr},
    {1300, "Scrn_ManageFullRememberOps", nullptr, Scrn_ManageFullRememberOps},
    {1310, "Scrn_SnglChanSleepTimerCtrl", nullptr, Scrn_SnglChanSleepTimerCtrl},
    {1400, "Scrn_SelectControlType", Scrn_SelectControlType, nullptr},
    {-32767, "", nullptr, nullptr}, // spare
};

// Ids 100 and 10100 have permission rows but no entry here, because DispatchElbow deals with both
// without running a function. The spare id -32767 matches no permission row, so it can never be
// run.
SCREEN_ROUTINE GLBL_ElbowScreens[K_ELBOW_SCREEN_COUNT] = {
    {110, "Scrn_SystemSettings", Scrn_SystemSettings, nullptr},
    {200, "EstablishGlobalAutoCalRefCfg", EstablishGlobalAutoCalRefCfg, nullptr},
    {1200, "Scrn_SaveRecallSettings", Scrn_SaveRecallSettings, nullptr},
    {1300, "Scrn_ManageFullRememberOps", nullptr, Scrn_ManageFullRememberOps},
    {10060, "Scrn_K9_Elbow_MainMenu", nullptr, Scrn_K9_Elbow_MainMenu},
    {10400, "Scrn_ManageAllElbowSwitchCtrlBtns", Scrn_ManageAllElbowSwitchCtrlBtns, nullptr},
    {10410, "Scrn_ElbowFeedbackSignalBtns", Scrn_ElbowFeedbackSignalBtns, nullptr},
    {10600, "Scrn_ElbowEMG_SettingsCtrl", Scrn_ElbowEMG_SettingsCtrl, nullptr},
    {10610, "Scrn_ElbowSnglChanEMG_SettingsCtl", nullptr, Scrn_ElbowSnglChanEMG_SettingsCtl},
    {11000, "Scrn_ElbowSwWindowCtl", nullptr, Scrn_ElbowSwWindowCtl},
    {11010, "Scrn_ElbowSnglChnEMGRateSwThrCtl", nullptr, Scrn_ElbowSnglChnEMGRateSwThrCtl},
    {11100, "Scrn_ElbowRelaxTimerCtrl", nullptr, Scrn_ElbowRelaxTimerCtrl},
    {11310, "Scrn_ElbowSnglChanSleepTimerCtrl", nullptr, Scrn_ElbowSnglChanSleepTimerCtrl},
    {11400, "Scrn_SelectElbowControlType", Scrn_SelectElbowControlType, nullptr},
    {11407, "Scrn_ElbowSnglForceServoStgCtl", nullptr, Scrn_ElbowSnglForceServoStgCtl},
    {11411, "Scrn_ElbowSnglEMGServoStgCtl", nullptr, Scrn_ElbowSnglEMGServoStgCtl},
    {11414, "Scrn_ElbowDualForceSettingsCtl", nullptr, Scrn_ElbowDualForceSettingsCtl},
    {-32767, "", nullptr, nullptr}, // spare
    {-32767, "", nullptr, nullptr}, // spare
};

namespace {
// The tables as the program starts with them, for the reset.
const std::vector<SCREEN_ROUTINE> K_HW_SCREENS_AT_START(std::begin(GLBL_HwScreens), std::end(GLBL_HwScreens));
// Defined below the tables so that it copies them already filled. It has the same length as its
// table, which lets the reset copy it back whole.
const std::vector<SCREEN_ROUTINE> K_ELBOW_SCREENS_AT_START(std::begin(GLBL_ElbowScreens),
                                                           std::end(GLBL_ElbowScreens));
} // namespace

// Restores the function tables as well as the ids, so routines swapped in earlier do not outlast a
// reset. It runs no screen; the next call of a dispatcher opens its main screen.
void ScreenDispatchResetState() {
    for (int* id : {&gHwDualEMGRateId, &gHwSingleEMGRateId, &gHwSingleForceRateId, &gHwCtrlType1512Id,
                    &gHwDualForceRateId})
        *id = K_HW_FALLBACK_SCREEN;
    for (int* id : {&gElbowDualEMGRateId, &gElbowForceServoId, &gElbowSingleEMGRateId,
                    &gElbowSingleForceRateId, &gElbowEMGServoId, &gElbowDualForceRateId})
        *id = K_ELBOW_FALLBACK_SCREEN;
    std::copy(K_HW_SCREENS_AT_START.begin(), K_HW_SCREENS_AT_START.end(), GLBL_HwScreens);
    std::copy(K_ELBOW_SCREENS_AT_START.begin(), K_ELBOW_SCREENS_AT_START.end(), GLBL_ElbowScreens);
}

int RunHwDualEMGRateScreens() {
    return DispatchHw(gHwDualEMGRateId, HW_1506);
}
// Shares the stored id as well as the column, so a change between 1506 and 1510 carries on at the
// same screen.
int RunHwDualEMGFirstOverScreens() {
    return RunHwDualEMGRateScreens();
}
int RunHwSingleEMGRateScreens() {
    return DispatchHw(gHwSingleEMGRateId, HW_1508);
}
int RunHwSingleForceRateScreens() {
    return DispatchHw(gHwSingleForceRateId, HW_1509);
}
// The narrowest hand/wrist set: 400, 410, 1110 and 1120, open to the other types, lead back to 500
// here.
int RunHwCtrlType1512Screens() {
    return DispatchHw(gHwCtrlType1512Id, HW_1512);
}
int RunHwDualForceRateScreens() {
    return DispatchHw(gHwDualForceRateId, HW_1514);
}
int RunElbowDualEMGRateScreens() {
    // This one passes a screen's -2 on without a message; the scheduler then ends the program.
    return DispatchElbow(gElbowDualEMGRateId, EL_11506);
}
int RunElbowForceServoScreens() {
    return DispatchElbow(gElbowForceServoId, EL_11507);
}
int RunElbowSingleEMGRateScreens() {
    return DispatchElbow(gElbowSingleEMGRateId, EL_11508);
}
int RunElbowSingleForceRateScreens() {
    return DispatchElbow(gElbowSingleForceRateId, EL_11509);
}
int RunElbowEMGServoScreens() {
    return DispatchElbow(gElbowEMGServoId, EL_11511);
}
// Shares 11000 and 11100 with 11506, but a -2 from them ends in a message here.
int RunElbowDualForceRateScreens() {
    return DispatchElbow(gElbowDualForceRateId, EL_11514);
}

// Hands back the function without calling it, so looking one up changes no screen id.
DISPATCHER DispatcherOfCtrlType(int ctrlTypeCode) {
    switch (ctrlTypeCode) {
        case 1506:
            return RunHwDualEMGRateScreens;
        case 1508:
            return RunHwSingleEMGRateScreens;
        case 1509:
            return RunHwSingleForceRateScreens;
        case 1510:
            return RunHwDualEMGFirstOverScreens;
        case 1512:
            return RunHwCtrlType1512Screens;
        case 1514:
            return RunHwDualForceRateScreens;
        case 11506:
            return RunElbowDualEMGRateScreens;
        case 11507:
            return RunElbowForceServoScreens;
        case 11508:
            return RunElbowSingleEMGRateScreens;
        case 11509:
            return RunElbowSingleForceRateScreens;
        case 11511:
            return RunElbowEMGServoScreens;
        case 11514:
            return RunElbowDualForceRateScreens;
        // Covers the unsupported codes 1400 and 11400 too, so the caller must test for null. The
        // same numbers are also screen ids in the tables above, where they do run a screen; the
        // two sets must not be mixed.
        default:
            return nullptr;
    }
}
