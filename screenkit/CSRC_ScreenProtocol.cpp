/*
 * Runs a controller screen as a state machine, one step per call of RunScreenStep. The SCREEN_DEF
 * holds the fixed layout, rules and optional hooks, and the SCREEN_STATE carries what lasts from
 * step to step. A screen is entered with its return target; the following steps reread the
 * configuration where needed, build the picture, handle input and leave. A step returns the
 * screen's own id to stay, or another code for the caller to act on. The screen stepped last is
 * remembered, so that code outside can ask about unstored changes or send it to the store screen.
 */
#include "screenkit/CSRC_ScreenProtocol.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_HelpTopics.h"

#include <algorithm>
#include <cstdio>

namespace {

int RefNodeCfgDiffers() {
    return MemBlkContextDiffers(GLBL_RefNodeCfgSet);
}

// The slot of the current control system in the per-system arrays of a definition: titles, title
// positions, help topics and help systems.
int SystemIndex() {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return 0;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) return 1;
    return 2;
}

bool HasHelp(const SCREEN_DEF& def) {
    return def.helpTopics[0] || def.helpTopics[1] || def.helpTopics[2];
}

constexpr int K_AREA_WIDTH = 640; // the screens are laid out on 640 x 480 from the drawing origin

void SelectTitleFont() {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
}

// The reply stream of a screen: its custom stream with a preset on controllers that have one, else 0.
int SelectScreenReplyStream(int preset) {
    if (preset != K_NO_VALUE && GLBL_ScreenCalls.CommunicationSystemType() >= K_COMM_SYSTEM_STREAM_165)
        return GLBL_ScreenCalls.SelectReplyStream(K_REPLY_STREAM_CUSTOM, preset);
    return GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
}

// A negative limit means that every button can be selected; otherwise the limit is cut to the
// buttons the screen has.
int SelectableCount(const SCREEN_DEF& def, const SCREEN_STATE& st) {
    if (def.selectableCount < 0) return st.buttonCount;
    return std::min(def.selectableCount, st.buttonCount);
}

// Null for an index outside the buttons, such as K_NO_VALUE, which lets the two highlight routines
// do nothing on a screen without a selection.
BUTTON* Selected(SCREEN_STATE& st) {
    if (st.buttons == nullptr || st.selectedIdx < 0 || st.selectedIdx >= st.buttonCount) return nullptr;
    return st.buttons[st.selectedIdx];
}

void Unhighlight(SCREEN_STATE& st) {
    if (BUTTON* b = Selected(st)) DrawButtonFrame(b, 0);
}

void Highlight(SCREEN_STATE& st) {
    if (BUTTON* b = Selected(st)) DrawButtonFrame(b, 1);
}

bool IsStepKey(int key) {
    const int adjust = ScanCodeToAdjustCode(key);
    // Relies on the step codes lying in one unbroken range from K_ADJ_END up to K_ADJ_PLUS.
    return adjust <= K_ADJ_PLUS && adjust >= K_ADJ_END;
}

bool IsPressKey(int key) {
    return key == K_KEY_ENTER || key == K_KEY_SPACE;
}

int StaleRereadStep(const SCREEN_DEF& def, SCREEN_STATE& st) {
    if (!def.skipPleaseWait) {
        ImgClearDevice();
        SelectTitleFont();
        ImgOutTextXY(230, 220, "Please wait...");
        // Repainted now, so that the message is visible while the configuration is being read.
        ImgRepaint();
    }
    SelectScreenReplyStream(def.replyPreset);
    // Set before the read, so the next step goes on to build even when this one returns -2.
    st.state = K_SCRN_BUILD;
    if (GLBL_ScreenCalls.AcquireScrNodeCfgSet() != 1) return -2;
    return def.ownId;
}

// Draws the whole screen and makes it ready for input. The state becomes running only at the very
// end, so each earlier return leaves it at build and the work starts again from the top when the
// screen is stepped next.
int BuildStep(const SCREEN_DEF& def, SCREEN_STATE& st) {
    if (def.kind == K_SCREEN_SETTINGS) {
        // Both helper screens are entered with this screen's id as their return target. The
        // calibration screen has to be entered before the test below, which may send the program
        // there at once.
        GLBL_ScreenCalls.AutoCalScreen(def.ownId);
        if (GLBL_ScreenCalls.RefNodeCfgDiffers() != 0) return K_SCREEN_ID_AUTOCAL;
        GLBL_ScreenCalls.SaveRecallScreen(def.ownId);
    }
    ImgClearDevice();
    SelectTitleFont();
    if (const char* title = ScreenTitleOfSystem(def.titles)) {
        const int x = def.titleX[size_t(SystemIndex())];
        // A negative position centres the title: one 200 wide starts at (640 - 200) / 2 = 220.
        ImgOutTextXY(x >= 0 ? x : (K_AREA_WIDTH - ImgTextWidth(title)) / 2, def.titleY, title);
    }
    if (HasHelp(def)) {
        ImgSetFont(2, 7);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        ImgOutTextXY(480, 460, "Press F1 for help.");
    }

    // The screens share this one array, so the pointer serves a screen only until another one
    // builds.
    st.buttons = GLBL_BUTTONS;
    st.buttonCount = def.buttonCount;
    // Cleared before the hooks run, so that a hook can set a help topic of its own.
    st.helpTopic = nullptr;
    st.helpSystem = K_NO_VALUE;
    if (def.buttonCount > 0) {
        std::string group = def.buttonGroup ? def.buttonGroup(st) : std::string();
        // A hook may choose the button group; without one, or when it gives an empty name, the
        // group is named after the screen.
        if (group.empty()) group = std::string("OPBTN_") + def.name;
        if (RememberButtonsGroup(GLBL_BUTTONS, def.buttonCount, group.c_str(), K_SCREEN_OBJECTS_FILE, 'R') !=
            def.buttonCount)
            return K_END_PROGRAM;
    }
    if (def.prepare) {
        // Runs with the buttons loaded but not yet drawn, so changes made to them here appear in
        // the first picture.
        const int rc = def.prepare(st);
        if (rc != 1) return rc;
    }

    NavigateScreenButtons(def.navigation, K_NAV_BUILD, 0, st.buttons, st.buttonCount);
    for (int i = 0; i < st.buttonCount; ++i) {
        // The loaded highlight is dropped first, so that the selected button alone gets a frame
        // further down.
        st.buttons[i]->Highlight = 0;
        DrawButton(st.buttons[i]);
    }
    if (def.draw) {
        const int rc = def.draw(st);
        if (rc != 1) return rc;
    }

    st.selectedIdx = def.firstSelected;
    Highlight(st);
    // Forgets a click made on the screen before, which would otherwise count on this one.
    GLBL_MouseClickBtn = K_NO_VALUE;
    if (GLBL_DemoMode != 1 && GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx <= 255)
        GLBL_ScreenCalls.CommPortFlushRx(GLBL_CommPortIdx);
    if (def.endOfBuildPreset != K_NO_VALUE) SelectScreenReplyStream(def.endOfBuildPreset);
    ImgRepaint();
    // Zero makes the first running step check the control mode.
    st.stepCounter = 0;
    st.nextTarget = K_NO_VALUE;
    st.state = K_SCRN_RUNNING;
    return def.ownId;
}

// Tells whether a click adjusts the value under the mouse or counts as Enter. Without a rule of
// its own, a settings screen adjusts and a menu enters.
bool ClickSteps(const SCREEN_DEF& def, SCREEN_STATE& st) {
    switch (def.mouseRule) {
        case K_MOUSE_ENTER:
            return false;
        case K_MOUSE_STEPS:
            return true;
        case K_MOUSE_STEPS_ON_VALUES:
            return def.clickSteps && def.clickSteps(st, st.selectedIdx) == 1;
        default:
            return def.kind == K_SCREEN_SETTINGS;
    }
}

// The key of this step: a mouse action on the operation buttons first, then the key queue; 0 for none.
int NextInput(const SCREEN_DEF& def, SCREEN_STATE& st) {
    int code = K_NO_VALUE;
    const int reachable = SelectableCount(def, st);
    // The hit test is given the selected index to write to, so a click can move the selection
    // before the click rule is asked about it.
    if (reachable > 0 && MouseHitButtons(st.buttons, 0, reachable - 1, &st.selectedIdx, &code) == 1) {
        if (!ClickSteps(def, st)) return K_KEY_ENTER;
        int key = 0;
        if (MouseCodeToKey(code, &key) == 1 && key != 0) return key;
    }
    return GetKeyFromQueue();
}

// One step of a running screen, in a fixed order: update hook, control mode, calibration status,
// then at most one input. Each of the first three can end the step before the input is fetched.
int RunningStep(const SCREEN_DEF& def, SCREEN_STATE& st) {
    if (def.update && def.update(st) == -2) {
        // Going back to build makes the screen draw itself afresh if it is stepped again after the
        // failure.
        st.state = K_SCRN_BUILD;
        return -2;
    }
    // The counter wraps, so the control mode is checked once in K_SCREEN_CTRL_MODE_STEPS steps
    // rather than in each.
    if (def.checkCtrlMode && st.stepCounter == 0) {
        const int rc = def.checkCtrlMode(st);
        if (rc != 1) {
            st.state = K_SCRN_BUILD;
            return rc;
        }
    }
    st.stepCounter = (st.stepCounter + 1) % K_SCREEN_CTRL_MODE_STEPS;

    if (def.kind == K_SCREEN_SETTINGS) {
        const int status = GLBL_ScreenCalls.ReadAutoCalStatus(def.autoCalRead);
        if (status == 1) GLBL_AutoCalLeftRunning = 0;
        // Status 0 opens the calibration screen unless GLBL_AutoCalLeftRunning is set. That flag
        // holds the user here until a status of 1 has been read, which clears it.
        if (status == 0 && GLBL_AutoCalLeftRunning == 0) {
            Unhighlight(st);
            st.state = def.autoCalState;
            return K_SCREEN_ID_AUTOCAL;
        }
    }

    const int key = NextInput(def, st);
    if (key == 0) return def.ownId;
    // The widgets see the key first. A rejected key ends the step just like a consumed one; only a
    // key passed on reaches the handling below.
    if (def.offerKey && def.offerKey(st, key) != K_KEY_PASSED_ON) return def.ownId;

    if (key == K_KEY_ESCAPE) {
        st.nextTarget = K_END_PROGRAM;
    } else if (IsNavPrevKey(key) || IsNavNextKey(key)) {
        Unhighlight(st);
        const int next = NavigateSelectable(def, key, st.selectedIdx, st.buttons, st.buttonCount);
        // A negative result means that there is nowhere to go, and the selection stays.
        if (next >= 0) st.selectedIdx = next;
        Highlight(st);
    } else if (key == K_KEY_F1) {
        OpenScreenHelp(def, st);
    } else {
        int reg = K_NO_VALUE, value = 0;
        // The hook turns the key into a register and a value. If it does not return 1, the key
        // goes on to the screen's own handler and then to the button press.
        if (IsStepKey(key) && def.stepValue && def.stepValue(st, key, &reg, &value) == 1) {
            int result = 0;
            if (GLBL_ScreenCalls.AccessScaledRegister('C', &result, value, reg, def.writePolls,
                                                      def.writeTries) != 1) {
                st.state = K_SCRN_BUILD;
                return -2;
            }
            // Keeps the value that the access handed back, which need not be the one asked for.
            st.lastWrittenValue = result;
        } else if (def.ownKey && def.ownKey(st, key) != 0) {
            // the screen took it
        } else if (IsPressKey(key) || def.kind == K_SCREEN_MENU) {
            // On a menu each key that gets this far presses the selected button; elsewhere only
            // Enter and Space do. A press code equal to the screen's own id does nothing.
            if (BUTTON* b = Selected(st)) {
                if (b->PressCode == K_PRESS_BACK)
                    st.nextTarget = st.returnTarget;
                else if (b->PressCode == K_PRESS_HELP)
                    OpenScreenHelp(def, st);
                else if (b->PressCode != def.ownId)
                    st.nextTarget = b->PressCode;
            }
        }
    }
    // Leaving is a step of its own, so the own id is returned once more and the target follows
    // from LeaveStep.
    if (st.nextTarget != K_NO_VALUE) st.state = K_SCRN_LEAVING;
    return def.ownId;
}

int LeaveStep(const SCREEN_DEF& def, SCREEN_STATE& st) {
    Unhighlight(st);
    const int target = st.nextTarget;
    // Cleared so that the screen does not leave again at once when it is next used.
    st.nextTarget = K_NO_VALUE;
    if (def.kind != K_SCREEN_SETTINGS) {
        st.state = K_SCRN_BUILD;
        // The hook may replace the target; K_NO_VALUE from it keeps the one chosen.
        if (def.leaveResult) {
            const int rc = def.leaveResult(st);
            if (rc != K_NO_VALUE) return rc;
        }
        return target;
    }
    // A settings screen rereads its configuration when it comes back, because it may have changed
    // meanwhile.
    st.state = K_SCRN_STALE_REBUILD;
    // Unstored edits lead through the store screen, which gets the wanted target as its return
    // target. Someone already heading for the store screen is not sent there twice.
    if (target != K_SCREEN_ID_SAVE_RECALL && def.editedDiffers && def.editedDiffers(st) != 0) {
        GLBL_ScreenCalls.SaveRecallScreen(target);
        return K_SCREEN_ID_SAVE_RECALL;
    }
    return target;
}

} // namespace

int GLBL_AutoCalLeftRunning = 0;

namespace {
// The screen stepped now or last; a step run from inside another screen's step hands back to the outer one.
struct STEPPED_SCREEN {
    const SCREEN_DEF* def = nullptr;
    SCREEN_STATE* st = nullptr;
};
// Holds borrowed pointers: ForgetSteppedScreen has to be called before the definition or state
// behind them goes away.
STEPPED_SCREEN gStepped;
int gStepDepth = 0;

int RunScreenStepBody(const SCREEN_DEF& def, SCREEN_STATE& st);
} // namespace

void ForgetSteppedScreen() {
    gStepped = STEPPED_SCREEN{};
}

// Answers for a running settings screen only; its unstoredChange hook is asked first, with
// editedDiffers as the stand-by.
int SteppedScreenHasUnstoredChange() {
    const STEPPED_SCREEN s = gStepped;
    if (s.def == nullptr || s.st == nullptr || s.def->kind != K_SCREEN_SETTINGS) return 0;
    const auto& test = s.def->unstoredChange ? s.def->unstoredChange : s.def->editedDiffers;
    if (!test || s.st->state != K_SCRN_RUNNING) return 0;
    return test(*s.st) != 0 ? 1 : 0;
}

// How many timer steps may be left out while the screen only waits for input. Half the stale limit
// is used, so that the pause by itself does not make the next step look stale. Zero while a step
// is under way, a key is waiting or the screen is about to leave.
int SteppedScreenQuietSteps() {
    const STEPPED_SCREEN s = gStepped;
    if (gStepDepth > 0 || s.def == nullptr || s.st == nullptr || !s.def->idleUntilInput) return 0;
    if (s.st->state != K_SCRN_RUNNING || s.st->nextTarget != K_NO_VALUE || KeyQueueHasKey()) return 0;
    if (s.def->idleUntilInput(*s.st) != 1) return 0;
    return int(K_SCREEN_STALE_MS / 2 / K_TIMER_TICK_FLOOR_MS);
}

// Only marks the screen as leaving; the detour through the store screen is decided by LeaveStep in
// the next step.
int LeaveSteppedScreenToStore(int target) {
    if (SteppedScreenHasUnstoredChange() != 1) return 0;
    gStepped.st->nextTarget = target;
    gStepped.st->state = K_SCRN_LEAVING;
    return 1;
}

namespace {
// The calibration and store/recall screens belong to the screens above; until the shell wires them, no
// screen runs.
int NoScreen(int) {
    return 0;
}
} // namespace

SCREEN_CALLS DefaultScreenCalls() {
    // The entries are matched by position, so their order must follow the fields of SCREEN_CALLS.
    return {
        AccessScaledRegister,
        SelectReplyStream,
        AcquireScrNodeCfgSet,
        RefNodeCfgDiffers,
        ReadAutoCalStatus,
        NoScreen,
        NoScreen,
        GetCommunicationSystemType,
        CommPortFlushRx,
        ShowHelpContext,
        ReadRegister,
    };
}

SCREEN_CALLS GLBL_ScreenCalls = DefaultScreenCalls();

void ScreenProtocolResetState() {
    GLBL_ScreenCalls = DefaultScreenCalls();
    GLBL_AutoCalLeftRunning = 0;
    gStepped = STEPPED_SCREEN{};
    gStepDepth = 0;
}

int InitialScreenState(const SCREEN_DEF& def) {
    // A settings screen begins by reading the configuration; the other kinds can draw at once.
    return def.kind == K_SCREEN_SETTINGS ? K_SCRN_STALE_REBUILD : K_SCRN_BUILD;
}

SCREEN_STATE NewScreenState(const SCREEN_DEF& def) {
    SCREEN_STATE st;
    st.name = def.name;
    st.state = InitialScreenState(def);
    return st;
}

const char* ScreenTitleOfSystem(const SYSTEM_TEXTS& texts) {
    return texts[size_t(SystemIndex())];
}

// A topic set in the state goes before the one in the definition, and its help system falls back
// to the definition's when none was set.
int OpenScreenHelp(const SCREEN_DEF& def, const SCREEN_STATE& st) {
    if (st.helpTopic == nullptr) return OpenScreenHelp(def);
    const int system = st.helpSystem != K_NO_VALUE ? st.helpSystem : def.helpSystems[size_t(SystemIndex())];
    SetApplicationHelpFile(HelpFilePathOfSystem(system));
    return GLBL_ScreenCalls.ShowHelpContext(ApplicationHelpFile(),
                                            HelpTopicContextOfSystem(system, st.helpTopic));
}

int OpenScreenHelp(const SCREEN_DEF& def) {
    const size_t slot = size_t(SystemIndex());
    const char* topic = def.helpTopics[slot];
    if (topic == nullptr) return 0;
    const int system = def.helpSystems[slot];
    SetApplicationHelpFile(HelpFilePathOfSystem(system));
    return GLBL_ScreenCalls.ShowHelpContext(ApplicationHelpFile(), HelpTopicContextOfSystem(system, topic));
}

int NavigateScreenButtons(int navigation, int code, int current, BUTTON** buttons, int count) {
    switch (navigation) {
        case K_NAV_SORTED_XY:
            return NavButtonsBySortedXY(code, current, buttons, count);
        case K_NAV_WRAP_DISTANCE:
            return NavButtonsByWrapDistance(code, current, buttons, count);
        case K_NAV_CENTRE_SCAN:
            return NavButtonsByCentreScan(code, current, buttons, count);
        default:
            return CycleButtonsByKey(code, current, buttons, count);
    }
}

// Without a selectable limit or columns, the screen's general navigation decides. Otherwise Up,
// Down and the Tab keys step through the reachable buttons, while Left and Right follow the two
// columns.
int NavigateSelectable(const SCREEN_DEF& def, int key, int current, BUTTON** buttons, int count) {
    if (def.selectableCount < 0 && !def.useColumns)
        return NavigateScreenButtons(def.navigation, key, current, buttons, count);
    const int hi = (def.selectableCount < 0 ? count : std::min(def.selectableCount, count)) - 1;
    const NAV_COLUMNS& c = def.columns;
    // Tab and Shift-Tab walk the buttons like Down and Up; only the arrows move between the columns.
    const bool left = IsLeftKey(key) && key != K_KEY_SHIFT_TAB;
    const bool right = IsRightKey(key) && key != K_KEY_TAB;
    if (!def.useColumns || !(left || right)) {
        const int direction = IsNavPrevKey(key) ? -1 : IsNavNextKey(key) ? 1 : 0;
        if (direction == 0) return current;
        return NextVisibleButtonIdx(direction, K_NO_VALUE, current, buttons, 0, hi);
    }
    // An index in neither column is handled by the last return of each direction, which leads into
    // the first column.
    const bool inFirst = current >= c.firstLo && current <= c.firstHi;
    const bool inSecond = current >= c.secondLo && current <= c.secondHi;
    // With columns 0-3 and 4-7, all visible, Right goes from 2 to 4, then through 5 and 6 to 7,
    // and from 7 to 0. Left goes from 2 to 7, down to 4, and from 4 to 3.
    if (right) {
        if (inFirst) return NextVisibleButtonIdx(1, c.secondLo, current, buttons, c.secondLo, c.secondHi);
        if (inSecond && current < c.secondHi)
            return NextVisibleButtonIdx(1, K_NO_VALUE, current, buttons, c.secondLo, c.secondHi);
        return NextVisibleButtonIdx(1, c.firstLo, current, buttons, c.firstLo, c.firstHi);
    }
    if (inFirst) return NextVisibleButtonIdx(1, c.secondHi, current, buttons, c.secondLo, c.secondHi);
    if (inSecond && current > c.secondLo)
        return NextVisibleButtonIdx(-1, K_NO_VALUE, current, buttons, c.secondLo, c.secondHi);
    return NextVisibleButtonIdx(1, c.firstHi, current, buttons, c.firstLo, c.firstHi);
}

// For hooks that must end the step with a result and state of their own. The -2 returned here is
// meant to be passed on by the hook, which stops the step; RunScreenStepBody then puts the stored
// result and state in place.
int EndScreenStepEarly(SCREEN_STATE& st, int result, int state) {
    st.earlyResult = result;
    st.earlyState = state;
    return -2;
}

int LoadScreenBarGraph(int entry, const char* paragraphName) {
    // The tests run from left to right, so the recall is reached only with a valid index and an
    // existing box.
    if (entry < 0 || entry >= K_GLBL_BGBS_COUNT || GLBL_BGBS[entry] == nullptr ||
        RecallBarGraphBox(GLBL_BGBS[entry], paragraphName, K_SCREEN_OBJECTS_FILE) != 1) {
        char text[512];
        std::snprintf(text, sizeof text, "%s: Cannot find settings paragraph %s! (Exp=%d; Rec=%d)",
                      "LoadScreenBarGraph", paragraphName ? paragraphName : "", 1, 0);
        FatalShutDown(text);
        return 0;
    }
    return 1;
}

int RunScreenStep(const SCREEN_DEF& def, SCREEN_STATE& st, int arg) {
    // An argument other than K_SCRN_RUN_STEP enters the screen: it is stored as the place to
    // return to and nothing is drawn yet.
    if (arg != K_SCRN_RUN_STEP) {
        st.returnTarget = arg;
        st.state = InitialScreenState(def);
        st.nextTarget = K_NO_VALUE;
        return K_END_PROGRAM;
    }
    const STEPPED_SCREEN outer = gStepped;
    const bool nested = gStepDepth > 0;
    ++gStepDepth;
    gStepped = STEPPED_SCREEN{&def, &st};
    const int result = RunScreenStepBody(def, st);
    --gStepDepth;
    // Only a nested step restores the former screen. After an outer step the record stays, so
    // questions asked between steps still find the screen.
    if (nested) gStepped = outer;
    return result;
}

namespace {
int RunScreenStepBody(const SCREEN_DEF& def, SCREEN_STATE& st) {
    const uint32_t now = GetMsTickCount();
    st.callInterval = MsElapsed(st.prevCallTime, now);
    st.prevCallTime = now;
    // A long gap since the last call means that the picture or the values may be out of date; the
    // definition's rule says what to do about it.
    if (st.callInterval > K_SCREEN_STALE_MS) {
        switch (def.staleRule) {
            case K_STALE_REBUILD:
                st.state = K_SCRN_BUILD;
                break;
            case K_STALE_REBUILD_WHEN_RUNNING:
                if (st.state == K_SCRN_RUNNING) st.state = K_SCRN_BUILD;
                break;
            case K_STALE_REPORT:
                // Reported once: the state is now build, so the next step draws the screen even if
                // it comes late again.
                if (st.state != K_SCRN_BUILD) {
                    st.state = K_SCRN_BUILD;
                    Unhighlight(st);
                    return K_LINK_STALE;
                }
                break;
            case K_STALE_REREAD:
                st.state = K_SCRN_STALE_REBUILD;
                break;
            default:
                break;
        }
    }
    st.earlyResult = K_NO_VALUE;
    int result = -2;
    switch (st.state) {
        case K_SCRN_STALE_REBUILD:
            result = StaleRereadStep(def, st);
            break;
        case K_SCRN_BUILD:
            result = BuildStep(def, st);
            break;
        case K_SCRN_RUNNING:
            result = RunningStep(def, st);
            break;
        case K_SCRN_LEAVING:
            result = LeaveStep(def, st);
            break;
        default:
            return -2;
    }
    // Applied after the step, because the step sets a state of its own when a hook returns -2, and
    // that would overwrite the one the hook asked for.
    if (st.earlyResult != K_NO_VALUE) {
        st.state = st.earlyState;
        result = st.earlyResult;
        st.earlyResult = K_NO_VALUE;
    }
    return result;
}
} // namespace

// A widget that is not selected passes every key on, and a selected one still passes navigation
// keys. Of the rest it consumes those listed and rejects the others.
int WidgetKeyDisposition(int key, int selectedIdx, int widgetIdx, std::initializer_list<int> actionKeys) {
    if (selectedIdx != widgetIdx || IsNavPrevKey(key) || IsNavNextKey(key)) return K_KEY_PASSED_ON;
    for (const int k : actionKeys)
        if (k == key) return K_KEY_CONSUMED;
    return K_KEY_REJECTED;
}

// Gives the index of the widget to read next, or -1 for none. Only the start of a round is paced:
// with a count of 3, successive calls give 0, 1 and 2, then -1 until more than K_WIDGET_READ_TICKS
// ticks have passed since the round began.
int NextWidgetRead(WIDGET_PACER& pacer, int count) {
    if (count < 1) return -1;
    const int now = Get50msTickCount();
    // A tick count that went back gets a new stamp and costs one call; otherwise the next round
    // would wait for the old time to come round.
    if (pacer.lastStamp != K_NO_VALUE && now < pacer.lastStamp) {
        pacer.lastStamp = now;
        return -1;
    }
    if (pacer.position == 0) {
        if (pacer.lastStamp != K_NO_VALUE && now - pacer.lastStamp <= K_WIDGET_READ_TICKS) return -1;
        pacer.lastStamp = now;
    }
    const int index = pacer.position;
    pacer.position = (pacer.position + 1) % count;
    return index;
}
