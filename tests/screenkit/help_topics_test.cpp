#include "screenkit/CSRC_HelpTopics.h"

#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lookup = int32_t (*)(const char*);

TEST(HelpTopics, TopicNamesMapToTheirContextsByteForByte) {
    struct Case {
        Lookup lookup;
        const char* topic;
        int32_t context;
    };
    const std::vector<Case> cases = {
        {K9HelpTopicContext, "K9_Hand_Main_Menu", 1100},
        {K9HelpTopicContext, "K9_Elbow_Main_Menu", 8300},
        {K9HelpTopicContext, "k9_hand_main_menu", 1},
        {K9HelpTopicContext, "K9_Hand_Main", 1},
        {K9HelpTopicContext, "K9_Elbow_Store_And_Recall_Screen", 1},
        {K9HelpTopicContext, "K9_Elbow_Store_and_Recall_Screen", 8100},
        {K9HelpTopicContext, "K9_Configuration_Wizard_Select_The_Type_of_Terminal_Device", 7400},
        {K9HelpTopicContext, "K9_Configuration_Wizard_Introduction", 8200},
        {K9HelpTopicContext, "K9_Technical_Support", 1},
        {K9HelpTopicContext, "K9_Hand_Dual_Site_EMG_First_Over_Control_EMG_Inputs_Settings_Screen", 1600},
        {VantorHelpTopicContext, "Corlan_2_Main_Menu", 1},
        {VantorHelpTopicContext, "Vantor_Arm_Introduction", 1000},
        {VantorHelpTopicContext, "Vantor_Arm_Dual_Site_Control_Hand_Wrist_Switch_Control", 1600},
        {VantorHelpTopicContext, "Vantor_Arm_Computer_File_Operations", 2500},
        {VantorHelpTopicContext, "", 1},
        {VantorHelpTopicContext, nullptr, 1},
        {CorlanHelpTopicContext, "Corlan_2_Main_Menu", 1100},
        {CorlanHelpTopicContext, "Corlan_2_Dual_Site_First_Over_Control_EMG_Inputs_Settings_Screen", 1600},
        {CorlanHelpTopicContext, "Corlan_2_Computer_File_Operations_Screen", 2400},
        {CorlanHelpTopicContext, "Corlan_2_Dual_Site_Control_Force_Inputs_Settings_Screen", 1550},
        {CorlanHelpTopicContext, "Vantor_Arm_Main_Menu", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.topic), c.context) << (c.topic ? c.topic : "(none)");
}

TEST(HelpTopics, ControlSystemPicksTheHelpFileAndTheTable) {
    GLBL_HelpFilePaths = {"/p/VANTOR ARM HELP.HLP", "/p/CORLAN 2 HELP.HLP", "/p/OSTREL ARM 3 HELP.HLP"};
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_VANTOR_ARM), "/p/VANTOR ARM HELP.HLP");
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_CORLAN_2), "/p/CORLAN 2 HELP.HLP");
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_OSTREL_ARM_3), "/p/OSTREL ARM 3 HELP.HLP");
    EXPECT_EQ(HelpFilePathOfSystem(-32767), "/p/OSTREL ARM 3 HELP.HLP");
    EXPECT_EQ(HelpTopicContextOfSystem(K_CTRL_SYSTEM_CORLAN_2, "Corlan_2_User_Settings"), 1300);
    EXPECT_EQ(HelpTopicContextOfSystem(-32767, "K9_Hand_User_Settings"), 1300);
    EXPECT_EQ(HelpTopicContextOfSystem(K_CTRL_SYSTEM_VANTOR_ARM, "K9_Hand_User_Settings"), 1);
}

} // namespace
