// The set-up pages 0300 to 0700 in demo mode: the whole wizard walked from page 0100 to the controller
// screens for sequential control with common inputs and for simultaneous control, each choice checked on
// the simulated controller, and the pages' particular cases.
#include "WizDemoFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "platform/CSRC_HelpViewer.h"
#include "runtime/CSRC_NameTables.h"
#include "screenkit/CSRC_SmallWindows.h"

#include <QPointer>
#include <QTextBrowser>

#include <fstream>

namespace {

// Base of all the fixtures in this group of tests. It adds a simulated wrist motor to the demo
// wizard, and helpers to alter what the controllers report and to walk the pages.
class WizSetup : public WizDemoTest {
protected:
    void SetUp() override {
        // Must run first: it prepares the folder that the jumper file is written to. Tests reach
        // the pages only after this, so the file is in place when the controller is connected.
        WizDemoTest::SetUp();
        // The simulated hand/wrist controller has a wrist motor, enabled by its jumper.
        std::ofstream(folder / "$$CFGJMP.SIM", std::ios::binary)
            << "\r\nSIMULATED_CFG_JUMPER_SETTINGS~MEMBLK\r\n"
               "JMPR_ControllerIsExternal=00000;;;\r\nJMPR_CM_WristMotorEnabled=00001;;;\r\n"
               "JMPR_CM_TactraActive=00000;;;\r\nJMPR_HC_Bit_EMGA_Present=00001;;;\r\n"
               "JMPR_HC_Bit_EMGB_Present=00001;;;\r\nJMPR_HC_Bit_CtrlForceSensorPresent=00000;;;\r\n"
               "JMPR_HC_Bit_TC_ForceSensorPresent=00000;;;\r\nJMPR_HC_Bit_HandPosSensorPresent=00000;;;\r\n"
               "JMPR_HC_Bit_WristMotorPresent=00001;;;\r\nJMPR_HC_Bit_SensorsSwapped=00000;;;\r\n";
    }
    // The last message box as "caption: text", or "" when none came.
    std::string LastBox() const {
        // Only the newest box is reported. Tests compare the result with "" to show that no box at
        // all has come up, and the text appears in the failure message when one has.
        return boxes.boxes.empty() ? "" : boxes.boxes.back().caption + ": " + boxes.boxes.back().text;
    }
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }

    // Capabilities changed after every identification of the controller (each change of controller
    // identifies it again).
    static void OnIdentify(void (*patch)()) {
        // The replacement below captures nothing, so the patch has to be kept in a static. There
        // is one slot: a second call to OnIdentify replaces the earlier patch and does not add to
        // it.
        static void (*current)() = nullptr;
        current = patch;
        GLBL_SchedCalls.EstablishDeviceCapabilities = [] {
            // The real identification runs first, since it would overwrite a patch applied before
            // it. Its result is handed on unchanged, so the caller still sees a failure.
            const int r = EstablishDeviceCapabilities();
            current();
            return r;
        };
        // Applied at once as well, for a controller that has already been identified when the test
        // calls this.
        patch();
    }
    // A hand/wrist controller whose terminal-device hardware predates the automatic detection.
    static void OldTerminalDeviceHardware() {
        OnIdentify([] { GLBL_HandDevCaps.TD_InterfaceHardwareType = 20020515u; });
    }
    // Walks from page 0300 to the page, by the pages' Next.
    void NextUntil(QWidget* page) {
        // The list is in page order and each page gets at most one Return. With common inputs, on
        // the way to page 0500, pages 0300 and 0400 get a key, page 0420 is not showing and is
        // passed over, and the loop returns when it comes to page 0500.
        for (TWizPage* p : {static_cast<TWizPage*>(page0300), static_cast<TWizPage*>(page0400),
                            static_cast<TWizPage*>(page0420), static_cast<TWizPage*>(page0500),
                            static_cast<TWizPage*>(page0600)}) {
            if (Shows(page)) return;
            if (Shows(p)) UserKey(p, Qt::Key_Return);
        }
        // Reached when the loop ran out, for instance after the Return on page 0600 that leads to
        // page 0700. A failure here returns from this helper only, not from the test that called
        // it.
        ASSERT_TRUE(Shows(page));
    }
};

// The end of a step page's caption in demo mode. It is a std::string so that a literal can be
// joined to it with +.
const std::string K_SIM = "        Simulation";

TEST_F(WizSetup, F1OnEachPageOpensTheArmSystemsHelpAtThePagesTopic) {
    // The pages of simultaneous control, in the order Return leads through them, and their topics'
    // contexts in the arm system's help table.
    struct CLOSE_HELP {
        // A destructor does the clean-up because a failed ASSERT returns early from the test; the
        // help window would otherwise still be there for the next test.
        ~CLOSE_HELP() { HelpViewerResetState(); }
    } closeHelp;
    ReachPage0200();
    // The lambda returns nothing, which ASSERT requires. A failed ASSERT leaves the lambda only,
    // so the walk goes on and reports the later pages too.
    const auto expectTopic = [this](TWizPage* page, int context) {
        ASSERT_TRUE(Shows(page)) << context;
        UserKey(page, Qt::Key_F1);
        ASSERT_NE(HelpViewerWindow(), nullptr) << context;
        // The topic is checked by the fragment of the viewer's address, which must be the anchor
        // that belongs to the context number.
        EXPECT_EQ(HelpViewerWindow()->source().fragment().toStdString(), HelpContextAnchor(context));
        EXPECT_EQ(LastBox(), "") << context;
    };
    expectTopic(page0200, 8200);
    UserKey(page0200, Qt::Key_W);
    expectTopic(page0300, 7100);
    // Simultaneous control brings page 0420 into the path; with common inputs Return on page 0400
    // would lead straight to page 0500.
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    const struct {
        TWizPage* page;
        int context;
    } steps[] = {{page0300, 7100}, {page0400, 7200}, {page0420, 7300}, {page0500, 6800},
                 {page0600, 7400}, {page0700, 7500}, {summary, 7500}};
    // F1 must leave its page open, because the Return that follows is sent to the same page and
    // brings up the one for the next round. The last Return leaves the summary.
    for (const auto& step : steps) {
        expectTopic(step.page, step.context);
        UserKey(step.page, Qt::Key_Return);
    }
}

TEST_F(WizSetup, SequentialControlWithCommonInputsIsSetUpFromTheFirstPageToTheHandWristScreens) {
    ReachPage0300();
    // The number of steps depends on the choices: four with common inputs, five with simultaneous
    // control, where the hand has an input page of its own.
    EXPECT_EQ(page0300->windowTitle().toStdString(), "K9 Set Up Wizard - Step 1 of 4" + K_SIM);

    // Step 1: simultaneous, then back to sequential, then the same inputs for both.
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    // TakeWrites() hands over the writes recorded since the last call and empties the list, so
    // each comparison covers only the click just before it.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdSetSequentialOrSimultaneous", 1}}));
    EXPECT_EQ(GetSeqOrSimMode(), 1);
    EXPECT_FALSE(page0300->RBTN_SequentialSameInputs->isEnabled()) << "greyed for simultaneous control";
    EXPECT_EQ(page0300->windowTitle().toStdString(), "K9 Set Up Wizard - Step 1 of 5" + K_SIM);
    // A click on the describing label counts as a click on its radio button.
    UserClick(page0300->LBL_CfgWizPg3SequentialDetail1);
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdSetSequentialOrSimultaneous", 0}}))
        << "separate inputs: nothing to match";
    EXPECT_EQ(GetSeqOrSimMode(), 0);
    EXPECT_TRUE(page0300->RBTN_SequentialSeparateInputs->isChecked());
    EXPECT_TRUE(page0300->RBTN_SequentialSameInputs->isEnabled());
    UserClick(page0300->LBL_SequentialSameInputs);
    // Only the first write is compared, because choosing common inputs may go on to write the
    // elbow's settings to the hand as well.
    EXPECT_EQ(TakeWrites().front(), (WIZ_WRITE{"CmdK9HW_SetSeqModeInputConfig", 0}));
    EXPECT_EQ(GetInputsAreSeparate(), 0);
    EXPECT_TRUE(page0300->RBTN_SequentialSameInputs->isChecked());
    EXPECT_TRUE(page0300->LBL_CfgWizPg0300PleaseWait->isHidden());
    ASSERT_EQ(LastBox(), "");

    // Step 2: the common input.
    UserClick(page0300->IMG_CfgWizPg3Next);
    ASSERT_TRUE(Shows(page0400));
    EXPECT_EQ(page0400->windowTitle().toStdString(), "K9 Set Up Wizard - Step 2 of 4" + K_SIM);
    EXPECT_EQ(Text(page0400->LBL_CfgWizPg4PriorSelections), " Sequential Elbow and Hand (Same Inputs)\n");
    EXPECT_EQ(Text(page0400->LBL_CfgWizPg4SelectElbowInput), "Select the control input:");
    UserKey(page0400, Qt::Key_A);
    // The elbow's write comes first. With common inputs the hand has to follow, which the two
    // read-backs below check on the controllers themselves and not on the page.
    EXPECT_EQ(TakeWrites().front(), (WIZ_WRITE{"SetElbowInputType", 0}));
    EXPECT_EQ(GetControlInputType(K_ELBOW_CONTROLLER), K_INPUT_ALTERNATE);
    EXPECT_EQ(GetControlInputType(K_HAND_WRIST_CONTROLLER), K_INPUT_ALTERNATE) << "the hand follows";
    EXPECT_TRUE(page0400->device.alternate->isChecked());
    EXPECT_FALSE(page0400->GRPBX_ElbowFirstOver->isVisible()) << "no method for alternate inputs";
    UserClick(page0400->device.preampName);
    EXPECT_EQ(TakeWrites().front(), (WIZ_WRITE{"SetElbowInputType", 1}));
    EXPECT_EQ(GetControlInputType(K_ELBOW_CONTROLLER), K_INPUT_PREAMPLIFIED);
    EXPECT_EQ(GetControlInputType(K_HAND_WRIST_CONTROLLER), K_INPUT_PREAMPLIFIED);
    // Required before the key is sent: on firmware without the mode this button is disabled, and
    // the 1 key would then write nothing.
    ASSERT_TRUE(page0400->RBTN_CfgWizPg0400_SingleChannel->isEnabled()) << "the elbow has mode 8";
    UserKey(page0400, Qt::Key_1);
    EXPECT_EQ(TakeWrites().front(), (WIZ_WRITE{"SetElbowInputChannels", 1}));
    EXPECT_EQ(GetInputChannelCount(K_ELBOW_CONTROLLER), 1);
    EXPECT_EQ(GetInputChannelCount(K_HAND_WRIST_CONTROLLER), 1);
    // First-over control needs two channels, so the method boxes go away with a single channel and
    // come back when dual channel is chosen again.
    EXPECT_FALSE(page0400->GRPBX_ElbowHW_HandFirstOver->isVisible());
    UserClick(page0400->RBTN_CfgWizPg0400_DualChannel);
    EXPECT_EQ(TakeWrites().front(), (WIZ_WRITE{"SetElbowInputChannels", 2}));
    EXPECT_EQ(GetInputChannelCount(K_HAND_WRIST_CONTROLLER), 2);
    ASSERT_TRUE(page0400->GRPBX_ElbowFirstOver->isVisible());
    ASSERT_TRUE(page0400->GRPBX_ElbowHW_HandFirstOver->isVisible());
    UserClick(page0400->RBTN_CfgWizPg0400_ElbowFirstOver);
    // The complete list is compared: the elbow's method is its own choice and is not copied to the
    // hand, even with common inputs. The hand's method gets a separate write from its own button.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetElbowControlMethod", 1}}));
    EXPECT_EQ(IsFirstOverMode(K_ELBOW_CONTROLLER), 1);
    UserClick(page0400->RBTN_CfgWizPg0400_FirstOver);
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetHandControlMethod", 1}}));
    EXPECT_EQ(IsFirstOverMode(K_HAND_WRIST_CONTROLLER), 1);
    EXPECT_TRUE(page0400->RBTN_CfgWizPg0400_FirstOver->isChecked());
    EXPECT_TRUE(page0400->RBTN_CfgWizPg0400_ElbowFirstOver->isChecked());
    ASSERT_EQ(LastBox(), "");

    // Common inputs: no page for the hand's own input.
    UserKey(page0400, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0500));
    EXPECT_FALSE(Shows(page0420));
    // Page 0420 was passed over, so the wrist is step 3 of 4 here. With simultaneous control the
    // same page is step 4 of 5.
    EXPECT_EQ(page0500->windowTitle().toStdString(), "K9 Set Up Wizard - Step 3 of 4" + K_SIM);
    // The text is built up from the earlier pages: the kind of control, then both methods, then
    // the common input, each line with its own line feed.
    EXPECT_EQ(Text(page0500->LBL_CfgWizPg5PriorSelections),
              " Sequential Elbow and Hand (Same Inputs)\n"
              " First-Over Elbow Control, First-Over Hand Control\n"
              "      Input - Ostrel Arm Preamps (Original Blue)\n");

    // Step 3: the wrist.
    ASSERT_TRUE(page0500->RBTN_CfgWizPg5UsingWristYes->isEnabled()) << "the wrist motor is there";
    UserKey(page0500, Qt::Key_Y);
    UserKey(page0500, Qt::Key_B);
    // Two keys, two writes, in the order of the keys. The values are 1 for wrist on and 0 for
    // version B; version A, chosen next, is written as 1.
    EXPECT_EQ(TakeWrites(),
              (std::vector<WIZ_WRITE>{{"SetWristControlEnabled", 1}, {"CmdSetWristMotorControlScheme", 0}}));
    EXPECT_EQ(GetWristControlScheme(), 0);
    EXPECT_TRUE(page0500->RBTN_WristCtrlVersionBSwitch->isChecked());
    UserClick(page0500->RBTN_WristCtrlVersionAMyo);
    // One write only: the wrist is already on, so a change of version does not enable it again.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdSetWristMotorControlScheme", 1}}));
    EXPECT_EQ(GetWristControlScheme(), 1);
    EXPECT_TRUE(page0500->RBTN_CfgWizPg5UsingWristYes->isChecked());
    ASSERT_EQ(LastBox(), "");

    // Step 4: newer hardware detects the terminal device itself.
    UserClick(page0500->IMG_CfgWizPg5Next);
    ASSERT_TRUE(Shows(page0600));
    EXPECT_EQ(page0600->windowTitle().toStdString(), "K9 Set Up Wizard - Step 4 of 4" + K_SIM);
    EXPECT_EQ(Text(page0600->LBL_CfgWizPg0600TermDevPrompt), "Automatic Terminal Device Detection:");
    EXPECT_EQ(Text(page0600->LBL_AutoDetectedTD_Description), "Verrant Terminal Device Attached");
    // With automatic detection there is nothing to choose, so the radio buttons are hidden and a
    // description stands in their place.
    EXPECT_FALSE(page0600->RBTN_CfgWizPg0600FeelgripHand->isVisible());
    // Only the newly added line is checked; the lines before it were compared in full on page
    // 0500.
    EXPECT_TRUE(Text(page0600->LBL_CfgWizPg6PriorSelections)
                    .ends_with(" Version A Wrist control (toggles between hand and wrist)\n"));

    // The finish, the summary, and on to the hand/wrist screens.
    UserKey(page0600, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0700));
    EXPECT_EQ(Text(page0700->LBL_CfgWizPg7PriorSelections),
              " Sequential Elbow and Hand (Same Inputs)\n"
              " First-Over Elbow Control, First-Over Hand Control\n"
              "      Input - Ostrel Arm Preamps (Original Blue)\n"
              " Version A Wrist control (toggles between hand and wrist)\n"
              " Verrant TD Attached");
    EXPECT_EQ(page0700->windowTitle(), "K9 Set Up Finished!                 Simulation");
    UserClick(page0700->IMG_CfgWizPg7Next);
    ASSERT_TRUE(Shows(summary));
    EXPECT_EQ(Text(summary->LBL_CfgWizSummaryElbowCtrlInpDesc),
              " First-Over Elbow Control, First-Over Hand Control\n"
              "      Input - Ostrel Arm Preamps (Original Blue)\n");
    UserClick(summary->IMG_CfgWizSummaryBack);
    // Back depends on how the summary was reached. Here it came from page 0700 and returns there;
    // had the user jumped to it from page 0200, Back would lead to page 0200.
    ASSERT_TRUE(Shows(page0700)) << "nothing was remembered: Back leads to the finish";
    UserClick(page0700->IMG_CfgWizPg7Next);
    UserClick(summary->IMG_CfgWizSummaryNext);
    EXPECT_TRUE(Shows(FRM_MainScreen));
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_CONNECT; }, 5));
    // Queued before the ticks below, as the connection screen has to be answered before the
    // scheduler can go on to the hand/wrist screens.
    QueueKey(K_KEY_ENTER);
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_HW_SCREENS; }, 200));
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(LastBox(), "");
    // Finishing, looking at the summary and going on to the controller screens must not configure
    // anything; the last write was the wrist version on page 0500.
    EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(WizSetup, SimultaneousControlIsSetUpWithTheHandsOwnInputsToTheElbowScreens) {
    ReachPage0300();
    // Sequential control is already active, so this click must leave both the controller and the
    // check mark alone.
    UserClick(page0300->RBTN_CfgWizPg3Sequential);
    EXPECT_TRUE(TakeWrites().empty()) << "a click on the checked choice";
    EXPECT_TRUE(page0300->RBTN_CfgWizPg3Sequential->isChecked());
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    UserClick(page0300->LBL_SequentialSameInputs);
    // The list holds the write of the first click alone. The click on the inputs' label added
    // nothing, because that choice is greyed once control is simultaneous.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdSetSequentialOrSimultaneous", 1}}))
        << "the inputs' labels change nothing for simultaneous control";
    UserClick(page0300->IMG_CfgWizPg3Next);
    ASSERT_TRUE(Shows(page0400));
    EXPECT_EQ(Text(page0400->LBL_CfgWizPg4SelectElbowInput), "Select the elbow control input:");
    EXPECT_FALSE(page0400->GRPBX_ElbowHW_HandFirstOver->isVisible()) << "the hand has its own page";
    UserKey(page0400, Qt::Key_1);
    // Exactly one write, unlike the case of common inputs: the elbow goes to one channel and the
    // hand keeps its two.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetElbowInputChannels", 1}})) << "no matching";
    EXPECT_EQ(GetInputChannelCount(K_ELBOW_CONTROLLER), 1);
    EXPECT_EQ(GetInputChannelCount(K_HAND_WRIST_CONTROLLER), 2);

    UserClick(page0400->IMG_CfgWizPg4Next);
    ASSERT_TRUE(Shows(page0420));
    EXPECT_EQ(Text(page0420->LBL_CfgWizPg0420PriorSelections),
              " Simultaneous Elbow and Hand\n"
              " Single Channel Elbow Control\n"
              "      Elbow Input - Ostrel Arm Preamp (Original Blue)\n");
    UserClick(page0420->device.filteredName);
    // Value 2 is the filtered input. The write goes to the hand only, and the read-back of the
    // elbow below shows that its preamplified input is untouched.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetHandInputType", 2}}));
    EXPECT_EQ(GetControlInputType(K_HAND_WRIST_CONTROLLER), K_INPUT_FILTERED);
    EXPECT_EQ(GetControlInputType(K_ELBOW_CONTROLLER), K_INPUT_PREAMPLIFIED);
    ASSERT_TRUE(page0420->GRPBX_HandWristFirstOver->isVisible());
    UserClick(page0420->RBTN_CfgWizPg0420_FirstOver);
    UserKey(page0420, Qt::Key_1);
    // The method is chosen first, while two channels still allow it. Going to one channel then
    // takes the method box away.
    EXPECT_EQ(TakeWrites(),
              (std::vector<WIZ_WRITE>{{"SetHandControlMethod", 1}, {"SetHandInputChannels", 1}}));
    EXPECT_EQ(GetInputChannelCount(K_HAND_WRIST_CONTROLLER), 1);
    EXPECT_FALSE(page0420->GRPBX_HandWristFirstOver->isVisible());
    ASSERT_EQ(LastBox(), "");

    UserKey(page0420, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0500));
    EXPECT_EQ(page0500->windowTitle().toStdString(), "K9 Set Up Wizard - Step 4 of 5" + K_SIM);
    EXPECT_EQ(Text(page0500->LBL_CfgWizPg5PriorSelections),
              " Simultaneous Elbow and Hand\n"
              " Single Channel Elbow Control\n"
              "      Elbow Input - Ostrel Arm Preamp (Original Blue)\n"
              " Single Channel Hand Control\n"
              "      Hand Input - Quorra Preamps (Filtered Electrode)\n");
    UserClick(page0500->IMG_CfgWizPg5Back);
    // With simultaneous control the page before the wrist is 0420, not 0400.
    ASSERT_TRUE(Shows(page0420)) << "Back from the wrist to the hand's input";
    UserClick(page0420->IMG_CfgWizPg0420Next);
    UserKey(page0500, Qt::Key_N);
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetWristControlEnabled", 0}}));
    // Without wrist control there is no version to choose, so its buttons are disabled as soon as
    // the answer is No.
    EXPECT_FALSE(page0500->RBTN_WristCtrlVersionAMyo->isEnabled());
    UserKey(page0500, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0600));
    EXPECT_EQ(page0600->windowTitle().toStdString(), "K9 Set Up Wizard - Step 5 of 5" + K_SIM);
    UserKey(page0600, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0700));
    EXPECT_TRUE(Text(page0700->LBL_CfgWizPg7PriorSelections)
                    .ends_with(" The Wrist Motor is turned off\n Verrant TD Attached"));
    // The picture leaves the wizard from page 0700 itself, without the summary, and asks for the
    // elbow controller; the connection then ends in the elbow screens instead of the hand/wrist
    // ones.
    UserClick(page0700->IMG_CfgWizPg0700ElbowMainMenu);
    EXPECT_FALSE(Shows(page0700));
    EXPECT_TRUE(Shows(FRM_MainScreen));
    EXPECT_EQ(GLBL_RequestedController, K_ELBOW_CONTROLLER);
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_CONNECT; }, 5));
    QueueKey(K_KEY_ENTER);
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_ELBOW_SCREENS; }, 200));
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(GLBL_ActiveController, K_ELBOW_CONTROLLER);
    EXPECT_EQ(LastBox(), "");
}

TEST_F(WizSetup, ChoosingTheSameInputsGivesTheHandTheElbowsInputWithTheDifferentialMethod) {
    ReachPage0300();
    // Going to simultaneous and back leaves sequential control with separate inputs. That is the
    // state this test needs, since only then can the hand differ from the elbow.
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    UserClick(page0300->RBTN_CfgWizPg3Sequential);
    ASSERT_EQ(GetInputsAreSeparate(), 1);
    // The hand has an input of its own: filtered electrodes, one channel.
    ASSERT_EQ(SetHandInputType(K_INPUT_FILTERED), 1);
    ASSERT_EQ(SetHandInputChannels(1), 1);
    // Drops the writes of the two clicks above, so that the list below holds only what the next
    // click causes.
    TakeWrites();
    UserClick(page0300->LBL_SequentialSameInputs);
    // The order is part of the check: first the inputs are made common, then the hand gets the
    // elbow's input type, the differential method and the elbow's two channels. The hand started
    // with filtered electrodes and one channel, so both visibly change.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdK9HW_SetSeqModeInputConfig", 0},
                                                    {"SetHandInputType", K_INPUT_PREAMPLIFIED},
                                                    {"SetHandControlMethod", K_METHOD_DIFFERENTIAL},
                                                    {"SetHandInputChannels", 2}}));
    EXPECT_EQ(GetControlInputType(K_HAND_WRIST_CONTROLLER), K_INPUT_PREAMPLIFIED);
    EXPECT_EQ(GetInputChannelCount(K_HAND_WRIST_CONTROLLER), 2);
    EXPECT_EQ(IsFirstOverMode(K_HAND_WRIST_CONTROLLER), 0);
    EXPECT_EQ(LastBox(), "");
}

struct DUAL_CHANNEL_CASE {
    bool controllerTakesIt;
    // The writes expected when page 0400 is shown: one if the first takes effect, otherwise three
    // attempts.
    std::vector<WIZ_WRITE> writes;
    std::string box;
};
class WizDualChannel : public WizSetup, public ::testing::WithParamInterface<DUAL_CHANNEL_CASE> {};

TEST_P(WizDualChannel, ElbowPreampsWithoutSingleChannelModeAreSwitchedToDualChannelWhenPage0400Shows) {
    const DUAL_CHANNEL_CASE& c = GetParam();
    ReachPage0300();
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    // Patched once page 0300 is up. It takes effect at once and again after every later
    // identification, so changing controllers cannot bring mode 8 back.
    OnIdentify([] { GLBL_ElbowDevCaps.SupportsCtrlType_08 = 0; });
    // Single-channel preamplifiers of such firmware.
    ASSERT_EQ(SetElbowInputChannels(1), 1);
    // Single-channel preamplifiers give mode 11 here, as mode 8 is not available. This is the
    // state page 0400 has to correct when it is shown.
    ASSERT_EQ(GetControlMode(K_ELBOW_CONTROLLER), 11);
    if (!c.controllerTakesIt)
        GLBL_WizWrites.SetElbowInputChannels = [](int v) {
            // The routine replaces the recording one, so it has to add to the list itself. It
            // returns 1, just as a successful write does, but changes nothing. The page therefore
            // has to notice that the elbow still has one channel, and it tries three times before
            // it gives up.
            gWizWrites.push_back({"SetElbowInputChannels", v});
            return 1;
        };
    TakeWrites();
    // Showing page 0400 is what triggers the switch; the user has not touched anything on that
    // page yet.
    UserClick(page0300->IMG_CfgWizPg3Next);
    EXPECT_EQ(TakeWrites(), c.writes);
    EXPECT_EQ(LastBox(), c.box);
    EXPECT_FALSE(page0400->RBTN_CfgWizPg0400_SingleChannel->isEnabled());
    if (c.controllerTakesIt) {
        EXPECT_EQ(GetInputChannelCount(K_ELBOW_CONTROLLER), 2);
        EXPECT_TRUE(page0400->RBTN_CfgWizPg0400_DualChannel->isChecked());
        // The key must respect the disabled button, or the user could bring back the setting that
        // was just corrected.
        UserKey(page0400, Qt::Key_1);
        EXPECT_TRUE(TakeWrites().empty()) << "single channel cannot be chosen";
    } else {
        // After the third attempt and the error box the page asks for the wizard to be started
        // again.
        EXPECT_EQ(GLBL_NavRequest, K_NAV_RESTART_WIZARD);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TakenOrRefused, WizDualChannel,
    ::testing::Values(
        DUAL_CHANNEL_CASE{true, {{"SetElbowInputChannels", 2}}, ""},
        DUAL_CHANNEL_CASE{
            false,
            {{"SetElbowInputChannels", 2}, {"SetElbowInputChannels", 2}, {"SetElbowInputChannels", 2}},
            "Communications Error...: (5a) Cannot access the K9 Elbow controller!"}),
    [](const auto& info) { return std::string(info.param.controllerTakesIt ? "Taken" : "Refused"); });

class WizFiltered : public WizSetup, public ::testing::WithParamInterface<bool> {};

TEST_P(WizFiltered, TheFilteredElectrodesAreOfferedOnlyWithModes12And13And15) {
    const bool lacking = GetParam();
    // Taking away one of the three modes is enough to hide the choice. The patch is set before the
    // pages are reached, so it holds when page 0400 is shown.
    if (lacking) OnIdentify([] { GLBL_ElbowDevCaps.SupportsCtrlType_13 = 0; });
    ReachPage0300();
    NextUntil(page0400);
    EXPECT_EQ(page0400->device.filtered->isVisible(), !lacking);
    // The radio button and its label have to agree; a label left behind would still take clicks.
    EXPECT_EQ(page0400->device.filteredName->isVisible(), !lacking);
}

// Bool() runs the test with false and then true, which the name function turns into AllThree and
// Lacking.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutMode13, WizFiltered, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Lacking" : "AllThree"); });

TEST_F(WizSetup, OnPage0420TheActivePreampChoiceWritesNothingAndAnotherOneWrites) {
    ReachPage0300();
    UserClick(page0300->RBTN_CfgWizPg3Simultaneous);
    NextUntil(page0420);
    // The test rests on this starting point: the preamplifier is the active choice, so the O key
    // and the click on its detail label both select what is already set.
    ASSERT_TRUE(page0420->device.preamp->isChecked());
    TakeWrites();
    UserKey(page0420, Qt::Key_O);
    UserClick(page0420->device.preampDetail);
    EXPECT_TRUE(TakeWrites().empty());
    UserKey(page0420, Qt::Key_A);
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetHandInputType", K_INPUT_ALTERNATE}}));
    UserClick(page0420->device.preampName);
    // The comparison has to be made with the choice held before the click. If the page compared
    // after the button had changed, it would find no difference and write nothing.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"SetHandInputType", K_INPUT_PREAMPLIFIED}}))
        << "the choice before the click was the alternate input";
    EXPECT_EQ(GetControlInputType(K_HAND_WRIST_CONTROLLER), K_INPUT_PREAMPLIFIED);
    EXPECT_TRUE(page0420->device.preamp->isChecked());
}

TEST_F(WizSetup, Page0500sBackGoesByTheChoicesOfPage0300) {
    // Only sequential control with common inputs (0, 0) leads back to page 0400. In the other
    // three cases the hand has its own input, so Back goes to page 0420.
    const struct {
        int seqSim, separate;
        const char* page;
    } cases[] = {{0, 0, "FRM_CfgWizPg0400"},
                 {0, 1, "FRM_CfgWizPg0420"},
                 {1, 0, "FRM_CfgWizPg0420"},
                 {1, 1, "FRM_CfgWizPg0420"}};
    ReachPage0300();
    NextUntil(page0500);
    for (const auto& c : cases) {
        // Each round ends with another page open, so everything but page 0500 is hidden first.
        // Otherwise a page left from the round before could make the check pass.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != page0500) w->hide();
        page0500->show();
        // Groups 4 and 5 belong to page 0300. They are set directly, without going through that
        // page, so that each of the four combinations can be tried from page 0500.
        WizGroup(4).SetBtnIdxQuietly(c.seqSim);
        WizGroup(5).SetBtnIdxQuietly(c.separate);
        UserClick(page0500->IMG_CfgWizPg5Back);
        EXPECT_TRUE(Shows(FindWizWindow(c.page))) << c.seqSim << c.separate;
        EXPECT_FALSE(Shows(page0500));
    }
}

TEST_F(WizSetup, WithoutAWristMotorTheAnswerIsDisabledAndTheHintShows) {
    // Removes the jumper file that SetUp wrote, before the controller is identified, so that no
    // wrist motor is reported.
    std::filesystem::remove(folder / "$$CFGJMP.SIM");
    ReachPage0300();
    NextUntil(page0500);
    EXPECT_EQ(
        Text(page0500->LBL_CfgWizPg5PriorSelections),
        "Before you can enable wrist control, you must\nfirst connect a wrist motor to the Ostrel Arm.\n");
    for (QWidget* w : {page0500->RBTN_CfgWizPg5UsingWristYes, page0500->RBTN_CfgWizPg5UsingWristNo,
                       page0500->RBTN_WristCtrlVersionAMyo, page0500->RBTN_WristCtrlVersionBSwitch})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The key must not get round the disabled buttons: with no motor, nothing may be written.
    UserKey(page0500, Qt::Key_Y);
    EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(WizSetup, NoDisablesTheVersionChoiceBeforeTheWristIsSwitchedOff) {
    static TFRM_CfgWizPg0500* page = nullptr;
    // Starts as true so that the test also fails if the write does not take place; only the
    // routine below can make it false.
    static bool versionUsableAtWrite = true;
    page = page0500;
    ReachPage0300();
    NextUntil(page0500);
    UserKey(page0500, Qt::Key_Y);
    ASSERT_TRUE(page0500->RBTN_WristCtrlVersionAMyo->isEnabled());
    // Put in place after Y was handled, so it sees only the write caused by No. It captures
    // nothing, which is why the page and the result are statics.
    GLBL_WizWrites.SetWristControlEnabled = [](int v) {
        // Looks at the buttons during the write itself. A check after the click could not tell
        // whether they were disabled before the write or only afterwards.
        versionUsableAtWrite =
            page->RBTN_WristCtrlVersionAMyo->isEnabled() || page->RBTN_WristCtrlVersionBSwitch->isEnabled();
        // Passes the value on to the real routine, so that the page finds the wrist switched off
        // when it goes on.
        return WizLinkWrites().SetWristControlEnabled(v);
    };
    UserClick(page0500->RBTN_CfgWizPg5UsingWristNo);
    EXPECT_FALSE(versionUsableAtWrite);
    EXPECT_FALSE(page0500->RBTN_WristCtrlVersionBSwitch->isEnabled());
    EXPECT_TRUE(page0500->RBTN_CfgWizPg5UsingWristNo->isChecked());
    // The detail text is greyed through its colour, so it is compared with the application's
    // colour for disabled text.
    EXPECT_EQ(page0500->LBL_CfgWizPg5VersionADetail->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(WizSetup, NewerHardwareDescribesTheDetectedTerminalDevice) {
    static int status = 0;
    const struct {
        int status;
        const char* text;
    } cases[] = {{0, "Verrant Terminal Device Attached"},
                 {1, "Improper Terminal Device Detected - Please Call Verrant"},
                 {2, "In-Hand Controller Terminal Device Attached"},
                 {3, "TD Power Connected Backwards - Please Call Verrant"},
                 {4, "Hand Switch Open or Terminal Device Removed"}};
    GLBL_WizWrites.GetTermDevStatusLegacy = [] { return status; };
    ReachPage0300();
    NextUntil(page0600);
    for (const auto& c : cases) {
        status = c.status;
        // Showing is repeated by a direct call, so the page reads the new status without being
        // left and entered again.
        page0600->FormShow();
        EXPECT_EQ(Text(page0600->LBL_AutoDetectedTD_Description), c.text);
        EXPECT_TRUE(page0600->LBL_AutoDetectedTD_Description->isVisible());
        EXPECT_FALSE(page0600->LBL_CfgWizP0600FeelgripHand->isVisible());
        EXPECT_FALSE(page0600->LBL_CfgWizPg0600WarningMsg->isVisible());
    }
    // Showing the page five times with different states only describes the device; on hardware
    // that detects it, none of them may cause a write.
    EXPECT_TRUE(TakeWrites().empty()) << "nothing is configured";
    // The summary line uses a shorter wording than the page for the same status 4, and starts with
    // a space like the other lines of that list.
    EXPECT_EQ(DescribeWizTermDev(4), " Hand Switch Open or TD Removed");
}

struct IMPROPER_CASE {
    bool alwaysImproper;
    // The number of configuration writes and of status reads expected while page 0600 is being
    // shown.
    int writes, reads;
};
class WizImproperDevice : public WizSetup, public ::testing::WithParamInterface<IMPROPER_CASE> {};

// The status is read before each round of three writes. If the first round helps, that is read,
// three writes, read: 3 writes and 2 reads. If the device stays improper, three such rounds give 9
// writes and 3 reads, and the page stops there.
TEST_P(WizImproperDevice, OnOldHardwareAnImproperDeviceGetsThreeWritesPerRoundForAtMostThreeRounds) {
    static int reads = 0;
    static bool alwaysImproper = false;
    const IMPROPER_CASE& c = GetParam();
    {
        OldTerminalDeviceHardware();
        // The statics keep their values between the two cases, so they are set afresh here.
        reads = 0;
        alwaysImproper = c.alwaysImproper;
        // Counts each read. It either insists on status 1 or passes on what the simulated
        // controller really holds.
        GLBL_WizWrites.GetTermDevStatusLegacy = [] {
            ++reads;
            return alwaysImproper ? 1 : GetTermDevStatusLegacy();
        };
        ReachPage0300();
        // Done after the pages are reached and before page 0600 is shown, so that page 0600 is the
        // one to find status 1.
        ASSERT_EQ(CmdSetTerminalDeviceConfig(1), 1) << "the controller takes the device as improper";
        ASSERT_EQ(GetTermDevStatusLegacy(), 1);
        NextUntil(page0500);
        TakeWrites();
        // Reset just before page 0600 is shown, as reads made on the way there are not part of the
        // count.
        reads = 0;
        UserKey(page0500, Qt::Key_Return);
        ASSERT_TRUE(Shows(page0600));
        // The expected list is built as 3 or 9 copies of the same write, so any other value or
        // routine in between fails the test too.
        EXPECT_EQ(TakeWrites(), std::vector<WIZ_WRITE>(size_t(c.writes), {"CmdSetTerminalDeviceConfig", 2}));
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(Text(page0600->LBL_CfgWizPg0600TermDevPrompt),
                  "What type of terminal device will you be using?");
        EXPECT_TRUE(page0600->RBTN_CfgWizPg0600FeelgripHand->isChecked());
        EXPECT_FALSE(page0600->LBL_AutoDetectedTD_Description->isVisible());
        // Even when all three rounds fail, the page opens normally with its device choices and
        // shows no message.
        EXPECT_EQ(LastBox(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(MendedOrNot, WizImproperDevice,
                         ::testing::Values(IMPROPER_CASE{false, 3, 2}, IMPROPER_CASE{true, 9, 3}),
                         [](const auto& info) {
                             return std::string(info.param.alwaysImproper ? "StaysImproper" : "Mended");
                         });

struct CONFIRM_CASE {
    // The button the user is taken to press in the confirmation box.
    int answer;
    std::vector<WIZ_WRITE> writes;
    // Whether the hand without its own controller is the one selected in the end.
    bool ownHand;
};
class WizConfirm : public WizSetup, public ::testing::WithParamInterface<CONFIRM_CASE> {};

TEST_P(WizConfirm, ADeviceWithoutItsOwnControllerIsConfiguredOnlyAfterTheUserConfirms) {
    const CONFIRM_CASE& c = GetParam();
    {
        OldTerminalDeviceHardware();
        ReachPage0300();
        // Starts from configuration 2, which the controller reports as status 2, so that choosing
        // the other hand is a real change.
        ASSERT_EQ(CmdSetTerminalDeviceConfig(2), 1) << "a device with its own controller";
        NextUntil(page0600);
        ASSERT_TRUE(page0600->RBTN_CfgWizPg0600FeelgripHand->isChecked());
        EXPECT_FALSE(page0600->LBL_CfgWizPg0600WarningMsg->isVisible());
        TakeWrites();
        // Queued before the click, because the question is asked and answered while the click is
        // still being handled.
        boxes.answers.push_back(c.answer);
        UserClick(page0600->LBL_CfgWizPg0600OstrelModifiedHand);
        ASSERT_GE(boxes.boxes.size(), 1u);
        const RecordedBox& ask = boxes.boxes[0];
        EXPECT_EQ(ask.text,
                  "To avoid permanent damage, make certain that there is NOT a Feelgrip Hand or DRX "
                  "Hand connected before making this change.");
        EXPECT_EQ(ask.caption, "Do you want to continue ??");
        // MB_DEFBUTTON2 makes Cancel the default button, so pressing Enter without reading does
        // not confirm the change.
        EXPECT_EQ(ask.flags, MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2);
        if (c.answer == IDCANCEL) {
            // Cancel brings a second box saying that nothing was changed; the count is asserted
            // because that box is read next.
            ASSERT_EQ(boxes.boxes.size(), 2u);
            EXPECT_EQ(boxes.boxes[1].caption + ": " + boxes.boxes[1].text,
                      "Operation was Cancelled!: No configuration change will be made!");
        }
        // Cancel writes too: configuration 2, the one held before, is sent again. OK sends 0.
        EXPECT_EQ(TakeWrites(), c.writes);
        EXPECT_EQ(GetTermDevStatusLegacy(), c.ownHand ? 0 : 2) << "read back from the controller";
        EXPECT_EQ(page0600->RBTN_CfgWizPg0600OstrelHand->isChecked(), c.ownHand);
        // The warning belongs to the device without its own controller, so it shows after OK and
        // stays away after Cancel.
        EXPECT_EQ(page0600->LBL_CfgWizPg0600WarningMsg->isVisible(), c.ownHand);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OkOrCancel, WizConfirm,
    ::testing::Values(CONFIRM_CASE{IDOK, {{"CmdSetTerminalDeviceConfig", 0}}, true},
                      CONFIRM_CASE{IDCANCEL, {{"CmdSetTerminalDeviceConfig", 2}}, false}),
    [](const auto& info) { return std::string(info.param.answer == IDOK ? "Ok" : "Cancel"); });

TEST_F(WizSetup, AFailedWriteRestartsTheWizardWithThePleaseWaitLabelShown) {
    ReachPage0300();
    NextUntil(page0500);
    // Only the version write fails. The Y key still uses the working routine, so the failure comes
    // from B.
    GLBL_WizWrites.CmdSetWristMotorControlScheme = [](int) { return -2; };
    UserKey(page0500, Qt::Key_Y);
    UserKey(page0500, Qt::Key_B);
    EXPECT_EQ(GLBL_NavRequest, K_NAV_RESTART_WIZARD);
    // The label stays up because the page is about to be replaced; the request itself is carried
    // out by the next tick, which brings page 0100 back.
    EXPECT_FALSE(page0500->LBL_CfgWizPg0500PleaseWait->isHidden());
    Tick();
    EXPECT_TRUE(Shows(page0100));
    EXPECT_FALSE(Shows(page0500));
}

// ---------------------------------------------------------------------------------------------------------
// The radio groups of the set-up pages show what the controllers hold

// A click the user makes while a choice is still being written reaches the page only when the write is
// over: each write posts the pending click, which is handled once the page shows again.
QPointer<QWidget> gClickDuringWrite;
// A copy of the table as the base fixture set it up. The routines installed later call through it,
// so the writes are still recorded and carried out.
WIZ_WRITE_CALLS gRecordedWrites;

void PostClickDuringWrite() {
    QWidget* widget = gClickDuringWrite;
    // Cleared before posting, so a choice that causes several writes posts only one click. The
    // empty pointer also tells Choose() that a write took place.
    gClickDuringWrite = nullptr;
    if (!widget) return;
    // Eight pixels from the left edge and halfway down, which falls on the round mark of a radio
    // button rather than beside its text.
    const QPointF at(8, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    // postEvent() only queues the event and takes ownership of it. The click is therefore
    // delivered when events are next processed, as a real one would be, and not inside the write.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// A group's check marks, one character per index: "01" is the second button alone checked.
std::string Marks(int group) {
    std::string marks;
    for (int i = 0; i < WizGroup(group).Count(); ++i) {
        // An index without a button counts as not checked, so the string is still as long as the
        // group.
        const QRadioButton* button = WizGroup(group).GetBtnByIdx(i);
        marks += button && button->isChecked() ? '1' : '0';
    }
    return marks;
}

struct GROUP_MARKS {
    int group;
    // One character per button, in the form that Marks() returns.
    const char* marks;
};

class WizRadios : public WizSetup, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        WizSetup::SetUp();
        // Copied after the base set-up, when the table already holds the recording routines, and
        // before the macro replaces them. Copied any later, the new routines would call themselves
        // without end.
        gRecordedWrites = GLBL_WizWrites;
// A macro because each routine must name its own member of the table, while a lambda that captures
// nothing cannot be told which one. The click is posted first, then the write runs.
#define KELVANE_CLICK_DURING(routine)                                                                        \
    GLBL_WizWrites.routine = [](int v) {                                                                     \
        PostClickDuringWrite();                                                                              \
        return gRecordedWrites.routine(v);                                                                   \
    }
        KELVANE_CLICK_DURING(CmdSetSequentialOrSimultaneous);
        KELVANE_CLICK_DURING(CmdK9HW_SetSeqModeInputConfig);
        KELVANE_CLICK_DURING(SetElbowInputType);
        KELVANE_CLICK_DURING(SetElbowInputChannels);
        KELVANE_CLICK_DURING(SetHandInputType);
        KELVANE_CLICK_DURING(SetHandInputChannels);
        KELVANE_CLICK_DURING(SetWristControlEnabled);
        KELVANE_CLICK_DURING(CmdSetWristMotorControlScheme);
        KELVANE_CLICK_DURING(CmdSetTerminalDeviceConfig);
#undef KELVANE_CLICK_DURING
    }
    void TearDown() override {
        // A click not yet used would otherwise be posted by the first write of the next test, to a
        // widget that may belong to another page.
        gClickDuringWrite = nullptr;
        WizSetup::TearDown();
    }

    // A choice made on a page: it is written; `during` is the radio the user clicks meanwhile.
    void Choose(QWidget* radio, QWidget* during = nullptr) {
        // Set before the click, because the write happens while the click is being handled.
        gClickDuringWrite = during;
        UserClick(radio);
        // Cleared by the first write, so a pointer still set means that the choice did not reach a
        // write. With no second radio given, this passes trivially.
        ASSERT_FALSE(gClickDuringWrite) << "the choice was written";
        // Delivers whatever is still queued, so that the page has dealt with the second click
        // before the caller looks at it.
        QCoreApplication::sendPostedEvents();
    }
    void ReachSimultaneousPage0400() {
        ReachPage0300();
        Choose(page0300->RBTN_CfgWizPg3Simultaneous);
        UserKey(page0300, Qt::Key_Return);
        ASSERT_TRUE(Shows(page0400));
    }
    // Goes by way of page 0400, since simultaneous control is what leads from there to the hand's
    // own input page.
    void ReachSimultaneousPage0420() {
        ReachSimultaneousPage0400();
        UserKey(page0400, Qt::Key_Return);
        ASSERT_TRUE(Shows(page0420));
    }
    void ReachWristOnPage0500() {
        ReachPage0300();
        NextUntil(page0500);
        // The version buttons can be used only with the wrist on, so the cases that choose a
        // version start from here.
        Choose(page0500->RBTN_CfgWizPg5UsingWristYes);
    }
    static void ExpectMarks(const std::vector<GROUP_MARKS>& expected) {
        for (const GROUP_MARKS& g : expected)
            EXPECT_EQ(Marks(g.group), g.marks) << "group " << g.group;
    }

    // A choice is written and, while that write runs, the user clicks another radio of the page: the
    // click is refused. Then every group of the page shows what the controllers hold, and the same
    // click once the wait is over writes the choice.
    struct REFUSED_CLICK {
        std::function<void()> reach;        // reaches the page
        std::function<QWidget*()> accepted; // the choice that is written
        std::function<QWidget*()> refused;  // the radio clicked during that write
        std::vector<GROUP_MARKS> marks;     // what the page's groups show after the refusal
        WIZ_WRITE write;                    // what the refused radio's click writes later
    };
    // Parameters are created before any fixture exists, so they cannot hold pages or widgets. The
    // test gets a name, and this turns it into functions that are called on the running fixture,
    // once its pages can be reached.
    REFUSED_CLICK RefusedClick(const std::string& name) {
        if (name == "Page0300SimultaneousWhileSeparateInputsAreWritten")
            return {[this] { ReachPage0300(); },
                    [this] { return page0300->RBTN_SequentialSeparateInputs; },
                    [this] { return page0300->RBTN_CfgWizPg3Simultaneous; },
                    {{4, "10"}, {5, "01"}},
                    {"CmdSetSequentialOrSimultaneous", 1}};
        // Only group 4 is compared here, since the choice of inputs has no part in simultaneous
        // control. "01" means that the second button, simultaneous, stays checked although
        // sequential was clicked.
        if (name == "Page0300SequentialWhileSimultaneousIsWritten")
            return {[this] { ReachPage0300(); },
                    [this] { return page0300->RBTN_CfgWizPg3Simultaneous; },
                    [this] { return page0300->RBTN_CfgWizPg3Sequential; },
                    {{4, "01"}},
                    {"CmdSetSequentialOrSimultaneous", 0}};
        if (name == "Page0300SameInputsWhileSeparateInputsAreWritten")
            return {[this] { ReachPage0300(); },
                    [this] { return page0300->RBTN_SequentialSeparateInputs; },
                    [this] { return page0300->RBTN_SequentialSameInputs; },
                    {{4, "10"}, {5, "01"}},
                    {"CmdK9HW_SetSeqModeInputConfig", 0}};
        // "100" is the preamplifier, still checked among the three devices despite the click on
        // the alternate input; "10" is the single channel that was accepted.
        if (name == "Page0400DeviceWhileChannelsAreWritten")
            return {[this] { ReachSimultaneousPage0400(); },
                    [this] { return page0400->RBTN_CfgWizPg0400_SingleChannel; },
                    [this] { return page0400->device.alternate; },
                    {{6, "100"}, {7, "10"}},
                    {"SetElbowInputType", 0}};
        if (name == "Page0420DeviceWhileChannelsAreWritten")
            return {[this] { ReachSimultaneousPage0420(); },
                    [this] { return page0420->RBTN_CfgWizPg0420_SingleChannel; },
                    [this] { return page0420->device.alternate; },
                    {{10, "100"}, {11, "10"}},
                    {"SetHandInputType", 0}};
        // The wrist stays on ("10" in group 13) although No was clicked during the write, and
        // group 14 shows version A, the choice that was written.
        if (name == "Page0500WristWhileVersionIsWritten")
            return {[this] { ReachWristOnPage0500(); },
                    [this] { return page0500->RBTN_WristCtrlVersionAMyo; },
                    [this] { return page0500->RBTN_CfgWizPg5UsingWristNo; },
                    {{13, "10"}, {14, "10"}},
                    {"SetWristControlEnabled", 0}};
        // A name without a case is reported here; the empty functions returned with it throw when
        // the test calls them, so the test cannot pass by mistake.
        ADD_FAILURE() << "no case " << name;
        return {};
    }
};

TEST_P(WizRadios, AClickRefusedWhileAChoiceIsWrittenLeavesTheHeldChoicesShownAndWorksOnceTheWaitIsOver) {
    const REFUSED_CLICK c = RefusedClick(GetParam());
    c.reach();
    TakeWrites();
    QWidget* refused = c.refused();
    // The first radio is clicked and written; the second click arrives while that write runs and
    // must be dropped, leaving neither a write nor a moved check mark.
    Choose(c.accepted(), refused);
    const auto writes = TakeWrites();
    // The size is asserted because a second entry would mean that the click was carried out late
    // instead of being refused.
    ASSERT_EQ(writes.size(), 1u) << "only the accepted choice is written: "
                                 << ::testing::PrintToString(writes);
    ExpectMarks(c.marks);
    ASSERT_EQ(LastBox(), "");

    // This matters because a refused click that had left its radio checked would make the page
    // take the new click for one on the active choice, and write nothing.
    Choose(refused);
    // Only the first write is compared, as choosing the same inputs may be followed by writes that
    // match the hand to the elbow.
    EXPECT_EQ(TakeWrites().front(), c.write);
    EXPECT_TRUE(static_cast<QRadioButton*>(refused)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Pages, WizRadios,
                         ::testing::Values("Page0300SimultaneousWhileSeparateInputsAreWritten",
                                           "Page0300SequentialWhileSimultaneousIsWritten",
                                           "Page0300SameInputsWhileSeparateInputsAreWritten",
                                           "Page0400DeviceWhileChannelsAreWritten",
                                           "Page0420DeviceWhileChannelsAreWritten",
                                           "Page0500WristWhileVersionIsWritten"));

// The user's path through page 0300: separate inputs, then simultaneous control clicked while the inputs
// are written (refused), then again once the page is back; page 0400 and page 0300 shown again by its Back
// agree with the controller.
TEST_F(WizRadios, SimultaneousClickedAgainAfterARefusalIsWrittenAndBothPagesShowIt) {
    ReachPage0300();
    Choose(page0300->LBL_SequentialSeparateInputs, page0300->RBTN_CfgWizPg3Simultaneous);
    // A single entry shows that the refused click for simultaneous control did not reach the
    // controller; the mode read back below is still 0.
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdK9HW_SetSeqModeInputConfig", 1}}));
    EXPECT_EQ(GetSeqOrSimMode(), 0);
    EXPECT_TRUE(page0300->RBTN_CfgWizPg3Sequential->isChecked());
    EXPECT_FALSE(page0300->RBTN_CfgWizPg3Simultaneous->isChecked());

    Choose(page0300->RBTN_CfgWizPg3Simultaneous);
    EXPECT_EQ(TakeWrites(), (std::vector<WIZ_WRITE>{{"CmdSetSequentialOrSimultaneous", 1}}));
    EXPECT_EQ(GetSeqOrSimMode(), 1);
    UserKey(page0300, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0400));
    EXPECT_EQ(Text(page0400->LBL_CfgWizPg4PriorSelections), " Simultaneous Elbow and Hand\n");

    // Back shows page 0300 anew, so its check marks and its step count have to come out right a
    // second time, after the earlier refusal.
    UserClick(page0400->IMG_CfgWizPg4Back);
    ASSERT_TRUE(Shows(page0300));
    EXPECT_TRUE(page0300->RBTN_CfgWizPg3Simultaneous->isChecked());
    EXPECT_FALSE(page0300->RBTN_CfgWizPg3Sequential->isChecked());
    EXPECT_EQ(page0300->windowTitle().toStdString(), "K9 Set Up Wizard - Step 1 of 5" + K_SIM);
    EXPECT_EQ(LastBox(), "");
}

// A page shown again, by the Back of the page after it, shows in each group what the controllers hold.
class WizRadiosShownAgain : public WizRadios {
protected:
    // One case: how to get to the page and choose, which page it is, how to return to it, and what
    // its groups must show both before leaving and after coming back.
    struct SHOWN_AGAIN {
        std::function<void()> reachAndChoose; // reaches the page and makes the choices
        std::function<TWizPage*()> page;
        std::function<QWidget*()> back; // the Back of the page that Next leads to
        std::vector<GROUP_MARKS> marks;
    };
    // Works by name for the same reason as RefusedClick(): the widgets exist only on the running
    // fixture.
    SHOWN_AGAIN ShownAgain(const std::string& name) {
        if (name == "Page0300WithSimultaneousControl")
            return {[this] {
                        ReachPage0300();
                        Choose(page0300->RBTN_CfgWizPg3Simultaneous);
                    },
                    [this] { return page0300; },
                    [this] { return page0400->IMG_CfgWizPg4Back; },
                    {{4, "01"}}};
        // Sequential control with separate inputs: the first button of group 4 and the second of
        // group 5. Page 0400 still follows, so its Back is the one used.
        if (name == "Page0300WithSeparateInputs")
            return {[this] {
                        ReachPage0300();
                        Choose(page0300->RBTN_SequentialSeparateInputs);
                    },
                    [this] { return page0300; },
                    [this] { return page0400->IMG_CfgWizPg4Back; },
                    {{4, "10"}, {5, "01"}}};
        if (name == "Page0400WithSingleChannel")
            return {[this] {
                        ReachSimultaneousPage0400();
                        Choose(page0400->RBTN_CfgWizPg0400_SingleChannel);
                    },
                    [this] { return page0400; },
                    [this] { return page0420->IMG_CfgWizPg0420Back; },
                    {{6, "100"}, {7, "10"}}};
        if (name == "Page0420WithSingleChannel")
            return {[this] {
                        ReachSimultaneousPage0420();
                        Choose(page0420->RBTN_CfgWizPg0420_SingleChannel);
                    },
                    [this] { return page0420; },
                    [this] { return page0500->IMG_CfgWizPg5Back; },
                    {{10, "100"}, {11, "10"}}};
        if (name == "Page0500WithTheWristOnVersionB")
            return {[this] {
                        ReachWristOnPage0500();
                        Choose(page0500->RBTN_WristCtrlVersionBSwitch);
                    },
                    [this] { return page0500; },
                    [this] { return page0600->IMG_CfgWizPg6Back; },
                    {{13, "10"}, {14, "01"}}};
        // Needs the older hardware, because with automatic detection page 0600 hides these
        // buttons. The patch comes first, so that it already applies when the pages are reached.
        if (name == "Page0600WithAVerrantHandOnOldHardware")
            return {[this] {
                        OldTerminalDeviceHardware();
                        ReachPage0300();
                        NextUntil(page0600);
                        // This choice asks for confirmation, so it leaves a message box in the
                        // record.
                        Choose(page0600->RBTN_CfgWizPg0600OstrelHand);
                    },
                    [this] { return page0600; },
                    [this] { return page0700->IMG_CfgWizPg7Back; },
                    {{15, "01"}}};
        ADD_FAILURE() << "no case " << name;
        return {};
    }
};

TEST_P(WizRadiosShownAgain, APageShownAgainByBackShowsTheChoicesTheControllersHold) {
    const SHOWN_AGAIN c = ShownAgain(GetParam());
    c.reachAndChoose();
    // Forgets boxes that belong to making the choice, such as the confirmation on page 0600, so
    // the last check sees only those caused by leaving and coming back.
    boxes.boxes.clear();
    TWizPage* page = c.page();
    ASSERT_TRUE(Shows(page));
    // Checked before leaving as well; a wrong mark found only after Back can then be put down to
    // the page being shown again.
    ExpectMarks(c.marks);
    UserKey(page, Qt::Key_Return);
    // If Return had not left the page, the click on Back would go to a page that is not showing
    // and the comparison below would prove nothing.
    ASSERT_FALSE(Shows(page));
    UserClick(c.back());
    ASSERT_TRUE(Shows(page));
    ExpectMarks(c.marks);
    EXPECT_EQ(LastBox(), "");
}

// Each string has to match a name in ShownAgain() exactly; one that does not is reported as a
// failure there.
INSTANTIATE_TEST_SUITE_P(Pages, WizRadiosShownAgain,
                         ::testing::Values("Page0300WithSimultaneousControl", "Page0300WithSeparateInputs",
                                           "Page0400WithSingleChannel", "Page0420WithSingleChannel",
                                           "Page0500WithTheWristOnVersionB",
                                           "Page0600WithAVerrantHandOnOldHardware"));

} // namespace
