// The engineering command terminal: a command line that sends any command packet, its history, named
// EEPROM writes, sixteen diagnostic slots with bar graphs, packet data group files, the array scope,
// the dynamic byte and the packet interval.
#pragma once

#include <QWidget>

#include <array>
#include <string>

class QComboBox;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QAction;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTimer;
class TTImgBarGraphManager;

constexpr int K_CMDTERM_HISTORY_STORE = -25100;
constexpr int K_CMDTERM_HISTORY_NEXT = -25101;
constexpr int K_CMDTERM_HISTORY_PREV = -25102;
constexpr int K_CMDTERM_HISTORY_SIZE = 8;
constexpr int K_CMDTERM_DIAG_SLOTS = 16;
constexpr int K_ARRAY_SCOPE_SLOTS = 10;
constexpr int K_ARRAY_SCOPE_ALL = -4007;
constexpr int K_DIAG_SLOT_UNBIND = -32767;
constexpr const char* K_PDG_SECTION = "PACKET_DATA_GROUP";
constexpr const char* K_PDG_FILTER =
    "Packet Data Group Files (*.pdg)|*.PDG|Text files (*.txt)|*.TXT|All files (*.*)|*.*";

class TFRM_CommandTerminal : public QWidget {
public:
    explicit TFRM_CommandTerminal(QWidget* parent = nullptr);
    ~TFRM_CommandTerminal() override;

    // Handlers. Key handlers take the typed character (KeyPress) or the virtual-key code (KeyDown) and
    // return 1 when they consumed the key.
    int TBX_CommandLineEntryKeyPress(int key);
    int TBX_CommandLineEntryKeyDown(int virtualKey);
    void CBX_HC9S12_EEPROM_AddressSelectorClick();
    void BTN_ResetTargetMicrocontrollerClick();
    void ReinitEEPROMButtonClick();
    void SetUpAdvManuvoButtonClick();
    void BTN_JumpToNewFormClick();
    void BTN_ShowOrHideInternalDiagScreenClick();
    void BTN_JumpToElbowUIClick();
    void BTN_TurnTactra_ONClick();
    void BTN_TurnTactra_OFFClick();
    int FormKeyDown(int virtualKey);
    void FormActivate();

    void BTN_RequestAllClick();
    void MNU_CmdTermFileOpenPktDataGrpClick();
    void MNU_CmdTermFileSavePktDataGrpClick();
    void MNU_CmdTermFileSavePktDataGrpAsClick();
    void BTN_ReqAllArrayScopeAddressClick();
    void BTN_SetSrcAddressClick(int slot);
    int TBX_CmdTermArrayScopeVarNameKeyPress(int slot, int key);
    void LBL_CmdTermArrayScopeAddrClick(int slot, bool high);
    void CBX_DynByteAddressSelectorClick();
    void BTN_ReSelectDynByteAddressClick();
    void BTN_CmdTermForceListeningAtDynByteAddressClick();

    QMenuBar* MNU_CmdTermMain = nullptr;
    QAction* MNU_CmdTermFileOpenPktDataGrp = nullptr;
    QAction* MNU_CmdTermFileSavePktDataGrp = nullptr;
    QAction* MNU_CmdTermFileSavePktDataGrpAs = nullptr;

    QLineEdit* TBX_CommandLineEntry = nullptr;
    QComboBox* CBX_HC9S12_EEPROM_AddressSelector = nullptr;
    QPushButton* BTN_ResetTargetMicrocontroller = nullptr;
    QPushButton* ReinitEEPROMButton = nullptr;
    QPushButton* SetUpAdvManuvoButton = nullptr;
    QPushButton* BTN_JumpToNewForm = nullptr;
    QPushButton* BTN_ShowOrHideInternalDiagScreen = nullptr;
    QPushButton* BTN_JumpToElbowUI = nullptr;
    QPushButton* BTN_TurnTactra_ON = nullptr;
    QPushButton* BTN_TurnTactra_OFF = nullptr;
    QLabel* LBL_CDS_Message1 = nullptr;
    QLabel* LBL_CDS_Message2 = nullptr;
    QGroupBox* GRPBOX_Flags = nullptr;

    std::array<QLineEdit*, K_CMDTERM_DIAG_SLOTS> TBX_BG_CmdTermDiag{};
    std::array<QLabel*, K_CMDTERM_DIAG_SLOTS> IMG_BG_CmdTermDiag{};
    std::array<QLabel*, K_CMDTERM_DIAG_SLOTS> LBL_BG_CmdTermDiag{};
    QPushButton* BTN_RequestAll = nullptr;

    std::array<QLineEdit*, K_ARRAY_SCOPE_SLOTS> TBX_CmdTermArrayScopeAddr{};
    std::array<QLineEdit*, K_ARRAY_SCOPE_SLOTS> TBX_CmdTermArrayScopeVarName{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> IMG_CmdTermArrayScopeIntGraph{};
    std::array<QScrollBar*, K_ARRAY_SCOPE_SLOTS> SBAR_CmdTermArrayScopeGraphSrc{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeGraphSrc{};
    std::array<QScrollBar*, K_ARRAY_SCOPE_SLOTS> SBAR_CmdTermArrayScopeIntGraph{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeIntGraphFS{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeGraphAddr{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeGraphVal{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeAddrL{};
    std::array<QLabel*, K_ARRAY_SCOPE_SLOTS> LBL_CmdTermArrayScopeAddrR{};
    std::array<QPushButton*, K_ARRAY_SCOPE_SLOTS> BTN_SetSrcAddress{};
    QTableWidget* STRGRD_ArrayScope = nullptr;
    QPushButton* BTN_ReqAllArrayScopeAddress = nullptr;

    QComboBox* CBX_DynByteAddressSelector = nullptr;
    QPushButton* BTN_ReSelectDynByteAddress = nullptr;
    QPushButton* BTN_CmdTermForceListeningAtDynByteAddress = nullptr;
    QLabel* LBL_CmdTermDynAddressRefresh_L = nullptr;
    QLabel* LBL_CmdTermDynAddressRefresh_R = nullptr;
    QLabel* LBL_CmdTermPktInterval = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildCommandControls();
    void BuildStatusLabels();
    void BuildDiagSlots();
    void BuildArrayScope();
    void BuildDynamicByte();
    void RedrawBars();
    // The chosen file of a packet data group dialog set up from the aux-file settings; empty when none.
    std::string AskPktDataGroupFile(bool save);

    std::array<QImage*, K_CMDTERM_DIAG_SLOTS> diagImages_{};
    std::array<QImage*, K_ARRAY_SCOPE_SLOTS> scopeImages_{};
    QTimer* barTimer_ = nullptr;
};

extern TFRM_CommandTerminal* FRM_CommandTerminal;
// The bar graphs of the diagnostic slots and of the array scope: built with the terminal's module at
// start, destroyed at exit.
extern std::array<TTImgBarGraphManager*, K_CMDTERM_DIAG_SLOTS> GLBL_CmdTermDiagBars;
extern std::array<TTImgBarGraphManager*, K_ARRAY_SCOPE_SLOTS> GLBL_ArrayScopeBars;

// The four value forms of an array scope slot, and its address (-1 none).
struct ARRAY_SCOPE_SLOT {
    int address = -1;
    unsigned char msb = 0;
    unsigned char lsb = 0;
    uint16_t value16 = 0;
    uint32_t value32 = 0;
};
extern std::array<ARRAY_SCOPE_SLOT, K_ARRAY_SCOPE_SLOTS> GLBL_ArrayScopeSlots;

// The program's top-level window of that object name, or null.
QWidget* FindTopLevelWindow(const char* name);
// Creates the terminal (once) and returns it.
TFRM_CommandTerminal* EnsureCommandTerminal();

// Back to the state at start: an empty history, no dynamic variable, unbound bars and scope slots.
void ResetCommandTerminalState();

int CmdTermHistory(int code, const char* text);
// The history entry at index (0..7) and the current index, for inspection.
const std::string& CmdTermHistoryEntry(int index);
int CmdTermHistoryIndex();

// Diagnostic entry of a slot, on a key: the key passes (0) unless it is Enter; then 1 when the slot
// is bound (or cleared by an empty entry), -2 when the entry names no address.
int CmdTermDiagEntered(int slot, int key);
int SetCmdTermDiagSlot(int slot, int address);
int SavePktDataGroupFile(const char* path);
int LoadPktDataGroupFile(const char* path);
int SetArrayScopeDisplayType(QScrollBar* bar, int slot);
int SetArrayScopeFullScale(QScrollBar* bar, int slot);
// The address entry of a scope slot on a key; 1 when a valid address was taken, -2 when the slot was
// cleared, 0 when the key passes.
int ArrayScopeAddrEntered(int slot, int key, const char* text);
// slot 0..9 with byte 0 (the address) or 1 (the address + 1), or -4007 for every slot; size in bytes.
int RequestArrayScope(int slot, int byte, int size);
void UpdateCmdTermPktInterval();
// The full scale of a full-scale bar position (2^(k+1) - 1; 65535 outside 0..31) and its label.
double ArrayScopeFullScaleOf(int position);
std::string ArrayScopeFullScaleLabel(int position);
