// The main menus and the control-type screens against the simulated controller: where "look and set"
// leads in each control mode, the boxes for modes the screens or the firmware do not support, the
// capability gates of the menu buttons, the keys every screen shares, and the control-mode change as the
// controller sees it: the guard first, the factory defaults only when the controller took the new mode.
#include "screens/MenuScreensFixture.h"

#include "link/CSRC_NodeCfgSets.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "storage/CSRC_TextFilePack.h"
#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class MainMenus : public MenuScreensTest {};

// The hand/wrist table leaves out modes 7 and 11, which the next test expects to end in a box; the
// elbow menu has targets for both, 11407 and 11411. Several modes share a target: on the
// hand/wrist menu 8, 9 and 13 lead to 610, while 14 has 1014 to itself.
TEST_F(MainMenus, LookAndSetLeadsToTheSettingsOfTheControlMode) {
    SupportAllModes();
    const struct {
        int mode, code;
    } hw[] = {{6, 600}, {8, 610}, {9, 610}, {10, 600}, {12, 600}, {13, 610}, {14, 1014}, {15, 600}};
    // Nothing resets the menu between passes. Each pass leaves it through Enter, and the first
    // Step of the next pass has to pick up the mode just set.
    for (const auto& c : hw) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        ASSERT_EQ(Step(Hw), 500);
        // The stored code is checked before the key press, so a failure tells a wrong button
        // target apart from a wrong way out of the menu.
        EXPECT_EQ(GLBL_BUTTONS[0]->PressCode, c.code);
        EXPECT_EQ(PressAndLeave(Hw, K_KEY_ENTER, 500), c.code);
    }
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    const struct {
        int mode, code;
    } elbow[] = {{6, 10600},  {7, 11407},  {8, 10610},  {9, 10610},  {10, 10600},
                 {11, 11411}, {12, 10600}, {13, 10610}, {14, 11414}, {15, 10600}};
    // The elbow menu draws its own buttons outside GLBL_BUTTONS, so only the id it leaves with can
    // be compared here.
    for (const auto& c : elbow) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        ASSERT_EQ(Step(Elbow), 10060);
        EXPECT_EQ(PressAndLeave(Elbow, K_KEY_ENTER, 10060), c.code);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// SupportAllModes is not called, so two kinds of refusal show up: a numbered text for modes the
// menu has no target for, and a named text for modes that need firmware support. The numbered box
// has one caption for the hand and another for the elbow; the named box has the same caption on
// both.
TEST_F(MainMenus, UnsupportedModesShowTheirBoxAndOpenTheControlTypeScreen) {
    const struct {
        bool elbow;
        int mode;
        const char* text;
        const char* caption;
    } cases[] = {
        {false, 7, "Control mode #7 is not supported!", "Sorry...        {#H6G5D9S3}"},
        {false, 11, "Control mode #11 is not supported!", "Sorry...        {#H6G5D9S3}"},
        {false, 3, "Control mode #3 is not supported!", "Sorry...        {#H6G5D9S3}"},
        {false, 12, "Filtered Dual-EMG Control Mode is not supported.", "Sorry...        {#Y9G3B8Z5}"},
        {false, 13, "Filtered Single Channel Rate Control Mode is not supported.",
         "Sorry...        {#Y9G3B8Z5}"},
        {false, 15, "Filtered Dual-EMG First-Over Control Mode is not supported.",
         "Sorry...        {#Y9G3B8Z5}"},
        {true, 0, "Control mode #0 is not supported!", "Sorry...        {#X6G3D2W8}"},
        {true, 5, "Control mode #5 is not supported!", "Sorry...        {#X6G3D2W8}"},
        {true, 10, "Dual-EMG First-Over Control Mode is not supported.", "Sorry...        {#Y9G3B8Z5}"},
        {true, 12, "Filtered Dual-EMG Control Mode is not supported.", "Sorry...        {#Y9G3B8Z5}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.elbow ? "elbow " : "hand ") + std::to_string(c.mode));
        UseProduct(c.elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
                   c.elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SetMode(c.mode);
        // Emptied after the product and mode are set, so the count of one below covers just the
        // step that follows.
        boxes.boxes.clear();
        // The very first step already returns the control-type screen's id: the menu does not wait
        // for a key when the mode cannot be used.
        EXPECT_EQ(Step(c.elbow ? Elbow : Hw), c.elbow ? 11400 : 1400);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        // The menu is built afresh when the control-type screen hands back, and shows the box again.
        boxes.boxes.clear();
        EXPECT_EQ(Step(c.elbow ? Elbow : Hw), c.elbow ? 11400 : 1400);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
}

// The rows pin down what decides the automatic grasp. Clasmo 20050927 hides the button even with
// Tactra at 20060101, and Clasmo 20050928 shows it even with Tactra at 0, so the limit lies
// between those two days and the Tactra date does not count. The last row has new dates on the
// elbow controller and still expects the button hidden.
TEST_F(MainMenus, TheMenuButtonsFollowTheSystemTheControllerAndTheFirmwareDates) {
    const struct {
        int system, controller;
        uint32_t clasmo, tactra;
        bool controlType, elbowMenu, autoGrasp;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 20050927u, 20060101u, true, false, false},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 20050928u, 0u, true, false, true},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 20060101u, 20060101u, true, false, true},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, 20050928u, 20050927u, false, true, true},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, 0u, 0u, false, true, false},
        // Only the hand/wrist controller has the automatic grasp.
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 20060101u, 20060101u, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.system) + " " + std::to_string(c.clasmo));
        UseProduct(c.system, c.controller);
        GLBL_HandDevCaps.ClasmoControlType = c.clasmo;
        GLBL_HandDevCaps.TactraControlType = c.tactra;
        SetMode(6);
        Scrn_SelectControlType(500); // any call with a target resets the menu's neighbours, not the menu
        ASSERT_EQ(Step(Hw), 500);
        // Buttons 2 and 3 exclude each other in the table: Corlan 2 and Vantor Arm offer the
        // control type, Ostrel Arm 3 offers the elbow menu instead.
        EXPECT_EQ(GLBL_BUTTONS[2]->Visible, c.controlType ? 1 : 0);
        EXPECT_EQ(GLBL_BUTTONS[3]->Visible, c.elbowMenu ? 1 : 0);
        EXPECT_EQ(GLBL_BUTTONS[8]->Visible, c.autoGrasp ? 1 : 0);
        EXPECT_EQ(GLBL_BUTTONS[7]->Visible, 0);
        // Escape is taken on one step and the menu leaves on the following one. Leaving also
        // matters for the next case, whose first step must evaluate the new system and dates
        // instead of running on with the old buttons.
        QueueKey(K_KEY_ESCAPE);
        Step(Hw);
        EXPECT_EQ(Step(Hw), K_END_PROGRAM);
    }
}

TEST_F(MainMenus, TheStoredPressCodesLeadWhereTheDispatchersAndTheSchedulerGo) {
    ASSERT_EQ(Step(Hw), 500);
    const int expected[9] = {600, 400,  1400, K_GOTO_ELBOW_CTRL, K_END_PROGRAM, K_GOTO_SETUP_WIZARD,
                             110, 1110, 1120};
    // Hidden buttons are included: a button's code is stored whether or not it is visible, so all
    // nine can be compared on one product.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GLBL_BUTTONS[i]->PressCode, expected[i]) << i;
    // A mouse click on a button is Enter on it.
    Click(K_MOUSE_LEFT, GLBL_BUTTONS[1]->TLXploc + 5, GLBL_BUTTONS[1]->TLYploc + 5);
    // The click may need more than one step to take effect, so the loop runs until the menu
    // returns something other than 500. The limit of five turns a menu that never leaves into a
    // failure instead of a hang.
    int r = 500;
    for (int i = 0; i < 5 && r == 500; ++i)
        r = Step(Hw);
    EXPECT_EQ(r, 400);
}

TEST_F(MainMenus, LookAndSetInTheDualSiteModeOpensItsSettingsScreen) {
    // The settings screen also draws the limb's pictures and reads the program's settings.
    for (const auto& f : std::filesystem::directory_iterator(KELVANE_DATA_DIR)) {
        // Just the data files with "img" in their name are copied to the place Path gives; the
        // settings file is written separately below.
        const std::string name = f.path().filename().string();
        if (name.find("img") != std::string::npos) Spill(Path(name), Slurp(f.path().string()));
    }
    Spill(Path("$$UIPGM.SET"), UIPgmSettingsText());
    // A destructor does the cleanup because a failed ASSERT returns from the test body at once.
    // The order counts: the screens are reset first, then the settings file is closed, then
    // deleted, and both globals are cleared so that later tests do not find a pointer to freed
    // memory.
    struct Afterwards {
        ~Afterwards() {
            ResetEMGSettingsScreens();
            ResetScreenWidgets();
            CloseTFPfile(GLBL_UIPgmSettingsFile);
            delete GLBL_UIPgmSettingsFile;
            GLBL_UIPgmSettings = nullptr;
            GLBL_UIPgmSettingsFile = nullptr;
        }
    } afterwards;
    // This test goes through the dispatcher, not the menu function, so a returned id selects the
    // routine that the next call runs. That is how 600 leads from the menu into the settings
    // screen.
    ASSERT_EQ(Step(RunHwDualEMGRateScreens), 500);
    QueueKey(K_KEY_ENTER);
    ASSERT_EQ(Step(RunHwDualEMGRateScreens), 500);
    EXPECT_EQ(Step(RunHwDualEMGRateScreens), 600);
    // The screen builds, waits for the controller's calibration at power-up (200) and runs.
    int running = 0;
    for (int i = 0; i < 500 && running < 6; ++i) {
        const int r = Step(RunHwDualEMGRateScreens);
        ASSERT_TRUE(r == 600 || r == 200) << r;
        // Counts steps at 600 in a row. A 200 in between starts the count again: 600, 600, 200
        // gives 1, 2, 0. Six in a row show that the screen has settled.
        running = r == 600 ? running + 1 : 0;
    }
    // Needed because the loop also ends after 500 steps; without it the button text could be read
    // on a screen that never got going.
    ASSERT_EQ(running, 6);
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), "Hand Settings");
    // Its "Main Menu" button leads back.
    QueueKey(K_KEY_DOWN);
    // Down moves the selection without leaving the screen; the Enter that follows then acts on the
    // newly selected button.
    EXPECT_EQ(Step(RunHwDualEMGRateScreens), 600);
    QueueKey(K_KEY_ENTER);
    int r = 600;
    for (int i = 0; i < 10 && r == 600; ++i)
        r = Step(RunHwDualEMGRateScreens);
    EXPECT_EQ(r, 500);
}

TEST_F(MainMenus, ATargetWithoutAScreenBringsTheMenuBack) {
    // Mode 14: "look and set" leads to 1014; with no routine behind that id the dispatcher falls back to
    // the menu, which must stay usable.
    SCREEN_ROUTINE* entry = nullptr;
    // The entry is looked up by its id, so the test does not depend on the order of the table.
    for (int i = 0; i < K_HW_SCREEN_COUNT; ++i)
        if (GLBL_HwScreens[i].id == 1014) entry = &GLBL_HwScreens[i];
    ASSERT_NE(entry, nullptr);
    // The copy has to be taken before the pointers are cleared, since it is what the destructor
    // below writes back.
    const SCREEN_ROUTINE real = *entry;
    entry->plain = nullptr;
    entry->step = nullptr;
    // GLBL_HwScreens is shared by the whole program, so the entry must be put back even when an
    // ASSERT ends the test early. No ASSERT stands between clearing the entry and creating this
    // guard.
    struct Restore {
        SCREEN_ROUTINE* entry;
        SCREEN_ROUTINE real;
        ~Restore() { *entry = real; }
    } restore{entry, real};
    SupportAllModes();
    SetMode(14);
    ASSERT_EQ(Step(RunHwDualForceRateScreens), 500);
    QueueKey(K_KEY_ENTER);
    ASSERT_EQ(Step(RunHwDualForceRateScreens), 500);
    // The menu hands out 1014 as usual. The fallback shows one call later, when the dispatcher
    // looks for a routine under that id and comes back with 500.
    EXPECT_EQ(Step(RunHwDualForceRateScreens), 1014);
    EXPECT_EQ(Step(RunHwDualForceRateScreens), 500);
    ImgClearDevice();
    EXPECT_EQ(Step(RunHwDualForceRateScreens), 500);
    // The selection has to stand on button 0 after the fallback, so that the Down key below can be
    // seen moving it to 1.
    EXPECT_EQ(Highlighted(9), 0);
    // The menu answers keys again.
    QueueKey(K_KEY_DOWN);
    EXPECT_EQ(Step(RunHwDualForceRateScreens), 500);
    EXPECT_EQ(Highlighted(9), 1);
}

// In the table a ctrlW equal to stay means the key is ignored on that screen; a different value is
// the id the screen must leave with.
TEST_F(MainMenus, EscapeEndsTheProgramOnEveryScreenAndCtrlWStartsTheWizardOnlyFromTheMenus) {
    const struct {
        const char* name;
        bool elbow;
        int (*screen)();
        int stay;
        int ctrlW;
    } cases[] = {
        {"500", false, Hw, 500, K_GOTO_SETUP_WIZARD},
        {"10060", true, Elbow, 10060, K_GOTO_SETUP_WIZARD},
        {"1400", false, HwType, 1400, 1400},
        {"11400", true, ElbowType, 11400, 11400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProduct(c.elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
                   c.elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SupportAllModes();
        // Both control-type screens are given their return target before the first step, although
        // a pass steps just one screen.
        Scrn_SelectControlType(500);
        Scrn_SelectElbowControlType(10060);
        ASSERT_EQ(Step(c.screen), c.stay);
        QueueKey(0x1117);
        int r = Step(c.screen);
        if (c.ctrlW == c.stay) {
            // Nothing happens: the screen runs on and answers the next key.
            EXPECT_EQ(r, c.stay);
            EXPECT_EQ(Step(c.screen), c.stay);
        } else {
            // As with Enter, the step that reads the key still returns the menu's own id and the
            // next one returns the wizard's. The third step brings the menu up again, so that
            // Escape can be tested from a waiting menu.
            EXPECT_EQ(r, c.stay);
            EXPECT_EQ(Step(c.screen), c.ctrlW);
            ASSERT_EQ(Step(c.screen), c.stay);
        }
        EXPECT_EQ(PressAndLeave(c.screen, K_KEY_ESCAPE, c.stay), K_END_PROGRAM);
        // The log collects what the screens send to the controller, such as the guard and mode
        // changes; none of these keys may cause an entry.
        EXPECT_TRUE(log.empty());
    }
}

// Help opens on top of the running screen: the step that takes F1 still returns the screen's own
// id.
TEST_F(MainMenus, F1OpensTheTopicOfTheControlSystemsHelpFile) {
    const struct {
        int system;
        int (*screen)();
        int stay;
        int context;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, Hw, 500, 1100},
        {K_CTRL_SYSTEM_VANTOR_ARM, HwType, 1400, 1200},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, ElbowType, 11400, 8200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stay);
        UseProduct(c.system, c.stay == 11400 ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SupportAllModes();
        helpOpened.clear();
        ASSERT_EQ(Step(c.screen), c.stay);
        QueueKey(K_KEY_F1);
        EXPECT_EQ(Step(c.screen), c.stay);
        // With the list emptied at the start of the pass, equality with a one-element vector also
        // proves that the topic was opened exactly once.
        EXPECT_EQ(helpOpened, std::vector<int>{c.context});
    }
}

// The menu needs exactly nine buttons, 000 to 008, and a control-type screen seven, 000 to 006.
// Removing 008 leaves eight and adding 009 makes ten; both must stop the program, so a set that is
// too large is refused as well as one that is too small.
TEST_F(MainMenus, AStoredSetWithAnotherNumberOfButtonsStopsTheProgram) {
    const struct {
        const char* paragraph; // removed, or with "+" added after the last one
        int (*screen)();
    } cases[] = {
        {"OPBTN_Scrn_EMG_MainMenu_008", Hw},
        {"+OPBTN_Scrn_EMG_MainMenu_009", Hw},
        {"OPBTN_Scrn_SelectControlType_006", HwType},
        {"+OPBTN_Scrn_SelectElbowControlType_007", ElbowType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        Spill(Path("OBJECTS.STG"), ShippedObjectsChanged(c.paragraph));
        // Comes after the changed file is written, so that the next step builds the screen from
        // that file and does not run on with buttons it already has.
        ResetMainMenuScreens();
        boxes.boxes.clear();
        EXPECT_EQ(Step(c.screen), K_END_PROGRAM);
        EXPECT_EQ(TakeFatal(), "Error in objects configuration file!\n");
    }
}

// ---------------------------------------------------------------------------------------------------------
// The control-type screens

class ControlType : public MenuScreensTest {
protected:
    // With every mode supported, Choose can find a button for any mode on the screens. The title
    // test switches mode 12 off again for itself.
    void SetUp() override {
        MenuScreensTest::SetUp();
        SupportAllModes();
    }
    // Builds the hand/wrist control-type screen for the main menu and presses the button of `mode`.
    int Choose(int (*screen)(), int stay, int mode) {
        // The call with a target prepares the screen for a new visit and fixes where button 0
        // leads: 500 for the hand/wrist screen, 10060 for the elbow.
        if (stay == 1400)
            Scrn_SelectControlType(500);
        else
            Scrn_SelectElbowControlType(10060);
        EXPECT_EQ(Step(screen), stay);
        EXPECT_EQ(Step(screen), stay); // the first running step shows the mode in force
        int index = -1;
        // Starts at 1 because button 0 leaves the screen. The mode buttons carry their mode number
        // as PressCode, so the index need not be known in advance.
        for (int i = 1; i < 7; ++i)
            if (GLBL_BUTTONS[i]->PressCode == mode) index = i;
        // EXPECT instead of ASSERT because this function returns an int, and ASSERT works only in
        // functions that return void. After a failure here the function therefore carries on with
        // index -1.
        EXPECT_GE(index, 1);
        Select(screen, index, stay, 7);
        // The value returned is that of the single step that takes the key; the callers look at
        // the log right after it, so the whole change has to be done within that step.
        QueueKey(K_KEY_SPACE);
        return Step(screen);
    }
    // Leaves through button 0: the result the screen hands back.
    int LeaveThroughButtonZero(int (*screen)(), int stay) {
        Select(screen, 0, stay, 7);
        return PressAndLeave(screen, K_KEY_ENTER, stay);
    }
};

// The hand/wrist rows show when settings survive: between 6 and 10, in both directions, no
// defaults are loaded, while a change between 6 and 8 loads them. In each case the guard comes
// before the mode, and the defaults come last.
TEST_F(ControlType, AChangeSendsTheGuardFirstAndLoadsTheDefaultsUnlessItKeepsTheSettings) {
    const struct {
        int from, to;
        bool elbow;
        Strings expected;
    } cases[] = {
        {6, 8, false, {"guard", "mode 8", "select hand/wrist", "defaults"}},
        {6, 10, false, {"guard", "mode 10", "select hand/wrist"}},
        {10, 6, false, {"guard", "mode 6", "select hand/wrist"}},
        {8, 6, false, {"guard", "mode 6", "select hand/wrist", "defaults"}},
        // The elbow always loads them.
        {6, 14, true, {"guard", "mode 14", "select elbow", "defaults"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        UseProduct(c.elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
                   c.elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SetMode(c.from);
        // Setting up the product and mode comes first, so that the log holds just what the change
        // itself sends.
        log.clear();
        int (*screen)() = c.elbow ? ElbowType : HwType;
        const int stay = c.elbow ? 11400 : 1400;
        EXPECT_EQ(Choose(screen, stay, c.to), stay);
        EXPECT_EQ(log, c.expected);
        // The low four bits of register 130 hold the control mode. This checks that the controller
        // really took it, not merely that the command was logged.
        EXPECT_EQ(Sim(130) & 15, c.to);
        // Leaving after a change makes the scheduler reconnect and classify the new mode.
        EXPECT_EQ(LeaveThroughButtonZero(screen, stay), K_LINK_STALE);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(ControlType, TheGuardPacketReachesTheControllerBeforeTheNewMode) {
    // The hook still sends the real packet and then notes the command number the simulated
    // controller holds, so the log shows what arrived and not what was called. The lambda captures
    // nothing and reaches the running test through self.
    GLBL_CtrlTypeCalls.SendGuardPacket = [] {
        const int r = SendGuardPacket();
        self->Note(std::to_string(GLBL_SimNode.command));
        return r;
    };
    GLBL_CtrlTypeCalls.CmdSetControlMode = [](int mode) {
        const int r = CmdSetControlMode(mode);
        self->Note(std::to_string(GLBL_SimNode.command) + " " + std::to_string(GLBL_SimNode.d[3]));
        return r;
    };
    EXPECT_EQ(Choose(HwType, 1400, 8), 1400);
    // Four entries because 6 to 8 is a change that loads the defaults: guard, mode, select,
    // defaults. The first two are the numbers noted by the hooks above.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "71");
    // Only the command number and the space after it are compared; the data byte is left open, and
    // the register check below confirms the mode.
    EXPECT_EQ(log[1].substr(0, 3), "77 ");
    EXPECT_EQ(Sim(130) & 15, 8);
}

// The counterpart of a real change: with nothing sent, button 0 returns the target the screen was
// entered with instead of K_LINK_STALE, so no reconnection follows.
TEST_F(ControlType, ChoosingTheModeInForceSendsNothingAndLeavingReturnsToTheMenu) {
    const struct {
        bool elbow;
        int mode;
    } cases[] = {{false, 6}, {false, 9}, {true, 6}, {true, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UseProduct(c.elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
                   c.elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SetMode(c.mode);
        log.clear();
        int (*screen)() = c.elbow ? ElbowType : HwType;
        const int stay = c.elbow ? 11400 : 1400;
        EXPECT_EQ(Choose(screen, stay, c.mode), stay);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(LeaveThroughButtonZero(screen, stay), c.elbow ? 10060 : 500);
    }
}

TEST_F(ControlType, AChangeTheControllerDoesNotConfirmKeepsTheSettingsAndTellsTheUser) {
    ignoreModeChange = true;
    // Takes away any message left from before, so that the one found below must come from this
    // change.
    TakeTimedMessage();
    EXPECT_EQ(Choose(HwType, 1400, 8), 1400);
    // A change from 6 to 8 normally ends with "defaults". The entry is missing here because the
    // controller still reports mode 6, and loading defaults would overwrite settings that remain
    // in use.
    EXPECT_EQ(log, (Strings{"guard", "mode 8 (ignored)", "select hand/wrist"}));
    EXPECT_NE(TakeTimedMessage().find(K_MODE_NOT_CHANGED_TEXT), std::string::npos);
    EXPECT_EQ(Sim(130) & 15, 6);
    // Nothing changed, so the menu comes back without a reconnection.
    EXPECT_EQ(LeaveThroughButtonZero(HwType, 1400), 500);
}

TEST_F(ControlType, TheWaitForTheControllerEndsWhenTheProgramIsAskedToStop) {
    // The controller's stream stays away after the change; closing the window must not wait it out.
    onSelect = [] {
        // Set from the select hook, after the mode command and before the defaults, so the stop
        // request arrives when the screen is about to wait for the controller.
        GLBL_ExitRequested = 1;
        SimNodePower(K_SIM_STOP);
    };
    const uint32_t before = clock.Now();
    Choose(HwType, 1400, 8);
    // Measured on the test's own clock, in simulated milliseconds. The unsigned subtraction stays
    // right even if the clock wraps round in between.
    EXPECT_LT(clock.Now() - before, 5000u);
    EXPECT_EQ(log, (Strings{"guard", "mode 8", "select hand/wrist"}));
    // The flag is global and would make later tests look like a program that is closing. The
    // checks above are EXPECTs, so this line is reached even when they fail.
    GLBL_ExitRequested = 0;
}

TEST_F(ControlType, TheModeButtonsFollowTheFirmwareAndTheHandWristTitlesTheSystem) {
    const struct {
        int system;
        int canSwitch;
        const char* title;
    } titles[] = {{K_CTRL_SYSTEM_VANTOR_ARM, 0, "Vantor Arm Control Type"},
                  {K_CTRL_SYSTEM_OSTREL_ARM_3, 0, "K9 Hand Control Type"},
                  {K_CTRL_SYSTEM_CORLAN_2, 1, "Corlan 2 Wrist Control Type"},
                  {K_CTRL_SYSTEM_CORLAN_2, 0, "Corlan 2 Hand Control Type"}};
    // Undoes part of SetUp, so that button 3 must be hidden in all four title cases.
    GLBL_HandDevCaps.SupportsCtrlType_12 = 0;
    for (const auto& t : titles) {
        SCOPED_TRACE(t.title);
        UseProduct(t.system, K_HAND_WRIST_CONTROLLER);
        // In the table this flag changes just the Corlan 2 title: "Wrist" when set, "Hand" when
        // not. The other two systems have titles of their own.
        GLBL_CL2CanDoCtrlModeSwitch = t.canSwitch;
        Scrn_SelectControlType(500);
        ASSERT_EQ(Step(HwType), 1400);
        const std::string texts[7] = {ButtonText(GLBL_BUTTONS[0]), ButtonText(GLBL_BUTTONS[1]),
                                      ButtonText(GLBL_BUTTONS[2]), ButtonText(GLBL_BUTTONS[3]),
                                      ButtonText(GLBL_BUTTONS[4]), ButtonText(GLBL_BUTTONS[5]),
                                      ButtonText(GLBL_BUTTONS[6])};
        EXPECT_EQ(texts[1], "Dual Channel EMG");
        EXPECT_EQ(texts[4], "Dual Channel Alt. Input");
        // The mode-12 button is there only when the firmware supports the mode.
        EXPECT_EQ(GLBL_BUTTONS[3]->Visible, 0);
        EXPECT_EQ(GLBL_BUTTONS[1]->Visible, 1);
        ImgSetFont(1, 24);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        const int titleX = t.system == K_CTRL_SYSTEM_VANTOR_ARM     ? 150
                           : t.system == K_CTRL_SYSTEM_OSTREL_ARM_3 ? 170
                                                                    : 110;
        // The title exists only as pixels, so it is checked by drawing it again. The screen's
        // picture is saved, the expected text is drawn on a blank one in the same font and
        // colours, and the two rectangles are compared.
        const QImage shown = MainPicture().copy();
        // ImgOutTextXY takes positions relative to GLBL_DrawOrigin, while copy works in picture
        // coordinates, so the origin is added here. The text size depends on the font set above
        // and must be measured after it.
        const QRect box(titleX + GLBL_DrawOrigin.x, 15 + GLBL_DrawOrigin.y, ImgTextWidth(t.title),
                        ImgTextHeight(t.title));
        MainPicture().fill(Qt::white);
        ImgOutTextXY(titleX, 15, t.title);
        EXPECT_EQ(MainPicture().copy(box), shown.copy(box));
        // Puts the screen's own picture back, so the next pass does not start from the test
        // drawing.
        MainPicture() = shown;
    }
}

TEST_F(ControlType, TheModeInForceIsShownOnItsButtonInTheSecondColours) {
    SetMode(8);
    Scrn_SelectControlType(500);
    ASSERT_EQ(Step(HwType), 1400);
    // A second step is needed: the first builds the screen, and the colours of the mode in force
    // appear on the first running step.
    ASSERT_EQ(Step(HwType), 1400);
    for (int i = 1; i < 7; ++i) {
        const BUTTON* b = GLBL_BUTTONS[i];
        EXPECT_EQ(b->BackColor, b->PressCode == 8 ? b->BackColor1 : b->BackColor0) << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The mouse on the menus, the control-type, user choices and feedback screens: a hit selects its button
// and counts as Enter, also on the button already selected.

class MouseClicks : public MenuScreensTest {
protected:
    // A place to click: operation button `index` of GLBL_BUTTONS, or (x, y) on a screen whose buttons are
    // its own (index -1).
    struct SPOT {
        // With an index of 0 or more, x and y are not used, so {0} is enough for an operation
        // button, while {-1, 60, 80} names a point.
        int index;
        int x = 0, y = 0;
    };
    void ClickOn(const SPOT& at, int button = K_MOUSE_LEFT) {
        if (at.index >= 0) {
            const BUTTON* b = GLBL_BUTTONS[at.index];
            // Aims at the middle of the button: one that starts at 100 and is 40 wide is clicked
            // at 120. The place follows the stored layout.
            Click(button, b->TLXploc + b->LRwide / 2, b->TLYploc + b->TBhigh / 2);
        } else {
            Click(button, at.x, at.y);
        }
    }
    struct SCREEN {
        const char* name;
        int system, controller;
        // Gives all eight screens the same form. The two main menus take no argument, so their
        // lambdas drop it; the other functions fit as they are.
        std::function<int(int)> run; // the screen with its argument
        int arg;                     // its return target, -32767 for a screen that takes none
        int own;
    };
    // Enters the screen and runs it into its running state.
    void Enter(const SCREEN& screen) {
        // Product, background and mode are set before the screen is first called, because the
        // screen is built from them. An ASSERT that fails in this helper ends only the helper; the
        // calling test goes on.
        UseProduct(screen.system, screen.controller);
        RemapBackgroundColor(screen.controller == K_ELBOW_CONTROLLER ? 6 : 3);
        SetMode(6);
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
        // Screens with a return target get one call that hands it over. The main menus have
        // K_SCRN_RUN_STEP here and go straight to the steps.
        if (screen.arg != K_SCRN_RUN_STEP) screen.run(screen.arg);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Step([&] { return screen.run(K_SCRN_RUN_STEP); }), screen.own);
    }
    // Clicks and steps until the screen leaves (at most four steps): its result.
    int ClickAndLeave(const SCREEN& screen, const SPOT& at) {
        ClickOn(at);
        int r = screen.own;
        // Stops at the first result that is not the screen's own id. If four steps are not enough,
        // the own id is returned and the caller's comparison fails.
        for (int i = 0; i < 4 && r == screen.own; ++i)
            r = Step([&] { return screen.run(K_SCRN_RUN_STEP); });
        return r;
    }

    // Static members live as long as the program, so the case tables below can hold references to
    // them.
    static inline const SCREEN K_HW_MENU{"500",
                                         K_CTRL_SYSTEM_CORLAN_2,
                                         K_HAND_WRIST_CONTROLLER,
                                         [](int) { return Scrn_EMG_MainMenu(); },
                                         K_SCRN_RUN_STEP,
                                         500};
    static inline const SCREEN K_ELBOW_MENU{"10060",
                                            K_CTRL_SYSTEM_OSTREL_ARM_3,
                                            K_ELBOW_CONTROLLER,
                                            [](int) { return Scrn_K9_Elbow_MainMenu(); },
                                            K_SCRN_RUN_STEP,
                                            10060};
    static inline const SCREEN K_HW_TYPE{
        "1400", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, Scrn_SelectControlType, 500, 1400};
    static inline const SCREEN K_ELBOW_TYPE{
        "11400", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, Scrn_SelectElbowControlType, 10060, 11400};
    static inline const SCREEN K_HW_CHOICES{
        "400", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, Scrn_ManageAllSwitchCtrlBtns, 500, 400};
    static inline const SCREEN K_ELBOW_CHOICES{
        "10400", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, Scrn_ManageAllElbowSwitchCtrlBtns, 10060,
        10400};
    // The feedback screens are entered from the user choices, so their target is 400 or 10400 and
    // not a main menu.
    static inline const SCREEN K_HW_FEEDBACK{
        "410", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, Scrn_FeedbackSignalBtns, 400, 410};
    static inline const SCREEN K_ELBOW_FEEDBACK{
        "10410", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, Scrn_ElbowFeedbackSignalBtns, 10400, 10410};
};

// For buttons that lead back, the expected result is the argument the screen was entered with:
// K_HW_FEEDBACK is entered with 400 and must return 400. Rows marked "selected" click the button
// that is already highlighted on entry.
TEST_F(MouseClicks, AClickOnTheSelectedButtonOrOnAnotherPressesIt) {
    SupportAllModes();
    const struct {
        const char* what;
        const SCREEN& screen;
        SPOT at;
        int result;
    } cases[] = {
        {"LOOK AND SET, selected", K_HW_MENU, {0}, 600},
        {"USER CHOICES", K_HW_MENU, {1}, 400},
        {"LOOK AND SET, selected", K_ELBOW_MENU, {-1, 60, 80}, 10600},
        {"USER CHOICES", K_ELBOW_MENU, {-1, 60, 153}, 10400},
        {"LEAVE THIS SCREEN, selected", K_HW_TYPE, {0}, 500},
        {"LEAVE THIS SCREEN, selected", K_ELBOW_TYPE, {0}, 10060},
        {"Leave this screen, selected", K_HW_CHOICES, {13}, 500},
        {"feedback signals", K_HW_CHOICES, {14}, 410},
        {"Leave this screen, selected", K_ELBOW_CHOICES, {-1, 110, 140}, 10060},
        {"User Feedback Options...", K_ELBOW_CHOICES, {-1, 110, 170}, 10410},
        {"back, selected", K_HW_FEEDBACK, {0}, 400},
        {"Leave This Screen, selected", K_ELBOW_FEEDBACK, {-1, 295, 160}, 10400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen.name) + ": " + c.what);
        Enter(c.screen);
        EXPECT_EQ(ClickAndLeave(c.screen, c.at), c.result);
    }
}

TEST_F(MouseClicks, OnTheUserChoicesAClickOnTheSelectedFeedbackButtonStillOpensTheFeedbackScreen) {
    Enter(K_HW_CHOICES);
    // The feedback button stands right of the leave button.
    QueueKey(K_KEY_RIGHT);
    ASSERT_EQ(Step([] { return Scrn_ManageAllSwitchCtrlBtns(K_SCRN_RUN_STEP); }), 400);
    // Makes sure that the key really moved the selection from 13 to 14; otherwise the click below
    // would test an unselected button, which the test above already covers.
    ASSERT_EQ(Highlighted(15), 14);
    EXPECT_EQ(ClickAndLeave(K_HW_CHOICES, {14}), 410);
}

TEST_F(MouseClicks, AModeButtonClickedChangesTheControlMode) {
    SupportAllModes();
    const struct {
        const SCREEN& screen;
        int mode;
    } cases[] = {{K_HW_TYPE, 8}, {K_ELBOW_TYPE, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.name);
        Enter(c.screen);
        int index = -1;
        for (int i = 1; i < 7; ++i)
            if (GLBL_BUTTONS[i]->PressCode == c.mode) index = i;
        ASSERT_GE(index, 1);
        // Emptied after Enter, so that positions in the log count from the click: 0 is the guard
        // and 1 the mode.
        log.clear();
        ClickOn({index});
        EXPECT_EQ(Step([&] { return c.screen.run(K_SCRN_RUN_STEP); }), c.screen.own);
        EXPECT_EQ(Sim(130) & 15, c.mode);
        // The size is tested first, so a click that sent nothing gives a readable mismatch instead
        // of a read past the end of the log.
        EXPECT_EQ(log.size() >= 2 ? log[1] : "", "mode " + std::to_string(c.mode));
    }
}

TEST_F(MouseClicks, AClickTogglesAnOptionAndASecondClickOnItTogglesItBack) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    const struct {
        const char* what;
        const SCREEN& screen;
        SPOT at;
        int reg, bit;
    } cases[] = {
        {"Hand Polarity", K_HW_CHOICES, {0}, 0x79, 5},
        {"Elbow Polarity", K_ELBOW_CHOICES, {-1, 110, 200}, 0x79, 5},
        {"auto-cal completed, beep", K_HW_FEEDBACK, {1}, 148, 6},
        {"battery low, beep", K_ELBOW_FEEDBACK, {-1, 295, 270}, 148, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen.name) + ": " + c.what);
        Enter(c.screen);
        // Picks out one bit as 0 or 1: with bit 5, a register value of 0x20 gives 1. The starting
        // state is read from the controller, so the test does not assume a default.
        const int before = (Sim(c.reg) >> c.bit) & 1;
        // If the bit starts as 1, the first click must make it 0 and the second 1 again. The
        // second click lands on a button that is already selected and must still count.
        for (const int expected : {before ^ 1, before}) {
            ClickOn(c.at);
            EXPECT_EQ(Step([&] { return c.screen.run(K_SCRN_RUN_STEP); }), c.screen.own);
            EXPECT_EQ((Sim(c.reg) >> c.bit) & 1, expected);
            Step([&] { return c.screen.run(K_SCRN_RUN_STEP); });
        }
        QueueKey(K_KEY_ESCAPE);
        // The step is in the condition, so the body stays empty. It runs until Escape has taken
        // the screen out, at most four steps, before the next case enters another screen.
        for (int i = 0; i < 4 && Step([&] { return c.screen.run(K_SCRN_RUN_STEP); }) == c.screen.own; ++i) {
        }
        Scrn_SaveRecallSettings(-1);
    }
}

} // namespace
