#include "link/CSRC_FullSettings.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_SimCalls.h"
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_ProfileIni.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_TextFilePack.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

FSGF_CALLS GLBL_FsgfCalls = {nullptr};

namespace {

constexpr int K_READER_LINE_CHARS = 69;
constexpr int K_TABLE_VALUE_CHARS = 80;
constexpr int K_IDENT_TRIES = 15;
constexpr int K_READBACK_TRIES = 60;
constexpr int K_RECALL_TRIES = 50;
constexpr int K_STORE_TRIES = 30;
constexpr int K_REG_MODE = 131;
constexpr int K_REG_EXT_ADDR_CHECK = 163;
constexpr int K_REG_EXT_CELL = 164;
constexpr int K_REG_LAYOUT = 1023;

// Letters compared by their upper case. Every line of a settings file is searched this way, so neither text
// is copied. What is looked for is ASCII, so only ASCII letters need folding, and the C library's
// locale-bound call per character is spared.
bool SameLetter(char a, char b) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(a) == upper(b);
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

// Where `what` first appears in text; npos when nowhere. Every line of a settings file is searched for the
// marks, which begin with a character that is no letter: the places where that character stands are
// found by the C library's search, and only there is the rest compared.
size_t FindNoCase(std::string_view text, const char* what) {
    const std::string_view needle(what);
    if (needle.empty()) return 0;
    const char lead = needle.front();
    const bool foldsLead = (lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z');
    if (foldsLead) {
        const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), SameLetter);
        return it == text.end() ? std::string_view::npos : size_t(it - text.begin());
    }
    for (size_t at = 0; at + needle.size() <= text.size();) {
        const void* found = std::memchr(text.data() + at, lead, text.size() - needle.size() - at + 1);
        if (!found) break;
        at = size_t(static_cast<const char*>(found) - text.data());
        if (SameNoCase(text.substr(at + 1, needle.size() - 1), needle.substr(1))) return at;
        ++at;
    }
    return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, const char* what) {
    return FindNoCase(text, what) != std::string::npos;
}

std::string_view TrimmedView(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Trim(std::string_view s) {
    return std::string(TrimmedView(s));
}

// Exactly four hexadecimal digits.
bool ParseHex4(std::string_view s, int* out) {
    if (s.size() != 4) return false;
    int v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *out = v;
    return true;
}

std::string Hex3(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%03X", v);
    return text;
}

bool IsFresh(int address) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return false;
    return (RegFreshBits[address >> 4] >> (address & 15)) & 1;
}

// ---- the step frame that every stepper shares ----

struct FRAME {
    int32_t pace = -1; // ms; the step acts once it is negative
    int wait = 0;      // steps
    int tries = 0;
    int limit = 0;
    uint32_t last = 0;
};

void FrameReset(FRAME& f, int limit) {
    f = FRAME{};
    f.limit = limit;
    f.last = GetMsTickCount();
}

// Services the link and the pacing: false while the countdown runs.
bool FramePace(FRAME& f) {
    // The simulated controller streams only when it is asked to, as a real one does by itself.
    SimStep();
    ReceivePump();
    const uint32_t now = GetMsTickCount();
    f.pace -= int32_t(MsElapsed(f.last, now));
    f.last = now;
    if (f.pace >= 0) return false;
    if (f.wait > 0) --f.wait;
    return true;
}

// Counts a try on a step where no wait runs; true when there were more than the limit.
bool FrameTooManyTries(FRAME& f) {
    if (f.wait == 0) ++f.tries;
    return f.tries > f.limit;
}

// One register read, or read and compare, or write and read back, with the request, the wait and the
// repeats.
struct TXN {
    enum { WRITE, REQUEST, CLEAR, CHECK } phase = REQUEST;
    int address = 0;
    int expected = -1; // -1: whatever the register holds is the answer
    bool write = false;
    // The fresh bit is cleared only once the request's pacing has passed: a register the controller
    // already streams keeps arriving meanwhile in frames composed before the command that changed it.
    bool clearAfterPace = false;
    int value = 0;
};

enum TXN_RESULT { TXN_BUSY, TXN_DONE, TXN_DIFFERS };

TXN ReadTxn(int address) {
    TXN t;
    t.address = address;
    return t;
}

// A read whose answer must be `expected`; a different one is the caller's to handle.
TXN CheckTxn(int address, int expected) {
    TXN t = ReadTxn(address);
    t.expected = expected & 0xFF;
    return t;
}

// A write that is repeated until the register reads back what was written.
TXN WriteTxn(int address, int value) {
    TXN t = CheckTxn(address, value);
    t.phase = TXN::WRITE;
    t.write = true;
    return t;
}

// Only an answer that is what was asked for resets the tries: a controller that answers, but with the
// wrong value, must still use them up.
TXN_RESULT TxnStep(FRAME& f, TXN& t) {
    switch (t.phase) {
        case TXN::WRITE:
            CmdWriteRegByte(t.address, t.expected);
            f.pace = K_FS_PACE_REQUEST;
            t.phase = TXN::REQUEST;
            return TXN_BUSY;
        case TXN::REQUEST:
            if (!t.clearAfterPace) ClearFreshBits(t.address, 1);
            CmdRequestRegisters(t.address, 1);
            f.pace = K_FS_PACE_REQUEST;
            if (t.clearAfterPace) {
                t.phase = TXN::CLEAR;
                return TXN_BUSY;
            }
            f.wait = K_FS_WAIT_STEPS;
            t.phase = TXN::CHECK;
            return TXN_BUSY;
        case TXN::CLEAR:
            ClearFreshBits(t.address, 1);
            f.wait = K_FS_WAIT_STEPS;
            f.pace = 1;
            t.phase = TXN::CHECK;
            return TXN_BUSY;
        case TXN::CHECK:
            if (IsFresh(t.address)) {
                // The answer is in: the wait is over, and the steps that act again count as tries.
                f.wait = 0;
                t.value = RegisterMirror[t.address];
                if (t.expected >= 0 && t.value != t.expected) {
                    t.phase = t.write ? TXN::WRITE : TXN::REQUEST;
                    return t.write ? TXN_BUSY : TXN_DIFFERS;
                }
                f.tries = 0;
                return TXN_DONE;
            }
            if (f.wait > 0) {
                f.pace = 1;
                return TXN_BUSY;
            }
            t.phase = TXN::REQUEST;
            return TXN_BUSY;
    }
    return TXN_BUSY;
}

bool TxnDone(FRAME& f, TXN& t) {
    return TxnStep(f, t) == TXN_DONE;
}

// ---- what the two sub-steppers (identification, read-back of one external cell) share ----

struct STEPPER {
    bool running = false;
    int phase = 0;
    FRAME f;
    TXN txn;
};

void StepperStart(STEPPER& s, int tries) {
    s.running = true;
    s.phase = 0;
    FrameReset(s.f, tries);
}

// The operations a sub-stepper takes besides its start, and the checks before its own phases: false with
// the call's result in *result, or true when the phase of this step is to run.
bool StepperPhaseDue(STEPPER& s, int op, int* result) {
    switch (op) {
        case K_FSOP_STOP:
            s.running = false;
            *result = K_FSOP_ADVANCE;
            return false;
        case K_FSJOB_STEP:
            break;
        default:
            *result = K_FSOP_STOP;
            return false;
    }
    *result = K_FSOP_STOP;
    if (!s.running) return false;
    *result = K_FSOP_BUSY;
    if (!FramePace(s.f)) return false;
    if (FrameTooManyTries(s.f)) {
        s.running = false;
        *result = K_FSOP_STOP;
        return false;
    }
    return true;
}

// ---- switching the link to one controller ----

int FamilyOfKind(int kind) {
    if (kind == K_VANTOR_ARM_CONTROLLER || kind == K_ELBOW_CONTROLLER) return kind;
    return K_HAND_WRIST_CONTROLLER;
}

int KindOfController(int controller) {
    if (controller == K_ELBOW_CONTROLLER) return K_ELBOW_CONTROLLER;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return K_VANTOR_ARM_CONTROLLER;
    return K_HAND_WRIST_CONTROLLER;
}

void MakeControllerActive(int controller) {
    GLBL_ActiveController = controller;
    SelectFamilyBytes(FamilyOfKind(KindOfController(controller)));
}

struct LINK_SWITCH {
    int phase = 0;
    int kind = K_HAND_WRIST_CONTROLLER;
};

// true once register 91 proves that the chosen controller's stream flows.
bool LinkSwitchStep(FRAME& f, LINK_SWITCH& s) {
    switch (s.phase) {
        case 0:
            if (s.kind == K_VANTOR_ARM_CONTROLLER) {
                GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
                CmdUnmuteController(K_VANTOR_ARM_CONTROLLER);
            } else if (s.kind == K_ELBOW_CONTROLLER) {
                GLBL_ActiveController = K_ELBOW_CONTROLLER;
                CmdMuteController(K_HAND_WRIST_CONTROLLER);
            } else {
                GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
                CmdMuteController(K_ELBOW_CONTROLLER);
            }
            SelectFamilyBytes(FamilyOfKind(s.kind));
            f.pace = K_FS_PACE_SWITCH;
            s.phase = 1;
            return false;
        case 1:
            SelectReplyStream(0, K_NO_VALUE);
            f.pace = K_FS_PACE_STREAM;
            s.phase = 2;
            return false;
        case 2:
            CmdUnmuteController(FamilyOfKind(s.kind));
            f.pace = K_FS_PACE_STREAM;
            s.phase = 3;
            return false;
        case 3:
            ClearFreshBits(K_STREAM_PROOF_REG, 1);
            f.pace = K_FS_PACE_REQUEST;
            f.wait = K_FS_WAIT_STEPS;
            s.phase = 4;
            return false;
        default:
            if (IsFresh(K_STREAM_PROOF_REG)) {
                f.tries = 0;
                f.wait = 0;
                return true;
            }
            if (f.wait > 0) {
                f.pace = 1;
                return false;
            }
            s.phase = 1;
            return false;
    }
}

// ---- the writer: the file is built in memory and put in place whole when it is complete ----

struct WRITER {
    bool open = false;
    std::string path;
    std::string bytes;
    int group = 0;
};
WRITER gWriter;

// ---- the reader ----

// The file's bytes, and its lines as views into them: a file is read line by line once per recall, and
// copies of its lines would cost more than reading them.
struct READER {
    bool open = false;
    std::string bytes;
    std::vector<std::string_view> lines;
    size_t position = 0;
};
READER gReader;

// Lines without their ends (LF or CR LF); a line longer than the reader takes comes in pieces.
std::vector<std::string_view> SplitReaderLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t breaks = 0;
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
        ++breaks;
    lines.reserve(breaks + 1);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const size_t stop = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        if (stop == start) lines.emplace_back();
        for (size_t i = start; i < stop; i += K_READER_LINE_CHARS)
            lines.push_back(bytes.substr(i, std::min<size_t>(K_READER_LINE_CHARS, stop - i)));
        start = end + 1;
    }
    return lines;
}

void SyntaxError(const char* code) {
    const std::string caption = std::string(code) + " Syntax Error...";
    AppMessageBox("Cannot read file entry!", caption.c_str(), MB_OK);
}

// ---- address lists ----

struct ADDR_LISTS {
    bool loaded = false;
    std::vector<int> list[2];
    size_t cursor[2] = {0, 0};
};
ADDR_LISTS gWriteEnabled;
ADDR_LISTS gReadBack;

VX_DIVA_DEV_CAPS gFsgfCaps;

// An item value: up to four hexadecimal digits behind "0x", "x" or "$".
bool ParseTableAddress(const std::string& text, int* out) {
    std::string digits;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        digits = text.substr(2);
    else if (text.size() > 1 && (text[0] == 'x' || text[0] == 'X' || text[0] == '$'))
        digits = text.substr(1);
    else
        return false;
    if (digits.empty() || digits.size() > 4) return false;
    int v = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *out = v;
    return true;
}

std::string TableValue(const char* section, const char* key, const char* defaultValue,
                       const std::string& file) {
    char buffer[K_TABLE_VALUE_CHARS + 1] = {};
    GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer, file.c_str());
    const std::string_view value = buffer;
    return Trim(value.substr(0, value.find('!')));
}

// A missing file or section is no table at all, unlike a section without its limit key, which lists
// nothing.
bool TableHasSection(const std::string& file, const char* section) {
    // Room for the names of a real table at first; a list that fills the room may have been cut short,
    // so it is read again into twice the room.
    char first[4096];
    char* names = first;
    std::unique_ptr<char[]> more;
    uint32_t room = sizeof first;
    uint32_t n = 0;
    for (;;) {
        n = GetPrivateProfileString(nullptr, nullptr, "", names, room, file.c_str());
        if (n + 2 < room || room >= (1u << 30)) break;
        room *= 2;
        more = std::make_unique_for_overwrite<char[]>(room);
        names = more.get();
    }
    for (size_t i = 0; i < n && names[i] != '\0';) {
        const std::string_view name = &names[i];
        if (SameNoCase(name, section)) return true;
        i += name.size() + 1;
    }
    return false;
}

// Loads one list: 1; -2 when the limit does not parse; -3 when an internal entry lies outside the
// controller's internal EEPROM (the user is told which); -4 when the file or the section is missing.
int LoadAddrList(const char* section, const char* prefix, bool internal, std::vector<int>* out) {
    out->clear();
    const std::string& file = gFsgfCaps.FFS_AddressesFileID;
    if (file.empty() || !TableHasSection(file, section)) return -4;
    const std::string limitKey = std::string(prefix) + "KEY_SEARCH_LIMIT";
    const std::string limitText = TableValue(section, limitKey.c_str(), "0", file);
    char* end = nullptr;
    const long limit = std::strtol(limitText.c_str(), &end, 10);
    if (limitText.empty() || *end != '\0' || limit < -32767 || limit > 32767) return -2;
    out->reserve(size_t(std::max(0L, limit)));
    for (int i = 0; i < limit; ++i) {
        char key[K_TABLE_VALUE_CHARS + 1];
        FsgfAddrKey(key, sizeof key, prefix, i);
        const std::string value = TableValue(section, key, "?", file);
        int address = 0;
        if (!ParseTableAddress(value, &address)) continue;
        // The write command reaches only these cells: an entry beyond them could never be programmed.
        if (internal && (address < K_INT_EEPROM_ADDR_FIRST || address > K_INT_EEPROM_ADDR_LAST)) {
            char range[40];
            std::snprintf(range, sizeof range, "0x%04X to 0x%04X", K_INT_EEPROM_ADDR_FIRST,
                          K_INT_EEPROM_ADDR_LAST);
            const std::string text = "The address table \"" + file + "\" lists " + key + "=" + value +
                                     " in [" + section + "], outside the internal EEPROM (" + range +
                                     "). The table is not used.";
            AppMessageBox(text.c_str(), "Address Table Error...", MB_OK | MB_ICONERROR);
            out->clear();
            return -3;
        }
        out->push_back(address);
    }
    return 1;
}

// Both lists of a table, the internal one first; nothing is kept when either cannot be loaded.
bool LoadAddrLists(ADDR_LISTS& l, const char* internalSection, const char* internalPrefix,
                   const char* externalSection, const char* externalPrefix) {
    l = ADDR_LISTS{};
    if (LoadAddrList(internalSection, internalPrefix, true, &l.list[0]) != 1 ||
        LoadAddrList(externalSection, externalPrefix, false, &l.list[1]) != 1) {
        l = ADDR_LISTS{};
        return false;
    }
    l.loaded = true;
    return true;
}

void SetStatus(BUTTON* button, const std::string& text) {
    if (button && GLBL_FsgfCalls.SetButtonText) GLBL_FsgfCalls.SetButtonText(button, text.c_str());
}

// ---- identification ----

struct IDENT : STEPPER {
    int kind = K_HAND_WRIST_CONTROLLER;
    LINK_SWITCH link;
    int firstName = 0;
    int nameIndex = 0;
    int letterAddress = 0;
    int layoutBits = 0;
    std::string id;
    std::string* out = nullptr;
    int* reg131 = nullptr;
};
IDENT gIdent;

// ---- read-back of one external EEPROM cell ----

struct READBACK : STEPPER {
    int address = 0;
};
READBACK gReadBackStep;

// ---- the two jobs ----

enum JOB_STATE {
    JS_IDENT_START,
    JS_IDENT,
    JS_SECTION,
    JS_MODE_OFF,
    JS_INT_NEXT,
    JS_INT_READ,
    JS_EXT_NEXT,
    JS_EXT_READ,
    JS_MODE_RESTORE,
    JS_SWITCH_BACK,
    JS_NEXT_ENTRY,
    JS_GUARD,
    JS_INT_WRITE,
    JS_INT_CHECK,
    JS_EXT_WRITE,
    JS_EXT_CHECK,
    JS_RESET_1,
    JS_GUARD_2,
    JS_RESET_2,
    JS_AFTER_SECTION,
};

struct JOB {
    bool store = false;
    bool running = false;
    std::string fileName;
    BUTTON* buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    FRAME f;
    JOB_STATE state = JS_IDENT_START;
    TXN txn;
    LINK_SWITCH link;
    int firstKind = K_HAND_WRIST_CONTROLLER;
    int rememberedController = K_HAND_WRIST_CONTROLLER;
    int kind = K_HAND_WRIST_CONTROLLER;
    int section = 0;
    int sectionEnd = 0;
    std::string id;
    int saved131 = K_NO_VALUE;
    bool modeBitsOff = false; // register 131 was written without its mode bits
    int group = 0, address = 0, value = 0, mask = 0;
    int lastTries = 0; // the tries counted when the last run ended
};
JOB MakeJob(bool store) {
    JOB j;
    j.store = store;
    return j;
}
JOB gStore = MakeJob(true);
JOB gRecall = MakeJob(false);

void ShowAddressAndValue(JOB& j) {
    SetStatus(j.buttons[2], Hex3(j.address));
    SetStatus(j.buttons[3], Hex3(j.value));
}

// Ends the job. A store that completed puts its file in place (false when that failed); any other end
// leaves the old file as it was. Register 131 gets its mode bits back whenever the job took them.
bool StopJob(JOB& j, bool completed) {
    bool placed = true;
    if (j.modeBitsOff && j.saved131 != K_NO_VALUE) CmdWriteRegByte(K_REG_MODE, j.saved131);
    if (j.store)
        placed = FsgfWriter(completed ? K_FSOP_DONE : K_FSOP_ABANDON) == 1 || !completed;
    else
        FsgfReader(K_FSOP_DONE);
    EEPROMReadBackAddrs(K_FSOP_FREE);
    EEPROMWriteEnabledAddrs(K_FSOP_FREE);
    GFSGF_GetFirmwareVersion(K_FSOP_STOP);
    EEPROMReadBackStepper(K_FSOP_STOP);
    const int code = j.store ? K_JOB_FULL_SETTINGS_STORE : K_JOB_FULL_SETTINGS_RECALL;
    if (j.running && GLBL_BackgroundJob == code) ReleaseBackgroundJob();
    j.running = false;
    j.state = JS_IDENT_START;
    for (BUTTON* b : j.buttons)
        SetStatus(b, "");
    j.saved131 = K_NO_VALUE;
    j.modeBitsOff = false;
    return placed;
}

int FailJob(JOB& j, const char* line1, const char* line2) {
    StopJob(j, false);
    SetStatus(j.buttons[0], line1);
    SetStatus(j.buttons[1], line2);
    return 0;
}

int StepperFailure(JOB& j) {
    j.lastTries = j.state == JS_IDENT ? gIdent.f.tries : gReadBackStep.f.tries;
    FailJob(j, j.store ? "Unable to read back all settings." : "Unable to program all settings!",
            j.store ? "Communications Problem!" : "Failure!");
    MakeControllerActive(j.store ? K_HAND_WRIST_CONTROLLER : j.rememberedController);
    ReestablishLink();
    return 0;
}

int TooManyTries(JOB& j) {
    j.lastTries = j.f.tries;
    return FailJob(j, j.store ? "Communications Error!" : "Unable to program all settings!",
                   j.store ? "Failure!" : "Communications problem!");
}

int WriteFailure(JOB& j) {
    return FailJob(j, "Unable to write the settings file!", "Failure!");
}

int FinishJob(JOB& j) {
    j.lastTries = j.f.tries;
    if (!StopJob(j, true)) {
        SetStatus(j.buttons[0], "Unable to write the settings file!");
        SetStatus(j.buttons[1], "Failure!");
        return 0;
    }
    SetStatus(j.buttons[0], j.store ? "Full Settings File completed!" : "All settings programmed!");
    SetStatus(j.buttons[1], j.store ? "Done." : "Process completed.");
    return 1;
}

void StartIdentification(JOB& j) {
    SetStatus(j.buttons[0], "Acquiring Firmware Version...");
    GFSGF_GetFirmwareVersion(K_FSOP_SET_KIND, j.kind);
    GFSGF_GetFirmwareVersion(K_FSOP_START, 0, &j.id, &j.saved131);
    j.state = JS_IDENT;
}

// Register 131 without its mode bits: the controller leaves its control mode while it is worked on.
void TakeModeBits(JOB& j) {
    j.txn = WriteTxn(K_REG_MODE, j.saved131 & 0xF0);
    j.modeBitsOff = true;
    j.state = JS_MODE_OFF;
}

void GiveModeBitsBack(JOB& j) {
    j.txn = WriteTxn(K_REG_MODE, j.saved131);
    j.state = JS_MODE_RESTORE;
}

int StartSwitchBack(JOB& j, int controller) {
    j.link = LINK_SWITCH{};
    j.link.kind = KindOfController(controller);
    j.state = JS_SWITCH_BACK;
    return 1;
}

// Whether this pass of a job stops before its own states: the job has ended, its frame is not due yet, or it
// has run out of tries (a sub-stepper, in identification or `subState`, counts its own). *result holds the
// pass's result then.
bool StepHeld(JOB& j, int subState, int* result) {
    if (!j.running) {
        *result = 0;
        return true;
    }
    if (!FramePace(j.f)) {
        *result = 1;
        return true;
    }
    const bool sub = j.state == JS_IDENT || j.state == subState;
    if (!sub && FrameTooManyTries(j.f)) {
        *result = TooManyTries(j);
        return true;
    }
    return false;
}

// Whether a sub-stepper whose step gave `stepResult` is still going on or has failed, with the pass's result
// in *result.
bool SubStepPending(JOB& j, int stepResult, int* result) {
    if (stepResult == K_FSOP_BUSY) {
        *result = 1;
        return true;
    }
    if (stepResult != K_FSOP_DONE) {
        *result = StepperFailure(j);
        return true;
    }
    return false;
}

// What the store and the recall do alike before their own states: the checks of StepHeld, the controller's
// identification, and the way back to the controller the user had. True when the pass ends here, with its
// result in *result; false when the job's own state is to run (in JS_IDENT: the identification is done, and
// the tries are counted afresh for what follows).
bool SharedJobStep(JOB& j, int subState, int* result) {
    if (StepHeld(j, subState, result)) return true;
    switch (j.state) {
        case JS_IDENT_START:
            StartIdentification(j);
            *result = 1;
            return true;
        case JS_IDENT:
            if (SubStepPending(j, GFSGF_GetFirmwareVersion(K_FSJOB_STEP), result)) return true;
            j.f.tries = 0;
            return false;
        case JS_SWITCH_BACK:
            *result = LinkSwitchStep(j.f, j.link) ? FinishJob(j) : 1;
            return true;
        default:
            return false;
    }
}

int StoreStep(JOB& j) {
    if (int r = 0; SharedJobStep(j, JS_EXT_READ, &r)) return r;
    switch (j.state) {
        case JS_IDENT:
            j.state = JS_SECTION;
            return 1;
        case JS_SECTION: {
            // The capability record now belongs to this controller; without its table the file is not
            // written at all.
            if (EEPROMReadBackAddrs(K_FSOP_START) != K_FSOP_ADVANCE)
                return FailJob(j, "Cannot read address table!", "Failure!");
            SetStatus(j.buttons[0], "Reading settings from");
            SetStatus(j.buttons[1], j.id);
            if (j.section == 0) {
                if (FsgfWriter(K_FSOP_START, 0, j.fileName.c_str()) != 1) return WriteFailure(j);
            } else if (FsgfWriter(K_FSOP_WRITE_LINE, 0, K_FSGF_GROUP_END) != 1 ||
                       FsgfWriter(K_FSOP_SET_GROUP, 0) != 1) {
                return WriteFailure(j);
            }
            const std::string title = j.id + K_FSGF_TITLE_MARK;
            if (FsgfWriter(K_FSOP_WRITE_LINE, 0, title.c_str()) != 1 ||
                FsgfWriter(K_FSOP_WRITE_LINE, 0, DateTimeStampText(nullptr, K_FSGF_DATE_MARK)) != 1)
                return WriteFailure(j);
            TakeModeBits(j);
            return 1;
        }
        case JS_MODE_OFF:
            if (!TxnDone(j.f, j.txn)) return 1;
            j.group = 0;
            j.state = JS_INT_NEXT;
            return 1;
        case JS_INT_NEXT: {
            const int r = EEPROMReadBackAddrs(K_FSOP_ADVANCE, 0, &j.address);
            if (r == K_FSOP_DONE) {
                j.group = 1;
                if (FsgfWriter(K_FSOP_SET_GROUP, 1) != 1) return WriteFailure(j);
                j.state = JS_EXT_NEXT;
            } else if (r == K_FSOP_ADVANCE) {
                // Taking the next address is no reason to let a tick pass before asking for it.
                j.txn = ReadTxn(j.address);
                j.state = JS_INT_READ;
                TxnStep(j.f, j.txn);
            } else {
                return StepperFailure(j);
            }
            return 1;
        }
        case JS_INT_READ:
            if (!TxnDone(j.f, j.txn)) return 1;
            j.value = j.txn.value;
            if (FsgfWriter(K_FSOP_WRITE_ENTRY, j.address, nullptr, j.value, 255) != 1) return WriteFailure(j);
            ShowAddressAndValue(j);
            j.state = JS_INT_NEXT;
            return 1;
        case JS_EXT_NEXT: {
            const int r = EEPROMReadBackAddrs(K_FSOP_ADVANCE, 1, &j.address);
            if (r == K_FSOP_DONE) {
                GiveModeBitsBack(j);
            } else if (r == K_FSOP_ADVANCE) {
                EEPROMReadBackStepper(K_FSOP_START, j.address);
                j.state = JS_EXT_READ;
            } else {
                return StepperFailure(j);
            }
            if (j.state != JS_EXT_READ) return 1;
            [[fallthrough]];
        }
        case JS_EXT_READ: {
            const int step = EEPROMReadBackStepper(K_FSJOB_STEP, j.address, &j.value);
            if (int r = 0; SubStepPending(j, step, &r)) return r;
            j.f.tries = 0;
            if (FsgfWriter(K_FSOP_WRITE_ENTRY, j.address, nullptr, j.value, 255) != 1) return WriteFailure(j);
            ShowAddressAndValue(j);
            j.state = JS_EXT_NEXT;
            return 1;
        }
        case JS_MODE_RESTORE:
            if (!TxnDone(j.f, j.txn)) return 1;
            j.modeBitsOff = false;
            if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 && j.section == 0) {
                j.section = 1;
                j.kind = K_ELBOW_CONTROLLER;
                j.state = JS_IDENT_START;
                return 1;
            }
            if (j.section == 0 || GLBL_ActiveController == K_HAND_WRIST_CONTROLLER) {
                if (FsgfWriter(K_FSOP_WRITE_LINE, 0, K_FSGF_GROUP_END) != 1) return WriteFailure(j);
                return FinishJob(j);
            }
            // The stop writes the end of the file directly behind the elbow section.
            return StartSwitchBack(j, K_HAND_WRIST_CONTROLLER);
        default:
            return StepperFailure(j);
    }
}

// The guard packet, its pause, and the state after it.
int SendGuardThen(JOB& j, JOB_STATE next) {
    SendGuardPacket();
    j.f.pace = K_FS_PACE_GUARD;
    j.state = next;
    return 1;
}

void SendExtWrite(JOB& j) {
    CmdWriteExtEEPROMByte(j.address, j.value);
    j.f.pace = K_FS_PACE_EEPROM_WRITE;
    EEPROMReadBackStepper(K_FSOP_START, j.address);
    j.state = JS_EXT_CHECK;
}

int RecallStep(JOB& j) {
    if (int r = 0; SharedJobStep(j, JS_EXT_CHECK, &r)) return r;
    switch (j.state) {
        case JS_IDENT: {
            if (ProgramIdToControllerKind(j.id.c_str()) != j.kind)
                return FailJob(j, "Incorrect controller type!", "Compatibility problem!");
            // Without its table nothing of the section can be programmed: the controller is not touched.
            if (EEPROMWriteEnabledAddrs(K_FSOP_START) != 1)
                return FailJob(j, "Cannot read address table!", "Failure!");
            SetStatus(j.buttons[0], "Sending disk file settings to");
            SetStatus(j.buttons[1], j.id);
            TakeModeBits(j);
            return 1;
        }
        case JS_MODE_OFF:
            if (!TxnDone(j.f, j.txn)) return 1;
            j.state = JS_NEXT_ENTRY;
            return 1;
        case JS_NEXT_ENTRY: {
            const int r =
                FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &j.group, &j.address, &j.value, &j.mask);
            if (r == K_FSGF_END_OF_GROUP || r == K_FSGF_END_OF_FILE) {
                j.sectionEnd = r;
                GiveModeBitsBack(j);
                return 1;
            }
            if (r == K_FSGF_FILE_ENDED) return FailJob(j, "Input file ended too soon!", "Failure!");
            if (r != 1) return FailJob(j, "Error reading the input file!", "Failure!");
            ShowAddressAndValue(j);
            if (j.group == 0) {
                SendGuardThen(j, JS_INT_WRITE);
            } else if (j.group == 1) {
                // No guard packet goes before an external write: the write itself goes out now.
                SendExtWrite(j);
            } else {
                return FailJob(j, "Error reading the input file!", "Failure!");
            }
            return 1;
        }
        case JS_GUARD:
            return SendGuardThen(j, JS_INT_WRITE);
        case JS_INT_WRITE:
            CmdWriteIntEEPROMByte(j.address - K_INT_EEPROM_ADDR_FIRST, j.value);
            j.f.pace = K_FS_PACE_EEPROM_WRITE;
            j.txn = CheckTxn(j.address, j.value);
            j.state = JS_INT_CHECK;
            return 1;
        case JS_INT_CHECK: {
            const TXN_RESULT r = TxnStep(j.f, j.txn);
            if (r == TXN_DONE) j.state = JS_NEXT_ENTRY;
            if (r == TXN_DIFFERS) j.state = JS_GUARD;
            return 1;
        }
        case JS_EXT_WRITE:
            SendExtWrite(j);
            return 1;
        case JS_EXT_CHECK: {
            int readBack = -1;
            const int step = EEPROMReadBackStepper(K_FSJOB_STEP, j.address, &readBack);
            if (int r = 0; SubStepPending(j, step, &r)) return r;
            if (readBack != j.value) {
                j.state = JS_EXT_WRITE;
                return 1;
            }
            j.f.tries = 0;
            j.state = JS_NEXT_ENTRY;
            return 1;
        }
        case JS_MODE_RESTORE:
            if (!TxnDone(j.f, j.txn)) return 1;
            j.modeBitsOff = false;
            SetStatus(j.buttons[0], "Resetting the controller...");
            return SendGuardThen(j, JS_RESET_1);
        case JS_RESET_1:
        case JS_RESET_2:
            ResetController();
            j.f.pace = K_FS_PACE_RESET;
            j.state = j.state == JS_RESET_1 ? JS_GUARD_2 : JS_AFTER_SECTION;
            return 1;
        case JS_GUARD_2:
            return SendGuardThen(j, JS_RESET_2);
        case JS_AFTER_SECTION: {
            if (j.section == 0) {
                if (j.sectionEnd == K_FSGF_END_OF_FILE) return FinishJob(j);
                int kind = K_UNKNOWN_CONTROLLER;
                const int found = FsgfReader(K_FSOP_START, nullptr, &kind);
                if (found == K_FSGF_FILE_ENDED) return FinishJob(j);
                // A further section that cannot be identified is never sent: that is no success.
                if (found != 1) return FailJob(j, "Error reading the input file!", "Failure!");
                j.kind = kind;
                j.section = 1;
                j.state = JS_IDENT_START;
                return 1;
            }
            if (GLBL_ActiveController == j.rememberedController) return FinishJob(j);
            return StartSwitchBack(j, j.rememberedController);
        }
        default:
            return StepperFailure(j);
    }
}

int JobOp(JOB& j, int op, int which, const void* arg) {
    switch (op) {
        case K_FSOP_STORE_FILE:
        case K_FSOP_RECALL_FILE:
            j.fileName = arg ? static_cast<const char*>(arg) : "";
            return 1;
        case K_FSOP_STATUS_BUTTON: {
            const int index = K_FS_BTN_LINE1 - which;
            if (index < 0 || index > 3) return -2;
            j.buttons[index] = static_cast<BUTTON*>(const_cast<void*>(arg));
            return 1;
        }
        case K_FSOP_START: {
            if (j.running || j.fileName.empty()) return 0;
            for (BUTTON* b : j.buttons)
                if (!b) return 0;
            if (ClaimBackgroundJob(j.store ? K_JOB_FULL_SETTINGS_STORE : K_JOB_FULL_SETTINGS_RECALL) != 1)
                return 0;
            j.running = true;
            j.lastTries = 0;
            // What an earlier run said must not stand under what this one says.
            for (BUTTON* b : j.buttons)
                SetStatus(b, "");
            j.section = 0;
            j.sectionEnd = 0;
            j.saved131 = K_NO_VALUE;
            j.modeBitsOff = false;
            j.id.clear();
            j.rememberedController = GLBL_ActiveController;
            if (j.store) {
                j.firstKind = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER
                                                                             : K_HAND_WRIST_CONTROLLER;
                j.kind = j.firstKind;
                FrameReset(j.f, K_STORE_TRIES);
            } else {
                int kind = K_UNKNOWN_CONTROLLER;
                if (FsgfReader(K_FSOP_START, j.fileName.c_str(), &kind) != 1)
                    return FailJob(j, "Error reading the input file!", "Failure!");
                j.kind = kind;
                FrameReset(j.f, K_RECALL_TRIES);
            }
            j.state = JS_IDENT_START;
            return 1;
        }
        case K_FSJOB_STEP:
            return j.store ? StoreStep(j) : RecallStep(j);
        case K_FSOP_STOP:
            if (j.running) StopJob(j, false);
            return 1;
        case K_FSOP_RUNNING:
            return j.running ? 1 : 0;
        case K_FSOP_TRIES:
            return j.lastTries;
        default:
            return -2;
    }
}

} // namespace

int ProgramIdToControllerKind(const char* programId) {
    if (!programId) return K_UNKNOWN_CONTROLLER;
    const std::string id = programId;
    static const struct {
        const char* prefix;
        int kind;
    } kinds[] = {
        {"CORLAN2_", K_CORLAN_2_CONTROLLER},
        {"K9ELBOWCONTROL_", K_ELBOW_CONTROLLER},
        {"K9HANDWRIST_", K_HAND_WRIST_CONTROLLER},
        {"VANTORARM_", K_VANTOR_ARM_CONTROLLER},
    };
    for (const auto& k : kinds)
        if (ContainsNoCase(id, k.prefix)) return k.kind;
    return K_UNKNOWN_CONTROLLER;
}

void FsgfAddrKey(char* buffer, int size, const char* prefix, int index) {
    if (!buffer || size < 1) return;
    char key[64];
    std::snprintf(key, sizeof key, "%s%08d", prefix ? prefix : "", index);
    const char* text = int(std::strlen(key)) <= size - 1 ? key : "!NO_KEY!";
    std::snprintf(buffer, size_t(size), "%s", text);
}

int FsgfWriter(int op, int a, const char* text, int b, int c) {
    WRITER& w = gWriter;
    switch (op) {
        case K_FSOP_START: {
            w = WRITER{};
            if (!text || !*text) return -2;
            // The name the user chose, spelt as chosen: a file whose name differs only in case is another
            // patient's file, not this one.
            const std::string path = text;
            std::error_code ec;
            if (std::filesystem::is_directory(path, ec)) return -2;
            // The file is put in place only at the end; a folder that cannot take it fails now.
            std::string folder = std::filesystem::path(path).parent_path().string();
            if (folder.empty()) folder = ".";
            if (access(folder.c_str(), W_OK) != 0) return -2;
            w.open = true;
            w.path = path;
            w.group = a;
            return 1;
        }
        case K_FSOP_SET_GROUP:
            if (!w.open) return -2;
            w.group = a;
            return 1;
        case K_FSOP_WRITE_ENTRY: {
            if (!w.open) return -2;
            char line[64];
            std::snprintf(line, sizeof line, "%04X@%04X=%04X&%04X\n", w.group & 0xFFFF, a & 0xFFFF,
                          b & 0xFFFF, c & 0xFFFF);
            w.bytes += line;
            return 1;
        }
        case K_FSOP_WRITE_LINE:
            if (!w.open) return -2;
            w.bytes += text ? text : "";
            w.bytes += '\n';
            return 1;
        case K_FSOP_DONE: {
            EEPROMReadBackAddrs(K_FSOP_FREE);
            if (!w.open) return -2;
            w.bytes += K_FSGF_FILE_END;
            w.bytes += "\n\n";
            const bool placed = ReplaceFileWhole(w.path, w.bytes);
            w = WRITER{};
            return placed ? 1 : -2;
        }
        case K_FSOP_ABANDON:
            EEPROMReadBackAddrs(K_FSOP_FREE);
            w = WRITER{};
            return 1;
        default:
            return -2;
    }
}

int FsgfReader(int op, const char* fileName, int* kind, int* group, int* address, int* value, int* mask) {
    READER& r = gReader;
    switch (op) {
        case K_FSOP_START: {
            if (kind) *kind = K_UNKNOWN_CONTROLLER;
            if (!r.open) {
                if (!fileName || !*fileName) return -2;
                const std::string path = ResolveDataFilePath(fileName);
                if (InMemoryFolder(path)) {
                    const std::string* held = MemoryFileBytes(path);
                    if (!held) return -2;
                    r.bytes = *held;
                } else {
                    std::ifstream in(path, std::ios::binary);
                    if (!in) return -2;
                    r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                r.lines = SplitReaderLines(r.bytes);
                r.position = 0;
                r.open = true;
            }
            std::string id;
            for (;;) {
                if (r.position >= r.lines.size()) return K_FSGF_FILE_ENDED;
                const std::string_view line = r.lines[r.position++];
                const size_t mark = FindNoCase(line, K_FSGF_TITLE_MARK);
                if (mark == std::string::npos) continue;
                id = Trim(line.substr(0, mark));
                break;
            }
            if (r.position >= r.lines.size() || !ContainsNoCase(r.lines[r.position], K_FSGF_DATE_MARK))
                return -2;
            ++r.position;
            const int k = ProgramIdToControllerKind(id.c_str());
            if (kind) *kind = k;
            return k == K_UNKNOWN_CONTROLLER ? -2 : 1;
        }
        case K_FSOP_NEXT_ENTRY:
            if (!r.open) return -2;
            for (;;) {
                if (r.position >= r.lines.size()) return K_FSGF_FILE_ENDED;
                const std::string_view line = r.lines[r.position++];
                if (ContainsNoCase(line, K_FSGF_GROUP_END)) return K_FSGF_END_OF_GROUP;
                if (ContainsNoCase(line, K_FSGF_FILE_END)) return K_FSGF_END_OF_FILE;
                if (TrimmedView(line).empty()) continue;
                const size_t at = line.find('@');
                const size_t eq = at == std::string::npos ? at : line.find('=', at + 1);
                const size_t amp = eq == std::string::npos ? eq : line.find('&', eq + 1);
                int g = 0, a = 0, v = 0, m = 0;
                if (at == std::string::npos || !ParseHex4(line.substr(0, at), &g)) {
                    SyntaxError("200502212256");
                    continue;
                }
                if (eq == std::string::npos || !ParseHex4(line.substr(at + 1, eq - at - 1), &a)) {
                    SyntaxError("200502212257");
                    continue;
                }
                if (amp == std::string::npos || !ParseHex4(line.substr(eq + 1, amp - eq - 1), &v)) {
                    SyntaxError("200502212258");
                    continue;
                }
                if (v > 255) {
                    SyntaxError("200502212259");
                    continue;
                }
                const size_t stop = line.find_first_of(" \t;!", amp + 1);
                const std::string_view maskText =
                    line.substr(amp + 1, stop == std::string::npos ? std::string::npos : stop - amp - 1);
                if (!ParseHex4(maskText, &m)) {
                    SyntaxError("200502212260");
                    continue;
                }
                if (m > 255) {
                    SyntaxError("200502212261");
                    continue;
                }
                if (m == 0 || EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, g, a) < 0) continue;
                if (group) *group = g;
                if (address) *address = a;
                if (value) *value = v;
                if (mask) *mask = m;
                return 1;
            }
        case K_FSOP_DONE:
            r = READER{};
            EEPROMWriteEnabledAddrs(K_FSOP_FREE);
            return 1;
        default:
            return -2;
    }
}

int EEPROMWriteEnabledAddrs(int op, int group, int address) {
    ADDR_LISTS& l = gWriteEnabled;
    switch (op) {
        case K_FSOP_START:
            return LoadAddrLists(l, "INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES", "IEEWEA_",
                                 "EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES", "XEEWEA_")
                       ? 1
                       : -2;
        case K_FSOP_FIND_ADDR: {
            if (!l.loaded || group < 0 || group > 1) return -2;
            const auto& list = l.list[group];
            const auto it = std::find(list.begin(), list.end(), address);
            return it == list.end() ? -2 : int(it - list.begin());
        }
        case K_FSOP_FREE:
            l = ADDR_LISTS{};
            return 1;
        default:
            return -2;
    }
}

int EEPROMReadBackAddrs(int op, int group, int* address) {
    ADDR_LISTS& l = gReadBack;
    switch (op) {
        case K_FSOP_START:
            return LoadAddrLists(l, "INTERNAL_EEPROM_READ_BACK_ADDRESSES", "IEERBA_",
                                 "EXTERNAL_EEPROM_READ_BACK_ADDRESSES", "XEERBA_")
                       ? K_FSOP_ADVANCE
                       : K_FSOP_STOP;
        case K_FSOP_ADVANCE: {
            if (!l.loaded || group < 0 || group > 1) return K_FSOP_STOP;
            size_t& cursor = l.cursor[group];
            if (cursor >= l.list[group].size()) return K_FSOP_DONE;
            if (address) *address = l.list[group][cursor];
            ++cursor;
            return K_FSOP_ADVANCE;
        }
        case K_FSOP_REWIND:
            l.cursor[0] = l.cursor[1] = 0;
            return K_FSOP_ADVANCE;
        case K_FSOP_FREE:
            l = ADDR_LISTS{};
            return 1;
        default:
            return K_FSOP_STOP;
    }
}

VX_DIVA_DEV_CAPS* FsgfDevCaps() {
    return &gFsgfCaps;
}

int GFSGF_GetFirmwareVersion(int op, int kind, std::string* programId, int* reg131) {
    IDENT& g = gIdent;
    switch (op) {
        case K_FSOP_SET_KIND:
            if (kind == K_ELBOW_CONTROLLER || kind == K_HAND_WRIST_CONTROLLER ||
                kind == K_CORLAN_2_CONTROLLER || kind == K_VANTOR_ARM_CONTROLLER)
                g.kind = kind;
            return K_FSOP_ADVANCE;
        case K_FSOP_START:
            StepperStart(g, K_IDENT_TRIES);
            g.out = programId;
            g.reg131 = reg131;
            g.id.clear();
            g.link = LINK_SWITCH{};
            g.link.kind = g.kind;
            return K_FSOP_ADVANCE;
        case K_FSOP_RUNNING:
            return g.running ? 1 : 0;
    }
    if (int r = 0; !StepperPhaseDue(g, op, &r)) return r;
    switch (g.phase) {
        case 0: // the link to the controller
            if (!LinkSwitchStep(g.f, g.link)) return K_FSOP_BUSY;
            g.txn = ReadTxn(K_REG_LAYOUT);
            g.phase = 1;
            return K_FSOP_BUSY;
        case 1: // which layout the identity has
            if (!TxnDone(g.f, g.txn)) return K_FSOP_BUSY;
            g.layoutBits = g.txn.value != 0 ? 32 : 16;
            g.letterAddress = g.txn.value != 0 ? 1031 : 775;
            g.firstName = g.txn.value != 0 ? 1080 : 824;
            g.txn = ReadTxn(g.letterAddress);
            g.phase = 2;
            return K_FSOP_BUSY;
        case 2: // the program letter
            if (!TxnDone(g.f, g.txn)) return K_FSOP_BUSY;
            g.id = GetProgramIdPrefix(g.txn.value, g.layoutBits);
            g.nameIndex = 0;
            g.txn = ReadTxn(g.firstName);
            g.phase = 3;
            return K_FSOP_BUSY;
        case 3: // the eight name characters
            if (!TxnDone(g.f, g.txn)) return K_FSOP_BUSY;
            if (g.txn.value != ' ') g.id += char(std::toupper(g.txn.value & 0xFF));
            if (++g.nameIndex < K_FIRMWARE_REV_REGS) {
                g.txn = ReadTxn(g.firstName + g.nameIndex);
                return K_FSOP_BUSY;
            }
            g.txn = ReadTxn(K_REG_MODE);
            g.phase = 4;
            return K_FSOP_BUSY;
        case 4: // register 131 as the job found it
            if (!TxnDone(g.f, g.txn)) return K_FSOP_BUSY;
            if (g.reg131) *g.reg131 = g.txn.value;
            g.phase = 5;
            return K_FSOP_BUSY;
        default: {
            g.running = false;
            g.id = Trim(g.id);
            if (g.out) *g.out = g.id;
            Init_VX_DIVA_DEV_CAPS(&gFsgfCaps, g.id.c_str());
            TEXT_FILE_PACK pack;
            InitTextFilePack(&pack, "Device capabilities", K_DEVCAPS_FILE, "rb+");
            if (RememberObjSettings(&gFsgfCaps, &pack) != 1) {
                AppMessageBox(g.id.c_str(), "GFSGF_GetFirmwareVersion> Controller Identification:", MB_OK);
                return K_FSOP_STOP;
            }
            return K_FSOP_DONE;
        }
    }
}

int EEPROMReadBackStepper(int op, int address, int* value) {
    READBACK& s = gReadBackStep;
    if (op == K_FSOP_START) {
        StepperStart(s, K_READBACK_TRIES);
        s.address = address;
        s.txn = WriteTxn(K_REG_EXT_ADDR_CHECK, 255 - (address & 0xFF));
        return K_FSOP_ADVANCE;
    }
    if (int r = 0; !StepperPhaseDue(s, op, &r)) return r;
    const int low = s.address & 0xFF;
    switch (s.phase) {
        case 0: // 163 holds something the read must overwrite
            if (!TxnDone(s.f, s.txn)) return K_FSOP_BUSY;
            s.phase = 1;
            return K_FSOP_BUSY;
        case 1:
            CmdReadExtEEPROMByte(s.address);
            s.f.pace = K_FS_PACE_REQUEST;
            s.txn = CheckTxn(K_REG_EXT_ADDR_CHECK, low);
            s.txn.clearAfterPace = true;
            s.phase = 2;
            return K_FSOP_BUSY;
        case 2: { // the controller read the cell asked for
            const TXN_RESULT r = TxnStep(s.f, s.txn);
            if (r == TXN_DIFFERS) s.phase = 1;
            if (r != TXN_DONE) return K_FSOP_BUSY;
            s.txn = ReadTxn(K_REG_EXT_CELL);
            s.phase = 3;
            return K_FSOP_BUSY;
        }
        default:
            if (!TxnDone(s.f, s.txn)) return K_FSOP_BUSY;
            s.running = false;
            if (value) *value = s.txn.value;
            return K_FSOP_DONE;
    }
}

int FullSettingsRecallJob(int op, int which, const void* arg) {
    return JobOp(gRecall, op, which, arg);
}

int FullSettingsStoreJob(int op, int which, const void* arg, int extra1, int extra2) {
    return JobOp(gStore, op, which, arg);
}

void FullSettingsResetState() {
    gWriter = WRITER{};
    gReader = READER{};
    gWriteEnabled = ADDR_LISTS{};
    gReadBack = ADDR_LISTS{};
    gFsgfCaps = VX_DIVA_DEV_CAPS{};
    gIdent = IDENT{};
    gReadBackStep = READBACK{};
    gStore = MakeJob(true);
    gRecall = MakeJob(false);
}
