// "Advanced Manuvo Set Up": the electric hand's current limits, wrist option and brushless-motor limits,
// read and written through the hand/wrist controller's hand commands.
#pragma once

#include <QFrame>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Hand addresses of the settings.
constexpr int K_HAND_OPEN_CURRENT_LIMIT = 0x0448;
constexpr int K_HAND_WRIST_OPTIONS = 0x0426;
constexpr int K_HAND_LIMIT_DIVISOR = 0x0470;
constexpr int K_HAND_ACCELERATION_LIMIT = 0x0472;
constexpr int K_HAND_VELOCITY_LIMIT = 0x0474;
constexpr int K_HAND_DEVICE_BYTE = 0x0476;
// The controller register that holds the close current limit.
constexpr int K_REG_CLOSE_CURRENT_LIMIT = 149;
// Reply registers of a fetched hand byte: the echoed address (two bytes) and the value.
constexpr int K_REG_HAND_ECHO = 1552;
constexpr int K_REG_HAND_VALUE = 1554;

class TAdvancedManuvoSetupFrame : public QFrame {
public:
    explicit TAdvancedManuvoSetupFrame(QWidget* parent = nullptr);

    void AdvancedManuvoSetUpRefreshButtonClick();
    void AdvancedManuvoSetUpCloseButtonClick();
    void AdvancedManuvoWristRadioGroupClick();
    // An edit's key release (virtual-key code); 1 when the text was a value that could be sent.
    int EditBoxKeyUp(QLineEdit* edit, int virtualKey);
    // The radio group's item: 0 "Yes.", 1 "No.", -1 none.
    int WristItemIndex() const;
    void SetWristItemIndex(int index);

    QWidget* owner = nullptr; // the window that Close hides
    unsigned char wristOptionByte = 0;

    QLabel* AdvanceManuvoSetUpLabel = nullptr;
    QLabel* AdvanceManuvoGettingDataLabel = nullptr;
    QGroupBox* AdvancedManuvoCurrentThresholdGroupBox = nullptr;
    QLabel* AdvancedManuvoCurrentOpenLabel = nullptr;
    QLineEdit* OpenCurrentLimitEditBox = nullptr;
    QLabel* AdvancedManuvoCurrentCloseLabel = nullptr;
    QLineEdit* CloseCurrentLimitEditBox = nullptr;
    QPushButton* SendCurrentLimtButton = nullptr;
    QGroupBox* AdvancedManuvoWristRadioGroup = nullptr;
    QRadioButton* WristYesItem = nullptr;
    QRadioButton* WristNoItem = nullptr;
    QLabel* inHandWirstOptionsLabel = nullptr;
    QLineEdit* InHandWristOptionstextBox = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* VelocityLimitEditBox = nullptr;
    QLabel* AccLimitLabel = nullptr;
    QLineEdit* AccelerationLimitEditBox = nullptr;
    QLabel* LimitDivisorLabel = nullptr;
    QLineEdit* LimitDivisorEditBox = nullptr;
    QPushButton* AdvancedManuvoSetUpRefreshButton = nullptr;
    QPushButton* AdvancedManuvoSetUpCloseButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TAdvancedManuvoSetUpForm : public QWidget {
public:
    explicit TAdvancedManuvoSetUpForm(QWidget* parent = nullptr);
    ~TAdvancedManuvoSetUpForm() override;
    void FormActivate();

    TAdvancedManuvoSetupFrame* AdvancedManuvoSetupFrame1 = nullptr;

protected:
    bool event(QEvent* event) override;
};

extern TAdvancedManuvoSetUpForm* AdvancedManuvoSetUpForm;
TAdvancedManuvoSetUpForm* EnsureAdvancedManuvoSetUpForm();

// The warning sound of a refused entry; tests replace it.
using EditBeepFn = void (*)();
extern EditBeepFn GLBL_EditBeep;

// Asks the controller to fetch the hand byte at the address and waits for its echo: the byte, or -1 when
// the echo did not come.
int ReadHandByte(int handAddress);
// Sends "/8 'E' <address high> <address low> 0 <value> 0".
int WriteHandByte(int handAddress, int value);
// Guard packet, 100 ms, then one packet: command = the command word's low byte, data = the command
// word's bytes 1 to 3 and the data word's bytes 0 to 2.
int SendHandRawPacket(uint32_t commandWord, uint32_t dataWord);
// Reads every setting into the frame; nothing once the program is stopping.
int RefreshAdvancedManuvoSettings(TAdvancedManuvoSetupFrame* frame);

// Back to the state at program start: the real beep on a refused edit.
void AdvManuvoResetState();
