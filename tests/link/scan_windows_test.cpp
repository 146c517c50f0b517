// The scan frame, the scan window and the progress window, run headless: their controls and texts, the
// manual port entry, "Connect.", "Exit Program" and "Help".
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/scan/CommScanWizardForm.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/scan/ScanProgressForm.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_HelpViewer.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "support/FakeClock.h"
#include "support/MsgBoxRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the frame test expects of one control. Positions are relative to the control's parent, and
// a width or height of 0 leaves that dimension unchecked.
struct Control {
    const char* name;
    QRect geometry; // an empty size: only the position is fixed
    const char* text;
};

// Searches the whole tree below the widget by object name, so controls inside the panel are found
// through the frame. The result is null if the name or the type does not match.
template <typename T> T* Find(QWidget* in, const char* name) {
    return in->findChild<T*>(QString::fromLatin1(name));
}

// Widgets of other types give a null string, which compares equal to an empty one. That is why the
// list, the panel and the up-down are listed with an empty text.
QString TextOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

TEST(ScanWindows, TheFrameShowsEveryControlAtItsPlaceWithItsText) {
    TCommScanFrame frame;
    const std::vector<Control> controls{
        {"ScanStatusLabel", {24, 8, 0, 0}, "Select Port Scanner Action Below"},
        {"CommNameLabel", {32, 32, 0, 0}, ""},
        {"CommPortListBox", {24, 24, 369, 121}, ""},
        {"StartScanButton", {24, 152, 75, 25}, "Start Scan"},
        {"RetryButton", {124, 152, 97, 25}, "Connect."},
        {"ExitButton", {248, 152, 75, 25}, "Exit Program"},
        {"ShowLogButton", {352, 152, 43, 25}, "Help"},
        {"ManualPortSelectionPanel", {-8, 192, 433, 41}, ""},
        {"ManualPortSelectionLabel", {95, 12, 0, 0}, "Manual Port Selection"},
        {"ManualCommPortLabel", {241, 12, 0, 0}, "Comm Port"},
        {"ManualPortSelectionEdit", {296, 8, 43, 0}, "1"},
        {"ManualPortSelectionUpDown", {340, 6, 0, 0}, ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = Find<QWidget>(&frame, c.name);
        // Ends the test at a missing control, since the checks below go through the pointer.
        ASSERT_NE(nullptr, w);
        // Controls grow to their texts, and a control pushed by a grown neighbour moves right.
        EXPECT_EQ(c.geometry.y(), w->y());
        // Vertical positions must match exactly, but x and the width are lower bounds: a wider
        // font may make Start Scan grow past 75 pixels and push its neighbours to the right.
        EXPECT_GE(w->x(), c.geometry.x());
        if (c.geometry.width() > 0) {
            EXPECT_GE(w->width(), c.geometry.width());
        }
        if (c.geometry.height() > 0) {
            EXPECT_EQ(c.geometry.height(), w->height());
        }
        EXPECT_EQ(QString::fromLatin1(c.text), TextOf(w));
    }
    // The four manual entry controls have coordinates within the panel, so the positions checked
    // above are meaningful only if the panel is their parent.
    for (const char* name : {"ManualPortSelectionLabel", "ManualCommPortLabel", "ManualPortSelectionEdit",
                             "ManualPortSelectionUpDown"})
        EXPECT_EQ(frame.ManualPortSelectionPanel, Find<QWidget>(&frame, name)->parentWidget()) << name;
    EXPECT_EQ("Scans your computer to find all Verrant devices.", frame.StartScanButton->toolTip());
    EXPECT_EQ("Attempt to connect to the device.", frame.RetryButton->toolTip());
    EXPECT_EQ(13, frame.ScanStatusLabel->font().pixelSize());
    EXPECT_TRUE(frame.ScanStatusLabel->font().bold());
    EXPECT_EQ(13, frame.CommNameLabel->font().pixelSize());
    EXPECT_TRUE(frame.CommNameLabel->font().bold() && frame.CommNameLabel->font().italic());
    EXPECT_TRUE(frame.ManualPortSelectionLabel->font().bold());
    // The range is that of the COM numbers the edit accepts, 1 to 256; their indexes are 0 to 255.
    EXPECT_EQ(1, frame.ManualPortSelectionUpDown->Min);
    EXPECT_EQ(256, frame.ManualPortSelectionUpDown->Max);
    EXPECT_FALSE(frame.ManualPortSelectionUpDown->Wrap);
    // The edit starts at port 1, which is index 0. The frame's own port index below is still -1,
    // because nothing has been chosen yet.
    EXPECT_EQ(0, frame.GetManualPortIdx());
    EXPECT_FALSE(frame.IsScanSessionActive() || frame.IsScanExitRequested() || frame.IsScanFrameFocused());
    EXPECT_EQ(-1, frame.ScanFramePortIdx());
}

TEST(ScanWindows, TheScanWindowHoldsTheFrameAndCountsTheScanTick) {
    TCommScanForm form;
    EXPECT_EQ("CommScanForm", form.objectName());
    EXPECT_EQ("Communications Wizard", form.windowTitle());
    EXPECT_EQ(QSize(478, 297), form.size());
    EXPECT_TRUE(form.windowFlags() & Qt::Tool);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(nullptr, form.CommScanFrame);
    EXPECT_EQ(QPoint(27, 10), form.CommScanFrame->pos());
    // The window places the panel 8 pixels higher than the bare frame does, where it sits at 192.
    EXPECT_EQ(184, form.CommScanFrame->ManualPortSelectionPanel->y());
    EXPECT_EQ(50, form.Timer1->interval());
    EXPECT_TRUE(form.Timer1->isActive());

    const uint32_t before = GLBL_ScanTick.load();
    QElapsedTimer waited;
    waited.start();
    // The timer fires from the event loop, so the wait has to process events; a plain sleep would
    // leave the tick where it was.
    while (waited.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // At 50 ms a tick, 400 ms allow about eight; asking for four leaves room for a slow machine.
    // The unsigned difference stays right even if the counter wraps around in between.
    EXPECT_GE(GLBL_ScanTick.load() - before, 4u);

    // "Exit Program" reaches the frame through the window, once.
    form.CommScanFrame->SetScanSession(1, 0);
    form.CommScanFrame->ExitButton->click();
    EXPECT_TRUE(form.CommScanFrame->IsScanExitRequested());
    EXPECT_FALSE(form.CommScanFrame->IsScanSessionActive());
}

TEST(ScanWindows, TheProgressWindowStaysOnTopWithItsLabelAndBar) {
    TProgressForm* form = EnsureProgressForm();
    // A second call returns the same window, so callers share one object and must not delete it.
    EXPECT_EQ(form, EnsureProgressForm());
    EXPECT_EQ("Scan Progress", form->windowTitle());
    EXPECT_EQ(QSize(451, 113), form->size());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ("Starting Scan", form->StatusLabel->text());
    EXPECT_EQ(QPoint(24, 16), form->StatusLabel->pos());
    EXPECT_EQ(QRect(24, 40, 401, 17), form->ScanProgressBar->geometry());
    EXPECT_EQ(0, form->ScanProgressBar->minimum());
    EXPECT_EQ(100, form->ScanProgressBar->maximum());
}

TEST(ScanWindows, TheLostLinkDialogFindsTheRealScanWindows) {
    // After this call the global pointers to both windows must be set, because other code reaches
    // the windows through them.
    EnsureCommScanWindows();
    ASSERT_NE(nullptr, CommScanForm);
    ASSERT_NE(nullptr, ProgressForm);
    EXPECT_EQ("Select Port Scanner Action Below", CommScanForm->CommScanFrame->ScanStatusLabel->text());
}

// Keys typed into the manual port edit the way the keyboard delivers them.
void Type(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
        // The event carries the character as its text, which is what the edit inserts. Digits also
        // get their matching key code, so 2 is sent as Key_0 + 2; any other character goes out as
        // Key_A.
        QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A,
                        Qt::NoModifier, QString(c));
        // sendEvent delivers the key before it returns, so the edit can be checked straight after
        // typing, without focus or a running event loop.
        QApplication::sendEvent(edit, &press);
    }
}

void Backspace(QLineEdit* edit) {
    // Backspace is recognised by its key code; the text is the control character 8 that goes with
    // it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    QApplication::sendEvent(edit, &press);
}

bool ShownRed(QLineEdit* edit) {
    // A refused port number is shown by red text, so the palette's text colour tells whether the
    // edit took the entry.
    return edit->palette().color(QPalette::Text) == QColor(Qt::red);
}

TEST(ScanManualPort, OnlyPorts1To256AreAccepted) {
    struct Case {
        const char* text;
        bool accepted;
        int position; // the up-down after the change
    };
    // The cases run on one frame and their order matters, because a refused text leaves the
    // up-down at the last accepted port. After 256 the refused entries keep 256; 007 then moves it
    // to 7, and 99999999 leaves it there.
    const std::vector<Case> cases{
        {"12", true, 12},    {"1", true, 1},         {"256", true, 256}, {"257", false, 256},
        {"300", false, 256}, {"0", false, 256},      {"-3", false, 256}, {"", false, 256},
        {"007", true, 7},    {"99999999", false, 7},
    };
    TCommScanFrame frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // setText replaces the text without going through the keyboard, so texts that could not be
        // typed, such as -3, reach the range check too.
        frame.ManualPortSelectionEdit->setText(c.text);
        EXPECT_EQ(c.accepted, frame.RetryButton->isEnabled());
        EXPECT_EQ(!c.accepted, ShownRed(frame.ManualPortSelectionEdit));
        EXPECT_EQ(c.position, frame.ManualPortSelectionUpDown->Position());
    }
}

TEST(ScanManualPort, TypingMovesTheUpDownAndALetterLeavesTheTextAsItWas) {
    TCommScanFrame frame;
    QLineEdit* edit = frame.ManualPortSelectionEdit;
    // A new frame shows 1. With the cursor behind it, Backspace empties the edit, and the typed 12
    // is port 12, or index 11.
    edit->setCursorPosition(1);
    Backspace(edit);
    Type(edit, "12");
    EXPECT_EQ("12", edit->text());
    EXPECT_EQ(11, frame.GetManualPortIdx());
    Type(edit, "a");
    EXPECT_EQ("12", edit->text());
    EXPECT_EQ(2, edit->cursorPosition()); // back where the letter went in
    EXPECT_TRUE(frame.RetryButton->isEnabled());
    EXPECT_EQ(11, frame.GetManualPortIdx());
    // Makes 120, still a valid port, with index 119.
    Type(edit, "0");
    EXPECT_EQ(119, frame.GetManualPortIdx());
    // 1200 is out of range. Unlike the letter, the digit stays in the edit, but the text turns
    // red, Connect is disabled and the index remains 119.
    Type(edit, "0");
    EXPECT_EQ("1200", edit->text());
    EXPECT_TRUE(ShownRed(edit));
    EXPECT_FALSE(frame.RetryButton->isEnabled());
    EXPECT_EQ(119, frame.GetManualPortIdx());
}

TEST(ScanManualPort, TheUpDownStepsWithinItsRangeAndWritesTheEdit) {
    TCommScanFrame frame;
    frame.ManualPortSelectionUpDown->UpButton->click();
    EXPECT_EQ("2", frame.ManualPortSelectionEdit->text());
    frame.ManualPortSelectionUpDown->DownButton->click();
    // The first click goes from 2 back to 1; this one is at the lower end and changes nothing,
    // since the up-down does not wrap.
    frame.ManualPortSelectionUpDown->DownButton->click();
    EXPECT_EQ("1", frame.ManualPortSelectionEdit->text());
    // Index 255 is port 256, the upper end, so the click on the up button that follows must not
    // move it.
    frame.SetScanFramePortIdx(255);
    frame.ManualPortSelectionUpDown->UpButton->click();
    EXPECT_EQ("256", frame.ManualPortSelectionEdit->text());
    EXPECT_EQ(255, frame.GetManualPortIdx());
    frame.SetScanFramePortIdx(4);
    EXPECT_EQ(4, frame.ScanFramePortIdx());
    EXPECT_EQ("5", frame.ManualPortSelectionEdit->text());
}

// "Connect." in a folder of its own with a settings file, on the fake clock (the frame's waits and the
// driver's open wait pass at once).
class ScanConnect : public ::testing::Test {
protected:
    FakeClockScope clock{100};
    MessageBoxRecorder boxes;
    fs::path dir, previous;
    // Stays -1 if SetUp stops before openpty, and TearDown then has nothing to close.
    int master = -1;
    // The settings file as the program's settings writer keeps it.
    const std::string settings = UIPgmSettingsText();

    void SetUp() override {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kelvane-connect-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir = pattern;
        fs::current_path(dir);
        std::ofstream(dir / "$$uipgm.set", std::ios::binary) << settings;
        // COM7 is a pseudo-terminal, so the manual port really opens.
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
        // The master stays open and keeps the pair alive, so COM7 can be opened by name. Nothing
        // is sent over it; these tests look at whether the port opens, not at its data.
        close(slave);
        setenv("KELVANE_SERIAL_PORTS", (std::string("COM7=") + name).c_str(), 1);
    }
    void TearDown() override {
        // Connecting leaves the chosen port open, so the ports are closed here by index, whichever
        // one the test used, before the master goes away. Otherwise an open port would carry over
        // into the next test.
        for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
            CommPortClose(idx);
        if (master >= 0) close(master);
        unsetenv("KELVANE_SERIAL_PORTS");
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Settings() const {
        std::ifstream in(dir / "$$uipgm.set", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Puts the frame into the state after a scan without running one. The list rows and the found
    // ports are filled in the same order, so that row 1 of {3, 7} stands for COM7 in both.
    static void FillList(TCommScanFrame& frame, const std::vector<int>& ports) {
        for (int p : ports)
            frame.CommPortListBox->addItem(QString("Com%1 - device").arg(p));
        frame.SetScanFrameFoundPorts(ports);
        frame.SetScanSession(1, 0);
    }
};

TEST_F(ScanConnect, TwoDevicesAndNoSelectionAskForOne) {
    TCommScanFrame frame;
    FillList(frame, {3, 9});
    frame.RetryButton->click();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("You must select a device from the list.", boxes.boxes[0].text);
    EXPECT_EQ("Selection Required", boxes.boxes[0].caption);
    // Nothing may change while the choice is open: no port is selected, the file is untouched, and
    // the session and the found ports stay for another try.
    EXPECT_EQ(K_NO_VALUE, GLBL_CommPortIdx);
    EXPECT_TRUE(frame.IsScanSessionActive());
    EXPECT_EQ(settings, Settings());
    EXPECT_EQ((std::vector<int>{3, 9}), frame.ScanFrameFoundPorts());
}

TEST_F(ScanConnect, TheSelectedDeviceIsSavedAndBecomesThePort) {
    TCommScanFrame frame;
    FillList(frame, {3, 7});
    frame.CommPortListBox->setCurrentRow(1);
    frame.RetryButton->click();
    EXPECT_TRUE(boxes.boxes.empty());
    // The second row is COM7, so index 6 is written. The digits are padded to five places, which
    // keeps the file at its old size.
    EXPECT_NE(std::string::npos, Settings().find("RS232CommPort=00006;;;"));
    EXPECT_EQ(settings.size(), Settings().size());
    EXPECT_EQ(6, GLBL_CommPortIdx);
    EXPECT_EQ(6, SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0));
    EXPECT_EQ(6, frame.ScanFramePortIdx());
    EXPECT_EQ("7", frame.ManualPortSelectionEdit->text());
    EXPECT_FALSE(frame.IsScanSessionActive());
    // A successful connection uses up the scan's result: the session ends and the found ports are
    // cleared, while the port itself is left open.
    EXPECT_TRUE(frame.ScanFrameFoundPorts().empty());
    EXPECT_EQ(COMM_STAT_OPENED, CommPortLastStatus(6));
}

TEST_F(ScanConnect, WithoutDevicesTheManualPortIsOpened) {
    // With one entry in the list and none selected, the port typed by hand still wins: COM7 is
    // opened and not the listed COM3.
    for (int entries : {0, 1}) {
        SCOPED_TRACE(entries);
        TCommScanFrame frame;
        FillList(frame, entries ? std::vector<int>{3} : std::vector<int>{});
        frame.ManualPortSelectionEdit->setText("7");
        frame.RetryButton->click();
        EXPECT_TRUE(boxes.boxes.empty());
        // The port becomes the selected port, which the settings file keeps.
        EXPECT_NE(std::string::npos, Settings().find("RS232CommPort=00006;;;"));
        EXPECT_EQ(settings.size(), Settings().size());
        EXPECT_EQ(6, GLBL_CommPortIdx);
        EXPECT_EQ(6, frame.ScanFramePortIdx());
        EXPECT_FALSE(frame.IsScanSessionActive());
        EXPECT_EQ(COMM_STAT_OPENED, CommPortLastStatus(6));
        // The next pass must open the port anew for its status check to count, so it is closed
        // here. The settings file is not reset and already holds 00006 by then.
        CommPortClose(6);
    }
}

TEST_F(ScanConnect, ASelectionThatCannotBeSavedIsStillTakenButNotOpened) {
    // Without the settings file saving must fail, which separates choosing a port from storing and
    // opening it.
    fs::remove(dir / "$$uipgm.set");
    TCommScanFrame frame;
    FillList(frame, {3, 7});
    frame.CommPortListBox->setCurrentRow(1);
    frame.RetryButton->click();
    // Two boxes come up in this order: first that the file cannot be opened, then that the port
    // could not be stored in it.
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ("Unable to open Configuration File!", boxes.boxes[0].text);
    EXPECT_EQ("Unable to set port in Configuration File!", boxes.boxes[1].text);
    EXPECT_EQ("File Error", boxes.boxes[1].caption);
    // The choice still takes effect in memory and the list is emptied, but the session stays
    // active and the port is not opened, as the last check shows.
    EXPECT_EQ(6, GLBL_CommPortIdx);
    EXPECT_EQ(6, frame.ScanFramePortIdx());
    EXPECT_EQ(0, frame.CommPortListBox->count());
    EXPECT_TRUE(frame.IsScanSessionActive());
    EXPECT_EQ(COMM_STAT_NEVER_OPENED, CommPortLastStatus(6));
}

TEST(ScanExit, ExitProgramOnlyRaisesTheFlagForTheSessionsOwner) {
    TCommScanFrame frame;
    frame.SetScanSession(1, 1);
    frame.SetScanFrameFoundPorts({2, 4});
    frame.ExitButton->click();
    EXPECT_TRUE(frame.IsScanExitRequested());
    EXPECT_FALSE(frame.IsScanSessionActive());
    EXPECT_TRUE(frame.ScanFrameFoundPorts().empty());
    // The program-wide exit request stays untouched: the button just sets the frame's own flag,
    // and the owner of the session has to read it and act.
    EXPECT_EQ(0, GLBL_ExitRequested);
    frame.SetScanSession(1, 0);
    // Starting a new session does not clear an earlier exit request, so the owner still sees it.
    EXPECT_TRUE(frame.IsScanExitRequested());
}

TEST(ScanHelp, HelpListsTheLogNewestFirstAndOpensTheScannerHelp) {
    const fs::path previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kelvane-help-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    fs::current_path(pattern);
    // The help file is looked up in the program folder, while the log goes to the current one;
    // both are redirected, and both are put back at the end.
    SetProgramFolderForTests(KELVANE_DATA_DIR);
    AppendScanLog("older", 0);
    AppendScanLog("newer", 0);
    MessageBoxRecorder boxes;
    {
        // The frame lives in a block of its own so that it is gone before the folders are switched
        // back and the temporary one is deleted.
        TCommScanFrame frame;
        frame.ShowLogButton->click();
        // The list has 50 rows even though the log is much shorter; rows without a log line are
        // empty, as the check of row 49 shows.
        ASSERT_EQ(50, frame.CommPortListBox->count());
        // The newest line comes from the frame and not from the two calls above, so those entries
        // are found in rows 1 and 2.
        EXPECT_TRUE(frame.CommPortListBox->item(0)->text().startsWith("New com port scan."));
        EXPECT_TRUE(frame.CommPortListBox->item(1)->text().startsWith("newer"));
        EXPECT_TRUE(frame.CommPortListBox->item(2)->text().startsWith("older"));
        EXPECT_EQ("", frame.CommPortListBox->item(49)->text());
        EXPECT_TRUE(boxes.boxes.empty());
        ASSERT_NE(nullptr, HelpViewerWindow());
        EXPECT_TRUE(HelpViewerWindow()->isVisible());
        EXPECT_TRUE(HelpViewerWindow()->source().path().endsWith("/UIHelp.hlp"));
        // The fragment picks the topic within the help file, so this checks that the scanner's
        // page is opened and not just the file.
        EXPECT_EQ("ctx-1", HelpViewerWindow()->source().fragment());
        EXPECT_EQ(ProgramFolder() + "/UIHelp.hlp", ApplicationHelpFile());
    }
    SetProgramFolderForTests("");
    fs::current_path(previous);
    fs::remove_all(pattern);
}

TEST(ScanFocus, EnteringOrClickingTheFrameMarksItFocusedAndLeavingClearsIt) {
    QWidget window;
    // The window owns both children and deletes them when it goes out of scope, so they are
    // created with new and not deleted here.
    auto* frame = new TCommScanFrame(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 240);
    window.show();
    // Qt gives keyboard focus to widgets of the active window, so without this the setFocus calls
    // would have no visible effect.
    QApplication::setActiveWindow(&window);
    // Focus goes to a control inside the frame, not to the frame itself, and the frame must still
    // count as focused.
    frame->ManualPortSelectionEdit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(frame->IsScanFrameFocused());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsScanFrameFocused());
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes straight to the frame while the other edit holds the focus, so the mark must
    // come from the click alone.
    QApplication::sendEvent(frame, &click);
    EXPECT_TRUE(frame->IsScanFrameFocused());
    frame->SetScanFrameFocused(0);
    EXPECT_FALSE(frame->IsScanFrameFocused());
}

} // namespace

namespace {

TEST(ScanWindows, TheFrameSitsInlineInAHostWithABorderlessListAndAFlatPanel) {
    QWidget host;
    auto* frame = new TCommScanFrame(&host);
    // The host looks the frame up by a name of its own choosing, so the name is changed before the
    // search below.
    frame->setObjectName("CommScanFrame1");
    frame->UseInlineLook();
    EXPECT_EQ(QFrame::NoFrame, frame->CommPortListBox->frameShape());
    EXPECT_EQ(QFrame::NoFrame, frame->ManualPortSelectionPanel->frameShape());
    EXPECT_EQ(frame, host.findChild<TCommScanFrame*>("CommScanFrame1"));
    // The inline look changes the borders; the controls keep their texts.
    EXPECT_EQ("Start Scan", frame->StartScanButton->text());
}

} // namespace
