/*
 * Identifies the attached controller from its registers and loads the capability record stored for
 * that firmware. EstablishDeviceCapabilities drives this: it builds the program identifier,
 * derives the control system and controller from it, caches it, and has the settings storage fill
 * the hand or elbow record. The storage comes back through RememberVxDivaDevCaps, where a key
 * number ties together the name table, the type table and the field address. The getters read
 * those global records, so they give defaults until an identification has succeeded. Separate
 * queries fetch the module numbers and a device byte of the hand controller.
 */
#include "link/CSRC_DevCaps.h"

#include "link/CSRC_HandCommands.h"
#include "link/CSRC_CmdSet.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_NameTables.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "storage/CSRC_TaggedValues.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

enum KEY_KIND { KK_FLAG, KK_INT, KK_STRING };

// The position in this table is the key number. K_KEY_TYPES and VX_DIVA_DEV_CAPS_SEidxr must
// follow the same order, or a value would be parsed as one type and stored into a field of
// another.
const char* const K_KEY_NAMES[K_DEVCAPS_KEY_COUNT] = {
    "SupportsCtrlType_00",
    "SupportsCtrlType_01",
    "SupportsCtrlType_02",
    "SupportsCtrlType_03",
    "SupportsCtrlType_04",
    "SupportsCtrlType_05",
    "SupportsCtrlType_06",
    "SupportsCtrlType_07",
    "SupportsCtrlType_08",
    "SupportsCtrlType_09",
    "SupportsCtrlType_10",
    "SupportsCtrlType_11",
    "SupportsCtrlType_12",
    "SupportsCtrlType_13",
    "SupportsCtrlType_14",
    "SupportsCtrlType_15",
    "SupportsCtrlType_16",
    "SupportsCtrlType_17",
    "SupportsCtrlType_18",
    "SupportsCtrlType_19",
    "SupportsCtrlType_20",
    "SupportsCtrlType_21",
    "SupportsCtrlType_22",
    "SupportsCtrlType_23",
    "SupportsCtrlType_24",
    "SupportsCtrlType_25",
    "SupportsCtrlType_26",
    "SupportsCtrlType_27",
    "SupportsCtrlType_28",
    "SupportsCtrlType_29",
    "SupportsCtrlType_30",
    "SupportsCtrlType_31",
    "SupportsAsymmetricalPwrSave",
    "UsesMBL_Algorithm",
    "SupportsVariableFreqMotorBuzz",
    "SingleSiteControlModeType",
    "TactraControlType",
    "ClasmoControlType",
    "TD_InterfaceHardwareType",
    "CommunicationSystemType",
    "SupportsHandSwAutoCal",
    "FastWristSwitchingType",
    "ConfigBlockDefinitionFileID",
    "FFS_AddressesFileID",
};

// One entry longer than the name table: the last one is the record type itself, not the type of a
// key.
const int K_KEY_TYPES[K_DEVCAPS_KEY_COUNT + 1] = {
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_BOOL,  KT_BOOL,  KT_BOOL,    KT_BOOL,    KT_BOOL,
    KT_DEC10, KT_DEC10, KT_DEC10,   KT_DEC10,   KT_DEC10,
    KT_BOOL,  KT_DEC10, KT_QSTRING, KT_QSTRING, K_OBJTYPE_VX_DIVA_DEV_CAPS};

int gNoNameCounter = 0;
// One identifier for each slot of CacheSlot; an empty string means that none has been read.
std::string gProgramIdCache[3];

int CacheSlot(int controllerKind) {
    switch (controllerKind) {
        case K_ELBOW_CONTROLLER:
            return 0;
        case K_HAND_WRIST_CONTROLLER:
            return 1;
        default:
            return 2;
    }
}

int Fatal(const char* text) {
    return FatalShutDown(text);
}

// Parses one value by its key's type and stores it in the record. Gives 1 when stored and -2 for a
// malformed flag or number; a string without its quotes goes to the fatal shutdown instead.
int ReadValue(VX_DIVA_DEV_CAPS* caps, int key, const std::string& value) {
    void* field = VX_DIVA_DEV_CAPS_SEidxr(caps, key);
    if (!field) return -2;
    switch (K_KEY_TYPES[key]) {
        case KT_BOOL: {
            if (value.size() < 4) return -2;
            int flag = 0;
            if (strcasecmp(value.c_str(), "TRUE") == 0)
                flag = 1;
            else if (strcasecmp(value.c_str(), "FALSE") != 0)
                return -2;
            // Key 40 is the one flag kept in a 32-bit field. Writing it at full width also clears
            // the upper three bytes, while a 32-bit write to the other flags would overrun their
            // neighbours.
            if (key == 40)
                *static_cast<uint32_t*>(field) = uint32_t(flag);
            else
                *static_cast<unsigned char*>(field) = static_cast<unsigned char>(flag);
            return 1;
        }
        case KT_DEC10: {
            // Exactly ten digits: an eight-digit date code is written with two leading zeros, so a value
            // that lost digits is caught rather than read as another date.
            if (value.size() != 10) return -2;
            // Ten digits can reach 9999999999, which does not fit 32 bits, so the sum is built in
            // 64 bits and checked before it is narrowed. "0020051117" becomes 20051117.
            uint64_t v = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return -2;
                v = v * 10 + uint64_t(c - '0');
            }
            if (v > 0xFFFFFFFFull) return -2;
            *static_cast<uint32_t*>(field) = uint32_t(v);
            return 1;
        }
        case KT_QSTRING: {
            // Only blanks outside the quotes are trimmed; those inside belong to the value.
            std::string text = value;
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.pop_back();
            size_t begin = 0;
            while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
                ++begin;
            text.erase(0, begin);
            if (text.empty() || text.back() != '"') return Fatal("Internal Error #S8U3E9I2!");
            // A lone quote passes the test for the closing quote, so the length is checked here
            // before both ends are cut off.
            if (text.size() < 2 || text.front() != '"') return Fatal("Internal Error #G8J2D5O7!");
            text = text.substr(1, text.size() - 2);
            // Only the address table's name (key 43) is resolved to a path. An empty one stays
            // empty, so that it still reads as no table.
            if (key == 43 && !text.empty()) text = ResolveSettingsFilePath(text.c_str());
            *static_cast<std::string*>(field) = text;
            return 1;
        }
        default:
            return Fatal("Internal Error #3K8H4!");
    }
}

// Keys are looked up by name, so they may come in any order. A key that the paragraph leaves out
// keeps the value the record had before, which is the default after Init_VX_DIVA_DEV_CAPS, and a
// repeated key takes its last value.
int ReadCaps(VX_DIVA_DEV_CAPS* caps, TEXT_FILE_PACK* pack) {
    std::string name, value;
    for (int n = 0; n < K_DEVCAPS_KEY_COUNT; ++n) {
        const int r = ReadSettingsKeyName(name, pack);
        // A paragraph that ends early is a success, not an error.
        if (r == K_END_OF_PARAGRAPH) return 1;
        if (r < 0) return -2;
        const int key = FindObjKeyIndex(&GLBL_VxDivaDevCapsObjCfg, name);
        if (key < 0) return -2;
        if (ReadSettingsKeyValue(value, pack) < 1) return -2;
        if (ReadValue(caps, key, value) != 1) return -2;
    }
    return 1;
}

int WriteCaps(VX_DIVA_DEV_CAPS* caps, TEXT_FILE_PACK* pack) {
    for (int key = 0; key < K_DEVCAPS_KEY_COUNT; ++key) {
        std::string value;
        void* field = VX_DIVA_DEV_CAPS_SEidxr(caps, key);
        switch (K_KEY_TYPES[key]) {
            case KT_BOOL: {
                const int flag = key == 40 ? int(*static_cast<uint32_t*>(field) & 0xFF)
                                           : int(*static_cast<unsigned char*>(field));
                value = flag ? "TRUE" : "FALSE";
                break;
            }
            case KT_QSTRING:
                value = "\"" + *static_cast<std::string*>(field) + "\";";
                break;
            default:
                return Fatal("Internal Error #2W83S!");
        }
        const int written = WriteSettingsKeyName(K_KEY_NAMES[key], pack);
        if (written < 1) return Fatal("200212311200: Error writing to settings storage file!");
        if (WriteSettingsKeyValue(0, written, value.c_str(), pack) < 1)
            return Fatal("200212311400: Error writing to settings storage file!\n");
    }
    return 1;
}

// The identity registers share one set of limits: 300 polls, 3 rounds and no cancel flag.
int ReadId(int address) {
    return ReadRegister(address, 300, 3, 0, -1, 1000, 0);
}

// "V" within the first 32 characters followed by X.Y.Z ending the identifier; -1 when absent.
int ElbowVersion(const std::string& id) {
    // The first V counts, and exactly five characters must follow it. "K9ELBOWCONTROL_V1.1.1"
    // leaves "1.1.1" and gives 111.
    const size_t v = id.find('V');
    if (v == std::string::npos || v >= 32) return -1;
    const std::string tail = id.substr(v + 1);
    if (tail.size() != 5 || !std::isdigit(static_cast<unsigned char>(tail[0])) || tail[1] != '.' ||
        !std::isdigit(static_cast<unsigned char>(tail[2])) || tail[3] != '.' ||
        !std::isdigit(static_cast<unsigned char>(tail[4])))
        return -1;
    return (tail[0] - '0') * 100 + (tail[2] - '0') * 10 + (tail[4] - '0');
}

} // namespace

const OBJ_CFG GLBL_VxDivaDevCapsObjCfg = {K_OBJTYPE_VX_DIVA_DEV_CAPS, K_KEY_NAMES, K_KEY_TYPES,
                                          K_DEVCAPS_KEY_COUNT};
VX_DIVA_DEV_CAPS GLBL_HandDevCaps;
VX_DIVA_DEV_CAPS GLBL_ElbowDevCaps;
int GLBL_AddrLayoutBits = 0;
int GLBL_ElbowOldLockScheme = 0;
int GLBL_CL2CanDoCtrlModeSwitch = 0;
long GLBL_ModuleRevisionCode = 0;
long GLBL_ModuleSerialNumber = 0;

void DevCapsResetState() {
    gNoNameCounter = 0;
    ResetProgramIdCache();
    // This also nulls the id pointer, so RememberVxDivaDevCaps refuses the record until
    // Init_VX_DIVA_DEV_CAPS has run again.
    GLBL_HandDevCaps = {};
    GLBL_ElbowDevCaps = {};
    GLBL_AddrLayoutBits = 0;
    GLBL_ElbowOldLockScheme = 0;
    GLBL_CL2CanDoCtrlModeSwitch = 0;
    GLBL_ModuleRevisionCode = 0;
    GLBL_ModuleSerialNumber = 0;
}

const char* DevCapsKeyName(int key) {
    return key >= 0 && key < K_DEVCAPS_KEY_COUNT ? K_KEY_NAMES[key] : nullptr;
}

int Init_VX_DIVA_DEV_CAPS(VX_DIVA_DEV_CAPS* caps, const char* name) {
    if (!caps) return -2;
    // The id pointer is carried over the reset to defaults, so that ConstructObjIdPack is handed
    // the pack the record already had, if there was one.
    OBJ_ID* id = caps->id;
    *caps = VX_DIVA_DEV_CAPS{};
    caps->id = id;
    std::string recordName = name ? name : "";
    if (recordName.empty()) {
        recordName = "VX_DIVA_DEV_CAPS_NoName_" + std::to_string(gNoNameCounter);
        // The numbers run from 0 to 32700 and then start over, so generated names can repeat after
        // that.
        gNoNameCounter = gNoNameCounter >= 32700 ? 0 : gNoNameCounter + 1;
    }
    ConstructObjIdPack(&caps->id, &GLBL_VxDivaDevCapsObjCfg, recordName.c_str());
    if (!caps->id) return -2;
    // RememberVxDivaDevCaps chooses its direction by this mode: a freshly initialised record is
    // read from the file, not written to it.
    caps->id->Mode = 'R';
    return 1;
}

// Maps a key number to the address of its field. The caller must cast by the key's type: keys 0 to
// 34 are single bytes, 35 to 41 are 32-bit values, 42 and 43 are strings.
void* VX_DIVA_DEV_CAPS_SEidxr(VX_DIVA_DEV_CAPS* caps, int key) {
    if (!caps || key < 0 || key >= K_DEVCAPS_KEY_COUNT) {
        FatalShutDown("Illegal index");
        return nullptr;
    }
    // The order is that of K_KEY_NAMES; a flag added here shifts the key numbers of all that
    // follow it.
    unsigned char* const flags[35] = {
        &caps->SupportsCtrlType_00, &caps->SupportsCtrlType_01,          &caps->SupportsCtrlType_02,
        &caps->SupportsCtrlType_03, &caps->SupportsCtrlType_04,          &caps->SupportsCtrlType_05,
        &caps->SupportsCtrlType_06, &caps->SupportsCtrlType_07,          &caps->SupportsCtrlType_08,
        &caps->SupportsCtrlType_09, &caps->SupportsCtrlType_10,          &caps->SupportsCtrlType_11,
        &caps->SupportsCtrlType_12, &caps->SupportsCtrlType_13,          &caps->SupportsCtrlType_14,
        &caps->SupportsCtrlType_15, &caps->SupportsCtrlType_16,          &caps->SupportsCtrlType_17,
        &caps->SupportsCtrlType_18, &caps->SupportsCtrlType_19,          &caps->SupportsCtrlType_20,
        &caps->SupportsCtrlType_21, &caps->SupportsCtrlType_22,          &caps->SupportsCtrlType_23,
        &caps->SupportsCtrlType_24, &caps->SupportsCtrlType_25,          &caps->SupportsCtrlType_26,
        &caps->SupportsCtrlType_27, &caps->SupportsCtrlType_28,          &caps->SupportsCtrlType_29,
        &caps->SupportsCtrlType_30, &caps->SupportsCtrlType_31,          &caps->SupportsAsymmetricalPwrSave,
        &caps->UsesMBL_Algorithm,   &caps->SupportsVariableFreqMotorBuzz};
    if (key < 35) return flags[key];
    switch (key) {
        case 35:
            return &caps->SingleSiteControlModeType;
        case 36:
            return &caps->TactraControlType;
        case 37:
            return &caps->ClasmoControlType;
        case 38:
            return &caps->TD_InterfaceHardwareType;
        case 39:
            return &caps->CommunicationSystemType;
        case 40:
            return &caps->SupportsHandSwAutoCal;
        case 41:
            return &caps->FastWristSwitchingType;
        case 42:
            return &caps->ConfigBlockDefinitionFileID;
        // Only key 43 gets here, because the range check above has turned away everything else.
        default:
            return &caps->FFS_AddressesFileID;
    }
}

int RememberVxDivaDevCaps(VX_DIVA_DEV_CAPS* caps, TEXT_FILE_PACK* pack) {
    if (!caps || !caps->id || !pack) return -2;
    // Any mode other than 'R' writes.
    return caps->id->Mode == 'R' ? ReadCaps(caps, pack) : WriteCaps(caps, pack);
}

VX_DIVA_DEV_CAPS* GetActiveDevCaps() {
    return GLBL_ActiveController == K_ELBOW_CONTROLLER ? &GLBL_ElbowDevCaps : &GLBL_HandDevCaps;
}

uint32_t GetCommunicationSystemType() {
    return GetActiveDevCaps()->CommunicationSystemType;
}

int GetDevCapsSupportsCtrlType(int n, int controllerKind) {
    // Keys 0 to 31 are the control type flags, so n serves directly as the key number. The check
    // also keeps a larger n from reaching a field of another kind.
    if (n < 0 || n > 31) return 0;
    VX_DIVA_DEV_CAPS* caps = controllerKind == K_ELBOW_CONTROLLER ? &GLBL_ElbowDevCaps : &GLBL_HandDevCaps;
    return *static_cast<unsigned char*>(VX_DIVA_DEV_CAPS_SEidxr(caps, n));
}

std::string GetProgramIdPrefix(int letter, int layoutBits) {
    switch (letter) {
        case 'i':
        case 'I':
            return "VANTORARM_";
        case 'd':
        case 'D':
            return "K9HANDWRIST_";
        case 'n':
        case 'N':
            return "CORLAN2_";
        case 'o':
        case 'O':
            return "K9ELBOWCONTROL_";
        default:
            break;
    }
    // The letter names a paragraph in the end, so only a printable one is kept.
    const char shown = std::isgraph(letter & 0xFF) && letter < 128 ? char(letter) : '?';
    // An unknown letter 'Z' with the 32-bit layout gives "!UNKNOWN!_B32_Z_", which
    // IdentifyProgramID matches to no controller.
    const char* layout = layoutBits == 16 ? "B16" : layoutBits == 32 ? "B32" : "???";
    return std::string("!UNKNOWN!_") + layout + "_" + shown + "_";
}

int AcquireFirmwareRevCode(char* buffer, int firstReg) {
    if (!buffer) {
        NullArgumentError("AcquireFirmwareRevCode", "buffer");
        return K_END_PROGRAM;
    }
    // Emptied first, so that the buffer holds a valid empty text on each failing return below.
    buffer[0] = 0;
    std::string text;
    for (int i = 0; i < K_FIRMWARE_REV_REGS; ++i) {
        const int b = ReadId(firstReg + i);
        // Tested before the general range check, which would otherwise turn the end of the program
        // into an ordinary read failure.
        if (b == K_END_PROGRAM) return K_END_PROGRAM;
        if (b < 0 || b > 255) return -2;
        // The identifier names a paragraph of the capability file: a control byte from the controller
        // must not reach the paragraph search.
        if (b >= 0x20 && b < 0x7F) text += char(std::toupper(b));
    }
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // At most eight characters were kept, so the buffer needs K_FIRMWARE_REV_REGS + 1 bytes. Eight
    // registers holding " V1.1.1 " give "V1.1.1" and the length 6.
    std::strcpy(buffer, text.c_str());
    return int(text.size());
}

int AcquireFirmwareProgramID(char* buffer) {
    if (!buffer) {
        NullArgumentError("AcquireFirmwareProgramID", "buffer");
        return K_END_PROGRAM;
    }
    // The buffer is filled in stages, so after a failure it still shows how far the identification
    // came: this text, or the family prefix once the letter is known.
    std::strcpy(buffer, "!UNKNOWN!_");
    const int layout = ReadId(1023);
    if (layout < 0 || layout > 255) return -2;
    // Register 1023 decides where the rest of the identity lies. Zero means the letter at 775 and
    // the text from 824; any other byte means 1031 and 1080.
    GLBL_AddrLayoutBits = layout == 0 ? 16 : 32;
    const int letter = ReadId(GLBL_AddrLayoutBits == 16 ? 775 : 1031);
    if (letter < 0 || letter > 255) return -2;
    std::string id = GetProgramIdPrefix(letter, GLBL_AddrLayoutBits);
    std::snprintf(buffer, K_PROGRAM_ID_CHARS + 1, "%s", id.c_str());
    char rev[K_FIRMWARE_REV_REGS + 1];
    const int r = AcquireFirmwareRevCode(rev, GLBL_AddrLayoutBits == 16 ? 824 : 1080);
    // A length of 0 is no failure: the identifier is then the prefix alone.
    if (r == -2 || r == K_END_PROGRAM) return r;
    id += rev;
    for (char& c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::snprintf(buffer, K_PROGRAM_ID_CHARS + 1, "%s", id.c_str());
    return 1;
}

// Compares only the first four characters, so the revision text plays no part. The combined arm
// counts as a hand/wrist controller, and either output may be null.
int IdentifyProgramID(const char* programId, int* controlSystem, int* controller) {
    struct START {
        const char* start;
        int system;
        int controller;
    };
    static const START K_STARTS[] = {{"CORL", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER},
                                     {"K9EL", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
                                     {"K9HA", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
                                     {"VANT", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER}};
    if (!programId) return -2;
    for (const auto& s : K_STARTS)
        if (std::strncmp(programId, s.start, 4) == 0) {
            if (controlSystem) *controlSystem = s.system;
            if (controller) *controller = s.controller;
            return 1;
        }
    return -2;
}

void ResetProgramIdCache() {
    for (auto& id : gProgramIdCache)
        id.clear();
}

const char* CachedProgramID(int controllerKind) {
    const std::string& id = gProgramIdCache[CacheSlot(controllerKind)];
    // The pointer refers to the cached string itself and is good only until that slot is cleared
    // or assigned again.
    return id.empty() ? nullptr : id.c_str();
}

int EstablishDeviceCapabilities() {
    // Cleared before anything is read, so that a failed identification leaves no identifier of an
    // earlier controller behind.
    ResetProgramIdCache();
    char id[K_PROGRAM_ID_CHARS + 1];
    const int acquired = AcquireFirmwareProgramID(id);
    if (acquired != 1) return acquired;
    int system = 0, controller = 0;
    if (IdentifyProgramID(id, &system, &controller) != 1) {
        AppMessageBox(id, "EstablishDeviceCapabilities> Controller Identification:", MB_OK);
        return -2;
    }
    if (system != GLBL_ControlSystem) {
        const std::string text =
            std::string("Attached controller is not a ") + ControlSystemName(GLBL_ControlSystem);
        const std::string caption = std::string("Controller Firmware ID: ") + id;
        AppMessageBox(text.c_str(), caption.c_str(), MB_OK);
        return -2;
    }
    // Cached before the capability record is loaded, so CachedProgramID knows the controller even
    // when the file has no record for it.
    gProgramIdCache[CacheSlot(controller)] = id;
    VX_DIVA_DEV_CAPS* caps = controller == K_ELBOW_CONTROLLER ? &GLBL_ElbowDevCaps : &GLBL_HandDevCaps;
    // Must come before RememberObjSettings: it gives the record its name, sets the read mode, and
    // removes the values of the previous controller.
    Init_VX_DIVA_DEV_CAPS(caps, id);
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Device capabilities", K_DEVCAPS_FILE, "rb+");
    const int found = RememberObjSettings(caps, &pack);
    if (found != 1) {
        AppMessageBox(id, "EstablishDeviceCapabilities> Controller Identification:", MB_OK);
        return found;
    }
    if (controller == K_ELBOW_CONTROLLER) {
        const int version = ElbowVersion(id);
        // With the simulator the version is not consulted, and the old scheme is never chosen.
        if (SimulatorAnswers()) {
            GLBL_ElbowOldLockScheme = 0;
        } else if (version < 111) {
            // Also an identifier whose version cannot be read: the old scheme is the one every elbow knows.
            GLBL_ElbowOldLockScheme = 1;
        } else {
            const int lockCfg = ReadRegisterWith(394, K_READ_RECENT_CANCELLABLE);
            // Bit 0 of register 394 selects the newer scheme: 3 gives 0 here and 2 gives 1. A
            // failed read also falls back to the old scheme.
            GLBL_ElbowOldLockScheme = lockCfg >= 0 && lockCfg <= 255 && (lockCfg & 1) ? 0 : 1;
        }
    }
    // The date codes compare as plain numbers, so later firmware passes as well. The query, with
    // its long sleeps, runs only when both conditions hold.
    if (std::strncmp(id, "CORL", 4) == 0 && GLBL_HandDevCaps.CommunicationSystemType >= K_COMMSYS_STREAM_165)
        GLBL_CL2CanDoCtrlModeSwitch = QueryHandDeviceByte() == 17 ? 1 : 0;
    return 1;
}

int AcquireElectronicsModuleInfo(int polls, int rounds, int cancelFlag) {
    for (int address = 507; address <= 511; ++address) {
        const int r = ReadRegister(address, polls, rounds, cancelFlag, -1, 1000, 0);
        // Any of these results ends the run before the two module numbers are touched, so they
        // never mix old and new readings.
        if (r == -2 || r == K_END_PROGRAM || r >= 1000) return r;
    }
    GLBL_ModuleRevisionCode = RegisterMirror[509];
    // Register 510 is the high byte and 511 the low one: 2 and 5 give 517.
    GLBL_ModuleSerialNumber = long(RegisterMirror[510]) * 256 + RegisterMirror[511];
    return 1;
}

int QueryHandDeviceByte() {
    // Must match the two address bytes in the command below, x04 and x76: 4 * 256 + 118 = 1142.
    constexpr int K_HAND_ADDRESS = 0x0476;
    // Plain sleeps: nothing of the program may run while the controller is being identified, and Escape
    // must not end the program half-way through.
    SendHandCommandText("/8 'G' x04 x76");
    SysSleepMs(200);
    bool echoed = false;
    for (int i = 0; i < 10 && !echoed; ++i) {
        int echo = -1;
        // The echoed address shows that the controller has taken up this command; the value is
        // fetched only after that. There are up to ten looks, with the link serviced and a 100 ms
        // sleep after each miss.
        if (ReadHandReply(&echo, 2, 1552, 500) == 1 && echo == K_HAND_ADDRESS) {
            echoed = true;
            break;
        }
        ReceivePump();
        SysSleepMs(100);
    }
    // No echo and no value both give 0, which EstablishDeviceCapabilities takes as a controller
    // that cannot switch modes, since it looks for 17.
    if (!echoed) return 0;
    SysSleepMs(200);
    int value = 0;
    if (ReadHandReply(&value, 1, 1554, 500) != 1) return 0;
    return value & 0xFF;
}

int ReadOrWriteDevCapsRecord(void* record, TEXT_FILE_PACK* pack) {
    // The cast is unchecked: the record must be a VX_DIVA_DEV_CAPS, so this function may be
    // registered for that record type only.
    return RememberVxDivaDevCaps(static_cast<VX_DIVA_DEV_CAPS*>(record), pack);
}
