// The grip force sensor and automatic grasp screens over the simulated controller: the value buttons step
// their registers by their own steps from the value last read, the option buttons toggle the sensor's
// option bits, and leaving after a change offers the store-and-recall screen first.
#include "screens/HandSleepScreensFixture.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_ProtocolGuard.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screens/CSRC_StoreRecallScreens.h"

#include <gtest/gtest.h>

namespace {

constexpr int K_PLUS = 0x0D2B, K_MINUS = 0x0C2D;

class HandFeatures : public HandSleepScreensTest {
protected:
    void SetUp() override {
        HandSleepScreensTest::SetUp();
        // Grip settings well inside their ranges, so that steps both ways show.
        for (const int reg : {1264, 1266, 1270, 1272, 1274, 1280, 1282, 1284})
            SetWord(reg, 400);
        Quiet();
    }

    // Both screens, each with its id.
    struct SCREEN_AND_ID {
        int (*screen)();
        int id;
    };
    static constexpr SCREEN_AND_ID K_BOTH_SCREENS[] = {{Tactra, K_SCREEN_ID_TACTRA},
                                                       {Clasmo, K_SCREEN_ID_CLASMO}};
};

TEST_F(HandFeatures, TactraValueButtonsStepTheirRegistersFromTheLastValueRead) {
    const struct {
        int button, key, reg, step;
    } cases[] = {
        {4, K_KEY_PAGE_UP, 1266, 20}, {5, K_KEY_PAGE_DOWN, 1270, -10},
        {3, K_KEY_HOME, 1264, 25},    {6, K_KEY_END, 1272, -25},
        {7, K_PLUS, 1274, 1},         {7, K_MINUS, 1274, -1},
        {6, K_KEY_PAGE_UP, 1272, 10}, {3, K_KEY_PAGE_DOWN, 1264, -20},
    };
    ASSERT_EQ(BuildAndRun(Tactra, K_SCREEN_ID_TACTRA), K_SCREEN_ID_TACTRA);
    GLBL_WaitForPacket = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        Select(Tactra, c.button, K_SCREEN_ID_TACTRA);
        const int before = UserValue(c.reg);
        QueueKey(c.key);
        ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
        EXPECT_EQ(UserValue(c.reg), before + c.step);
        EXPECT_EQ(GLBL_WaitForPacket, 1);
    }
}

TEST_F(HandFeatures, StepKeysOffTheValueButtonsChangeNothingAndF1DoesNothing) {
    for (const auto& [screen, id] : K_BOTH_SCREENS) {
        SCOPED_TRACE(id);
        ASSERT_EQ(BuildAndRun(screen, id), id);
        Select(screen, 0, id);
        GLBL_SimNode.command = 0;
        for (const int key : {K_KEY_PAGE_UP, K_PLUS, K_KEY_HOME, K_KEY_F1}) {
            QueueKey(key);
            EXPECT_EQ(Step(screen), id);
            EXPECT_EQ(Step(screen), id); // nothing to leave for either
        }
        EXPECT_TRUE(helpOpened.empty());
        for (const int reg : {1264, 1266, 1270, 1280, 1282, 1284})
            EXPECT_EQ(Word(reg), 400);
    }
}

TEST_F(HandFeatures, TactraOptionButtonsToggleTheirBitsWithTheGuardedOptionCommand) {
    const struct { int button, letter, bit; } cases[] = {{8, 'B', 0}, {9, 'P', 1}, {10, 'E', 2}};
    Sim(K_TACTRA_OPTIONS_REG) = 0;
    Quiet();
    ASSERT_EQ(BuildAndRun(Tactra, K_SCREEN_ID_TACTRA), K_SCREEN_ID_TACTRA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Select(Tactra, c.button, K_SCREEN_ID_TACTRA);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[c.button]), "OFF");
        QueueKey(K_KEY_ENTER);
        ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
        EXPECT_EQ(LastCommand(), K_CMD_EXTENDED);
        const int expected[6] = {'P', 'E', c.letter, 'T', 0, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(LastData(i), expected[i]) << i;
        EXPECT_EQ((Sim(K_TACTRA_OPTIONS_REG) >> c.bit) & 1, 1);
        ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[c.button]), "ON");
    }
}

TEST_F(HandFeatures, AClickOnTheSelectedButtonPressesItAndOnAValueButtonStepsIt) {
    const auto clickSelected = [](int index, int button) {
        const BUTTON* b = GLBL_BUTTONS[index];
        Click(button, b->TLXploc + b->LRwide / 2, b->TLYploc + b->TBhigh / 2);
    };
    Sim(K_TACTRA_OPTIONS_REG) = 0;
    Quiet();
    ASSERT_EQ(BuildAndRun(Tactra, K_SCREEN_ID_TACTRA), K_SCREEN_ID_TACTRA);
    // A value: a left click adds its small step, a right click takes it away.
    Select(Tactra, 7, K_SCREEN_ID_TACTRA);
    const int before = UserValue(1274);
    clickSelected(7, K_MOUSE_LEFT);
    ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
    EXPECT_EQ(UserValue(1274), before + 1);
    clickSelected(7, K_MOUSE_RIGHT);
    ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
    EXPECT_EQ(UserValue(1274), before);
    // An option button: the click switches its bit.
    Select(Tactra, 8, K_SCREEN_ID_TACTRA);
    clickSelected(8, K_MOUSE_LEFT);
    ASSERT_EQ(Step(Tactra), K_SCREEN_ID_TACTRA);
    EXPECT_EQ(Sim(K_TACTRA_OPTIONS_REG) & 1, 1);
    // A button that leads elsewhere: the click leaves.
    Select(Tactra, 0, K_SCREEN_ID_TACTRA);
    const int pressCode = GLBL_BUTTONS[0]->PressCode;
    clickSelected(0, K_MOUSE_LEFT);
    int r = K_SCREEN_ID_TACTRA;
    for (int i = 0; i < 4 && r == K_SCREEN_ID_TACTRA; ++i)
        r = Step(Tactra);
    EXPECT_EQ(r, pressCode);
}

TEST_F(HandFeatures, LeavingClasmoAfterAChangeOffersTheStoreFirst) {
    ASSERT_EQ(BuildAndRun(Clasmo, K_SCREEN_ID_CLASMO), K_SCREEN_ID_CLASMO);
    const int pressCode = GLBL_BUTTONS[0]->PressCode;
    EXPECT_EQ(PressAndLeave(Clasmo, K_KEY_ENTER, K_SCREEN_ID_CLASMO), pressCode);
    EXPECT_TRUE(saveRecallTargets.empty() || saveRecallTargets.back() == K_SCREEN_ID_CLASMO);

    ASSERT_EQ(BuildAndRun(Clasmo, K_SCREEN_ID_CLASMO), K_SCREEN_ID_CLASMO);
    Select(Clasmo, 3, K_SCREEN_ID_CLASMO); // the input gain
    QueueKey(K_PLUS);
    ASSERT_EQ(Step(Clasmo), K_SCREEN_ID_CLASMO);
    Select(Clasmo, 0, K_SCREEN_ID_CLASMO);
    saveRecallTargets.clear();
    EXPECT_EQ(PressAndLeave(Clasmo, K_KEY_ENTER, K_SCREEN_ID_CLASMO), K_SCREEN_ID_SAVE_RECALL);
    ASSERT_EQ(saveRecallTargets.size(), 1u);
    EXPECT_EQ(saveRecallTargets[0], pressCode);
}

TEST_F(HandFeatures, ACalibrationThatOnlyTheControllerKnowsOfYetSendsTheUserToItsScreen) {
    for (const auto& [screen, id] : K_BOTH_SCREENS) {
        SCOPED_TRACE(id);
        ASSERT_EQ(BuildAndRun(screen, id), id);
        // The hand switch has started a calibration; the mirror has not heard of it yet.
        GLBL_ScreenCalls.ReadAutoCalStatus = [](int freshness) { return freshness == K_FRESH_READ ? 0 : 1; };
        EXPECT_EQ(Step(screen), K_SCREEN_ID_AUTOCAL);
        GLBL_ScreenCalls.ReadAutoCalStatus = ReadAutoCalStatus;
    }
}

// The automatic-grasp screen is offered in every mode, also where the grip force sensor is not in use
// (single-channel EMG here): a gain raised there is one the store screen marks and offers to save.
TEST_F(HandFeatures, AClasmoChangeInASingleChannelModeIsOfferedForSaving) {
    SetMode(8);
    Sim(130) &= static_cast<unsigned char>(~0x10); // no grip force sensor in use
    int reload = K_NAMETBL_RELOAD_FROM_MODE;
    ASSERT_NE(NameTbl_NodeCfgRegs(&reload, nullptr), nullptr);
    ASSERT_EQ(BuildAndRun(Clasmo, K_SCREEN_ID_CLASMO), K_SCREEN_ID_CLASMO);
    const int pressCode = GLBL_BUTTONS[0]->PressCode;
    Select(Clasmo, 3, K_SCREEN_ID_CLASMO); // the input gain
    const int before = Word(1280);
    QueueKey(K_PLUS);
    ASSERT_EQ(Step(Clasmo), K_SCREEN_ID_CLASMO);
    ASSERT_GT(Word(1280), before);
    Select(Clasmo, 0, K_SCREEN_ID_CLASMO);
    ASSERT_EQ(PressAndLeave(Clasmo, K_KEY_ENTER, K_SCREEN_ID_CLASMO), K_SCREEN_ID_SAVE_RECALL);

    ResetStoreRecallScreens();
    ASSERT_EQ(Scrn_SaveRecallSettings(pressCode), K_END_PROGRAM);
    for (int i = 0; i < 6 && std::string(ButtonText(RememberScreen1Buttons()[1])).empty(); ++i)
        ASSERT_EQ(Step([] { return Scrn_SaveRecallSettings(K_SCRN_RUN_STEP); }), K_SCREEN_ID_SAVE_RECALL);
    EXPECT_TRUE(RememberScreen1Buttons()[0]->Visible) << "SAVE is offered";
    EXPECT_STREQ(ButtonText(RememberScreen1Buttons()[1]), "PROCEED without saving~adjusted settings");
    ResetStoreRecallScreens();
}

TEST_F(HandFeatures, TheDemoControllerHoldsTheGripSettingsAndForces) {
    SimNodeResetState();
    SimNodePower(K_SIM_START);
    const struct {
        int reg, raw;
    } factory[] = {{1264, 100}, {1266, 40},  {1270, 80},  {1272, 120},
                   {1274, 200}, {1280, 100}, {1282, 300}, {1284, 300}};
    for (const auto& f : factory)
        EXPECT_EQ(Word(f.reg), f.raw) << f.reg;
    // Input A above its threshold closes the hand: both forces rise.
    SetMode(6);
    Sim(606) = 16;
    Sim(608) = 10;
    int most = 0, mostGrasp = 0;
    for (int i = 0; i < 200; ++i) {
        clock.Advance(50);
        SimNodeTick(K_SIM_TICK_STEP);
        most = std::max(most, Word(1268));
        mostGrasp = std::max(mostGrasp, int(Sim(1288)));
    }
    EXPECT_GT(most, 0);
    EXPECT_GT(mostGrasp, 0);
}

} // namespace
