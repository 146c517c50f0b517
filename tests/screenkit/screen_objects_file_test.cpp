// The shipped screen objects file holds what its readable source says, read back with the program's own
// readers, and every paragraph that a built screen or widget names is in it.
#include "link/LinkModelTestSupport.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "support/MsgBoxRecorder.h"
#include "tools/ScreenObjectsSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

namespace {

// Parses the readable text that the shipped file is checked against. The path hangs on the data
// folder, so the tools folder must stay beside it.
screenobjsrc::SOURCE Source() {
    return screenobjsrc::LoadSource(std::string(KELVANE_DATA_DIR) + "/../tools/screen_objects.txt");
}

// Makes a null text and an empty one compare equal, and turns the pointers into strings so that
// contents are compared and not addresses. Building a std::string from null directly is undefined.
std::string Text(const char* t) {
    return t ? t : "";
}

} // namespace

TEST(ScreenObjectsFile, EveryParagraphOfTheSourceReadsBackAsTheSourceSaysIt) {
    DataFolderScope folder;
    // Collects message boxes during the run. The check at the end then fails if a reader
    // complained about a paragraph, even where its return value looked right.
    MessageBoxRecorder boxes;
    const auto src = Source();
    // Stops here on a parse error, since the loop below would otherwise run over an incomplete
    // list and could pass without checking much.
    ASSERT_EQ(src.error, "");
    for (const auto& p : src.paragraphs) {
        SCOPED_TRACE(p.name);
        if (p.type == "BUTTON") {
            // Two objects are made for each paragraph: one filled from the text source, the other
            // read from the shipped file with the program's own reader. They must agree member by
            // member.
            BUTTON* expected = nullptr;
            BUTTON* read = nullptr;
            ASSERT_EQ(ConstructButton(&expected, p.name.c_str()), 1);
            // Built under another name, so a match cannot come from the constructor's argument;
            // the recall has to find the paragraph by the name it is given.
            ASSERT_EQ(ConstructButton(&read, "other"), 1);
            ASSERT_EQ(screenobjsrc::ApplyKeys(p, expected), "");
            ASSERT_EQ(RecallSingleButton(read, p.name.c_str(), K_SCREEN_OBJECTS_FILE), 1);
            EXPECT_EQ(Text(read->btext), Text(expected->btext));
            EXPECT_EQ(Text(read->btext2), Text(expected->btext2));
            // The table pairs each key with a pointer to the integer member it fills, so one loop
            // compares them all. A key added to that table is covered here without further change.
            for (const auto& [key, member] : screenobjsrc::ButtonIntKeys())
                EXPECT_EQ(read->*member, expected->*member) << key;
        } else {
            // Whatever is not a BUTTON is taken for a bar-graph box. That holds because the loader
            // refuses other headers, as the [PICTURE A] case in the next test shows. A third
            // paragraph type would need its own branch.
            BAR_GRAPH_BOX* expected = nullptr;
            BAR_GRAPH_BOX* read = nullptr;
            ASSERT_EQ(ConstructBarGraphBox(&expected, p.name.c_str()), 1);
            ASSERT_EQ(ConstructBarGraphBox(&read, "other"), 1);
            ASSERT_EQ(screenobjsrc::ApplyKeys(p, expected), "");
            ASSERT_EQ(RecallBarGraphBox(read, p.name.c_str(), K_SCREEN_OBJECTS_FILE), 1);
            for (const auto& [key, member] : screenobjsrc::BoxIntKeys())
                EXPECT_EQ(read->*member, expected->*member) << key;
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ScreenObjectsFile, TheSourceRejectsWhatItCannotWrite) {
    const std::string path = std::string(::testing::TempDir()) + "/bad_screen_objects.txt";
    struct CASE {
        const char* text;
        const char* error;
    };
    // Each text breaks one rule of the format, and the expected message gives a line number
    // counted from 1. In the third case A does exist, but as a button, so it cannot serve as the
    // base of a box.
    const CASE cases[] = {
        {"Key = 1\n", "line 1: key outside a paragraph or without '='"},
        {"[BUTTON A]\n[BUTTON A]\n", "line 2: second paragraph A"},
        {"[BUTTON A]\n[BAR_GRAPH_BOX B : A]\n", "line 2: unknown base A"},
        {"[PICTURE A]\n", "line 1: bad header [PICTURE A]"},
        {"[BUTTON A\n", "line 1: unclosed paragraph header"},
    };
    for (const auto& c : cases) {
        // Binary mode keeps the line ends exactly as written in the table on every platform.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        // Closed before loading, because buffered text might not be in the file yet.
        std::fclose(f);
        EXPECT_EQ(screenobjsrc::LoadSource(path).error, c.error) << c.text;
    }
    std::remove(path.c_str());

    // Filled by hand and not through LoadSource, so these two checks concern ApplyKeys alone. It
    // reports the paragraph and the key, in the same form for a bad number and for an unknown key.
    // "12x" shows that digits followed by other characters are not accepted as a number.
    screenobjsrc::PARAGRAPH p;
    p.name = "B";
    p.keys = {{"TBhigh", "12x"}};
    BAR_GRAPH_BOX* box = nullptr;
    ASSERT_EQ(ConstructBarGraphBox(&box, "B"), 1);
    EXPECT_EQ(screenobjsrc::ApplyKeys(p, box), "B: TBhigh");
    p.keys = {{"NoSuchKey", "1"}};
    EXPECT_EQ(screenobjsrc::ApplyKeys(p, box), "B: NoSuchKey");
}

// Every paragraph that a built screen or widget loads, with the number of paragraphs it reads: a group of
// buttons ("NAME_000" ...) or one bar-graph box. Each screen that comes adds its own rows.
TEST(ScreenObjectsFile, EveryParagraphThatAScreenOrWidgetNamesLoads) {
    // The user field only labels a failure. For a box, name is the whole paragraph name; for a
    // group it is the part before the number, so a count of 17 covers _000 to _016.
    struct NAMED {
        const char* user;
        const char* name;
        bool box;
        int count;
    };
    // A paragraph appears once for each user that names it, so repeated names are intended: when
    // one user changes, its rows can go without losing the check for the others.
    const NAMED named[] = {
        {"EMG output graphs", "BGB_EMG_OUTPUT_A", true, 1},
        {"EMG output graphs", "BGB_EMG_OUTPUT_B", true, 1},
        {"EMG output graphs", "BGB_ALT_EMG_OUTPUT_A", true, 1},
        {"EMG output graphs", "BGB_ALT_EMG_OUTPUT_B", true, 1},
        {"single-site graphs", "BGB_SingleEMGrateCtrlRawEMGsigAndThresh", true, 1},
        {"single-site graphs", "BGB_SingleEMGrateCtrlAdjEMGsigAndMdpt", true, 1},
        {"single-site graphs", "BGB_ServoCtrlPositionSigs", true, 1},
        {"motor power displays", "BGB_EMG_DIFF", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_GAIN_MODE_8", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_THRESH_MODE_8", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_GAIN_MODE_9", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_THRESH_MODE_9", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_MAX_A", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_MAX_B", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_MIN_A", true, 1},
        {"auto-calibration", "BGB_AUTOCAL_MIN_B", true, 1},
        {"hand/wrist force settings", "OPBTN_InHandCtrl_Scrn_FORCE_SettingsCtrl", false, 17},
        {"hand/wrist force settings", "OPBTN_ExtController_Scrn_FORCE_SettingsCtrl", false, 17},
        {"hand/wrist force settings", "MSGBTN_Scrn_EMG_SettingsCtrl", false, 2},
        {"hand/wrist force settings", "FLGBTN_Scrn_EMG_SettingsCtrl", false, 2},
        {"force settings", "BGB_EMG_GAIN_A", true, 1},
        {"force settings", "BGB_EMG_GAIN_B", true, 1},
        {"elbow dual force settings", "OPBTN_Scrn_ElbowDualForceSettingsCtrl", false, 17},
        {"elbow dual force settings", "MSGBTN_Scrn_ElbowEMG_SettingsCtrl", false, 2},
        {"elbow force servo", "OPBTN_Scrn_ElbowForceServo_SettingsCtl", false, 12},
        {"elbow force servo", "MSGBTN_Scrn_ElbowSnglChanEMG_SettingsCtl", false, 2},
        {"elbow force servo", "BGB_SingleEMGrateCtrlEMG_InputGain", true, 1},
        {"elbow force servo", "BGB_SingleEMGrateCtrlMotorPowerGain", true, 1},
        {"switch window", "OPBTN_Scrn_DualEMGSwWindowCtl", false, 13},
        {"switch window", "DSPBTN_Scrn_DualEMGSwWindowCtl", false, 5},
        {"switch window", "BGB_SWITCH_WINDOW_DURATION", true, 1},
        {"switch window", "BGB_SWITCH_RATE_THRESH_A", true, 1},
        {"switch window", "BGB_SWITCH_RATE_THRESH_B", true, 1},
        {"switch window", "BGB_VANTOR_ARM_ELBOW_LOCKDLY_TIMER", true, 1},
        {"elbow lock / unlock", "OPBTN_Scrn_ElbowDualEMGSwWindowCtl", false, 12},
        {"elbow lock / unlock", "DSPBTN_Scrn_ElbowDualEMGSwWindowCtl", false, 4},
        {"elbow lock / unlock", "BGB_ELBOW_LOCKDLY_TIMER", true, 1},
        {"relax timer", "BGB_RLXDLY_TIMER", true, 1},
        {"elbow relax timer", "BGB_ELBOW_RLXDLY_TIMER", true, 1},
        {"elbow relax timer", "OPBTN_Scrn_ElbowRelaxTimerCtrl", false, 10},
        {"elbow relax timer", "FLGBTN_Scrn_ElbowRelaxTimerCtrl", false, 1},
        {"dual-site EMG settings", "BGB_EMG_GAIN_A", true, 1},
        {"dual-site EMG settings", "BGB_EMG_GAIN_B", true, 1},
        {"dual-site EMG settings", "OPBTN_InHandCtrl_Scrn_EMG_SettingsCtrl", false, 18},
        {"dual-site EMG settings", "OPBTN_ExtController_Scrn_EMG_SettingsCtrl", false, 18},
        {"dual-site EMG settings", "MSGBTN_Scrn_EMG_SettingsCtrl", false, 2},
        {"dual-site EMG settings", "FLGBTN_Scrn_EMG_SettingsCtrl", false, 2},
        {"dual-site EMG settings", "OPBTN_Scrn_ElbowEMG_SettingsCtrl", false, 17},
        {"dual-site EMG settings", "MSGBTN_Scrn_ElbowEMG_SettingsCtrl", false, 2},
    };
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    // Runs before the loads, which write into the shared GLBL_BUTTONS and GLBL_BGBS objects.
    InitScreenToolkitGlobals();
    for (const auto& n : named) {
        SCOPED_TRACE(std::string(n.user) + ": " + n.name);
        if (n.box) {
            // One slot serves all the boxes in turn. The name in the slot is compared afterwards,
            // so a box left over from the row before cannot pass for this one.
            EXPECT_EQ(LoadScreenBarGraph(4, n.name), 1);
            EXPECT_STREQ(GLBL_BGBS[4]->id->SIDstr, n.name);
        } else {
            // Each group is read over the last one from the first button on. The result is the
            // number of buttons read, so a gap in the numbering makes it differ from the count.
            EXPECT_EQ(RememberButtonsGroup(GLBL_BUTTONS, n.count, n.name, K_SCREEN_OBJECTS_FILE, 'R'),
                      n.count);
        }
    }
    // Single buttons that a widget reads by their own names: the freeswing level's on the elbow.
    for (const char* single : {"ADJBTN_ElbowFreeSwingGateThresh", "DSPBTN_ElbowFreeSwingGateThresh"}) {
        SCOPED_TRACE(single);
        // Here the name is used as it stands, without a number at the end, unlike the groups
        // above.
        EXPECT_EQ(RecallSingleButton(GLBL_BUTTONS[0], single, K_SCREEN_OBJECTS_FILE), 1);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The timers' bars are filled in hundredths of a second (their registers' display reference), and their
// value texts show seconds: 0.05 to 2.50 s for the relax, sleep and lock timers. Each bar must label its
// ticks in the same seconds, from 0 to 2.5 at its top, or a value of "01.00" stands beside a bar at 100.
TEST(ScreenObjectsFile, EveryTimerBarIsLabelledInTheSecondsItsValueTextShows) {
    // A new timer bar filled in hundredths of a second has to be added here, or its labels go
    // unchecked.
    const char* const timers[] = {
        "BGB_RLXDLY_TIMER",
        "BGB_ELBOW_RLXDLY_TIMER",
        "BGB_HAND_SLEEP_DELAY_GRAPH",
        "BGB_WRIST_SLEEP_DELAY_GRAPH",
        "BGB_SLEEP_DELAY_TIMER_GRAPH",
        "BGB_ELBOW_SINGLE_SITE_RLXDLY_TIMER",
        "BGB_ELBOW_LOCKDLY_TIMER",
        "BGB_VANTOR_ARM_ELBOW_LOCKDLY_TIMER",
        "BGB_SNGL_SITE_SWITCH_RATE_ELBOW_LOCKDLY_TIMER",
    };
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    InitScreenToolkitGlobals();
    for (const char* name : timers) {
        SCOPED_TRACE(name);
        // The checks below read the slot directly, so a failed load ends the test instead of
        // letting them look at the bar from the timer before.
        ASSERT_EQ(LoadScreenBarGraph(4, name), 1);
        const BAR_GRAPH_BOX* b = GLBL_BGBS[4];
        EXPECT_EQ(b->TickLblDivisor, 100) << "hundredths labelled as seconds";
        EXPECT_EQ(b->ZeroScale, 0);
        // With a divisor of 100 this asks for a FullScale of 250. The cast keeps the fraction, as
        // whole-number division would turn 250 / 100 into 2.
        EXPECT_DOUBLE_EQ(double(b->FullScale) / b->TickLblDivisor, 2.5);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The hand/wrist single-site screen writes the toggles' heading from 24 left of the toggles and "Hand" /
// "Wrist" 46 right of them (the longest of each, in the screen's label font): both must stand clear of
// the button column on the left and of the gain box on the right.
TEST(ScreenObjectsFile, TheSingleSiteTogglesTextsStandClearOfTheButtonColumnAndTheGainBox) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    InitScreenToolkitGlobals();
    // All 22 buttons are needed at once: 0 to 5 form the column on the left, and 20 and 21 are the
    // two toggles.
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 22, "OPBTN_ExtController_Scrn_SnglChanEMG_SettingsCtl",
                                   K_SCREEN_OBJECTS_FILE, 'R'),
              22);
    ASSERT_EQ(LoadScreenBarGraph(0, "BGB_SingleEMGrateCtrlEMG_InputGain"), 1);
    // The smallest gap, in pixels, that still counts as standing clear.
    constexpr int K_CLEAR = 4;
    // Finds the right edge of the widest-reaching button in the column. The buttons need not share
    // a left edge or a width, so all six are looked at.
    int columnRight = 0;
    for (int i = 0; i <= 5; ++i)
        columnRight = std::max(columnRight, GLBL_BUTTONS[i]->TLXploc + GLBL_BUTTONS[i]->LRwide);
    const int gainLeft = GLBL_BGBS[0]->TLXploc;
    // Text widths depend on the current font, so the label font has to be chosen before anything
    // is measured.
    ImgSetFont(0, 1);
    for (const int toggle : {20, 21}) {
        SCOPED_TRACE(toggle);
        const BUTTON* b = GLBL_BUTTONS[toggle];
        // The offsets 24, 16 and 46 repeat those the screen draws with and must change together
        // with it. For a toggle at x 300 the heading would start at 276, its second line "Control"
        // at 292, and the toggle's own label at 346.
        const int heading = b->TLXploc - 24;
        EXPECT_GE(heading, columnRight + K_CLEAR) << "\"Alternating\" touches the button column";
        EXPECT_LE(heading + 16 + ImgTextWidth("Control"), gainLeft - K_CLEAR);
        // The longer word of the heading is tested on both sides: its start against the button
        // column, its end against the gain box.
        EXPECT_LE(heading + ImgTextWidth("Alternating"), gainLeft - K_CLEAR);
        EXPECT_LE(b->TLXploc + 46 + ImgTextWidth("Wrist"), gainLeft - K_CLEAR)
            << "the label touches the gain box";
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ScreenObjectsFile, TheDualSiteEMGButtonsDoNotOverlapAndHoldTheirTexts) {
    // Each row is one screen with the groups it shows together. The elbow screen has only two, so
    // its third place is filled by an entry with a count of 0, which the loop skips.
    const struct {
        const char* group;
        int count;
    } sets[][3] = {
        {{"OPBTN_InHandCtrl_Scrn_EMG_SettingsCtrl", 18},
         {"MSGBTN_Scrn_EMG_SettingsCtrl", 2},
         {"FLGBTN_Scrn_EMG_SettingsCtrl", 2}},
        {{"OPBTN_ExtController_Scrn_EMG_SettingsCtrl", 18},
         {"MSGBTN_Scrn_EMG_SettingsCtrl", 2},
         {"FLGBTN_Scrn_EMG_SettingsCtrl", 2}},
        {{"OPBTN_Scrn_ElbowEMG_SettingsCtrl", 17}, {"MSGBTN_Scrn_ElbowEMG_SettingsCtrl", 2}, {"", 0}},
    };
    // The longest texts the screens put into their hint lines and the auto-cal caption.
    const char* const hints[] = {"To adjust Gains and Thresholds, turn off auto-cal.",
                                 "Use the Gain settings to balance elbow control."};
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    InitScreenToolkitGlobals();
    for (const auto& screen : sets) {
        SCOPED_TRACE(screen[0].group);
        // A button's outer rectangle, frame included. Values are copied, as the next screen reads
        // its buttons into the same GLBL_BUTTONS.
        struct PLACED {
            std::string name;
            int x1, y1, x2, y2;
        };
        std::vector<PLACED> placed;
        // Index of the next free button. Groups go one behind the other, 18, 2 and 2 starting at
        // 0, 18 and 20, so a later group does not overwrite an earlier one of the same screen.
        int first = 0;
        for (const auto& set : screen) {
            if (set.count == 0) continue;
            ASSERT_EQ(
                RememberButtonsGroup(GLBL_BUTTONS + first, set.count, set.group, K_SCREEN_OBJECTS_FILE, 'R'),
                set.count);
            for (int i = 0; i < set.count; ++i) {
                const BUTTON* b = GLBL_BUTTONS[first + i];
                // The frame lies outside the button's own area, so it widens the rectangle on all
                // four sides: x 100, width 50 and frame 2 give 98 to 152.
                const int f = b->FrameWidth;
                placed.push_back({std::string(set.group) + " " + std::to_string(i), b->TLXploc - f,
                                  b->TLYploc - f, b->TLXploc + b->LRwide + f, b->TLYploc + b->TBhigh + f});
                // Set for each button, since the measurements that follow must use that button's
                // own font and size.
                ImgSetFont(b->btext_font, b->btext_size);
                std::string text = ButtonText(b);
                // rfind with position 0 matches only at the start, so this asks whether the group
                // name begins with MSGBTN. Those buttons get their text from the screen at run
                // time, so the widest hint stands in when it is wider than the stored text.
                if (std::string(set.group).rfind("MSGBTN", 0) == 0)
                    for (const char* hint : hints)
                        if (ImgTextWidth(hint) > ImgTextWidth(text.c_str())) text = hint;
                // The second flag button has its caption replaced by the screen, so the longer
                // caption is measured in place of the one in the file.
                if (std::string(set.group).rfind("FLGBTN", 0) == 0 && i == 1) text = "Auto-Cal (OFF)";
                // Compared with the inner width without the frame, so the text must not run into
                // the border.
                EXPECT_LE(ImgTextWidth(text.c_str()), b->LRwide) << placed.back().name << " " << text;
            }
            first += set.count;
        }
        // Runs after all groups of a screen are placed, so buttons of different groups are
        // compared too. Starting j behind i takes each pair once.
        for (size_t i = 0; i < placed.size(); ++i) {
            const PLACED& a = placed[i];
            EXPECT_GE(a.x1, 0) << a.name;
            EXPECT_LE(a.x2, 640) << a.name;
            EXPECT_LE(a.y2, 480) << a.name;
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const PLACED& b = placed[j];
                // Two rectangles are apart if a gap separates them on at least one axis. The
                // comparison is strict, so a shared edge counts as an overlap: a right edge at 100
                // needs the next left edge at 101 or more.
                EXPECT_TRUE(a.x2 < b.x1 || b.x2 < a.x1 || a.y2 < b.y1 || b.y2 < a.y1)
                    << a.name << " and " << b.name;
            }
        }
    }
    // The readers report trouble through message boxes, so an empty list confirms that the groups
    // loaded without complaint.
    EXPECT_TRUE(boxes.boxes.empty());
}
