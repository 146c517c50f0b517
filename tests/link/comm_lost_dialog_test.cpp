// The lost-communications dialog's choices, its rescan through the scan window, and the firmware notice.
#include "support/LinkFixture.h"

#include "link/scan/CSRC_CommLostDialog.h"
#include "link/scan/CSRC_CommScanWizardForm.h"
#include "link/scan/CSRC_FirmwareVersionError.h"
#include "support/KeyInjector.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {
// Searches the dialog's children by object name and gives null when none matches, so
// CommLostDialog must already exist when this is called.
QPushButton* Button(const char* name) {
    return CommLostDialog->findChild<QPushButton*>(name);
}
// Clicks the dialog's button once the transaction shows the dialog.
void ClickWhenShown(QObject* owner, const char* name) {
    // The owner deletes the timer at the end of the test, even when the dialog was never shown.
    auto* timer = new QTimer(owner);
    // The lambda runs after this function has returned, so it copies the pointers. The text behind
    // name must outlive the timer, which string literals do.
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        if (!CommLostDialog || !CommLostDialog->isVisible()) return;
        // Stopped before the click, so events that run inside the click cannot lead to a second
        // one.
        timer->stop();
        Button(name)->click();
    });
    // A zero interval fires on each pass of the event loop, so the click happens inside the
    // transaction's own wait.
    timer->start(0);
}
} // namespace

TEST(CommLostDialogTest, EachButtonLeavesTheFlagsTheTransactionReads) {
    const struct {
        const char* button;
        int waiting, rescan, exit;
    } cases[] = {
        {"ReconnectButton", 0, 0, 0},
        {"RescanButton", 1, 1, 0},
        {"ExitButton", 0, 0, 1},
    };
    for (const auto& c : cases) {
        StartCommLostDialog();
        // The Rescan row leaves this flag at 1, and the Exit row after it expects 0.
        CommLostDialog->RescanRequested = 0;
        ASSERT_TRUE(CommLostDialog->isVisible());
        ASSERT_NE(Button(c.button), nullptr) << c.button;
        Button(c.button)->click();
        EXPECT_FALSE(CommLostDialog->isVisible()) << c.button;
        // Rescan hides the dialog but keeps the wait at 1, because the wait goes on in the scan
        // window. The other two choices end it.
        EXPECT_EQ(CommLostDialogWaiting(), c.waiting) << c.button;
        EXPECT_EQ(CommLostDialog->RescanRequested, c.rescan) << c.button;
        EXPECT_EQ(CommLostDialog->ExitRequested, c.exit) << c.button;
    }
    GLBL_ExitRequested = 0; // "Exit Program" asked the program to stop
}

TEST(CommLostDialogTest, EscapeAndCloseRequestsLeaveTheDialogShownAndWaitingForAChoice) {
    const struct {
        const char* label;
        // std::function lets lambdas of three different types share one table: a key press, a
        // close of the widget and a close of its native window.
        std::function<void()> request;
    } cases[] = {
        {"Escape", [] { KeyInjector(CommLostDialog).Tap(Qt::Key_Escape); }},
        {"close", [] { CommLostDialog->close(); }},
        {"close request of the window system", [] { CommLostDialog->windowHandle()->close(); }},
    };
    // Cleared first, so that the check at the end proves that none of the requests asked the
    // program to stop.
    GLBL_ExitRequested = 0;
    for (const auto& c : cases) {
        StartCommLostDialog();
        CommLostDialog->activateWindow();
        QCoreApplication::processEvents();
        c.request();
        // A request may arrive through the event queue, so the queue is emptied before the
        // dialog's state is judged.
        QCoreApplication::processEvents();
        EXPECT_TRUE(CommLostDialog->isVisible()) << c.label;
        EXPECT_EQ(CommLostDialogWaiting(), 1) << c.label;
        EXPECT_EQ(CommLostDialog->ExitRequested, 0) << c.label;
    }
    // Ends the wait that the last round left open.
    Button("ReconnectButton")->click();
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST(CommLostDialogTest, TheDialogShowsItsTextAndButtonsWhereTheyBelong) {
    StartCommLostDialog();
    EXPECT_EQ(CommLostDialog->objectName(), "CommLostDialog");
    EXPECT_EQ(CommLostDialog->windowTitle(), "Lost Communications");
    EXPECT_EQ(CommLostDialog->findChild<QLabel*>("CommLostLabel")->text(),
              "Communication with current device lost. Select an option below.");
    EXPECT_EQ(Button("ReconnectButton")->text(), "Reconnect to Device");
    EXPECT_EQ(Button("RescanButton")->pos(), QPoint(168, 64));
    EXPECT_GE(Button("RescanButton")->width(), 105); // as wide as its text needs
    EXPECT_EQ(Button("RescanButton")->height(), 25);
    EXPECT_EQ(Button("ExitButton")->text(), "Exit Program");
}

TEST(CommLostDialogTest, ARescanShowsTheScanWindowAndEndsTheWaitASecondAfterTheSessionCloses) {
    FakeClockScope clock;
    StartCommLostDialog();
    Button("RescanButton")->click();
    // The click just records the request. This update acts on it, and the scan window is there
    // afterwards.
    CommLostDialogUpdate();
    ASSERT_NE(CommScanForm, nullptr);
    EXPECT_TRUE(CommScanForm->isVisible());
    EXPECT_EQ(CommScanForm->CommScanFrame->ScanStatusLabel->text(), "Select Port Scanner Action Below");
    EXPECT_EQ(CommScanForm->CommScanFrame->IsScanSessionActive(), 1);
    // With the scan session still active, a further update changes nothing and the wait stays at
    // 1.
    CommLostDialogUpdate();
    EXPECT_EQ(CommLostDialogWaiting(), 1);
    CommScanForm->CommScanFrame->SetScanSession(0, 1);
    // The second passes inside the single update call that follows the end of the session, so the
    // fake clock is read right before and after that call.
    const uint32_t before = clock.Now();
    CommLostDialogUpdate();
    EXPECT_EQ(clock.Now() - before, 1000u);
    EXPECT_FALSE(CommScanForm->isVisible());
    EXPECT_EQ(CommLostDialogWaiting(), 0);
    EXPECT_EQ(CommLostDialog->ExitRequested, 0);
}

TEST(CommLostDialogTest, ExitProgramInTheScanWindowEndsTheWaitAsAnExit) {
    StartCommLostDialog();
    Button("RescanButton")->click();
    CommLostDialogUpdate();
    CommScanForm->CommScanFrame->ExitButtonClick();
    // The exit chosen in the scan window reaches the dialog's flags with this update, which also
    // withdraws the rescan request.
    CommLostDialogUpdate();
    EXPECT_EQ(CommLostDialogWaiting(), 0);
    EXPECT_EQ(CommLostDialog->RescanRequested, 0);
    EXPECT_EQ(CommLostDialog->ExitRequested, 1);
    GLBL_ExitRequested = 0;
}

// Puts the real dialog loop into the link calls, so a transaction that gets no answer shows the
// dialog and blocks until a choice is made.
class CommLostDialogLoop : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        GLBL_LinkCalls.RunCommLostDialog = RunCommLostDialog;
    }
};

TEST_F(CommLostDialogLoop, ReconnectEndsTheWaitAndAConfirmedWriteReportsTheRecoveredLink) {
    ctl.SetFault(FakeController::Fault::NeverAnswer);
    QObject owner;
    ClickWhenShown(&owner, "ReconnectButton");
    int value = 1;
    int out = 0;
    // This call blocks while the dialog is shown, and the timer clicks from within it.
    // Reconnecting opens the port a second time, hence two opened ports, where the exit test below
    // counts one.
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x1A0, 10), RC_COMM_RECOVERED);
    EXPECT_EQ(ctl.openedPorts.size(), 2u);
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(CommLostDialogLoop, ExitProgramSetsTheExitRequest) {
    ctl.SetFault(FakeController::Fault::NeverAnswer);
    QObject owner;
    ClickWhenShown(&owner, "ExitButton");
    int value = 1;
    int out = 0;
    // The result is the same as after a reconnect, so the return code alone does not tell a caller
    // to stop. GLBL_ExitRequested does.
    EXPECT_EQ(WriteRegisterConfirmed(&out, &value, 1, 0x1A0, 10), RC_COMM_RECOVERED);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(ctl.openedPorts.size(), 1u);
}

// Escape or a close request on the main window asks the program to stop while the dialog waits: the wait
// ends as an exit, also while the scan window is open for a rescan.
class CommLostDialogStop : public CommLostDialogLoop, public ::testing::WithParamInterface<bool> {};

TEST_P(CommLostDialogStop, AStopRequestedMeanwhileEndsTheWaitAsAnExit) {
    const bool rescanning = GetParam();
    ctl.SetFault(FakeController::Fault::NeverAnswer);
    QObject owner;
    bool unstuck = false;
    auto* timer = new QTimer(&owner);
    // This timer keeps running. When rescanning, one tick clicks Rescan and hides the dialog, and
    // a later tick finds the scan window visible and sets the stop request.
    QObject::connect(timer, &QTimer::timeout, [&, rescanning] {
        if (!CommLostDialog) return;
        if (rescanning && CommLostDialog->isVisible()) Button("RescanButton")->click();
        const bool choosing =
            rescanning ? CommScanForm && CommScanForm->isVisible() : CommLostDialog->isVisible();
        if (choosing) GLBL_ExitRequested = 1; // as Escape on the main window sets it
    });
    timer->start(0);
    // A wait that does not end is ended after a while, so the test reports it instead of hanging.
    QTimer::singleShot(3000, &owner, [&] {
        // Reconnect ends a wait for a choice, and clearing RescanRequested ends a rescan as well.
        // The shot has owner as its context, so it is dropped when the test finishes within three
        // seconds.
        unstuck = true;
        CommLostDialog->ReconnectButtonClick();
        CommLostDialog->RescanRequested = 0;
    });
    int value = 1;
    int out = 0;
    WriteRegisterConfirmed(&out, &value, 1, 0x1A0, 10);
    EXPECT_FALSE(unstuck);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_EQ(CommLostDialog->ExitRequested, 1);
    EXPECT_FALSE(CommLostDialog->isVisible());
    // The scan window can exist from an earlier test even when this run did not rescan. Its
    // session is ended here so that it does not carry over into a later test.
    if (CommScanForm) {
        EXPECT_FALSE(CommScanForm->isVisible());
        CommScanForm->CommScanFrame->SetScanSession(0, 1);
    }
    GLBL_ExitRequested = 0;
}

INSTANTIATE_TEST_SUITE_P(WaitingOrRescanning, CommLostDialogStop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Rescanning" : "WaitingForAChoice"; });

TEST(FirmwareErrorFormTest, TheNoticeNamesTheProblemAndItsButtonClosesItWithResult1) {
    TFirmwareErrorForm form;
    EXPECT_EQ(form.objectName(), "FirmwareErrorForm");
    EXPECT_EQ(form.windowTitle(), "Firmware Version Error");
    EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), "Firware version not recognized!");
    EXPECT_EQ(form.findChild<QLabel*>("Label8")->text(), "(Corlan, Ostrel Arm, Vantor Arm)");
    EXPECT_EQ(form.Label1->y(), 14);
    EXPECT_EQ(form.Label6->text(), "in the software folder.");
    // Queued before exec, which blocks in its own event loop. The click runs in that loop and
    // makes exec return 1.
    QTimer::singleShot(0, [&form] { form.Button1->click(); });
    EXPECT_EQ(form.exec(), 1);
}
