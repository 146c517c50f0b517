/*
 * Checks the help system from a topic's name down to the text on its page. A name resolves to a
 * context number through the table of one control system, and the viewer turns that number into an
 * anchor in the system's help file. The first two tests exercise the lookups and the choice of
 * file without opening anything. The other two read the shipped files in KELVANE_DATA_DIR, so a
 * change to a topic table, a page or a setting's displayed range has to be made on both sides to
 * keep them passing.
 */
#include "screenkit/CSRC_HelpTopics.h"

#include "platform/CSRC_HelpViewer.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"

#include "support/MsgBoxRecorder.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <vector>

namespace {

using Lookup = int32_t (*)(const char*);

// Matching is exact: a change of case or a mere prefix misses, so "..._Store_And_Recall_Screen"
// gives 1 while "..._Store_and_Recall_Screen" gives 8100. Context 1 is the answer for every miss,
// including an empty or null name and a topic that belongs to another system's table.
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
    // One row has a null topic, which must not be streamed as a string, hence the substitute text.
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.topic), c.context) << (c.topic ? c.topic : "(none)");
}

TEST(HelpTopics, ControlSystemPicksTheHelpFileAndTheTable) {
    GLBL_HelpFilePaths = {"/p/VANTOR ARM HELP.HLP", "/p/CORLAN 2 HELP.HLP", "/p/OSTREL ARM 3 HELP.HLP"};
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_VANTOR_ARM), "/p/VANTOR ARM HELP.HLP");
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_CORLAN_2), "/p/CORLAN 2 HELP.HLP");
    EXPECT_EQ(HelpFilePathOfSystem(K_CTRL_SYSTEM_OSTREL_ARM_3), "/p/OSTREL ARM 3 HELP.HLP");
    // The value -32767 gets the same file as OSTREL ARM 3, and the K9 names resolve under it too.
    EXPECT_EQ(HelpFilePathOfSystem(-32767), "/p/OSTREL ARM 3 HELP.HLP");
    EXPECT_EQ(HelpTopicContextOfSystem(K_CTRL_SYSTEM_CORLAN_2, "Corlan_2_User_Settings"), 1300);
    EXPECT_EQ(HelpTopicContextOfSystem(-32767, "K9_Hand_User_Settings"), 1300);
    // A miss does not fall through to another system's table: the same name gave 1300 just above.
    EXPECT_EQ(HelpTopicContextOfSystem(K_CTRL_SYSTEM_VANTOR_ARM, "K9_Hand_User_Settings"), 1);
}

TEST(HelpTopics, EveryTopicOfEveryTableHasItsPageInTheShippedHelpFile) {
    struct System {
        int controlSystem;
        const char* file;
        // Pins the table's size, since the loop over an empty or shortened table would pass
        // without checking the lost rows.
        size_t rows;
    };
    const std::vector<System> systems = {
        {K_CTRL_SYSTEM_VANTOR_ARM, "VANTOR ARM HELP.HLP", 17},
        {K_CTRL_SYSTEM_CORLAN_2, "CORLAN 2 HELP.HLP", 15},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, "OSTREL ARM 3 HELP.HLP", 38},
    };
    MessageBoxRecorder boxes;
    for (const System& system : systems) {
        const std::string path = std::string(KELVANE_DATA_DIR) + "/" + system.file;
        const auto table = HelpTopicTableOfSystem(system.controlSystem);
        EXPECT_EQ(table.size(), system.rows) << system.file;
        // Fresh for each system, because numbers may repeat between tables: 1100 is a main menu in
        // both the K9 and the Corlan table.
        std::set<int32_t> contexts;
        for (const HelpTopicEntry& row : table) {
            SCOPED_TRACE(std::string(system.file) + " " + row.topic);
            EXPECT_TRUE(contexts.insert(row.context).second) << "two topics of one table share a page";
            // Opened the way a screen's F1 opens it: by the system's lookup of the topic name.
            ASSERT_EQ(ShowHelpContext(path, HelpTopicContextOfSystem(system.controlSystem, row.topic)), 1);
            // A result of 1 does not tell which page is showing, so the fragment of the window's
            // address is compared with the context's anchor.
            QTextBrowser* window = HelpViewerWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->source().fragment().toStdString(), HelpContextAnchor(row.context));
        }
    }
    // The front element is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

// The help pages give each setting in the numbers its screen shows, which are the register's user value
// scaled by its attribute record: the gains (record 5) show 0 to 100 and step by 0.5, 10 and 25 (the
// screens' steps 1, 20 and 50); thresholds and target rates (record 10) show 0 to 100; the relax
// timer (record 1) 0.05 to 2.50 s and the lock time (record 14) 0.10 to 2.50 s; the switch window
// 0.05 to 0.25 s on the hand/wrist controllers (record 16) and 0.05 to 0.50 s on the elbow and the
// combined arm (record 11); the freeswing level (record 15) 0 to 20.
TEST(HelpTopics, EverySettingsRangeInTheHelpIsTheOneItsScreenShows) {
    struct Rule {
        const char* label;
        const char* shown; // what follows "<b>label</b> ("
    };
    // Each text is compared as a prefix. A closing bracket therefore pins the whole range, while
    // "0 to 100" alone lets steps or a unit follow.
    const std::vector<Rule> common = {
        {"Gain A / Gain B", "0 to 100)"},
        {"Input Gain", "0 to 100; steps 0.5, 10 and 25)"},
        {"Output Gain", "0 to 100"},
        {"EMG Gain", "0 to 100; steps 0.5, 10 and 25)"},
        {"Threshold A / Threshold B", "0 to 100)"},
        {"Home Threshold", "0 to 100"},
        {"Target Rate", "0 to 100; steps 1, 10 and 20)"},
        {"Target Rate A / Target Rate B", "0 to 100; steps 1, 10 and 20)"},
        {"Relax Timer", "0.05 to 2.50 s"},
        {"Lock Time", "0.10 to 2.50 s"},
        {"Freeswing Level", "0 to 20)"},
    };
    const struct {
        const char* file;
        const char* handSwitchWindow;  // pages of the hand/wrist controller
        const char* elbowSwitchWindow; // pages of the elbow ("K9 Elbow")
    } files[] = {
        {"CORLAN 2 HELP.HLP", "0.05 to 0.25 s", nullptr},
        {"OSTREL ARM 3 HELP.HLP", "0.05 to 0.25 s", "0.05 to 0.50 s"},
        {"VANTOR ARM HELP.HLP", "0.05 to 0.50 s", nullptr},
    };
    // Collects the labels met in any file. The search loops pass silently over a label that is
    // absent, so the checks at the end need this record.
    std::set<std::string> seen;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        std::ifstream in(std::string(KELVANE_DATA_DIR) + "/" + f.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An unreadable file also ends up as empty text, and the searches below would find nothing
        // to compare in it.
        ASSERT_FALSE(text.empty());
        // With half a unit shown per raw step, raw 200 appears as 100, so the raw range must not
        // occur anywhere in the text.
        EXPECT_EQ(text.find("0 to 200"), std::string::npos) << "the raw gain range";
        for (const auto& rule : common) {
            // The closing tag keeps "Target Rate" from matching inside "Target Rate A / Target
            // Rate B".
            const std::string key = std::string("<b>") + rule.label + "</b> (";
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
                seen.insert(rule.label);
                EXPECT_EQ(text.substr(at + key.size(), std::strlen(rule.shown)), rule.shown) << rule.label;
            }
        }
        const std::string key = "<b>Switch Window</b> (";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            // The nearest heading before the label names the page's controller, and that name must
            // fall within 80 characters of the tag's start.
            const std::string heading = text.substr(text.rfind("<h2", at), 80);
            const bool elbow = heading.find("K9 Elbow") != std::string::npos;
            const char* shown = elbow ? f.elbowSwitchWindow : f.handSwitchWindow;
            // Null marks a file that should have no elbow page; stopping here also keeps strlen
            // from a null pointer.
            ASSERT_NE(shown, nullptr) << heading;
            seen.insert("Switch Window");
            EXPECT_EQ(text.substr(at + key.size(), std::strlen(shown)), shown) << heading;
        }
    }
    for (const auto& rule : common)
        EXPECT_TRUE(seen.count(rule.label)) << rule.label << " is on no page";
    EXPECT_TRUE(seen.count("Switch Window"));
}

} // namespace
