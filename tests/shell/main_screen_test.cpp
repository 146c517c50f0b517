#include "link/CSRC_SerialDriver.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SingleInstance.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_Scheduler.h"
#include "support/FakeClock.h"
#include "support/FakeSerialOs.h"
#include "support/KeyInjector.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include "link/scan/CommScanWizardFrame.h"
#include "shell/CSRC_ProgramWindows.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The main window with the scheduler's start-up kept out of the way: the state machine waits at the
// connection screen, which stays.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        GLBL_SchedCalls.Scrn_Welcome = [](int) { return 100; };
        GLBL_SchedState = K_SCHED_CONNECT;
        CreateProgramWindows();
        form = FRM_MainScreen;
    }
    void TearDown() override { DestroyProgramWindows(); }

    // Runs the event loop until the window has ended the application or `ms` have passed; the time taken.
    qint64 RunUntilTerminated(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!form->Terminated() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return clock.elapsed();
    }

    TFRM_MainScreen* form = nullptr;
};

TEST_F(MainWindow, TheWindowsOfTheLinkExistHiddenAfterStartAndTheMainWindowHoldsTheInlineScanFrame) {
    for (const char* name : {"CommScanForm", "ProgressForm", "CommLostDialog", "FirmwareErrorForm"}) {
        QWidget* window = FindProgramWindow(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_FALSE(window->isVisible()) << name;
    }
    auto* frame = form->findChild<TCommScanFrame*>("CommScanFrame1");
    ASSERT_NE(frame, nullptr);
    frame->SetScanFrameFocused(1);
    form->IMG_MainScreenClick();
    EXPECT_FALSE(frame->IsScanFrameFocused());
}

TEST_F(MainWindow, HasTheTealClientAreaAndItsComponentsWhereTheyBelong) {
    EXPECT_EQ(form->objectName(), "FRM_MainScreen");
    EXPECT_EQ(form->size(), QSize(793, 577));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 0x80, 0x80));
    struct Case {
        const char* name;
        QRect geometry;
        bool hidden;
    } cases[] = {
        {"IMG_MainScreen", QRect(0, -2, 793, 577), true},
        {"Label1", QRect(96, 512, 609, 20), false},
        {"SHP_MouseCursor", QRect(8, 560, 17, 11), true},
        {"CommScanGroupBox", QRect(334, 218, 438, 256), true},
    };
    for (const Case& c : cases) {
        auto* widget = form->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(widget->isHidden(), c.hidden) << c.name;
    }
    EXPECT_EQ(form->findChild<QGroupBox*>("CommScanGroupBox")->title(), "Communications Configuration");
    EXPECT_NE(form->findChild<QWidget*>("CommScanFrame1"), nullptr);
    EXPECT_NE(form->findChild<QFileDialog*>("DLG_OpenMainScreen"), nullptr);
    EXPECT_NE(form->findChild<QFileDialog*>("DLG_SaveMainScreen"), nullptr);
    EXPECT_FALSE(form->SHP_MouseCursor->isEnabled());
    EXPECT_TRUE(form->Label1->font().bold());
    EXPECT_EQ(form->Label1->font().pixelSize(), 16);
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_FALSE(form->Label1->autoFillBackground()); // transparent until a message shows
    auto* timer = form->findChild<TVclTimer*>("TMR_SchedMain");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1u);
    EXPECT_EQ(timer->EffectiveIntervalMs(), 16u);
    EXPECT_EQ(FindProgramWindow("FRM_MainScreen"), form);
}

TEST_F(MainWindow, TheImageShowsThePicture) {
    MainPicture().fill(QColor(10, 200, 30));
    form->IMG_MainScreen->show();
    const QImage shown = form->IMG_MainScreen->grab().toImage();
    EXPECT_EQ(shown.pixelColor(400, 300), QColor(10, 200, 30));
}

TEST_F(MainWindow, MousePressesOnThePictureAreStoredForTheScreens) {
    struct Case {
        Qt::MouseButton button;
        int code;
    } cases[] = {{Qt::LeftButton, 0}, {Qt::RightButton, 1}, {Qt::MiddleButton, 2}};
    int x = 100;
    for (const Case& c : cases) {
        form->IMG_MainScreenMouseDown(c.button, x, 200);
        EXPECT_EQ(GLBL_MouseClickBtn, c.code);
        EXPECT_EQ(GLBL_MouseClickX, x);
        EXPECT_EQ(GLBL_MouseClickY, 200);
        x += 10;
    }
}

TEST_F(MainWindow, TheDrawnCursorShowsOnlyInsideItsHotRectangle) {
    GLBL_DrawnCursorOff = 0;
    form->IMG_MainScreenMouseMove(768, 552);
    EXPECT_FALSE(form->SHP_MouseCursor->isHidden());
    EXPECT_EQ(form->SHP_MouseCursor->pos(), QPoint(768, 547));
    EXPECT_EQ(form->IMG_MainScreen->cursor().shape(), Qt::BlankCursor);
    form->IMG_MainScreenMouseMove(12, 12);
    EXPECT_EQ(form->SHP_MouseCursor->pos(), QPoint(12, 7));
    form->IMG_MainScreenMouseMove(769, 552);
    EXPECT_TRUE(form->SHP_MouseCursor->isHidden());
    EXPECT_EQ(form->IMG_MainScreen->cursor().shape(), Qt::ArrowCursor);
    form->IMG_MainScreenMouseMove(11, 300);
    EXPECT_TRUE(form->SHP_MouseCursor->isHidden());

    GLBL_DrawnCursorOff = 1;
    form->IMG_MainScreenMouseMove(400, 300);
    EXPECT_TRUE(form->SHP_MouseCursor->isHidden());
}

TEST_F(MainWindow, EscapeEndsTheProgramWithinOneTimerPeriod) {
    ShowAndActivate(*form);
    FlushKeyQueue();
    KeyInjector keys(form);
    keys.Tap(Qt::Key_Escape);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_ESCAPE);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_LT(RunUntilTerminated(1000), 100);
    EXPECT_EQ(form->Terminated(), 1);
    EXPECT_FALSE(form->TMR_SchedMain->Enabled());
}

TEST_F(MainWindow, EscapeAndClosingAreIgnoredWhileABackgroundJobHoldsTheSlot) {
    ShowAndActivate(*form);
    GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_STORE;
    GLBL_SchedCalls.FullSettingsStoreJob = [](int, int, const void*, int, int) { return 1; };
    FlushKeyQueue();
    KeyInjector(form).Tap(Qt::Key_Escape);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_ESCAPE); // queued for the screens all the same
    EXPECT_FALSE(form->close());
    RunUntilTerminated(100);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_EQ(form->Terminated(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, ClosingTheWindowEndsTheProgramFromTheNextTick) {
    ShowAndActivate(*form);
    EXPECT_FALSE(form->close()); // the window itself never closes
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_LT(RunUntilTerminated(1000), 100);
    EXPECT_EQ(form->Terminated(), 1);
}

TEST_F(MainWindow, ATabPressQueuesExactlyOneTabCodeWithOrWithoutShift) {
    ShowAndActivate(*form);
    GLBL_KeyPollForm = form;
    KeyInjector keys(form);
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        FlushKeyQueue();
        keys.Press(modifiers == Qt::NoModifier ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
        for (int i = 0; i < 5; ++i)
            form->TMR_SchedMainTimer();
        keys.Release(modifiers == Qt::NoModifier ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
        form->TMR_SchedMainTimer();
        EXPECT_EQ(GetKeyFromQueue(), K_KEY_TAB);
        EXPECT_EQ(KeyQueueHasKey(), 0);
    }
}

TEST_F(MainWindow, TheOrderlyStopRunsOnceEvenWhenTheIdleEventArrivesDuringItsPause) {
    GLBL_FullScreenMode = 1;
    GLBL_ExitRequested = 1;
    qint64 nestedMs = -1;
    QTimer::singleShot(100, [&] {
        QElapsedTimer clock;
        clock.start();
        form->ApplicationEvents1Idle();
        nestedMs = clock.elapsed();
    });
    QElapsedTimer clock;
    clock.start();
    form->TMR_SchedMainTimer();
    const qint64 stopMs = clock.elapsed();
    EXPECT_GE(stopMs, 1000); // full-screen mode pauses for 1000 ms
    EXPECT_LT(stopMs, 1500);
    ASSERT_GE(nestedMs, 0);
    EXPECT_LT(nestedMs, 50);
    EXPECT_EQ(GLBL_FullScreenMode, 0);
    EXPECT_EQ(form->Terminated(), 1);
}

TEST_F(MainWindow, WithoutFullScreenModeTheStopEndsWithoutAPause) {
    GLBL_ExitRequested = 1;
    QElapsedTimer clock;
    clock.start();
    form->ApplicationEvents1Idle();
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(form->Terminated(), 1);
}

TEST_F(MainWindow, TheIdleEventRunsTheSchedulerOnlyInHighBandwidthModeAndDoesNotSpin) {
    static int welcomeCalls = 0;
    GLBL_SchedCalls.Scrn_Welcome = [](int) {
        ++welcomeCalls;
        return 100;
    };
    form->TMR_SchedMain->SetEnabled(false);
    for (int lowBandwidth : {1, 0}) {
        GLBL_LowBandwidthMode = lowBandwidth;
        welcomeCalls = 0;
        // One event, then the loop runs dry and waits: one idle call for it.
        QTimer::singleShot(0, [] {});
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        if (lowBandwidth) {
            EXPECT_EQ(welcomeCalls, 0);
        } else {
            EXPECT_GE(welcomeCalls, 1);
            // Not once per spin of an empty loop, which would be thousands; the wizard's 16-ms timer and a
            // loaded machine still bring a few dozen events, each followed by one idle call.
            EXPECT_LT(welcomeCalls, 100);
        }
    }
}

TEST_F(MainWindow, ShowingTheWindowMakesItTheOneWhoseEscapeTheWaitsWatch) {
    GLBL_KeyPollForm = nullptr;
    form->show();
    EXPECT_EQ(GLBL_KeyPollForm, form);
}

TEST(MainWindowActivation, TheFirstActivationSetsUpDisplayAndHelpUnlessTheProgramOnlyInstallsShortcuts) {
    const DISPLAY_SIZE untouched = {5, 6};
    const DISPLAY_SIZE nothingToRestore = {K_NO_VALUE, K_NO_VALUE};
    struct Case {
        std::vector<std::string> args;
        bool setsUp;        // the display and the help files are dealt with
        DISPLAY_SIZE saved; // what is to be restored afterwards
    } cases[] = {
        {{"PLACE_SHORTCUT"}, false, untouched},
        {{"place_ShortCut", "DEMO"}, false, untouched},
        {{}, true, nothingToRestore},
        {{"DEMO", "PLACE_SHORTCUT"}, true, nothingToRestore}, // only the first argument counts
        {{"Full_Screen_Mode"}, true, {1024, 768}},
    };
    SetDisplaySizeReaderForTests([](int& width, int& height) {
        width = 1024;
        height = 768;
        return true;
    });
    for (const Case& c : cases) {
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        SetCmdLineArgsForTests(&c.args);
        GLBL_SavedDisplaySize = untouched;
        GLBL_HelpFilePaths = {};
        SetApplicationHelpFile("");
        TFRM_MainScreen window;
        window.TMR_SchedMain->SetEnabled(false);
        window.FormActivate();
        EXPECT_EQ(GLBL_SavedDisplaySize.Width, c.saved.Width) << label;
        EXPECT_EQ(GLBL_SavedDisplaySize.Height, c.saved.Height) << label;
        if (c.setsUp) {
            std::string folder = ProgramFolder();
            if (folder.empty() || folder.back() != '/') folder += '/';
            EXPECT_EQ(GLBL_HelpFilePaths[0], folder + "VANTOR ARM HELP.HLP") << label;
            EXPECT_EQ(GLBL_HelpFilePaths[1], folder + "CORLAN 2 HELP.HLP") << label;
            EXPECT_EQ(GLBL_HelpFilePaths[2], folder + "OSTREL ARM 3 HELP.HLP") << label;
            EXPECT_EQ(ApplicationHelpFile(), GLBL_HelpFilePaths[1]) << label;
        } else {
            EXPECT_EQ(ApplicationHelpFile(), "") << label;
            EXPECT_EQ(GLBL_HelpFilePaths[1], "") << label;
        }
        // Later activations do nothing.
        GLBL_SavedDisplaySize = untouched;
        SetApplicationHelpFile("");
        window.FormActivate();
        EXPECT_EQ(GLBL_SavedDisplaySize.Width, untouched.Width) << label;
        EXPECT_EQ(ApplicationHelpFile(), "") << label;
    }
    SetCmdLineArgsForTests(nullptr);
    SetDisplaySizeReaderForTests({});
}

// ---------------------------------------------------------------------------------------------------------

// The built program, beside the test program's folder.
QString ProgramPath() {
    return QCoreApplication::applicationDirPath() + "/../kelvane";
}

TEST(ProgramEntry, ASecondCopyEndsAtOnceWithResultZeroWhileTheFirstRuns) {
    if (!QFile::exists(ProgramPath())) GTEST_SKIP() << "the program is not built";
    QTemporaryDir runtimeDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(QCoreApplication::applicationDirPath() + "/..");
    first.start(ProgramPath(), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Wait until the first copy holds the lock.
    const QString lockPath = runtimeDir.path() + "/OnlyOneVerrantUIInstanceAllowed";
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(lockPath) && clock.elapsed() < 5000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(lockPath));
    QThread::msleep(200);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QCoreApplication::applicationDirPath() + "/..");
    second.start(ProgramPath(), {});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running); // the first copy is left untouched

    first.kill();
    first.waitForFinished(5000);
}

TEST(ProgramEntry, TheExitRoutineClosesEveryOpenSerialPort) {
    FakeClockScope clock{5000};
    FakeSerialOs os;
    for (int idx : {0, 17, 255})
        ASSERT_EQ(CommPortOpen(idx, 1024, 512), 0) << idx;
    ASSERT_EQ(os.openHandles.size(), 3u);
    CloseAllCommPortsAtExit();
    EXPECT_TRUE(os.openHandles.empty());
}

TEST(ProgramEntry, TheLockFileLivesInTheRuntimeFolderElseInTmp) {
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(SingleInstanceLockPath(), "/run/user/4242/OnlyOneVerrantUIInstanceAllowed");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstanceLockPath(), "/tmp/OnlyOneVerrantUIInstanceAllowed");
}

} // namespace
