/*
 * Runs the settings store-and-recall screens as state machines that are called again and again:
 * each call does one step and returns a screen id, a result code or -2 for failure.
 * Scrn_SaveRecallSettings is the entry and hosts RememberScreen_1, the full feature-set screen and
 * the auto-calibration as sub-screens, moving on by the code each returns. Progress between calls
 * lives in one file-level state struct per screen, so a screen must pass through its leaving step,
 * or be reset, before it builds afresh. Node and EEPROM traffic goes through the
 * GLBL_StoreRecallCalls table, while whole-file stores and recalls are handed to jobs that report
 * into status buttons.
 */
#include "screens/CSRC_StoreRecallScreens.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_FileDialog.h"
#include "platform/CSRC_HelpViewer.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenStates.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_MemBlkDisplays.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "storage/CSRC_MemBlock.h"

#include <cctype>
#include <strings.h>

// The screens call these link operations through the table and don't check for null, so every
// entry must stay filled, in the order the struct declares.
STORE_RECALL_CALLS GLBL_StoreRecallCalls = {
    AcquireCurNodeCfgSet, AcquireEEPROMNodeCfgSet, ProgramNodeCfgSet,
    CmdStoreCfgToEEPROM,  TriggerAutoCal,          CheckStreamTimeout,
};

namespace {

// An extra state, used only by RememberScreen_1: while it is set, each call goes to the recall
// prompt and the four buttons get no input.
constexpr int K_SCRN_PROMPT = -5003;
constexpr int K_KEY_S_LOWER = 0x1F73;
constexpr int K_KEY_S_UPPER = 0x1F53;
constexpr int K_KEY_ALT_A = 0x1E00;
// Limit handed to CheckStreamTimeout on each running step; an answer of 1 makes RunRemember fetch
// the current settings again.
constexpr int K_STREAM_SILENT_TICKS = 64;
constexpr int K_BTN_COUNT = 4;

// ---- the entry screen ----

struct ENTRY_STATE {
    int state = K_SCRN_BUILD;
    // Where the entry screen goes once a sub-screen ends with BACK or PROCEED; set by calling
    // Scrn_SaveRecallSettings with a screen id.
    int target = K_END_PROGRAM;
    // The sub-screen to run on the next step. It also briefly holds the last result, which is how
    // a -2 is carried to the following call.
    int current = K_SCREEN_ID_REMEMBER_1;
    int previous = K_SCREEN_ID_REMEMBER_1;
};
ENTRY_STATE gEntry;

// ---- Store and Recall Settings ----

struct REMEMBER_STATE {
    int state = K_SCRN_BUILD;
    // K_NO_VALUE means stay on the screen; any other value makes RunRemember switch to the leaving
    // state.
    int result = K_NO_VALUE;
    int selected = 0;
    // Last answer of Compare: a count of differing settings, or -2 for an internal error.
    int differences = 0;
    // Built once and kept between visits; only the captions, visibility and highlight are
    // refreshed when the screen is built again.
    BUTTON** buttons = nullptr;
    BUTTON* msg = nullptr;
    const char* helpTopic = "";
    int helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
};
REMEMBER_STATE gRem;

struct REMEMBER_BUTTON {
    const char* text;
    const char* plainText; // when nothing differs
    int pressCode;
};
// The order matters: index 0 is the button hidden when nothing differs, and index 3 is the one the
// S key jumps to.
constexpr REMEMBER_BUTTON K_REM_BUTTONS[K_BTN_COUNT] = {
    {"SAVE adjusted settings~and proceed", "SAVE adjusted settings~and proceed", K_PRESS_SAVE},
    {"PROCEED without saving~adjusted settings", "PROCEED", K_PRESS_PROCEED},
    {"RECALL starting settings", "RECALL starting settings", K_PRESS_RECALL_START},
    {"SAVE then go to~Computer file operations", "Computer file operations", K_PRESS_SAVE_THEN_FILES},
};

// ---- the prompt ----

// The chooser answers with the index of the option taken.
constexpr int K_PROMPT_OPTION_COUNT = 2;
// Must stay the index of "Retain starting settings" in the options below, since the prompt writes
// to the node only for this answer.
constexpr int K_PROMPT_RETAIN = 1;
constexpr const char* K_PROMPT_OPTIONS[K_PROMPT_OPTION_COUNT] = {"Ignore starting settings",
                                                                 "Retain starting settings"};

struct PROMPT_STATE {
    // True from the call that puts the chooser up until an option has been carried out; it tells
    // the first call of the prompt from the later ones.
    bool choosing = false;
    // Block of nulled values used to overwrite the STARTING column; constructed at the first need
    // and reused.
    MEMBLK* nullified = nullptr;
};
PROMPT_STATE gPrompt;

// ---- Full Feature-Set Store and Recall ----

struct FULL_STATE {
    int state = K_SCRN_BUILD;
    int result = K_NO_VALUE;
    int selected = 0;
    // The controller active when the screen was built, put back by the leaving step.
    int activeController = K_HAND_WRIST_CONTROLLER;
};
FULL_STATE gFull;

void DrawTitle(int x, int y, const char* text) {
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

void DrawSmallText(int x, int y, const char* text, int colour) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(colour), GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

// Reads gRem.buttons without a check, so BuildRememberButtons must have run.
bool Selectable(int i) {
    BUTTON* b = gRem.buttons[i];
    return b->Visible && b->CanClick;
}

// With no differences button 0 is hidden, so this gives 1, the PROCEED button. It falls back to 0
// if nothing can be selected.
int FirstSelectable() {
    for (int i = 0; i < K_BTN_COUNT; ++i)
        if (Selectable(i)) return i;
    return 0;
}

// Walks round the buttons, skipping those that can't be selected. From 1 with step -1 and button 0
// hidden, it tries 0, then 3, and returns 3. The last of the four tries is the starting button
// itself.
int StepSelection(int from, int step) {
    int i = from;
    for (int n = 0; n < K_BTN_COUNT; ++n) {
        // The added count keeps the left side from going negative, where % would give a negative
        // index: from 0 with step -1 this is (0 - 1 + 4) % 4 = 3.
        i = (i + step + K_BTN_COUNT) % K_BTN_COUNT;
        if (Selectable(i)) return i;
    }
    return from;
}

// Creates the array only once, with rows at 80, 130, 180 and 230. Captions are left null here
// because they depend on the comparison, which BuildRemember makes later.
void BuildRememberButtons() {
    if (gRem.buttons) return;
    AllocButtonArray(&gRem.buttons, K_BTN_COUNT, "RemScrn1_Btn");
    for (int i = 0; i < K_BTN_COUNT; ++i) {
        BUTTON* b = gRem.buttons[i];
        InitButtonObject(b, nullptr, 10, 80 + 50 * i, 36, 208, 3);
        b->Shape = 1;
        b->CanClick = 1;
        b->btext_size = 1;
        b->btext_font = 0;
        b->FrameNormColor = LogicalColor(0);
        b->FrameHighColor = LogicalColor(14);
        b->btext_color = b->btext_color2 = LogicalColor(0);
        b->BackColor = b->BackColor0 = b->BackColor1 = LogicalColor(11);
        b->PressCode = K_REM_BUTTONS[i].pressCode;
    }
}

void BuildMsgButton() {
    if (gRem.msg) return;
    ConstructButton(&gRem.msg, "MsgBtn");
    InitButtonObject(gRem.msg, "MsgBtn", 385, -6, 20, 80, 1);
    ReplaceButtonTextSlot(&gRem.msg->btext, "Please wait...");
    gRem.msg->CornerRadius = 10;
    gRem.msg->Shape = 0;
    gRem.msg->btext_size = 1;
    gRem.msg->btext_font = 0;
    gRem.msg->btext_color = LogicalColor(15);
    gRem.msg->BackColor = gRem.msg->BackColor0 = LogicalColor(0);
    gRem.msg->FrameNormColor = LogicalColor(7);
    FitButtonToText(gRem.msg);
    // Set after the fit, so the height is 20 whatever size the fit arrived at.
    gRem.msg->TBhigh = 20;
}

// Draws the two blocks side by side and returns how many settings differ, so every call refreshes
// the display as well as the count.
int Compare(MEMBLK* left, MEMBLK* right, int flags) {
    return DispCompCfgBlkSettings(275, 0, left, right, 0, "PREVIOUS", "ADJUSTED", K_MEMBLK_DRAW,
                                  K_ROWS_FROM_DSPLOCS, flags);
}

int InternalError(const char* text) {
    ShowFatalErrorMessage(text);
    RequestProgramShutDown(0);
    return K_END_PROGRAM;
}

// Common exit for failures: the next visit builds from scratch, and the drawing origin that
// BuildRemember moved to 10, 10 goes back to 80, 60, as on a normal exit.
int FailRemember() {
    gRem.state = K_SCRN_BUILD;
    GLBL_DrawOrigin = {80, 60};
    return -2;
}

// Any control system other than the two tested gets the K9 hand topic, so a new system needs its
// own branch here to show its own help.
void SetHelpOfSystem() {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        gRem.helpTopic = "Vantor_Arm_Store_And_Recall_Screen";
        gRem.helpSystem = K_CTRL_SYSTEM_VANTOR_ARM;
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        gRem.helpTopic = "Corlan_2_Store_And_Recall_Screen";
        gRem.helpSystem = K_CTRL_SYSTEM_CORLAN_2;
    } else {
        gRem.helpTopic = "K9_Hand_Store_And_Recall_Screen";
        gRem.helpSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    }
}

int BuildRemember() {
    if (GLBL_ScreenCalls.CommunicationSystemType() >= K_COMM_SYSTEM_STREAM_165)
        GLBL_ScreenCalls.SelectReplyStream(K_REPLY_STREAM_CUSTOM, 1);
    else
        GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    // Gives the calibration its return target. Scrn_SaveRecallSettings compares the calibration's
    // answer with this same id to know that it finished normally.
    GLBL_ScreenCalls.AutoCalScreen(K_SCREEN_ID_REMEMBER_1);
    ImgClearDevice();
    GLBL_DrawOrigin = {10, 10};
    DrawTitle(10, 0, "Store and");
    DrawTitle(10, 35, "Recall Settings");
    DrawSmallText(10, 530, "Press F1 for help.", 15);
    BuildMsgButton();
    // A working copy left from an earlier visit may be stale: saving it would undo the user's edits.
    if (GLBL_StoreRecallCalls.AcquireCurNodeCfgSet() != 1) return FailRemember();
    // The left block holds the settings as they were before adjusting, the right one those just
    // read from the node; the captions in Compare rely on this order.
    gRem.differences = Compare(GLBL_ScrNodeCfgSet, GLBL_CurNodeCfgSet, 0);
    if (gRem.differences == -2) return InternalError("(3) Internal Error!");
    BuildRememberButtons();
    const bool differs = gRem.differences > 0;
    for (int i = 0; i < K_BTN_COUNT; ++i) {
        BUTTON* b = gRem.buttons[i];
        ReplaceButtonTextSlot(&b->btext, differs ? K_REM_BUTTONS[i].text : K_REM_BUTTONS[i].plainText);
        // Saving is offered only when something differs. Button 3 stays but drops "SAVE then go
        // to" from its caption.
        b->Visible = i == 0 ? differs : 1;
        b->CanClick = b->Visible;
        b->Highlight = 0;
        DrawButton(b);
    }
    // Must follow the loop above, because the choice depends on which buttons were just made
    // visible.
    gRem.selected = FirstSelectable();
    DrawButtonFrame(gRem.buttons[gRem.selected], 1);
    SetHelpOfSystem();
    if (GLBL_DemoMode != 1) GLBL_ScreenCalls.CommPortFlushRx(GLBL_CommPortIdx);
    // Restarted last, after the slow acquiring and drawing, so that the silence check in
    // RunRemember counts from here.
    GLBL_StoreRecallCalls.CheckStreamTimeout(K_STREAM_WATCH_RESTART);
    // Forgets a click made before the screen was up, so it isn't taken as a press on one of the
    // new buttons.
    GLBL_MouseClickBtn = K_NO_VALUE;
    gRem.result = K_NO_VALUE;
    gRem.state = K_SCRN_RUNNING;
    ImgRepaint();
    return K_SCREEN_ID_REMEMBER_1;
}

void RedrawAfterChange(int countBefore, int countAfter) {
    ImgRepaint();
    // The user sees the new display before the screen goes.
    if (countAfter != countBefore) DelaySeconds(1);
}

// The chosen button's action: -2 on failure, else 0 (gRem.result set when the screen ends).
int ActOn(int index) {
    // Kept so that RedrawAfterChange can tell whether the display changed: going from 3
    // differences to 0 holds the screen for a second, 0 to 0 doesn't.
    const int before = gRem.differences;
    switch (gRem.buttons[index]->PressCode) {
        case K_PRESS_SAVE:
        case K_PRESS_SAVE_THEN_FILES: {
            ShowOrHideMsgButton(gRem.msg, K_MSGBTN_SHOW);
            // The EEPROM store runs only if programming the node answered 1, so a failed transfer
            // is never made permanent.
            if (GLBL_StoreRecallCalls.ProgramNodeCfgSet(&GLBL_CurNodeCfgSet, "MEMBLK_CUR_NODE_CONFIG",
                                                        K_REPROGRAM_FAILED_TEXT) != 1 ||
                GLBL_StoreRecallCalls.CmdStoreCfgToEEPROM() < 0) {
                ShowOrHideMsgButton(gRem.msg, K_MSGBTN_HIDE);
                return -2;
            }
            // Both columns now show the saved settings; comparing the block with itself leaves no
            // differences on the display.
            gRem.differences = Compare(GLBL_CurNodeCfgSet, GLBL_CurNodeCfgSet, 0);
            ShowOrHideMsgButton(gRem.msg, K_MSGBTN_HIDE);
            // BACK makes the entry screen go to its target, while the other id makes it run the
            // full feature-set screen next.
            gRem.result =
                gRem.buttons[index]->PressCode == K_PRESS_SAVE ? K_PRESS_BACK : K_SCREEN_ID_FULL_FROM_ENTRY;
            RedrawAfterChange(before, gRem.differences);
            return 0;
        }
        case K_PRESS_PROCEED: {
            // Proceeding without saving drops the adjustments: the earlier settings are sent back
            // to the node, then the EEPROM is read to see whether it agrees with them.
            if (GLBL_StoreRecallCalls.ProgramNodeCfgSet(&GLBL_ScrNodeCfgSet, "MEMBLK_SCR_NODE_CONFIG",
                                                        K_REPROGRAM_FAILED_TEXT) != 1 ||
                GLBL_StoreRecallCalls.AcquireEEPROMNodeCfgSet() != 1)
                return -2;
            // The EEPROM is written only when its contents differ from the earlier settings, which
            // spares a needless store.
            if (CompareMemBlocks(GLBL_EEPROMNodeCfgSet, GLBL_ScrNodeCfgSet) != 0) {
                ShowOrHideMsgButton(gRem.msg, K_MSGBTN_SHOW);
                int ok = GLBL_StoreRecallCalls.CmdStoreCfgToEEPROM() >= 0;
                // Reads the EEPROM back after the store, so that the comparison below shows what
                // it really holds; demo mode skips this.
                if (ok && GLBL_DemoMode != 1) ok = GLBL_StoreRecallCalls.AcquireEEPROMNodeCfgSet() == 1;
                ShowOrHideMsgButton(gRem.msg, K_MSGBTN_HIDE);
                if (!ok) return -2;
            }
            gRem.differences = GLBL_DemoMode == 1 ? Compare(GLBL_EEPROMNodeCfgSet, GLBL_EEPROMNodeCfgSet, 0)
                                                  : Compare(GLBL_ScrNodeCfgSet, GLBL_EEPROMNodeCfgSet, 0);
            gRem.result = K_PRESS_BACK;
            RedrawAfterChange(before, gRem.differences);
            return 0;
        }
        case K_PRESS_RECALL_START:
            DrawButtonFrame(gRem.buttons[gRem.selected], 0);
            // Only the state changes here; the prompt itself appears on the next call of
            // RememberScreen_1.
            gRem.state = K_SCRN_PROMPT;
            return 0;
        default:
            return 0;
    }
}

int RunRemember() {
    // Checked before any input. The state goes back to build first, so the whole screen is redrawn
    // when the calibration returns to it.
    if (GLBL_ScreenCalls.ReadAutoCalStatus(K_MIRROR_READ) == 0) {
        DrawButtonFrame(gRem.buttons[gRem.selected], 0);
        gRem.state = K_SCRN_BUILD;
        return K_SCREEN_ID_AUTOCAL;
    }
    if (GLBL_StoreRecallCalls.CheckStreamTimeout(K_STREAM_SILENT_TICKS) == 1) {
        GLBL_StoreRecallCalls.AcquireCurNodeCfgSet();
        // Captions are left out because those drawn when the screen was built are still there.
        gRem.differences = Compare(GLBL_ScrNodeCfgSet, GLBL_CurNodeCfgSet, K_DRAW_NO_CAPTIONS);
        PacingDelay();
    }
    // Tested on every step, so it also catches a -2 that a Compare in ActOn left behind on an
    // earlier step.
    if (gRem.differences == -2) return InternalError("(4) Internal Error!");
    int key = 0;
    int code = K_NO_VALUE;
    // A hit also updates gRem.selected, so treating the click as Enter acts on the button under
    // the mouse.
    if (MouseHitButtons(gRem.buttons, 0, K_BTN_COUNT - 1, &gRem.selected, &code) == 1) {
        GLBL_MouseClickBtn = K_NO_VALUE;
        key = K_KEY_ENTER;
    } else {
        GLBL_MouseClickBtn = K_NO_VALUE;
        key = GetKeyFromQueue();
    }
    if (key == 0) return K_SCREEN_ID_REMEMBER_1;
    // Stays -1 for keys that only move, show help, start a calibration or do nothing.
    int act = -1;
    if (key == K_KEY_S_LOWER || key == K_KEY_S_UPPER) {
        // Button 3 can be picked without asking Selectable, because only button 0 is ever hidden.
        MoveButtonHighlight(gRem.buttons[gRem.selected], gRem.buttons[3]);
        gRem.selected = 3;
        act = 3;
    } else if (IsNavPrevKey(key) || IsNavNextKey(key)) {
        const int next = StepSelection(gRem.selected, IsNavPrevKey(key) ? -1 : 1);
        MoveButtonHighlight(gRem.buttons[gRem.selected], gRem.buttons[next]);
        gRem.selected = next;
    } else if (key == K_KEY_F1) {
        SetApplicationHelpFile(HelpFilePathOfSystem(gRem.helpSystem));
        GLBL_ScreenCalls.ShowHelpContext(ApplicationHelpFile(),
                                         HelpTopicContextOfSystem(gRem.helpSystem, gRem.helpTopic));
    } else if (key == K_KEY_ALT_A) {
        GLBL_StoreRecallCalls.TriggerAutoCal();
    } else if (key != K_KEY_ESCAPE) {
        // Every key not handled above activates the selected button, not just Enter; Escape is the
        // one key that is ignored.
        act = gRem.selected;
    }
    if (act >= 0 && ActOn(act) == -2) return FailRemember();
    ImgRepaint();
    // The result isn't returned yet: the next call runs the leaving step, which clears the frame,
    // restores the origin and hands it over.
    if (gRem.result != K_NO_VALUE) gRem.state = K_SCRN_LEAVING;
    return K_SCREEN_ID_REMEMBER_1;
}

// Runs the auto-calibration screen as the entry screen's sub-screen: it answers 200 while it works and
// its return target (1210) when it is done.
int AutoCalSubScreen() {
    return GLBL_ScreenCalls.AutoCalScreen(K_SCRN_RUN_STEP);
}

// Looks only at the file name part, so a dot in a folder name doesn't count as an extension.
bool HasNoExtension(const std::string& name) {
    const std::string base = PathFileNamePart(name);
    return base.find('.') == std::string::npos;
}

// Takes the text from the last dot on, dot included: "a.b.txt" gives ".txt", "cfg." gives "." and
// "cfg" gives an empty string.
std::string ExtensionOf(const std::string& name) {
    const std::string base = PathFileNamePart(name);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? "" : base.substr(dot);
}

// Ties the four status buttons to the job. The button codes count down from K_FS_BTN_LINE1, so
// display[3] gets K_FS_BTN_LINE1 - 3; display must hold at least four buttons.
void GiveJobButtons(bool store, BUTTON** display) {
    for (int i = 0; i < 4; ++i) {
        if (store)
            FullSettingsStoreJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, display[i], 0, 0);
        else
            FullSettingsRecallJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, display[i]);
    }
}

// The path of the file chosen, empty when the user cancelled. A store's name gets its ".fsgf" before the
// dialog asks whether to replace a file, so the question is about the file that will be written.
std::string AskForFile(bool save) {
    FILE_DIALOG_REQUEST request;
    request.save = save;
    request.folder = GLBL_AppEnvMgr.LoadActiveCfgFilesFolder();
    request.fileName = GLBL_AppEnvMgr.LoadSelectedCfgFileName();
    request.filter = K_FSGF_DIALOG_FILTER;
    // Opens the dialog on the file type of the last chosen file.
    request.filterIndex = FullSettingsFilterIndex(request.fileName);
    if (save) request.completeName = [](const std::string& path, int) { return FullSettingsStoreName(path); };
    const int chosen = RunFileDialog(request);
    // Done whether or not a file was chosen: input left waiting while the dialog was open is
    // dropped before the link is used again.
    if (GLBL_DemoMode != 1) GLBL_ScreenCalls.CommPortFlushRx(GLBL_CommPortIdx);
    return chosen == 1 ? request.fileName : std::string();
}

// Splits the path and keeps folder and name apart, because AskForFile loads them separately as the
// starting point of the next dialog.
void RememberChosenFile(const std::string& path) {
    const std::string folder = PathFolderWithSeparator(path);
    const std::string name = PathFileNamePart(path);
    GLBL_AppEnvMgr.AssignActiveCfgFilesFolder(folder.c_str());
    GLBL_AppEnvMgr.SaveActiveCfgFilesFolder(folder.c_str());
    GLBL_AppEnvMgr.AssignSelectedCfgFileName(name.c_str());
    GLBL_AppEnvMgr.SaveSelectedCfgFileName(name.c_str());
}

int BuildFull() {
    // Saved before anything else on this screen can run, as the leaving step needs the controller
    // that was active on arrival.
    gFull.activeController = GLBL_ActiveController;
    GLBL_ScreenCalls.SelectReplyStream(0, K_NO_VALUE);
    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    GLBL_ScreenCalls.AutoCalScreen(K_SCREEN_ID_FULL_REMEMBER);
    ImgClearDevice();
    DrawTitle(100, 0, "Full Feature-Set Store and Recall");
    // Slots 0 to 2 take the operation buttons and slots 4 to 7 the job's status lines; slot 3
    // isn't filled here. A wrong count returns -2 with the state still at build, so a later call
    // tries again.
    if (RememberButtonsGroup(GLBL_BUTTONS, 3, "OPBTN_Scrn_ManageFullRememberOps", K_SCREEN_OBJECTS_FILE,
                             'R') != 3 ||
        RememberButtonsGroup(GLBL_BUTTONS + 4, 4, "DSPBTN_Scrn_ManageFullRememberOps", K_SCREEN_OBJECTS_FILE,
                             'R') != 4)
        return -2;
    for (int i = 0; i < 3; ++i)
        DrawButton(GLBL_BUTTONS[i]);
    for (int i = 4; i < 8; ++i)
        DrawButton(GLBL_BUTTONS[i]);
    DrawSmallText(47, 350, "Setting #", 15);
    DrawSmallText(203, 350, "Value", 15);
    gFull.selected = 0;
    DrawButtonFrame(GLBL_BUTTONS[0], 1);
    gFull.result = K_NO_VALUE;
    gFull.state = K_SCRN_RUNNING;
    ImgRepaint();
    return K_SCREEN_ID_FULL_REMEMBER;
}

int RunFull() {
    // Runs on every step, even without a key, so receiving goes on while a background job is
    // active.
    ReceivePump();
    int key = 0;
    int code = K_NO_VALUE;
    // The range 0 to 2 leaves out the status lines, which therefore can't be clicked.
    if (MouseHitButtons(GLBL_BUTTONS, 0, 2, &gFull.selected, &code) == 1) {
        GLBL_MouseClickBtn = K_NO_VALUE;
        key = K_KEY_ENTER;
    } else {
        GLBL_MouseClickBtn = K_NO_VALUE;
        key = GetKeyFromQueue();
    }
    if (key == 0) return K_SCREEN_ID_FULL_REMEMBER;
    if (IsNavPrevKey(key) || IsNavNextKey(key)) {
        const int next = CycleButtonsByKey(key, gFull.selected, GLBL_BUTTONS, 3);
        // Ignores an answer outside the three operation buttons, which would otherwise be used as
        // an index below.
        if (next >= 0 && next < 3 && next != gFull.selected) {
            MoveButtonHighlight(GLBL_BUTTONS[gFull.selected], GLBL_BUTTONS[next]);
            gFull.selected = next;
        }
    } else if (key == K_KEY_F1) {
        // no help on this screen
    } else if (key == K_KEY_ESCAPE) {
        // While a job runs, Escape and the operation buttons do nothing, so the screen can't be
        // left and no second job can start; moving the highlight still works.
        if (GLBL_BackgroundJob == 0) gFull.result = K_END_PROGRAM;
    } else if (GLBL_BackgroundJob == 0) {
        if (gFull.selected == 0) StartFullSettingsStoreDialog(GLBL_BUTTONS + 4);
        if (gFull.selected == 1) StartFullSettingsRecallDialog(GLBL_BUTTONS + 4);
        if (gFull.selected == 2) gFull.result = K_GOTO_SETUP_WIZARD;
    }
    ImgRepaint();
    if (gFull.result != K_NO_VALUE) gFull.state = K_SCRN_LEAVING;
    return K_SCREEN_ID_FULL_REMEMBER;
}

} // namespace

// "cfg" and "cfg." both become "cfg.fsgf", while "cfg.txt" is kept. The trailing dot is tested
// first because HasNoExtension would take it for an extension and leave the name unfinished.
std::string FullSettingsStoreName(const std::string& chosen) {
    if (!chosen.empty() && chosen.back() == '.') return chosen + "fsgf";
    if (HasNoExtension(chosen)) return chosen + ".fsgf";
    return chosen;
}

// The numbers must match the order of entries in K_FSGF_DIALOG_FILTER. Case is ignored, so "A.TXT"
// gives 2; a name without extension counts as .fsgf, and anything else gives 3.
int FullSettingsFilterIndex(const std::string& name) {
    const std::string ext = ExtensionOf(name);
    if (ext.empty() || strcasecmp(ext.c_str(), ".fsgf") == 0) return 1;
    if (strcasecmp(ext.c_str(), ".txt") == 0) return 2;
    return 3;
}

// Restarts the screens but keeps the objects already built: the button array, the message button
// and the prompt's nulled block are reused.
void ResetStoreRecallScreens() {
    gEntry = ENTRY_STATE{};
    gRem.state = K_SCRN_BUILD;
    gRem.result = K_NO_VALUE;
    gRem.selected = 0;
    gRem.differences = 0;
    gPrompt.choosing = false;
    gFull = FULL_STATE{};
}

// Unlike ResetStoreRecallScreens, this also clears the pointers to the buttons and the nulled
// block, so the next visit constructs new ones.
void StoreRecallScreensResetState() {
    gEntry = ENTRY_STATE{};
    gRem = REMEMBER_STATE{};
    gPrompt = PROMPT_STATE{};
    gFull = FULL_STATE{};
}

// Builds the array if needed, so it can be called before the screen has ever run; the captions
// aren't set until BuildRemember. The array still belongs to gRem.
BUTTON** RememberScreen1Buttons() {
    BuildRememberButtons();
    return gRem.buttons;
}

int Scrn_SaveRecallSettings(int arg) {
    // A call with a screen id only records the target and rewinds the state; the work starts with
    // the next K_SCRN_RUN_STEP call.
    if (arg != K_SCRN_RUN_STEP) {
        gEntry.target = arg;
        gEntry.state = K_SCRN_BUILD;
        return K_END_PROGRAM;
    }
    switch (gEntry.state) {
        case K_SCRN_BUILD:
            GLBL_ScreenCalls.AutoCalScreen(K_SCREEN_ID_SAVE_RECALL);
            // The state stays at build, so this check is repeated when the calibration comes back;
            // the sub-screens start only once it answers 0.
            if (GLBL_ScreenCalls.RefNodeCfgDiffers() != 0) return K_SCREEN_ID_AUTOCAL;
            gEntry.current = gEntry.previous = K_SCREEN_ID_REMEMBER_1;
            gEntry.state = K_SCRN_RUNNING;
            return K_SCREEN_ID_SAVE_RECALL;
        case K_SCRN_RUNNING: {
            // Kept when current matches no case below, which sends the user on to the target
            // instead of looping.
            int result = K_PRESS_PROCEED;
            switch (gEntry.current) {
                case K_SCREEN_ID_REMEMBER_1:
                    result = RememberScreen_1();
                    break;
                case K_SCREEN_ID_FULL_FROM_ENTRY:
                case K_SCREEN_ID_FULL_REMEMBER:
                    result = Scrn_ManageFullRememberOps();
                    break;
                case K_SCREEN_ID_AUTOCAL:
                    // The calibration answers 200 while it works and its target when it is done; any other
                    // answer (a failure) goes on to the dispatcher.
                    result = AutoCalSubScreen();
                    if (result == K_SCREEN_ID_AUTOCAL) return K_SCREEN_ID_SAVE_RECALL;
                    if (result != K_SCREEN_ID_REMEMBER_1) {
                        gEntry.state = K_SCRN_BUILD;
                        return result;
                    }
                    break;
                // A sub-screen's -2 is first stored as current while this function still returns
                // its own id; the next call lands here and passes the failure on.
                case -2:
                    gEntry.state = K_SCRN_BUILD;
                    return -2;
                default:
                    break;
            }
            gEntry.previous = gEntry.current;
            gEntry.current = result;
            if (result == K_PRESS_BACK || result == K_PRESS_PROCEED) {
                gEntry.current = gEntry.target;
                gEntry.state = K_SCRN_LEAVING;
            }
            // These ids go straight to the caller instead of being run here. The first step of the
            // full screen returns K_SCREEN_ID_FULL_REMEMBER, so after building under
            // FULL_FROM_ENTRY it is handed over at once and keeps its running state.
            if (gEntry.current == K_GOTO_ELBOW_CTRL || gEntry.current == K_GOTO_HAND_WRIST_CTRL ||
                gEntry.current == K_SCREEN_ID_FULL_REMEMBER) {
                if (gEntry.state != K_SCRN_LEAVING) gEntry.state = K_SCRN_BUILD;
                return gEntry.current;
            }
            return K_SCREEN_ID_SAVE_RECALL;
        }
        default:
            // The leaving step: the state is rewound before the target is returned, so the next
            // visit starts with the calibration check again.
            gEntry.state = K_SCRN_BUILD;
            return gEntry.current;
    }
}

int RememberScreen_1() {
    switch (gRem.state) {
        case K_SCRN_BUILD:
            return BuildRemember();
        case K_SCRN_RUNNING:
            return RunRemember();
        case K_SCRN_PROMPT: {
            const int r = RecallStartingSettingsPrompt(275, 0, gRem.msg);
            // From the prompt, PROCEED means that the user hasn't chosen yet, not that a button
            // was pressed.
            if (r == K_PRESS_PROCEED) return K_SCREEN_ID_REMEMBER_1;
            if (r == K_PRESS_BACK) {
                gRem.state = K_SCRN_RUNNING;
                // Puts back the frame that ActOn removed when it opened the prompt.
                DrawButtonFrame(gRem.buttons[gRem.selected], 1);
                ImgRepaint();
                return K_SCREEN_ID_REMEMBER_1;
            }
            if (r == K_PROMPT_RESTORED) {
                // The restore sets no press code, so the leaving step on the next call returns
                // K_NO_VALUE.
                gRem.result = K_NO_VALUE;
                gRem.state = K_SCRN_LEAVING;
                return K_SCREEN_ID_REMEMBER_1;
            }
            return -2;
        }
        default:
            gRem.state = K_SCRN_BUILD;
            if (gRem.buttons) DrawButtonFrame(gRem.buttons[gRem.selected], 0);
            // Undoes the origin set in BuildRemember, so the next screen doesn't draw shifted.
            GLBL_DrawOrigin = {80, 60};
            return gRem.result;
    }
}

// Works over several calls: PROCEED while waiting, BACK when the starting settings are ignored,
// K_PROMPT_RESTORED once they are in the node and the EEPROM, -2 on failure. GLBL_RefNodeCfgSet
// supplies the starting settings.
int RecallStartingSettingsPrompt(int x, int y, BUTTON* msgButton) {
    if (!gPrompt.choosing) {
        // Adds a third column beside the two already shown: called with x = 275, it goes to 275 +
        // 385 = 660. Only the left block is drawn.
        DispCompCfgBlkSettings(x + 385, y, GLBL_RefNodeCfgSet, GLBL_CurNodeCfgSet, 0, "STARTING", nullptr,
                               K_MEMBLK_DRAW, K_ROWS_FROM_DSPLOCS, K_DRAW_NO_RIGHT | K_DRAW_NO_CAPTIONS);
        RunAuxOptionChooser(10, 450, K_PROMPT_OPTIONS, K_PROMPT_OPTION_COUNT, 0);
        gPrompt.choosing = true;
        ImgRepaint();
        return K_PRESS_PROCEED;
    }
    const int choice = RunAuxOptionChooser(10, 450, K_PROMPT_OPTIONS, K_PROMPT_OPTION_COUNT, 0);
    if (choice == K_CHOOSER_BUSY) return K_PRESS_PROCEED;
    // Anything but the retain option counts as ignore, so an unexpected answer leaves the node
    // untouched.
    if (choice != K_PROMPT_RETAIN) {
        DispCompCfgBlkSettings(x, y, GLBL_ScrNodeCfgSet, GLBL_CurNodeCfgSet, 0, "PREVIOUS", "ADJUSTED",
                               K_MEMBLK_DRAW, K_ROWS_FROM_DSPLOCS, K_DRAW_NO_CAPTIONS);
        // Takes its size and value names from the current block, so its rows fall in the same
        // places as the column it covers.
        if (!gPrompt.nullified && GLBL_CurNodeCfgSet)
            ConstructMemBlock(&gPrompt.nullified, GLBL_CurNodeCfgSet->size, GLBL_CurNodeCfgSet->ValNames,
                              "NULLIFIED_CONFIG_GROUP");
        if (gPrompt.nullified) {
            // Nulled values are drawn at the same position as the starting settings, replacing
            // them on the display.
            NullifyMemBlockValues(gPrompt.nullified);
            DispCompCfgBlkSettings(x + 385, y, gPrompt.nullified, gPrompt.nullified, 0, "STARTING", nullptr,
                                   K_MEMBLK_DRAW, K_ROWS_FROM_DSPLOCS, K_DRAW_NO_RIGHT | K_DRAW_NO_CAPTIONS);
        }
        gPrompt.choosing = false;
        ImgRepaint();
        return K_PRESS_BACK;
    }
    ShowOrHideMsgButton(msgButton, K_MSGBTN_SHOW);
    // Overwrites the user's adjustments in the working copy before the node is programmed; if a
    // later step fails, that copy already holds the starting settings.
    CopyMemBlockValues(GLBL_CurNodeCfgSet, GLBL_RefNodeCfgSet, -1, -1);
    if (GLBL_StoreRecallCalls.ProgramNodeCfgSet(&GLBL_CurNodeCfgSet, "MEMBLK_CUR_NODE_CONFIG",
                                                K_REPROGRAM_FAILED_TEXT) != 1 ||
        GLBL_StoreRecallCalls.CmdStoreCfgToEEPROM() < 0) {
        ShowOrHideMsgButton(msgButton, K_MSGBTN_HIDE);
        return -2;
    }
    if (GLBL_DemoMode == 1) {
        DispCompCfgBlkSettings(x, y, GLBL_CurNodeCfgSet, GLBL_CurNodeCfgSet, 0, "PREVIOUS", nullptr,
                               K_MEMBLK_DRAW, K_ROWS_FROM_DSPLOCS, K_DRAW_NO_RIGHT | K_DRAW_NO_CAPTIONS);
    } else {
        if (GLBL_StoreRecallCalls.AcquireEEPROMNodeCfgSet() != 1) {
            ShowOrHideMsgButton(msgButton, K_MSGBTN_HIDE);
            return -2;
        }
        // The left column comes from the EEPROM just read back, so the user sees what was really
        // stored.
        DispCompCfgBlkSettings(x, y, GLBL_EEPROMNodeCfgSet, GLBL_CurNodeCfgSet, 0, "PREVIOUS", nullptr,
                               K_MEMBLK_DRAW, K_ROWS_FROM_DSPLOCS, K_DRAW_NO_RIGHT | K_DRAW_NO_CAPTIONS);
    }
    ShowOrHideMsgButton(msgButton, K_MSGBTN_HIDE);
    // Leaves the restored values on view for half a second before the screen closes.
    DelayMs(500);
    gPrompt.choosing = false;
    return K_PROMPT_RESTORED;
}

int Scrn_ManageFullRememberOps() {
    switch (gFull.state) {
        case K_SCRN_BUILD:
            return BuildFull();
        case K_SCRN_RUNNING:
            return RunFull();
        default:
            // Leaving puts back the controller saved in BuildFull and selects its family bytes
            // before the link is set up again, as the link depends on that choice. A Vantor arm
            // always gets its own controller code.
            GLBL_ActiveController = gFull.activeController;
            SelectFamilyBytes(GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER
                                                                             : gFull.activeController);
            ReestablishLink();
            gFull.state = K_SCRN_BUILD;
            return gFull.result;
    }
}

// Returns 1 even when the user cancels, unlike the recall, which returns 0 then. The status
// buttons and the file name are given to the job before K_FSOP_START.
int StartFullSettingsStoreDialog(BUTTON** display) {
    const std::string name = AskForFile(true);
    if (!name.empty()) {
        RememberChosenFile(name);
        GiveJobButtons(true, display);
        FullSettingsStoreJob(K_FSOP_STORE_FILE, 0, name.c_str(), 0, 0);
        FullSettingsStoreJob(K_FSOP_START, 0, nullptr, 0, 0);
    }
    // Runs after a cancel too, so the program's own folder is current again whatever happened in
    // the dialog.
    GLBL_AppEnvMgr.ChangeToProgramFolder();
    return 1;
}

// Follows the same order as the store: remember the file, attach the status buttons, name the
// file, then start. The recall then goes on as a background job after this returns.
int StartFullSettingsRecallDialog(BUTTON** display) {
    const std::string name = AskForFile(false);
    if (!name.empty()) {
        RememberChosenFile(name);
        GiveJobButtons(false, display);
        FullSettingsRecallJob(K_FSOP_RECALL_FILE, 0, name.c_str());
        FullSettingsRecallJob(K_FSOP_START, 0, nullptr);
    }
    GLBL_AppEnvMgr.ChangeToProgramFolder();
    return name.empty() ? 0 : 1;
}
