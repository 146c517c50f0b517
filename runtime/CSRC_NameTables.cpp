/*
 * Maps numeric codes to display texts and formats local time. Simple codes go through switches
 * that end in a marker text for unknown values, while control modes and byte patterns come from
 * string tables built on first use and unchanged afterwards, so pointers into them stay valid
 * until the program ends. ComPortName instead reuses one buffer. The time routines share one
 * formatter each for a given time and for the current time, and the stamp is copied into the
 * scratch pool.
 */
#include "runtime/CSRC_NameTables.h"

#include "runtime/CSRC_TrackedAlloc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

// Only the two kinds listed have a display name; K_CORLAN_2_CONTROLLER also gets the marker text
// here, though ControllerKindConstName knows it.
const char* ControllerName(int controllerKind) {
    switch (controllerKind) {
        case K_ELBOW_CONTROLLER:
            return "Elbow Controller";
        case K_HAND_WRIST_CONTROLLER:
            return "Hand/Wrist Controller";
        default:
            return "!Unknown Controller!";
    }
}

const char* ControlSystemName(int controlSystem) {
    switch (controlSystem) {
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
            return "Ostrel Arm 3 System";
        case K_CTRL_SYSTEM_CORLAN_2:
            return "Corlan 2 System";
        case K_CTRL_SYSTEM_VANTOR_ARM:
            return "Vantor Arm System";
        default:
            return "!Unknown Control System!";
    }
}

namespace {

// Sixteen entries cover every value of the four mode bits, so an index masked with 0xF is always
// in range.
constexpr int K_MODE_COUNT = 16;

struct ModeEntry {
    const char* baseName; // null: the mode has no name
    bool onElbow;
};

// The position in the table is the mode number, which is also printed in the text, so entries must
// not be moved or removed; an unused number keeps a null name. Modes 10 and 12 have names, but not
// on the elbow controller.
const std::array<ModeEntry, K_MODE_COUNT> K_MODES = {{
    {"CANNOT OPERATE", true},
    {"BIMOVA DUAL EMG SERVO", true},
    {"BIMOVA DUAL EMG RATE", true},
    {"BIMOVA SINGLE EMG SERVO", true},
    {"BIMOVA SINGLE EMG RATE", true},
    {"DUAL EMG SERVO", true},
    {"DUAL EMG RATE", true},
    {"SINGLE CHANNEL FORCE SERVO", true},
    {"SINGLE CHANNEL RATE EMG", true},
    {"SINGLE CHANNEL RATE FORCE", true},
    {"DUAL EMG FIRST OVER", false},
    {"SINGLE CHANNEL EMG SERVO", true},
    {"COOKIE SAVER CONTROL", false},
    {nullptr, false},
    {"DUAL FORCE RATE", true},
    {nullptr, false},
}};

constexpr int K_FORCE_SENSOR_BIT = 0x10;
constexpr int K_WRIST_BIT = 0x20;
// 62 is 0x3E: mode 14, the last named mode, with both capability bits set. 63 would be mode 15,
// which has no name.
constexpr int K_HIGHEST_FULL_CODE = 62;

bool ModeNamedFor(int mode, bool elbow) {
    return K_MODES[mode].baseName && (!elbow || K_MODES[mode].onElbow);
}

// A full code is one the controller can actually report: mode 0 only with neither capability, the
// four BIMOVA modes never with the grip force sensor, every other named mode with any combination.
bool IsFullCode(int code, bool elbow) {
    // This must come first: it also keeps a code accepted here within the 64 entries of
    // withCapabilities.
    if (code < 0 || code > K_HIGHEST_FULL_CODE) return false;
    int mode = code & 0xF;
    if (!ModeNamedFor(mode, elbow)) return false;
    if (mode == 0) return (code & (K_FORCE_SENSOR_BIT | K_WRIST_BIT)) == 0;
    // For example 0x22, mode 2 with the wrist bit, is a full code, but 0x12, mode 2 with the force
    // sensor bit, is not.
    if (mode >= 1 && mode <= 4) return (code & K_FORCE_SENSOR_BIT) == 0;
    return true;
}

// Entries for unnamed modes and for codes that are not full stay empty, so a caller has to test
// the code before picking a text.
struct ModeTexts {
    std::array<std::string, K_MODE_COUNT> plain;  // "DUAL EMG RATE (6)"
    std::array<std::string, 64> withCapabilities; // by full code, for controllers other than the elbow
};

const ModeTexts& ModeTextTable() {
    static const ModeTexts table = [] {
        ModeTexts t;
        for (int mode = 0; mode < K_MODE_COUNT; ++mode)
            if (K_MODES[mode].baseName)
                t.plain[mode] = std::string(K_MODES[mode].baseName) + " (" + std::to_string(mode) + ")";
        // The plain texts must be finished before this loop, which extends them. It tests for
        // controllers other than the elbow, because the elbow is served from the plain texts
        // alone.
        for (int code = 0; code <= K_HIGHEST_FULL_CODE; ++code) {
            if (!IsFullCode(code, false)) continue;
            t.withCapabilities[code] =
                t.plain[code & 0xF] +
                ((code & K_FORCE_SENSOR_BIT) ? ", TACTRA CAPABLE" : ", TACTRA INCAPABLE") +
                ((code & K_WRIST_BIT) ? ", WRIST AVAILABLE" : ", WRIST UNAVAILABLE");
        }
        return t;
    }();
    return table;
}

} // namespace

// Code 0x26 is mode 6 with the wrist bit: the elbow gets "DUAL EMG RATE (6)", others get that
// followed by ", TACTRA INCAPABLE, WRIST AVAILABLE".
const char* ControlModeName(int controlModeCode, int controllerKind) {
    const bool elbow = controllerKind == K_ELBOW_CONTROLLER;
    const ModeTexts& texts = ModeTextTable();
    if (IsFullCode(controlModeCode, elbow))
        return elbow ? texts.plain[controlModeCode & 0xF].c_str()
                     : texts.withCapabilities[controlModeCode].c_str();
    // A code that is not full still shows its mode if the low four bits name one: 0x12 gives
    // "BIMOVA DUAL EMG RATE (2)". Codes outside 0 to 62 are masked the same way, so 70 (0x46)
    // shows mode 6, while -1 gives mode 15 and the marker text.
    int mode = controlModeCode & 0xF;
    if (ModeNamedFor(mode, elbow)) return texts.plain[mode].c_str();
    return "!MODE NUMBER NOT VALID!";
}

const char* BatteryTypeName(int batteryType) {
    switch (batteryType) {
        case 0:
            return "(0) 6V NiCad";
        case 1:
            return "(1) 7.2V Li-Ion / 9V Alkaline";
        case 2:
            return "(2) 12V NiCad / 12V NiMH";
        case 3:
            return "(3) 18V Dual 9V Alkaline";
        default:
            return "!BATTERY TYPE NUMBER NOT VALID!";
    }
}

const char* ComPortName(int portIndex) {
    // Shared by all calls: the next valid port overwrites the text returned before, so two results
    // cannot be used side by side.
    static char text[16];
    if (portIndex < 0 || portIndex > 255) return "!UNKNOWN_COM_PORT!";
    std::snprintf(text, sizeof text, "COM %d", portIndex + 1);
    return text;
}

const char* ControllerKindConstName(int controllerKind) {
    switch (controllerKind) {
        case K_ELBOW_CONTROLLER:
            return "K_ELBOW_CONTROLLER";
        case K_HAND_WRIST_CONTROLLER:
            return "K_HAND_WRIST_CONTROLLER";
        case K_CORLAN_2_CONTROLLER:
            return "K_CORLAN_2_CONTROLLER";
        default:
            return "K_UNKNOWN_CONTROLLER";
    }
}

const char* ControlSystemConstName(int controlSystem) {
    switch (controlSystem) {
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
            return "K_CTRL_SYSTEM_OSTREL_ARM_3";
        case K_CTRL_SYSTEM_CORLAN_2:
            return "K_CTRL_SYSTEM_CORLAN_2";
        case K_CTRL_SYSTEM_VANTOR_ARM:
            return "K_CTRL_SYSTEM_VANTOR_ARM";
        default:
            return "K_UNKNOWN_CONTROL_SYSTEM";
    }
}

namespace {
// Marks the nibble's place in a row of sixteen, with 0 at the right end like bit numbering: 10
// gives "-----A----------". The nibble must be 0 to 15 or the index leaves the string.
std::string NibbleDiagram(int nibble) {
    static const char K_DIGITS[] = "0123456789ABCDEF";
    std::string diagram(16, '-');
    diagram[15 - nibble] = K_DIGITS[nibble];
    return diagram;
}

// For 165 the row reads " 165  $A5  1010 0101  -----A---------- ----------5-----", with the high
// nibble's diagram first.
std::string BitPatternRow(int v) {
    char head[32];
    std::snprintf(head, sizeof head, " %03d  $%02X  ", v, v);
    std::string row = head;
    for (int bit = 7; bit >= 0; --bit) {
        row += ((v >> bit) & 1) ? '1' : '0';
        if (bit == 4) row += ' ';
    }
    return row + "  " + NibbleDiagram(v >> 4) + " " + NibbleDiagram(v & 0xF);
}
} // namespace

const char* ByteBitPatternText(int value) {
    // All 256 rows are built on the first call; later calls only pick one, which is why the
    // returned pointer stays usable.
    static const std::array<std::string, 256> rows = [] {
        std::array<std::string, 256> r;
        for (int v = 0; v < 256; ++v)
            r[v] = BitPatternRow(v);
        return r;
    }();
    return rows[std::clamp(value, 0, 255)].c_str();
}

namespace {
// Fixed English names: the stamps go into files that must read the same whatever the locale.
const char* const K_MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Starts with Sunday because tm_wday counts from Sunday as 0.
const char* const K_WEEKDAYS[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The most recent local time read by the stamps.
std::tm LastTimeRead{};

std::tm ReadLocalTime() {
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &LastTimeRead);
    return LastTimeRead;
}
} // namespace

// The clamps keep an out-of-range month or weekday in the given time from indexing past the name
// tables; the other fields are printed as they are.
const char* DateTimeStampTextAt(const std::tm& time, const char* prefix, const char* suffix) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%s-%02d-%s @%02d:%02d:%02d", time.tm_year + 1900,
                  K_MONTHS[std::clamp(time.tm_mon, 0, 11)], time.tm_mday,
                  K_WEEKDAYS[std::clamp(time.tm_wday, 0, 6)], time.tm_hour, time.tm_min, time.tm_sec);
    std::string text = prefix ? prefix : "";
    text += stamp;
    if (suffix) text += suffix;
    // The whole text must fit one reservation of the scratch pool.
    const size_t room = K_NEW_STR_BFR_POOL_BYTES - 1;
    // Cuts from the end, so the suffix is lost first. With the terminator the text then takes at
    // most K_NEW_STR_BFR_POOL_BYTES - 1 bytes.
    if (text.size() > room - 1) text.resize(room - 1);
    char* out = NewStrBfr(static_cast<int>(text.size()) + 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

const char* DateTimeStampText(const char* prefix, const char* suffix) {
    return DateTimeStampTextAt(ReadLocalTime(), prefix, suffix);
}

// The buffer needs 13 bytes: twelve digits and the terminator. Seconds are left out.
int DateTimeDigitsTextAt(const std::tm& time, char* buffer) {
    if (buffer == nullptr) return 0;
    // Formatting goes through a larger local array because unusual field values can print wider
    // than planned; only the first twelve characters reach the caller's buffer.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min);
    std::memcpy(buffer, digits, 12);
    buffer[12] = '\0';
    return 12;
}

int DateTimeDigitsText(char* buffer) {
    return DateTimeDigitsTextAt(ReadLocalTime(), buffer);
}
