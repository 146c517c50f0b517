/*
 * Finds the help page that belongs to a screen and opens it. Constant tables pair topic names with
 * context numbers, one table for each control system, and a plain scan turns a name into its
 * number. The help file is picked by the same three-way choice as the table, and the two must stay
 * in step, because a number has a meaning only within its own file. Opening a topic first makes
 * that file the application's and then shows the context in it.
 */
#include "screenkit/CSRC_HelpTopics.h"

#include "platform/CSRC_HelpViewer.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"

#include <array>
#include <cstring>

namespace {

// The array length must equal the number of rows. One row too many does not compile; one too few
// leaves an entry with a null name, which LookUp would hand to strcmp.
constexpr std::array<HelpTopicEntry, 17> K_VANTOR_TOPICS{{
    {"Vantor_Arm_Technical_Support", 1},
    {"Vantor_Arm_Introduction", 1000},
    {"Vantor_Arm_Main_Menu", 1100},
    {"Vantor_Arm_Select_Control_Type", 1200},
    {"Vantor_Arm_User_Settings", 1300},
    {"Vantor_Arm_Feedback_Signals", 1400},
    {"Vantor_Arm_Dual_Site_Control_EMG_Inputs_Settings_Screen", 1500},
    {"Vantor_Arm_Dual_Site_Control_Hand_Wrist_Switch_Control", 1600},
    {"Vantor_Arm_Dual_Site_Control_Relax_Timer", 1700},
    {"Vantor_Arm_Dual_Site_EMG_First_Over_Control_EMG_Inputs_Settings_Screen", 1800},
    {"Vantor_Arm_Dual_Site_Control_Alternate_Inputs_Settings_Screen", 1900},
    {"Vantor_Arm_Single_Site_Control_EMG_Input_Settings_Screen", 2000},
    {"Vantor_Arm_Single_Site_Control_Hand_Wrist_Switch_Control", 2100},
    {"Vantor_Arm_Single_Site_Control_Sleep_Timer", 2200},
    {"Vantor_Arm_Single_Site_Control_Alternate_Input_Settings_Screen", 2300},
    {"Vantor_Arm_Store_And_Recall_Screen", 2400},
    {"Vantor_Arm_Computer_File_Operations", 2500},
}};

// Numbers do not carry over between tables: 1600 is the First-Over screen here but the hand/wrist
// switch in the Vantor table. No row here has context 1, so a result of 1 from this table is the
// fallback.
constexpr std::array<HelpTopicEntry, 15> K_CORLAN_TOPICS{{
    {"Corlan_2_Main_Menu", 1100},
    {"Corlan_2_Select_Control_Type", 1200},
    {"Corlan_2_User_Settings", 1300},
    {"Corlan_2_Feedback_Signals", 1400},
    {"Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen", 1500},
    {"Corlan_2_Dual_Site_Control_Force_Inputs_Settings_Screen", 1550},
    {"Corlan_2_Dual_Site_First_Over_Control_EMG_Inputs_Settings_Screen", 1600},
    {"Corlan_2_Dual_Site_Control_Relax_Timer", 1700},
    {"Corlan_2_Dual_Site_Control_Hand_Wrist_Switch_Control", 1800},
    {"Corlan_2_Single_Site_Control_Force_Input_Settings_Screen", 1900},
    {"Corlan_2_Single_Site_Control_EMG_Input_Settings_Screen", 2000},
    {"Corlan_2_Single_Site_Control_Sleep_Timer", 2100},
    {"Corlan_2_Single_Site_Control_Hand_Wrist_Switch_Control", 2200},
    {"Corlan_2_Store_And_Recall_Screen", 2300},
    {"Corlan_2_Computer_File_Operations_Screen", 2400},
}};

// Holds the topics of the wizard, the elbow and the hand together, so the name prefix tells them
// apart. The numbers are not in ascending order, and some also occur in the Corlan table with
// another meaning: 1550 is the alternate inputs here and the force inputs there.
constexpr std::array<HelpTopicEntry, 38> K_K9_TOPICS{{
    {"K9_Configuration_Wizard_Introduction", 8200},
    {"K9_Configuration_Wizard_Select_K9_Configuration", 7100},
    {"K9_Configuration_Wizard_Select_The_Common_Control_Input_For_Both_Elbow_And_Hand", 7050},
    {"K9_Configuration_Wizard_Select_The_Elbow_Control_Input", 7200},
    {"K9_Configuration_Wizard_Select_The_Hand_Control_Input", 7300},
    {"K9_Configuration_Wizard_Enable_The_Electric_Wrist", 6800},
    {"K9_Configuration_Wizard_Select_The_Type_of_Terminal_Device", 7400},
    {"K9_Configuration_Wizard_Set_Up_Wizard_Complete_Summary_Screen", 7500},
    {"K9_Elbow_Computer_File_Operations", 6300},
    {"K9_Elbow_Dual_Site_Control_Alternate_Inputs_Settings_Screen", 6500},
    {"K9_Elbow_Dual_Site_Control_Co_Contraction_Lock_Unlock", 6200},
    {"K9_Elbow_Dual_Site_Control_EMG_Inputs_Settings_Screen", 6400},
    {"K9_Elbow_Dual_Site_Control_Freeswing_Relax_Timer", 7000},
    {"K9_Elbow_Feedback_Signals", 6900},
    {"K9_Elbow_Main_Menu", 8300},
    {"K9_Elbow_Single_Site_Control_Alternate_Input_Settings_Screen", 6100},
    {"K9_Elbow_Single_Site_Control_Alternate_Input_Sleep_Timer", 8000},
    {"K9_Elbow_Single_Site_Control_Alternate_Input_Unlock", 6600},
    {"K9_Elbow_Single_Site_Control_EMG_Input_Settings_Screen", 7800},
    {"K9_Elbow_Single_Site_Control_EMG_Input_Sleep_Timer", 7900},
    {"K9_Elbow_Single_Site_Control_EMG_Input_Unlock", 6700},
    {"K9_Elbow_Store_and_Recall_Screen", 8100},
    {"K9_Elbow_User_Settings", 6450},
    {"K9_Hand_Computer_File_Operations", 2400},
    {"K9_Hand_Dual_Site_Control_Alternate_Inputs_Settings_Screen", 1550},
    {"K9_Hand_Dual_Site_Control_EMG_Inputs_Settings_Screen", 1500},
    {"K9_Hand_Dual_Site_Control_Hand_Wrist_Switch_Control", 1800},
    {"K9_Hand_Dual_Site_Control_Relax_Timer", 1700},
    {"K9_Hand_Dual_Site_EMG_First_Over_Control_EMG_Inputs_Settings_Screen", 1600},
    {"K9_Hand_Feedback_Signals", 1400},
    {"K9_Hand_Main_Menu", 1100},
    {"K9_Hand_Single_Site_Control_Alternate_Input_Settings_Screen", 7700},
    {"K9_Hand_Single_Site_Control_EMG_Input_Settings_Screen", 2000},
    {"K9_Hand_Single_Site_Control_Hand_Wrist_Switch_Control", 2200},
    {"K9_Hand_Single_Site_Control_Sleep_Timer", 2100},
    {"K9_Hand_Store_And_Recall_Screen", 2300},
    {"K9_Hand_User_Settings", 1300},
    {"K9_Technical_Support", 1},
}};

// A template over the row count, so that one scan serves the tables of 17, 15 and 38 rows. The
// scan is linear and the first match wins, so a second row with the same name would never be
// found.
template <size_t N> int32_t LookUp(const std::array<HelpTopicEntry, N>& table, const char* topic) {
    // strcmp must not be given a null pointer, so a missing name is answered before the scan.
    if (topic == nullptr) return 1;
    for (const HelpTopicEntry& row : table)
        if (std::strcmp(row.topic, topic) == 0) return row.context;
    // An unknown name is not reported. "Corlan_2_Main_Menu" gives 1100 in its own table but 1 in
    // the K9 table, so a misspelt name or a wrong system shows up only as the wrong help page.
    return 1;
}

} // namespace

int32_t VantorHelpTopicContext(const char* topic) {
    return LookUp(K_VANTOR_TOPICS, topic);
}

int32_t CorlanHelpTopicContext(const char* topic) {
    return LookUp(K_CORLAN_TOPICS, topic);
}

int32_t K9HelpTopicContext(const char* topic) {
    return LookUp(K_K9_TOPICS, topic);
}

// The tables differ in length and therefore in type; the span hides that. It points at constants
// that last for the whole program, so a caller may keep it.
std::span<const HelpTopicEntry> HelpTopicTableOfSystem(int controlSystem) {
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return K_VANTOR_TOPICS;
    if (controlSystem == K_CTRL_SYSTEM_CORLAN_2) return K_CORLAN_TOPICS;
    return K_K9_TOPICS;
}

// The positions in GLBL_HelpFilePaths are fixed here: 0, 1 and 2 must hold the files that match
// the tables chosen in HelpTopicTableOfSystem.
const std::string& HelpFilePathOfSystem(int controlSystem) {
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return GLBL_HelpFilePaths[0];
    if (controlSystem == K_CTRL_SYSTEM_CORLAN_2) return GLBL_HelpFilePaths[1];
    return GLBL_HelpFilePaths[2];
}

int32_t HelpTopicContextOfSystem(int controlSystem, const char* topic) {
    if (controlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return VantorHelpTopicContext(topic);
    if (controlSystem == K_CTRL_SYSTEM_CORLAN_2) return CorlanHelpTopicContext(topic);
    return K9HelpTopicContext(topic);
}

int OpenScreenHelpTopic(int controlSystem, const char* topic) {
    // The main window keeps its own copy of the application's help file.
    SetApplicationHelpFile(HelpFilePathOfSystem(controlSystem));
    // The file is read back from the application only after it was set above. In the other order,
    // a number from this system's table would be opened in the file of the system used before.
    return ShowHelpContext(ApplicationHelpFile(), HelpTopicContextOfSystem(controlSystem, topic));
}
