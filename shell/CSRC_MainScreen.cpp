#include "shell/CSRC_MainScreen.h"

#include "link/CSRC_FullSettings.h"
#include "link/scan/CommScanWizardFrame.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_IdleHook.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_MsgPump.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_Scheduler.h"
#include "wizard/CSRC_WizCommon.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

TFRM_MainScreen* FRM_MainScreen = nullptr;

int GLBL_DrawnCursorOff = 1;

namespace {

// The question before the end is on its way or open: further Escapes and closes wait for its answer.
bool gQuestionPending = false;

constexpr int K_STOP_PUMP_MS = 1000;

constexpr const char* K_UNSTORED_CAPTION = "Settings Not Stored";
constexpr const char* K_UNSTORED_TEXT =
    "The settings changed on this screen are not stored in the controller:\n"
    "they are lost when the prosthesis is switched off.\n\n"
    "Store them before the program ends?\n\n"
    "Yes: go to the store screen (the program ends when you leave it).\n"
    "No: end the program without storing them.\n"
    "Cancel: stay on this screen.";

// Escape and the window's close would end the program with a change that only the controller's working
// memory holds, and the prosthesis loses it when it is switched off: the user decides first. 1 when the
// program is to end now; 0 when it stays, on the screen or on its way to the store-and-recall screen.
int AskBeforeEnding() {
    gQuestionPending = true;
    const int answer = AppMessageBox(K_UNSTORED_TEXT, K_UNSTORED_CAPTION, MB_YESNOCANCEL | MB_ICONWARNING);
    // The Escape that brought the question is no press for a later wait, and its release went to the box.
    KeyStateForgetKey(VK_ESCAPE);
    gQuestionPending = false;
    if (GLBL_ExitRequested == 1 || answer == IDNO) return 1;
    if (answer == IDYES) LeaveSteppedScreenToStore(K_END_PROGRAM);
    return 0;
}

// The 17 x 11 arrow, transparent around it: a black outline filled white. It points left with its tip
// in the middle of the left edge, which the mouse handler places on the mouse position.
constexpr int K_CURSOR_WIDTH = 17;
constexpr int K_CURSOR_HEIGHT = 11;
const char* const K_CURSOR_ARROW[K_CURSOR_HEIGHT] = {
    ".....X...........", "....XX...........", "...XoX...........", "..XooXXXXXXXXXXXX",
    ".XooooooooooooooX", "XoooooooooooooooX", ".XooooooooooooooX", "..XooXXXXXXXXXXXX",
    "...XoX...........", "....XX...........", ".....X...........",
};

QPixmap DrawnCursorPicture() {
    QImage image(K_CURSOR_WIDTH, K_CURSOR_HEIGHT, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < K_CURSOR_HEIGHT; ++y)
        for (int x = 0; x < K_CURSOR_WIDTH; ++x) {
            if (K_CURSOR_ARROW[y][x] == 'X') image.setPixelColor(x, y, Qt::black);
            if (K_CURSOR_ARROW[y][x] == 'o') image.setPixelColor(x, y, Qt::white);
        }
    return QPixmap::fromImage(image);
}

// The drawn cursor is a disabled image (it takes no input), but it shows its picture as drawn: a
// disabled label would grey it.
class TDrawnCursorImage : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap());
    }
};

QFont MsSansSerif(int pixelSize, bool bold) {
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int state = 0;
    if (modifiers & Qt::ShiftModifier) state |= K_SHIFT_STATE_SHIFT;
    if (modifiers & Qt::AltModifier) state |= K_SHIFT_STATE_ALT;
    if (modifiers & Qt::ControlModifier) state |= K_SHIFT_STATE_CTRL;
    return state;
}

// The window whose scheduler step is running: the message pumps of that step start its click timing.
TFRM_MainScreen* gSteppingForm = nullptr;

void StartClickTimingOfSteppingForm() {
    if (gSteppingForm) gSteppingForm->StartClickTimingInStep();
}

// The desktop icons and the taskbar of a full-screen start: a full-screen window already covers them
// here, so there is nothing to show again.
void ShowDesktopIconsAndTaskbar() {}

} // namespace

int MainWindowAsksBeforeEnding() {
    if (GLBL_BackgroundJob != 0 || GLBL_ExitRequested == 1) return 0;
    return gQuestionPending || SteppedScreenHasUnstoredChange() == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------

TMainPictureView::TMainPictureView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMainPictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(0, 0, MainPicture());
}

void TMainPictureView::mousePressEvent(QMouseEvent* event) {
    pressedInside_ = true;
    if (FRM_MainScreen && window() == FRM_MainScreen)
        FRM_MainScreen->IMG_MainScreenMouseDown(event->button(), event->position().toPoint().x(),
                                                event->position().toPoint().y());
}

void TMainPictureView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressedInside_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressedInside_ = false;
    if (click && FRM_MainScreen && window() == FRM_MainScreen) FRM_MainScreen->IMG_MainScreenClick();
}

void TMainPictureView::mouseMoveEvent(QMouseEvent* event) {
    if (FRM_MainScreen && window() == FRM_MainScreen)
        FRM_MainScreen->IMG_MainScreenMouseMove(event->position().toPoint().x(),
                                                event->position().toPoint().y());
}

void TMainPictureView::enterEvent(QEnterEvent* event) {
    if (FRM_MainScreen && window() == FRM_MainScreen)
        FRM_MainScreen->IMG_MainScreenMouseMove(event->position().toPoint().x(),
                                                event->position().toPoint().y());
}

void TMainPictureView::leaveEvent(QEvent*) {
    if (FRM_MainScreen && window() == FRM_MainScreen) FRM_MainScreen->IMG_MainScreenMouseMove(-1, -1);
}

// ---------------------------------------------------------------------------------------------------------

TFRM_MainScreen::TFRM_MainScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_MainScreen");
    gQuestionPending = false; // a question posted to an earlier window went with it
    // Single border with the system menu only: no minimise or maximise, not resizable.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColorFromTColor(K_MAIN_SCREEN_COLOR));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(MsSansSerif(0, false));
    setWindowIcon(QIcon(QString::fromStdString(ProgramFolder() + "/" + K_PROGRAM_ICON)));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - QPoint(K_MAIN_CLIENT_WIDTH / 2, K_MAIN_CLIENT_HEIGHT / 2));
    }

    // The scheduler's timer; a form timer never fires faster than the system tick.
    TMR_SchedMain = new TVclTimer(this);
    TMR_SchedMain->setObjectName("TMR_SchedMain");
    TMR_SchedMain->SetInterval(1);
    TMR_SchedMain->SetOnTimer([this] { TMR_SchedMainTimer(); });
    // The wizard's click timing must keep counting while a scheduler step waits inside a message pump;
    // the scheduler's own timer does not fire again until its step returns, so a second one keeps it
    // then. It starts only when a step pumps messages: an idle program wakes once a tick, not twice,
    // and sets up no timer in a tick that does not wait.
    wizClickTimer_ = new TVclTimer(this);
    wizClickTimer_->setObjectName("TMR_WizClickTiming");
    wizClickTimer_->SetEnabled(false);
    wizClickTimer_->SetInterval(1);
    wizClickTimer_->SetOnTimer([] {
        if (GLBL_ExitRequested != 1) WizClickDebounce(K_WIZCLICK_TICK);
    });
    // A wait pumps through ProcessMessages; a modal box runs its own loop, which wakes the event
    // dispatcher first.
    SetMessagePumpHook(StartClickTimingOfSteppingForm);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, StartClickTimingOfSteppingForm);

    SetFullScreenHook([this](bool fullScreen) { SetFullScreenLayout(fullScreen); });

    IMG_MainScreen = new TMainPictureView(this);
    IMG_MainScreen->setObjectName("IMG_MainScreen");
    IMG_MainScreen->setGeometry(0, -K_PICTURE_RAISED, K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    IMG_MainScreen->hide();
    SetMainPictureNotify([](int what) {
        if (!FRM_MainScreen) return;
        if (what == K_PICTURE_REPAINT)
            FRM_MainScreen->IMG_MainScreen->repaint();
        else
            FRM_MainScreen->IMG_MainScreen->update();
        FRM_MainScreen->update(FRM_MainScreen->PictureFoot());
    });

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(96, 512, 609, 20);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::Window, Qt::black);
    labelPalette.setColor(QPalette::WindowText, Qt::yellow);
    Label1->setPalette(labelPalette);
    Label1->setFont(MsSansSerif(16, true));
    Label1->setAutoFillBackground(false);                   // transparent until a message shows
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents); // presses belong to the picture below

    SHP_MouseCursor = new TDrawnCursorImage(this);
    SHP_MouseCursor->setObjectName("SHP_MouseCursor");
    SHP_MouseCursor->setPixmap(DrawnCursorPicture());
    SHP_MouseCursor->setGeometry(8, 560, K_CURSOR_WIDTH, K_CURSOR_HEIGHT);
    SHP_MouseCursor->setEnabled(false);
    SHP_MouseCursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    SHP_MouseCursor->hide();

    CommScanGroupBox = new QGroupBox("Communications Configuration", this);
    CommScanGroupBox->setObjectName("CommScanGroupBox");
    CommScanGroupBox->setGeometry(334, 218, 438, 256);
    CommScanGroupBox->setAutoFillBackground(true);
    CommScanGroupBox->hide();
    // The inline port-scan frame that the System Settings screen shows.
    CommScanFrame1 = new TCommScanFrame(CommScanGroupBox);
    CommScanFrame1->setObjectName("CommScanFrame1");
    CommScanFrame1->setGeometry(2, 15, 434, 239);
    CommScanFrame1->UseInlineLook();
    CommScanFrame1->installEventFilter(this);

    // Key preview: the window sees every key before its controls.
    qApp->installEventFilter(this);
    // The key state and the mouse position that the scheduler polls come from the events from now on.
    InstallKeyStateFilter();
    // The idle handler does something only with an exit request or in high-bandwidth mode.
    SetIdleHandler([this] { ApplicationEvents1Idle(); },
                   [] { return GLBL_ExitRequested == 1 || GLBL_LowBandwidthMode == 0; });
}

TFRM_MainScreen::~TFRM_MainScreen() {
    if (gSteppingForm == this) gSteppingForm = nullptr;
    SetIdleHandler({});
    SetMainPictureNotify({});
    // The display routines would otherwise call into a window that is gone.
    SetFullScreenHook({});
    if (FRM_MainScreen == this) FRM_MainScreen = nullptr;
    if (GLBL_KeyPollForm == this) GLBL_KeyPollForm = nullptr;
}

// ---------------------------------------------------------------------------------------------------------

void TFRM_MainScreen::TMR_SchedMainTimer() {
    // The call now due is the first one with work again: the link upkeep.
    if (quietCalls_ > 0) {
        SchedulerCountQuietCalls(quietCalls_);
        quietCalls_ = 0;
        TMR_SchedMain->SetInterval(1);
    }
    if (GLBL_ExitRequested != 1) {
        WizClickDebounce(K_WIZCLICK_TICK);
        TFRM_MainScreen* const outer = gSteppingForm;
        gSteppingForm = this;
        const int result = RunMainScheduler();
        gSteppingForm = outer;
        // A tick that runs from a pump inside the step (which the scheduler turns away) leaves the
        // step's click timing running.
        if (!outer && wizClickTimer_->IsRunning()) wizClickTimer_->SetEnabled(false);
        if (result == K_END_PROGRAM) GLBL_ExitRequested = 1;
        if (!outer && GLBL_ExitRequested != 1) SleepThroughQuietCalls();
    }
    if (GLBL_ExitRequested == 1) RunOrderlyStop();
}

void TFRM_MainScreen::SleepThroughQuietCalls() {
    const int calls = SchedulerQuietCalls();
    if (calls < 2 || wizClickTimer_->IsRunning()) return;
    quietCalls_ = calls;
    quietSince_ = GetMsTickCount();
    TMR_SchedMain->SetInterval(unsigned(calls + 1) * K_TIMER_TICK_FLOOR_MS);
}

void TFRM_MainScreen::WakeFromQuietCalls() {
    const uint32_t slept = GetMsTickCount() - quietSince_;
    SchedulerCountQuietCalls(std::min(int(slept / K_TIMER_TICK_FLOOR_MS), quietCalls_));
    quietCalls_ = 0;
    TMR_SchedMain->SetInterval(1);
    // A click that ended the sleep is timed against the clock of now, not of the last call.
    WizClickDebounce(K_WIZCLICK_TICK);
}

void TFRM_MainScreen::StartClickTimingInStep() {
    if (!stopStarted_ && !wizClickTimer_->IsRunning()) wizClickTimer_->SetEnabled(true);
}

void TFRM_MainScreen::ApplicationEvents1Idle() {
    if (GLBL_ExitRequested == 1) {
        RunOrderlyStop();
        return;
    }
    if (GLBL_LowBandwidthMode == 0 && RunMainScheduler() == K_END_PROGRAM) GLBL_ExitRequested = 1;
}

void TFRM_MainScreen::RunOrderlyStop() {
    // The idle hook and the timer both lead here, and the pause below pumps messages: once is enough.
    if (stopStarted_) return;
    stopStarted_ = true;
    TMR_SchedMain->SetEnabled(false);
    wizClickTimer_->SetEnabled(false);
    // A settings job that the program's end cuts short gives the controller its control mode back while
    // the link is still open.
    if (GLBL_SchedCalls.FullSettingsStoreJob)
        GLBL_SchedCalls.FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);
    if (GLBL_SchedCalls.FullSettingsRecallJob) GLBL_SchedCalls.FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
    RequestProgramShutDown(0);
    if (GLBL_FullScreenMode == 1) {
        setCursor(Qt::ArrowCursor);
        ShowDesktopIconsAndTaskbar();
        GLBL_FullScreenMode = 0;
        uint32_t start = GetMsTickCount();
        for (;;) {
            setCursor(Qt::ArrowCursor);
            QCoreApplication::processEvents();
            const uint32_t now = GetMsTickCount();
            if (now < start) start = now; // the clock restarted
            if (now - start > uint32_t(K_STOP_PUMP_MS)) break;
        }
    }
    terminated_ = 1;
    EndProgramMessageLoop();
}

QFileDialog* TFRM_MainScreen::OpenMainScreenDialog() {
    if (!DLG_OpenMainScreen) {
        DLG_OpenMainScreen = new QFileDialog(this);
        DLG_OpenMainScreen->setObjectName("DLG_OpenMainScreen");
        DLG_OpenMainScreen->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return DLG_OpenMainScreen;
}

QFileDialog* TFRM_MainScreen::SaveMainScreenDialog() {
    if (!DLG_SaveMainScreen) {
        DLG_SaveMainScreen = new QFileDialog(this);
        DLG_SaveMainScreen->setObjectName("DLG_SaveMainScreen");
        DLG_SaveMainScreen->setAcceptMode(QFileDialog::AcceptSave);
    }
    return DLG_SaveMainScreen;
}

void TFRM_MainScreen::FormKeyDown(int virtualKey, int shiftState) {
    // An Escape that leads to the question is not left for the screen either: the screen would end the
    // program.
    if (virtualKey == VK_ESCAPE && GLBL_BackgroundJob == 0 && GLBL_ExitRequested != 1) {
        if (gQuestionPending) return;
        if (SteppedScreenHasUnstoredChange() == 1) {
            // Asked once this key's event has passed every receiver: the key state must see the press
            // before the question's window takes the release, or Escape would stay down for the waits.
            gQuestionPending = true;
            QTimer::singleShot(0, this, [] {
                gQuestionPending = false;
                if (GLBL_BackgroundJob != 0 || GLBL_ExitRequested == 1) return;
                if (SteppedScreenHasUnstoredChange() != 1 || AskBeforeEnding() == 1) GLBL_ExitRequested = 1;
            });
            return;
        }
    }
    // Tab is not queued here: the scheduler polls it and queues one plain Tab code per press, Shift or not.
    if (virtualKey != VK_TAB) TranslateKeyToScanCode(virtualKey, shiftState);
    if (virtualKey == VK_ESCAPE && GLBL_BackgroundJob == 0) GLBL_ExitRequested = 1;
}

void TFRM_MainScreen::IMG_MainScreenMouseDown(Qt::MouseButton button, int x, int y) {
    switch (button) {
        case Qt::LeftButton:
            GLBL_MouseClickBtn = 0;
            break;
        case Qt::RightButton:
            GLBL_MouseClickBtn = 1;
            break;
        case Qt::MiddleButton:
            GLBL_MouseClickBtn = 2;
            break;
        default:
            return;
    }
    GLBL_MouseClickX = x;
    GLBL_MouseClickY = y;
}

void TFRM_MainScreen::IMG_MainScreenMouseMove(int x, int y) {
    const bool hot = x >= K_CURSOR_HOT_LEFT && x <= K_CURSOR_HOT_RIGHT && y >= K_CURSOR_HOT_TOP &&
                     y <= K_CURSOR_HOT_BOTTOM;
    if (hot && GLBL_DrawnCursorOff == 0) {
        if (SHP_MouseCursor->isHidden()) {
            if (IMG_MainScreen->cursor().shape() != Qt::BlankCursor)
                IMG_MainScreen->setCursor(Qt::BlankCursor);
            SHP_MouseCursor->show();
        }
        SHP_MouseCursor->move(QPoint(x, y - 5) + fullScreenOffset_);
    } else {
        SHP_MouseCursor->hide();
        if (IMG_MainScreen->cursor().shape() == Qt::BlankCursor) IMG_MainScreen->setCursor(Qt::ArrowCursor);
    }
}

void TFRM_MainScreen::IMG_MainScreenClick() {
    CommScanFrame1->SetScanFrameFocused(0);
}

void TFRM_MainScreen::CommScanFrame1Click() {
    IMG_MainScreenClick();
}

void TFRM_MainScreen::FormActivate() {
    if (activatedOnce_) return;
    activatedOnce_ = true;
    const std::vector<std::string> args = ProgramCmdLineArgs();
    const char* first = args.empty() ? nullptr : args.front().c_str();
    // The start-up step installs and ends the program: nothing here may change the display.
    if (first && qstricmp(first, "PLACE_SHORTCUT") == 0) return;
    if (first && qstricmp(first, "FULL_SCREEN_MODE") == 0)
        SetDisplay800x600();
    else
        GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
    SetVantorHelpFilePath("VANTOR ARM HELP.HLP");
    const std::string corlan = SetCorlanHelpFilePath("CORLAN 2 HELP.HLP");
    SetK9HelpFilePath("OSTREL ARM 3 HELP.HLP");
    SetApplicationHelpFile(corlan);
}

void TFRM_MainScreen::SetFullScreenLayout(bool fullScreen) {
    fullScreen_ = fullScreen;
    if (fullScreen) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The full-screen state is the window manager's to carry out; without one the window would keep
        // its size, so it takes the screen's geometry itself as well.
        if (const QScreen* display = screen()) setGeometry(display->geometry());
        showFullScreen();
    } else {
        showNormal();
        setFixedSize(K_MAIN_CLIENT_WIDTH, K_MAIN_CLIENT_HEIGHT);
    }
    PlaceComponents();
}

void TFRM_MainScreen::PlaceComponents() {
    // The display keeps its resolution, so in full-screen mode the picture and its companions keep their
    // places to each other and are centred in whatever size the window got.
    QPoint offset;
    if (fullScreen_)
        offset = QPoint(std::max(0, (width() - K_MAIN_CLIENT_WIDTH) / 2),
                        std::max(0, (height() - K_MAIN_CLIENT_HEIGHT) / 2));
    const QPoint shift = offset - fullScreenOffset_;
    if (shift.isNull()) return;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            widget->move(widget->pos() + shift);
    fullScreenOffset_ = offset;
}

QRect TFRM_MainScreen::PictureFoot() const {
    const QRect picture = IMG_MainScreen->geometry();
    return QRect(picture.left(), picture.bottom() + 1, picture.width(), K_PICTURE_RAISED);
}

void TFRM_MainScreen::paintEvent(QPaintEvent*) {
    if (IMG_MainScreen->isHidden()) return;
    QPainter painter(this);
    painter.fillRect(PictureFoot(), QColorFromTColor(ImgPaletteColor(GLBL_PaletteMap[0])));
}

bool TFRM_MainScreen::FormCloseQuery() {
    // A close while the question is open waits for its answer.
    if (GLBL_BackgroundJob != 0 || gQuestionPending) return false;
    if (GLBL_ExitRequested == 1 || SteppedScreenHasUnstoredChange() != 1 || AskBeforeEnding() == 1)
        GLBL_ExitRequested = 1;
    return false;
}

void TFRM_MainScreen::FormShow() {
    GLBL_KeyPollForm = this;
}

// ---------------------------------------------------------------------------------------------------------

bool TFRM_MainScreen::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

bool TFRM_MainScreen::eventFilter(QObject* watched, QEvent* event) {
    // Timers change nothing that the scheduler looks at (the scan window's tick count, a caret's blink);
    // input, a window's change or a result posted by a thread may.
    if (quietCalls_ > 0 && event->type() != QEvent::Timer) WakeFromQuietCalls();
    if (watched == CommScanFrame1 && event->type() == QEvent::MouseButtonRelease) {
        CommScanFrame1Click();
        return false;
    }
    Qt::KeyboardModifiers modifiers;
    const int virtualKey = WindowKeyPress(this, watched, event, &modifiers);
    if (virtualKey != 0) FormKeyDown(virtualKey, ShiftStateOf(modifiers));
    return false;
}

void TFRM_MainScreen::closeEvent(QCloseEvent* event) {
    // Once the stop has ended the program, a late close request (a session ending) must not hold it.
    if (terminated_ == 1 || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TFRM_MainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
    // The window manager may never activate the window (focus-stealing prevention, a virtual display),
    // and start-up reads what the first activation set up right after showing the window.
    FormActivate();
}

void TFRM_MainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceComponents();
}
