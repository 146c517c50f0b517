// Configuration button sets (titles, defaults, register targets and display locations of up to 48
// node-configuration buttons), stored strings of one line, and the target-text parser.
#pragma once

#include "storage/CSRC_SettingsStorage.h"

#include <string>

constexpr const char* K_CFGBTNS_SET_ERROR_ID = "20010103";
constexpr const char* K_STRING_ERROR_ID = "19950507";
constexpr int K_CFGBTNS_DEFAULT_BUTTONS = 48;
constexpr int K_CFGBTNS_DEFAULT_FULL_TITLE_SIZE = 33;
constexpr int K_CFGBTNS_DEFAULT_SHORT_TITLE_SIZE = 25;
constexpr int K_CFGBTNS_DEFAULT_DSPLOC_ARRAYS = 64;
constexpr int K_CFGBTNS_DEFAULT_SETTING_SIZE = 4;
constexpr int K_CFGBTNS_TARGET_SIZE = 32;
constexpr unsigned char K_DSPLOC_NONE = 130;
constexpr uint32_t K_CFGBTNS_DEFAULT_KEY_MASK = 1008; // keys 4 to 9: the lists and the display locations

struct CFGBTNS_SET {
    OBJ_ID* id;
    int NumberOfButtons;
    int FullTitleMaxLen;
    int ShortTitleMaxLen;
    int NmbrOfDspLocArys;
    char** FullTitles;
    char** ShortTitles;
    char** DefaultSettings;
    char** Targets;
    unsigned char** DispLocArrays;
    int NumberOfActiveButtons;
};

struct STRING {
    OBJ_ID* id;
    char* ch;
    int size;
};

extern const OBJ_CFG GLBL_CfgBtnsSetObjCfg;
extern const OBJ_CFG GLBL_StringObjCfg;

// The display-mode keywords belong to the register model; it hands its keyword lookup (keyword to
// code, -32767 for none) to the target parser here.
using DisplayModeLookup = int (*)(const char* keyword);
void SetCfgBtnDisplayModeLookup(DisplayModeLookup lookup);

// Sizes below 1 (for the arrays below 0) take the defaults 48, 33, 25 and 64. 1; -2 after the
// null-argument report; a filled holder is left unchanged.
int ConstructCfgBtnsSetObj(CFGBTNS_SET** holder, const char* name, int buttons, int fullTitleSize,
                           int shortTitleSize, int arrays);
int InitCfgBtnsSetObject(CFGBTNS_SET* set, const char* name, int buttons, int fullTitleSize,
                         int shortTitleSize, int arrays);
int ClearCfgBtnsSet(CFGBTNS_SET* set);
// The field of key 0..9 (fatal outside).
void* CFGBTNS_SET_SEidxr(CFGBTNS_SET* set, int keyIndex);
int RememberCfgBtnsSet(CFGBTNS_SET* set, TEXT_FILE_PACK* pack);

// Parses "address:high,low,KEYWORD" (separators ":, \t\n", one between tokens). 1, or -2 with every
// out value -32767 where it was not set.
int ParseCfgBtnTarget(const char* text, int* address, int* highBit, int* lowBit, int* dataType,
                      int* displayMode);
// Copies the token at *position (up to a delimiter, the end, length characters or 2051) into out;
// a delimiter ending the token is consumed (and kept when keepDelimiter is 1). 1, or -2 for an empty
// token or one that does not fit into bufferSize - 1 characters.
int ScanToken(int* position, int length, const char* text, int keepDelimiter, const char* delimiters,
              std::string* out, int bufferSize);

int RememberStringObj(STRING* string, TEXT_FILE_PACK* pack);
