/*
 * Runs the command terminal window: it sends typed commands, watches controller bytes on bar
 * graphs and saves groups of watched bytes to files. Input from the controls passes through
 * eventFilter or a button handler to functions that also work without the window, and these send
 * the packets. Values come back through RegisterMirror: the diagnostic graphs point straight into
 * it, while the array scope copies its bytes into GLBL_ArrayScopeSlots first. A timer redraws all
 * graphs while the window is visible. The graphs outlive the window, which lends them its images
 * and must take these back in its destructor.
 */
#include "engineering/CSRC_cmdterm.h"

#include "engineering/CSRC_AdvManuvo.h"
#include "engineering/CSRC_DiskFileOps.h"
#include "engineering/CSRC_InternalDiagnostics.h"
#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_RegModel.h"
#include "platform/CSRC_FileDialog.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_ProfileIni.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_WizCommon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TFRM_CommandTerminal* FRM_CommandTerminal = nullptr;
std::array<TTImgBarGraphManager*, K_CMDTERM_DIAG_SLOTS> GLBL_CmdTermDiagBars{};
std::array<TTImgBarGraphManager*, K_ARRAY_SCOPE_SLOTS> GLBL_ArrayScopeBars{};
std::array<ARRAY_SCOPE_SLOT, K_ARRAY_SCOPE_SLOTS> GLBL_ArrayScopeSlots{};

namespace {

// The bar graphs live as long as the module: made before any window, freed at exit.
struct BarGraphs {
    // This object is defined after the two pointer arrays, so they are ready when it fills them.
    // Nothing here may use a window or a widget, since it runs before the application object
    // exists.
    BarGraphs() {
        for (auto& bar : GLBL_CmdTermDiagBars)
            bar = new TTImgBarGraphManager;
        for (auto& bar : GLBL_ArrayScopeBars)
            bar = new TTImgBarGraphManager;
    }
    ~BarGraphs() {
        for (auto& bar : GLBL_CmdTermDiagBars) {
            delete bar;
            // The users of these arrays test for null, so clearing each pointer keeps them from
            // touching a freed graph during shutdown.
            bar = nullptr;
        }
        for (auto& bar : GLBL_ArrayScopeBars) {
            delete bar;
            bar = nullptr;
        }
    }
} gBarGraphs;

// A ring of lines with one index for both jobs: the place where the next line is stored and the
// line last recalled. After a store it points one past the new line, and may then equal the array
// size until the next call brings it back into range.
struct History {
    std::array<std::string, K_CMDTERM_HISTORY_SIZE> lines;
    int index = 0;
};
// The history is made on first use, so it works no matter which global is initialised first.
History& TheHistory() {
    static History history;
    return history;
}

// Written into a .pdg file for a slot that has no entry control: never an address or a name.
constexpr const char* K_PDG_NO_ENTRY = "?$!200405291704!$?";
// The confirmation word that must follow sub-operation 'Y' before the controller re-initialises its
// EEPROM.
constexpr std::array<char, 5> K_REINIT_EEPROM_WORD{'E', 'E', 'I', 'N', 'T'};

// The name last chosen in the dynamic byte selector. It outlives the selector's current text and
// feeds the array scope's numbered buttons and the LISTEN button.
std::string gDynVarName;
uint32_t gPktIntervalShownAt = 0;
// The interval now on the label; -1 means that none has been shown, so the first real interval is
// drawn.
long long gPktIntervalShown = -1;

constexpr const char* K_HEX_DIGITS = "0123456789ABCDEF";

// The place in this list is the number in the object names: the third caption stands beside
// LBL_FpktValue_02. Moving an entry therefore puts its caption beside a different value.
const char* const K_VALUE_CAPTIONS[28] = {"GAIN_EMG_A: ",
                                          "GAIN_EMG_B: ",
                                          "ServoLoopGain: ",
                                          "THRESH_EMG_A: ",
                                          "THRESH_EMG_B: ",
                                          "THRESH_FORCE_HOME: ",
                                          "OldNLF_EMG_A: ",
                                          "OldNLF_EMG_B: ",
                                          "Op4Flags: ",
                                          "Op5Flags: ",
                                          "EMG_AbsoluteDifference: ",
                                          "SwitchingRateThresh_A: ",
                                          "SwitchingRateThresh_B: ",
                                          "SwitchRate_A: ",
                                          "SwitchRate_B: ",
                                          "SwitchWindowDuration: ",
                                          "TC_SwitchWindow: ",
                                          "RelaxDelayDuration: ",
                                          "TC_DelayBeforeRelax: ",
                                          "MOTOR_Power1: ",
                                          "Op2Flags: ",
                                          "Op3Flags: ",
                                          "HardwareConfigFlags: ",
                                          "AdjCtrlForce: ",
                                          "AdjHandPosition: ",
                                          "PktDynAddrMS: ",
                                          "PktDynAddrLS: ",
                                          "DynamicValue: "};

// One flag byte: names[n] is the caption of bit n, and the prefix with n appended is that label's
// object name.
struct FLAG_BYTE {
    const char* prefix;
    const char* names[8];
};
const FLAG_BYTE K_FLAG_BYTES[5] = {
    {"LBL_HdwrCfgFlags_Bit_",
     {"WristMotorPresent", "ForceSensorFitted", "TouchPadPresent", "SensorsSwapped", "HandMotorRev",
      "WristMotorRev", "HighVoltBattery", "BrushlessMotor"}},
    {"LBL_Op2Flags_Bit_",
     {"TactraModeEnabled", "CookieCrusherMode", "AutoGraspEnabled", "SleepModeEnabled", "PowerSaveEnabled",
      "VibrateFeedback", "BeepFeedback", "QuickWristSwitch"}},
    {"LBL_Op3Flags_Bit_",
     {"AutoCalAtHandSw", "AutoCalAtPowerUp", "AutoCalInProgress", "AutoCalCompleted", "MotorPowerToWrist",
      "RevHandPolarity", "RevWristPolarity", "BimovaMapEMGtoWrist"}},
    {"LBL_Op4Flags_Bit_",
     {"WristControlEnabled", "WristRotLimit", "SequentialMode", "SimultaneousMode", "AltDirectionCtrl",
      "BlockThreshMid", "AutoSwitchBack", "RelaxTimerEnabled"}},
    {"LBL_Op5Flags_Bit_",
     {"SingleSiteRate", "SingleSiteLevel", "DualSiteFastMode", "ElbowLockEnabled", "ElbowFreeSwing",
      "ForceInputEnabled", "ProportionalSpeed", "DiagnosticStream"}},
};

// The window keeps no pointers to these labels, so the object names are the way to reach them;
// renaming one breaks any lookup by name.
const char* const K_STATUS_LABELS[] = {"LBL_ActiveController", "LBL_ControlSystemID", "LBL_MgrActiveScreen",
                                       "LBL_MgrDeltaTime",     "LBL_TimeOutTime",     "LBL_CTR_TimeOutTime",
                                       "LBL_DiagValue1",       "LBL_DiagValue2",      "LBL_DiagValue3",
                                       "LBL_DiagValue4"};

QFont SmallFont(const QWidget* w, int pixels = 11) {
    QFont font = w->font();
    font.setPixelSize(pixels);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, h);
    label->setFont(SmallFont(parent));
    label->setAlignment(align);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, w, h);
    return edit;
}

// A picture with an image of its size for a vertical bar graph to draw on.
QLabel* MakeBarPicture(QWidget* parent, const QString& name, int x, int y, int w, int h, QImage*& image,
                       TTImgBarGraphManager* bar) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(x, y, w, h);
    picture->setFrameShape(QFrame::Box);
    // The image is two pixels smaller each way to fit inside the one-pixel box frame: a 70 by 66
    // picture gets 68 by 64. The caller receives the image through the reference and must delete
    // it, since no widget owns it.
    image = new QImage(w - 2, h - 2, QImage::Format_RGB32);
    image->fill(Qt::black);
    // The label gets a copy of the image. Drawing on the image later does not change the screen
    // until a new pixmap is set, as RedrawBars does.
    picture->setPixmap(QPixmap::fromImage(*image));
    if (bar) {
        // The graph borrows image and label. It lives longer than both, so the window's destructor
        // has to clear these pointers.
        bar->image = image;
        bar->view = picture;
        bar->orientation = 'V';
        bar->left = 0;
        bar->top = 0;
        bar->right = image->width();
        bar->bottom = image->height();
    }
    return picture;
}

void SetEditColour(QLineEdit* edit, int tcolor) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColorFromTColor(tcolor));
    edit->setPalette(palette);
    // repaint draws at once, where update would wait for the event loop. CmdTermDiagEntered pauses
    // right after the call, and the colour must be on screen by then.
    edit->repaint();
}

// The address a typed entry names: prefixed hexadecimal, decimal, or a controller variable name, in that
// order, the first that is an address; -1 when none is.
int EntryAddress(const char* text) {
    // Each reading must also be a valid controller address, otherwise the next one is tried; so a
    // text that parses as a number but lies outside the address space can still match a variable
    // name.
    int value = -1;
    if (ParseHexPrefixed(&value, text) == 1 && IsNodeAddr(value) == 1) return value;
    if (IsIntegerText(text, 0, -1) == 1) {
        // The number is read as 64 bits and checked before it becomes an int. Cut to 32 bits
        // straight away, 4294967297 would turn into 1 and pass as an address.
        const long long decimal = std::strtoll(text, nullptr, 10);
        if (decimal >= 0 && decimal <= 0x7FFFFFFF && IsNodeAddr(int(decimal)) == 1) return int(decimal);
    }
    const int named = FindNodeVarByName(text);
    if (named >= 0 && IsNodeAddr(named) == 1) return named;
    return -1;
}

std::string FileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtensionOf(const std::string& name) {
    // The folder is removed first, so that a dot in a folder name is not taken for the extension:
    // data.v2/group gives an empty text, not .v2/group. The result keeps its dot.
    const std::string file = FileNamePart(name);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// Copies the slot's bytes out of the mirror into its four value forms.
void RefreshScopeSlotValues(ARRAY_SCOPE_SLOT& slot) {
    // Builds all value forms from up to four successive bytes, the first being the most
    // significant. Bytes 12 34 56 78 in hexadecimal give msb 12, lsb 34, value16 1234 and value32
    // 12345678. A following byte outside the address space counts as 0. With no valid address in
    // the slot, the old values stay.
    const int a = slot.address;
    if (IsNodeAddr(a) != 1) return;
    const auto byteAt = [](int address) -> uint32_t {
        return IsNodeAddr(address) == 1 ? RegisterMirror[address] : 0u;
    };
    slot.msb = static_cast<unsigned char>(byteAt(a));
    slot.lsb = static_cast<unsigned char>(byteAt(a + 1));
    slot.value16 = static_cast<uint16_t>((slot.msb << 8) | slot.lsb);
    slot.value32 = (byteAt(a) << 24) | (byteAt(a + 1) << 16) | (byteAt(a + 2) << 8) | byteAt(a + 3);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// History

int CmdTermHistory(int code, const char* text) {
    // Stores a line or steps through the ring and shows the line reached. After a store into place
    // 0 the index is 1, so one step back brings up that line again. A recall moves the same index,
    // so the next store goes into the place last recalled. Unused places show as blank, and an
    // unknown code changes nothing and gives -2.
    History& h = TheHistory();
    switch (code) {
        case K_CMDTERM_HISTORY_STORE:
            // The wrap comes before the write, because a store into the last place leaves the
            // index one past the end.
            if (h.index > K_CMDTERM_HISTORY_SIZE - 1 || h.index < 0) h.index = 0;
            h.lines[size_t(h.index)] = text ? text : "";
            ++h.index;
            return 1;
        case K_CMDTERM_HISTORY_NEXT:
            if (++h.index > K_CMDTERM_HISTORY_SIZE - 1) h.index = 0;
            break;
        case K_CMDTERM_HISTORY_PREV:
            if (--h.index < 0 || h.index > K_CMDTERM_HISTORY_SIZE - 1) h.index = K_CMDTERM_HISTORY_SIZE - 1;
            break;
        default:
            return -2;
    }
    if (FRM_CommandTerminal)
        FRM_CommandTerminal->TBX_CommandLineEntry->setText(QString::fromStdString(h.lines[size_t(h.index)]));
    return 1;
}

// Puts the terminal's globals back to their start values and unbinds all graphs. It leaves the
// graph objects, their images and the texts in an open window as they are, so it can run with or
// without one.
void ResetCommandTerminalState() {
    TheHistory() = History{};
    gDynVarName.clear();
    gPktIntervalShownAt = 0;
    gPktIntervalShown = -1;
    GLBL_ArrayScopeSlots.fill(ARRAY_SCOPE_SLOT{});
    for (TTImgBarGraphManager* bar : GLBL_CmdTermDiagBars)
        if (bar) bar->SetValuePtr(nullptr);
    for (TTImgBarGraphManager* bar : GLBL_ArrayScopeBars)
        if (bar) bar->SetValuePtr(nullptr);
}

const std::string& CmdTermHistoryEntry(int index) {
    // The function returns a reference, so a bad index needs an empty string that lives on after
    // the return.
    static const std::string none;
    if (index < 0 || index >= K_CMDTERM_HISTORY_SIZE) return none;
    return TheHistory().lines[size_t(index)];
}

int CmdTermHistoryIndex() {
    return TheHistory().index;
}

// ---------------------------------------------------------------------------------------------------
// Diagnostic slots and packet data group files

int SetCmdTermDiagSlot(int slot, int address) {
    if (slot < 0 || slot >= K_CMDTERM_DIAG_SLOTS) return -2;
    TTImgBarGraphManager* bar = GLBL_CmdTermDiagBars[size_t(slot)];
    if (address == K_DIAG_SLOT_UNBIND || IsNodeAddr(address) != 1) {
        // The graph is unbound for a bad address as well as on request, so a refused entry does
        // not leave the previous byte on display. Only the result differs, and in both cases
        // nothing is sent to the controller.
        if (bar) bar->SetValuePtr(nullptr);
        return address == K_DIAG_SLOT_UNBIND ? 1 : -2;
    }
    if (bar) {
        // The graph reads the mirror byte in place, so it follows new values without further
        // calls. This relies on the mirror staying where it is for the whole run.
        bar->SetValuePtr(&RegisterMirror[address]);
        bar->SetValueType(K_VALTYPE_BYTE);
    }
    // The slot address is sent between two stream selections: stream 0 first, stream 32 last, with
    // 100 ms on both sides of the address command. A valid slot thus blocks the caller for at
    // least 200 ms.
    SelectReplyStream(0, -32767);
    DelayMs(100);
    CmdSetDiagSlotAddr(slot, address);
    DelayMs(100);
    SelectReplyStream(32, -32767);
    return 1;
}

int CmdTermDiagEntered(int slot, int key) {
    if (key != '\r') return 0;
    if (slot < 0 || slot >= K_CMDTERM_DIAG_SLOTS || !FRM_CommandTerminal) return -2;
    QLineEdit* entry = FRM_CommandTerminal->TBX_BG_CmdTermDiag[size_t(slot)];
    // The entry flashes yellow for 100 ms to show that Enter was taken; colour values have red in
    // the low byte, so 0x00FFFF is red plus green.
    SetEditColour(entry, 0x00FFFF);
    DelayMs(100);
    SetEditColour(entry, 0xFFFFFF);
    char text[80] = {};
    // The precision keeps at most 78 characters, which with the closing zero fits the 80-byte
    // buffer whatever the user typed. The trimmed text then goes back into the entry, so what is
    // shown and saved is what was looked up.
    std::snprintf(text, sizeof text, "%.78s", entry->text().toLatin1().constData());
    TrimBlanks(text);
    entry->setText(QString::fromLatin1(text));
    if (text[0] == '\0') return SetCmdTermDiagSlot(slot, K_DIAG_SLOT_UNBIND);
    const int address = EntryAddress(text);
    // Text that names no address is passed on as -1, which leads to the slot being unbound rather
    // than keeping its old byte.
    return SetCmdTermDiagSlot(slot, address >= 0 ? address : -1);
}

int SavePktDataGroupFile(const char* path) {
    if (!path || !*path) return -2;
    // The write list holds bare pointers to these keys and texts, so both arrays must keep their
    // elements in place until the write call returns. The keys run from PacketDataItem_00 to
    // PacketDataItem_0F.
    std::array<char[24], K_CMDTERM_DIAG_SLOTS> keys{};
    std::array<std::string, K_CMDTERM_DIAG_SLOTS> texts;
    std::array<PROFILE_WRITE, K_CMDTERM_DIAG_SLOTS> writes{};
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot) {
        const size_t i = size_t(slot);
        std::snprintf(keys[i], sizeof keys[i], "PacketDataItem_%02X", slot);
        QLineEdit* entry = FRM_CommandTerminal ? FRM_CommandTerminal->TBX_BG_CmdTermDiag[i] : nullptr;
        texts[i] = entry ? entry->text().toStdString() : std::string(K_PDG_NO_ENTRY);
        writes[i] = {K_PDG_SECTION, keys[i], texts[i].c_str()};
    }
    // The file the user named, exactly; all sixteen entries land together or the file stays as it was.
    return WritePrivateProfileStringsAt(writes.data(), writes.size(), path) == 1 ? 1 : -2;
}

// Puts the saved texts into the entries and stops there: no slot is bound and nothing is sent
// until the user presses Enter in an entry or uses REQUEST ALL. A key that the file lacks blanks
// its entry, so nothing of the former group remains. Without a window there is nowhere to put the
// texts, and the call fails.
int LoadPktDataGroupFile(const char* path) {
    if (!path || !*path) return -2;
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot) {
        QLineEdit* entry =
            FRM_CommandTerminal ? FRM_CommandTerminal->TBX_BG_CmdTermDiag[size_t(slot)] : nullptr;
        if (!entry) {
            AppMessageBox("200405292330", "Internal Error...", MB_OK);
            return -2;
        }
        char key[24];
        std::snprintf(key, sizeof key, "PacketDataItem_%02X", slot);
        char value[80] = {};
        GetPrivateProfileString(K_PDG_SECTION, key, "", value, sizeof value, path);
        entry->setText(QString::fromLatin1(value));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Array scope

double ArrayScopeFullScaleOf(int position) {
    if (position < 0 || position > 31) return 65535.0;
    // Gives 2 to the power position + 1, less 1: position 7 gives 255 and 15 gives 65535. The
    // graph's scale is a float, which cannot hold all larger results exactly, so position 31 comes
    // out as 4294967296 instead of 4294967295.
    return double(float(std::ldexp(1.0, position + 1) - 1.0));
}

std::string ArrayScopeFullScaleLabel(int position) {
    // The label is worked out in integers to show the exact number that the float scale may round.
    // The constant must be 64 bits wide, as position 31 shifts it by 32. Position 7 gives 255,
    // shown as 2 5 5.
    const unsigned long long exact =
        (position < 0 || position > 31) ? 65535ull : (1ull << (position + 1)) - 1ull;
    const std::string digits = std::to_string(exact);
    std::string label;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i) label += ' ';
        label += digits[i];
    }
    return label;
}

int SetArrayScopeFullScale(QScrollBar* bar, int slot) {
    if (!bar || slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return -2;
    const int position = bar->value();
    // Graph and window are served separately: either may be absent, and the other is still
    // updated.
    if (TTImgBarGraphManager* graph = GLBL_ArrayScopeBars[size_t(slot)])
        graph->SetScale(float(ArrayScopeFullScaleOf(position)));
    if (FRM_CommandTerminal)
        FRM_CommandTerminal->LBL_CmdTermArrayScopeIntGraphFS[size_t(slot)]->setText(
            QString::fromStdString(ArrayScopeFullScaleLabel(position)));
    return 1;
}

int SetArrayScopeDisplayType(QScrollBar* bar, int slot) {
    if (!bar || slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return -2;
    // One choice of the display type bar: its caption, how the graph reads the value, and the
    // full-scale position that just covers the type. A byte uses position 7, full scale 255.
    struct DISPLAY_TYPE {
        const char* label;
        int valueType;
        int fullScalePosition;
    };
    static const DISPLAY_TYPE K_TYPES[6] = {
        {"U I N T   1 6", K_VALTYPE_UINT16, 15}, {"S I N T   1 6", K_VALTYPE_INT16, 15},
        {"M S   B Y T E", K_VALTYPE_BYTE, 7},    {"L S   B Y T E", K_VALTYPE_BYTE, 7},
        {"S L I N T 3 2", K_VALTYPE_INT32, 31},  {"U L I N T 3 2", K_VALTYPE_UINT32, 31},
    };
    int position = bar->value();
    // A position outside the table falls back to the first entry, the unsigned 16-bit view.
    if (position < 0 || position > 5) position = 0;
    const DISPLAY_TYPE& type = K_TYPES[position];
    ARRAY_SCOPE_SLOT& values = GLBL_ArrayScopeSlots[size_t(slot)];
    // Picks the slot field that the graph will read. Both byte views share one value type and
    // differ only in this pointer, and both 32-bit views read value32, signed or unsigned. The
    // fields sit in a global array, so the pointer stays good after this call.
    const void* shown = &values.value16;
    if (position == 2) shown = &values.msb;
    if (position == 3) shown = &values.lsb;
    if (position >= 4) shown = &values.value32;
    if (TTImgBarGraphManager* graph = GLBL_ArrayScopeBars[size_t(slot)]) {
        graph->SetValueType(type.valueType);
        graph->SetValuePtr(shown);
    }
    if (FRM_CommandTerminal) {
        FRM_CommandTerminal->LBL_CmdTermArrayScopeGraphSrc[size_t(slot)]->setText(type.label);
        QScrollBar* fullScale = FRM_CommandTerminal->SBAR_CmdTermArrayScopeIntGraph[size_t(slot)];
        // The bar's own change handler sets the scale; moving it to where it already is would not.
        if (fullScale->value() == type.fullScalePosition)
            SetArrayScopeFullScale(fullScale, slot);
        else
            fullScale->setValue(type.fullScalePosition);
    }
    return 1;
}

// Takes a typed address for a scope row. A refused text clears the row's address, its grid cell
// and its graph caption and returns -2, but leaves the variable name as it is; a good one also
// fills in the name. Without a window the slot is still updated.
int ArrayScopeAddrEntered(int slot, int key, const char* text) {
    if (key != '\r') return 0;
    if (slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return -2;
    ARRAY_SCOPE_SLOT& values = GLBL_ArrayScopeSlots[size_t(slot)];
    int address = -1;
    const bool valid = text && ParseHexWord(&address, text) == 1 && IsNodeAddr(address) == 1;
    values.address = valid ? address : -1;
    // Copies the bytes at once, so the slot does not hold values of the former address until the
    // next timer tick.
    if (valid) RefreshScopeSlotValues(values);
    if (!FRM_CommandTerminal) return valid ? 1 : -2;
    TFRM_CommandTerminal& t = *FRM_CommandTerminal;
    const QString shown = valid ? QString::fromLatin1(text) : QString();
    auto* cell = t.STRGRD_ArrayScope->item(slot, 0);
    // A table cell has no item until one is set, so the first address entered in a row makes it.
    // The table then owns the item.
    if (!cell) {
        cell = new QTableWidgetItem;
        t.STRGRD_ArrayScope->setItem(slot, 0, cell);
    }
    cell->setText(shown);
    t.LBL_CmdTermArrayScopeGraphAddr[size_t(slot)]->setText(shown);
    if (valid) {
        const char* name = GetNodeVarName(address, 0);
        t.TBX_CmdTermArrayScopeVarName[size_t(slot)]->setText(QString::fromLatin1(name ? name : ""));
    }
    return valid ? 1 : -2;
}

// Asks the controller for one byte of a scope row or, with K_ARRAY_SCOPE_ALL, for two registers of
// every row that has a valid address; byte and size are ignored in that case. The wait before each
// request spaces the packets, so the call takes 100 ms longer for each row in use.
int RequestArrayScope(int slot, int byte, int size) {
    int address = -1;
    if (slot != K_ARRAY_SCOPE_ALL) {
        if (slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return -2;
        const int base = GLBL_ArrayScopeSlots[size_t(slot)].address;
        // An empty row holds -1, and its second byte would come out as address 0. The base is
        // therefore tested as well as the sum.
        address = base + (byte ? 1 : 0);
        // Nothing to ask for (the byte after the last address lies outside the controller's address
        // space): the stream stays as it is.
        if (base < 0 || IsNodeAddr(address) != 1) return -2;
    }
    SelectReplyStream(K_REPLY_STREAM_CUSTOM, -32767);
    DelayMs(100);
    SelectReplyStream(K_REPLY_STREAM_CUSTOM, -32767);
    if (slot == K_ARRAY_SCOPE_ALL) {
        for (const ARRAY_SCOPE_SLOT& s : GLBL_ArrayScopeSlots) {
            if (IsNodeAddr(s.address) != 1) continue;
            DelayMs(100);
            CmdRequestRegisters(s.address, 2);
        }
        // The result is 1 even when no row had an address; the stream has been selected all the
        // same.
        return 1;
    }
    DelayMs(100);
    CmdRequestRegisters(address, size);
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Packet interval

void UpdateCmdTermPktInterval() {
    if (!FRM_CommandTerminal || !FRM_CommandTerminal->isVisible()) return;
    const uint32_t now = GetMsTickCount();
    if (MsElapsed(gPktIntervalShownAt, now) < 40) return;
    gPktIntervalShownAt = now;
    QLabel* label = FRM_CommandTerminal->LBL_CmdTermPktInterval;
    // Until both packet times are known there is no interval to work out, so the label shows the
    // bit pattern of 0.
    if (GLBL_LastPacketTime == -1 || GLBL_PrevPacketTime == -1) {
        label->setText(QString::fromLatin1(ByteBitPatternText(0)));
        gPktIntervalShown = 0;
        label->repaint();
        return;
    }
    const long long interval = (long long)now - (long long)GLBL_PrevPacketTime;
    if (interval == gPktIntervalShown) return;
    gPktIntervalShown = interval;
    // An interval that fits in a byte is shown as a bit pattern, a longer or negative one as a
    // decimal of at least eight digits: 255 is still a pattern, 300 becomes 00000300.
    if (interval >= 0 && interval <= 255) {
        label->setText(QString::fromLatin1(ByteBitPatternText(int(interval))));
    } else {
        char text[48];
        std::snprintf(text, sizeof text, " %08lu        ", (unsigned long)(uint32_t)interval);
        label->setText(QString::fromLatin1(text));
    }
    label->repaint();
}

// ---------------------------------------------------------------------------------------------------
// The window

QWidget* FindTopLevelWindow(const char* name) {
    // Without an application object there are no windows to search. The search covers hidden
    // windows too, so a screen can be found before it is shown, and it ends with null when no
    // window has the name.
    if (!name || !QApplication::instance()) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name)) return window;
    return nullptr;
}

TFRM_CommandTerminal* EnsureCommandTerminal() {
    // The global is set only after the constructor has finished, so code that runs while the
    // controls are being built still sees null and skips the window.
    if (!FRM_CommandTerminal) FRM_CommandTerminal = new TFRM_CommandTerminal;
    return FRM_CommandTerminal;
}

TFRM_CommandTerminal::TFRM_CommandTerminal(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_CommandTerminal");
    setWindowTitle("Command Terminal");
    setFixedSize(1390, 872);
    // The builders come before the event filter is installed below, because the search for
    // children finds only what exists by then. A control added later would need its own filter, or
    // its keys would bypass the window.
    BuildCommandControls();
    BuildStatusLabels();
    BuildDiagSlots();
    BuildArrayScope();
    BuildDynamicByte();
    // Key preview: the form sees every key of its controls first, as the Escape key must stop the
    // program from wherever the focus is.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    barTimer_ = new QTimer(this);
    // The timer is only set up here; showEvent starts it and hideEvent stops it.
    barTimer_->setInterval(100);
    connect(barTimer_, &QTimer::timeout, this, [this] { RedrawBars(); });
}

TFRM_CommandTerminal::~TFRM_CommandTerminal() {
    for (auto* bar : GLBL_CmdTermDiagBars)
        if (bar) {
            // The graphs live on after the window, so the borrowed image and label must be taken
            // from them before the images are deleted. RedrawBars skips a graph without an image.
            // The bound value goes too, so a new window starts with unbound graphs.
            bar->image = nullptr;
            bar->view = nullptr;
            bar->valuePtr = nullptr;
        }
    for (auto* bar : GLBL_ArrayScopeBars)
        if (bar) {
            bar->image = nullptr;
            bar->view = nullptr;
            bar->valuePtr = nullptr;
        }
    for (QImage* image : diagImages_)
        delete image;
    for (QImage* image : scopeImages_)
        delete image;
    if (FRM_CommandTerminal == this) FRM_CommandTerminal = nullptr;
}

void TFRM_CommandTerminal::BuildCommandControls() {
    MNU_CmdTermMain = new QMenuBar(this);
    MNU_CmdTermMain->setObjectName("MNU_CmdTermMain");
    MNU_CmdTermMain->setGeometry(0, 0, width(), 24);
    QMenu* file = MNU_CmdTermMain->addMenu("File");
    file->setObjectName("MNU_CmdTermFile");
    MNU_CmdTermFileOpenPktDataGrp = file->addAction("Open Packet Data Group File");
    MNU_CmdTermFileOpenPktDataGrp->setObjectName("MNU_CmdTermFileOpenPktDataGrp");
    MNU_CmdTermFileSavePktDataGrp = file->addAction("Save Packet Data Group File");
    MNU_CmdTermFileSavePktDataGrp->setObjectName("MNU_CmdTermFileSavePktDataGrp");
    MNU_CmdTermFileSavePktDataGrpAs = file->addAction("Save Packet Data Group File As...");
    MNU_CmdTermFileSavePktDataGrpAs->setObjectName("MNU_CmdTermFileSavePktDataGrpAs");
    connect(MNU_CmdTermFileOpenPktDataGrp, &QAction::triggered, this,
            [this] { MNU_CmdTermFileOpenPktDataGrpClick(); });
    connect(MNU_CmdTermFileSavePktDataGrp, &QAction::triggered, this,
            [this] { MNU_CmdTermFileSavePktDataGrpClick(); });
    connect(MNU_CmdTermFileSavePktDataGrpAs, &QAction::triggered, this,
            [this] { MNU_CmdTermFileSavePktDataGrpAsClick(); });

    TBX_CommandLineEntry = MakeEdit(this, "TBX_CommandLineEntry", 8, 32, 600, 24);
    CBX_HC9S12_EEPROM_AddressSelector = new QComboBox(this);
    CBX_HC9S12_EEPROM_AddressSelector->setObjectName("CBX_HC9S12_EEPROM_AddressSelector");
    CBX_HC9S12_EEPROM_AddressSelector->setGeometry(8, 62, 600, 24);
    CBX_HC9S12_EEPROM_AddressSelector->setInsertPolicy(QComboBox::InsertAlphabetically);
    CBX_HC9S12_EEPROM_AddressSelector->setPlaceholderText(" Select HC9S12 EEPROM Address...");
    connect(CBX_HC9S12_EEPROM_AddressSelector, &QComboBox::activated, this,
            [this](int) { CBX_HC9S12_EEPROM_AddressSelectorClick(); });
    LBL_CmdTermPktInterval = MakeLabel(this, "LBL_CmdTermPktInterval", "", 782, 254, 600, 26);
    LBL_CmdTermPktInterval->setFrameShape(QFrame::Panel);
    LBL_CmdTermPktInterval->setFrameShadow(QFrame::Sunken);
    // A font with equal character widths keeps the bit pattern from shifting as the number
    // changes.
    LBL_CmdTermPktInterval->setFont(QFont("Liberation Mono", 8));

    struct BUTTON_SPEC {
        QPushButton* TFRM_CommandTerminal::*member;
        const char* name;
        const char* text;
        void (TFRM_CommandTerminal::*handler)();
    };
    const BUTTON_SPEC buttons[] = {
        {&TFRM_CommandTerminal::BTN_ResetTargetMicrocontroller, "BTN_ResetTargetMicrocontroller", "Reset uP",
         &TFRM_CommandTerminal::BTN_ResetTargetMicrocontrollerClick},
        {&TFRM_CommandTerminal::ReinitEEPROMButton, "ReinitEEPROMButton", "Reinit EEPROM",
         &TFRM_CommandTerminal::ReinitEEPROMButtonClick},
        {&TFRM_CommandTerminal::SetUpAdvManuvoButton, "SetUpAdvManuvoButton", "Set Up Adv Manuvo",
         &TFRM_CommandTerminal::SetUpAdvManuvoButtonClick},
        {&TFRM_CommandTerminal::BTN_JumpToNewForm, "BTN_JumpToNewForm", "Jump to New Form",
         &TFRM_CommandTerminal::BTN_JumpToNewFormClick},
        {&TFRM_CommandTerminal::BTN_ShowOrHideInternalDiagScreen, "BTN_ShowOrHideInternalDiagScreen", "COMM",
         &TFRM_CommandTerminal::BTN_ShowOrHideInternalDiagScreenClick},
        {&TFRM_CommandTerminal::BTN_JumpToElbowUI, "BTN_JumpToElbowUI", "Jump to Elbow UI",
         &TFRM_CommandTerminal::BTN_JumpToElbowUIClick},
        {&TFRM_CommandTerminal::BTN_TurnTactra_ON, "BTN_TurnTactra_ON", "Turn Tactra ON",
         &TFRM_CommandTerminal::BTN_TurnTactra_ONClick},
        {&TFRM_CommandTerminal::BTN_TurnTactra_OFF, "BTN_TurnTactra_OFF", "Turn Tactra OFF",
         &TFRM_CommandTerminal::BTN_TurnTactra_OFFClick},
    };
    // Eight buttons in rows of four: button 5 lands at x 8 + 151 = 159 and y 94 + 30 = 124. The 8
    // has to match the table above, whose order also decides where each button stands.
    for (int i = 0; i < 8; ++i) {
        const BUTTON_SPEC& b = buttons[i];
        QPushButton* button = MakeButton(this, b.name, b.text, 8 + (i % 4) * 151, 94 + (i / 4) * 30, 146, 26);
        this->*b.member = button;
        // A copy, because b refers to the local table, which no longer exists when the button is
        // clicked.
        const auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    }
}

void TFRM_CommandTerminal::BuildStatusLabels() {
    // Status labels: three columns of label pairs; display only.
    int i = 0;
    // Three labels to a row, 18 pixels apart. The tenth starts a fourth row at y 212 and takes
    // only its first column, leaving the rest of that row to the control mode labels below.
    for (const char* name : K_STATUS_LABELS) {
        MakeLabel(this, name, "", 8 + (i % 3) * 200, 158 + (i / 3) * 18, 194, 16)
            ->setFrameShape(QFrame::Panel);
        ++i;
    }
    MakeLabel(this, "LBL_LBL_ControlMode", "CM: ", 208, 212, 40, 16, Qt::AlignRight | Qt::AlignVCenter);
    MakeLabel(this, "LBL_ControlMode", "", 250, 212, 152, 16)->setFrameShape(QFrame::Panel);
    MakeLabel(this, "LBL_LBL_CTR_AllocatedMemoryBytes", "Bytes:", 408, 212, 60, 16,
              Qt::AlignRight | Qt::AlignVCenter);
    MakeLabel(this, "LBL_CTR_AllocatedMemoryBytes", "", 470, 212, 132, 16)->setFrameShape(QFrame::Panel);
    MakeLabel(this, "LBL_LBL_CTR_AllocatedMemoryBlocks", "Objects:", 408, 230, 60, 16,
              Qt::AlignRight | Qt::AlignVCenter);
    MakeLabel(this, "LBL_CTR_AllocatedMemoryBlocks", "", 470, 230, 132, 16)->setFrameShape(QFrame::Panel);
    LBL_CDS_Message1 = MakeLabel(this, "LBL_CDS_Message1", "", 8, 230, 394, 16);
    LBL_CDS_Message1->setFrameShape(QFrame::Panel);
    LBL_CDS_Message2 = MakeLabel(this, "LBL_CDS_Message2", "", 8, 248, 594, 16);
    LBL_CDS_Message2->setFrameShape(QFrame::Panel);

    // The controller value labels: two columns of fourteen caption and value pairs.
    for (int n = 0; n < 28; ++n) {
        // The first fourteen go down the left column, the rest down the right: number 15 stands at
        // x 308 and y 291.
        const int x = 8 + (n / 14) * 300;
        const int y = 274 + (n % 14) * 17;
        const QString digits = QString::asprintf("%02d", n);
        MakeLabel(this, "LBL_LBL_FpktValue_" + digits, K_VALUE_CAPTIONS[n], x, y, 170, 16,
                  Qt::AlignRight | Qt::AlignVCenter);
        MakeLabel(this, "LBL_FpktValue_" + digits, "", x + 172, y, 120, 16);
    }

    GRPBOX_Flags = new QGroupBox("Flags", this);
    GRPBOX_Flags->setObjectName("GRPBOX_Flags");
    GRPBOX_Flags->setGeometry(8, 516, 600, 164);
    // Each byte's column as wide as its longest name.
    const QFontMetrics metrics(SmallFont(this));
    int x = 6;
    for (int b = 0; b < 5; ++b) {
        int w = 0;
        for (const char* name : K_FLAG_BYTES[b].names)
            w = std::max(w, metrics.horizontalAdvance(QString::fromLatin1(name)) + 6);
        for (int bit = 0; bit < 8; ++bit)
            MakeLabel(GRPBOX_Flags, QString(K_FLAG_BYTES[b].prefix) + QString::number(bit),
                      K_FLAG_BYTES[b].names[bit], x, 20 + bit * 17, w, 16);
        x += w;
    }
}

void TFRM_CommandTerminal::BuildDiagSlots() {
    auto* group = new QGroupBox("Diagnostic Slots", this);
    group->setObjectName("GRPBOX_CmdTermDiag");
    group->setGeometry(620, 28, 762, 222);
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot) {
        const int x = 8 + (slot % 8) * 94;
        const int y = 20 + (slot / 8) * 96;
        // The slot number is one hexadecimal digit in the object names and captions, so slot 10 is
        // A. The digit string has sixteen characters, which caps the number of slots.
        const QString digit(K_HEX_DIGITS[slot]);
        QLineEdit* entry = MakeEdit(group, "TBX_BG_CmdTermDiag" + digit, x, y, 88, 22);
        TBX_BG_CmdTermDiag[size_t(slot)] = entry;
        LBL_BG_CmdTermDiag[size_t(slot)] =
            MakeLabel(group, "LBL_BG_CmdTermDiag" + digit, digit, x, y + 24, 16, 48, Qt::AlignCenter);
        IMG_BG_CmdTermDiag[size_t(slot)] =
            MakeBarPicture(group, "IMG_BG_CmdTermDiag" + digit, x + 18, y + 24, 70, 66,
                           diagImages_[size_t(slot)], GLBL_CmdTermDiagBars[size_t(slot)]);
        // The slots show single bytes, so 255 is the full height of a graph.
        if (TTImgBarGraphManager* bar = GLBL_CmdTermDiagBars[size_t(slot)]) bar->SetScale(255.0f);
    }
    BTN_RequestAll = MakeButton(this, "BTN_RequestAll", "REQUEST ALL", 628, 254, 146, 26);
    connect(BTN_RequestAll, &QPushButton::clicked, this, [this] { BTN_RequestAllClick(); });
}

void TFRM_CommandTerminal::BuildArrayScope() {
    auto* group = new QGroupBox("Array Scope", this);
    group->setObjectName("GRPBOX_CmdTermArrayScope");
    group->setGeometry(620, 286, 762, 350);
    for (int slot = 0; slot < K_ARRAY_SCOPE_SLOTS; ++slot) {
        const size_t s = size_t(slot);
        const int y = 20 + slot * 32;
        const QString n = QString::number(slot);
        char buttonName[32];
        // The button numbers start at 1 and the slots at 0: BTN_SetSrcAddress_01 belongs to slot
        // 0. The other controls of the row carry the slot number itself.
        std::snprintf(buttonName, sizeof buttonName, "BTN_SetSrcAddress_%02d", slot + 1);
        BTN_SetSrcAddress[s] = MakeButton(
            group, buttonName, slot == 9 ? "10 " : std::to_string(slot + 1).c_str(), 6, y + 2, 30, 26);
        TBX_CmdTermArrayScopeAddr[s] = MakeEdit(group, "TBX_CmdTermArrayScopeAddr_" + n, 40, y + 3, 52, 24);
        TBX_CmdTermArrayScopeVarName[s] =
            MakeEdit(group, "TBX_CmdTermArrayScopeVarName_" + n, 96, y + 3, 130, 24);
        LBL_CmdTermArrayScopeAddrL[s] = MakeLabel(group, "LBL_CmdTermArrayScopeAddr_" + n + "L", "-", 230,
                                                  y + 3, 14, 24, Qt::AlignCenter);
        LBL_CmdTermArrayScopeAddrR[s] = MakeLabel(group, "LBL_CmdTermArrayScopeAddr_" + n + "R", "-", 246,
                                                  y + 3, 14, 24, Qt::AlignCenter);
        LBL_CmdTermArrayScopeAddrL[s]->setFrameShape(QFrame::Box);
        LBL_CmdTermArrayScopeAddrR[s]->setFrameShape(QFrame::Box);
        LBL_CmdTermArrayScopeGraphAddr[s] =
            MakeLabel(group, "LBL_CmdTermArrayScopeGraphAddr_" + n, "", 264, y + 3, 50, 24);
        LBL_CmdTermArrayScopeGraphVal[s] =
            MakeLabel(group, "LBL_CmdTermArrayScopeGraphVal_" + n, "-- -- -----", 316, y + 3, 80, 24);
        auto* type = new QScrollBar(Qt::Vertical, group);
        type->setObjectName("SBAR_CmdTermArrayScopeGraphSrc_" + n);
        type->setGeometry(400, y + 1, 16, 28);
        type->setRange(0, 5);
        SBAR_CmdTermArrayScopeGraphSrc[s] = type;
        LBL_CmdTermArrayScopeGraphSrc[s] =
            MakeLabel(group, "LBL_CmdTermArrayScopeGraphSrc_" + n, "U I N T   1 6", 420, y + 3, 96, 24);
        auto* scale = new QScrollBar(Qt::Vertical, group);
        scale->setObjectName("SBAR_CmdTermArrayScopeIntGraph_" + n);
        scale->setGeometry(520, y + 1, 16, 28);
        scale->setRange(0, 31);
        // Set before the change handler is connected, so building the row does not call it.
        // Position 15 means 65535, the same number as the text that the full-scale label starts
        // with.
        scale->setValue(15);
        SBAR_CmdTermArrayScopeIntGraph[s] = scale;
        LBL_CmdTermArrayScopeIntGraphFS[s] =
            MakeLabel(group, "LBL_CmdTermArrayScopeIntGraphFS_" + n, "6 5 5 3 5", 540, y + 3, 136, 24);
        IMG_CmdTermArrayScopeIntGraph[s] =
            MakeBarPicture(group, "IMG_CmdTermArrayScopeIntGraph_" + n, 680, y + 1, 74, 30, scopeImages_[s],
                           GLBL_ArrayScopeBars[s]);

        connect(type, &QScrollBar::valueChanged, this,
                [type, slot] { SetArrayScopeDisplayType(type, slot); });
        connect(scale, &QScrollBar::valueChanged, this,
                [scale, slot] { SetArrayScopeFullScale(scale, slot); });
        connect(BTN_SetSrcAddress[s], &QPushButton::clicked, this,
                [this, slot] { BTN_SetSrcAddressClick(slot); });
        // A label has no click signal, so eventFilter watches for the mouse button's release on
        // it. The constructor installs the filter again on all children, but Qt keeps one filter
        // once, so a click is still handled a single time.
        LBL_CmdTermArrayScopeAddrL[s]->installEventFilter(this);
        LBL_CmdTermArrayScopeAddrR[s]->installEventFilter(this);
    }

    STRGRD_ArrayScope = new QTableWidget(K_ARRAY_SCOPE_SLOTS, 6, this);
    STRGRD_ArrayScope->setObjectName("STRGRD_ArrayScope");
    STRGRD_ArrayScope->setGeometry(620, 642, 400, 222);
    STRGRD_ArrayScope->horizontalHeader()->setVisible(false);
    STRGRD_ArrayScope->verticalHeader()->setVisible(false);
    STRGRD_ArrayScope->horizontalHeader()->setDefaultSectionSize(64);
    STRGRD_ArrayScope->verticalHeader()->setDefaultSectionSize(21);
    STRGRD_ArrayScope->setFont(SmallFont(this));
    BTN_ReqAllArrayScopeAddress =
        MakeButton(this, "BTN_ReqAllArrayScopeAddress", "Request Transmission", 1026, 642, 160, 26);
    connect(BTN_ReqAllArrayScopeAddress, &QPushButton::clicked, this,
            [this] { BTN_ReqAllArrayScopeAddressClick(); });
}

void TFRM_CommandTerminal::BuildDynamicByte() {
    auto* group = new QGroupBox("Dynamic Byte", this);
    group->setObjectName("GRPBOX_DynByte");
    group->setGeometry(8, 686, 600, 126);
    CBX_DynByteAddressSelector = new QComboBox(group);
    CBX_DynByteAddressSelector->setObjectName("CBX_DynByteAddressSelector");
    CBX_DynByteAddressSelector->setGeometry(8, 20, 280, 24);
    // The selector must be made editable first: lineEdit() gives null for a combo box that is not,
    // and the placeholder is set through it. It also lets the user type a name.
    CBX_DynByteAddressSelector->setEditable(true);
    CBX_DynByteAddressSelector->setInsertPolicy(QComboBox::InsertAlphabetically);
    CBX_DynByteAddressSelector->lineEdit()->setPlaceholderText(" Select the Dynamic Byte Address...");
    // This signal comes only when the user picks an entry, not when the program changes the
    // selection, so filling the list sends no request.
    connect(CBX_DynByteAddressSelector, &QComboBox::activated, this,
            [this](int) { CBX_DynByteAddressSelectorClick(); });
    BTN_ReSelectDynByteAddress = MakeButton(group, "BTN_ReSelectDynByteAddress", "REQ", 294, 19, 60, 26);
    BTN_CmdTermForceListeningAtDynByteAddress =
        MakeButton(group, "BTN_CmdTermForceListeningAtDynByteAddress", "LISTEN", 358, 19, 70, 26);
    connect(BTN_ReSelectDynByteAddress, &QPushButton::clicked, this,
            [this] { BTN_ReSelectDynByteAddressClick(); });
    connect(BTN_CmdTermForceListeningAtDynByteAddress, &QPushButton::clicked, this,
            [this] { BTN_CmdTermForceListeningAtDynByteAddressClick(); });
    LBL_CmdTermDynAddressRefresh_L =
        MakeLabel(group, "LBL_CmdTermDynAddressRefresh_L", "-", 434, 20, 16, 24, Qt::AlignCenter);
    LBL_CmdTermDynAddressRefresh_R =
        MakeLabel(group, "LBL_CmdTermDynAddressRefresh_R", "-", 452, 20, 16, 24, Qt::AlignCenter);
    LBL_CmdTermDynAddressRefresh_L->setFrameShape(QFrame::Box);
    LBL_CmdTermDynAddressRefresh_R->setFrameShape(QFrame::Box);
    LBL_CmdTermDynAddressRefresh_L->installEventFilter(this);
    LBL_CmdTermDynAddressRefresh_R->installEventFilter(this);

    const char* const names[] = {"LBL_DynByteValue",   "LBL_DynByteValDecimal",  "LBL_DynByteValHex",
                                 "LBL_DynByteAddress", "LBL_DynByteAddrDecimal", "LBL_DynByteAddrHex"};
    for (int i = 0; i < 6; ++i)
        MakeLabel(group, names[i], "", 8 + (i % 3) * 96, 52 + (i / 3) * 20, 92, 18)
            ->setFrameShape(QFrame::Panel);
    MakeLabel(group, "LBL_DynByteVariableName", "", 8, 96, 284, 18)->setFrameShape(QFrame::Panel);
    auto* bits = new QGroupBox("Single Bits", group);
    bits->setObjectName("GRPBOX_DynByteSingleBits");
    bits->setGeometry(300, 50, 292, 64);
    for (int bit = 0; bit < 8; ++bit)
        MakeLabel(bits, "LBL_DynByteSingleBit_" + QString::number(bit), QString::number(bit), 8 + bit * 35,
                  22, 30, 30, Qt::AlignCenter)
            ->setFrameShape(QFrame::Box);
}

// Runs every 100 ms while the window is visible. The scope slots are filled first, because their
// graphs read those fields and would otherwise draw the values of the tick before.
void TFRM_CommandTerminal::RedrawBars() {
    for (ARRAY_SCOPE_SLOT& slot : GLBL_ArrayScopeSlots)
        RefreshScopeSlotValues(slot);
    for (size_t i = 0; i < GLBL_CmdTermDiagBars.size(); ++i) {
        TTImgBarGraphManager* bar = GLBL_CmdTermDiagBars[i];
        if (!bar || !bar->image) continue;
        bar->Update();
        // The label holds a copy of the image, so each redraw has to hand over a new one.
        IMG_BG_CmdTermDiag[i]->setPixmap(QPixmap::fromImage(*bar->image));
    }
    for (size_t i = 0; i < GLBL_ArrayScopeBars.size(); ++i) {
        TTImgBarGraphManager* bar = GLBL_ArrayScopeBars[i];
        if (!bar || !bar->image) continue;
        bar->Update();
        IMG_CmdTermArrayScopeIntGraph[i]->setPixmap(QPixmap::fromImage(*bar->image));
    }
}

// --- command line and buttons

int TFRM_CommandTerminal::TBX_CommandLineEntryKeyPress(int key) {
    if (key != '\r') return 0;
    const std::string line = TBX_CommandLineEntry->text().toStdString();
    if (line.empty()) return 1;
    int command = 0;
    std::array<int, 6> data{};
    const int kind = ParseCmdText(line.c_str(), &command, &data);
    if (kind == 1) {
        SendGuardPacket();
        DelayMs(100);
    }
    if (kind == 0 || kind == 1)
        SendCmdPacket(command, data[0], data[1], data[2], data[3], data[4], data[5], K_SEND_AWAIT_REPLY);
    else
        ParseNamedEEPROMCmd(line.c_str());
    // The history takes its copy before the entry is emptied. A line with a typing mistake is kept
    // as well and can be recalled and corrected.
    CmdTermHistory(K_CMDTERM_HISTORY_STORE, line.c_str());
    TBX_CommandLineEntry->clear();
    return 1;
}

int TFRM_CommandTerminal::TBX_CommandLineEntryKeyDown(int virtualKey) {
    // Page Down steps forward through the history and Page Up back. The result 1 tells eventFilter
    // to keep the key from the entry.
    if (virtualKey == VK_NEXT) return CmdTermHistory(K_CMDTERM_HISTORY_NEXT, nullptr);
    if (virtualKey == VK_PRIOR) return CmdTermHistory(K_CMDTERM_HISTORY_PREV, nullptr);
    return 0;
}

void TFRM_CommandTerminal::CBX_HC9S12_EEPROM_AddressSelectorClick() {
    const std::string name = CBX_HC9S12_EEPROM_AddressSelector->currentText().toStdString();
    const int index = FindEEPROMVarByName(name.c_str());
    if (index < 0) return;
    // The name table starts at EEPROM address 1024, so entry 5 is address 1029. The current value
    // is requested, and the command line gets the matching write command, here
    // WriteByteTo9S12EEPROM x405 for a byte; the user still has to add the value and press Enter.
    const int address = index + 1024;
    CmdRequest9S12EEPROMVar(address);
    // The size code is the number of bytes less one: 0, 1 and 3 stand for one, two and four bytes.
    // An unknown size is treated as a byte. Any other code leaves the command line as it is,
    // though the value has been requested by then.
    int size = GetEEPROMVarSizeCode(index);
    if (size < 0) size = 0;
    const char* format = size == 0   ? "WriteByteTo9S12EEPROM x%X "
                         : size == 1 ? "WriteWordTo9S12EEPROM x%X "
                         : size == 3 ? "WriteLongWordTo9S12EEPROM x%X "
                                     : nullptr;
    if (!format) return;
    TBX_CommandLineEntry->setText(QString::asprintf(format, address));
}

void TFRM_CommandTerminal::BTN_ResetTargetMicrocontrollerClick() {
    SendGuardPacket();
    ResetController();
}

void TFRM_CommandTerminal::ReinitEEPROMButtonClick() {
    // Builds the same text a user could type, so that one parser decides the packet: the letter Y
    // and the five letters of the word fill the six data bytes. If it does not parse as kind 1,
    // nothing is sent.
    std::string line = "/8 'Y'";
    for (char c : K_REINIT_EEPROM_WORD)
        line += std::string(" '") + c + "'";
    int command = 0;
    std::array<int, 6> data{};
    if (ParseCmdText(line.c_str(), &command, &data) != 1) return;
    SendGuardPacket();
    SendCmdPacket(command, data[0], data[1], data[2], data[3], data[4], data[5], K_SEND_AWAIT_REPLY);
}

void TFRM_CommandTerminal::SetUpAdvManuvoButtonClick() {
    TAdvancedManuvoSetUpForm* form = EnsureAdvancedManuvoSetUpForm();
    form->show();
    // The form may already be open behind other windows, where show alone has no effect; raise
    // brings it to the front.
    form->raise();
}

void TFRM_CommandTerminal::BTN_JumpToNewFormClick() {
    EnsureDiskFileOps()->show();
}

void TFRM_CommandTerminal::BTN_ShowOrHideInternalDiagScreenClick() {
    TFRM_InternalDiagnostics* form = EnsureInternalDiagnostics();
    // One button both opens and closes the window. Hiding keeps the form and its contents for the
    // next time.
    form->setVisible(!form->isVisible());
}

void TFRM_CommandTerminal::BTN_JumpToElbowUIClick() {
    SwitchWizardPage(FindTopLevelWindow("FRM_CfgWizPg0100"), FindTopLevelWindow("FRM_MainScreen"));
    RunCfgWizardNavigator(-33000, K_ELBOW_CONTROLLER, -33000);
}

void TFRM_CommandTerminal::BTN_TurnTactra_ONClick() {
    TBX_CommandLineEntry->setFocus();
}

void TFRM_CommandTerminal::BTN_TurnTactra_OFFClick() {
    BTN_TurnTactra_ONClick();
}

// Escape asks the whole program to stop by setting a flag. The result 1 makes the callers consume
// the key. There are two of them: eventFilter for keys typed in a control and event for keys that
// reach the window itself.
int TFRM_CommandTerminal::FormKeyDown(int virtualKey) {
    if (virtualKey != VK_ESCAPE) return 0;
    GLBL_ExitRequested = 1;
    return 1;
}

void TFRM_CommandTerminal::FormActivate() {
    STRGRD_ArrayScope->clearSelection();
}

// --- diagnostic slots and files

void TFRM_CommandTerminal::BTN_RequestAllClick() {
    // Acts as if Enter were pressed in each entry in turn, so a blank entry unbinds its slot. The
    // waits add up: a slot with a valid address takes at least 300 ms, and sixteen of them hold
    // the user interface for about five seconds.
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot)
        CmdTermDiagEntered(slot, '\r');
}

// Runs the file dialog with the last folder and file name filled in and returns the chosen path,
// or an empty text when the user cancels. The filter starts at text files only if the last file
// was one.
std::string TFRM_CommandTerminal::AskPktDataGroupFile(bool save) {
    FILE_DIALOG_REQUEST request;
    request.save = save;
    request.folder = GLBL_AppEnvMgr.LoadActiveAuxFilesFolder();
    request.fileName = GLBL_AppEnvMgr.LoadSelectedAuxFileName();
    request.filter = K_PDG_FILTER;
    request.filterIndex = SameIgnoringCase(ExtensionOf(request.fileName), ".txt") ? 2 : 1;
    // The extension goes on before the dialog asks about replacing a file, so it asks about this one.
    request.completeName = [](const std::string& path, int filterIndex) {
        // The length includes the dot, so three letters are needed for an extension to count. The
        // name group.v2 has only .v2 and becomes group.v2.pdg, or group.v2.txt with the text
        // filter.
        if (ExtensionOf(path).size() >= 4) return path;
        return path + (filterIndex == 2 ? ".txt" : ".pdg");
    };
    if (RunFileDialog(request) != 1) return {};
    return request.fileName;
}

void TFRM_CommandTerminal::MNU_CmdTermFileOpenPktDataGrpClick() {
    const std::string path = AskPktDataGroupFile(false);
    // Folder and file name are remembered only after the file was read into the entries, so a
    // failed load does not change which file Save writes to.
    if (!path.empty() && LoadPktDataGroupFile(path.c_str()) == 1) {
        GLBL_AppEnvMgr.SetActiveAuxFilesFolderFromPath(path.c_str());
        GLBL_AppEnvMgr.SaveSelectedAuxFileName(path.c_str());
    }
    // A file dialog can change the working folder. The grid dumps of the diagnostics window use
    // bare file names and depend on it, so it is set back even after a cancelled dialog.
    GLBL_AppEnvMgr.ChangeToProgramFolder();
}

void TFRM_CommandTerminal::MNU_CmdTermFileSavePktDataGrpAsClick() {
    const std::string path = AskPktDataGroupFile(true);
    if (!path.empty()) {
        // The chosen file becomes the one that plain Save uses, but only if the write succeeded.
        if (SavePktDataGroupFile(path.c_str()) == 1) {
            GLBL_AppEnvMgr.SetActiveAuxFilesFolderFromPath(path.c_str());
            GLBL_AppEnvMgr.SaveSelectedAuxFileName(path.c_str());
        } else {
            AppMessageBox("Cannot write packet data group to file", "File Access Error...", MB_OK);
        }
    }
    GLBL_AppEnvMgr.ChangeToProgramFolder();
}

void TFRM_CommandTerminal::MNU_CmdTermFileSavePktDataGrpClick() {
    // Plain Save writes to the remembered file without asking. With none remembered it turns into
    // Save As, which sets the working folder back itself, hence the early return.
    const std::string path = GLBL_AppEnvMgr.BuildSelectedAuxFilePath();
    if (path.empty()) {
        MNU_CmdTermFileSavePktDataGrpAsClick();
        return;
    }
    // A group that could not be written must not look saved.
    if (SavePktDataGroupFile(path.c_str()) != 1)
        AppMessageBox("Cannot write packet data group to file", "File Access Error...", MB_OK);
    GLBL_AppEnvMgr.ChangeToProgramFolder();
}

// --- array scope and dynamic byte

void TFRM_CommandTerminal::BTN_ReqAllArrayScopeAddressClick() {
    RequestArrayScope(K_ARRAY_SCOPE_ALL, 0, 2);
}

int TFRM_CommandTerminal::TBX_CmdTermArrayScopeVarNameKeyPress(int slot, int key) {
    if (key != '\r' || slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return 0;
    const std::string name = TBX_CmdTermArrayScopeVarName[size_t(slot)]->text().toStdString();
    const int address = FindNodeVarByName(name.c_str());
    // A known name is turned into its address in hexadecimal, 616 into 268, and passed through the
    // same routine as a typed address. An unknown name leaves the row as it was. Enter counts as
    // handled either way.
    if (address >= 0) {
        QLineEdit* entry = TBX_CmdTermArrayScopeAddr[size_t(slot)];
        entry->setText(QString::asprintf("%X", address));
        ArrayScopeAddrEntered(slot, '\r', entry->text().toLatin1().constData());
    }
    return 1;
}

void TFRM_CommandTerminal::BTN_SetSrcAddressClick(int slot) {
    if (slot < 0 || slot >= K_ARRAY_SCOPE_SLOTS) return;
    QLineEdit* entry = TBX_CmdTermArrayScopeVarName[size_t(slot)];
    // Copies the name last picked in the dynamic byte selector into the row and treats it as
    // typed, so one lookup serves both ways of filling a row.
    entry->setText(QString::fromStdString(gDynVarName));
    entry->repaint();
    TBX_CmdTermArrayScopeVarNameKeyPress(slot, '\r');
}

void TFRM_CommandTerminal::LBL_CmdTermArrayScopeAddrClick(int slot, bool high) {
    // The left label asks for the byte at the row's address and the right one, with high true, for
    // the byte after it. Each request is for a single register.
    RequestArrayScope(slot, high ? 1 : 0, 1);
}

void TFRM_CommandTerminal::CBX_DynByteAddressSelectorClick() {
    // The name is kept before the lookup, so the buttons that use it later see the latest choice
    // even if no variable has that name.
    gDynVarName = CBX_DynByteAddressSelector->currentText().toStdString();
    const int address = FindNodeVarByName(gDynVarName.c_str());
    if (address < 0) return;
    // The size code is one less than the number of bytes, so code 1 asks for two registers. An
    // address beyond the name table counts as code 0, a single byte.
    const int size = size_t(address) < NODE_VAR_NAMES.size() ? NODE_VAR_NAMES[size_t(address)].sizeCode : 0;
    CmdRequestRegisters(address, size + 1);
}

void TFRM_CommandTerminal::BTN_ReSelectDynByteAddressClick() {
    // Uses the text now in the selector, which may have been typed without being picked, and asks
    // for one byte whatever the variable's size. The remembered name does not change.
    const std::string name = CBX_DynByteAddressSelector->currentText().toStdString();
    const int address = FindNodeVarByName(name.c_str());
    if (address >= 0) CmdRequestRegisters(address, 1);
}

void TFRM_CommandTerminal::BTN_CmdTermForceListeningAtDynByteAddressClick() {
    // Works from the remembered name, not from the text now in the selector. The address then goes
    // into two words of the mirror.
    const int address = FindNodeVarByName(gDynVarName.c_str());
    if (address < 0) return;
    SetMirrorWord(616, address);
    SetMirrorWord(600, address);
}

// --- window events

bool TFRM_CommandTerminal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int virtualKey = VirtualKeyFromKeyEvent(key);
        // Escape is tested before anything else, so no control can swallow it.
        if (FormKeyDown(virtualKey)) return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == TBX_CommandLineEntry) {
            if (TBX_CommandLineEntryKeyDown(virtualKey)) return true;
            // The handler returns 1 for every Enter, even on a blank line, so the entry itself
            // does not see that key.
            if (enter) return TBX_CommandLineEntryKeyPress('\r') == 1;
        }
        // All other keys go on to their control; without this, typing would not work. From here on
        // only Enter is left, and it is matched to the entry it was pressed in.
        if (!enter) return QWidget::eventFilter(watched, event);
        for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot)
            if (watched == TBX_BG_CmdTermDiag[size_t(slot)]) {
                CmdTermDiagEntered(slot, '\r');
                return true;
            }
        for (int slot = 0; slot < K_ARRAY_SCOPE_SLOTS; ++slot) {
            if (watched == TBX_CmdTermArrayScopeAddr[size_t(slot)]) {
                // The temporary byte array behind this pointer lives until the call returns, which
                // is long enough because the routine copies what it shows.
                ArrayScopeAddrEntered(slot, '\r',
                                      TBX_CmdTermArrayScopeAddr[size_t(slot)]->text().toLatin1().constData());
                return true;
            }
            if (watched == TBX_CmdTermArrayScopeVarName[size_t(slot)]) {
                TBX_CmdTermArrayScopeVarNameKeyPress(slot, '\r');
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Slot 0's low-byte handler also serves the dynamic byte's two refresh labels.
        if (watched == LBL_CmdTermDynAddressRefresh_L || watched == LBL_CmdTermDynAddressRefresh_R) {
            LBL_CmdTermArrayScopeAddrClick(0, false);
            return true;
        }
        for (int slot = 0; slot < K_ARRAY_SCOPE_SLOTS; ++slot) {
            if (watched == LBL_CmdTermArrayScopeAddrL[size_t(slot)]) {
                LBL_CmdTermArrayScopeAddrClick(slot, false);
                return true;
            }
            if (watched == LBL_CmdTermArrayScopeAddrR[size_t(slot)]) {
                LBL_CmdTermArrayScopeAddrClick(slot, true);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFRM_CommandTerminal::closeEvent(QCloseEvent* event) {
    // The terminal lives for the whole run: closing it only hides it.
    event->ignore();
    // Hiding leads to hideEvent, which stops the redraw timer; the entries and bound slots stay
    // for the next showing.
    hide();
}

bool TFRM_CommandTerminal::event(QEvent* event) {
    // The grid's selection is cleared each time the window becomes active, and the event still
    // goes on to QWidget below.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    if (event->type() == QEvent::KeyPress &&
        FormKeyDown(VirtualKeyFromKeyEvent(static_cast<QKeyEvent*>(event))))
        return true;
    return QWidget::event(event);
}

void TFRM_CommandTerminal::showEvent(QShowEvent* event) {
    // Redrawing is tied to visibility, so a hidden terminal costs no time. Starting a timer that
    // already runs only restarts its interval.
    barTimer_->start();
    QWidget::showEvent(event);
}

void TFRM_CommandTerminal::hideEvent(QHideEvent* event) {
    barTimer_->stop();
    QWidget::hideEvent(event);
}
