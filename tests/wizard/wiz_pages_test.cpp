// Wizard pages 0100 and 0200, the summary and the Connecting window in demo mode, driven by keys and
// clicks from the program's start to the hand/wrist main menu; the captions; and the pages' failures.
#include "wizard/WizDemoFixture.h"

#include "link/CSRC_DevCaps.h"
#include "screenkit/CSRC_SmallWindows.h"

#include <cstring>

namespace {

using WizDemo = WizDemoTest;

// Walks one path end to end, so each stage starts from the global state the stage before it left.
// ASSERT is used where the following lines would click on, or read through, something that is not
// there.
TEST_F(WizDemo, TheArmSystemIsSetUpFromTheFirstPageThroughTheSummaryToTheHandWristMainMenu) {
    ReachPage0100();
    EXPECT_FALSE(Shows(FRM_MainScreen)) << "the wizard replaces the main window";
    EXPECT_TRUE(page0100->SimulationLabel->isVisible());
    EXPECT_TRUE(page0100->RBTN_CfgWizPg1Corlan->isChecked());

    // The key only moves the choice: index 1 of group 1 is checked, but the page stays until
    // Return is pressed.
    Key(page0100, Qt::Key_O);
    EXPECT_TRUE(page0100->RBTN_CfgWizPg1OstrelArm->isChecked());
    EXPECT_EQ(WizGroup(1).GetActiveBtnIdx(), 1);
    Key(page0100, Qt::Key_Return);
    ASSERT_TRUE(Shows(FRM_CfgWizConnecting));
    EXPECT_FALSE(Shows(page0100));
    EXPECT_EQ(GLBL_ControlSystem, K_CTRL_SYSTEM_OSTREL_ARM_3);
    EXPECT_EQ(WizNavigatorPending(), K_WIZNAV_CONNECTING);

    // Connecting, then page 0200 identifies both simulated controllers.
    ASSERT_TRUE(TickUntil([this] { return Shows(page0200); }, 50));
    EXPECT_FALSE(Shows(FRM_CfgWizConnecting));
    // The text after << is evaluated only when the assertion fails, that is when there is at least
    // one box, so boxes[0] is in range.
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].caption << ": " << boxes.boxes[0].text;
    ASSERT_NE(GLBL_HandDevCaps.id, nullptr);
    ASSERT_NE(GLBL_ElbowDevCaps.id, nullptr);
    // Only the first four characters are compared, so the rest of the identification string may
    // differ.
    EXPECT_EQ(std::strncmp(GLBL_HandDevCaps.id->SIDstr, "K9HA", 4), 0) << GLBL_HandDevCaps.id->SIDstr;
    EXPECT_EQ(std::strncmp(GLBL_ElbowDevCaps.id->SIDstr, "K9EL", 4), 0) << GLBL_ElbowDevCaps.id->SIDstr;
    EXPECT_TRUE(page0200->RBTN_CfgWizPg2GoToSetupWiz->isChecked())
        << "the step-by-step set-up is offered first";
    EXPECT_TRUE(page0200->LBL_CfgWizPg0200PleaseWait->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Tick(), 0) << "the wizard windows are in charge";

    // The summary choice through its label, then Next.
    Wait(300);
    Click(page0200->LBL_CfgWizPg2Recommendation);
    EXPECT_TRUE(page0200->RBTN_CfgWizPg2GoDirectToSummary->isChecked());
    Click(page0200->IMG_CfgWizPg2Next);
    ASSERT_TRUE(Shows(summary));
    EXPECT_FALSE(Shows(page0200));
    EXPECT_EQ(summary->LBL_CfgWizSummarySeqVsSimul->text(), " Sequential Elbow and Hand (Same Inputs)\n");
    EXPECT_EQ(summary->LBL_LBL_CfgWizSummaryElbowCtrlInpDesc->text(), "Control:");
    EXPECT_FALSE(summary->LBL_CfgWizSummaryHWCtrlInpDesc->isVisible()) << "no hand line for common inputs";
    EXPECT_TRUE(summary->LBL_CfgWizSummaryElbowCtrlInpDesc->text().contains("Input - "));
    EXPECT_FALSE(summary->LBL_CfgWizSummaryWristCtrlType->text().isEmpty());
    EXPECT_NE(summary->LBL_CfgWizSummaryTermDevType->text(), "!UNKNOWN!");
    EXPECT_FALSE(summary->LBL_CfgWizSummaryTermDevType->text().isEmpty());
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    // Next leads to the hand/wrist screens through the connection screen.
    Wait(300);
    Click(summary->IMG_CfgWizSummaryNext);
    EXPECT_FALSE(Shows(summary));
    EXPECT_TRUE(Shows(FRM_MainScreen));
    EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);
    // Leaving page 0200 showed its please-wait label again, and the flag follows that label: 1
    // while the page was in use, 0 from here until the connection state hides the label.
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 0) << "page 0200's please-wait label is still shown on the hidden page";
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_CONNECT; }, 5));
    EXPECT_TRUE(page0200->LBL_CfgWizPg0200PleaseWait->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1) << "the waits of the controller screens pump messages";
    QueueKey(K_KEY_ENTER);
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_HW_SCREENS; }, 200));
    // The hand/wrist screens are reached with a type code from 1500 to 1599.
    EXPECT_GE(GLBL_CtrlTypeCode, 1500);
    EXPECT_LT(GLBL_CtrlTypeCode, 1600);
    EXPECT_EQ(Tick(), 0) << "the hand/wrist main menu is dispatched";
    // The request was recorded at the click on Next; the active controller is checked only after
    // the tick that dispatches the menu.
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// The keys come at about 0, 100 and 360 ms after the page is shown. The first two are refused. The
// last wait has to exceed 250 ms counted from the second key, since that refusal started the wait
// again.
TEST_F(WizDemo, EnterOnPage0100ActsAtOnceButPage0200IgnoresItFor250Ms) {
    ReachPage0200();
    Key(page0200, Qt::Key_Return);
    EXPECT_TRUE(Shows(page0200)) << "within 250 ms of showing";
    Wait(100);
    Key(page0200, Qt::Key_Return);
    EXPECT_TRUE(Shows(page0200)) << "a refused key starts the wait again";
    Wait(260);
    Key(page0200, Qt::Key_Return);
    EXPECT_FALSE(Shows(page0200));
    EXPECT_TRUE(Shows(FRM_CfgWizPg0300)) << "the set-up wizard's first step";
    // isHidden() reads the label's own state. isVisible() would be false here in either case,
    // because the page that holds the label is hidden.
    EXPECT_FALSE(page0200->LBL_CfgWizPg0200PleaseWait->isHidden());
}

TEST_F(WizDemo, TheSummaryJumpedToFromPage0200LeadsBackThereAndWGoesToTheHandWristScreens) {
    ReachPage0200();
    Wait(300);
    // On page 0200 the S key both selects index 2 of group 3 and leaves the page, so no Next is
    // needed.
    Key(page0200, Qt::Key_S);
    ASSERT_TRUE(Shows(summary));
    EXPECT_EQ(WizGroup(3).GetActiveBtnIdx(), 2);
    Wait(300);
    Click(summary->IMG_CfgWizSummaryBack);
    ASSERT_TRUE(Shows(page0200));
    EXPECT_FALSE(Shows(summary));
    Wait(300);
    Key(page0200, Qt::Key_S);
    ASSERT_TRUE(Shows(summary));
    Wait(300);
    Key(summary, Qt::Key_W);
    EXPECT_FALSE(Shows(summary));
    // Leaving for the controller screens makes the pending value the chosen control system instead
    // of a wizard page. The next tick returns 0 and the scheduler is then in its connect state.
    EXPECT_EQ(WizNavigatorPending(), K_CTRL_SYSTEM_OSTREL_ARM_3);
    EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
}

TEST_F(WizDemo, AClickOnASummaryItemOpensThePageThatSetsIt) {
    ReachPage0200();
    Wait(300);
    Key(page0200, Qt::Key_S);
    ASSERT_TRUE(Shows(summary));
    Wait(300);
    // The label acts as a link: clicking the wrist line opens page 0500, and the summary's
    // please-wait label is left showing.
    Click(summary->LBL_CfgWizSummaryWristCtrlType);
    EXPECT_TRUE(Shows(FRM_CfgWizPg0500));
    EXPECT_FALSE(Shows(summary));
    EXPECT_FALSE(summary->LBL_CfgWizSummaryPleaseWait->isHidden());
}

// The hand and elbow menu pictures of page 0200 and of the summary, found by their names; a click soon
// after the page appeared is not taken.
struct MENU_PICTURE {
    bool onSummary;
    const char* picture;
    int controller;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MENU_PICTURE. Without it a failing case would be printed as raw bytes.
void PrintTo(const MENU_PICTURE& c, std::ostream* out) {
    *out << c.picture;
}
class WizMenuPictures : public WizDemoTest, public ::testing::WithParamInterface<MENU_PICTURE> {};

TEST_P(WizMenuPictures, APictureLeavesTheWizardForItsControllerOnceTheClickIsTaken) {
    ReachPage0200();
    TWizPage* page = page0200;
    if (GetParam().onSummary) {
        Wait(300);
        Key(page0200, Qt::Key_S);
        ASSERT_TRUE(Shows(summary));
        page = summary;
    }
    // The search covers only the children of this page, so the same object name can be used on
    // page 0200 and on the summary without confusion.
    auto* picture = page->findChild<TWizClickLabel*>(GetParam().picture);
    ASSERT_NE(picture, nullptr);
    // Kept so that the refused click can be shown to have left the navigator as it was.
    const int pending = WizNavigatorPending();
    Click(picture);
    EXPECT_TRUE(Shows(page)) << "a click at once after the page appeared";
    EXPECT_EQ(WizNavigatorPending(), pending);
    Wait(300);
    Click(picture);
    EXPECT_FALSE(Shows(page));
    EXPECT_TRUE(Shows(FRM_MainScreen));
    EXPECT_EQ(WizNavigatorPending(), K_CTRL_SYSTEM_OSTREL_ARM_3);
    EXPECT_EQ(GLBL_RequestedController, GetParam().controller);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WizMenuPictures,
    ::testing::Values(MENU_PICTURE{false, "IMG_CfgWizSummaryHWMainMenu", K_HAND_WRIST_CONTROLLER},
                      MENU_PICTURE{false, "IMG_CfgWizPg0200ElbowMainMenu", K_ELBOW_CONTROLLER},
                      MENU_PICTURE{true, "IMG_CfgWizSummaryHWMainMenu", K_HAND_WRIST_CONTROLLER},
                      MENU_PICTURE{true, "IMG_CfgWizSummaryElbowMainMenu", K_ELBOW_CONTROLLER}),
    [](const ::testing::TestParamInfo<MENU_PICTURE>& info) {
        // Test names must be unique. One picture name occurs for both pages, so the prefix tells
        // Page0200_IMG_CfgWizSummaryHWMainMenu from Summary_IMG_CfgWizSummaryHWMainMenu.
        return std::string(info.param.onSummary ? "Summary_" : "Page0200_") + info.param.picture;
    });

TEST_F(WizDemo, ChoosingCorlan2LeavesTheWizardWithoutTheConnectingPage) {
    ReachPage0100();
    // No choice is made first: page 0100 opens with the Corlan button checked, so Next alone
    // selects that system.
    Click(page0100->IMG_CfgWizPg1Next);
    EXPECT_FALSE(Shows(page0100));
    EXPECT_FALSE(Shows(FRM_CfgWizConnecting));
    EXPECT_TRUE(Shows(FRM_MainScreen));
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    EXPECT_EQ(GLBL_ControlSystem, K_CTRL_SYSTEM_CORLAN_2);
    // Page 0100 selected the reply stream before the simulated controller was powered; it still
    // identifies itself as the Corlan 2 controller.
    ASSERT_TRUE(TickUntil([] { return GLBL_SchedState == K_SCHED_HW_SCREENS; }, 300));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].caption << ": " << boxes.boxes[0].text;
}

TEST_F(WizDemo, UnrecognisedHandFirmwareOnPage0200EndsTheProgram) {
    // The connection itself accepts the controller; the page's own identification does not.
    GLBL_SchedCalls.EstablishDeviceCapabilities = [] { return 1; };
    // Together with the replaced identification above, this lets the scheduler's own checks pass,
    // so that the failure can only come from page 0200.
    GLBL_SchedCalls.EnforceControlModeValidity = [](int) { return 1; };
    std::filesystem::remove(folder / "DEVCAPS.STG");
    ReachPage0100();
    Key(page0100, Qt::Key_O);
    Key(page0100, Qt::Key_Return);
    // The result is not tested here; the check of GLBL_ExitRequested below fails if the request
    // does not come in time.
    TickUntil([] { return GLBL_ExitRequested == 1; }, 50);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Hand controller firmware version is not recognized!\n");
    EXPECT_EQ(boxes.boxes.back().caption, "Shutting Down...");
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(Tick(), K_END_PROGRAM) << "the scheduler ends the program";
}

TEST_F(WizDemo, EscapeAndClosingAnyPageAskTheProgramToEnd) {
    ReachPage0100();
    Key(page0100, Qt::Key_Escape);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    // Cleared by hand so that the second check proves that closing sets the flag by itself, and
    // not that Escape left it set.
    GLBL_ExitRequested = 0;
    // QWidget::close() returns false when the close event is ignored, so the page stays open while
    // the program is asked to end.
    EXPECT_FALSE(page0100->close());
    EXPECT_TRUE(Shows(page0100));
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(RunCfgWizardNavigator(K_SCRN_RUNNING, 0, 0), K_END_PROGRAM);
}

TEST_F(WizDemo, TheFirstShowingAttachesTheRadioButtonsOnce) {
    ReachPage0100();
    EXPECT_EQ(page0100->windowTitle(), "Verrant User Interface                Simulation                "
                                       "SERIAL #20120622   Version 5.3.1");
    EXPECT_EQ(page0200->windowTitle(), page0100->windowTitle());
    EXPECT_EQ(FRM_CfgWizPg0700->windowTitle(), "K9 Set Up Finished!                 Simulation");
    EXPECT_EQ(AttachWizRadioButtons(), 0) << "attached already";
    EXPECT_EQ(WizGroup(3).GetActiveBtnIdx(), 3);
    EXPECT_EQ(WizGroup(2).Count(), 16);
    Key(page0100, Qt::Key_V);
    // Hiding and showing runs the page's showing a second time; the button chosen with V must
    // survive it.
    page0100->hide();
    page0100->show();
    EXPECT_TRUE(page0100->RBTN_CfgWizPg1VantorArm->isChecked()) << "the choice stays";
}

TEST(WizCaptions, ThePagesCaptionsWithAndWithoutDemoMode) {
    // The flag is shared by every test in the process. The checks below are EXPECT and not ASSERT,
    // so the line that restores it is reached even when one of them fails.
    const int demo = GLBL_DemoMode;
    GLBL_DemoMode = 0;
    EXPECT_EQ(WizWelcomeCaption(), "Verrant User Interface     SERIAL #20120622   Version 5.3.1");
    GLBL_DemoMode = 1;
    EXPECT_EQ(WizWelcomeCaption(), "Verrant User Interface                Simulation                "
                                   "SERIAL #20120622   Version 5.3.1");
    {
        // The windows are built inside this block while demo mode is 1 and are not shown before
        // the check, so the caption must come from construction. The second summary, built after
        // the flag is cleared, lacks the suffix.
        TFRM_CfgWizSummary summary;
        EXPECT_EQ(summary.windowTitle(), "K9 Set Up Summary                 Simulation");
        TFRM_CfgWizConnecting connecting;
        EXPECT_EQ(connecting.windowTitle(), "K9 Set Up Wizard, Connecting to K9...");
        EXPECT_EQ(connecting.palette().color(QPalette::Window), QColor(0x66, 0xCC, 0xFF));
    }
    GLBL_DemoMode = 0;
    TFRM_CfgWizSummary summary;
    EXPECT_EQ(summary.windowTitle(), "K9 Set Up Summary");
    GLBL_DemoMode = demo;
}

} // namespace
