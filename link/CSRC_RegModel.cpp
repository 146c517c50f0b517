/*
 * Translates between controller addresses, raw register values, keywords and the numbers and texts
 * the user sees. InitRegAttrTable picks an attribute record for each node address and RegAttrOf
 * finds it again, so the table has to be filled before the per-address choices hold. The mode and
 * setting names go through one shared two-way lookup, which also supplies the paragraph names. The
 * variable-name tables are separate shared state, created empty on first use.
 */
#include "link/CSRC_RegModel.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_NodeCfgSets.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// clang-format off
const REG_ATTR K_REG_ATTR_RECORDS[K_REG_ATTR_COUNT] = {
    {-400, 0, 255,   0, 10,  40,  0, 10,  0},
    {-400, 0, 250,   0, 250, 50,  1, 50,  4},
    {-400, 0, 64,    0, 25,  50,  0, 25,  0},
    {-400, 0, 20,    0, 20,  20,  1, 20,  0},
    {-400, 0, 8,     0, 2,   8,   1, 8,   0},
    {-400, 0, 200,   0, 100, 200, 0, 200, 0},
    {-400, 0, 255,   0, 255, 255, 0, 255, 1},
    {-400, 0, 255,   0, 255, 255, 0, 255, 2},
    {-400, 0, 255,   0, 255, 255, 0, 255, 3},
    {-400, 0, 255,   0, 100, 100, 0, 25,  0},
    {-400, 0, 255,   0, 100, 100, 0, 100, 0},
    {-400, 0, 50,    0, 50,  10,  1, 10,  4},
    {-400, 0, 100,   0, 100, 100, 0, 100, 0},
    {-400, 0, 200,   0, 200, 200, 0, 200, 0},
    {-400, 0, 250,   0, 250, 50,  2, 50,  4},
    {-400, 0, 255,   0, 255, 255, 0, 20,  0},
    {-400, 0, 50,    0, 50,  10,  1, 5,   4},
    {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0},
    {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0},
    {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0},
    {-401, 0, 0, 0, 0, 0, 0, 0, 0}, {-401, 0, 0, 0, 0, 0, 0, 0, 0},
    {-401, 0, 1023,  0, 100, 400, 0, 400, 0},
    {-401, 0, 4095,  0, 100, 100, 0, 100, 0},
    {-401, 0, 25600, 0, 100, 400, 0, 400, 0},
    {-401, 0, 32767, 0, 100, 400, 0, 400, 0},
};
// clang-format on

struct DISPLAY_MODE_WORD {
    const char* keyword;
    int code;
};
const DISPLAY_MODE_WORD K_DISPLAY_MODES[] = {
    {"KDM_STD", 0},   {"KDM_BIN1", 1},     {"KDM_DEC1", 2},     {"KDM_HEX1", 3},
    {"KDM_CENTI", 4}, {"KDM_OFF_ON_1", 4}, {"KDM_NO_YES_1", 5}, {"KDM_A_B_1", 6},
    {"KDM_BIT0", 20}, {"KDM_BIT1", 21},    {"KDM_BIT2", 22},    {"KDM_BIT3", 23},
    {"KDM_BIT4", 24}, {"KDM_BIT5", 25},    {"KDM_BIT6", 26},    {"KDM_BIT7", 27}};

// The position is the mode number, and ParagraphName puts the text into paragraph names, so a
// change of order or spelling changes the paragraph a mode refers to.
const char* const K_CONTROL_MODE_NAMES[K_CTRL_MODE_COUNT] = {
    "CANNOT_OPERATE",          "BIMOVA_DUAL_EMG_SERVO",
    "BIMOVA_DUAL_EMG_RATE",    "BIMOVA_SINGLE_EMG_SERVO",
    "BIMOVA_SINGLE_EMG_RATE",  "DUAL_EMG_SERVO",
    "DUAL_EMG_RATE",           "FORCE_SINGLE_CHANNEL_SERVO",
    "SINGLE_CHANNEL_RATE_EMG", "SINGLE_CHANNEL_RATE_FORCE",
    "DUAL_EMG_FIRST_OVER",     "EMG_SINGLE_CHANNEL_SERVO",
    "FILTERED_DUAL_EMG",       "FILTERED_SINGLE_RATE_EMG",
    "DUAL_FORCE_RATE",         "FILTERED_DUAL_EMG_FIRST_O"};

const char* const K_UI_PGM_SETTING_NAMES[K_UIPGM_SETTING_COUNT] = {
    "ReverseAnimatedHandPolarity", "ReverseAnimatedWristPolarity", "MotorControllerType",
    "ControlSystemType",           "ReverseAnimatedElbowPolarity", "RS232CommPort"};

// The sign of *index on entry picks the direction: 0 or more turns a number into its text, a
// negative value searches for name and writes the number back. A caller must therefore make *index
// negative before a search; a leftover 3 would return entry 3 and ignore name.
const char* NameLookup(int* index, const char* name, const char* const* table, int count, const char* above) {
    if (!index) return nullptr;
    if (*index >= 0) {
        if (*index < count) return table[*index];
        return above;
    }
    *index = K_NO_VALUE;
    if (!name) return nullptr;
    for (int i = 0; i < count; ++i)
        if (strcasecmp(name, table[i]) == 0) {
            *index = i;
            return table[i];
        }
    return nullptr;
}

int ParagraphName(std::string* buffer, int mode, const char* format, const char* fatalText) {
    if (!buffer) return -2;
    // The mask keeps the number within the 16 names and drops the option bits above it: 0x16 gives
    // 6.
    int m = mode & 15;
    const char* name = NameTbl_ControlModes(&m, nullptr);
    if (!name) {
        return FatalShutDown(fatalText);
    }
    char text[96];
    // The precision pads the number to two digits, so mode 6 can become
    // CONFIG_SET_06_DUAL_EMG_RATE.
    std::snprintf(text, sizeof text, format, m, name);
    *buffer = text;
    return 1;
}

} // namespace

REG_ATTR GLBL_RegAttrs[K_REG_ATTR_COUNT] = {
#define R(i) K_REG_ATTR_RECORDS[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10),
    R(11), R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21),
    R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31)
#undef R
};
unsigned char GLBL_RegAttrIdx[K_NODE_ADDR_COUNT];
std::vector<VAR_NAME_REC> NODE_VAR_NAMES;
std::vector<VAR_NAME_REC> EEPROM_VAR_NAMES;

int IsNodeAddr(int address) {
    return address >= 0 && address < K_NODE_ADDR_COUNT ? 1 : 0;
}

int IsIntEEPROMAddr(int address) {
    return address >= K_INT_EEPROM_ADDR_FIRST && address <= K_INT_EEPROM_ADDR_LAST ? 1 : 0;
}

// The address ranges overlap: 1024 to 3071 passes both this test and IsNodeAddr, so the predicates
// alone do not tell which memory a number belongs to.
int IsExtEEPROMAddr(int address) {
    return address >= K_EXT_EEPROM_ADDR_FIRST && address <= K_EXT_EEPROM_ADDR_LAST ? 1 : 0;
}

int IsNodeCfgIdx(int index) {
    return index >= 0 && index < GLBL_NodeCfgCount ? 1 : 0;
}

int IsSingleChannelCtrlMode(int mode) {
    switch (mode) {
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 11:
            return 1;
        default:
            return 0;
    }
}

int MemBlkContextDiffers(const MEMBLK* block) {
    if (!block) return 1;
    return block->ControllerContext != GLBL_ActiveController || block->SystemContext != GLBL_ControlSystem
               ? 1
               : 0;
}

int DisplayModeStr2Code(const char* keyword) {
    if (!keyword) return K_NO_VALUE;
    for (const auto& d : K_DISPLAY_MODES)
        if (strcasecmp(keyword, d.keyword) == 0) return d.code;
    return K_NO_VALUE;
}

// Every address first falls back to record 0, so a second call for another system leaves no
// earlier choice behind. The common addresses follow, then those that depend on the system. The
// arm system is tested first and wins whatever the controller is.
int InitRegAttrTable(int controlSystem, int controller) {
    std::fill(std::begin(GLBL_RegAttrIdx), std::end(GLBL_RegAttrIdx), 0);
    // There is no range check here: the addresses index the array directly and must lie below
    // K_NODE_ADDR_COUNT.
    auto set = [](std::initializer_list<int> addresses, int record) {
        for (int a : addresses)
            GLBL_RegAttrIdx[a] = static_cast<unsigned char>(record);
    };
    set({606, 607}, 5);
    set({123}, 14);
    set({608, 609, 91, 92, 93, 610, 611, 612, 613}, 10);
    set({127, 117, 128}, 1);
    set({118}, 0);
    set({134}, 7);
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        set({125}, 14);
        set({116}, 11);
        set({104, 105}, 14);
    } else if (controller != K_HAND_WRIST_CONTROLLER) {
        set({125}, 15);
        set({116}, 11);
        set({104}, 15);
        set({105}, 10);
    } else {
        set({125}, 14);
        set({116}, 16);
        set({104}, 15);
        set({105}, 10);
        set({1264}, 30);
        set({1266, 1268, 1270, 1272, 1274}, 28);
        set({1280, 1282, 1284}, 31);
        set({1142}, 8);
    }
    return 1;
}

const REG_ATTR& RegAttrOf(int address) {
    // The remainder keeps the lookup inside the table even if the writable index array holds a
    // larger number: 33 would read record 1.
    return GLBL_RegAttrs[IsNodeAddr(address) ? GLBL_RegAttrIdx[address] % K_REG_ATTR_COUNT : 0];
}

int RegAttrUserToRaw(const REG_ATTR& attr, int userValue) {
    // std::clamp needs a lower bound that is not above the upper one, hence the inner min. The
    // limits apply before the scaling: with record 16 a user value of 9 becomes 5, and 5 of 0 to
    // 10 maps to raw 25 of 0 to 50.
    const int user = std::clamp(userValue, std::min(attr.limitMin, attr.limitMax), attr.limitMax);
    // An empty user range would give the scaling a span of zero; the reserve records 17 to 27
    // leave here with 0.
    if (attr.userMax == attr.userMin) return attr.rawMin;
    const int raw = ScaleIntoRange(attr.rawMin, attr.rawMax, user, attr.userMin, attr.userMax);
    return std::clamp(raw, std::min(attr.rawMin, attr.rawMax), attr.rawMax);
}

// The edit limits do not apply in this direction: raw 50 in record 16 gives user value 10, though
// an edit stops at 5.
int RegAttrRawToUser(const REG_ATTR& attr, int rawValue) {
    if (attr.rawMax == attr.rawMin) return attr.userMin;
    return ScaleIntoRange(attr.userMin, attr.userMax, rawValue, attr.rawMin, attr.rawMax);
}

int RegAttrDisplayValue(const REG_ATTR& attr, int userValue) {
    // The empty reserve records have no user range; a value text then shows 0 rather than dividing by it.
    if (attr.userMax == 0) return 0;
    // With record 1, a user value of 25 gives 25 x 250 / 50 = 125, which display mode 4 shows as
    // hundredths, 1.25.
    return RoundedDiv(userValue * attr.dispRef, attr.userMax);
}

const char* NameTbl_ControlModes(int* mode, const char* name) {
    return NameLookup(mode, name, K_CONTROL_MODE_NAMES, K_CTRL_MODE_COUNT, "NOT_ESTABLISHED");
}

const char* NameTbl_UIPgmSettings(int* index, const char* name) {
    return NameLookup(index, name, K_UI_PGM_SETTING_NAMES, K_UIPGM_SETTING_COUNT, nullptr);
}

int CfgBtnsSetParagraphName(std::string* buffer, int mode) {
    return ParagraphName(buffer, mode, "CFGBTNS_SET_%0.2d_%s",
                         "Internal Error: Control Mode name is not recognized! (200309261330");
}

// Only the settings paragraph is shared: this function gives 0x1A the same name as 6, while
// CfgBtnsSetParagraphName gives it CFGBTNS_SET_10_DUAL_EMG_FIRST_OVER.
int ConfigSetParagraphName(std::string* buffer, int mode) {
    // The first-over mode keeps its settings in the paragraph of its differential twin.
    const int m = (mode & 15) == 10 ? 6 : mode;
    return ParagraphName(buffer, m, "CONFIG_SET_%0.2d_%s",
                         "Internal Error: Control Mode Name is not recognized! (200309261331)");
}

// Replaces both tables at once, which drops all names and invalidates the text pointers that the
// two name getters handed out earlier.
void InitVarNameTables() {
    NODE_VAR_NAMES.assign(K_NODE_ADDR_COUNT, VAR_NAME_REC{});
    EEPROM_VAR_NAMES.assign(K_EXT_EEPROM_ADDR_COUNT, VAR_NAME_REC{});
}

// The returned text belongs to the table, so it lasts only until that alias or the table changes.
const char* GetNodeVarName(int address, int alias) {
    if (address == -2) return "";
    if (!IsNodeAddr(address) || alias < 0 || alias > 3) return "!ERROR!";
    if (NODE_VAR_NAMES.empty()) InitVarNameTables();
    return NODE_VAR_NAMES[size_t(address)].alias[size_t(alias)].c_str();
}

const char* GetEEPROMVarName(int base, int address, int alias) {
    if (address == -2) return "";
    const int index = address - base;
    if (index < 0 || index >= K_EXT_EEPROM_ADDR_COUNT || alias < 0 || alias > 3) return "!ERROR!";
    if (EEPROM_VAR_NAMES.empty()) InitVarNameTables();
    return EEPROM_VAR_NAMES[size_t(index)].alias[size_t(alias)].c_str();
}

namespace {
// Walks the table from the lowest index, so when two records share an alias the lower one is
// found. Unlike in the keyword lookups, case counts.
int FindVarByName(std::vector<VAR_NAME_REC>& table, const char* name) {
    if (!name || !*name) return -1;
    if (table.empty()) InitVarNameTables();
    for (size_t i = 0; i < table.size(); ++i)
        for (const auto& a : table[i].alias)
            if (!a.empty() && a == name) return int(i);
    return -1;
}
} // namespace

int FindNodeVarByName(const char* name) {
    return FindVarByName(NODE_VAR_NAMES, name);
}

int FindEEPROMVarByName(const char* name) {
    return FindVarByName(EEPROM_VAR_NAMES, name);
}

int GetEEPROMVarSizeCode(int index) {
    if (index < 0 || index >= K_EXT_EEPROM_ADDR_COUNT) return -2;
    if (EEPROM_VAR_NAMES.empty()) InitVarNameTables();
    return EEPROM_VAR_NAMES[size_t(index)].sizeCode;
}

const char* CfgListFlag2Str(const int* flags, int index) {
    if (!flags) {
        NullArgumentError("CfgListFlag2Str", "CfgListFlags");
        return "";
    }
    // From here index selects in both arrays, so flags needs an entry for each node-configuration
    // entry, and entry 0 must exist even when the index given is bad.
    if (!IsNodeCfgIdx(index)) index = 0;
    const bool set = flags[index] != 0;
    switch (GLBL_NodeCfgRegs[index].dspMode) {
        case KDM_OFF_ON_1:
            return set ? "ON" : "OFF";
        case KDM_NO_YES_1:
            return set ? "Yes" : "No";
        case KDM_A_B_1:
            return set ? "B" : "A";
        default:
            return set ? "?1?" : "?0?";
    }
}
