/*
 * Shows and edits the current, velocity and acceleration limits, the limit divisor and the wrist
 * option byte of a hand reached through the controller, in a small Qt window. A hand byte is
 * requested with a text command; the answer arrives in two registers, one echoing the address and
 * one holding the value, so the value is read only after the echo matches. The close limit takes
 * another path: it is read from the register mirror and written as a raw packet. Activating the
 * window or pressing Refresh reloads the fields, and Enter in a limit box writes the entry and
 * then reloads. The waits are sleeps on the calling thread, so a reload or a write holds up the
 * window until it ends.
 */
#include "engineering/CSRC_AdvManuvo.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_HandCommands.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <string>

// Set by EnsureAdvancedManuvoSetUpForm() and cleared by the form's destructor, so it is null
// whenever that form does not exist.
TAdvancedManuvoSetUpForm* AdvancedManuvoSetUpForm = nullptr;

namespace {

void DefaultBeep() {
    QApplication::beep();
}

// A refresh runs its own message pumps (the repaints, the link's waits); an activation that arrives
// meanwhile must not start a second one inside it.
bool gRefreshing = false;

// Pause between sending a request or write and first looking for its result.
constexpr uint32_t K_SETTLE_MS = 200;
constexpr uint32_t K_ECHO_RETRY_MS = 100;
constexpr int K_REPLY_POLLS = 500;

void SetTextColour(QLineEdit* edit, const QColor& colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
}

QColor WindowTextColour(const QWidget* w) {
    return QApplication::palette(w).color(QPalette::Text);
}

// Builds the read request. Only the low byte comes from the address, the high byte is fixed in the
// text: 0x0412 gives "/8 'G' x04 x12". AwaitHandEcho() compares the whole address, so an address
// outside 0x0400..0x04FF would not match its own request.
std::string HandReadLine(int handAddress) {
    char line[32];
    std::snprintf(line, sizeof line, "/8 'G' x04 x%02X", handAddress & 0xFF);
    return line;
}

// Waits for the controller to echo the hand address: up to `tries` reads of the echo register, `pump`
// also services the receive ring between tries.
bool AwaitHandEcho(int handAddress, int tries, bool pump) {
    for (int i = 0; i < tries; ++i) {
        int echo = -1;
        if (ReadHandReply(&echo, 2, K_REG_HAND_ECHO, K_REPLY_POLLS) == 1 && echo == handAddress) return true;
        if (pump) ReceivePump();
        // The sleep follows the last failed try too, so 30 tries without a match take at least 3 s
        // before false is returned.
        SysSleepMs(K_ECHO_RETRY_MS);
    }
    return false;
}

// Takes the result of ReadHandByte() directly: its -1 becomes "Error", while 0 is a valid reading
// and is shown as a number.
void ShowHandByte(QLineEdit* edit, int value) {
    edit->setText(value < 0 ? QString("Error") : QString::number(value));
}

// A control of the frame with its component name at its place.
template <class CONTROL> CONTROL* Place(CONTROL* control, const char* name, int x, int y, int w, int h) {
    control->setObjectName(name);
    control->setGeometry(x, y, w, h);
    return control;
}

QLabel* AddLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
    return Place(new QLabel(text, parent), name, x, y, w, h);
}

QLineEdit* AddEdit(QWidget* parent, const char* name, const char* text, int x, int y) {
    return Place(new QLineEdit(text, parent), name, x, y, 80, 24);
}

// The entry as a byte value, or -1: one whole number 0..255 with nothing else in the text. A minus
// sign is refused: its low eight bits would reach the hand as a large value.
int EntryByte(const QString& text) {
    if (text.isEmpty() || text.size() > 3) return -1;
    for (QChar c : text)
        if (c < '0' || c > '9') return -1;
    // At most three digits get here, so the conversion cannot overflow; "007" gives 7, and "256"
    // is refused by the range check.
    const int value = text.toInt();
    return value <= 255 ? value : -1;
}

} // namespace

// EditBoxKeyUp() calls this without a null check, so a replacement must be a real function.
EditBeepFn GLBL_EditBeep = DefaultBeep;

// Returns 0..255, or -1 when the echo or the value does not come. The value register is shared by
// all hand addresses, so reading it before the echo matches could return the answer to an earlier
// request. A successful read sleeps at least 700 ms.
int ReadHandByte(int handAddress) {
    SendHandCommandText(HandReadLine(handAddress).c_str());
    SysSleepMs(K_SETTLE_MS);
    if (!AwaitHandEcho(handAddress, 30, false)) return -1;
    SysSleepMs(500);
    int value = -1;
    if (ReadHandReply(&value, 1, K_REG_HAND_VALUE, K_REPLY_POLLS) != 1) return -1;
    return value & 0xFF;
}

// Here both address bytes are sent, in decimal: address 0x0412 with value 200 gives "/8 'E' 4 18 0
// 200 0". The result only tells how the sending went, not that the hand stored the value, so
// callers read the byte back or send it twice.
int WriteHandByte(int handAddress, int value) {
    char line[48];
    std::snprintf(line, sizeof line, "/8 'E' %d %d 0 %d 0", (handAddress >> 8) & 0xFF, handAddress & 0xFF,
                  value & 0xFF);
    return SendHandCommandText(line);
}

// Sends the bytes of both words lowest first: a dataWord of 0x00030201 goes out as 1, 2, 3. A
// packet carries only three data bytes, so the top byte of dataWord is ignored. The guard packet
// and its 100 ms delay must come before the command. Returns 1, or -2 when the send reports a
// negative result.
int SendHandRawPacket(uint32_t commandWord, uint32_t dataWord) {
    SendGuardPacket();
    DelayMs(100);
    const auto b = [](uint32_t word, int n) { return int((word >> (8 * n)) & 0xFF); };
    const int r = SendCmdPacket(b(commandWord, 0), b(commandWord, 1), b(commandWord, 2), b(commandWord, 3),
                                b(dataWord, 0), b(dataWord, 1), b(dataWord, 2), K_SEND_AWAIT_REPLY);
    return r >= 0 ? 1 : -2;
}

// Returns 0 without touching the fields when there is no frame, the program is exiting or a
// refresh is already running. Otherwise it returns 1, even if single reads failed; those show up
// as "Error" in their boxes.
int RefreshAdvancedManuvoSettings(TAdvancedManuvoSetupFrame* frame) {
    if (!frame || GLBL_ExitRequested == 1 || gRefreshing) return 0;
    // Clears the flag however the function is left; a flag left set would block every later
    // refresh.
    struct Guard {
        Guard() { gRefreshing = true; }
        ~Guard() { gRefreshing = false; }
    } guard;
    TAdvancedManuvoSetupFrame& f = *frame;
    QWidget* window = f.window();
    f.AdvanceManuvoGettingDataLabel->show();
    SetTextColour(f.OpenCurrentLimitEditBox, WindowTextColour(&f));
    // Paints the "Please wait" label now, because the blocking reads below keep the event loop
    // from doing it.
    window->repaint();

    ShowHandByte(f.OpenCurrentLimitEditBox, ReadHandByte(K_HAND_OPEN_CURRENT_LIMIT));

    // The close limit is a controller register: make the link treat it as the roving address so that the
    // next packets deliver it.
    unsigned char close = 0;
    // Zero means that nothing has arrived yet, so the loop stops at the first other value. A limit
    // that really is 0 takes all ten rounds, about 2 s, and is then shown as 0.
    for (int i = 0; i < 10; ++i) {
        SetMirrorWord(616, K_REG_CLOSE_CURRENT_LIMIT);
        SetMirrorWord(600, K_REG_CLOSE_CURRENT_LIMIT);
        SysSleepMs(K_SETTLE_MS);
        GetMirrorBytes(K_REG_CLOSE_CURRENT_LIMIT, RegisterMirror, 1, &close);
        if (close != 0) break;
    }
    f.CloseCurrentLimitEditBox->setText(QString::number(close));

    // The steps of ReadHandByte() are spelled out here so that a failed read leaves
    // wristOptionByte as it was; the button and the box then show the last known byte instead of
    // "Error".
    SendHandCommandText(HandReadLine(K_HAND_WRIST_OPTIONS).c_str());
    SysSleepMs(K_SETTLE_MS);
    if (AwaitHandEcho(K_HAND_WRIST_OPTIONS, 30, false)) {
        int value = 0;
        if (ReadHandReply(&value, 1, K_REG_HAND_VALUE, K_REPLY_POLLS) == 1)
            f.wristOptionByte = static_cast<unsigned char>(value);
    }
    // Bits 0x08 and 0x02 together mean Yes, 0x08 without 0x02 means No: 0x4A selects Yes and 0x48
    // selects No. The test for both bits must come first, since 0x4A would pass the second test as
    // well.
    if ((f.wristOptionByte & 0x0A) == 0x0A)
        f.SetWristItemIndex(0);
    else if (f.wristOptionByte & 0x08)
        f.SetWristItemIndex(1);
    f.InHandWristOptionstextBox->setText(QString::number(f.wristOptionByte));

    ShowHandByte(f.AccelerationLimitEditBox, ReadHandByte(K_HAND_ACCELERATION_LIMIT));
    ShowHandByte(f.LimitDivisorEditBox, ReadHandByte(K_HAND_LIMIT_DIVISOR));

    SendHandCommandText(HandReadLine(K_HAND_VELOCITY_LIMIT).c_str());
    SetTextColour(f.VelocityLimitEditBox, WindowTextColour(&f));
    window->repaint();
    ShowHandByte(f.VelocityLimitEditBox, ReadHandByte(K_HAND_VELOCITY_LIMIT));

    // The value is dropped; the request makes the device byte the last address the hand was asked
    // for.
    SendHandCommandText(HandReadLine(K_HAND_DEVICE_BYTE).c_str());
    SysSleepMs(K_SETTLE_MS);
    if (AwaitHandEcho(K_HAND_DEVICE_BYTE, 10, true)) {
        SysSleepMs(K_SETTLE_MS);
        int ignored = 0;
        ReadHandReply(&ignored, 1, K_REG_HAND_VALUE, K_REPLY_POLLS);
    }

    f.AdvanceManuvoGettingDataLabel->hide();
    window->repaint();
    return 1;
}

// ---------------------------------------------------------------------------------------------------

TAdvancedManuvoSetupFrame::TAdvancedManuvoSetupFrame(QWidget* parent) : QFrame(parent) {
    // The controls are children of the frame or of its group boxes, so Qt deletes them with it,
    // and positions inside a group box are relative to that box.
    setObjectName("AdvancedManuvoSetupFrame1");
    setGeometry(0, 0, 420, 404);

    AdvanceManuvoSetUpLabel =
        AddLabel(this, "AdvanceManuvoSetUpLabel", "Advanced Manuvo Set Up", 12, 8, 396, 26);
    QFont title = AdvanceManuvoSetUpLabel->font();
    title.setPixelSize(18);
    title.setBold(true);
    AdvanceManuvoSetUpLabel->setFont(title);
    AdvanceManuvoGettingDataLabel =
        AddLabel(this, "AdvanceManuvoGettingDataLabel", "Please wait... Getting data...", 12, 36, 396, 20);
    AdvanceManuvoGettingDataLabel->hide();

    AdvancedManuvoCurrentThresholdGroupBox = Place(new QGroupBox("Current Limit Settings", this),
                                                   "AdvancedManuvoCurrentThresholdGroupBox", 12, 60, 396, 92);
    QGroupBox* current = AdvancedManuvoCurrentThresholdGroupBox;
    AdvancedManuvoCurrentOpenLabel =
        AddLabel(current, "AdvancedManuvoCurrentOpenLabel", "Open Limit", 12, 26, 100, 24);
    // The placeholder stays until the first refresh fills the box.
    OpenCurrentLimitEditBox = AddEdit(current, "OpenCurrentLimitEditBox", "Wait...", 120, 26);
    AdvancedManuvoCurrentCloseLabel =
        AddLabel(current, "AdvancedManuvoCurrentCloseLabel", "Close Limit", 12, 58, 100, 24);
    CloseCurrentLimitEditBox = AddEdit(current, "CloseCurrentLimitEditBox", "", 120, 58);
    SendCurrentLimtButton = Place(new QPushButton("Send", current), "SendCurrentLimtButton", 300, 40, 80, 26);
    SendCurrentLimtButton->hide();

    AdvancedManuvoWristRadioGroup =
        Place(new QGroupBox("Is there a Wrist?", this), "AdvancedManuvoWristRadioGroup", 12, 160, 190, 82);
    WristYesItem = Place(new QRadioButton("Yes.", AdvancedManuvoWristRadioGroup),
                         "AdvancedManuvoWristRadioGroup_Yes", 12, 24, 160, 22);
    WristNoItem = Place(new QRadioButton("No.", AdvancedManuvoWristRadioGroup),
                        "AdvancedManuvoWristRadioGroup_No", 12, 50, 160, 22);
    // Qt emits clicked() for the user's action but not for setChecked(), so SetWristItemIndex()
    // can show a byte just read without writing it back to the hand.
    connect(WristYesItem, &QRadioButton::clicked, this, [this] { AdvancedManuvoWristRadioGroupClick(); });
    connect(WristNoItem, &QRadioButton::clicked, this, [this] { AdvancedManuvoWristRadioGroupClick(); });
    inHandWirstOptionsLabel =
        AddLabel(this, "inHandWirstOptionsLabel", "In Hand Wrist Options", 214, 172, 194, 22);
    InHandWristOptionstextBox = AddEdit(this, "InHandWristOptionstextBox", "", 214, 198);

    GroupBox1 = Place(new QGroupBox("Brushless Motor/High Battery Voltage Settings", this), "GroupBox1", 12,
                      250, 396, 112);
    Label1 = AddLabel(GroupBox1, "Label1", "Velocity Limit", 12, 24, 140, 24);
    VelocityLimitEditBox = AddEdit(GroupBox1, "VelocityLimitEditBox", "", 160, 24);
    AccLimitLabel = AddLabel(GroupBox1, "AccLimitLabel", "Acceleration Limit", 12, 52, 140, 24);
    AccelerationLimitEditBox = AddEdit(GroupBox1, "AccelerationLimitEditBox", "", 160, 52);
    LimitDivisorLabel = AddLabel(GroupBox1, "LimitDivisorLabel", "Limit Divisor", 12, 80, 140, 24);
    LimitDivisorEditBox = AddEdit(GroupBox1, "LimitDivisorEditBox", "", 160, 80);

    AdvancedManuvoSetUpRefreshButton =
        Place(new QPushButton("Refresh", this), "AdvancedManuvoSetUpRefreshButton", 12, 370, 90, 28);
    AdvancedManuvoSetUpCloseButton =
        Place(new QPushButton("Close", this), "AdvancedManuvoSetUpCloseButton", 318, 370, 90, 28);
    connect(AdvancedManuvoSetUpRefreshButton, &QPushButton::clicked, this,
            [this] { AdvancedManuvoSetUpRefreshButtonClick(); });
    connect(AdvancedManuvoSetUpCloseButton, &QPushButton::clicked, this,
            [this] { AdvancedManuvoSetUpCloseButtonClick(); });

    // These five boxes send their keys through eventFilter() to EditBoxKeyUp(). The wrist options
    // box is not among them; its byte is changed with the radio buttons.
    for (QLineEdit* edit : {OpenCurrentLimitEditBox, CloseCurrentLimitEditBox, VelocityLimitEditBox,
                            AccelerationLimitEditBox, LimitDivisorEditBox})
        edit->installEventFilter(this);
}

int TAdvancedManuvoSetupFrame::WristItemIndex() const {
    if (WristYesItem->isChecked()) return 0;
    if (WristNoItem->isChecked()) return 1;
    return -1;
}

// Index 0 is Yes and 1 is No, as WristItemIndex() returns them; any other index clears both.
void TAdvancedManuvoSetupFrame::SetWristItemIndex(int index) {
    if (index == 0 || index == 1) {
        (index == 0 ? WristYesItem : WristNoItem)->setChecked(true);
        return;
    }
    // No item: exclusive buttons cannot all be cleared while they stay exclusive.
    WristYesItem->setAutoExclusive(false);
    WristNoItem->setAutoExclusive(false);
    WristYesItem->setChecked(false);
    WristNoItem->setChecked(false);
    // Exclusivity has to come back, or a later click on one button would leave the other checked.
    WristYesItem->setAutoExclusive(true);
    WristNoItem->setAutoExclusive(true);
}

void TAdvancedManuvoSetupFrame::AdvancedManuvoSetUpRefreshButtonClick() {
    RefreshAdvancedManuvoSettings(this);
}

// Hides the window without destroying it, so the form and its contents remain for the next time it
// is shown.
void TAdvancedManuvoSetupFrame::AdvancedManuvoSetUpCloseButtonClick() {
    if (owner) owner->hide();
}

// Writes the choice and reads it back, for up to five rounds, until the hand reports the wanted
// bits. The buttons and the box then show what the hand reported, not what was clicked.
void TAdvancedManuvoSetupFrame::AdvancedManuvoWristRadioGroupClick() {
    const int item = WristItemIndex();
    if (item < 0) return;
    const int wanted = item == 0 ? 0x0A : 0x08;
    // Replaces only bits 0x0A and keeps the other six from the last byte read: choosing No with
    // 0x4A gives 0x40 | 0x08 = 0x48.
    const int newByte = (wristOptionByte & 0xF5) | wanted;
    // Must follow the calculation of newByte, which needs the old value. With 0 here the loop runs
    // at least once, and only a byte read back from the hand can end it early.
    wristOptionByte = 0;
    for (int round = 0; round < 5 && (wristOptionByte & 0x0A) != wanted; ++round) {
        WriteHandByte(K_HAND_WRIST_OPTIONS, newByte);
        SysSleepMs(K_SETTLE_MS);
        SendHandCommandText(HandReadLine(K_HAND_WRIST_OPTIONS).c_str());
        SysSleepMs(K_SETTLE_MS);
        if (AwaitHandEcho(K_HAND_WRIST_OPTIONS, 5, true)) {
            SysSleepMs(K_SETTLE_MS);
            int value = 0;
            if (ReadHandReply(&value, 1, K_REG_HAND_VALUE, K_REPLY_POLLS) == 1)
                wristOptionByte = static_cast<unsigned char>(value);
        }
    }
    if ((wristOptionByte & 0x0A) == 0x0A)
        SetWristItemIndex(0);
    else if (wristOptionByte & 0x08)
        SetWristItemIndex(1);
    else
        SetWristItemIndex(-1);
    InHandWristOptionstextBox->setText(QString::number(wristOptionByte));
}

// Runs on each key release passed on by eventFilter(): it checks the text, and sends it only when
// the key is Enter. Returns 0 for a null box or an invalid entry, otherwise 1, whether or not
// anything was sent.
int TAdvancedManuvoSetupFrame::EditBoxKeyUp(QLineEdit* edit, int virtualKey) {
    if (!edit) return 0;
    const int value = EntryByte(edit->text());
    if (value < 0) {
        GLBL_EditBeep();
        SetTextColour(edit, Qt::red);
        return 0;
    }
    // Removes the red of an earlier refusal as soon as the text is a valid byte again.
    SetTextColour(edit, WindowTextColour(this));
    if (virtualKey != VK_RETURN) return 1;
    int handAddress = -1;
    if (edit == OpenCurrentLimitEditBox) handAddress = K_HAND_OPEN_CURRENT_LIMIT;
    if (edit == VelocityLimitEditBox) handAddress = K_HAND_VELOCITY_LIMIT;
    if (edit == AccelerationLimitEditBox) handAddress = K_HAND_ACCELERATION_LIMIT;
    if (edit == LimitDivisorEditBox) handAddress = K_HAND_LIMIT_DIVISOR;
    if (handAddress >= 0) {
        // Sent twice: the hand's link drops a write now and then.
        for (int i = 0; i < 2; ++i) {
            WriteHandByte(handAddress, value);
            SysSleepMs(K_SETTLE_MS);
        }
    } else if (edit == CloseCurrentLimitEditBox) {
        // SendHandRawPacket() sends the lowest byte first, so the packet reads: config command,
        // the two group bytes, 'C', the value, the two trailer bytes.
        const uint32_t command = uint32_t(K_CMD_CONFIG) | (uint32_t(K_CONFIG_GROUP[0]) << 8) |
                                 (uint32_t(K_CONFIG_GROUP[1]) << 16) | (uint32_t('C') << 24);
        const uint32_t data = uint32_t(value) | (uint32_t(K_CONFIG_C_TRAILER[0]) << 8) |
                              (uint32_t(K_CONFIG_C_TRAILER[1]) << 16);
        SendHandRawPacket(command, data);
        SysSleepMs(K_SETTLE_MS);
    } else {
        return 1;
    }
    // Reads everything back, so the boxes end up showing the values in force rather than the text
    // typed.
    RefreshAdvancedManuvoSettings(this);
    return 1;
}

bool TAdvancedManuvoSetupFrame::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The edit box has already taken the character on the key press, so the text is complete
        // by now. Releases made by auto-repeat are skipped; a held Enter therefore sends its value
        // once, when it is let go.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            EditBoxKeyUp(edit, VirtualKeyFromKeyEvent(key));
            return true;
        }
        // Enter is taken on its release only; its press would otherwise reach the window.
        if (event->type() == QEvent::KeyPress && enter) return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------

TAdvancedManuvoSetUpForm::TAdvancedManuvoSetUpForm(QWidget* parent) : QWidget(parent) {
    setObjectName("AdvancedManuvoSetUpForm");
    setWindowTitle("Advanced Manuvo Set Up");
    setFixedSize(420, 404);
    AdvancedManuvoSetupFrame1 = new TAdvancedManuvoSetupFrame(this);
    // Without this link the frame's Close button does nothing.
    AdvancedManuvoSetupFrame1->owner = this;
}

TAdvancedManuvoSetUpForm::~TAdvancedManuvoSetUpForm() {
    // The comparison keeps the deletion of a second form from clearing the pointer to the shared
    // one.
    if (AdvancedManuvoSetUpForm == this) AdvancedManuvoSetUpForm = nullptr;
}

void TAdvancedManuvoSetUpForm::FormActivate() {
    RefreshAdvancedManuvoSettings(AdvancedManuvoSetupFrame1);
}

// The refresh runs to its end before the base class sees the activation. Activations that arrive
// during it are turned away by gRefreshing.
bool TAdvancedManuvoSetUpForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

// Creates the form on first use, without a parent, so no other widget deletes it. After a deletion
// the next call builds a new one.
TAdvancedManuvoSetUpForm* EnsureAdvancedManuvoSetUpForm() {
    if (!AdvancedManuvoSetUpForm) AdvancedManuvoSetUpForm = new TAdvancedManuvoSetUpForm;
    return AdvancedManuvoSetUpForm;
}

// Restores only the beep; an existing form and its values stay as they are.
void AdvManuvoResetState() {
    GLBL_EditBeep = DefaultBeep;
}
