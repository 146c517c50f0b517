// The sleep timer screens over the simulated controller: a reference set of another controller sends
// every settings screen here to the calibration first, the value buttons step by their own steps, the
// switching controller shows the wrist's time only, the elbow screen moves by its fixed tables, the notes
// leave the help line whole, and a broken objects file stops the program.
#include "screens/HandSleepScreensFixture.h"

#include "link/CSRC_RegModel.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_HelpTopics.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <regex>

namespace {

// The low byte, 0x2B, is ASCII '+'; the screens take it as a key code beside the K_KEY_ constants.
constexpr int K_PLUS = 0x0D2B;

class SleepTimers : public HandSleepScreensTest {
protected:
    // The controller is chosen before the mode is set, the same order the table-driven tests below
    // follow.
    void UseElbowInMode(int mode) {
        UseElbow();
        SetMode(mode);
    }
};

// The elbow row has to stay last: UseElbow is not undone inside the loop, so a hand or wrist
// screen placed after it would run with the elbow active.
TEST_F(SleepTimers, AReferenceSetOfAnotherControllerSendsEverySettingsScreenToTheCalibrationFirst) {
    const struct {
        int (*screen)();
        int id;
        bool elbow;
    } screens[] = {
        {Tactra, K_SCREEN_ID_TACTRA, false},
        {Clasmo, K_SCREEN_ID_CLASMO, false},
        {Sleep, K_SCREEN_ID_SLEEP_TIMER, false},
        {ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER, true},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.id);
        if (s.elbow) UseElbow();
        SetMode(8);
        // Picks whichever of the two controllers is not active, so the reference set is foreign in
        // the hand rows and in the elbow row alike.
        GLBL_RefNodeCfgSet->ControllerContext =
            GLBL_ActiveController == K_ELBOW_CONTROLLER ? K_HAND_WRIST_CONTROLLER : K_ELBOW_CONTROLLER;
        // The list outlives a row. Without the clear, an entry from an earlier screen would
        // satisfy the check that the calibration was given a target.
        autoCalTargets.clear();
        EXPECT_EQ(Step(s.screen), s.id); // the re-read
        EXPECT_EQ(Step(s.screen), K_SCREEN_ID_AUTOCAL);
        ASSERT_FALSE(autoCalTargets.empty());
        EXPECT_EQ(autoCalTargets.back(), s.id); // it comes back here
        // Once the reference set belongs here, the screen builds and runs.
        OwnReferenceSet();
        EXPECT_EQ(BuildAndRun(s.screen, s.id), s.id);
    }
}

// A button changes one register, and the same key moves different registers by different amounts:
// Page Up adds 3 to register 125 but a tenth of the maximum to register 117.
TEST_F(SleepTimers, ElbowValueButtonsStepByTheirOwnSteps) {
    UseElbowInMode(8);
    Sim(117) = 100; // 2.00 s, 20 user units
    Sim(125) = 5;
    Quiet();
    // The expected steps for register 117 come from its own user maximum by integer division. With
    // a maximum of 104 they would be 10 for Page Up, 20 for Home and -20 for End.
    const int sleepMax = RegAttrOf(117).userMax;
    const struct {
        int button, key, reg, step;
    } cases[] = {
        {7, K_KEY_PAGE_UP, 125, 3},
        {7, K_KEY_PAGE_DOWN, 125, -3},
        {7, K_PLUS, 125, 1},
        {6, K_KEY_PAGE_UP, 117, sleepMax / 10},
        {6, K_KEY_HOME, 117, sleepMax / 5},
        {6, K_KEY_END, 117, -sleepMax / 5},
    };
    ASSERT_EQ(BuildAndRun(ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    // The rows share one running screen, so values carry over. Register 125 goes up 3, down 3,
    // then up 1; register 117 climbs from 20 by a tenth and a fifth of its maximum before End
    // takes the fifth back. The starting values must leave room for that, because a value stopped
    // at a limit would not move by the full step.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.key));
        Select(ElbowSleep, c.button, K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        // Read after Select, so that only the queued key can account for the difference.
        const int before = UserValue(c.reg);
        QueueKey(c.key);
        ASSERT_EQ(Step(ElbowSleep), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        EXPECT_EQ(UserValue(c.reg), before + c.step);
    }
}

// The input-sum display reloads the freeswing level's value field after the screen drew its buttons; the
// field must still show the level the controller holds, in every mode the screen serves.
TEST_F(SleepTimers, TheElbowScreenShowsTheFreeswingLevelInItsField) {
    for (const int mode : {7, 8, 11}) {
        SCOPED_TRACE(mode);
        UseElbowInMode(mode);
        Sim(125) = 5;
        Quiet();
        ResetSleepTimerScreens();
        ASSERT_EQ(BuildAndRun(ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        // Further passes through the running screen give the input-sum display time to reload the
        // field after the first drawing.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(Step(ElbowSleep), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        const BUTTON* field = GLBL_BUTTONS[8];
        // A negative X means no text position was set, and the comparison box below would then lie
        // in the wrong place.
        ASSERT_GE(field->btext_X, 0) << "the field does not know where its value goes";
        // The level as the field's font draws it, against what the picture holds there.
        QImage& picture = MainPicture();
        // The expected text is drawn into the same picture the screen uses, so the screen's own
        // result has to be copied first.
        const QImage shown = picture.copy();
        // The font must be set before the box is measured, since the text width and height depend
        // on it.
        ImgSetFont(field->btext_font, field->btext_size);
        // Text positions are relative to the drawing origin, while QImage counts from its own
        // corner. With an origin of (10, 20), text at (100, 50) is looked up at (110, 70).
        const QRect box(field->btext_X + GLBL_DrawOrigin.x, field->btext_Y + GLBL_DrawOrigin.y,
                        ImgTextWidth("05.00"), ImgTextHeight("05.00"));
        ImgSetTextColors(field->btext_color, field->BackColor);
        ImgOutTextXY(field->btext_X, field->btext_Y, "05.00");
        const bool same = picture.copy(box) == shown.copy(box);
        // Puts the screen's own picture back before the result is judged, so the next mode does
        // not start from the test's drawing.
        picture = shown;
        EXPECT_TRUE(same) << "the field does not show 05.00";
    }
}

TEST_F(SleepTimers, ElbowNavigationFollowsItsFixedTables) {
    UseElbowInMode(8);
    ASSERT_EQ(BuildAndRun(ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    EXPECT_EQ(Highlighted(10), 2); // the first highlighted button
    // The moves are not plain steps by one: Right from 3 jumps to 6, while Down from 5 also
    // reaches 6. Tab from 7 and Left from 0 wrap around, so the highlight stays within 0 to 7 in
    // these rows.
    const struct {
        int key, from, to;
    } moves[] = {
        {K_KEY_TAB, 2, 3},  {K_KEY_TAB, 7, 0},       {K_KEY_LEFT, 6, 5},  {K_KEY_LEFT, 7, 6},
        {K_KEY_LEFT, 0, 7}, {K_KEY_SHIFT_TAB, 0, 7}, {K_KEY_RIGHT, 7, 0}, {K_KEY_RIGHT, 3, 6},
        {K_KEY_UP, 4, 3},   {K_KEY_DOWN, 5, 6},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.key) + " from " + std::to_string(m.from));
        // Placing the highlight anew keeps a row independent of where the previous move ended.
        Select(ElbowSleep, m.from, K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        QueueKey(m.key);
        ASSERT_EQ(Step(ElbowSleep), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
        EXPECT_EQ(Highlighted(10), m.to);
    }
}

struct ELBOW_MODE_CASE {
    int mode, target;
};
// WithParamInterface is added instead of deriving from TestWithParam, because SleepTimers already
// brings in the googletest Test base and a second one would be ambiguous.
class ElbowSleepByMode : public SleepTimers, public ::testing::WithParamInterface<ELBOW_MODE_CASE> {};

TEST_P(ElbowSleepByMode, TheSettingsButtonLeadsToTheModesSettingsScreen) {
    UseElbowInMode(GetParam().mode);
    ASSERT_EQ(BuildAndRun(ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), "Elbow Settings");
    Select(ElbowSleep, 0, K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    // No value was changed, so the button's target is expected directly, without the store screen
    // in between.
    EXPECT_EQ(PressAndLeave(ElbowSleep, K_KEY_ENTER, K_SCREEN_ID_ELBOW_SLEEP_TIMER), GetParam().target);
}

// Modes 8, 9 and 13 share one settings screen; 7 and 11 have their own.
INSTANTIATE_TEST_SUITE_P(SingleSiteModes, ElbowSleepByMode,
                         ::testing::Values(ELBOW_MODE_CASE{7, 11407}, ELBOW_MODE_CASE{8, 10610},
                                           ELBOW_MODE_CASE{9, 10610}, ELBOW_MODE_CASE{11, 11411},
                                           ELBOW_MODE_CASE{13, 10610}));

// The help line's pixels in its band of the picture.
int HelpLinePixels() {
    const QImage& picture = MainPicture();
    const QRgb help = QColor(Qt::white).rgb();
    int n = 0;
    // The band is 160 by 25 pixels and starts 5 above the help text, which is drawn at (480, 460).
    // The origin is added because the pixels are read from the picture directly.
    const int left = GLBL_DrawOrigin.x + 480, top = GLBL_DrawOrigin.y + 455;
    // The loops also stop at the picture's edges, since reading a QImage pixel outside them is
    // invalid.
    for (int y = top; y < top + 25 && y < picture.height(); ++y)
        for (int x = left; x < left + 160 && x < picture.width(); ++x)
            n += picture.pixel(x, y) == help;
    return n;
}

// The help line is drawn before the screen's own texts, which would blank any part of it they run into.
TEST_F(SleepTimers, TheNotesLeaveTheHelpLineWhole) {
    // The help line is first drawn alone on a cleared picture. Its count of white pixels is the
    // reference: a screen text that blanks part of the line lowers the count, and white text
    // straying into the band raises it.
    ImgClearDevice();
    ImgSetFont(2, 7);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    ImgOutTextXY(480, 460, "Press F1 for help.");
    const int whole = HelpLinePixels();
    // A reference of zero would let a screen with no help line pass.
    ASSERT_GT(whole, 0);
    const struct {
        int (*screen)();
        int id;
        bool elbow;
    } screens[] = {{Sleep, K_SCREEN_ID_SLEEP_TIMER, false},
                   {ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER, true}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.id);
        if (s.elbow) UseElbow();
        SetMode(8);
        ASSERT_EQ(BuildAndRun(s.screen, s.id), s.id);
        EXPECT_EQ(HelpLinePixels(), whole);
    }
}

TEST_F(SleepTimers, ASwitchingControllerShowsTheWristSleepTimeOnly) {
    // Buttons 6 and 8 belong to the hand's time, 7 and 9 to the wrist's; exactly one pair is
    // visible in either row.
    const struct {
        int switching;
        const char* settings;
        int handShown, wristShown;
    } cases[] = {{1, "Wrist Settings", 0, 1}, {0, "Hand Settings", 1, 0}};
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switching);
        GLBL_CL2CanDoCtrlModeSwitch = c.switching;
        // The switching flag differs between rows, so the screen is reset before it is built
        // again.
        ResetSleepTimerScreens();
        SetMode(8);
        ASSERT_EQ(BuildAndRun(Sleep, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SLEEP_TIMER);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), c.settings);
        EXPECT_EQ(GLBL_BUTTONS[6]->Visible, c.handShown);
        EXPECT_EQ(GLBL_BUTTONS[8]->Visible, c.handShown);
        EXPECT_EQ(GLBL_BUTTONS[7]->Visible, c.wristShown);
        EXPECT_EQ(GLBL_BUTTONS[9]->Visible, c.wristShown);
        EXPECT_EQ(Highlighted(10), 2);
    }
}

TEST_F(SleepTimers, HandSleepTimeStepsAndLeavingAfterAChangeOffersTheStoreFirst) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u; // the hand's time in register 125
    SetMode(8);
    Sim(125) = 100;
    Quiet();
    ASSERT_EQ(BuildAndRun(Sleep, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SLEEP_TIMER);
    // Taken while the screen is up, because it is compared twice: as the direct result of leaving,
    // and later as the target handed to the store screen.
    const int mainMenu = GLBL_BUTTONS[2]->PressCode;
    // Unchanged: the press code straight away.
    EXPECT_EQ(PressAndLeave(Sleep, K_KEY_ENTER, K_SCREEN_ID_SLEEP_TIMER), mainMenu);

    ASSERT_EQ(BuildAndRun(Sleep, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SLEEP_TIMER);
    Select(Sleep, 6, K_SCREEN_ID_SLEEP_TIMER);
    // The steps add up to -4 (1 + 5 - 10), so the value really differs from where it started when
    // the screen is left.
    const struct { int key, step; } steps[] = {{K_PLUS, 1}, {K_KEY_PAGE_UP, 5}, {K_KEY_END, -10}};
    for (const auto& s : steps) {
        const int before = UserValue(125);
        QueueKey(s.key);
        ASSERT_EQ(Step(Sleep), K_SCREEN_ID_SLEEP_TIMER);
        EXPECT_EQ(UserValue(125), before + s.step);
    }
    Select(Sleep, 2, K_SCREEN_ID_SLEEP_TIMER);
    // Emptied so that the size check counts this one leave only.
    saveRecallTargets.clear();
    EXPECT_EQ(PressAndLeave(Sleep, K_KEY_ENTER, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SAVE_RECALL);
    ASSERT_EQ(saveRecallTargets.size(), 1u);
    EXPECT_EQ(saveRecallTargets[0], mainMenu);
}

TEST_F(SleepTimers, OlderFirmwareKeepsTheHandSleepTimeInTheRelaxDelay) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20030101u;
    SetMode(8);
    // Both registers start equal, so a step that went to the wrong one would show up in the checks
    // at the end.
    Sim(117) = 50;
    Sim(125) = 50;
    Quiet();
    ASSERT_EQ(BuildAndRun(Sleep, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SLEEP_TIMER);
    Select(Sleep, 6, K_SCREEN_ID_SLEEP_TIMER);
    const int before = UserValue(117);
    QueueKey(K_KEY_PAGE_UP);
    ASSERT_EQ(Step(Sleep), K_SCREEN_ID_SLEEP_TIMER);
    EXPECT_EQ(UserValue(117), before + 5);
    // Compared as the raw register value, since nothing at all may have been written here.
    EXPECT_EQ(Sim(125), 50);
}

TEST_F(SleepTimers, SGoesToTheSaveButtonAndF1OpensTheTopicOfTheSystemOrMode) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    SetMode(8);
    ASSERT_EQ(BuildAndRun(Sleep, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SLEEP_TIMER);
    QueueKey(K_KEY_F1);
    ASSERT_EQ(Step(Sleep), K_SCREEN_ID_SLEEP_TIMER);
    ASSERT_EQ(helpOpened.size(), 1u);
    EXPECT_EQ(helpOpened[0],
              HelpTopicContextOfSystem(K_CTRL_SYSTEM_CORLAN_2, "Corlan_2_Single_Site_Control_Sleep_Timer"));
    // 's' takes the highlight to "Save Settings" and presses it: the store screen, which comes back here.
    EXPECT_EQ(PressAndLeave(Sleep, 0x1F73, K_SCREEN_ID_SLEEP_TIMER), K_SCREEN_ID_SAVE_RECALL);
    // After leaving through the save button no button is highlighted, which Highlighted reports as
    // -1.
    EXPECT_EQ(Highlighted(10), -1);

    UseElbowInMode(7);
    ASSERT_EQ(BuildAndRun(ElbowSleep, K_SCREEN_ID_ELBOW_SLEEP_TIMER), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    QueueKey(K_KEY_F1);
    ASSERT_EQ(Step(ElbowSleep), K_SCREEN_ID_ELBOW_SLEEP_TIMER);
    // The list is not cleared between the two halves, so the elbow's topic is the second entry.
    ASSERT_EQ(helpOpened.size(), 2u);
    EXPECT_EQ(helpOpened[1],
              HelpTopicContextOfSystem(K_CTRL_SYSTEM_OSTREL_ARM_3,
                                       "K9_Elbow_Single_Site_Control_Alternate_Input_Sleep_Timer"));
}

TEST_F(SleepTimers, FewerThanTenStoredButtonsStopTheProgram) {
    std::string objects = Slurp(Path("OBJECTS.STG"));
    // Renaming the entry numbered 009 leaves the file readable but one button short of ten.
    objects = std::regex_replace(objects, std::regex("SnglChanSleepTimerCtrl_009~BUTTON"),
                                 "SnglChanSleepTimerCtrl_X09~BUTTON");
    // The altered file must be in place before the first Step; the error then surfaces on the
    // second.
    Spill(Path("OBJECTS.STG"), objects);
    EXPECT_EQ(Step(Sleep), K_SCREEN_ID_SLEEP_TIMER);
    EXPECT_EQ(Step(Sleep), K_END_PROGRAM);
    // rfind with position 0 tests only whether the message begins with this text, so whatever
    // follows is left open.
    EXPECT_EQ(TakeFatal().rfind("Error in objects configuration file!", 0), 0u);
}

} // namespace
