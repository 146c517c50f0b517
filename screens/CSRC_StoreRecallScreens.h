// The store-and-recall screens: the entry screen (id 1200) that every settings screen offers on leaving,
// the comparison of the previous and the adjusted settings (1210) with the restore-starting-settings prompt,
// and the full store and recall of all settings in a file (1300, and 1220 as a sub-screen of 1200).
#pragma once

#include <string>

struct BUTTON;
struct MEMBLK;

constexpr int K_SCREEN_ID_REMEMBER_1 = 1210;
constexpr int K_SCREEN_ID_FULL_FROM_ENTRY = 1220;
constexpr int K_SCREEN_ID_FULL_REMEMBER = 1300;
constexpr int K_PROMPT_RESTORED = -4000;
constexpr int K_PRESS_SAVE = 190;
constexpr int K_PRESS_PROCEED = 180;
constexpr int K_PRESS_RECALL_START = 230;
constexpr int K_PRESS_SAVE_THEN_FILES = -3001;
constexpr const char* K_REPROGRAM_FAILED_TEXT = "UNABLE TO RE-CONFIGURE REMOTE HARDWARE!";
constexpr const char* K_FSGF_DIALOG_FILTER =
    "Full Settings Group Files (*.fsgf)|*.FSGF|Text files (*.txt)|*.TXT|All files (*.*)|*.*";

// The routines of other modules that these screens call; tests put fakes in their place.
struct STORE_RECALL_CALLS {
    int (*AcquireCurNodeCfgSet)();
    int (*AcquireEEPROMNodeCfgSet)();
    int (*ProgramNodeCfgSet)(MEMBLK** set, const char* name, const char* message);
    int (*CmdStoreCfgToEEPROM)();
    int (*TriggerAutoCal)();
    int (*CheckStreamTimeout)(int limit);
};
extern STORE_RECALL_CALLS GLBL_StoreRecallCalls;

// -32767 runs one step and returns the next screen id; any other value is stored as the return target,
// the screen is reset and -31000 comes back.
int Scrn_SaveRecallSettings(int arg);
int RememberScreen_1();
int RecallStartingSettingsPrompt(int x, int y, BUTTON* msgButton);
int Scrn_ManageFullRememberOps();
int StartFullSettingsStoreDialog(BUTTON** displayButtons);
int StartFullSettingsRecallDialog(BUTTON** displayButtons);

// The name a store is written under: without an extension ".fsgf" is added, after a final '.' "fsgf".
std::string FullSettingsStoreName(const std::string& chosen);
// The dialogs' filter index for a file name: 1 for ".fsgf" (any case) or none, 2 for ".txt", else 3.
int FullSettingsFilterIndex(const std::string& name);
// Puts every screen of this module back to its start (the built buttons stay).
void ResetStoreRecallScreens();
// As above, and forgets the built buttons too (they go with the tracked objects).
void StoreRecallScreensResetState();
// The four drawn buttons of the Store and Recall Settings screen (built on first use).
BUTTON** RememberScreen1Buttons();
