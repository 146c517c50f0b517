// The main window: the picture the controller screens draw on, the status line of the timed messages,
// the drawn mouse cursor, and the timer and idle hook that drive the scheduler. It turns key presses and
// mouse presses into the polled input of the screens and carries out the orderly stop of the program.
#pragma once

#include "screenkit/CSRC_ScreenStates.h"

#include <QWidget>
#include <string>

class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class TCommScanFrame;
class TVclTimer;

constexpr int K_MAIN_CLIENT_WIDTH = 793;
constexpr int K_MAIN_CLIENT_HEIGHT = 577;
// The picture sits this many rows above the window's inside, and ends as many rows short of its foot.
constexpr int K_PICTURE_RAISED = 2;
constexpr int K_MAIN_SCREEN_COLOR = 0x808000; // teal, as a Windows colour value (0x00BBGGRR)

// The drawn cursor shows only inside this rectangle of the picture, bounds included.
constexpr int K_CURSOR_HOT_LEFT = 12;
constexpr int K_CURSOR_HOT_RIGHT = 768;
constexpr int K_CURSOR_HOT_TOP = 12;
constexpr int K_CURSOR_HOT_BOTTOM = 552;

extern int GLBL_DrawnCursorOff; // 1: the drawn cursor never shows (1 at program start)

// The picture of the controller screens, as the image component shows it.
class TMainPictureView : public QWidget {
    Q_OBJECT
public:
    explicit TMainPictureView(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A mouse that comes onto the picture without moving (the window appeared under it) is a move there;
    // one that leaves it is a move outside: either way the drawn cursor follows.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pressedInside_ = false;
};

class TFRM_MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_MainScreen(QWidget* parent = nullptr);
    ~TFRM_MainScreen() override;

    TVclTimer* TMR_SchedMain = nullptr;
    TMainPictureView* IMG_MainScreen = nullptr;
    QLabel* Label1 = nullptr; // status line of the timed messages
    QLabel* SHP_MouseCursor = nullptr;
    // The open and save dialogs of the store and recall screens, made when first used: a file dialog
    // starts threads that read the folder it shows, and most runs never open one.
    QFileDialog* DLG_OpenMainScreen = nullptr;
    QFileDialog* DLG_SaveMainScreen = nullptr;
    QFileDialog* OpenMainScreenDialog();
    QFileDialog* SaveMainScreenDialog();
    QGroupBox* CommScanGroupBox = nullptr;
    TCommScanFrame* CommScanFrame1 = nullptr;

    // Event handlers, named after the components they serve.
    void TMR_SchedMainTimer();
    // Starts the click-timing timer for the running scheduler step, which is pumping messages.
    void StartClickTimingInStep();
    void ApplicationEvents1Idle();
    void FormKeyDown(int virtualKey, int shiftState);
    void IMG_MainScreenMouseDown(Qt::MouseButton button, int x, int y);
    void IMG_MainScreenMouseMove(int x, int y);
    void IMG_MainScreenClick();
    void CommScanFrame1Click();
    void FormActivate();
    bool FormCloseQuery();
    void FormShow();
    // The rows of the window's inside below the picture.
    QRect PictureFoot() const;

    // 1 once the orderly stop has ended the application.
    int Terminated() const { return terminated_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Paints the picture's foot in the picture's background colour, so the window ends in the picture.
    void paintEvent(QPaintEvent* event) override;

private:
    void RunOrderlyStop();
    // While the scheduler has calls that would do nothing, its timer sleeps through them; any event but a
    // timer's ends the sleep, and the calls slept through are counted as made.
    void SleepThroughQuietCalls();
    void WakeFromQuietCalls();
    int quietCalls_ = 0;
    uint32_t quietSince_ = 0;

    TVclTimer* wizClickTimer_ = nullptr;
    bool activatedOnce_ = false;
    bool fullScreen_ = false;
    QPoint fullScreenOffset_; // how far the components moved to centre the picture in full-screen mode
    void SetFullScreenLayout(bool fullScreen);
    void PlaceComponents();
    bool stopStarted_ = false;
    int terminated_ = 0;
    const QEvent* lastKeyEvent_ = nullptr;
};

extern TFRM_MainScreen* FRM_MainScreen;

// 1 when Escape or the window's close would first ask the user: a settings screen holds a change that
// only the controller's working memory has, and nothing else is ending the program.
int MainWindowAsksBeforeEnding();
