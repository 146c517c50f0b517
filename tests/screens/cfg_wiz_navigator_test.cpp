// The set-up wizard's navigator, the Connecting window's logic with the scan frame on a failed connection,
// the control-mode validity check and the summary's highlight.
#include "screens/CSRC_CtrlModeValidity.h"
#include "wizard/CSRC_CfgWizNavigator.h"

#include "screens/ConnectionScreensFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/scan/CommScanWizardFrame.h"
#include "runtime/CSRC_NameTables.h"
#include "screens/CSRC_ConnectionCalls.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "support/FakeClock.h"
#include "support/FakeController.h"
#include "support/LinkFixture.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_CfgWizSummary.h"
#include "wizard/CSRC_CfgWizWindows.h"
#include "wizard/CSRC_WizCommon.h"

#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's globals that the navigator sets, kept and put back.
class WizNavigator : public ::testing::Test {
protected:
    // A pending action left by an earlier test would answer this test's first step, so the
    // navigator starts cleared here and is cleared again at the end.
    void SetUp() override { ResetCfgWizNavigatorState(); }
    void TearDown() override {
        ResetCfgWizNavigatorState();
        GLBL_ControlSystem = system;
        GLBL_RequestedController = requested;
        GLBL_ExitRequested = 0;
        // The page is a local of the test body and is already destroyed when this runs, so the
        // global must not keep its address.
        FRM_CfgWizPg0100 = nullptr;
    }
    // Both values are taken when the fixture is constructed, before SetUp and the test body, so
    // TearDown puts back what was there before the test.
    int system = GLBL_ControlSystem;
    int requested = GLBL_RequestedController;
};

// The rows are one sequence, not separate cases: each starts from the pending action the row
// before it left. For example, -33001 is answered with 180 and becomes pending, the next two -2000
// steps both give -33001 without using it up, 105 replaces it, and -2013 clears it to 0.
// Reordering or removing a row changes what the later ones must expect.
TEST_F(WizNavigator, EachCodeSetsThePendingActionThatTheNextStepsAnswer) {
    TWizPage page0100("FRM_CfgWizPg0100");
    FRM_CfgWizPg0100 = &page0100;
    const struct {
        int code, controller, next;
        int result;
        int pending;
    } steps[] = {
        {-2013, 0, 0, 180, 0},
        {-2000, 0, 0, -4004, 1}, // shows page 0100
        {-2000, 0, 0, -4004, 1},
        {12345, 0, 0, -31000, 1}, // an unknown code changes nothing
        {-33001, K_HAND_WRIST_CONTROLLER, -33001, 180, -33001},
        {-2000, 0, 0, -33001, -33001},
        {-2000, 0, 0, -33001, -33001}, // returned at every step
        {105, 0, 0, 180, 105},
        {-2013, 0, 0, 180, 0},
        {-31000, 0, 0, -4004, -31000},
    };
    for (const auto& s : steps) {
        // Several rows share the code -2000, so a failure message with that code does not tell by
        // itself which row failed.
        EXPECT_EQ(RunCfgWizardNavigator(s.code, s.controller, s.next), s.result) << s.code;
        EXPECT_EQ(WizNavigatorPending(), s.pending) << s.code;
    }
    EXPECT_TRUE(page0100.isVisible());
    EXPECT_EQ(GLBL_ControlSystem, K_CTRL_SYSTEM_CORLAN_2);
    // The rows after -33001 pass 0 as the controller, and the requested controller must still be
    // the hand/wrist one at the end.
    EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);
    // The last row only makes -31000 pending and still returns -4004. The exit request is raised
    // by the following -2000 step, which is why it is checked on both sides of that step.
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_EQ(RunCfgWizardNavigator(-2000, 0, 0), -31000) << "quit chosen";
    EXPECT_EQ(GLBL_ExitRequested, 1) << "through the program's orderly stop";
}

TEST_F(WizNavigator, AnExitRequestEndsTheWizardAtItsNextStep) {
    // A choice is made pending first, so that the test shows the exit request winning over it:
    // without the request, the next step would answer with that choice.
    RunCfgWizardNavigator(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, K_CTRL_SYSTEM_OSTREL_ARM_3);
    GLBL_ExitRequested = 1;
    EXPECT_EQ(RunCfgWizardNavigator(-2000, 0, 0), -31000);
    EXPECT_EQ(WizNavigatorPending(), -31000);
}

// The port index counts from 0 and the text from 1, so index 2 reads COM 3. An index that stands
// for no port leaves the port out of the line instead of showing a wrong number.
TEST(WizConnectingTexts, TheStatusLineNamesThePortAndTheProgramLineItsVersion) {
    EXPECT_EQ(WizConnectingStatusText(2), "Connecting via COM 3...");
    EXPECT_EQ(WizConnectingStatusText(0), "Connecting via COM 1...");
    EXPECT_EQ(WizConnectingStatusText(-1), "Connecting...");
    EXPECT_EQ(WizConnectingStatusText(K_NO_VALUE), "Connecting...");
    EXPECT_EQ(WizConnectingVersionText(), "User Interface Program SERIAL #20120622   Version 5.3.1");
}

// ---------------------------------------------------------------------------------------------------------
// The control-mode validity check, over the fake controller

// A controller that takes a new control mode from the mode command (the mode is data byte 3).
class ModeTakingController : public FakeController {
public:
    // Only a 12-byte packet with command 77 in byte 3 and 'M' in byte 6 changes the mode. The low
    // four bits of register 130 are replaced and the high four kept: with 0x1B in memory and mode
    // 6 in byte 7, the register becomes 0x16. The packet then goes on to the base class, like
    // every other one, so that it is still handled and logged there.
    int Write(int h, const uint8_t* buffer, int length) override {
        if (length == 12 && buffer[3] == 77 && buffer[6] == 'M')
            memory[130] = uint8_t((memory[130] & 0xF0) | (buffer[7] & 15));
        return FakeController::Write(h, buffer, length);
    }
};

// The hand/wrist controller of these tests has modes 6 and 10 marked as supported. The tests
// choose their starting mode by writing register 130 of the fake controller's memory: 10 for a
// supported mode, 11 for an unsupported one.
class ModeValidity : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        saved = GLBL_LinkCalls;
        // Selecting a controller is reduced to noting which one is active and reporting success,
        // so the packets a test counts do not include a selection exchange.
        GLBL_LinkCalls.SelectActiveController = [](int controller, int) {
            GLBL_ActiveController = controller;
            return 1;
        };
        GLBL_DemoMode = 0;
        GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        // What an earlier controller delivered is not this one's mode.
        ResetRegTimeStamps();
        Init_VX_DIVA_DEV_CAPS(&GLBL_HandDevCaps, "TEST");
        // The flags are set after the record is initialised, so that the initialisation cannot
        // overwrite them.
        GLBL_HandDevCaps.SupportsCtrlType_06 = 1;
        GLBL_HandDevCaps.SupportsCtrlType_10 = 1;
    }
    void TearDown() override {
        // The fake controller is a member and lives until after TearDown, so the port is closed
        // while its other end still exists.
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        GLBL_LinkCalls = saved;
        GLBL_ControlSystem = system;
        GLBL_ActiveController = active;
        GLBL_DemoMode = demo;
    }
    int system = GLBL_ControlSystem;
    int active = GLBL_ActiveController;
    int demo = GLBL_DemoMode;
    ModeTakingController modeCtl;
    LINK_CALLS saved;
};

TEST_F(ModeValidity, ASupportedModeIsLeftAloneWithoutAMessage) {
    modeCtl.memory[130] = 10;
    // The packets logged so far are left out, so the loop below looks only at what the check
    // itself sent. Reading the mode is allowed; a mode command (77) or a guard packet (71) is not.
    const size_t before = modeCtl.packets.size();
    EXPECT_EQ(EnforceControlModeValidity(1), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(modeCtl.Commands(77).empty());
    EXPECT_TRUE(modeCtl.Commands(71).empty());
    for (size_t i = before; i < modeCtl.packets.size(); ++i)
        EXPECT_NE(modeCtl.packets[i].command, 77);
}

TEST_F(ModeValidity, AnUnsupportedModeIsNamedThenTheControllerIsSwitchedToDualEMGRate) {
    modeCtl.memory[130] = 11;
    // The switch is carried out although the result is -2, as the rest of the test shows. With 0
    // as the argument, a caller cannot take -2 to mean that the controller kept its old mode.
    EXPECT_EQ(EnforceControlModeValidity(0), -2) << "no verification asked for";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Control System: Ostrel Arm 3,\n\nActive Controller: K9 Hand/Wrist Controller,\n\n"
              "The controller does not support\n\nEMG_SINGLE_CHANNEL_SERVO mode!");
    EXPECT_EQ(boxes.boxes[0].caption, "Dual EMG Rate Control mode will be selected automatically...");
    ASSERT_EQ(modeCtl.Commands(71).size(), 1u) << "the guard packet";
    const auto modes = modeCtl.Commands(77);
    ASSERT_EQ(modes.size(), 1u);
    // The packet's data starts at byte 4 of the buffer, so data bytes 2 and 3 are the bytes 6 and
    // 7 that the fake controller's Write looks at.
    EXPECT_EQ(modes[0].data[2], 'M');
    EXPECT_EQ(modes[0].data[3], 6);
    // The comparison is strict: a guard packet sent in the same tick as the mode command would
    // fail here.
    EXPECT_LT(modeCtl.Commands(71)[0].tick, modes[0].tick) << "the guard goes first";
    EXPECT_EQ(modeCtl.memory[130] & 15, 6);
}

// Each case measures the wait from the moment the controller is selected again, not from the call,
// so the message and the mode command before it do not count.
TEST_F(ModeValidity, TheWaitForTheNewModesStreamIsBoundedAndEndsWhenTheUserLeaves) {
    // 1500 rounds of 1 ms against a controller that never streams in its new mode; Escape or a close
    // request during the wait ends it at once, and no message about the mode follows.
    struct Case {
        const char* name;
        uint32_t exitAfterMs; // into the wait; 0 = never
        uint32_t minMs, maxMs;
    };
    const Case cases[] = {
        // Beyond the rounds: the wait's re-requests of the register and the settling of the mode read
        // that follows it.
        {"nobody leaves", 0, 1500, 2000},
        {"the program is asked to end", 200, 200, 205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLBL_ExitRequested = 0;
        boxes.boxes.clear();
        // Every case gets a controller of its own, with its own memory and silence, in place of
        // the fixture's. The port is closed and opened again after it is constructed, so that the
        // traffic of this case reaches this controller.
        ModeTakingController silent;
        silent.SetFault(FakeController::Fault::SilentInNewMode);
        silent.memory[130] = 11;
        CommPortClose(0);
        ASSERT_EQ(CommPortOpen(0, 1024, 512), 0);
        // A static local can be written by the selection lambda without a capture. It is set to 0
        // for each case, and 0 means that the selection has not happened yet.
        static uint32_t selectedAt;
        selectedAt = 0;
        GLBL_LinkCalls.SelectActiveController = [](int controller, int) {
            GLBL_ActiveController = controller;
            selectedAt = SysTickCount();
            return 1;
        };
        // The hook runs at each sleep of the fake clock and plays the user who leaves. With the
        // selection at tick 5000 and 200 ms asked for, the first sleep that reaches tick 5200
        // raises the exit request. Before the selection it does nothing, so an exit cannot come
        // too early and end the check before its wait.
        SysClockSetSleepHook([&c](uint32_t tick) {
            if (c.exitAfterMs != 0 && selectedAt != 0 && tick - selectedAt >= c.exitAfterMs)
                GLBL_ExitRequested = 1;
        });
        const int result = EnforceControlModeValidity(1);
        // The hook is taken off before the checks, so that no later sleep can raise the exit
        // request again.
        SysClockSetSleepHook(nullptr);
        ASSERT_NE(selectedAt, 0u);
        // When nobody leaves, the wait ends where the controller's silence ended, as the check
        // goes on working after that. When the user leaves, it ends at the return from the call,
        // so the limit of 205 ms also covers everything done after the request.
        const uint32_t waited = (c.exitAfterMs == 0 ? silent.silenceEndedAt : SysTickCount()) - selectedAt;
        EXPECT_GE(waited, c.minMs);
        EXPECT_LE(waited, c.maxMs);
        if (c.exitAfterMs != 0) {
            EXPECT_EQ(result, -2);
            // The one box is the message that names the unsupported mode. A message that the new
            // mode failed would be a second one.
            ASSERT_EQ(boxes.boxes.size(), 1u) << "only the message before the switch";
        }
        CommPortClose(0);
    }
    // The last case leaves the exit request raised, and this fixture's TearDown does not put it
    // back.
    GLBL_ExitRequested = 0;
}

// In the first case the control system is known and named, and only the controller does not belong
// to it. In the second the controller is a valid one, but without a known system it is reported as
// unknown too.
TEST_F(ModeValidity, AnUnknownSystemOrControllerIsReportedAndNothingIsSent) {
    const struct {
        int system, active;
        const char* text;
    } cases[] = {
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_VANTOR_ARM_CONTROLLER,
         "Control System: Ostrel Arm 3,\nUnknown controller identity!"},
        {K_NO_VALUE, K_HAND_WRIST_CONTROLLER,
         "Unknown control system identity,\nUnknown controller identity!"},
    };
    for (const auto& c : cases) {
        // The recorder keeps its messages across the cases, so it is emptied for the count of one
        // to hold in each.
        boxes.boxes.clear();
        GLBL_ControlSystem = c.system;
        GLBL_ActiveController = c.active;
        EXPECT_EQ(EnforceControlModeValidity(1), -2);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, "EnforceControlModeValidity:");
    }
    EXPECT_TRUE(modeCtl.Commands(77).empty());
}

// ---------------------------------------------------------------------------------------------------------
// The Connecting window over a serial port that is not there

class WizConnecting : public ConnectionScreensTest {
protected:
    void SetUp() override {
        ConnectionScreensTest::SetUp();
        ResetCfgWizNavigatorState();
        // The environment must name the port before the program start-up below. COM5 is port index
        // 4, the one written to the settings file in the next line, and the path behind it does
        // not exist, so an attempt to open it fails.
        setenv("KELVANE_SERIAL_PORTS", "COM5=/nonexistent/kelvane-tty", 1);
        WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_OSTREL_ARM_3, 4);
        Args({});
        // The start-up runs after the settings file and the arguments are in place, and the
        // windows are created after it.
        ASSERT_EQ(ProgramStartUp(), 0);
        CreateWizardWindows();
        page = FRM_CfgWizConnecting;
        page->show();
        ASSERT_EQ(WizNavigatorPending(), K_WIZNAV_CONNECTING) << "its showing hands the steps to its logic";
    }
    void TearDown() override {
        DeleteWizardWindows();
        ResetCfgWizNavigatorState();
        GLBL_ExitRequested = 0;
        GLBL_DemoMode = demo;
        GLBL_ControlSystem = system;
        GLBL_RequestedController = requested;
        ConnectionScreensTest::TearDown();
    }
    int demo = GLBL_DemoMode, system = GLBL_ControlSystem, requested = GLBL_RequestedController;
    // This goes through the navigator, which passes the step to the pending logic. Tests that need
    // the Connecting logic's own result, such as the reconnect code, call Scrn_CfgWizConnecting
    // directly instead.
    int Step() { return RunCfgWizardNavigator(K_SCRN_RUNNING, 0, 0); }
    // Build and the failed attempt: the scan frame is on the page.
    void FailToConnect() {
        // The first step only builds the page and reads the stored port; the second makes the
        // attempt. Both return the same code, so the scan frame is what shows that the attempt has
        // failed.
        ASSERT_EQ(Step(), K_WIZNAV_STAY);
        ASSERT_EQ(Step(), K_WIZNAV_STAY);
        ASSERT_FALSE(page->CommScanFrame1->isHidden());
    }
    FakeClockScope clock;
    TFRM_CfgWizConnecting* page = nullptr;
};

TEST_F(WizConnecting, AFailedConnectionPutsTheScanFrameOnThePageInsteadOfAnError) {
    FailToConnect();
    // Each failed attempt leaves one message of the port, so the number of boxes counts the
    // attempts. The later tests rely on this.
    ASSERT_EQ(boxes.boxes.size(), 1u) << "only the port's own message";
    EXPECT_EQ(boxes.boxes[0].text, "Serial Communications Port is not available...");
    TCommScanFrame* frame = page->CommScanFrame1;
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(page->CommScanGroupBox->isVisible());
    EXPECT_EQ(frame->ScanStatusLabel->text(), "Select Port Scanner Action Below");
    const QColor blue(0x66, 0xCC, 0xFF);
    EXPECT_EQ(page->CommScanGroupBox->palette().color(QPalette::Window), blue);
    EXPECT_EQ(frame->palette().color(QPalette::Window), blue);
    EXPECT_EQ(frame->ManualPortSelectionPanel->palette().color(QPalette::Window), blue);
    EXPECT_TRUE(frame->IsScanSessionActive());
    // The scanner takes over the stored port index, 4, which is the port of the failed attempt.
    EXPECT_EQ(frame->ScanFramePortIdx(), 4);
    // The user can restart or scan, while the parts that belong to a running attempt and to an
    // error are hidden.
    EXPECT_TRUE(page->IMG_CfgWizConnectingRestart->isVisible());
    EXPECT_TRUE(page->LBL_CfgWizConnectingTraffic->isVisible());
    EXPECT_FALSE(page->LBL_CfgWizConnectingWaitRequest->isVisible());
    EXPECT_FALSE(page->LBL_CfgWizConnectingErrMsg1->isVisible());
    EXPECT_FALSE(page->GRPBX_CfgWizConnectCommPort->isVisible());
    EXPECT_EQ(page->LBL_CfgWizConnectingStatusMsg->text(), "");
    EXPECT_EQ(page->LBL_CfgWizConnectingUIVer->text(),
              "User Interface Program SERIAL #20120622   Version 5.3.1");
    // While the user decides, every step stays in the wizard.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Step(), K_WIZNAV_STAY);
    // Still one message after five more steps: waiting for the user does not try the port again.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The frame sits in a group box of the page's own size, in the group box's font: each text stays whole,
// no control runs into the one before it, and nothing runs out of the frame, the box or the page.
TEST_F(WizConnecting, TheScanFrameOnThePageShowsEveryTextWholeInsideItsBox) {
    FailToConnect();
    // Each row lists its controls from left to right, as every control is compared with the one
    // before it. The names are object names, looked up at run time, so a renamed control fails the
    // test instead of the build.
    const std::vector<std::vector<const char*>> rows = {
        {"ScanStatusLabel"},
        {"StartScanButton", "RetryButton", "ExitButton", "ShowLogButton"},
        {"ManualPortSelectionLabel", "ManualCommPortLabel", "ManualPortSelectionEdit",
         "ManualPortSelectionUpDown"},
    };
    for (const std::vector<const char*>& row : rows) {
        // A row starts with an empty rectangle, which intersects nothing, so its first control
        // passes.
        QRect previous;
        for (const char* name : row) {
            SCOPED_TRACE(name);
            auto* control = page->CommScanFrame1->findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr);
            const QFontMetrics metrics(control->font());
            if (auto* label = qobject_cast<QLabel*>(control)) {
                EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
            }
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                // The frame takes room on both sides of the text: a text 80 pixels wide with a
                // frame of 2 needs a button of at least 84.
                EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text()) + 2 * frame);
            }
            // Right and bottom edges only: the manual panel starts left of the frame on purpose.
            for (QWidget* w = control; w != page; w = w->parentWidget()) {
                // The walk goes from the control up to the page and tests each widget against its
                // own parent, so a panel that fits the control but overruns the group box is found
                // too. A QRect's right edge is its last pixel, so in a parent 100 wide 99 still
                // fits and 100 does not.
                const QWidget* parent = w->parentWidget();
                EXPECT_TRUE(w->geometry().right() < parent->width() &&
                            w->geometry().bottom() < parent->height())
                    << w->objectName().toStdString() << " runs out of " << parent->objectName().toStdString();
            }
            // The controls can have different parents, so their positions are brought to the
            // page's coordinates before they are compared.
            const QRect here(control->mapTo(page, QPoint(0, 0)), control->size());
            EXPECT_FALSE(previous.intersects(here)) << "runs into the control before it";
            previous = here;
        }
    }
}

TEST_F(WizConnecting, ExitProgramInTheScanFrameEndsTheProgramThroughTheOrderlyStop) {
    FailToConnect();
    page->CommScanFrame1->ExitButton->click();
    // The click is answered in two steps: this one raises the exit request and stays in the
    // wizard, and the next one sees the request and ends the program.
    EXPECT_EQ(Step(), K_WIZNAV_STAY);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(Step(), K_END_PROGRAM);
}

TEST_F(WizConnecting, TheRestartPictureLeadsBackToTheFirstPage) {
    FailToConnect();
    page->IMG_CfgWizConnectingRestart->Click();
    // The page changes in the step after the click, and the navigator is then left waiting for a
    // choice on page 0100.
    EXPECT_EQ(Step(), K_WIZNAV_STAY);
    EXPECT_TRUE(FRM_CfgWizPg0100->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(WizNavigatorPending(), K_WIZNAV_WAITING);
}

// After Restart the page comes back with the scanner of the failed attempt on it. The next attempt must
// not offer it: a scan would take the port the attempt uses, and its "Exit Program" would go unanswered
// while the attempt runs (or for good, when the attempt connects).
TEST_F(WizConnecting, AfterRestartTheScannerIsOffDuringTheNextAttemptAndItsExitIsAnsweredWhateverTheResult) {
    for (const bool connects : {false, true}) {
        SCOPED_TRACE(connects ? "the attempt connects" : "the attempt fails");
        // A page of its own: the scan frame's exit flag, once set, stays set.
        GLBL_ExitRequested = 0;
        DeleteWizardWindows();
        ResetCfgWizNavigatorState();
        CreateWizardWindows();
        page = FRM_CfgWizConnecting;
        page->show();
        FailToConnect();
        page->IMG_CfgWizConnectingRestart->Click();
        ASSERT_EQ(Step(), K_WIZNAV_STAY);
        ASSERT_FALSE(page->isVisible()) << "back on page 0100";
        // Showing the page again is enough to make its logic pending, so the test need not go
        // through the pages between. The step below only builds; the attempt itself is run later,
        // with the hook in place.
        page->show();
        ASSERT_EQ(WizNavigatorPending(), K_WIZNAV_CONNECTING);
        ASSERT_EQ(Step(), K_WIZNAV_STAY) << "build";

        // A controller that answers on the port, for the attempt that connects.
        std::unique_ptr<FakeController> controller;
        // The whole set of calls is copied and put back after the attempt, so the selection that
        // always succeeds does not reach the next round.
        const CONNECTION_CALLS calls = GLBL_ConnectionCalls;
        if (connects) {
            controller = std::make_unique<FakeController>();
            GLBL_ConnectionCalls.SelectActiveController = [](int controller, int) {
                GLBL_ActiveController = controller;
                return 1;
            };
        }
        // What the user sees (and can click) while the attempt waits; the first wait also brings a click on
        // "Exit Program" that slipped in, as a queued click would.
        struct {
            int waits = 0;
            bool scannerShown = false, restartShown = false;
        } seen;
        TFRM_CfgWizConnecting* p = page;
        // The attempt runs inside a single step, so the page can only be looked at from the sleeps
        // within it. Anything shown during any of them stays recorded in the flags.
        SysClockSetSleepHook([&seen, p](uint32_t) {
            // Sleeps outside the attempt are skipped: the page asks the user to wait only while an
            // attempt is running.
            if (!p->LBL_CfgWizConnectingWaitRequest->isVisibleTo(p)) return;
            seen.scannerShown |= p->CommScanFrame1->isVisibleTo(p) || p->CommScanGroupBox->isVisibleTo(p);
            seen.restartShown |= p->IMG_CfgWizConnectingRestart->isVisibleTo(p);
            // The counter is raised after the comparison, so only the first wait clicks. The click
            // comes while the scanner is hidden, as one already on its way would.
            if (seen.waits++ == 0) p->CommScanFrame1->ExitButton->click();
        });
        const int result = Scrn_CfgWizConnecting(K_WIZCONN_STEP);
        SysClockSetSleepHook(nullptr);
        GLBL_ConnectionCalls = calls;
        controller.reset();

        EXPECT_GT(seen.waits, 0);
        EXPECT_FALSE(seen.scannerShown);
        EXPECT_FALSE(seen.restartShown);
        // The result is the same in both rounds: even an attempt that connects must answer the
        // exit instead of going on.
        EXPECT_EQ(result, K_END_PROGRAM);
        EXPECT_EQ(GLBL_ExitRequested, 1);
        EXPECT_EQ(Step(), K_END_PROGRAM);
        // A handle below 0 marks a port that is not open, and the table itself may not exist, so
        // both are checked before closing.
        for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
            if (GLBL_CommPortTable && GLBL_CommPortTable[idx].handle >= 0) CommPortClose(idx);
    }
}

TEST_F(WizConnecting, AFailedAttemptAfterRestartOffersTheScannerForThePortItTried) {
    FailToConnect();
    page->IMG_CfgWizConnectingRestart->Click();
    ASSERT_EQ(Step(), K_WIZNAV_STAY);
    // The file is changed between the attempts, so index 6 in the scanner proves that the build
    // step read it again. A port remembered from the first attempt would give 4.
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_OSTREL_ARM_3, 6);
    page->show();
    FailToConnect();
    EXPECT_EQ(page->CommScanFrame1->ScanFramePortIdx(), 6);
    EXPECT_TRUE(page->CommScanFrame1->IsScanSessionActive());
    EXPECT_TRUE(page->CommScanGroupBox->isVisible());
    EXPECT_TRUE(page->IMG_CfgWizConnectingRestart->isVisible());
}

TEST_F(WizConnecting, APortConfirmedInTheScannerIsTriedOnceTheSessionEnds) {
    FailToConnect();
    page->CommScanFrame1->SetScanSession(0, 1);
    // The reconnect takes three steps. This one only swaps the scanner for the request to wait and
    // gives the reconnect code; the next builds and the third tries the port.
    EXPECT_EQ(Scrn_CfgWizConnecting(K_WIZCONN_STEP), K_WIZCONN_RECONNECT);
    EXPECT_TRUE(page->CommScanFrame1->isHidden());
    EXPECT_FALSE(page->LBL_CfgWizConnectingWaitRequest->isHidden());
    EXPECT_EQ(Scrn_CfgWizConnecting(K_WIZCONN_STEP), K_WIZNAV_STAY) << "build: the stored port is read";
    EXPECT_EQ(Scrn_CfgWizConnecting(K_WIZCONN_STEP), K_WIZNAV_STAY) << "the attempt fails again";
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(page->CommScanFrame1->isHidden());
}

TEST_F(WizConnecting, APauseOfMoreThan20SecondsBuildsAgain) {
    FailToConnect();
    // One millisecond past the 20 seconds. The logic then builds again instead of going on waiting
    // for the scanner.
    clock.Advance(20001);
    EXPECT_EQ(Scrn_CfgWizConnecting(K_WIZCONN_STEP), K_WIZNAV_STAY);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "the build step only reads the port";
    EXPECT_EQ(Scrn_CfgWizConnecting(K_WIZCONN_STEP), K_WIZNAV_STAY);
    EXPECT_EQ(boxes.boxes.size(), 2u) << "and the next step tries again";
}

// ---------------------------------------------------------------------------------------------------------
// The summary's highlight

class SummaryHighlight : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCfgWizNavigatorState();
        summary = std::make_unique<TFRM_CfgWizSummary>();
        // The program reaches the summary through this global, while the fixture owns the window.
        // TearDown therefore clears the global before it destroys the window.
        FRM_CfgWizSummary = summary.get();
        // No controller answers: the showing's read fails at once, as the highlight needs no controller.
        saved = GLBL_LinkCalls;
        GLBL_LinkCalls.SelectActiveController = [](int, int) { return -2; };
        GLBL_ActiveController = K_NO_VALUE;
    }
    void TearDown() override {
        FRM_CfgWizSummary = nullptr;
        summary.reset();
        ResetCfgWizNavigatorState();
        GLBL_LinkCalls = saved;
        GLBL_ActiveController = active;
        GLBL_NavRequest = K_NO_VALUE;
        // Cleared so that it cannot point at the window destroyed above.
        GLBL_KeyPollForm = nullptr;
    }
    // The highlight is seen in the label's text colour, which its palette holds as WindowText.
    static QColor Colour(QLabel* label) { return label->palette().color(QPalette::WindowText); }
    std::unique_ptr<TFRM_CfgWizSummary> summary;
    LINK_CALLS saved;
    int active = GLBL_ActiveController;
    MessageBoxRecorder boxes;
};

// The result tells whether a colour changed: 1 when a highlight was set, moved or removed, and 0
// when there was nothing to do.
TEST_F(SummaryHighlight, TheItemUnderTheMouseIsYellowAndTheOthersWhite) {
    QLabel* seq = summary->LBL_CfgWizSummarySeqVsSimul;
    QLabel* wrist = summary->LBL_CfgWizSummaryWristCtrlType;
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_ONE, seq), 0) << "nothing while the summary is hidden";
    summary->show();
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_ONE, seq), 1);
    EXPECT_EQ(Colour(seq), QColor(Qt::yellow));
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_ONE, seq), 0) << "already yellow";
    // Moving to another item takes one call: it colours the new label and turns the earlier one
    // white again, so two labels are not yellow at once.
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_ONE, wrist), 1);
    EXPECT_EQ(Colour(wrist), QColor(Qt::yellow));
    EXPECT_EQ(Colour(seq), QColor(Qt::white));
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_NONE, nullptr), 1);
    EXPECT_EQ(Colour(wrist), QColor(Qt::white));
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_NONE, nullptr), 0) << "nothing was highlighted";
    // Asking for one item without giving a label is answered with 0 and must not fail on the null
    // pointer.
    EXPECT_EQ(HighlightWizSummaryItem(K_HIGHLIGHT_ONE, nullptr), 0);
}

} // namespace
