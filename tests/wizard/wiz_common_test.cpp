// The wizard's common module: the click debounce on the program clock, the texts the pages and the summary
// are built from, the step captions, the wizard flags, the jump to and back from the summary, and the
// radio-handler pattern with its Qt points (the group's own click, a click on the checked button, labels).
#include "wizard/CSRC_WizCommon.h"

#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_Scheduler.h"
#include "support/FakeClock.h"
#include "support/MsgBoxRecorder.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/WizUserInput.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The clock member is built before SetUp runs, so the restart in SetUp already stamps fake time
// and each test begins with zero time elapsed.
class WizDebounce : public ::testing::Test {
protected:
    void SetUp() override { WizClickDebounce(K_WIZCLICK_RESTART); }
    // Time passes, and the timer's tick tells the debounce.
    void Pass(uint32_t ms) {
        // The clock moves first and the tick follows, so the tick works out the elapsed time from
        // the new reading.
        clock.Advance(ms);
        WizClickDebounce(K_WIZCLICK_TICK);
    }
    FakeClockScope clock;
};

// The stamp is the moment the wait is counted from. A refusal returns 0 and moves the stamp to
// now; an accepted click returns the threshold it was given and leaves the stamp alone.
TEST_F(WizDebounce, AClickIsRefusedUntil250MsAfterThePageAppearedAndARefusalStartsTheWaitAgain) {
    Pass(100);
    EXPECT_EQ(WizClickDebounce(250), 0) << "at 100 ms";
    EXPECT_EQ(WizClickDebounce(K_WIZCLICK_TICK), 0) << "the refusal restarted the stamp";
    // By now 349 ms have passed since SetUp, more than the 250 asked for. The click is refused
    // only because the refusal at 100 ms moved the stamp, which leaves 249.
    Pass(249);
    EXPECT_EQ(WizClickDebounce(250), 0) << "249 ms after the refused click";
    // The refusal just above restarted the wait once more, so this is exactly 250 ms and shows
    // that the limit itself is accepted.
    Pass(250);
    EXPECT_EQ(WizClickDebounce(250), 250);
    EXPECT_EQ(WizClickDebounce(250), 250) << "an accepted click does not restart the stamp";
    Pass(5);
    EXPECT_EQ(WizClickDebounce(250), 250);
}

TEST_F(WizDebounce, TheElapsedTimeFollowsTheTicksAndOtherCodesOnlyReportIt) {
    // The rows are one sequence over shared state, not separate cases, so their order matters. An
    // accepted 250 returns 250 rather than the 300 elapsed, and the unknown code after it reports
    // that same 250. The next tick gives 340, which is 300 + 40, so the accepted click did not
    // move the stamp. Asking for 400 then fails, and the value stays 0 from there on.
    const struct {
        uint32_t advance;
        int code;
        int result;
    } steps[] = {
        {300, K_WIZCLICK_TICK, 300}, {0, -1, 300}, {0, 250, 250}, {0, -7777, 250},
        {40, K_WIZCLICK_TICK, 340},  {0, 400, 0},  {0, -1, 0},    {0, K_WIZCLICK_RESTART, 0},
    };
    for (const auto& s : steps) {
        clock.Advance(s.advance);
        EXPECT_EQ(WizClickDebounce(s.code), s.result) << s.code;
    }
}

TEST_F(WizDebounce, AStampAheadOfTheRestartedClockIsTakenAsNow) {
    // The program clock restarts at 0x20000000; the stamp is then ahead of it.
    Pass(1000);
    const uint32_t now = GetMsTickCount();
    // This advances to the next multiple of 0x20000000 and 10 ms beyond. With a reading of 5000,
    // for example, the stamp is at 4000 and the restarted clock reads 10, so the stamp lies 3990
    // ms in the future.
    clock.Advance(0x20000000u - (now % 0x20000000u) + 10);
    EXPECT_EQ(WizClickDebounce(K_WIZCLICK_TICK), 0);
    // The click can pass only if the tick above stored the new time as the stamp. A stamp left
    // ahead of the clock would give 0 again on this tick, and clicks would stay refused.
    Pass(260);
    EXPECT_EQ(WizClickDebounce(250), 250);
}

// ---------------------------------------------------------------------------------------------------------
// Texts

TEST(WizTexts, TheSequentialOrSimultaneousText) {
    // The separate flag changes the text only in sequential mode (0); both simultaneous rows read
    // the same. The value -2, which a failed write also returns in the page pattern tests below,
    // gives the communications text.
    const struct {
        int seqSim, separate;
        const char* text;
    } cases[] = {
        {0, 0, " Sequential Elbow and Hand (Same Inputs)\n"},
        {0, 1, " Sequential Elbow and Hand (Separate Inputs)\n"},
        {1, 0, " Simultaneous Elbow and Hand\n"},
        {1, 1, " Simultaneous Elbow and Hand\n"},
        {-2, 0, " Communications problem...\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeWizSeqOrSimul(c.seqSim, c.separate), c.text) << c.seqSim << "/" << c.separate;
}

TEST(WizTexts, TheControlMethodTextByChannelsControllerAndFirstOverFlags) {
    // The hand flag comes before the elbow flag here and in the call, although the combined texts
    // name the elbow first. With one channel neither flag counts. With two, a single-controller
    // text follows its own flag alone: the elbow with hand = 1 and elbow = 0 is still
    // differential. A channel count other than 1 or 2, an unknown controller or a flag of -2 gives
    // the communications text.
    const struct {
        int channels, which, hand, elbow;
        const char* text;
    } cases[] = {
        {1, K_WIZ_ELBOW, 0, 0, " Single Channel Elbow Control\n"},
        {2, K_WIZ_ELBOW, 1, 0, " Dual Channel Differential Elbow Control\n"},
        {2, K_WIZ_ELBOW, 0, 1, " Dual Channel First-Over Elbow Control\n"},
        {1, K_WIZ_HAND, 0, 0, " Single Channel Hand Control\n"},
        {2, K_WIZ_HAND, 0, 1, " Dual Channel Differential Hand Control\n"},
        {2, K_WIZ_HAND, 1, 0, " Dual Channel First-Over Hand Control\n"},
        {1, K_WIZ_BOTH, 1, 1, " Single Channel Control\n"},
        {2, K_WIZ_BOTH, 0, 0, " Differential Elbow Control, Differential Hand Control\n"},
        {2, K_WIZ_BOTH, 0, 1, " First-Over Elbow Control, Differential Hand Control\n"},
        {2, K_WIZ_BOTH, 1, 0, " Differential Elbow Control, First-Over Hand Control\n"},
        {2, K_WIZ_BOTH, 1, 1, " First-Over Elbow Control, First-Over Hand Control\n"},
        {-2, K_WIZ_ELBOW, 0, 0, " Communications Problem...\n"},
        {3, K_WIZ_HAND, 0, 0, " Communications Problem...\n"},
        {2, K_WIZ_HAND, -2, 0, " Communications Problem...\n"},
        {1, -23006, 0, 0, " Communications Problem...\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeWizCtrlMethod(c.channels, c.which, c.hand, c.elbow), c.text)
            << c.channels << " " << c.which << " " << c.hand << " " << c.elbow;
}

TEST(WizTexts, TheInputTextsOfElbowAndHandForCommonAndSeparateInputs) {
    // Only sequential control with common inputs (0, 0) has a single input to describe: the elbow
    // routine returns the whole text and the hand routine an empty one, so a summary that joins
    // both shows it once. Every other valid pair gets a line from each routine, even simultaneous
    // control with the separate flag at 0. An input type outside 0 to 2 gives the communications
    // text from both.
    const struct {
        int seqSim, separate, type, channels;
        const char* elbow;
        const char* hand;
    } cases[] = {
        {0, 0, 0, 2, "      Input - \"Alternate\" input devices (Linear Pot, etc.)\n", ""},
        {0, 0, 0, 1, "      Input - \"Alternate\" input device (Linear Pot, etc.\n", ""},
        {0, 0, 1, 2, "      Input - Ostrel Arm Preamps (Original Blue)\n", ""},
        {0, 0, 1, 1, "      Input - Ostrel Arm Preamp (Original Blue)\n", ""},
        {0, 0, 2, 1, "      Input - Quorra Preamps (Filtered Electrodes)\n", ""},
        {0, 1, 0, 2, "      Elbow Input - \"Alternate\" input devices.\n",
         "      Hand Input - \"Alternate\" input devices\n"},
        {1, 0, 0, 1, "      Elbow Input - \"Alternate\" input device.\n",
         "      Hand Input - \"Alternate\" input device\n"},
        {1, 1, 1, 2, "      Elbow Input - Ostrel Arm Preamps (Original Blue)\n",
         "      Hand Input - Ostrel Arm Preamps (Original Blue)\n"},
        {0, 1, 1, 1, "      Elbow Input - Ostrel Arm Preamp (Original Blue)\n",
         "      Hand Input - Ostrel Arm Preamp (Original Blue)\n"},
        {1, 0, 2, 2, "      Elbow Input - Quorra Preamps (Filtered Electrodes)\n",
         "      Hand Input - Quorra Preamps (Filtered Electrodes)\n"},
        {1, 0, 2, 1, "      Elbow Input - Quorra Preamps (Filtered Electrode)\n",
         "      Hand Input - Quorra Preamps (Filtered Electrode)\n"},
        {-2, 0, 1, 2, " Communications Problem...\n", " Communications Problem...\n"},
        {1, 0, 3, 2, " Communications Problem...\n", " Communications Problem...\n"},
        {0, 0, -2, 2, " Communications Problem...\n", " Communications Problem...\n"},
    };
    for (const auto& c : cases) {
        // Both checks below share one row, so the trace adds its values to the failure message of
        // either; "10 type 2 ch 1" is simultaneous control, common inputs, type 2, one channel.
        SCOPED_TRACE(testing::Message()
                     << c.seqSim << c.separate << " type " << c.type << " ch " << c.channels);
        EXPECT_EQ(DescribeWizElbowInput(c.seqSim, c.separate, c.type, c.channels), c.elbow);
        EXPECT_EQ(DescribeWizHandInput(c.seqSim, c.separate, c.type, c.channels), c.hand);
    }
}

TEST(WizTexts, TheWristTheDetectedDeviceAndThePromptTexts) {
    // The three values are weighed from left to right. A missing motor wins over enabled = 1, a
    // motor that is turned off wins over its scheme, and the scheme decides only when the first
    // two are both 1.
    const struct {
        int available, enabled, scheme;
        const char* text;
    } wrist[] = {
        {0, 1, 1, " Wrist Motor not available...\n"},
        {1, 0, 1, " The Wrist Motor is turned off\n"},
        {1, 1, 0, " Version B Wrist control (switch control)\n"},
        {1, 1, 1, " Version A Wrist control (toggles between hand and wrist)\n"},
        {1, 1, -2, "Communications Problem..."},
    };
    for (const auto& c : wrist)
        EXPECT_EQ(DescribeWizWrist(c.available, c.enabled, c.scheme), c.text) << c.text;

    // The index is the status code, so the order of the entries matters. Codes 0 to 4 have texts
    // of their own; 5 is the first code past them and already expects the communications text. The
    // loop bound below must follow the length of this array.
    const char* const detected[] = {"Verrant Terminal Device Attached",
                                    "Improper Terminal Device Detected - Please Call Verrant",
                                    "In-Hand Controller Terminal Device Attached",
                                    "TD Power Connected Backwards - Please Call Verrant",
                                    "Hand Switch Open or Terminal Device Removed",
                                    " Communications Problem..."};
    for (int status = 0; status <= 5; ++status)
        EXPECT_EQ(DescribeAutoDetectedTD(status), detected[status]) << status;
    EXPECT_EQ(DescribeAutoDetectedTD(-2), " Communications Problem...");

    // Only sequential control with common inputs asks for one shared input. Separate inputs or
    // simultaneous control ask for the elbow's input, and a failed reading sends the user back to
    // the earlier choice.
    EXPECT_EQ(WizInputPromptText(0, 0), "Select the control input:");
    EXPECT_EQ(WizInputPromptText(0, 1), "Select the elbow control input:");
    EXPECT_EQ(WizInputPromptText(1, 0), "Select the elbow control input:");
    EXPECT_EQ(WizInputPromptText(-2, 0), "Please select Simultaneous or Sequential Control first.");
}

TEST(WizTexts, TheInputPagesHelpTopicFollowsTheInputs) {
    const char* const common =
        "K9_Configuration_Wizard_Select_The_Common_Control_Input_For_Both_Elbow_And_Hand";
    const char* const elbow = "K9_Configuration_Wizard_Select_The_Elbow_Control_Input";
    // The routine returns C strings, so the characters are compared and not the pointers.
    EXPECT_STREQ(WizInputHelpTopic(0, 0), common);
    EXPECT_STREQ(WizInputHelpTopic(0, 1), elbow);
    EXPECT_STREQ(WizInputHelpTopic(1, 0), elbow);
    EXPECT_EQ(WizInputHelpContext(0, 0), K9HelpTopicContext(common));
    EXPECT_EQ(WizInputHelpContext(1, 1), K9HelpTopicContext(elbow));
    // Guards the two checks above: if the lookup gave one and the same number for both topics,
    // they would still pass.
    EXPECT_NE(WizInputHelpContext(0, 0), WizInputHelpContext(1, 1));
}

TEST(WizTexts, TheStepCaptionsCountFourOrFiveStepsAndSayWhenTheyAreSimulated) {
    // The step argument is not always the number shown. Separate inputs or simultaneous control
    // add a step after the second, so arguments 1, 2, 3 and 4 become steps 1, 2, 4 and 5 of 5.
    const struct {
        int step, seqSim, separate;
        const char* caption;
    } cases[] = {
        {1, 0, 0, "K9 Set Up Wizard - Step 1 of 4"}, {2, 0, 0, "K9 Set Up Wizard - Step 2 of 4"},
        {3, 0, 0, "K9 Set Up Wizard - Step 3 of 4"}, {4, 0, 0, "K9 Set Up Wizard - Step 4 of 4"},
        {1, 0, 1, "K9 Set Up Wizard - Step 1 of 5"}, {2, 1, 0, "K9 Set Up Wizard - Step 2 of 5"},
        {3, 1, 0, "K9 Set Up Wizard - Step 4 of 5"}, {4, 0, 1, "K9 Set Up Wizard - Step 5 of 5"},
    };
    // The mode is a program global that the loop switches for each row. The checks are non-fatal,
    // so the restore at the end runs even after a failure.
    const int demo = GLBL_DemoMode;
    for (const auto& c : cases) {
        GLBL_DemoMode = 0;
        EXPECT_EQ(WizStepCaption(c.step, c.seqSim, c.separate), c.caption);
        GLBL_DemoMode = 1;
        EXPECT_EQ(WizStepCaption(c.step, c.seqSim, c.separate),
                  std::string(c.caption) + "        Simulation");
    }
    // The loop ends in demo mode, so the mode is cleared to check the failure text without the
    // simulation suffix.
    GLBL_DemoMode = 0;
    EXPECT_EQ(WizStepCaption(1, -2, 0), "Communications Problem...");
    GLBL_DemoMode = demo;
}

TEST(WizFlags, SixteenFlagsAreStoredAndReadAndAnythingElseHasNoValue) {
    // The flags outlive this test, so the two it overwrites, the first and the last valid index,
    // are saved here and put back at the end.
    const int saved0 = SetOrGetWizFlag(0, K_WIZFLAG_GET, 0), saved15 = SetOrGetWizFlag(15, K_WIZFLAG_GET, 0);
    EXPECT_EQ(SetOrGetWizFlag(0, K_WIZFLAG_SET, 1), 1);
    EXPECT_EQ(SetOrGetWizFlag(15, K_WIZFLAG_SET, -7), -7);
    // A read ignores its value argument: the 99 is neither stored nor returned.
    EXPECT_EQ(SetOrGetWizFlag(0, K_WIZFLAG_GET, 99), 1);
    EXPECT_EQ(SetOrGetWizFlag(15, K_WIZFLAG_GET, 0), -7);
    // 16 is the first index past the end and -1 the one before the start; both give K_NO_VALUE
    // instead of reaching outside the sixteen flags.
    EXPECT_EQ(SetOrGetWizFlag(16, K_WIZFLAG_SET, 3), K_NO_VALUE);
    EXPECT_EQ(SetOrGetWizFlag(-1, K_WIZFLAG_GET, 0), K_NO_VALUE);
    EXPECT_EQ(SetOrGetWizFlag(0, -2000, 5), K_NO_VALUE);
    EXPECT_EQ(SetOrGetWizFlag(0, K_WIZFLAG_GET, 0), 1) << "an unknown code changes nothing";
    SetOrGetWizFlag(0, K_WIZFLAG_SET, saved0);
    SetOrGetWizFlag(15, K_WIZFLAG_SET, saved15);
}

// ---------------------------------------------------------------------------------------------------------
// Page switches

class WizSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        // Going back with nothing remembered names no page in the call, so the switch reaches the
        // summary and page 0700 through these globals. Page 0300 needs no global because the tests
        // pass it in.
        FRM_CfgWizSummary = &summary;
        FRM_CfgWizPg0700 = &page0700;
        // Three different positions, so a page that takes over another's place can be told from
        // one that stayed where it was.
        summary.move(40, 30);
        page0700.move(300, 200);
        page0300.move(120, 90);
    }
    void TearDown() override {
        // The pages are members of the fixture and are destroyed with it, so the globals must not
        // go on pointing at them.
        FRM_CfgWizSummary = nullptr;
        FRM_CfgWizPg0700 = nullptr;
    }
    TWizPage summary{"FRM_CfgWizSummary"}, page0700{"FRM_CfgWizPg0700"}, page0300{"FRM_CfgWizPg0300"};
};

TEST_F(WizSwitches, BackFromTheSummaryWithNothingRememberedShowsPage0700WhereTheSummaryWas) {
    summary.show();
    SwitchWizSummary(K_WIZ_FROM_SUMMARY, nullptr);
    EXPECT_TRUE(page0700.isVisible());
    EXPECT_FALSE(summary.isVisible());
    EXPECT_EQ(page0700.pos(), summary.pos());
}

// The position travels with the visible window. The summary goes from (40, 30) to page 0300's
// (120, 90), the user moves it to (70, 50), and Back puts page 0300 there and not at its old
// place.
TEST_F(WizSwitches, TheSummaryTakesThePlaceOfThePageThatJumpedAndBackLeadsThereOnce) {
    page0300.show();
    SwitchWizSummary(K_WIZ_TO_SUMMARY, &page0300);
    EXPECT_TRUE(summary.isVisible());
    EXPECT_FALSE(page0300.isVisible());
    EXPECT_EQ(summary.pos(), page0300.pos());
    summary.move(70, 50);
    SwitchWizSummary(K_WIZ_FROM_SUMMARY, nullptr);
    EXPECT_TRUE(page0300.isVisible());
    EXPECT_FALSE(summary.isVisible());
    EXPECT_EQ(page0300.pos(), QPoint(70, 50)) << "the wizard stays where the user moved it";
    // The summary is put up by hand, without a jump, so this second Back finds nothing remembered
    // and must fall back to page 0700.
    page0300.hide();
    summary.show();
    SwitchWizSummary(K_WIZ_FROM_SUMMARY, nullptr);
    EXPECT_TRUE(page0700.isVisible()) << "the jump is forgotten after its Back";
    EXPECT_FALSE(page0300.isVisible());
}

TEST_F(WizSwitches, APageSwitchShowsTheNewPageWhereTheOldOneWas) {
    page0300.show();
    SwitchWizardPage(&page0300, &page0700);
    EXPECT_TRUE(page0700.isVisible());
    EXPECT_FALSE(page0300.isVisible());
    EXPECT_EQ(page0700.pos(), page0300.pos());
    // Without a new page the switch only hides the old one.
    SwitchWizardPage(&page0700, nullptr);
    EXPECT_FALSE(page0700.isVisible());
}

// ---------------------------------------------------------------------------------------------------------
// The page patterns

// A page with one radio group (group 15, whose own page is not built in this test) of two buttons with
// a label beside the second, a please-wait label, and a write that the test decides.
class PatternPage : public TWizPage {
public:
    PatternPage() : TWizPage("FRM_CfgWizPg0600") {
        first = AddRadio("RBTN_First", "First", 20, 20, 200, 24);
        second = AddRadio("RBTN_Second", "Second", 20, 60, 200, 24);
        secondLabel = AddClickLabel("LBL_Second", "the second choice", 240, 60, 200, 24);
        AddPleaseWaitLabel("LBL_PatternPleaseWait", 300, 300);
        // The index given to the group must match the one its handler passes to Choose, as it is
        // how the group and the write name the same choice.
        WizGroup(15).AttachIndexedRadioBtn(first, 0);
        WizGroup(15).AttachIndexedRadioBtn(second, 1);
        BindRadio(first, 15, [this] { Choose(0); });
        BindRadio(second, 15, [this] { Choose(1); });
        // The label calls Choose directly and not by way of the radio button, so its click counts
        // even where Qt would see no change in the button.
        connect(secondLabel, &TWizClickLabel::clicked, this, [this] { Choose(1); });
    }
    void Choose(int index) {
        // Counted before RadioChoice decides anything, so refused and programmatic clicks show up
        // here, while writes grows only when the choice is let through.
        ++handlerRuns;
        RadioChoice(15, index, [this, index] {
            writes.push_back(index);
            // Read inside the write, because the flag is back at 1 once a successful click has
            // finished.
            pumpingDuringWrite = GLBL_PumpMsgsInDelays;
            return writeResult;
        });
    }
    void FormShow() override {
        ++shows;
        ShowingPrologue();
        // The group first takes the controller's value without a click. The reassert then clicks
        // that button, which runs Choose but writes nothing, so each showing adds to handlerRuns.
        WizGroup(15).SetBtnIdxQuietly(controllerValue);
        WizGroup(15).ReassertActiveBtn();
        ShowingEpilogue();
    }
    TWizRadioButton *first = nullptr, *second = nullptr;
    TWizClickLabel* secondLabel = nullptr;
    // Plays the part of the controller's memory. A write does not change it, so a test that wants
    // the new choice to stick sets it before clicking, since the page is shown again within the
    // click.
    int controllerValue = 0;
    int writeResult = 1;
    int handlerRuns = 0;
    int shows = 0;
    int pumpingDuringWrite = -1;
    std::vector<int> writes;
};

class WizPattern : public ::testing::Test {
protected:
    void SetUp() override {
        navRequest = GLBL_NavRequest;
        page = std::make_unique<PatternPage>();
        // Showing the page runs FormShow, which also restarts the click stamp; each test therefore
        // begins inside the 250 ms wait and has to call Pass before a click is accepted.
        page->show();
    }
    void TearDown() override {
        // The page goes before the radio groups are released, so the next test attaches its
        // buttons to fresh groups. The globals after it are reset because a failed write leaves
        // pumping at 0 and the key poll must not keep a pointer to the destroyed page.
        page.reset();
        ReleaseWizRadioGroups();
        GLBL_NavRequest = navRequest;
        GLBL_PumpMsgsInDelays = 1;
        GLBL_KeyPollForm = nullptr;
    }
    void Pass(uint32_t ms) {
        clock.Advance(ms);
        WizClickDebounce(K_WIZCLICK_TICK);
    }
    // A user's click on a widget.
    static void UserClick(QWidget* widget) { WizClick(widget); }
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    std::unique_ptr<PatternPage> page;
    int navRequest = K_NO_VALUE;
};

TEST_F(WizPattern, AClickSoonAfterThePageAppearedWritesNothingAndTheOldChoiceShowsAgain) {
    ASSERT_TRUE(page->first->isChecked());
    Pass(100);
    // Qt has already moved the mark to the second button when the handler runs, so a refusal has
    // to put back both the mark and the group's index.
    UserClick(page->second);
    EXPECT_TRUE(page->writes.empty());
    EXPECT_TRUE(page->first->isChecked());
    EXPECT_FALSE(page->second->isChecked());
    EXPECT_EQ(WizGroup(15).GetActiveBtnIdx(), 0);
}

TEST_F(WizPattern, AnAcceptedClickWritesOnceBehindThePleaseWaitLabelAndShowsThePageAgain) {
    Pass(300);
    const int shows = page->shows;
    // Set before the click, because the write is followed by a new showing that reads this value.
    // With 0 left here the first button would be marked again.
    page->controllerValue = 1; // what the controller reads back after the write
    UserClick(page->second);
    EXPECT_EQ(page->writes, std::vector<int>{1}) << "the group's own click of the button writes nothing";
    EXPECT_EQ(page->pumpingDuringWrite, 0) << "no message is handled while the choice is written";
    EXPECT_EQ(page->shows, shows + 1);
    EXPECT_TRUE(page->second->isChecked());
    EXPECT_TRUE(page->PleaseWait->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1);
    // This comes last because a refused query restarts the stamp itself.
    EXPECT_EQ(WizClickDebounce(250), 0) << "the showing restarted the stamp";
}

TEST_F(WizPattern, AClickOnTheCheckedButtonRunsNoHandlerButItsLabelDoes) {
    Pass(300);
    // Showing the page has already run the handler, so the count is compared with this baseline
    // and not with zero.
    const int runs = page->handlerRuns;
    UserClick(page->first);
    EXPECT_EQ(page->handlerRuns, runs) << "a click that changes nothing";
    UserClick(page->secondLabel);
    EXPECT_EQ(page->writes, std::vector<int>{1}) << "the label forwards its click to the radio's handler";
}

TEST_F(WizPattern, AClickOnAButtonThatShowsAMarkTheGroupDoesNotHoldIsTaken) {
    Pass(300);
    // The mark and the group now disagree, as setChecked changes only Qt's state. The click counts
    // because the choice is judged against the group's index 0, unlike the click on the checked
    // button in the test above, where both agree.
    page->second->setChecked(true); // a mark left behind; the group still holds the first choice
    page->controllerValue = 1;      // what the controller reads back after the write
    UserClick(page->second);
    EXPECT_EQ(page->writes, std::vector<int>{1});
    EXPECT_TRUE(page->second->isChecked());
    EXPECT_FALSE(page->first->isChecked());
}

TEST_F(WizPattern, AGroupClickOfTheActiveButtonRunsItsHandlerWhichWritesNothing) {
    // With 300 ms gone the debounce would accept a click, so it cannot be what stops the write
    // here.
    Pass(300);
    const int runs = page->handlerRuns;
    WizGroup(15).ReassertActiveBtn();
    EXPECT_EQ(page->handlerRuns, runs + 1) << "a programmatic click runs the click handler";
    EXPECT_TRUE(page->writes.empty()) << "and passes the in-click guard without writing";
}

TEST_F(WizPattern, AFailedWriteRequestsTheRestartAndTheRestartLetsTheWaitsPumpAgain) {
    Pass(300);
    page->writeResult = -2;
    UserClick(page->second);
    EXPECT_EQ(GLBL_NavRequest, K_NAV_RESTART_WIZARD);
    EXPECT_FALSE(page->PleaseWait->isHidden()) << "the label stays until the wizard starts again";
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 0);
    // The restart: the scheduler hides the pages, shows page 0100 and resets the navigator.
    FRM_CfgWizPg0600 = page.get();
    EXPECT_EQ(RunCfgWizardNavigator(K_SCRN_BUILD, 0, 0), K_WIZNAV_RESTARTED);
    FRM_CfgWizPg0600 = nullptr;
    EXPECT_TRUE(page->PleaseWait->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1);
}

TEST_F(WizPattern, ClosingThePageIsRefusedAndAsksTheProgramToEnd) {
    EXPECT_FALSE(page->close());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(GLBL_ExitRequested, 1);
    // The fixture's TearDown does not reset this flag, so the test does it itself.
    GLBL_ExitRequested = 0;
}

TEST(WizPage, APageIsAFixedSizeWindowCentredOnTheScreen) {
    TWizPage page("FRM_Test");
    EXPECT_EQ(page.size(), QSize(792, 576));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(page.minimumSize(), page.maximumSize());
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of tolerance, because the centre of a rectangle is rounded to whole pixels.
    EXPECT_LE(std::abs(page.geometry().center().x() - desk.center().x()), 1);
    EXPECT_LE(std::abs(page.geometry().center().y() - desk.center().y()), 1);
}

} // namespace
