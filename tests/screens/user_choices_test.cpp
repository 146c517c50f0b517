// The user choices and feedback signals screens against the simulated controller: the store offer after
// a changed option, keys reaching node-configuration items only on their own buttons, the combined arm's
// lock override, the feedback selections sent with command 72 one bit at a time, the re-reads of
// registers 176 and 188 in turn every 500 ms, the rows the firmware has, and a wrong stored button set.
#include "screens/MenuScreensFixture.h"

#include "link/CSRC_NodeCfgSets.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "storage/CSRC_MemBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class UserChoices : public MenuScreensTest {
protected:
    void SetUp() override {
        MenuScreensTest::SetUp();
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
    }
    // Static, so it can be handed to Step, Select and PressAndLeave as a plain callable.
    static int Choices() { return Scrn_ManageAllSwitchCtrlBtns(K_SCRN_RUN_STEP); }
    // Enters the screen from the main menu and runs it up to its first running step.
    void Enter() {
        // Fetched again although SetUp did it, because a test may have changed the product, the
        // mode or the items since then.
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
        // A call with a screen number sets where the screen goes when it is left; here that is
        // 500, the main menu. Calls with K_SCRN_RUN_STEP then do the work.
        Scrn_ManageAllSwitchCtrlBtns(500);
        ASSERT_EQ(Step(Choices), 400); // stale-rebuild
        ASSERT_EQ(Step(Choices), 400); // build
        ASSERT_EQ(Step(Choices), 400);
    }
    static int Item(const char* name) { return GetNodeCfgIdxByName(name); }
    // Looks the item up by name at each call and reads its value from the current set, the one the
    // buttons change.
    static int CurValue(const char* name) { return GLBL_CurNodeCfgSet->mem[Item(name)]; }
};

TEST_F(UserChoices, LeavingAfterAChangeOffersToStoreTheSettingsFirst) {
    const struct {
        bool change;
        int leaveKey;
        // A result of 1200 means the store screen comes first, and storeTarget is where that
        // screen must lead. A storeTarget of 0 marks a case in which it does not appear.
        int result, storeTarget;
    } cases[] = {
        {true, K_KEY_ESCAPE, 1200, 500},
        {false, K_KEY_ESCAPE, 500, 0},
        {true, K_KEY_ENTER, 1200, 500}, // through "Leave this screen"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.change) + " " + std::to_string(c.leaveKey));
        Scrn_SaveRecallSettings(-1);
        Enter();
        if (c.change) {
            // The old value is read before the key, so the check shows that Space really changed
            // the item and the case does not pass by an unchanged setting.
            const int before = CurValue("ReverseHandPolarity");
            Select(Choices, 0, 400, 15);
            QueueKey(K_KEY_SPACE);
            ASSERT_EQ(Step(Choices), 400);
            EXPECT_NE(CurValue("ReverseHandPolarity"), before);
        }
        // Button 13 is the one that leaves. It must be selected before Enter, which acts on the
        // highlighted button.
        if (c.leaveKey == K_KEY_ENTER) Select(Choices, 13, 400, 15);
        EXPECT_EQ(PressAndLeave(Choices, c.leaveKey, 400), c.result);
        // The store screen comes back to this screen: its first button saves the change and leaves.
        if (c.storeTarget != 0)
            EXPECT_EQ(PressAndLeave([] { return Scrn_SaveRecallSettings(K_SCRN_RUN_STEP); }, K_KEY_ENTER,
                                    K_SCREEN_ID_SAVE_RECALL, 40),
                      c.storeTarget);
    }
}

TEST_F(UserChoices, OnlyTheNodeConfigurationButtonsHandTheirKeysToTheirItems) {
    GLBL_ControllerIsExternal = 1;
    UseProduct(K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER);
    SetMode(6);
    Enter();
    // The stored press codes of the other buttons are no item index.
    for (int i = 6; i < 15; ++i) {
        // An item index lies between 0 and K_NODE_CFG_MAX - 1, so a code below or above that range
        // cannot name an item by accident.
        const int code = GLBL_BUTTONS[i]->PressCode;
        EXPECT_TRUE(code < 0 || code >= K_NODE_CFG_MAX) << i << ": " << code;
    }
    // Even a press code that is an item's index does not make Space on the motor button change that item.
    const int before = CurValue("ReverseHandPolarity");
    // Set after Enter, on the buttons of the running screen, so the step below meets exactly this
    // code.
    GLBL_BUTTONS[6]->PressCode = Item("ReverseHandPolarity");
    Select(Choices, 6, 400, 15);
    QueueKey(K_KEY_SPACE);
    ASSERT_EQ(Step(Choices), 400);
    EXPECT_EQ(CurValue("ReverseHandPolarity"), before);
    // The result 500, and not 1200, also shows that the screen counted no change.
    EXPECT_EQ(PressAndLeave(Choices, K_KEY_ESCAPE, 400), 500);
}

TEST_F(UserChoices, TheButtonsFollowTheSystemTheWiringAndTheFirmware) {
    const struct {
        int system, external;
        uint32_t tactra;
        // Buttons in neither list are not checked. In the first case, for example, nothing is said
        // about 2, 3 and 4.
        std::vector<int> hidden, shown;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, 0, 20060101u, {1, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 13, 14}},
        {K_CTRL_SYSTEM_CORLAN_2, 1, 20060101u, {7, 8, 9, 10, 11, 12}, {0, 1, 5, 6}},
        {K_CTRL_SYSTEM_VANTOR_ARM, 1, 20050926u, {4}, {0, 1, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.system) + " " + std::to_string(c.external));
        UseProduct(c.system, K_HAND_WRIST_CONTROLLER);
        GLBL_ControllerIsExternal = c.external;
        GLBL_HandDevCaps.TactraControlType = c.tactra;
        SetMode(6);
        Enter();
        for (const int i : c.hidden)
            EXPECT_EQ(GLBL_BUTTONS[i]->Visible, 0) << i;
        for (const int i : c.shown)
            EXPECT_EQ(GLBL_BUTTONS[i]->Visible, 1) << i;
        EXPECT_EQ(PressAndLeave(Choices, K_KEY_ESCAPE, 400), 500);
    }
}

TEST_F(UserChoices, OptionsTheControllersConfigurationLacksAreHiddenAndThoseItHoldsShown) {
    GLBL_HandDevCaps.TactraControlType = 20060101u;
    GLBL_HandDevCaps.SupportsHandSwAutoCal = 1;
    const struct {
        const char* what;
        int external;       // hand-switch auto-calibration exists only on an internal controller
        bool gripSensor;    // the grip force sensor's mode exists only where the control mode has it
        const char* absent; // an item the configuration lacks, or none
        int button;
        int visible;
    } cases[] = {
        {"Tactra Control Enabled, item present", 0, true, nullptr, 4, 1},
        {"Tactra Control Enabled, item absent", 0, false, nullptr, 4, 0},
        {"Auto-Cal Enabled by Hand-Switch, item present", 0, false, nullptr, 2, 1},
        {"Auto-Cal Enabled by Hand-Switch, item absent", 1, false, nullptr, 2, 0},
        {"Auto-Cal Enabled by Power-Up, item present", 0, false, nullptr, 3, 1},
        {"Auto-Cal Enabled by Power-Up, item absent", 0, false, "PwrUpAutoCalEnabled", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GLBL_ControllerIsExternal = c.external;
        SetMode(6);
        // The grip sensor and the absent item are settled before Enter, so the build already works
        // with them.
        GripSensor(c.gripSensor);
        if (c.absent) MarkItemAbsent(c.absent);
        Enter();
        EXPECT_EQ(GLBL_BUTTONS[c.button]->Visible, c.visible);
        // A hidden option cannot be reached with the keys either.
        bool reached = false;
        // Sixteen presses are more than the 15 buttons, enough to take the highlight once round
        // all that are shown.
        for (int i = 0; i < 16; ++i) {
            QueueKey(K_KEY_DOWN);
            ASSERT_EQ(Step(Choices), 400);
            // Stays true once the button has been highlighted, so the check does not depend on
            // where the highlight ends.
            reached = reached || Highlighted(15) == c.button;
        }
        EXPECT_EQ(reached, c.visible == 1);
        EXPECT_EQ(PressAndLeave(Choices, K_KEY_ESCAPE, 400), 500);
    }
}

TEST_F(UserChoices, TheElbowsPowerUpAutoCalOptionShowsOnlyWhereTheConfigurationHoldsIt) {
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    RemapBackgroundColor(6);
    // The elbow's screen has its own numbers: 10400 while it stays, and 10060 as the target it
    // returns to.
    const auto elbow = [] { return Scrn_ManageAllElbowSwitchCtrlBtns(K_SCRN_RUN_STEP); };
    for (const bool absent : {false, true}) {
        SCOPED_TRACE(absent ? "absent" : "present");
        SetMode(6);
        if (absent) MarkItemAbsent("PwrUpAutoCalEnabled");
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
        Scrn_ManageAllElbowSwitchCtrlBtns(10060);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Step(elbow), 10400);
        // The option's button sits at (100, 250) with its description beside it.
        const QImage picture = MainPicture();
        // A pixel near the corner gives the background colour. It is read from the picture because
        // the background has been remapped for the elbow.
        const QRgb background = picture.pixel(2, 2);
        int drawn = 0;
        // Counts the pixels that differ from the background in an area of 300 by 20, where each
        // true comparison adds 1. An absent option must leave none; a shown one must leave more
        // than 100.
        for (int y = 250; y < 270; ++y)
            for (int x = 100; x < 400; ++x)
                drawn += picture.pixel(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y) != background;
        if (absent)
            EXPECT_EQ(drawn, 0);
        else
            EXPECT_GT(drawn, 100);
        EXPECT_EQ(PressAndLeave(elbow, K_KEY_ESCAPE, 10400), 10060);
    }
}

TEST_F(UserChoices, LockOverrideIsOnWhileItsBitsAreClearAndPressingItTurnsItOff) {
    UseProduct(K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER);
    GLBL_ControllerIsExternal = 1;
    SetMode(6);
    // Register 396 starts with its upper four bits clear, which the button shows as "On".
    Sim(396) = 0x00;
    Enter();
    // The button's text follows the controller after some steps, so this waits up to 60 of them.
    // It returns the text last shown, which makes a failed check print what was on the button.
    auto runUntil = [&](const char* text) {
        for (int i = 0; i < 60 && ButtonText(GLBL_BUTTONS[12]) != std::string(text); ++i)
            Step(Choices);
        return std::string(ButtonText(GLBL_BUTTONS[12]));
    };
    EXPECT_EQ(runUntil("On"), "On");
    Select(Choices, 12, 400, 15);
    QueueKey(K_KEY_SPACE);
    ASSERT_EQ(Step(Choices), 400);
    // The press sets all four upper bits; the low four are masked out and not checked.
    EXPECT_EQ(Sim(396) & 0xF0, 0xF0);
    EXPECT_EQ(runUntil("Off"), "Off");
    EXPECT_EQ(PressAndLeave(Choices, K_KEY_ESCAPE, 400), 500);
}

// ---------------------------------------------------------------------------------------------------------
// Feedback signals

class FeedbackSignals : public MenuScreensTest {
protected:
    void SetUp() override {
        MenuScreensTest::SetUp();
        // The firmware dates, the external controller and the grip sensor together make every row
        // appear; single tests then take some away.
        GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
        GLBL_HandDevCaps.TactraControlType = 20060101u;
        GLBL_HandDevCaps.TD_InterfaceHardwareType = 20060101u;
        GLBL_ControllerIsExternal = 1;
        GripSensor(true);
        reads.clear();
        sent.clear();
        // Both hooks record the call and pass it on unchanged, so the simulated controller still
        // answers. The tick is taken before the read, so the gaps are measured from start to
        // start.
        GLBL_FeedbackCalls.ReadRegister = [](int address, int polls, int rounds, int cancel, int ref, int age,
                                             int pump) {
            reads.push_back({address, GetMsTickCount()});
            return ReadRegister(address, polls, rounds, cancel, ref, age, pump);
        };
        GLBL_FeedbackCalls.CmdSetFeedbackSignals = [](int flags) {
            sent.push_back(flags);
            return CmdSetFeedbackSignals(flags);
        };
    }
    static int Feedback() { return Scrn_FeedbackSignalBtns(K_SCRN_RUN_STEP); }
    void Enter() {
        Scrn_FeedbackSignalBtns(400);
        // Two steps are enough here: the first builds and the second runs.
        ASSERT_EQ(Step(Feedback), 410); // build
        ASSERT_EQ(Step(Feedback), 410);
    }
    // Static, because the hooks above capture nothing and so cannot reach a fixture object. SetUp
    // empties both lists, since they outlive a single test.
    static inline std::vector<std::pair<int, uint32_t>> reads;
    static inline std::vector<int> sent;
};

TEST_F(FeedbackSignals, EachSelectionSendsTheReadByteWithOnlyItsOwnBitChanged) {
    // Indexed by button; entry 0 is a filler for the leave button. With 0x54 read, button 1 flips
    // bit 6 and 0x14 is sent, while button 2 flips bit 7 and 0xD4 is sent.
    const int bits[7] = {-1, 6, 7, 4, 5, 2, 3};
    // The three start values have none, all and every second one of bits 2 to 7 set, so each
    // button is tried both setting and clearing its bit.
    for (const int start : {0x00, 0xFC, 0x54}) {
        for (int button = 1; button <= 6; ++button) {
            SCOPED_TRACE(std::to_string(start) + " button " + std::to_string(button));
            Sim(148) = static_cast<unsigned char>(start);
            Enter();
            Select(Feedback, button, 410, 12);
            // Emptied just before the key, so the size check counts the commands of this one
            // press.
            sent.clear();
            QueueKey(K_KEY_SPACE);
            ASSERT_EQ(Step(Feedback), 410);
            ASSERT_EQ(sent.size(), 1u);
            // The exclusive or leaves just the bits that differ, so this fails if a second bit
            // changed too.
            EXPECT_EQ(sent[0] ^ start, 1 << bits[button]);
            // The next step shows what the controller now holds.
            ASSERT_EQ(Step(Feedback), 410);
            EXPECT_EQ(GLBL_BUTTONS[button]->bval, (sent[0] >> bits[button]) & 1);
            EXPECT_EQ(PressAndLeave(Feedback, K_KEY_ESCAPE, 410), K_END_PROGRAM);
        }
    }
}

TEST_F(FeedbackSignals, RegistersOneSevenSixAndOneEightEightAreReReadInTurnEveryHalfSecond) {
    const struct {
        uint32_t singleSite;
        std::vector<int> order;
    } cases[] = {
        {20050101u, {176, 188, 176, 188}},
        // Without the sleep row only the grip sensor's register is re-read, every 500 ms.
        {20021211u, {188, 188, 188, 188}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.singleSite);
        GLBL_HandDevCaps.SingleSiteControlModeType = c.singleSite;
        Enter();
        // Register 188 belongs to the grip sensor's row, so that row must be shown for either
        // order to hold.
        ASSERT_EQ(GLBL_BUTTONS[9]->Visible, 1);
        // Drops the reads made while the screen was built; they are not part of the timed
        // sequence.
        reads.clear();
        for (int i = 0; i < 27; ++i)
            ASSERT_EQ(Step(Feedback), 410);
        std::vector<int> order;
        for (size_t i = 0; i < reads.size(); ++i) {
            order.push_back(reads[i].first);
            // The gap must be more than K_FEEDBACK_REREAD_MS, so two registers are not read
            // together. The unsigned difference stays right when the tick count wraps.
            if (i > 0) EXPECT_GT(reads[i].second - reads[i - 1].second, K_FEEDBACK_REREAD_MS);
        }
        ASSERT_GE(order.size(), c.order.size());
        // At least four reads must have come. Further ones are cut off, so the number of steps
        // need not match exactly.
        order.resize(c.order.size());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(PressAndLeave(Feedback, K_KEY_ESCAPE, 410), K_END_PROGRAM);
    }
}

TEST_F(FeedbackSignals, TheConfirmedReadEndsAtOnceWhenTheProgramIsAskedToStop) {
    Enter();
    // The controller has gone quiet and the user closes the window.
    SimNodePower(K_SIM_STOP);
    GLBL_ExitRequested = 1;
    const uint32_t before = clock.Now();
    // Called directly and not through Step, so the measured time is what this one call of the
    // screen takes.
    Feedback();
    EXPECT_LT(clock.Now() - before, 1000u);
    // The flag is global and would end the screens of later tests.
    GLBL_ExitRequested = 0;
}

TEST_F(FeedbackSignals, TheRowsFollowTheWiringAndTheFirmwareDates) {
    // The first case has each date on the first day that shows its rows, and the others change one
    // thing each. A single day is enough: 20021211 in place of 20021212 hides rows 7 and 8.
    const struct {
        const char* what;
        int external, controller;
        uint32_t singleSite, tactra, td;
        bool gripSensor; // the configuration holds the grip force sensor's mode
        std::vector<int> hidden;
    } cases[] = {
        {"all", 1, K_HAND_WRIST_CONTROLLER, 20021212u, 20050927u, 20050127u, true, {}},
        {"internal", 0, K_HAND_WRIST_CONTROLLER, 20021212u, 20050927u, 20050127u, true, {3, 4}},
        {"old sleep", 1, K_HAND_WRIST_CONTROLLER, 20021211u, 20050927u, 20050127u, true, {7, 8}},
        {"old sensor", 1, K_HAND_WRIST_CONTROLLER, 20021212u, 20050926u, 20050127u, true, {9, 10}},
        {"no sensor item", 1, K_HAND_WRIST_CONTROLLER, 20021212u, 20050927u, 20050127u, false, {9, 10}},
        {"old detection", 1, K_HAND_WRIST_CONTROLLER, 20021212u, 20050927u, 20050126u, true, {11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GripSensor(c.gripSensor);
        GLBL_ControllerIsExternal = c.external;
        GLBL_HandDevCaps.SingleSiteControlModeType = c.singleSite;
        GLBL_HandDevCaps.TactraControlType = c.tactra;
        GLBL_HandDevCaps.TD_InterfaceHardwareType = c.td;
        Enter();
        for (int i = 0; i < 12; ++i) {
            // Every button that is not listed as hidden must be shown, so the lists have to be
            // complete.
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), i) != c.hidden.end();
            EXPECT_EQ(GLBL_BUTTONS[i]->Visible, hidden ? 0 : 1) << i;
        }
        // The leave button goes back to the user choices, Escape ends the program.
        Select(Feedback, 0, 410, 12);
        EXPECT_EQ(PressAndLeave(Feedback, K_KEY_ENTER, 410), 400);
    }
    Enter();
    EXPECT_EQ(PressAndLeave(Feedback, K_KEY_ESCAPE, 410), K_END_PROGRAM);
}

TEST_F(FeedbackSignals, AStoredSetWithAnotherNumberOfButtonsStopsTheProgram) {
    // The feedback screen has 12 buttons, 000 to 011, and the choices screen 15, 000 to 014.
    // Removing the last or adding one after it makes the count wrong by one either way.
    const struct {
        const char* paragraph; // removed, or with "+" added after the last one
        int (*screen)(int);
        int target;
    } cases[] = {
        {"OPBTN_Scrn_FeedbackSignalBtns_011", Scrn_FeedbackSignalBtns, 400},
        {"+OPBTN_Scrn_FeedbackSignalBtns_012", Scrn_FeedbackSignalBtns, 400},
        {"OPBTN_Scrn_ManageAllSwitchCtrlBtns_014", Scrn_ManageAllSwitchCtrlBtns, 500},
        {"+OPBTN_Scrn_ManageAllSwitchCtrlBtns_015", Scrn_ManageAllSwitchCtrlBtns, 500},
    };
    // The choices screen is started here without its fixture's Enter, so the reference set is
    // fetched first.
    ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        Spill(Path("OBJECTS.STG"), ShippedObjectsChanged(c.paragraph));
        boxes.boxes.clear();
        c.screen(c.target);
        int r = 0;
        // Up to three steps, because the buttons need not be loaded in the first one. The loop
        // ends as soon as the program is told to stop.
        for (int i = 0; i < 3 && r != K_END_PROGRAM; ++i)
            r = Step([&] { return c.screen(K_SCRN_RUN_STEP); });
        EXPECT_EQ(r, K_END_PROGRAM);
        EXPECT_EQ(TakeFatal(), "Error in objects configuration file!\n");
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------
// The stored sets on the picture

class StoredSets : public MenuScreensTest {};

TEST_F(StoredSets, TheShownButtonsOfEveryScreenLieOnThePictureApartWithTheirWholeText) {
    // The wiring, dates and modes are set so that as many buttons as possible are shown, which is
    // the hardest case for the layout.
    GLBL_ControllerIsExternal = 1;
    GLBL_HandDevCaps.ClasmoControlType = 20060101u;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20060101u;
    GLBL_HandDevCaps.TactraControlType = 20060101u;
    GLBL_HandDevCaps.TD_InterfaceHardwareType = 20060101u;
    SupportAllModes();
    const struct {
        // More than a label: the code below compares it to pick the elbow controller and to turn
        // on the grip sensor, so a renamed case must be changed there too.
        const char* name;
        int system;
        std::function<int()> enter;
        // The number of buttons in the screen's set. It bounds the loop over GLBL_BUTTONS, so
        // entries past the set are not looked at.
        int count;
        std::vector<const char*> otherTexts; // texts the screen shows on its buttons later
    } cases[] = {
        {"500", K_CTRL_SYSTEM_CORLAN_2, [] { return Scrn_EMG_MainMenu(); }, 9, {}},
        {"500 arm", K_CTRL_SYSTEM_OSTREL_ARM_3, [] { return Scrn_EMG_MainMenu(); }, 9, {}},
        {"1400",
         K_CTRL_SYSTEM_CORLAN_2,
         [] {
             Scrn_SelectControlType(500);
             return Scrn_SelectControlType(K_SCRN_RUN_STEP);
         },
         7,
         {}},
        {"11400",
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         [] {
             Scrn_SelectElbowControlType(10060);
             return Scrn_SelectElbowControlType(K_SCRN_RUN_STEP);
         },
         7,
         {}},
        {"400",
         K_CTRL_SYSTEM_VANTOR_ARM,
         [] {
             // This screen needs the reference set and one step more than the others, because its
             // first step only marks the rebuild.
             AcquireRefNodeCfgSet();
             Scrn_ManageAllSwitchCtrlBtns(500);
             Scrn_ManageAllSwitchCtrlBtns(K_SCRN_RUN_STEP);
             return Scrn_ManageAllSwitchCtrlBtns(K_SCRN_RUN_STEP);
         },
         15,
         {"Wrist", "Hand", "Yes", "No", "On", "Off", "A", "B"}},
        {"410",
         K_CTRL_SYSTEM_CORLAN_2,
         [] {
             Scrn_FeedbackSignalBtns(400);
             return Scrn_FeedbackSignalBtns(K_SCRN_RUN_STEP);
         },
         12,
         {"OFF", "ON"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProduct(c.system, c.name == std::string("11400") ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER);
        SetMode(6);
        // The grip sensor's rows and option too.
        if (c.name == std::string("400") || c.name == std::string("410")) GripSensor(true);
        clock.Advance(100);
        ASSERT_GT(c.enter(), 0);
        std::vector<const BUTTON*> shown;
        // Hidden buttons are left out, as they are not drawn and may share a place with shown
        // ones.
        for (int i = 0; i < c.count; ++i)
            if (GLBL_BUTTONS[i]->Visible) shown.push_back(GLBL_BUTTONS[i]);
        ASSERT_FALSE(shown.empty());
        for (const BUTTON* b : shown) {
            SCOPED_TRACE(ButtonText(b));
            ExpectInsidePicture(b);
            // The text is measured in the font chosen last, so the button's own font must be set
            // first.
            ImgSetFont(b->btext_font, b->btext_size);
            std::vector<std::string> texts = {ButtonText(b)};
            for (const char* t : c.otherTexts)
                texts.push_back(t);
            // Each shown button is checked with all the later texts, even those it does not show
            // itself. A text 100 wide in a frame of 2 needs a button at least 100 + 2 * 2 + 4 =
            // 108 wide.
            for (const std::string& t : texts)
                EXPECT_LE(ImgTextWidth(t.c_str()) + 2 * b->FrameWidth + 4, b->LRwide) << t;
            EXPECT_LE(ImgTextHeight(texts[0].c_str()), b->TBhigh);
        }
        // Runs once over the whole list, because a clash is a matter between buttons and cannot be
        // seen one at a time.
        ExpectApart(shown);
    }
}

} // namespace
