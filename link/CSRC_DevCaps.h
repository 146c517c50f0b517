// Controller identification and the capability records of the attached firmware. The controller names
// its firmware with a family letter and an eight-character text in its memory; the resulting program
// identifier tells the control system and the controller, and names the paragraph of "DEVCAPS.STG" that
// describes what that firmware can do.
#pragma once

#include "storage/CSRC_SettingsStorage.h"

#include <cstdint>
#include <string>

constexpr const char* K_DEVCAPS_FILE = "DEVCAPS.STG";
constexpr int K_DEVCAPS_KEY_COUNT = 44;
constexpr int K_PROGRAM_ID_CHARS = 64;
constexpr int K_FIRMWARE_REV_REGS = 8;
constexpr const char* K_DEVCAPS_ERROR_ID = "20021231";

// Date codes (YYYYMMDD) that gate features.
constexpr uint32_t K_SSCM_20021212 = 20021212u;
constexpr uint32_t K_SSCM_20030114 = 20030114u;
constexpr uint32_t K_SSCM_20030311 = 20030311u;
constexpr uint32_t K_SSCM_20030506 = 20030506u;
constexpr uint32_t K_SSCM_20040429 = 20040429u;
constexpr uint32_t K_SSCM_20090606 = 20090606u;
constexpr uint32_t K_TACTRA_20050927 = 20050927u;
constexpr uint32_t K_CLASMO_20050928 = 20050928u;
constexpr uint32_t K_TDIF_20040120 = 20040120u;
constexpr uint32_t K_TDIF_20050127 = 20050127u;
constexpr uint32_t K_COMMSYS_MODES_WITH_DEFAULTS = 20040303u; // command 58 restores the defaults itself
constexpr uint32_t K_COMMSYS_STREAM_165 = 20051117u;
constexpr uint32_t K_FASTWRIST_20041108 = 20041108u;
constexpr uint32_t K_FASTWRIST_20051013 = 20051013u;

// Capability record of one firmware program identifier (stored record type -20005).
struct VX_DIVA_DEV_CAPS {
    OBJ_ID* id = nullptr; // its name is the program identifier
    unsigned char SupportsCtrlType_00 = 0, SupportsCtrlType_01 = 0, SupportsCtrlType_02 = 0,
                  SupportsCtrlType_03 = 0, SupportsCtrlType_04 = 0, SupportsCtrlType_05 = 0,
                  SupportsCtrlType_06 = 0, SupportsCtrlType_07 = 0, SupportsCtrlType_08 = 0,
                  SupportsCtrlType_09 = 0, SupportsCtrlType_10 = 0, SupportsCtrlType_11 = 0,
                  SupportsCtrlType_12 = 0, SupportsCtrlType_13 = 0, SupportsCtrlType_14 = 0,
                  SupportsCtrlType_15 = 0, SupportsCtrlType_16 = 0, SupportsCtrlType_17 = 0,
                  SupportsCtrlType_18 = 0, SupportsCtrlType_19 = 0, SupportsCtrlType_20 = 0,
                  SupportsCtrlType_21 = 0, SupportsCtrlType_22 = 0, SupportsCtrlType_23 = 0,
                  SupportsCtrlType_24 = 0, SupportsCtrlType_25 = 0, SupportsCtrlType_26 = 0,
                  SupportsCtrlType_27 = 0, SupportsCtrlType_28 = 0, SupportsCtrlType_29 = 0,
                  SupportsCtrlType_30 = 0, SupportsCtrlType_31 = 0;
    unsigned char SupportsAsymmetricalPwrSave = 0;
    unsigned char UsesMBL_Algorithm = 0;
    unsigned char SupportsVariableFreqMotorBuzz = 0;
    uint32_t SingleSiteControlModeType = 20000803u;
    uint32_t TactraControlType = 0;
    uint32_t ClasmoControlType = 0;
    uint32_t TD_InterfaceHardwareType = 20020515u;
    uint32_t CommunicationSystemType = 0;
    uint32_t SupportsHandSwAutoCal = 0; // only the low byte is the flag
    uint32_t FastWristSwitchingType = 0;
    std::string ConfigBlockDefinitionFileID; // the button-names file of this controller
    std::string FFS_AddressesFileID; // the full-settings address table, resolved into the program folder
};

extern const OBJ_CFG GLBL_VxDivaDevCapsObjCfg;
extern VX_DIVA_DEV_CAPS GLBL_HandDevCaps;  // hand/wrist controller, also the combined arm
extern VX_DIVA_DEV_CAPS GLBL_ElbowDevCaps; // elbow controller
extern int GLBL_AddrLayoutBits;            // 16 or 32 once register 1023 was read, else 0
extern int GLBL_ElbowOldLockScheme;
extern int GLBL_CL2CanDoCtrlModeSwitch;
extern long GLBL_ModuleRevisionCode;
extern long GLBL_ModuleSerialNumber;

// Defaults of a fresh record; an empty or missing name gives "VX_DIVA_DEV_CAPS_NoName_%d". 1, or -2
// without a record.
int Init_VX_DIVA_DEV_CAPS(VX_DIVA_DEV_CAPS* caps, const char* name);
// The field of key 0..43; another number is fatal ("Illegal index") and gives none.
void* VX_DIVA_DEV_CAPS_SEidxr(VX_DIVA_DEV_CAPS* caps, int key);
// The record's reader and writer, called by RememberObjSettings.
int RememberVxDivaDevCaps(VX_DIVA_DEV_CAPS* caps, TEXT_FILE_PACK* pack);
// The settings files' reader and writer of the capability record type (the shell registers it).
int ReadOrWriteDevCapsRecord(void* record, TEXT_FILE_PACK* pack);
// The key name of key 0..43, or none.
const char* DevCapsKeyName(int key);

// The record of the active controller (elbow record for the elbow, else the hand/wrist record).
VX_DIVA_DEV_CAPS* GetActiveDevCaps();
uint32_t GetCommunicationSystemType();
// SupportsCtrlType_nn (0..31) of the elbow record for the elbow, else of the hand/wrist record; 0 otherwise.
int GetDevCapsSupportsCtrlType(int n, int controllerKind);

// The prefix of the program identifier for a family letter and an address layout (16, 32, 0 unknown).
std::string GetProgramIdPrefix(int letter, int layoutBits);
// Reads 8 registers from firstReg: keeps printable characters, trims blanks, upper case. The length,
// -2 when fewer than 8 came (buffer emptied), -31000 without a buffer.
int AcquireFirmwareRevCode(char* buffer, int firstReg);
// The program identifier into a buffer of K_PROGRAM_ID_CHARS + 1: 1, -2 when a read failed, -31000
// without a buffer.
int AcquireFirmwareProgramID(char* buffer);
// Control system and controller of an identifier by its first four characters; 1, or -2 when unknown.
int IdentifyProgramID(const char* programId, int* controlSystem, int* controller);
void ResetProgramIdCache();
// Back to the state at program start: no capability records, no module numbers.
void DevCapsResetState();
// The identifier last read for a controller kind, or none.
const char* CachedProgramID(int controllerKind);
int EstablishDeviceCapabilities();
int AcquireElectronicsModuleInfo(int polls, int rounds, int cancelFlag);
int QueryHandDeviceByte();
