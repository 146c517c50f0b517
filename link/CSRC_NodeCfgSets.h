// Node configuration sets: the list of up to 48 registers that hold a controller's user settings (it
// depends on the control system, the controller and its control mode and comes from the button-names
// files), the four named sets of values kept for it, moving a set between the controller and memory,
// filling a set from the controller's EEPROM packet, storing and recalling sets in files, restoring the
// factory defaults of a control mode, and the program settings file "$$UIPGM.SET".
#pragma once

#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_TaggedValues.h"

#include <string>

constexpr int K_NODE_CFG_MAX = 48;
constexpr int K_NODE_CFG_MIN = 18;
constexpr int K_NAMETBL_RELOAD_FROM_MODE = -24999; // -25000 - m reloads the list of mode m
constexpr int K_NAMETBL_RELOAD_MODE_BASE = -25000;
constexpr int K_SHORT_NAME_OFFSET = 10000;
constexpr int K_CFG_FILL_FROM_CONTROLLER = 87; // 'W': the set is filled from the controller
constexpr int K_CFG_WRITE_TO_CONTROLLER = 82;  // 'R': the set is written into the controller
constexpr int K_CFG_SYNC_COPY = -4004;
constexpr int K_CFG_RANGE_WHOLE_LIST = -5000;
constexpr int K_NODE_CFG_DATA_BYTE = -400;
constexpr int K_NODE_CFG_DATA_WORD = -401;
constexpr int K_NODE_CFG_DATA_LONG = -402;
constexpr int K_NODE_CFG_DATA_BIT = -414;
constexpr int K_NODE_CFG_DATA_FIELD = -421;
constexpr int K_DSPLOC_COUNT = 64;
constexpr const char* K_UIPGM_SETTINGS_FILE = "$$UIPGM.SET";

struct NODE_CFG_REG {
    int address; // a value outside 0..3071: the entry has no register
    int hiBit;
    int loBit;
    int dspMode;
    int dataType;
};

extern NODE_CFG_REG GLBL_NodeCfgRegs[K_NODE_CFG_MAX];
extern int GLBL_NodeCfgCount;
extern CFGBTNS_SET* StoreRecallBtnNamesAndTags;
extern TEXT_FILE_PACK* GLBL_K9HWBtnNamesAndTags;
extern TEXT_FILE_PACK* GLBL_K9ElbowBtnNamesAndTags;
extern TEXT_FILE_PACK* GLBL_CL2BtnNamesAndTags;
extern TEXT_FILE_PACK* GLBL_VantorArmBtnNamesAndTags;

// The four sets: the screens' working copy, the EEPROM image, the current and the reference set.
extern MEMBLK* GLBL_ScrNodeCfgSet;    // "MEMBLK_SCR_NODE_CONFIG"
extern MEMBLK* GLBL_EEPROMNodeCfgSet; // "MEMBLK_EEPROM_NODE_CONFIG"
extern MEMBLK* GLBL_CurNodeCfgSet;    // "MEMBLK_CUR_NODE_CONFIG"
extern MEMBLK* GLBL_RefNodeCfgSet;    // "MEMBLK_REF_NODE_CONFIG"
extern MEMBLK* GLBL_UIPgmSettings;    // "UI_PROGRAM_CONFIG_SETTINGS"
extern TEXT_FILE_PACK* GLBL_UIPgmSettingsFile;
extern int GLBL_SnglSiteVariant;

// Index n gives entry n's full name, n + 10000 its short name; a negative *index looks the name up (case
// ignored) and stores its index, or -32767; -24999 .. -25015 reload the list and give "FILE_LOADED".
// Without an index only the button-names files are bound. None when nothing is to give.
// Back to the state at program start: no list, files or sets loaded, the link's hooks installed.
void NodeCfgSetsResetState();
const char* NameTbl_NodeCfgRegs(int* index, const char* name);
// The index of a name; an unknown name is fatal (-32767).
int GetNodeCfgIdxByName(const char* name);
// The display-location number (0..63) of the controller's current mode; autoCal -2018 reads the
// controller's auto-calibration flags. -2 on failure.
int GetNodeCfgDspLocIdx(int autoCal);
// The display-location array in use for a number (0..63).
unsigned char* NodeCfgDspLocArray(int number);

int AcquireNodeCfgSet(MEMBLK** set, const char* name, const char* message);
int AcquireScrNodeCfgSet();
int AcquireCurNodeCfgSet();
int AcquireRefNodeCfgSet();
int AcquireEEPROMNodeCfgSet();
// Direction 87 fills the set from the controller, 82 writes it into the controller: 1, -2, or -31000.
int ConnectNodeCfgToMemBlk(MEMBLK* set, int direction);
int ProgramNodeCfgSet(MEMBLK** set, const char* name, const char* message);
int NullifyNodeCfgSet(MEMBLK** set);
int SetCfgMemBlkIdxRange(MEMBLK* set, int rangeSpec);
// 1 when a value differs from the mirror, else 0; mode -4004 also copies the differing values.
int TestCfgBlkSync(MEMBLK* set, int mode);
// The set's mode 'W' stores it into the file, 'R' recalls it into the controller and its EEPROM.
int StoreOrRecallNodeCfgSet(MEMBLK* set, TEXT_FILE_PACK* file);
int RememberUIPgmConfigSettings(int mode);
// The start-up read of "$$UIPGM.SET". A file that is there but does not read whole (empty, cut short, a
// setting missing or malformed) is kept aside under another name and the defaults are written as for a
// missing file. 1 read as it was; K_UIPGM_FILE_RECOVERED when the defaults replaced a damaged file (the
// file's name and the name it is kept under in damagedName and keptAs); else the failed read's result.
constexpr int K_UIPGM_FILE_RECOVERED = 2;
int LoadUIPgmConfigSettingsAtStart(std::string* damagedName, std::string* keptAs);
// The value of a program setting (index 0..5), -32767 when unknown.
int UIPgmSetting(int index);
int RestoreFactoryDefaultSettings();
// Fills the EEPROM set from packet data: code 2000 legacy, 4253 framed. 1 when taken, 0 otherwise.
int CopyEEPROM_FastPktDataToCfgBlk(const unsigned char* data, int code, MEMBLK** set);
int CopyEEPROM_ExpFastPktDataToCfgBlk(const unsigned char* expansion, int kind, int count, MEMBLK* set);
int GetAutoCalFlagsFromCfgBlk(const MEMBLK* set);
// The caption a flag button shows for flags[index]: alternateText while set when there is one, its own
// text otherwise; without one the flag text of the entry.
const char* CfgFlagBtnCaption(const int* flags, int index, const char* text, const char* alternateText);

// The entries the shell wires into the framing's and the settings files' hooks: the EEPROM set filled from
// packet data, a register's index in the list in use (-32767 before the first load), and the controller,
// control system and list length the tagged values are read and written for.
int CopyEEPROMPacketToEEPROMSet(const unsigned char* data, int code);
int NodeCfgIdxForPackets(const char* name);
NODE_CFG_CONTEXT CurrentNodeCfgContext();
