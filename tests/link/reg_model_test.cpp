/*
 * Checks the register model through its global tables and free functions: display mode keywords,
 * the choice of an attribute record for each address, conversion between user, raw and displayed
 * values, and lookups of names and addresses. InitRegAttrTable must run first for a control system
 * and controller, as it fills GLBL_RegAttrIdx; an entry there is an index into GLBL_RegAttrs,
 * whose records the conversion functions take. These tables are global and keep their contents
 * from one call to the next, so a test sets up the state it depends on.
 */
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"

#include <gtest/gtest.h>

// The numbered bit keywords map to 20 plus the bit, so kdm_bit5 gives 25, and the range ends at
// bit 7. KDM_CENTI and KDM_OFF_ON_1 share code 4, which means a code cannot be turned back into
// one keyword. An unknown keyword and a null pointer both give -32767.
TEST(RegModel, DisplayModeKeywordsGiveTheirCodesIgnoringCase) {
    const struct {
        const char* keyword;
        int code;
    } cases[] = {{"KDM_STD", 0},         {"KDM_BIN1", 1},     {"KDM_DEC1", 2},     {"KDM_HEX1", 3},
                 {"KDM_CENTI", 4},       {"KDM_OFF_ON_1", 4}, {"KDM_NO_YES_1", 5}, {"KDM_A_B_1", 6},
                 {"KDM_BIT0", 20},       {"kdm_bit5", 25},    {"KDM_BIT7", 27},    {"KDM_BIT8", -32767},
                 {"KDM_OFF_ON", -32767}, {"", -32767}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayModeStr2Code(c.keyword), c.code) << c.keyword;
    EXPECT_EQ(DisplayModeStr2Code(nullptr), -32767);
}

// The same address can need a different record on another system or controller: 116 is record 16
// on the first combination and 11 on the other two. Record 0 is what 1264 gets where only the hand
// and wrist controller of another system has a record for it.
TEST(RegModel, AttributeRecordsArePickedPerSystemAndController) {
    const struct {
        int system, controller, address, record;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 606, 5},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 613, 10},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 117, 1},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 116, 16},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 125, 14},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 1264, 30},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 1274, 28},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 1284, 31},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 1142, 8},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 125, 15},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 116, 11},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 104, 15},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 105, 10},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 1264, 0},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 104, 14},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 105, 14},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 116, 11},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 1264, 0},
    };
    for (const auto& c : cases) {
        InitRegAttrTable(c.system, c.controller);
        EXPECT_EQ(GLBL_RegAttrIdx[c.address], c.record) << c.address;
    }
}

// Guards against an initialisation that only writes the addresses it knows. Without clearing the
// table first, 1264 would keep record 30 from the hand setup.
TEST(RegModel, InitialisingForTheElbowAfterTheHandClearsTheHandOnlyRecords) {
    InitRegAttrTable(K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER);
    ASSERT_EQ(GLBL_RegAttrIdx[1264], 30);
    InitRegAttrTable(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    EXPECT_EQ(GLBL_RegAttrIdx[1264], 0);
    EXPECT_EQ(GLBL_RegAttrIdx[1142], 0);
}

// Clamping comes before scaling: record 16 turns user 10 into 5 and then into raw 25. For record
// 10, user 50 is 50 * 255 / 100 = 127.5, which rounds up to 128.
TEST(RegModel, UserValuesAreClampedToTheLimitsAndScaledOntoTheRawRange) {
    const struct {
        int record, user, raw;
    } cases[] = {
        {10, 100, 255}, // thresholds: user 100 is raw 255
        {10, 50, 128},  // rounded
        {10, 150, 255}, // clamped to the limit maximum
        {5, 120, 120},  // gains: user = raw
        {1, 50, 250},   // time: one user unit of 0.05 s is 5 raw units of 10 ms
        {1, 0, 5},      // limit minimum 1
        {14, 1, 10},    // limit minimum 2
        {16, 10, 25},   // limit maximum 5
        {9, 100, 64},   // limit maximum 25
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegAttrUserToRaw(GLBL_RegAttrs[c.record], c.user), c.raw) << "record " << c.record;
    EXPECT_EQ(RegAttrRawToUser(GLBL_RegAttrs[10], 255), 100);
    EXPECT_EQ(RegAttrRawToUser(GLBL_RegAttrs[1], 250), 50);
}

TEST(RegModel, AValueTextOfARecordWithoutUserRangeShowsZeroInsteadOfDividing) {
    EXPECT_EQ(RegAttrDisplayValue(GLBL_RegAttrs[20], 7), 0);
    EXPECT_EQ(RegAttrUserToRaw(GLBL_RegAttrs[20], 7), 0);
    EXPECT_EQ(RegAttrRawToUser(GLBL_RegAttrs[20], 7), 0);
    // The display function takes user units, not raw ones: 25 units of 0.05 s make 1.25 s.
    EXPECT_EQ(RegAttrDisplayValue(GLBL_RegAttrs[1], 25), 125); // hundredths: 1.25 s
    EXPECT_EQ(RegAttrDisplayValue(GLBL_RegAttrs[5], 200), 100);
}

// 0x1A masked with 0x0F is mode 10. The configuration set for mode 10 is the one of mode 6, while
// the button set has a paragraph of its own, numbered 10.
TEST(RegModel, ParagraphNamesUseTheLowFourBitsAndTheFirstOverModeSharesItsTwin) {
    std::string name;
    ASSERT_EQ(ConfigSetParagraphName(&name, 0x1A), 1);
    EXPECT_EQ(name, "CONFIG_SET_06_DUAL_EMG_RATE");
    ASSERT_EQ(CfgBtnsSetParagraphName(&name, 0x1A), 1);
    EXPECT_EQ(name, "CFGBTNS_SET_10_DUAL_EMG_FIRST_OVER");
    ConfigSetParagraphName(&name, 15);
    EXPECT_EQ(name, "CONFIG_SET_15_FILTERED_DUAL_EMG_FIRST_O");
}

// A null name looks up by number; otherwise the name is matched without regard to case and its
// number is written through the pointer. A miss returns null and, for control modes, stores
// -32767. The -1 set beforehand keeps an old number from passing as a result.
TEST(RegModel, ControlModeAndProgramSettingNamesLookUpBothWays) {
    int mode = 20;
    EXPECT_STREQ(NameTbl_ControlModes(&mode, nullptr), "NOT_ESTABLISHED");
    mode = -1;
    EXPECT_STREQ(NameTbl_ControlModes(&mode, "dual_emg_rate"), "DUAL_EMG_RATE");
    EXPECT_EQ(mode, 6);
    mode = -1;
    EXPECT_EQ(NameTbl_ControlModes(&mode, "NO_SUCH_MODE"), nullptr);
    EXPECT_EQ(mode, -32767);
    int setting = 5;
    EXPECT_STREQ(NameTbl_UIPgmSettings(&setting, nullptr), "RS232CommPort");
    setting = 6;
    EXPECT_EQ(NameTbl_UIPgmSettings(&setting, nullptr), nullptr);
    setting = -1;
    NameTbl_UIPgmSettings(&setting, "controlsystemtype");
    EXPECT_EQ(setting, 3);
}

TEST(RegModel, AddressPredicatesAndSingleChannelModes) {
    EXPECT_EQ(IsNodeAddr(3071), 1);
    EXPECT_EQ(IsNodeAddr(3072), 0);
    EXPECT_EQ(IsIntEEPROMAddr(257), 1);
    EXPECT_EQ(IsIntEEPROMAddr(433), 0);
    EXPECT_EQ(IsExtEEPROMAddr(4079), 1);
    EXPECT_EQ(IsExtEEPROMAddr(1023), 0);
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(IsSingleChannelCtrlMode(m), m == 3 || m == 4 || m == 7 || m == 8 || m == 9 || m == 11) << m;
}

TEST(RegModel, VariableNamesAreEmptySoNoNameIsFound) {
    InitVarNameTables();
    EXPECT_EQ(FindNodeVarByName("Gain"), -1);
    EXPECT_EQ(FindNodeVarByName(""), -1);
    EXPECT_EQ(FindEEPROMVarByName("Gain"), -1);
    EXPECT_STREQ(GetNodeVarName(3072, 0), "!ERROR!");
    EXPECT_STREQ(GetNodeVarName(-2, 0), "");
    EXPECT_STREQ(GetEEPROMVarName(1024, 1024 + 3056, 0), "!ERROR!");
    // This function takes an offset from 1024, and 3056 is the first one past the end: 1024 + 3056
    // = 4080, while 4079 is still an external EEPROM address.
    EXPECT_EQ(GetEEPROMVarSizeCode(3056), -2);
    EXPECT_EQ(GetEEPROMVarSizeCode(0), 0);
}

TEST(RegModel, FlagTextsFollowTheEntrysDisplayModeAndAnIndexPastTheListTakesEntryZero) {
    GLBL_NodeCfgCount = 3;
    GLBL_NodeCfgRegs[0] = {121, 5, 5, KDM_OFF_ON_1, -414};
    GLBL_NodeCfgRegs[1] = {121, 6, 6, KDM_NO_YES_1, -414};
    GLBL_NodeCfgRegs[2] = {121, 7, 7, KDM_A_B_1, -414};
    // Filled although the count is 3, so that a read past the list would meet KDM_STD and flag 1
    // instead of stale data.
    GLBL_NodeCfgRegs[3] = {121, 0, 0, KDM_STD, -414};
    // Flag 255 must read as ON, so a flag need not be exactly 1 to count as set.
    const int flags[4] = {255, 0, 1, 1};
    EXPECT_STREQ(CfgListFlag2Str(flags, 0), "ON");
    EXPECT_STREQ(CfgListFlag2Str(flags, 1), "No");
    EXPECT_STREQ(CfgListFlag2Str(flags, 2), "B");
    // Index 3 equals the count: it is not an entry of the list, so entry 0 answers.
    EXPECT_STREQ(CfgListFlag2Str(flags, 3), "ON");
    EXPECT_STREQ(CfgListFlag2Str(flags, -1), "ON");
}
