#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "support/MsgBoxRecorder.h"
#include "link/LinkModelTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

int LoadListOfMode(int mode) {
    int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
    const char* r = NameTbl_NodeCfgRegs(&code, nullptr);
    return r && std::string(r) == "FILE_LOADED" ? 1 : -2;
}

// A button-names file of one paragraph (mode 6) with the given targets, named in place of the shipped one.
void WriteButtonNames(const DataFolderScope& folder, const std::vector<std::string>& targets) {
    std::string titles = "\"", list = "\"";
    for (size_t i = 0; i < targets.size(); ++i) {
        titles += "Value_" + std::to_string(i) + "}";
        list += targets[i] + "}";
    }
    std::ofstream(folder.Path("TESTBTNS.STG"), std::ios::binary)
        << "\r\nCFGBTNS_SET_06_DUAL_EMG_RATE~CFGBTNS_SET\r\nFullTitles=" << titles
        << "\";\r\nShortTitles=" << titles << "\";\r\nDefaultSettings=\"\";\r\nTargets=" << list
        << "\";\r\nDispLocArrays=\"\";\r\n"
        << "NumberOfActiveButtons=00000;\r\n";
    GLBL_HandDevCaps.ConfigBlockDefinitionFileID = "TESTBTNS.STG";
}

} // namespace

TEST(NodeCfgSets, TheListOfEveryModeLoadsFromTheShippedFiles) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const struct {
        int system, controller, mode, count;
        const char* name;
        int index;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 6, 27, "THRESH_EMG_B", 3},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 9, 26, "FORCE_GAIN", 0},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, 14, 27, "THRESH_FORCE_A", 2},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8, 18, "THRESH_EMG", 2},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 7, 18, "HomeThreshold", 2},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 10, 27, "VantorArmLockTime", 18},
    };
    for (const auto& c : cases) {
        GLBL_ControlSystem = c.system;
        GLBL_ActiveController = c.controller;
        ASSERT_EQ(LoadListOfMode(c.mode), 1) << c.name;
        EXPECT_EQ(GLBL_NodeCfgCount, c.count) << c.name;
        EXPECT_EQ(GetNodeCfgIdxByName(c.name), c.index);
        int index = c.index + K_SHORT_NAME_OFFSET;
        EXPECT_NE(NameTbl_NodeCfgRegs(&index, nullptr), nullptr);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    int lookup = -1;
    EXPECT_STREQ(NameTbl_NodeCfgRegs(&lookup, "pwrupautocalenabled"), "PwrUpAutoCalEnabled");
    EXPECT_EQ(lookup, 13);
    EXPECT_EQ(GLBL_NodeCfgRegs[lookup].dataType, K_NODE_CFG_DATA_BIT);
}

TEST(NodeCfgSets, AListOfSeventeenEntriesDoesNotLoad) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    WriteButtonNames(folder, std::vector<std::string>(17, "25E:7,0,KDM_STD"));
    EXPECT_EQ(LoadListOfMode(6), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to re-load the node configuration map index");
    EXPECT_EQ(boxes.boxes[0].caption, "NameTbl_NodeCfgRegs():");
}

TEST(NodeCfgSets, ABitTargetAboveBitSevenEndsTheList) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    std::vector<std::string> targets(20, "25E:7,0,KDM_STD");
    targets[18] = "79:9,9,KDM_OFF_ON_1";
    targets[19] = "79:3,3,KDM_OFF_ON_1";
    WriteButtonNames(folder, targets);
    ASSERT_EQ(LoadListOfMode(6), 1);
    EXPECT_EQ(GLBL_NodeCfgCount, 18);
}

TEST(NodeCfgSets, AMissingParagraphIsNamedWithItsFile) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    WriteButtonNames(folder, std::vector<std::string>(20, "25E:7,0,KDM_STD"));
    EXPECT_EQ(LoadListOfMode(7), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Unable to find a paragraph named\n\n\"CFGBTNS_SET_07_FORCE_SINGLE_CHANNEL_SERVO\"\n\n"
              "within the file named \"TESTBTNS.STG\"");
}

TEST(NodeCfgSets, AnEEPROMFrameOfAnUnknownExpansionKindIsRefusedAndTheProgramGoesOn) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    ASSERT_EQ(LoadListOfMode(6), 1);
    unsigned char payload[256] = {};
    for (int i = 0; i < 18; ++i)
        payload[37 + i] = static_cast<unsigned char>(i + 1);
    payload[55] = 16;
    payload[56] = 2;
    GLBL_ExitRequested = 0;
    EXPECT_EQ(CopyEEPROM_FastPktDataToCfgBlk(payload, K_EEPROM_COPY_FRAMED, &GLBL_EEPROMNodeCfgSet), 0);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    payload[56] = 1;
    payload[57] = 0x01;
    payload[58] = 0x2C;
    ASSERT_EQ(CopyEEPROM_FastPktDataToCfgBlk(payload, K_EEPROM_COPY_FRAMED, &GLBL_EEPROMNodeCfgSet), 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[0], 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[17], 18);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[18], 300);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[26], -32767) << "past the expansion";
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->Flag, 255);
}

TEST(NodeCfgSets, TheLegacyEEPROMPacketFillsTheFirstEighteenValues) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    ASSERT_EQ(LoadListOfMode(6), 1);
    unsigned char data[55] = {};
    for (int i = 0; i < 18; ++i)
        data[37 + i] = static_cast<unsigned char>(200 + i);
    ASSERT_EQ(CopyEEPROM_FastPktDataToCfgBlk(data, K_EEPROM_COPY_LEGACY, &GLBL_EEPROMNodeCfgSet), 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[17], 217);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[18], -32767);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->ControllerContext, K_HAND_WRIST_CONTROLLER);
}

TEST(NodeCfgSets, AMissingProgramSettingsFileIsCreatedWithItsDefaults) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    std::remove(folder.Path(K_UIPGM_SETTINGS_FILE).c_str());
    ASSERT_EQ(RememberUIPgmConfigSettings('R'), 1);
    std::ifstream in(folder.Path(K_UIPGM_SETTINGS_FILE), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\r\nUI_PROGRAM_CONFIG_SETTINGS~MEMBLK\r\n"
                    "ReverseAnimatedHandPolarity=00000;;;\r\n"
                    "ReverseAnimatedWristPolarity=00000;;;\r\n"
                    "MotorControllerType=-23001;;\r\n"
                    "ControlSystemType=-33001;;\r\n"
                    "ReverseAnimatedElbowPolarity=00000;;;\r\n"
                    "RS232CommPort=00000;;;\r\n");
    EXPECT_EQ(UIPgmSetting(3), -33001);
    GLBL_UIPgmSettings->mem[5] = 4;
    ASSERT_EQ(RememberUIPgmConfigSettings('W'), 1);
    GLBL_UIPgmSettings->mem[5] = 0;
    ASSERT_EQ(RememberUIPgmConfigSettings('R'), 1);
    EXPECT_EQ(UIPgmSetting(5), 4);
}

TEST(NodeCfgSets, RangesAndTheFlagButtonCaption) {
    GLBL_NodeCfgCount = 20;
    for (int i = 0; i < 20; ++i)
        GLBL_NodeCfgRegs[i] = {121, 0, 0, KDM_NO_YES_1, K_NODE_CFG_DATA_BIT};
    MEMBLK* set = nullptr;
    static const char* const names[48] = {"A"};
    ConstructMemBlock(&set, 48, names, "RANGE_TEST");
    EXPECT_EQ(SetCfgMemBlkIdxRange(set, K_CFG_RANGE_WHOLE_LIST), 20);
    EXPECT_EQ(set->srjdx, 19);
    EXPECT_EQ(SetCfgMemBlkIdxRange(set, 5), 1);
    EXPECT_EQ(set->sridx, 5);
    const int flags[20] = {0, 255};
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 1, "Off", nullptr), "Yes");
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 1, "Off", "On"), "On");
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 0, "Off", "On"), "Off");
}
