/*
 * Runs the port-scan controls: it starts the worker, shows what it reports and opens the port the
 * user picks. StartScanButtonClick closes the ports, starts a ScanThread and handles GUI messages
 * until it ends; the worker reports through the ScanThreadOwner methods, which fill the list and
 * foundPorts_. RetryButtonClick then opens the port of the selected row or, without one, the
 * manual port. Ports are shown as COM numbers from 1, while portIdx_ and the driver calls count
 * from 0. The arrows and the edit keep each other in step.
 */
#include "link/scan/CommScanWizardFrame.h"

#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/scan/ScanProgressForm.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_HelpViewer.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_MsgPump.h"
#include "platform/CSRC_SysClock.h"
#include "platform/CSRC_TextFit.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_PortIdStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cctype>

namespace {

constexpr int K_MANUAL_PORT_MIN = 1;
constexpr int K_MANUAL_PORT_MAX = 256;
constexpr size_t K_SAVED_TEXT_MAX = 33;

QFont PixelFont(int pixels, bool bold, bool italic = false) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    return button;
}

// A whole decimal number with an optional sign, as the edit's text must be to count as a port.
bool ParseDecimal(const std::string& text, long* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // Capped at each digit, so a long input cannot overflow: "99999999999" ends at 1000000,
        // still far above the highest port.
        v = std::min(v * 10 + (text[i] - '0'), 1000000L);
    }
    *value = negative ? -v : v;
    return true;
}

} // namespace

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    resize(17, 25);
    UpButton->setGeometry(0, 0, 17, 12);
    DownButton->setGeometry(0, 12, 17, 13);
    connect(UpButton, &QToolButton::clicked, this, [this] { ClickArrow(true); });
    connect(DownButton, &QToolButton::clicked, this, [this] { ClickArrow(false); });
}

// Clamps without emitting Clicked, so the position can follow the edit's text without starting a
// loop: 300 becomes 256 with the default range.
void TUpDown::SetPosition(int position) {
    position_ = std::clamp(position, Min, Max);
}

// At the upper end of 1 to 256 an up click gives 257, which becomes 256, or 1 when Wrap is set.
// Clicked is emitted even if the position did not change.
void TUpDown::ClickArrow(bool up) {
    int next = position_ + (up ? 1 : -1);
    if (next > Max) next = Wrap ? Min : Max;
    if (next < Min) next = Wrap ? Max : Min;
    position_ = next;
    Q_EMIT Clicked(up);
}

TCommScanFrame::TCommScanFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("CommScanFrame");
    resize(425, 233);

    // Created before the list box: a label lies beneath the windowed controls it overlaps.
    ScanStatusLabel = MakeLabel(this, "ScanStatusLabel", "Select Port Scanner Action Below", 24, 8);
    ScanStatusLabel->setFont(PixelFont(13, true));
    ScanStatusLabel->resize(369, 16);
    CommNameLabel = MakeLabel(this, "CommNameLabel", "", 32, 32);
    CommNameLabel->setFont(PixelFont(13, true, true));
    CommNameLabel->resize(361, 16);

    CommPortListBox = new QListWidget(this);
    CommPortListBox->setObjectName("CommPortListBox");
    CommPortListBox->setGeometry(24, 24, 369, 121);

    StartScanButton = MakeButton(this, "StartScanButton", "Start Scan", 24, 152, 75, 25);
    StartScanButton->setToolTip("Scans your computer to find all Verrant devices.");
    RetryButton = MakeButton(this, "RetryButton", "Connect.", 124, 152, 97, 25);
    RetryButton->setToolTip("Attempt to connect to the device.");
    ExitButton = MakeButton(this, "ExitButton", "Exit Program", 248, 152, 75, 25);
    ShowLogButton = MakeButton(this, "ShowLogButton", "Help", 352, 152, 43, 25);

    ManualPortSelectionPanel = new QFrame(this);
    ManualPortSelectionPanel->setObjectName("ManualPortSelectionPanel");
    // The panel starts 8 pixels left of the frame, so its left border is cut off and its right
    // edge meets the frame's: -8 + 433 = 425.
    ManualPortSelectionPanel->setGeometry(-8, 192, 433, 41);
    ManualPortSelectionPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ManualPortSelectionPanel->setAutoFillBackground(true);
    ManualPortSelectionLabel =
        MakeLabel(ManualPortSelectionPanel, "ManualPortSelectionLabel", "Manual Port Selection", 95, 12);
    QFont bold = ManualPortSelectionLabel->font();
    bold.setBold(true);
    ManualPortSelectionLabel->setFont(bold);
    ManualPortSelectionLabel->adjustSize();
    ManualCommPortLabel = MakeLabel(ManualPortSelectionPanel, "ManualCommPortLabel", "Comm Port", 241, 12);
    ManualCommPortLabel->adjustSize();
    ManualPortSelectionEdit = new QLineEdit("1", ManualPortSelectionPanel);
    ManualPortSelectionEdit->setObjectName("ManualPortSelectionEdit");
    ManualPortSelectionEdit->setGeometry(296, 8, 43, 21);
    ManualPortSelectionUpDown = new TUpDown(ManualPortSelectionPanel);
    ManualPortSelectionUpDown->setObjectName("ManualPortSelectionUpDown");
    ManualPortSelectionUpDown->move(340, 6);
    ManualPortSelectionUpDown->Min = K_MANUAL_PORT_MIN;
    ManualPortSelectionUpDown->Max = K_MANUAL_PORT_MAX;
    ManualPortSelectionUpDown->Wrap = false;
    ManualPortSelectionUpDown->SetPosition(1);
    FitControlsToText();

    connect(StartScanButton, &QPushButton::clicked, this, [this] { StartScanButtonClick(); });
    connect(RetryButton, &QPushButton::clicked, this, [this] { RetryButtonClick(); });
    connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    connect(ShowLogButton, &QPushButton::clicked, this, [this] { ShowLogButtonClick(); });
    connect(ManualPortSelectionUpDown, &TUpDown::Clicked, this, [this] { ManualPortSelectionUpDownClick(); });
    connect(ManualPortSelectionEdit, &QLineEdit::textChanged, this,
            [this] { ManualPortSelectionEditChange(); });
    ManualPortSelectionEdit->installEventFilter(this);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TCommScanFrame::OnFocusChanged);
}

// The worker was given a pointer to this frame, so it must have ended before the members go.
TCommScanFrame::~TCommScanFrame() {
    DeleteScanThread();
}

void TCommScanFrame::FitControlsToText() {
    FitControlToText(ScanStatusLabel);
    FitRowToText({StartScanButton, RetryButton, ExitButton, ShowLogButton});
    FitRowToText(
        {ManualPortSelectionLabel, ManualCommPortLabel, ManualPortSelectionEdit, ManualPortSelectionUpDown});
    GrowToHoldControls(ManualPortSelectionPanel, 0);
    GrowToHoldControls(this, 0);
}

void TCommScanFrame::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitControlsToText();
}

void TCommScanFrame::UseInlineLook() {
    CommPortListBox->setFrameShape(QFrame::NoFrame);
    ManualPortSelectionPanel->setFrameStyle(QFrame::NoFrame);
}

void TCommScanFrame::SetScanSession(int on, int deleteThread) {
    sessionFlag_ = uint8_t(on != 0);
    // Waits for the worker to end; deleteThread has no effect when the session is being turned on.
    if (!on && deleteThread == 1) DeleteScanThread();
}

int TCommScanFrame::GetManualPortIdx() const {
    return ManualPortSelectionUpDown->Position() - 1;
}

// Moving position and text together lets GetManualPortIdx return the same index afterwards: index
// 4 shows as "5" and reads back as 4.
void TCommScanFrame::SetScanFramePortIdx(int idx) {
    portIdx_ = idx;
    ManualPortSelectionUpDown->SetPosition(idx + 1);
    ManualPortSelectionEdit->setText(QString::number(ManualPortSelectionUpDown->Position()));
}

void TCommScanFrame::SetScanFrameFoundPorts(const std::vector<int>& ports) {
    foundPorts_ = ports;
}

void TCommScanFrame::ShowScanStatus(const QString& text) {
    ScanStatusLabel->setText(text);
}

void TCommScanFrame::ShowScanPortName(const QString& text) {
    CommNameLabel->setText(text);
}

// Help is left out, so the log can be opened while the other buttons are disabled.
void TCommScanFrame::EnableScanButtons(bool enabled) {
    StartScanButton->setEnabled(enabled);
    RetryButton->setEnabled(enabled);
    ExitButton->setEnabled(enabled);
}

void TCommScanFrame::ClearFoundDevices() {
    CommPortListBox->clear();
}

void TCommScanFrame::AddFoundDevice(const QString& text) {
    CommPortListBox->addItem(text);
}

int TCommScanFrame::FoundDeviceCount() const {
    return CommPortListBox->count();
}

void TCommScanFrame::EnableFoundDeviceList() {
    CommPortListBox->setEnabled(true);
}

// Returns only after the worker has ended. It waits in short slices and handles messages between
// them, so other handlers of this frame can run during the call.
void TCommScanFrame::DeleteScanThread() {
    if (!thread_) return;
    // A running worker may be waiting for the GUI thread to carry out one of its steps.
    while (!thread_->wait(10))
        ProcessMessages();
    thread_.reset();
}

void TCommScanFrame::StartScanButtonClick() {
    // The loop below handles messages, so a second click can arrive while this call is still
    // running.
    if (thread_ && thread_->isRunning()) return; // one scan at a time
    if (portIdx_ != -1) {
        CommPortClose(portIdx_);
        portIdx_ = -1;
    }
    for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
        CommPortClose(idx);
    DeleteScanThread();
    thread_ = std::make_unique<ScanThread>();
    thread_->SetOwnerFrame(this);
    EnsureProgressForm()->show();
    thread_->start();
    SysSleepMs(2000);
    // The click stays in this loop until the scan is over. thread_ is tested on each pass, because
    // a handler run by ProcessMessages, such as RetryButtonClick, can delete the worker.
    while (thread_ && (thread_->ScanningFlag() == 1 || thread_->isRunning())) {
        SysSleepMs(200);
        ProcessMessages();
    }
    if (ProgressForm) ProgressForm->hide();
}

void TCommScanFrame::RetryButtonClick() {
    if (ProgressForm) ProgressForm->hide();
    if (portIdx_ != -1) CommPortClose(portIdx_);
    const int entries = CommPortListBox->count();
    const int row = CommPortListBox->currentRow();
    const bool selected = row >= 0 && CommPortListBox->item(row) && CommPortListBox->item(row)->isSelected();
    // Row n of the list stands for foundPorts_[n]. Help appends log lines to the same list; a row
    // past the end of foundPorts_ is therefore no device and leaves the choice to the manual port.
    if (entries > 0 && selected && size_t(row) < foundPorts_.size()) {
        const int p = foundPorts_[size_t(row)];
        // The file writer takes the COM number itself; the calls below take the index, 4 for COM5.
        // When writing fails, the port is selected but not opened, and the next click on the
        // button opens it as the manual port, the list then being empty.
        if (WriteCommPortToConfig(p) != 1) {
            AppMessageBox("Unable to set port in Configuration File!", "File Error", MB_OK);
            SetOrGetGlobalCommPortID(K_SET_COMM_PORT, p - 1);
            CommPortListBox->clear();
            SetScanFramePortIdx(p - 1);
            return;
        }
        SetOrGetGlobalCommPortID(K_SET_COMM_PORT, p - 1);
        SetScanFramePortIdx(p - 1);
        SetScanSession(0, 1);
    } else if (entries > 1 && !selected) {
        // With a single entry or an empty list no selection is demanded, and the manual port is
        // used.
        AppMessageBox("You must select a device from the list.", "Selection Required", MB_OK);
        return;
    }
    foundPorts_.clear();
    sessionFlag_ = 0;
    DeleteScanThread();
    SysSleepMs(500);
    // Both ways meet here: a device picked from the list has already moved the up-down to its
    // port, so the manual index is the right one for it too.
    portIdx_ = GetManualPortIdx();
    CommPortOpen(portIdx_, 1024, 512);
    SysSleepMs(500);
    SetOrGetGlobalCommPortID(K_SET_COMM_PORT, portIdx_);
}

// Sets flags only: neither the window nor a running worker is ended here, and a host learns of the
// request from IsScanExitRequested.
void TCommScanFrame::ExitButtonClick() {
    foundPorts_.clear();
    sessionFlag_ = 0;
    exitFlag_ = 1;
}

void TCommScanFrame::ShowLogButtonClick() {
    ScanLogEntries entries;
    CopyScanLogNewestFirst(entries);
    // All 50 elements are appended after whatever the list already shows, empty slots as blank
    // rows, and a second click appends them again.
    for (const std::string& entry : entries)
        CommPortListBox->addItem(QString::fromStdString(entry));
    SetApplicationHelpFile(ProgramFolder() + "/UIHelp.hlp");
    ShowHelpContext(ApplicationHelpFile(), 1);
}

void TCommScanFrame::ManualPortSelectionUpDownClick() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Setting the text runs the edit's change handler within this call, which sets the position to
    // the value it already has; as SetPosition emits nothing, the exchange ends there.
    ManualPortSelectionEdit->setText(QString::number(ManualPortSelectionUpDown->Position()));
}

// Runs from the event filter before the edit takes the key, so savedText_ is the text without the
// letter; the change handler puts it back. Other characters, such as a minus or a blank, are let
// in and judged there as part of the number.
void TCommScanFrame::ManualPortSelectionEditKeyPress(QChar typed) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    digitKey_ = 0;
    rejectKey_ = 0;
    if (typed.isDigit()) {
        digitKey_ = 1;
    } else if (typed.isLetter()) {
        rejectKey_ = 1;
        savedText_ = ManualPortSelectionEdit->text().toStdString().substr(0, K_SAVED_TEXT_MAX);
    } else if (typed.unicode() < 32) {
        rejectKey_ = 0;
    }
}

void TCommScanFrame::ManualPortSelectionEditChange() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const int caret = ManualPortSelectionEdit->cursorPosition();
    long value = 0;
    // Port 0 or a negative one would end the program when connected: only 1..256 are ports.
    const bool valid = ParseDecimal(ManualPortSelectionEdit->text().toStdString(), &value) &&
                       value >= K_MANUAL_PORT_MIN && value <= K_MANUAL_PORT_MAX;
    QPalette palette = ManualPortSelectionEdit->palette();
    palette.setColor(QPalette::Text,
                     valid ? QApplication::palette(ManualPortSelectionEdit).color(QPalette::Text)
                           : QColor(Qt::red));
    ManualPortSelectionEdit->setPalette(palette);
    RetryButton->setEnabled(valid);
    // Invalid text leaves the last valid position in place: typing 300 passes 3 and 30, so the
    // position stays 30 while the connect button is disabled.
    if (valid && !rejectKey_) ManualPortSelectionUpDown->SetPosition(int(value));
    if (rejectKey_) {
        // Consumed here, so putting the saved text back does not reject again.
        rejectKey_ = 0;
        // With "12" and a letter typed at the end, the text is "12a" and the caret 3. setText runs
        // this handler again for "12", which restores colour, button and position, but leaves the
        // caret at the end, so it is then set to 2.
        ManualPortSelectionEdit->setText(QString::fromStdString(savedText_));
        ManualPortSelectionEdit->setCursorPosition(std::max(0, caret - 1));
    }
}

bool TCommScanFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ManualPortSelectionEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QChar typed;
        switch (key->key()) {
            case Qt::Key_Backspace:
                typed = QChar(8);
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                typed = QChar(13);
                break;
            case Qt::Key_Escape:
                typed = QChar(27);
                break;
            case Qt::Key_Tab:
                typed = QChar(9);
                break;
            default:
                if (!key->text().isEmpty()) typed = key->text().at(0);
                break;
        }
        // Only keys that produce a character reach the key-press handler, as on Windows.
        if (!typed.isNull()) ManualPortSelectionEditKeyPress(typed);
    }
    // The key is passed on in every case: a letter is undone after the edit has taken it, not
    // blocked here.
    return QFrame::eventFilter(watched, event);
}

void TCommScanFrame::mousePressEvent(QMouseEvent* event) {
    FrameClick();
    QFrame::mousePressEvent(event);
}

void TCommScanFrame::OnFocusChanged(QWidget* old, QWidget* now) {
    // The signal comes for every focus change in the program; only a crossing of the frame's
    // border counts, and a move between two of its controls calls neither method. A null widget,
    // as when the program loses focus, counts as outside.
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (isInside && !wasInside) FrameEnter();
    if (wasInside && !isInside) FrameExit();
}

void TCommScanFrame::FrameEnter() {
    focusFlag_ = 1;
}

void TCommScanFrame::FrameExit() {
    focusFlag_ = 0;
}

void TCommScanFrame::FrameClick() {
    focusFlag_ = 1;
}
