#include "engineering/EMGGraph.h"
#include "engineering/EMGGraphForm.h"
#include "engineering/PrintDataForm.h"
#include "link/CSRC_SerialDriver.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SingleInstance.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"

#include "platform/CSRC_MsgPump.h"
#include "wizard/CSRC_CfgWizWindows.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_Scheduler.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "support/FakeClock.h"
#include "support/FakeSerialOs.h"
#include "support/KeyInjector.h"
#include "link/CSRC_FullSettings.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramWiring.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include "link/scan/CommScanWizardFrame.h"
#include "shell/CSRC_ProgramWindows.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

TEST_F(MainWindow, TheTraceWindowAndItsPrintFormExistHiddenWithTheTimerOff) {
    ScopedProgramWiring wiring;
    for (const char* name : {"EMGraphViewForm", "PrintDataForm1"}) {
        QWidget* window = FindProgramWindow(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_FALSE(window->isVisible()) << name;
    }
    EXPECT_EQ(FindProgramWindow("EMGraphViewForm")->windowTitle(), "EMGGraphForm");
    EXPECT_EQ(FindProgramWindow("PrintDataForm1")->windowTitle(), "Print Data");
    EXPECT_FALSE(EMGraphViewForm->Timer1->Enabled());
    // The chart spans the print form's selection, "5 Seconds".
    EXPECT_EQ(PrintDataForm1->DurationIndex(), 0);
    EXPECT_EQ(EMGraphViewForm->EMGGraph1->StepSize(), 12);
    // The dual-site settings screen's trace button shows both, with the timer running.
    GLBL_EmgTraceCalls.OpenTraceWindows();
    EXPECT_TRUE(EMGraphViewForm->isVisible() && PrintDataForm1->isVisible());
    EXPECT_TRUE(EMGraphViewForm->Timer1->Enabled());
    PrintDataForm1->DoneButtonClick();
}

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

TEST_F(MainWindow, TheFileDialogsOfTheStoreAndRecallScreensAreMadeOnlyWhenFirstUsed) {
    // A file dialog starts threads that read the folder it shows: none may exist before one is used.
    EXPECT_TRUE(form->findChildren<QFileDialog*>().isEmpty());
    const struct {
        const char* name;
        std::function<QFileDialog*()> get;
        QFileDialog::AcceptMode mode;
    } cases[] = {
        {"DLG_OpenMainScreen", [this] { return form->OpenMainScreenDialog(); }, QFileDialog::AcceptOpen},
        {"DLG_SaveMainScreen", [this] { return form->SaveMainScreenDialog(); }, QFileDialog::AcceptSave},
    };
    for (const auto& c : cases) {
        QFileDialog* dialog = c.get();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog, c.get()) << c.name << ": one dialog, made once";
        EXPECT_EQ(dialog->objectName(), c.name);
        EXPECT_EQ(dialog->acceptMode(), c.mode) << c.name;
        EXPECT_EQ(dialog->parentWidget(), form) << c.name;
        EXPECT_EQ(form->findChild<QFileDialog*>(c.name), dialog) << c.name;
    }
}

TEST_F(MainWindow, TheWindowShowsTheProgramsOwnIcon) {
    delete form;
    SetProgramFolderForTests(KELVANE_DATA_DIR);
    form = FRM_MainScreen = new TFRM_MainScreen;
    SetProgramFolderForTests("");
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

// Every text of the lost-link dialog and of the scan frame, standalone and inside the main window, fits
// its control in the font it is drawn with, and no control runs into its neighbour or out of its window.
TEST_F(MainWindow, TheTextsOfTheLinkWindowsFitTheirControls) {
    const std::vector<const char*> frameRows[] = {
        {"StartScanButton", "RetryButton", "ExitButton", "ShowLogButton"},
        {"ManualPortSelectionLabel", "ManualCommPortLabel", "ManualPortSelectionEdit",
         "ManualPortSelectionUpDown"},
    };
    struct Host {
        const char* name;
        QWidget* window;
        std::vector<std::vector<const char*>> rows;
    } hosts[] = {
        {"lost-link dialog",
         FindProgramWindow("CommLostDialog"),
         {{"CommLostLabel"}, {"ReconnectButton", "RescanButton", "ExitButton"}}},
        {"scan window", FindProgramWindow("CommScanForm"), {{"ScanStatusLabel"}, frameRows[0], frameRows[1]}},
        {"main window's scan frame", form->CommScanFrame1, {{"ScanStatusLabel"}, frameRows[0], frameRows[1]}},
    };
    for (const Host& host : hosts) {
        ASSERT_NE(host.window, nullptr) << host.name;
        for (const std::vector<const char*>& row : host.rows) {
            QRect previous;
            for (const char* name : row) {
                SCOPED_TRACE(std::string(host.name) + ": " + name);
                auto* control = host.window->findChild<QWidget*>(name);
                ASSERT_NE(control, nullptr);
                const QFontMetrics metrics(control->font());
                if (auto* label = qobject_cast<QLabel*>(control)) {
                    EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
                }
                if (auto* button = qobject_cast<QPushButton*>(control)) {
                    const int frame =
                        button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                    EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text()) + 2 * frame);
                }
                // Its right and bottom edges inside each widget it sits in, up to the window (the manual
                // panel starts left of its frame on purpose).
                for (QWidget* w = control; w != host.window; w = w->parentWidget()) {
                    const QWidget* parent = w->parentWidget();
                    EXPECT_TRUE(w->geometry().right() < parent->width() &&
                                w->geometry().bottom() < parent->height())
                        << w->objectName().toStdString() << " runs out of "
                        << parent->objectName().toStdString();
                }
                const QRect here(control->mapTo(host.window, QPoint(0, 0)), control->size());
                EXPECT_FALSE(previous.intersects(here)) << "runs into the control before it";
                previous = here;
            }
        }
    }
}

TEST_F(MainWindow, TheImageShowsThePicture) {
    MainPicture().fill(QColor(10, 200, 30));
    form->IMG_MainScreen->show();
    const QImage shown = form->IMG_MainScreen->grab().toImage();
    EXPECT_EQ(shown.pixelColor(400, 300), QColor(10, 200, 30));
}

// The picture starts two rows above the window's inside; the two rows it leaves at the foot take the
// picture's background, whichever colour the screens cleared it to, not the window's teal.
TEST_F(MainWindow, TheWindowEndsInThePicturesBackgroundWithoutAStripAtItsFoot) {
    form->IMG_MainScreen->show();
    for (const int background : {6, 3}) {
        SCOPED_TRACE(background);
        RemapBackgroundColor(background);
        ImgClearDevice();
        const QImage window = form->grab().toImage();
        const QColor picture = QColorFromTColor(ImgPaletteColor(background));
        for (const int y : {window.height() - 1, window.height() - 2, window.height() - 3})
            for (const int x : {0, 400, window.width() - 1})
                EXPECT_EQ(window.pixelColor(x, y), picture) << x << "," << y;
    }
    RemapBackgroundColor(-1);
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

// A window that appears under a still mouse gets no move, only the mouse's entering: the drawn cursor goes
// to the mouse then, not staying where it was last; and it goes when the mouse leaves the picture.
TEST_F(MainWindow, TheDrawnCursorFollowsTheMouseOntoThePictureAndGoesWhenItLeaves) {
    GLBL_DrawnCursorOff = 0;
    form->SHP_MouseCursor->show();
    form->SHP_MouseCursor->move(8, 560);
    QEnterEvent enter(QPointF(400, 300), QPointF(400, 300), QPointF(400, 300));
    QCoreApplication::sendEvent(form->IMG_MainScreen, &enter);
    EXPECT_FALSE(form->SHP_MouseCursor->isHidden());
    EXPECT_EQ(form->SHP_MouseCursor->pos(), QPoint(400, 295));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->IMG_MainScreen, &leave);
    EXPECT_TRUE(form->SHP_MouseCursor->isHidden());
    EXPECT_EQ(form->IMG_MainScreen->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindow, TheDrawnCursorIsABlackArrowFilledWhiteWithItsTipOnTheMouse) {
    const QColor picture(10, 200, 30);
    MainPicture().fill(picture);
    form->IMG_MainScreen->show();
    GLBL_DrawnCursorOff = 0;
    form->IMG_MainScreenMouseMove(400, 300);
    ASSERT_FALSE(form->SHP_MouseCursor->isHidden());
    const QRect box = form->SHP_MouseCursor->geometry();
    ASSERT_EQ(box.size(), QSize(17, 11));
    const QImage shown = form->grab(box).toImage();
    const QColor black(Qt::black), white(Qt::white);
    EXPECT_EQ(shown.pixelColor(0, 5), black) << "the tip lies on the mouse position";
    int whites = 0;
    for (int y = 0; y < 11; ++y) {
        int firstBlack = -1, lastBlack = -1;
        for (int x = 0; x < 17; ++x) {
            const QColor c = shown.pixelColor(x, y);
            ASSERT_TRUE(c == black || c == white || c == picture)
                << "only black, white and the picture show (no dimmed colours) at " << x << "," << y;
            if (c == black) {
                if (firstBlack < 0) firstBlack = x;
                lastBlack = x;
            }
        }
        // White only inside the outline: never before the row's first or after its last black mark.
        for (int x = 0; x < 17; ++x)
            if (shown.pixelColor(x, y) == white) {
                ++whites;
                EXPECT_TRUE(x > firstBlack && x < lastBlack)
                    << "white outside the outline at " << x << "," << y;
            }
    }
    EXPECT_GT(whites, 20) << "the arrow is filled";
    for (const QPoint corner : {QPoint(0, 0), QPoint(16, 0), QPoint(0, 10), QPoint(16, 10)})
        EXPECT_EQ(shown.pixelColor(corner), picture) << "transparent at " << corner.x() << "," << corner.y();
}

// Idle, one timer wakes the program per tick; the wizard's click timing has its own timer only while a
// scheduler step waits in a message pump, since the scheduler's timer does not fire again inside its
// own step. A step that does not wait sets up no second timer.
TEST_F(MainWindow, TheClickTimingTimerRunsOnlyWhileASchedulerStepPumpsMessages) {
    auto* clickTiming = form->findChild<TVclTimer*>("TMR_WizClickTiming");
    ASSERT_NE(clickTiming, nullptr);
    EXPECT_FALSE(clickTiming->IsRunning());
    static TVclTimer* duringStep;
    static bool runningBeforePump;
    static bool runningWhilePumping;
    duringStep = clickTiming;
    runningBeforePump = true;
    runningWhilePumping = false;
    GLBL_SchedCalls.Scrn_Welcome = [](int) {
        runningBeforePump = duringStep->IsRunning();
        ProcessMessages();
        runningWhilePumping = duringStep->IsRunning();
        return 100;
    };
    form->TMR_SchedMainTimer();
    EXPECT_FALSE(runningBeforePump);
    EXPECT_TRUE(runningWhilePumping);
    EXPECT_FALSE(clickTiming->IsRunning());

    GLBL_SchedCalls.Scrn_Welcome = [](int) {
        runningBeforePump = duringStep->IsRunning();
        return 100;
    };
    runningBeforePump = true;
    form->TMR_SchedMainTimer();
    EXPECT_FALSE(runningBeforePump);
    EXPECT_FALSE(clickTiming->IsRunning());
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

// A main menu that waits for input: the scheduler's timer sleeps through the calls that would only wait,
// up to the link upkeep of every 61st call, and any input wakes it for the next tick. The menu here is a
// stand-in on the hand/wrist side whose steps say they only wait for input, and that notes each key.
class MainWindowOnAnIdleMenu : public MainWindow {
protected:
    static inline std::vector<int> keysSeen;
    static inline int steps = 0;
    static inline int mutes = 0, unmutes = 0;

    static const SCREEN_DEF& Def() {
        static const SCREEN_DEF def = [] {
            SCREEN_DEF d;
            d.name = "Scrn_TestIdleMenu";
            d.ownId = K_HW_FALLBACK_SCREEN;
            d.kind = K_SCREEN_MENU;
            d.ownKey = [](SCREEN_STATE&, int key) {
                keysSeen.push_back(key);
                return 1;
            };
            d.idleUntilInput = [](const SCREEN_STATE&) { return 1; };
            return d;
        }();
        return def;
    }
    static int Menu() {
        static SCREEN_STATE st = NewScreenState(Def());
        ++steps;
        return RunScreenStep(Def(), st, K_SCRN_RUN_STEP);
    }

    void SetUp() override {
        MainWindow::SetUp();
        keysSeen.clear();
        steps = mutes = unmutes = 0;
        for (SCREEN_ROUTINE& r : GLBL_HwScreens)
            if (r.id == K_HW_FALLBACK_SCREEN) {
                entry_ = &r;
                real_ = r;
                r.step = nullptr;
                r.plain = Menu;
            }
        ASSERT_NE(entry_, nullptr);
        GLBL_SchedCalls.CmdMuteController = [](int) { return ++mutes, 1; };
        GLBL_SchedCalls.CmdUnmuteController = [](int) { return ++unmutes, 1; };
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_SchedState = K_SCHED_HW_SCREENS;
        GLBL_CtrlTypeCode = K_CTRLTYPE_HW_DUAL_EMG_RATE;
        // The test is the timer: it calls the handler when the clock has passed the interval.
        form->TMR_SchedMain->SetEnabled(false);
        ShowAndActivate(*form);
        GLBL_KeyPollForm = form;
        FlushKeyQueue();
    }
    void TearDown() override {
        if (entry_) *entry_ = real_;
        MainWindow::TearDown();
    }
    // The timer's tick: as the timer calls it after its interval has passed on the clock.
    void Tick() {
        clock.Advance(form->TMR_SchedMain->EffectiveIntervalMs());
        form->TMR_SchedMainTimer();
    }
    unsigned SleepMs() const { return form->TMR_SchedMain->EffectiveIntervalMs(); }

    FakeClockScope clock;

private:
    SCREEN_ROUTINE* entry_ = nullptr;
    SCREEN_ROUTINE real_{};
};

TEST_F(MainWindowOnAnIdleMenu, TheTimerSleepsToTheUpkeepCallAndCountsTheCallsItLeftOut) {
    Tick(); // call 1 builds the menu
    ASSERT_EQ(steps, 1);
    // Calls 2 to 60 would only wait: the next tick is the 61st call's, the link upkeep's.
    EXPECT_EQ(SleepMs(), 60u * K_TIMER_TICK_FLOOR_MS);
    Tick();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(mutes, 1);
    EXPECT_EQ(unmutes, 0);
    EXPECT_EQ(SleepMs(), 61u * K_TIMER_TICK_FLOOR_MS) << "calls 62 to 121";
    Tick();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(mutes, 2);
    EXPECT_EQ(unmutes, 1) << "every second upkeep of the Corlan 2 system also unmutes";
}

TEST_F(MainWindowOnAnIdleMenu, AKeyOrAClickWakesTheTimerForTheNextTickAndTheUpkeepKeepsItsCall) {
    KeyInjector keys(form);
    Tick(); // call 1
    ASSERT_GT(SleepMs(), K_TIMER_TICK_FLOOR_MS);
    clock.Advance(20 * K_TIMER_TICK_FLOOR_MS); // calls 2 to 21 pass asleep
    keys.Tap(Qt::Key_A);
    EXPECT_EQ(SleepMs(), K_TIMER_TICK_FLOOR_MS) << "the key's step is the next tick";
    form->TMR_SchedMainTimer(); // call 22
    EXPECT_EQ(keysSeen.size(), 1u);
    EXPECT_EQ(SleepMs(), 39u * K_TIMER_TICK_FLOOR_MS) << "calls 23 to 60 pass asleep";
    Tick();
    EXPECT_EQ(mutes, 1) << "the upkeep came with the 61st call";

    // Two keys at once: the step takes one, and the next call has the other.
    clock.Advance(5 * K_TIMER_TICK_FLOOR_MS);
    keys.Tap(Qt::Key_B);
    keys.Tap(Qt::Key_C);
    form->TMR_SchedMainTimer();
    EXPECT_EQ(SleepMs(), K_TIMER_TICK_FLOOR_MS);
    form->TMR_SchedMainTimer();
    EXPECT_EQ(keysSeen.size(), 3u);
    EXPECT_GT(SleepMs(), K_TIMER_TICK_FLOOR_MS);

    // A press on the picture wakes it too, and the click waits for that step.
    clock.Advance(3 * K_TIMER_TICK_FLOOR_MS);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150),
                      form->IMG_MainScreen->mapToGlobal(QPointF(200, 150)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(form->IMG_MainScreen, &press);
    EXPECT_EQ(GLBL_MouseClickBtn, 0);
    EXPECT_EQ(SleepMs(), K_TIMER_TICK_FLOOR_MS);
    // Calls 62 to 66 and 69 to 71 passed asleep, 67 and 68 took the keys: the click's step is call 72,
    // and the upkeep still comes with the 122nd.
    form->TMR_SchedMainTimer();
    EXPECT_EQ(SleepMs(), 50u * K_TIMER_TICK_FLOOR_MS);
    Tick();
    EXPECT_EQ(mutes, 2);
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

// A fatal message or the lost-link dialog's exit ends the program even while a settings job runs; the job
// is stopped first, so that it gives the controller its control mode back over the link still open.
TEST_F(MainWindow, AnEndOfTheProgramWhileASettingsJobRunsStopsTheJobFirst) {
    const auto saved = GLBL_SchedCalls;
    static std::vector<std::string> calls;
    calls.clear();
    GLBL_SchedCalls.FullSettingsStoreJob = [](int op, int, const void*, int, int) {
        if (op == K_FSOP_STOP) calls.push_back("store stopped");
        return 1;
    };
    GLBL_SchedCalls.FullSettingsRecallJob = [](int op, int, const void*) {
        if (op == K_FSOP_STOP) {
            calls.push_back("recall stopped");
            ReleaseBackgroundJob();
        }
        return 1;
    };
    GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_RECALL;
    GLBL_ExitRequested = 1;
    form->TMR_SchedMainTimer();
    EXPECT_EQ(form->Terminated(), 1);
    EXPECT_EQ(calls, std::vector<std::string>({"store stopped", "recall stopped"}));
    EXPECT_EQ(GLBL_BackgroundJob, 0);
    GLBL_ExitRequested = 0;
    GLBL_BackgroundJob = 0;
    GLBL_SchedCalls = saved;
}

TEST_F(MainWindow, ClosingTheWindowEndsTheProgramFromTheNextTick) {
    ShowAndActivate(*form);
    EXPECT_FALSE(form->close()); // the window itself never closes
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_LT(RunUntilTerminated(1000), 100);
    EXPECT_EQ(form->Terminated(), 1);
}

// A settings screen on the screens' skeleton whose change the test decides, run by the scheduler in place of
// the welcome screen, with the store-and-recall screen recorded.
class MainWindowOnASettingsScreen : public MainWindow {
protected:
    static inline bool changed = false;
    static inline std::vector<int> storeTargets;
    static inline std::vector<int> results;

    static const SCREEN_DEF& Def() {
        static const SCREEN_DEF def = [] {
            SCREEN_DEF d;
            d.name = "Scrn_TestSettings";
            d.ownId = 600;
            d.kind = K_SCREEN_SETTINGS;
            d.staleRule = K_STALE_NONE;
            d.editedDiffers = [](SCREEN_STATE&) { return changed ? 1 : 0; };
            return d;
        }();
        return def;
    }
    static SCREEN_STATE& State() {
        static SCREEN_STATE st = NewScreenState(Def());
        return st;
    }

    void SetUp() override {
        MainWindow::SetUp();
        changed = false;
        storeTargets.clear();
        results.clear();
        GLBL_ScreenCalls.AcquireScrNodeCfgSet = [] { return 1; };
        GLBL_ScreenCalls.RefNodeCfgDiffers = [] { return 0; };
        GLBL_ScreenCalls.AutoCalScreen = [](int) { return K_END_PROGRAM; };
        GLBL_ScreenCalls.ReadAutoCalStatus = [](int) { return 1; };
        GLBL_ScreenCalls.CommPortFlushRx = [](int) { return 0; };
        GLBL_RuntimeCalls.AsksBeforeEnding = MainWindowAsksBeforeEnding;
        GLBL_ScreenCalls.SaveRecallScreen = [](int arg) {
            if (arg != K_SCRN_RUN_STEP) storeTargets.push_back(arg);
            return K_END_PROGRAM;
        };
        RunTheSettingsScreen();
    }
    static void RunTheSettingsScreen() {
        GLBL_SchedCalls.Scrn_Welcome = [](int) {
            results.push_back(RunScreenStep(Def(), State(), K_SCRN_RUN_STEP));
            return 100;
        };
    }

    // A fresh main window whose scheduler has brought the screen to its running state.
    void FreshWindowOnTheScreen() {
        GLBL_ExitRequested = 0;
        delete form;
        form = FRM_MainScreen = new TFRM_MainScreen;
        ShowAndActivate(*form);
        RunScreenStep(Def(), State(), 10060); // starts again, as a return target does
        for (int i = 0; i < 5 && State().state != K_SCRN_RUNNING; ++i)
            form->TMR_SchedMainTimer();
        ASSERT_EQ(State().state, K_SCRN_RUNNING);
        FlushKeyQueue();
        storeTargets.clear();
        results.clear();
    }
};

constexpr const char* K_QUESTION_CAPTION = "Settings Not Stored";

TEST_F(MainWindowOnASettingsScreen, EscapeOrCloseAfterAChangeAsksFirstAndEachAnswerDoesWhatItSays) {
    const struct {
        const char* way;
        std::function<void(TFRM_MainScreen*)> stop;
    } ways[] = {
        {"Escape",
         [](TFRM_MainScreen* window) {
             // Only the press: the release comes while the question's modal box is open, and Qt gives the
             // window behind it no key events.
             KeyInjector(window).Press(Qt::Key_Escape);
             QCoreApplication::sendPostedEvents(); // the question comes once the key has passed
             QCoreApplication::processEvents();
         }},
        {"close", [](TFRM_MainScreen* window) { EXPECT_FALSE(window->close()); }},
    };
    enum OUTCOME { ENDS, STAYS, STORES };
    const struct {
        const char* label;
        bool changed;
        int answer; // 0: no question
        OUTCOME outcome;
    } cases[] = {
        {"no change: ends at once", false, 0, ENDS},
        {"Yes: to the store-and-recall screen, which then ends the program", true, IDYES, STORES},
        {"No: ends without storing", true, IDNO, ENDS},
        {"Cancel: stays on the screen", true, IDCANCEL, STAYS},
    };
    for (const auto& w : ways)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.way) + ", " + c.label);
            FreshWindowOnTheScreen();
            changed = c.changed;
            MessageBoxRecorder boxes;
            if (c.answer != 0) boxes.answers = {c.answer};
            w.stop(form);

            if (c.answer == 0) {
                EXPECT_TRUE(boxes.boxes.empty());
            } else {
                ASSERT_EQ(boxes.boxes.size(), 1u);
                EXPECT_EQ(boxes.boxes[0].caption, K_QUESTION_CAPTION);
                EXPECT_NE(boxes.boxes[0].text.find("lost when the prosthesis is switched off"),
                          std::string::npos);
                EXPECT_EQ(boxes.boxes[0].flags & MB_TYPEMASK, MB_YESNOCANCEL);
            }
            EXPECT_EQ(GLBL_ExitRequested, c.outcome == ENDS ? 1 : 0);
            // The Escape that was answered is neither pressed nor down for a later wait.
            if (c.answer != 0) EXPECT_EQ(PollFormKey(VK_ESCAPE, form), 0);
            KeyStateClearForTests();
            form->TMR_SchedMainTimer();
            form->TMR_SchedMainTimer();
            EXPECT_EQ(form->Terminated(), c.outcome == ENDS ? 1 : 0);
            if (c.outcome == ENDS) continue;
            ASSERT_FALSE(results.empty());
            if (c.outcome == STAYS) {
                EXPECT_EQ(State().state, K_SCRN_RUNNING);
                EXPECT_TRUE(storeTargets.empty());
                for (const int r : results)
                    EXPECT_EQ(r, 600) << "the screen goes on";
            } else {
                EXPECT_EQ(results[0], K_SCREEN_ID_SAVE_RECALL);
                EXPECT_EQ(storeTargets, std::vector<int>{K_END_PROGRAM});
            }
        }
    changed = false;
    GLBL_ExitRequested = 0;
}

TEST_F(MainWindowOnASettingsScreen, NoQuestionWhileAJobRunsOrWhenTheProgramEndsForAnotherReason) {
    const struct {
        const char* label;
        std::function<void(TFRM_MainScreen*)> stop;
        bool ends;
    } cases[] = {
        {"Escape during a full-settings job",
         [](TFRM_MainScreen* window) {
             GLBL_BackgroundJob = K_JOB_FULL_SETTINGS_STORE;
             GLBL_SchedCalls.FullSettingsStoreJob = [](int, int, const void*, int, int) { return 1; };
             KeyInjector(window).Tap(Qt::Key_Escape);
             EXPECT_FALSE(window->close());
         },
         false},
        {"a scheduler result of -31000",
         [](TFRM_MainScreen* window) {
             GLBL_SchedCalls.Scrn_Welcome = [](int) { return K_END_PROGRAM; };
             window->TMR_SchedMainTimer();
         },
         true},
        {"a fatal message", [](TFRM_MainScreen*) { ShowFatalErrorMessage("Something went badly wrong"); },
         true},
        {"the lost-link dialog's exit", [](TFRM_MainScreen*) { GLBL_ExitRequested = 1; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FreshWindowOnTheScreen();
        changed = true;
        MessageBoxRecorder boxes;
        c.stop(form);
        for (const auto& box : boxes.boxes)
            EXPECT_NE(box.caption, K_QUESTION_CAPTION);
        form->TMR_SchedMainTimer();
        EXPECT_EQ(GLBL_ExitRequested, c.ends ? 1 : 0);
        EXPECT_EQ(form->Terminated(), c.ends ? 1 : 0);
        GLBL_BackgroundJob = 0;
        RunTheSettingsScreen();
    }
    changed = false;
    GLBL_ExitRequested = 0;
}

// A step waiting inside DelayMs sees Escape before the key's event reaches the window: with a change not
// yet stored the wait leaves the decision to the question, which the key's event then asks.
TEST_F(MainWindowOnASettingsScreen, AWaitThatSeesEscapeEndsTheProgramOnlyWithoutAnUnstoredChange) {
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "a change not yet stored" : "no change");
        FreshWindowOnTheScreen();
        changed = change;
        MessageBoxRecorder boxes;
        boxes.answers = {IDCANCEL};
        KeyStateInjectForTests(VK_ESCAPE, true);
        const int waited = DelayMs(30);
        KeyStateInjectForTests(VK_ESCAPE, false);
        EXPECT_EQ(waited == -2204, !change);
        EXPECT_EQ(GLBL_ExitRequested, change ? 0 : 1);
        EXPECT_TRUE(boxes.boxes.empty()) << "the wait itself asks nothing";
        if (!change) continue;
        KeyInjector(form).Tap(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, K_QUESTION_CAPTION);
        EXPECT_EQ(GLBL_ExitRequested, 0);
    }
    KeyStateClearForTests();
    changed = false;
    GLBL_ExitRequested = 0;
}

// A close request or another Escape that arrives while the question is open waits for its answer.
TEST_F(MainWindowOnASettingsScreen, ACloseWhileTheQuestionIsOpenDoesNotEndTheProgramBehindIt) {
    FreshWindowOnTheScreen();
    changed = true;
    int questions = 0;
    const MessageBoxHook previous =
        SetMessageBoxHook([&](const std::string&, const std::string& caption, unsigned) {
            if (caption == K_QUESTION_CAPTION) ++questions;
            form->close();
            KeyInjector(form).Tap(Qt::Key_Escape); // another Escape does not ask again
            QCoreApplication::sendPostedEvents();
            return IDCANCEL;
        });
    KeyInjector(form).Tap(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    SetMessageBoxHook(previous);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    changed = false;
}

// A shown window that refuses to close, as the wizard pages do.
class RefusesToClose : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Every holder of the exit request ends the message loop while the main window is shown, whatever the
// close handlers of the shown windows say.
TEST_F(MainWindow, EveryWayOfStoppingEndsTheMessageLoopWithinASecond) {
    RefusesToClose page;
    page.show();
    const struct {
        const char* label;
        std::function<void(TFRM_MainScreen*)> stop;
    } cases[] = {
        {"exit request", [](TFRM_MainScreen*) { GLBL_ExitRequested = 1; }},
        {"Escape", [](TFRM_MainScreen* window) { KeyInjector(window).Tap(Qt::Key_Escape); }},
        {"close request", [](TFRM_MainScreen* window) { window->close(); }},
        {"close request of the window system",
         [](TFRM_MainScreen* window) { window->windowHandle()->close(); }},
        {"fatal message",
         [](TFRM_MainScreen*) {
             // The box is answered as a user would, from inside its own loop.
             QTimer::singleShot(50, [] {
                 if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
             });
             ShowFatalErrorMessage("Something went badly wrong");
         }},
        {"scheduler result",
         [](TFRM_MainScreen*) { GLBL_SchedCalls.Scrn_Welcome = [](int) { return K_END_PROGRAM; }; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GLBL_ExitRequested = 0;
        GLBL_BackgroundJob = 0;
        GLBL_SchedCalls.Scrn_Welcome = [](int) { return 100; };
        delete form;
        form = FRM_MainScreen = new TFRM_MainScreen;
        ShowAndActivate(*form);

        QElapsedTimer clock;
        bool stuck = false;
        QTimer::singleShot(0, [&] {
            clock.start();
            c.stop(form);
        });
        // A loop that does not end is ended here, so the test reports it instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            stuck = true;
            QCoreApplication::exit(99);
        });
        watchdog.start(3000);
        const int result = RunProgramMessageLoop();
        const qint64 took = clock.elapsed();
        watchdog.stop();

        EXPECT_FALSE(stuck);
        EXPECT_EQ(result, 0);
        EXPECT_LT(took, 1000);
        EXPECT_EQ(form->Terminated(), 1);
        EXPECT_EQ(GLBL_ExitRequested, 1);
    }
    GLBL_ExitRequested = 0;
}

// The stop that runs outside the message loop (a step driven by a test, a nested pump) must not leave the
// application ending every later modal loop at once.
TEST_F(MainWindow, AStopOutsideTheMessageLoopLeavesLaterModalLoopsWorking) {
    GLBL_ExitRequested = 1;
    form->TMR_SchedMainTimer();
    ASSERT_EQ(form->Terminated(), 1);
    GLBL_ExitRequested = 0;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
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

TEST_F(MainWindow, AltLettersAndDigitsReachTheScreensAsTheirScanCodes) {
    ShowAndActivate(*form);
    GLBL_KeyPollForm = form;
    KeyInjector keys(form);
    const struct {
        int qtKey;
        int code;
    } cases[] = {{Qt::Key_W, 0x1100}, {Qt::Key_H, 0x2300}, {Qt::Key_E, 0x1200}, {Qt::Key_R, 0x1300},
                 {Qt::Key_A, 0x1E00}, {Qt::Key_1, 0x7800}, {Qt::Key_2, 0x7900}, {Qt::Key_3, 0x7A00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FlushKeyQueue();
        keys.Press(c.qtKey, Qt::AltModifier);
        keys.Release(c.qtKey, Qt::AltModifier);
        EXPECT_EQ(GetKeyFromQueue(), c.code);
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

TEST_F(MainWindow, ShowingTheWindowDoesTheFirstActivationsWorkWhenNoActivationComes) {
    // A window manager may never activate the window; start-up reads what the first activation set up
    // right after showing it.
    const std::vector<std::string> none;
    SetCmdLineArgsForTests(&none);
    GLBL_HelpFilePaths = {};
    SetApplicationHelpFile("");
    GLBL_SavedDisplaySize = {5, 6};
    form->show();
    EXPECT_NE(GLBL_HelpFilePaths[1], "");
    EXPECT_EQ(ApplicationHelpFile(), GLBL_HelpFilePaths[1]);
    EXPECT_EQ(GLBL_SavedDisplaySize.Width, K_NO_VALUE);
    // The activation that comes later does nothing more.
    SetApplicationHelpFile("");
    form->FormActivate();
    EXPECT_EQ(ApplicationHelpFile(), "");
    SetCmdLineArgsForTests(nullptr);
}

TEST_F(MainWindow, FullScreenModeShowsTheWholePictureCentredWhateverSizeTheWindowGets) {
    const std::vector<std::string> args = {"FULL_SCREEN_MODE"};
    SetCmdLineArgsForTests(&args);
    SetDisplaySizeReaderForTests([](int& width, int& height) {
        width = 1024;
        height = 768;
        return true;
    });
    GLBL_DrawnCursorOff = 0;
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_EQ(form->size(), form->screen()->geometry().size());

    // The screen's size, a window manager that kept the window's own size, and a larger screen.
    for (const QSize size : {form->screen()->geometry().size(), QSize(793, 577), QSize(1280, 1024)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        form->resize(size);
        QCoreApplication::processEvents();
        const QPoint offset((size.width() - 793) / 2, (size.height() - 577) / 2);
        EXPECT_EQ(form->IMG_MainScreen->geometry(), QRect(offset + QPoint(0, -2), QSize(793, 577)));
        EXPECT_EQ(form->Label1->geometry(), QRect(offset + QPoint(96, 512), QSize(609, 20)));
        EXPECT_EQ(form->CommScanGroupBox->geometry(), QRect(offset + QPoint(334, 218), QSize(438, 256)));
        EXPECT_TRUE(form->rect().contains(form->IMG_MainScreen->geometry().adjusted(0, 2, 0, 0)));
        // The drawn cursor stays on the picture's point under the mouse.
        form->IMG_MainScreenMouseMove(400, 300);
        EXPECT_EQ(form->SHP_MouseCursor->pos(), offset + QPoint(400, 295));
    }
    SetCmdLineArgsForTests(nullptr);
    SetDisplaySizeReaderForTests({});
    SetFullScreenHook({});
    GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
    GLBL_DrawnCursorOff = 1;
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

TEST(ProgramEntry, TheProgramFolderBecomesTheWorkingFolderAndOneThatCannotBeWrittenIsNamed) {
    const std::filesystem::path before = std::filesystem::current_path();
    QTemporaryDir writable;
    const struct {
        const char* label;
        std::string folder;
        int result;
        bool entered; // the working folder is the program folder afterwards
        const char* says;
    } cases[] = {
        {"a folder of the user", writable.path().toStdString(), 1, true, ""},
        // Not even root creates a file here.
        {"a folder that takes no files", "/proc", 0, true, "Cannot write in the program folder\n/proc\n"},
        {"a folder that is gone", writable.path().toStdString() + "/gone", 0, false,
         "Cannot open the program folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::current_path("/");
        SetProgramFolderForTests(c.folder);
        std::string problem = "stale";
        EXPECT_EQ(EnterProgramFolder(problem), c.result);
        EXPECT_EQ(std::filesystem::current_path() == std::filesystem::path(c.folder), c.entered);
        if (c.result == 1) {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(std::filesystem::is_empty(c.folder)) << "the check leaves nothing behind";
        } else {
            EXPECT_EQ(problem.rfind(c.says, 0), 0u) << problem;
        }
    }
    SetProgramFolderForTests("");
    std::filesystem::current_path(before);
}

// Creates the windows with both file dialogs, runs the clean-up after the message loop and ends the
// process: 0 when every window is gone.
void CleanUpEveryWindowAndExit() {
    CreateProgramWindows();
    FRM_MainScreen->OpenMainScreenDialog();
    FRM_MainScreen->SaveMainScreenDialog();
    const QPointer<QWidget> window = FRM_MainScreen;
    const QPointer<QWidget> dialog = FRM_MainScreen->DLG_SaveMainScreen;
    const QPointer<QWidget> lost = FindProgramWindow("CommLostDialog");
    // The application lists its windows in no fixed order (it changes from run to run); the clean-up must
    // also cope with a window listed after the window that owns it. Owned dialogs are made, and when none
    // is listed after its owner, the last of them listed is handed to the first of them listed: handing a
    // window over leaves the list and its order as they are.
    const auto ownedListedLater = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (qsizetype i = 0; i < windows.size(); ++i)
            if (windows[i]->parentWidget() && windows.indexOf(windows[i]->parentWidget()) < i) return true;
        return false;
    };
    std::vector<QWidget*> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(new QDialog(FRM_MainScreen));
    if (!ownedListedLater()) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        std::vector<QWidget*> listed;
        for (QWidget* w : windows)
            if (std::find(made.begin(), made.end(), w) != made.end()) listed.push_back(w);
        if (listed.size() < 2) ::_exit(2);
        listed.back()->setParent(listed.front(), listed.back()->windowFlags());
    }
    if (!ownedListedLater()) ::_exit(3);
    DeleteProgramWindows();
    const bool gone = window.isNull() && dialog.isNull() && lost.isNull() &&
                      QApplication::topLevelWidgets().isEmpty() && FRM_MainScreen == nullptr;
    ::_exit(gone ? 0 : 1);
}

// The clean-up runs in a process of its own, where it may delete every window.
TEST(ProgramEntryDeathTest, TheCleanUpDeletesEveryWindowOnceWithTheDialogsItOwns) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CleanUpEveryWindowAndExit(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(ProgramEntry, TheLockFileLivesInTheRuntimeFolderElseInTmp) {
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(SingleInstanceLockPath(), "/run/user/4242/OnlyOneVerrantUIInstanceAllowed");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstanceLockPath(), "/tmp/OnlyOneVerrantUIInstanceAllowed");
}

} // namespace
