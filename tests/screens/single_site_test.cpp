// The single-site settings and rate switch screens against the simulated controller.
#include "screens/MenuScreensFixture.h"

#include "link/CSRC_LinkMgmt.h"
#include "runtime/CSRC_NumberUtils.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_HandToggles.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screens/CSRC_SingleSiteScreens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The low byte of a key code is the character itself, 0x2B for '+' and 0x2D for '-'; the high byte
// is the scan code of the key.
constexpr int K_KEY_PLUS = 0x0D2B;
constexpr int K_KEY_MINUS = 0x0C2D;

// Every test drives a screen one scheduler step at a time and then looks at the globals it leaves
// behind: GLBL_BUTTONS, the simulated registers and the recorded dialogs, help topics and store
// targets. These outlive a step, and the loops over cases run inside one test, so each case must
// reset the screens itself before it enters one.
class SingleSite : public MenuScreensTest {
protected:
    void SetUp() override {
        MenuScreensTest::SetUp();
        // The animated pictures of the limbs.
        for (const char* limb : {"handimg", "wristimg", "elbowimg"})
            for (int i = 0; i < 16; ++i) {
                // The longest name, "elbowimg15.bmp", takes 14 characters and the terminating
                // zero, so 32 bytes leave ample room.
                char name[32];
                std::snprintf(name, sizeof name, "%s%02d.bmp", limb, i);
                Spill(Path(name), Slurp(std::string(KELVANE_DATA_DIR) + "/" + name));
            }
        // Both globals change during the tests: the running hand screen sets the variant from
        // register 363, and several tests write the lock scheme. TearDown puts back the values
        // found here, so that later tests in the same program start from the same state.
        savedVariant_ = GLBL_SnglSiteVariant;
        savedOldLock_ = GLBL_ElbowOldLockScheme;
        // Screens and toggles carry their own state between steps. The reset makes the next Enter
        // begin again with the re-read and the build instead of running on with another test's
        // buttons.
        ResetSingleSiteScreens();
        ResetHandToggles();
        storeTargets.clear();
        // Leaving a screen with unstored changes calls this hook with the screen to go to after
        // storing. The lambda captures nothing, so it can reach storeTargets because that member
        // is static.
        GLBL_ScreenCalls.SaveRecallScreen = [](int target) {
            storeTargets.push_back(target);
            return 0;
        };
    }
    void TearDown() override {
        // The hook for the store screen is not put back here by name; the screen state and the two
        // saved globals are, and the base class goes last because its SetUp ran first.
        ResetSingleSiteScreens();
        ResetHandToggles();
        GLBL_SnglSiteVariant = savedVariant_;
        GLBL_ElbowOldLockScheme = savedOldLock_;
        MenuScreensTest::TearDown();
    }

    // The product, its control mode and the reference set that the screens check at build.
    void Use(int system, int controller, int mode) {
        UseProduct(system, controller);
        InitRegAttrTable(system, controller);
        SetMode(mode);
        // ASSERT leaves only this helper when it fails: the test is marked as failed but goes on
        // after its call to Use.
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
    }
    // The hand/wrist controller with wrist control active (mode byte bit 5 and register 96).
    void WristActive() {
        // The bit is added to what register 130 already holds, so the control mode stays as it
        // was. The tests therefore call this after Use, which sets the mode.
        Sim(130) = static_cast<unsigned char>(Sim(130) | 0x20);
        Sim(96) = 0x82;
        // The value goes into the simulated controller and into the program's mirror, so that the
        // two agree from the first step on.
        RegisterMirror[96] = 0x82;
    }
    // Selecting a controller makes it active; the hand/wrist controller answers when `handAnswers`.
    static void FakeControllerSelection(bool handAnswers) {
        // The lambda has no captures, so it reads the answer from this static. The static is
        // assigned anew on each call, which lets one test use both behaviours in turn.
        static bool answers;
        answers = handAnswers;
        GLBL_LinkCalls.SelectActiveController = [](int controller, int) {
            // The failure returns before GLBL_ActiveController is touched: a controller that does
            // not answer leaves the previous one active.
            if (controller == K_HAND_WRIST_CONTROLLER && !answers) return -2;
            GLBL_ActiveController = controller;
            return 1;
        };
    }
    // The re-read, the build and the first running step; the last result.
    int Enter(int (*screen)()) {
        int r = 0;
        // The loop ends early when the screen ends the program, so a failed build is not stepped a
        // second time.
        for (int i = 0; i < 3 && r != K_END_PROGRAM; ++i)
            r = Step(screen);
        // A screen that stops here has usually put the reason into a dialog. The texts are
        // gathered into the failure message before TakeFatal is called. The end code is still
        // returned, so a caller that expects the screen's own id fails as well and stops there.
        if (r == K_END_PROGRAM) {
            std::string all;
            for (const auto& b : boxes.boxes)
                all += b.caption + ": " + b.text + "\n";
            ADD_FAILURE() << "stopped: " << all;
            TakeFatal();
        }
        return r;
    }
    int Press(int (*screen)(), int key) {
        // One step takes the key, and a change of screen shows in the step after it. Escape on
        // screen 610, for instance, still returns 610 from Press; the next Step returns the store
        // screen or the program's end. Tests that leave a screen therefore need one more Step.
        QueueKey(key);
        return Step(screen);
    }
    // The case tables store these wrappers and later compare the pointers, as in c.screen == Hw. A
    // table entry that named the Scrn_ function directly would run the same screen but fail those
    // comparisons and get the wrong product or id.
    static int Hw() { return Scrn_SnglChanEMG_SettingsCtl(); }
    static int El() { return Scrn_ElbowSnglChanEMG_SettingsCtl(); }
    static int Servo() { return Scrn_ElbowSnglEMGServoStgCtl(); }
    static int HwRate() { return Scrn_SnglChanEMGRateSwThrshCtl(); }
    static int ElRate() { return Scrn_ElbowSnglChnEMGRateSwThrCtl(); }

    // Selects button `index` with a click on it (which also presses it: the value buttons carry the
    // screen's own id, which means stay).
    void SelectByClick(int (*screen)(), int index, int own, int count) {
        const BUTTON* b = GLBL_BUTTONS[index];
        // The click goes to the middle of the button. A button 128 wide at x 20 is hit at 20 + 64
        // = 84, well clear of its frame and its neighbours.
        Click(0, b->TLXploc + b->LRwide / 2, b->TLYploc + b->TBhigh / 2);
        // The click must leave the screen on its own id. A button that leads elsewhere does not
        // suit this helper, since the click would press it and the screen would leave on a later
        // step.
        ASSERT_EQ(Step(screen), own);
        ASSERT_EQ(Highlighted(count), index);
    }
    // The timed message shown since the last call, without the blank it starts with.
    std::string TimedText() {
        // Taking the message also discards it, so a test can call this once to drop earlier
        // messages and then check what a single key brings up. An empty result means that no
        // message was shown.
        std::string text = TakeTimedMessage();
        while (!text.empty() && text.front() == ' ')
            text.erase(text.begin());
        return text;
    }

    // Whether message line `b` shows `text` centred on it in the colours of `flag`.
    static bool ShowsLine(const BUTTON* b, const char* text, int flag) {
        ImgSetFont(b->btext_font, b->btext_size);
        ImgSetTextColors(flag ? b->btext_color2 : b->btext_color, b->BackColor);
        return ShowsText(b->TLXploc + (b->LRwide - ImgTextWidth(text)) / 2,
                         b->TLYploc + (b->TBhigh - ImgTextHeight(text)) / 2, text);
    }

    // Static, because the hook installed in SetUp writes to it without a fixture object. It keeps
    // its contents between tests and cases, so it is cleared before each run that reads it.
    static inline std::vector<int> storeTargets;

private:
    int savedVariant_ = 0, savedOldLock_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Hand/wrist settings (610)

TEST_F(SingleSite, TheFirmwareDateDecidesWhichButtonsOfTheHandScreenShow) {
    // The dates are plain numbers in the form yyyymmdd, so a later firmware compares as the
    // greater number. Each list is complete for the seven buttons checked: a button missing from
    // it has to be hidden, not merely left out of the check.
    const struct {
        uint32_t date;
        int modeSwitch;
        std::vector<int> shown; // of the buttons with a rule: 12, 16 to 21
    } cases[] = {
        {20030114u, 0, {12, 16, 17, 18, 19}},
        {20030311u, 0, {20}},
        {20040429u, 0, {20, 21}},
        {20040429u, 1, {20}}, // the Corlan 2 wrist controller keeps only the second flag's toggle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
        WristActive();
        GLBL_ControllerIsExternal = 1;
        GLBL_CL2CanDoCtrlModeSwitch = c.modeSwitch;
        GLBL_HandDevCaps.SingleSiteControlModeType = c.date;
        // The build decides what is visible, so product, date and mode switch must be in place
        // before the reset and Enter. Without the reset, this case would look at the buttons built
        // for the previous date.
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(Hw), K_SCREEN_ID_SNGL_SETTINGS);
        for (int i : {12, 16, 17, 18, 19, 20, 21}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            EXPECT_EQ(GLBL_BUTTONS[i]->Visible, shown ? 1 : 0) << i;
        }
        EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[0])),
                  c.modeSwitch ? "Wrist Settings" : "Hand Settings");
    }
}

// The flag is not the lowest bit of the register: 254 has that bit clear and counts as set, while
// 255 has it set and counts as clear. Read together with the toggle tests, 0 is neither flag, 1
// the first, 255 the second and 254 both.
TEST_F(SingleSite, OnNewerFirmwareTheFirstFlagOfRegister363ShowsTheMidpointAndTheRelaxRateLabels) {
    const struct {
        int reg363;
        int midpointShown;
    } cases[] = {{254, 1}, {1, 1}, {255, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg363);
        Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
        GLBL_HandDevCaps.SingleSiteControlModeType = 20090606u;
        Sim(363) = static_cast<unsigned char>(c.reg363);
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(Hw), K_SCREEN_ID_SNGL_SETTINGS);
        EXPECT_EQ(GLBL_BUTTONS[12]->Visible, c.midpointShown);
        EXPECT_EQ(GLBL_BUTTONS[16]->Visible, c.midpointShown);
        // The two visible buttons, the global variant and the query function all express the same
        // decision, so they are checked against the same expected value.
        EXPECT_EQ(GLBL_SnglSiteVariant, c.midpointShown);
        EXPECT_EQ(SnglSiteScreenFirstFlagSet(), c.midpointShown);
    }
}

TEST_F(SingleSite, TheFirstFlagStateIsClearUntilTheHandScreenRunsAndOnOlderFirmware) {
    Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
    Sim(363) = 254;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20090606u;
    // Register 363 and the date already call for a set flag here. The 0 shows that the answer
    // comes from the screen's last step and not from a read made by the query.
    EXPECT_EQ(SnglSiteScreenFirstFlagSet(), 0); // the screen has not run
    ASSERT_EQ(Enter(Hw), 610);
    EXPECT_EQ(SnglSiteScreenFirstFlagSet(), 1);
    // Each step reads the register again.
    Hold(363, 255);
    EXPECT_EQ(Step(Hw), 610);
    EXPECT_EQ(SnglSiteScreenFirstFlagSet(), 0);
    Hold(363, 1);
    EXPECT_EQ(Step(Hw), 610);
    EXPECT_EQ(SnglSiteScreenFirstFlagSet(), 1);
    // Firmware before the flags shared the register: the flag counts as clear whatever 363 holds.
    GLBL_HandDevCaps.SingleSiteControlModeType = 20090605u;
    // The date is one day before the first firmware with the shared register, and 363 still holds
    // 1 from the step above. The change to 0 can therefore come only from the date, and it takes
    // effect in a single step without a new build.
    EXPECT_EQ(Step(Hw), 610);
    EXPECT_EQ(SnglSiteScreenFirstFlagSet(), 0);
}

TEST_F(SingleSite, WithNoInputOnlyTheTogglesThatWereBuiltAndShowFollowTheirRegisters) {
    // Neighbouring rows differ in one condition. "single toggle" and "no toggle" share date and
    // value, and only the active wrist control makes button 20 follow. "pair, first hidden" writes
    // the same 254 as "pair", but the mode switch hides button 21, whose text must then stay
    // although its flag is set in the register.
    const struct {
        const char* name;
        uint32_t date;
        bool wrist;
        int modeSwitch;
        int reg; // set to `value` after the build
        int value;
        std::vector<int> follow; // buttons that come to show "Yes"
        std::vector<int> stay;   // buttons whose text stays as the build left it
    } cases[] = {
        {"dead zone", 20030114u, false, 0, K_DEAD_ZONE_REG, 1, {19}, {20}},
        {"single toggle", 20030311u, true, 0, 363, 255, {20}, {19}},
        {"no toggle", 20030311u, false, 0, 363, 255, {}, {19, 20}},
        {"pair", 20040429u, true, 0, 363, 254, {20, 21}, {19}},
        {"pair, first hidden", 20040429u, true, 1, 363, 254, {20}, {19, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
        if (c.wrist) {
            WristActive();
        } else {
            // Cleared explicitly in all three places, because the case before may have left wrist
            // control active.
            Sim(130) = static_cast<unsigned char>(Sim(130) & ~0x20);
            Sim(96) = 0;
            RegisterMirror[96] = 0;
        }
        GLBL_ControllerIsExternal = 1;
        GLBL_CL2CanDoCtrlModeSwitch = c.modeSwitch;
        GLBL_HandDevCaps.SingleSiteControlModeType = c.date;
        // Both registers start at 0, so that the toggles are built with "No" and the value written
        // later is a real change.
        Hold(K_DEAD_ZONE_REG, 0);
        Hold(363, 0);
        ResetSingleSiteScreens();
        ResetHandToggles();
        ASSERT_EQ(Enter(Hw), 610);
        // Indexed directly by button number, hence 22 entries although three are filled.
        std::string before[22];
        for (int i : {19, 20, 21})
            before[i] = ButtonText(GLBL_BUTTONS[i]);
        // A button that already showed "Yes" after the build would pass the final check without
        // following anything.
        for (int i : c.follow)
            ASSERT_EQ(before[i], "No") << i;
        Hold(c.reg, c.value);
        // No key is queued during these steps, so a changed text can come only from the screen's
        // own reading of the register. The steps also show that such a change does not make the
        // screen leave.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(Step(Hw), 610);
        for (int i : c.follow)
            EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[i])), "Yes") << i;
        for (int i : c.stay)
            EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[i])), before[i]) << i;
    }
}

// Each screen has its own mark or prefix in the message, which tells which stored set was
// rejected. The last two rows use the same screen: its button set and its display set fail with
// different texts.
TEST_F(SingleSite, AStoredSetWithAnotherNumberOfButtonsStopsTheProgramWithTheScreensMark) {
    const struct {
        const char* paragraph;
        int (*screen)();
        const char* text;
    } cases[] = {
        {"OPBTN_ExtController_Scrn_SnglChanEMG_SettingsCtl_021", Hw,
         "Error in objects configuration file! {#D7U9F7Y3}"},
        {"OPBTN_Scrn_ElbowSnglChanEMG_SettingsCtl_012", El,
         "Error in objects configuration file! {#C5F2H8J3}"},
        {"OPBTN_Scrn_ElbowSnglChnEMGRateSwThrCtl_009", ElRate, "OP: Error accessing objects file!"},
        {"DSPBTN_Scrn_ElbowSnglChnEMGRateSwThrCtl_001", ElRate, "DSP: Error accessing objects file!"},
    };
    // Read once before the first change, because every case overwrites the test's own copy of the
    // file and has to put the shipped contents back for the next one.
    const std::string shipped = Slurp(std::string(KELVANE_DATA_DIR) + "/OBJECTS.STG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const bool elbow = c.screen != Hw;
        Use(elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
            elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER, 8);
        Spill(Path("OBJECTS.STG"), ShippedObjectsChanged(c.paragraph));
        boxes.boxes.clear();
        ResetSingleSiteScreens();
        // The first step is the re-read and still returns the screen's id; the second is the
        // build, which loads the changed set and ends the program. Enter is not used because it
        // would report this expected end as a failure.
        EXPECT_EQ(Step(c.screen), c.screen == ElRate ? 11010 : c.screen == El ? 10610 : 610);
        EXPECT_EQ(Step(c.screen), K_END_PROGRAM);
        const std::string fatal = TakeFatal();
        EXPECT_NE(fatal.find(c.text), std::string::npos) << fatal;
        Spill(Path("OBJECTS.STG"), shipped);
    }
}

TEST_F(SingleSite, WithAutoCalibrationOnTheGainAndThresholdAreRefusedAndTheOutputGainIsWritten) {
    // The rows differ by register, not by screen: 606 and 608 are refused wherever they appear,
    // and 607 is accepted on the hand screen and on the servo screen alike.
    const struct {
        int (*screen)();
        int button;
        int reg;
        bool refused;
    } cases[] = {
        {Hw, 9, 606, true},  {Hw, 11, 608, true},    {Hw, 10, 607, false},  {El, 9, 606, true},
        {El, 10, 608, true}, {Servo, 7, 607, false}, {Servo, 6, 606, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        const bool elbow = c.screen != Hw;
        Use(elbow ? K_CTRL_SYSTEM_OSTREL_ARM_3 : K_CTRL_SYSTEM_CORLAN_2,
            elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER, c.screen == Servo ? 11 : 8);
        Sim(121) = 0x02;                                            // enabled at power-up
        GLBL_ScreenCalls.ReadAutoCalStatus = [](int) { return 1; }; // and not running
        // A known start value, so that an accepted key shows as anything other than 40.
        Sim(c.reg) = 40;
        ResetSingleSiteScreens();
        const int own = c.screen == Hw ? 610 : c.screen == El ? 10610 : 11411;
        ASSERT_EQ(Enter(c.screen), own);
        ASSERT_EQ(Step(c.screen), own);
        SelectByClick(c.screen, c.button, own, 22);
        // Drops whatever was shown while the screen was entered and the button selected, so that
        // the text read below belongs to the '+' key.
        TimedText();
        // The screen's build started the simulated controller, whose calibration model (enabled above)
        // writes the gains and thresholds itself while it runs: the refusal shows in what was sent.
        GLBL_SimNode.requests.clear();
        EXPECT_EQ(Press(c.screen, K_KEY_PLUS), own);
        if (c.refused) {
            EXPECT_EQ(TimedText(), K_AUTOCAL_REFUSAL);
            // Commands 87 to 90 write one to four registers in a row, so the count is the command
            // less 86. Command 88 starting at 605 covers 605 and 606 and thus counts as a write to
            // 606, while one starting at 604 covers 604 and 605 and does not. Command 82 carries
            // two separate addresses, one in d[0] and d[1], the other in d[3] and d[4].
            for (const SIM_REQUEST& r : GLBL_SimNode.requests) {
                const int first = r.d[0] * 256 + r.d[1];
                const bool writes = (r.command >= 87 && r.command <= 90 && first <= c.reg &&
                                     c.reg < first + r.command - 86) ||
                                    (r.command == 82 && (first == c.reg || r.d[3] * 256 + r.d[4] == c.reg));
                EXPECT_FALSE(writes) << "command " << r.command << " to " << first;
            }
        } else {
            EXPECT_EQ(TimedText(), "");
            // Here the register itself is checked, because the key was accepted and its value has
            // to reach the simulated controller.
            EXPECT_NE(Sim(c.reg), 40);
        }
    }
}

TEST_F(SingleSite, EscapeOnTheGainButtonWaitsUntilAnotherButtonIsSelected) {
    Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
    ASSERT_EQ(Enter(Hw), 610);
    SelectByClick(Hw, 9, 610, 22);
    EXPECT_EQ(Press(Hw, K_KEY_ESCAPE), 610);
    // No further key is sent: the Escape is neither carried out nor dropped while button 9 stays
    // selected.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Step(Hw), 610); // held
    EXPECT_EQ(Press(Hw, K_KEY_RIGHT), 610);
    EXPECT_NE(Highlighted(22), 9);
    // The held Escape now takes effect by itself. No value was changed, so the program ends
    // directly without the store screen in between.
    EXPECT_EQ(Step(Hw), K_END_PROGRAM);
}

TEST_F(SingleSite, InTheForceModeTheScreenReadsTheForceGainAndShowsTheAlternateInputHelp) {
    const struct {
        int system;
        int mode;
        const char* topic;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, 9, "Corlan_2_Single_Site_Control_Force_Input_Settings_Screen"},
        {K_CTRL_SYSTEM_CORLAN_2, 8, "Corlan_2_Single_Site_Control_EMG_Input_Settings_Screen"},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, 9, "K9_Hand_Single_Site_Control_Alternate_Input_Settings_Screen"},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, 8, "K9_Hand_Single_Site_Control_EMG_Input_Settings_Screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        Use(c.system, K_HAND_WRIST_CONTROLLER, c.mode);
        ResetSingleSiteScreens();
        // Emptied for each case, so that the size of 1 below counts the help opened by this case's
        // F1 alone.
        helpOpened.clear();
        ASSERT_EQ(Enter(Hw), 610);
        EXPECT_EQ(Press(Hw, K_KEY_F1), 610);
        ASSERT_EQ(helpOpened.size(), 1u);
        // The same topic name is resolved for the case's own system, so the expected context
        // follows both the product and the control mode.
        EXPECT_EQ(helpOpened[0], HelpTopicContextOfSystem(c.system, c.topic));
        EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[0])), "Hand Settings");
    }
}

// The working copy is what the screen compares with to find unstored changes. Were it read afresh
// at the rebuild, the output gain raised before would look like the starting value, and Escape
// would end the program without offering to store it.
TEST_F(SingleSite, AKeyOnTheFirstFlagToggleRebuildsTheScreenAndTheChangeIsStillOfferedForStoring) {
    Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
    WristActive();
    GLBL_ControllerIsExternal = 1;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20040429u;
    ASSERT_EQ(Enter(Hw), 610);
    SelectByClick(Hw, 10, 610, 22);
    EXPECT_EQ(Press(Hw, K_KEY_PLUS), 610); // the output gain changes
    SelectByClick(Hw, 21, 610, 22);        // a click is Enter: built again, working copy kept
    EXPECT_EQ(Step(Hw), 610);
    // The selection is back on the first button, which shows that the build has run again since
    // the click on button 21.
    EXPECT_EQ(Highlighted(22), 0);
    storeTargets.clear();
    EXPECT_EQ(Press(Hw, K_KEY_ESCAPE), 610);
    EXPECT_EQ(Step(Hw), K_SCREEN_ID_SAVE_RECALL);
    ASSERT_FALSE(storeTargets.empty());
    EXPECT_EQ(storeTargets.back(), K_END_PROGRAM);
}

TEST_F(SingleSite, AValueKeyOnTheFirstFlagToggleSwitchesTheFlagAndRebuildsKeepingTheChanges) {
    Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
    WristActive();
    GLBL_ControllerIsExternal = 1;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20040429u;
    Hold(363, 0);
    ASSERT_EQ(Enter(Hw), 610);
    SelectByClick(Hw, 10, 610, 22);
    EXPECT_EQ(Press(Hw, K_KEY_PLUS), 610); // the output gain changes
    // Selected by keys and not with a click: a click also counts as Enter and would rebuild the
    // screen before the '+' key could reach the toggle.
    Select(Hw, 21, 610, 22);
    ASSERT_EQ(std::string(ButtonText(GLBL_BUTTONS[21])), "No");
    EXPECT_EQ(Press(Hw, K_KEY_PLUS), 610); // the toggle takes it and sends the first flag on
    // The toggle takes the key in the step above; these steps leave time for sending the flag and
    // for the rebuild that follows it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Step(Hw), 610);
    // The register goes from 0 to 1, which is the first flag set with the second still clear.
    EXPECT_EQ(Sim(363), 1);
    EXPECT_EQ(Highlighted(22), 0); // built again
    // The text was "No" before the key. After the rebuild the button shows the new state of the
    // register, not the text it was first built with.
    EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[21])), "Yes");
    storeTargets.clear();
    EXPECT_EQ(Press(Hw, K_KEY_ESCAPE), 610);
    EXPECT_EQ(Step(Hw), K_SCREEN_ID_SAVE_RECALL);
    ASSERT_FALSE(storeTargets.empty());
    EXPECT_EQ(storeTargets.back(), K_END_PROGRAM);
}

TEST_F(SingleSite, TheElbowMessageLinesFollowAutoCalibration) {
    const struct {
        int reg121;
        const char* first;
        const char* second;
    } cases[] = {
        {0x00, "Set Gain or Threshold by pressing +/- keys.",
         "Use the Gain setting to adjust elbow control."},
        {0x02, "To adjust Gain or Threshold, turn off auto-cal.", "Press Alt-A to trigger Auto-Cal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg121);
        Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8);
        Sim(121) = static_cast<unsigned char>(c.reg121);
        // The mirror is set as well, so the build sees the auto-calibration setting at once and
        // does not work with an older copy.
        RegisterMirror[121] = Sim(121);
        GLBL_ScreenCalls.ReadAutoCalStatus = [](int) { return 1; }; // not running
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(El), 10610);
        EXPECT_EQ(Step(El), 10610);
        // Selects the second text colour while auto-calibration is enabled. ShowsLine looks at the
        // picture itself, so a line with the right words in the wrong colour fails too.
        const int flag = c.reg121 ? 1 : 0;
        EXPECT_TRUE(ShowsLine(GLBL_BUTTONS[24], c.first, flag));
        EXPECT_TRUE(ShowsLine(GLBL_BUTTONS[25], c.second, flag));
    }
}

TEST_F(SingleSite, AnUnreadableControlModeAtAnElbowBuildNamesTheByteRegister) {
    struct CASE {
        int (*screen)();
        int mode;
        const char* text;
    };
    // The register in the message is written in hexadecimal: 082 is 8 * 16 + 2 = 130, the control
    // mode register made unreadable below.
    const CASE cases[] = {
        {Servo, 11, "(390) @082, Lost communications with the Elbow controller!"},
        {ElRate, 8, "(410) @082, Lost communications with the Elbow controller!"},
    };
    const auto saved = GLBL_ScreenCalls.ReadRegister;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, c.mode);
        ResetSingleSiteScreens();
        GLBL_ScreenCalls.ReadRegister = [](int address, int polls, int rounds, int cancel, int ref, int age,
                                           int pump) {
            // Only register 130 fails; other reads go through to the real function, so the screen
            // gets as far as the mode check and stops there and not earlier.
            return address == 130 ? -2 : ReadRegister(address, polls, rounds, cancel, ref, age, pump);
        };
        boxes.boxes.clear();
        // The steps are written out because Enter would turn the expected end of the program into
        // a test failure.
        int r = 0;
        for (int i = 0; i < 3 && r != K_END_PROGRAM; ++i)
            r = Step(c.screen);
        // Put back before the results are checked and before the next case, whose Use and build
        // need a readable register 130 to start from.
        GLBL_ScreenCalls.ReadRegister = saved;
        EXPECT_EQ(r, K_END_PROGRAM);
        EXPECT_EQ(TakeFatal(), std::string(c.text) + "\n"); // the fatal box ends its text with a line break
    }
}

TEST_F(SingleSite, OnTheElbowAnyKeyThatIsNotTakenPressesTheSelectedButton) {
    Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8);
    ASSERT_EQ(Enter(El), 10610);
    QueueKey(K_KEY_DOWN);
    ASSERT_EQ(Step(El), 10610);
    ASSERT_EQ(Highlighted(13), 1);
    helpOpened.clear();
    // F1 does two things on this screen: it opens the help and, as a key no widget has taken, also
    // presses the selected button. The press still returns the screen's own id, and the step after
    // the help leaves for the screen of button 1.
    EXPECT_EQ(Press(El, K_KEY_F1), 10610);
    EXPECT_EQ(helpOpened.size(), 1u);
    EXPECT_EQ(Step(El), 10060);
}

// ---------------------------------------------------------------------------------------------------------
// Rate switch screens (1010, 11010)

TEST_F(SingleSite, TheRateBoxFrameFollowsTheSwitchIndicationStepByStep) {
    Use(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 8);
    ASSERT_EQ(Enter(HwRate), 1010);
    // A framed box carries the mark added to its colour, so a value from K_BGB_FRAME_MARK upwards
    // means that the frame is on, whatever the colour below it.
    auto framed = [] { return GLBL_BGBS[0]->FrameNormColor >= K_BGB_FRAME_MARK; };
    // Puts the three registers into the controller and the mirror and runs exactly one step. The
    // countdown is measured in steps, so each call below uses up one of them.
    auto stepWith = [&](int reg120, int reg138, int reg121) {
        Sim(120) = static_cast<unsigned char>(reg120);
        Sim(138) = static_cast<unsigned char>(reg138);
        Sim(121) = static_cast<unsigned char>(reg121);
        RegisterMirror[120] = Sim(120);
        RegisterMirror[138] = Sim(138);
        RegisterMirror[121] = Sim(121);
        Step(HwRate);
        return framed();
    };
    EXPECT_FALSE(stepWith(0x00, 0, 0));
    // This step is the first of the ten and the loop below adds nine. The next step, with
    // unchanged registers, is the first without a frame.
    EXPECT_TRUE(stepWith(0x20, 0, 0)); // the switch: armed, 10 steps
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(stepWith(0x20, 0, 0)) << i;
    EXPECT_FALSE(stepWith(0x20, 0, 0)); // counted down; the motor selection is remembered
    EXPECT_FALSE(stepWith(0x20, 0, 0));
    // Bit 5 of register 120 has stayed set all along, so a level that merely persists does not arm
    // the frame again. The change of bit 4 in register 121 does.
    EXPECT_TRUE(stepWith(0x20, 0, 0x10));  // the motor selection changed: 10 more steps
    EXPECT_FALSE(stepWith(0x00, 0, 0x10)); // bit 5 clear: at once off
    EXPECT_TRUE(stepWith(0x04, 1, 0x10));  // above the threshold while asleep
    // Register 138 is back at 0 here. Bit 2 of register 120 alone keeps a frame that is already
    // on, though it took both to switch it on.
    EXPECT_TRUE(stepWith(0x04, 0, 0x10));  // kept while bit 2 stays
}

TEST_F(SingleSite, TheElbowSettingsButtonLeadsToTheSettingsOfTheControlMode) {
    // Modes 7 and 11 have settings screens of their own and use register 138 for the indicator;
    // the other three share screen 10610 and use register 120.
    const struct {
        int mode;
        int target;
        const char* flag;
        int reg;
    } cases[] = {{7, 11407, "Asleep", 138},
                 {8, 10610, "Relaxed", 120},
                 {9, 10610, "Relaxed", 120},
                 {11, 11411, "Asleep", 138},
                 {13, 10610, "Relaxed", 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, c.mode);
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(ElRate), 11010);
        EXPECT_EQ(GLBL_BUTTONS[0]->PressCode, c.target);
        EXPECT_EQ(std::string(ButtonText(GLBL_BUTTONS[0])), "Elbow Settings");
        // The indicator follows the register of the mode.
        Sim(c.reg) = static_cast<unsigned char>(Sim(c.reg) | 1);
        RegisterMirror[c.reg] = Sim(c.reg);
        for (int i = 0; i < 3; ++i)
            Step(ElRate);
        EXPECT_EQ(GLBL_BUTTONS[30]->BackColor, LogicalColor(10));
        // The bit is cleared again before the keys are sent, so the walk to the settings button
        // starts with the indicator's register back at rest.
        Sim(c.reg) = static_cast<unsigned char>(Sim(c.reg) & ~1);
        RegisterMirror[c.reg] = Sim(c.reg);
        // The number of presses is bounded, so a selection that never reaches button 0 ends in the
        // failed assertion below and not in an endless loop.
        for (int i = 0; i < 12 && Highlighted(10) != 0; ++i)
            Press(ElRate, K_KEY_DOWN);
        ASSERT_EQ(Highlighted(10), 0);
        EXPECT_EQ(Press(ElRate, K_KEY_ENTER), 11010);
        EXPECT_EQ(Step(ElRate), c.target);
    }
}

TEST_F(SingleSite, TheElbowRateScreenWalksItsTablesAndSkipsAHiddenAfterBrakingButton) {
    // With the button shown, Down goes from 6 to 9 and then to 7, so 9 sits between them although
    // its number is the highest. With it hidden, the same key leads from 6 straight to 7 and Up
    // leads back to 6.
    const struct {
        bool shown;
        int from, key, to;
    } cases[] = {
        {true, 6, K_KEY_DOWN, 9},  {true, 9, K_KEY_DOWN, 7},      {true, 7, K_KEY_UP, 9},
        {true, 7, K_KEY_LEFT, 9},  {true, 8, K_KEY_RIGHT, 0},     {true, 0, K_KEY_UP, 8},
        {true, 3, K_KEY_RIGHT, 7}, {true, 9, K_KEY_SHIFT_TAB, 6}, {false, 6, K_KEY_DOWN, 7},
        {false, 7, K_KEY_UP, 6},   {false, 7, K_KEY_LEFT, 8},     {false, 5, K_KEY_TAB, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8);
        // The other conditions for the button are met in every row, so this one alone decides
        // whether it shows.
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = c.shown ? 1 : 0;
        GLBL_ElbowOldLockScheme = 0;
        GLBL_HandDevCaps.SingleSiteControlModeType = 20090606u;
        Sim(184) = 0x02; // sequential/simultaneous
        FakeControllerSelection(true);
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(ElRate), 11010);
        // Checked before the walk, because the expected target depends on whether button 9 takes
        // part in it.
        ASSERT_EQ(GLBL_BUTTONS[9]->Visible, c.shown ? 1 : 0);
        // Walk to the start with Down and Up only where the table allows; here Tab from 1 on.
        for (int i = 0; i < 12 && Highlighted(10) != c.from; ++i)
            Press(ElRate, K_KEY_TAB);
        ASSERT_EQ(Highlighted(10), c.from);
        EXPECT_EQ(Press(ElRate, c.key), 11010);
        EXPECT_EQ(Highlighted(10), c.to);
    }
}

TEST_F(SingleSite, TheAfterBrakingButtonShowsOnlyWhenTheHandControllerAnswersOneAndTheElbowStaysActive) {
    // The middle row has a hand controller that answers with the bit clear, the last one a hand
    // controller that cannot be selected at all. Both must hide the button, and the failed
    // selection must not stop the screen.
    const struct {
        int seqOrSim;
        bool shown;
    } cases[] = {{1, true}, {0, false}, {-2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seqOrSim);
        Use(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8);
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = 1;
        GLBL_ElbowOldLockScheme = 0;
        GLBL_HandDevCaps.SingleSiteControlModeType = 20090606u;
        Sim(184) = static_cast<unsigned char>(c.seqOrSim == 1 ? 0x02 : 0);
        FakeControllerSelection(c.seqOrSim != -2);
        ResetSingleSiteScreens();
        ASSERT_EQ(Enter(ElRate), 11010);
        EXPECT_EQ(GLBL_BUTTONS[9]->Visible, c.shown ? 1 : 0);
        // Asking the hand controller makes it the active one, so the screen has to select the
        // elbow again afterwards. Without that, its next reads and writes would go to the wrong
        // controller. In the -2 row the elbow was never given up.
        EXPECT_EQ(GLBL_ActiveController, K_ELBOW_CONTROLLER);
    }
}

TEST_F(SingleSite, TheRateAndLockTimeStopAtTheirLimits) {
    // Start and expected values are in user units. The rows cover a step beyond the top (100 stays
    // 100), jumps to an end (5 to 0, 48 to 50) and a '-' at the lowest value (2 stays 2).
    const struct {
        int (*screen)();
        int system;
        int button;
        int reg;
        int start; // user units
        int key;
        int expected;
    } cases[] = {
        {HwRate, K_CTRL_SYSTEM_CORLAN_2, 7, 610, 100, 0x49E0, 100}, // PgUp at the top
        {HwRate, K_CTRL_SYSTEM_CORLAN_2, 7, 610, 5, 0x4FE0, 0},     // End
        {ElRate, K_CTRL_SYSTEM_OSTREL_ARM_3, 8, 123, 2, K_KEY_MINUS, 2},
        {ElRate, K_CTRL_SYSTEM_OSTREL_ARM_3, 8, 123, 48, 0x47E0, 50},
        {HwRate, K_CTRL_SYSTEM_VANTOR_ARM, 9, 105, 2, K_KEY_MINUS, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        const bool elbow = c.screen == ElRate;
        Use(c.system, elbow ? K_ELBOW_CONTROLLER : K_HAND_WRIST_CONTROLLER, 8);
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = 0;
        ResetSingleSiteScreens();
        const int own = elbow ? 11010 : 1010;
        ASSERT_EQ(Enter(c.screen), own);
        int start = 0;
        // Written through the scaled access, which converts from user units. The check below makes
        // sure that the register can hold the start value exactly; a rounded start would make the
        // expected result meaningless.
        ASSERT_EQ(AccessScaledRegister('C', &start, c.start, c.reg, 300, 5), 1);
        ASSERT_EQ(start, c.start);
        SelectByClick(c.screen, c.button, own, 10);
        EXPECT_EQ(Press(c.screen, c.key), own);
        // One more step after the key before the value is read back from the controller.
        Step(c.screen);
        int v = 0;
        ASSERT_EQ(AccessScaledRegister('R', &v, 0, c.reg, 300, 5), 1);
        EXPECT_EQ(v, c.expected);
    }
}

TEST_F(SingleSite, EscapeAfterAChangeOffersTheStoreWithTheProgramsEndAsItsReturn) {
    const struct {
        int (*screen)();
        int system;
        int controller;
        int own;
        int valueButton;
    } cases[] = {
        {HwRate, K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 1010, 7},
        {ElRate, K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 11010, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        // The run without a change is the counterpart: the same Escape must then end the program
        // directly and not offer to store.
        for (const bool change : {false, true}) {
            Use(c.system, c.controller, 8);
            Sim(610) = 100;
            ResetSingleSiteScreens();
            ASSERT_EQ(Enter(c.screen), c.own);
            if (change) {
                SelectByClick(c.screen, c.valueButton, c.own, 10);
                EXPECT_EQ(Press(c.screen, K_KEY_PLUS), c.own);
            }
            storeTargets.clear();
            EXPECT_EQ(Press(c.screen, K_KEY_ESCAPE), c.own);
            EXPECT_EQ(Step(c.screen), change ? K_SCREEN_ID_SAVE_RECALL : K_END_PROGRAM);
            if (change) {
                ASSERT_FALSE(storeTargets.empty());
                // The store screen is told to end the program afterwards, so the user's Escape
                // still takes effect once the values are stored.
                EXPECT_EQ(storeTargets.back(), K_END_PROGRAM);
            }
        }
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------
// The stored sets on the picture, in every combination of the gates. With KELVANE_SCREENSHOT_DIR set, each
// picture is also saved there.

TEST_F(SingleSite, TheShownButtonsLieOnThePictureApartWithTheirWholeTextInEveryGateCombination) {
    struct CASE {
        const char* name;
        int (*screen)();
        int system, controller, mode;
        uint32_t date;
        int reg363, modeSwitch, wrist, afterBraking;
        // Slots may be listed even when the gates of a case hide them; the loop below leaves out
        // what is not visible. One list per screen therefore serves all its firmware dates.
        std::vector<int> slots;                              // GLBL_BUTTONS entries the screen shows
        std::vector<std::pair<int, const char*>> otherTexts; // texts its buttons show later, by slot
    };
    // The sizes are the numbers of operating buttons of the four screens. Display fields sit in
    // higher slots and are added per case.
    std::vector<int> hw(22), el(13), servo(12), rate(10);
    for (int i = 0; i < 22; ++i)
        hw[size_t(i)] = i;
    for (int i = 0; i < 13; ++i)
        el[size_t(i)] = i;
    for (int i = 0; i < 12; ++i)
        servo[size_t(i)] = i;
    for (int i = 0; i < 10; ++i)
        rate[size_t(i)] = i;
    // Takes the vector by value, so the shared list stays as it is and each case gets its own
    // extended copy.
    auto with = [](std::vector<int> v, std::initializer_list<int> more) {
        v.insert(v.end(), more);
        return v;
    };
    const std::vector<CASE> cases = {
        {"610-20021212",
         Hw,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20021212u,
         0,
         0,
         1,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"610-20030114",
         Hw,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20030114u,
         0,
         0,
         1,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"610-20030311",
         Hw,
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_HAND_WRIST_CONTROLLER,
         9,
         20030311u,
         0,
         0,
         1,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"610-20040429",
         Hw,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20040429u,
         0,
         0,
         1,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"610-20040429-hand-only",
         Hw,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20040429u,
         0,
         0,
         0,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {21, "Yes"}}},
        {"610-20090606-254",
         Hw,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20090606u,
         254,
         1,
         1,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"610-20090606-255",
         Hw,
         K_CTRL_SYSTEM_VANTOR_ARM,
         K_HAND_WRIST_CONTROLLER,
         8,
         20090606u,
         255,
         0,
         0,
         0,
         with(hw, {28, 29, 30, 31}),
         {{31, "Auto-Cal (ON) "}, {20, "Yes"}, {21, "Yes"}, {19, "Yes"}}},
        {"10610",
         El,
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         8,
         20090606u,
         0,
         0,
         0,
         0,
         with(el, {24, 25}),
         {{24, "To adjust Gain or Threshold, turn off auto-cal."}}},
        {"11411",
         Servo,
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         11,
         20090606u,
         0,
         0,
         0,
         0,
         with(servo, {28, 29}),
         {{28, "To set EMG Gain and Home Threshold, turn off auto-cal."}}},
        {"1010",
         HwRate,
         K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         8,
         20090606u,
         0,
         0,
         0,
         0,
         with(rate, {20, 21, 30, 31}),
         {{6, "AutoSwitch to Hand-On"}}},
        {"1010-vantor",
         HwRate,
         K_CTRL_SYSTEM_VANTOR_ARM,
         K_HAND_WRIST_CONTROLLER,
         8,
         20090606u,
         0,
         0,
         0,
         0,
         with(rate, {20, 21, 30, 31}),
         {{6, "AutoSwitch to Hand-On"}}},
        {"11010",
         ElRate,
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         8,
         20090606u,
         0,
         0,
         0,
         1,
         with(rate, {12, 13, 30}),
         {{6, "On"}, {9, "On"}}},
        {"11010-mode-11",
         ElRate,
         K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         11,
         20090606u,
         0,
         0,
         0,
         0,
         with(rate, {12, 13, 30}),
         {{6, "On"}, {9, "On"}}},
    };
    // A null pointer when the variable is not set; the pictures are then checked but not saved.
    const char* folder = std::getenv("KELVANE_SCREENSHOT_DIR");
    // Every case remaps the background colour, so the colour state is kept here and put back after
    // the last one.
    const auto savedColorIdx = GLBL_ColorIdx;
    const auto savedPaletteMap = GLBL_PaletteMap;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Each controller's screens on its own background.
        RemapBackgroundColor(c.controller == K_ELBOW_CONTROLLER ? 6 : 3);
        Use(c.system, c.controller, c.mode);
        if (c.wrist) WristActive();
        GLBL_ControllerIsExternal = 1;
        GLBL_CL2CanDoCtrlModeSwitch = c.modeSwitch;
        GLBL_HandDevCaps.SingleSiteControlModeType = c.date;
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = c.afterBraking;
        GLBL_ElbowOldLockScheme = 0;
        Sim(363) = static_cast<unsigned char>(c.reg363);
        Sim(184) = 0x02;
        FakeControllerSelection(true);
        ResetSingleSiteScreens();
        ASSERT_GT(Enter(c.screen), 0);
        // Further steps after the first running one, so that the widgets have put their texts and
        // values on the picture before it is saved and measured.
        for (int i = 0; i < 5; ++i)
            Step(c.screen);
        if (folder) MainPicture().save(QString::fromStdString(std::string(folder) + "/" + c.name + ".png"));
        std::vector<const BUTTON*> shown;
        std::vector<int> shownSlots;
        for (int i : c.slots)
            if (GLBL_BUTTONS[i]->Visible) {
                shown.push_back(GLBL_BUTTONS[i]);
                // Runs in parallel with the list of buttons: entry k of both belongs to the same
                // button, which is how the later texts are matched to it.
                shownSlots.push_back(i);
            }
        for (size_t k = 0; k < shown.size(); ++k) {
            const BUTTON* b = shown[k];
            SCOPED_TRACE(ButtonText(b));
            ExpectInsidePicture(b);
            // Needed before the widths below are taken, since each button may have its own font
            // and size.
            ImgSetFont(b->btext_font, b->btext_size);
            std::vector<std::string> texts = {ButtonText(b)};
            for (const auto& [slot, t] : c.otherTexts)
                if (slot == shownSlots[k]) texts.push_back(t);
            // A framed button of shape 1 loses room to its frame on both sides and to a margin of
            // 4. A text 100 wide with a frame of 3 needs 100 + 6 + 4 = 110. Texts without such a
            // frame may use the full width.
            for (const std::string& t : texts)
                if (b->FrameWidth > 0 && b->Shape == 1)
                    EXPECT_LE(ImgTextWidth(t.c_str()) + 2 * b->FrameWidth + 4, b->LRwide) << t;
                else
                    EXPECT_LE(ImgTextWidth(t.c_str()), b->LRwide) << t;
        }
        // The shown buttons of a case are compared together. Hidden ones were left out above, so
        // buttons that never show at the same time may share a place.
        ExpectApart(shown);
    }
    GLBL_ColorIdx = savedColorIdx;
    GLBL_PaletteMap = savedPaletteMap;
}

} // namespace
