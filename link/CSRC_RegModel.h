// The register model: what the controller's flat address space means. Address ranges and their
// predicates, the attribute records that map a register's raw value onto the number the user sees and
// edits, the per-address choice of record for the current control system, the display-mode keywords of
// the node-configuration lists, the names of the control modes and of the program settings, the
// paragraph names built from control modes, and the command terminal's variable-name tables.
#pragma once

#include "link/CSRC_RegMirror.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MEMBLK;

constexpr int K_NODE_ADDR_COUNT = K_REG_MIRROR_SIZE; // every address of the mirror
constexpr int K_INT_EEPROM_ADDR_FIRST = 257;
constexpr int K_INT_EEPROM_ADDR_LAST = 432;
constexpr int K_EXT_EEPROM_ADDR_FIRST = 1024;
constexpr int K_EXT_EEPROM_ADDR_LAST = 4079;
constexpr int K_EXT_EEPROM_ADDR_COUNT = K_EXT_EEPROM_ADDR_LAST - K_EXT_EEPROM_ADDR_FIRST + 1; // 3056

constexpr int K_REG_ATTR_COUNT = 32;
constexpr int K_REG_ATTR_ONE_BYTE = -400;
constexpr int K_REG_ATTR_TWO_BYTES = -401;

// Display modes of the node-configuration lists and of the attribute records.
constexpr int KDM_STD = 0;
constexpr int KDM_BIN1 = 1;
constexpr int KDM_DEC1 = 2;
constexpr int KDM_HEX1 = 3;
constexpr int KDM_CENTI = 4; // a record's value shown in hundredths; in a list, a flag shown "ON"/"OFF"
constexpr int KDM_OFF_ON_1 = 4;
constexpr int KDM_NO_YES_1 = 5;
constexpr int KDM_A_B_1 = 6;
constexpr int KDM_BIT0 = 20; // KDM_BIT0 .. KDM_BIT7 are 20 .. 27

constexpr int K_CTRL_MODE_COUNT = 16;
constexpr int K_UIPGM_SETTING_COUNT = 6;

// How a register's raw value maps to the number the user sees and edits.
struct REG_ATTR {
    int32_t type; // -400 one byte, -401 two bytes (high byte first)
    int32_t rawMin;
    int32_t rawMax;
    int32_t userMin;
    int32_t dispRef; // the number shown for the user maximum (hundredths in display mode 4)
    int32_t userMax;
    int32_t limitMin; // edits are clamped to the limits
    int32_t limitMax;
    int32_t dispMode; // 0 plain, 1 binary, 2 decimal, 3 hexadecimal, 4 hundredths
};

extern REG_ATTR GLBL_RegAttrs[K_REG_ATTR_COUNT];
extern unsigned char GLBL_RegAttrIdx[K_NODE_ADDR_COUNT]; // record number per node address

int IsNodeAddr(int address);
int IsIntEEPROMAddr(int address);
int IsExtEEPROMAddr(int address);
int IsNodeCfgIdx(int index);
// 1 for the single-channel control modes 3, 4, 7, 8, 9 and 11.
int IsSingleChannelCtrlMode(int mode);
// 1 when the block is missing or bound to another controller or control system than the active ones.
int MemBlkContextDiffers(const MEMBLK* block);

// Keyword (case ignored) to display-mode code; -32767 for any other text or none.
int DisplayModeStr2Code(const char* keyword);

// Fills GLBL_RegAttrIdx for a control system and controller; 1.
int InitRegAttrTable(int controlSystem, int controller);
// The attribute record of a node address (record 0 for addresses outside the mirror).
const REG_ATTR& RegAttrOf(int address);
// A user value clamped to the record's limits and mapped onto its raw range.
int RegAttrUserToRaw(const REG_ATTR& attr, int userValue);
// A raw value mapped onto the record's user range.
int RegAttrRawToUser(const REG_ATTR& attr, int rawValue);
// The number a value text shows for a user value: user x display reference / user maximum (0 for a
// record without a user range).
int RegAttrDisplayValue(const REG_ATTR& attr, int userValue);

// Mode 0..15: its name; 16 or more: "NOT_ESTABLISHED". A negative *mode looks the name up (case ignored)
// and stores its number, or stores -32767 and gives none.
const char* NameTbl_ControlModes(int* mode, const char* name);
// The same for the six program settings of "$$UIPGM.SET" (6 or more gives none).
const char* NameTbl_UIPgmSettings(int* index, const char* name);
// "CFGBTNS_SET_%0.2d_%s" of mode AND 15; 1, or -2 after the fatal report.
int CfgBtnsSetParagraphName(std::string* buffer, int mode);
// "CONFIG_SET_%0.2d_%s" of mode AND 15, mode 10 sharing the paragraph of mode 6; 1, or -2.
int ConfigSetParagraphName(std::string* buffer, int mode);

// The command terminal's variable names: 4 aliases, per-bit names and a size code (0 byte, 1 word,
// 3 long word) per node address and per HC9S12 EEPROM address.
struct VAR_NAME_REC {
    std::array<std::string, 4> alias;
    std::vector<std::string> bitNames;
    unsigned char sizeCode = 0;
};
extern std::vector<VAR_NAME_REC> NODE_VAR_NAMES;   // K_NODE_ADDR_COUNT records
extern std::vector<VAR_NAME_REC> EEPROM_VAR_NAMES; // K_EXT_EEPROM_ADDR_COUNT records, index = address - 1024
void InitVarNameTables();
// The alias name; "!ERROR!" for bad arguments; "" for the address -2.
const char* GetNodeVarName(int address, int alias);
const char* GetEEPROMVarName(int base, int address, int alias);
// The address (or EEPROM index) whose alias equals the name exactly; -1 when none or for no name.
int FindNodeVarByName(const char* name);
int FindEEPROMVarByName(const char* name);
// The size code of an EEPROM index; -2 for a bad index.
int GetEEPROMVarSizeCode(int index);

// The flag text of a node-configuration entry by its display mode: "ON"/"OFF", "Yes"/"No", "B"/"A",
// otherwise "?1?"/"?0?". An index outside the list takes entry 0; no array is fatal ("").
const char* CfgListFlag2Str(const int* flags, int index);
