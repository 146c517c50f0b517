// The dual-site EMG settings screens (600 hand/wrist, 10600 elbow) through the screen engine, against the
// simulated controller on the fake clock, with the shipped screen objects: value steps and what they
// write, the refusal while auto-calibration is on, the store offer on leaving, titles and help topics by
// control mode, the button moves, the polarity keys, the staleness rule and the trace window's hooks.
#include "screenkit/DemoWidgetFixture.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NumberUtils.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_HelpTopics.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_AutoCalScreen.h"
#include "screens/CSRC_EMGSettingsScreens.h"
#include "storage/CSRC_TextFilePack.h"
#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Recorded {
    std::vector<int> saveRecallTargets;
    std::vector<int> helpContexts;
    std::vector<std::string> helpFiles;
    int acquires = 0;
    int traceOpened = 0;
    std::pair<int, int> gains{-1, -1};
    struct Access {
        int op, reg, polls, tries;
    };
    std::vector<Access> accesses;
};
Recorded gRec;

class EMGScreens : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        for (const auto& f : std::filesystem::directory_iterator(KELVANE_DATA_DIR)) {
            const std::string name = f.path().filename().string();
            if (name == "OBJECTS.STG" || name.find("img") != std::string::npos ||
                name.find("BTNS") != std::string::npos || name.find("BTN.") != std::string::npos ||
                name == "VANARMBT.STG")
                Spill(Path(name), Slurp(f.path().string()));
        }
        Spill(Path("$$UIPGM.SET"), UIPgmSettingsText());
        RemapBackgroundColor(3);
        InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
        ResetScreenWidgets();
        ResetElbowWidgets();
        ResetEMGSettingsScreens();
        GLBL_AutoCalLeftRunning = 0;
        savedTrace_ = GLBL_EmgTraceCalls;
        gRec = Recorded{};
        GLBL_ScreenCalls.SaveRecallScreen = [](int arg) {
            gRec.saveRecallTargets.push_back(arg);
            return Scrn_SaveRecallSettings(arg);
        };
        GLBL_ScreenCalls.ShowHelpContext = [](const std::string& file, int context) {
            gRec.helpFiles.push_back(file);
            gRec.helpContexts.push_back(context);
            return 1;
        };
        GLBL_ScreenCalls.AcquireScrNodeCfgSet = [] {
            ++gRec.acquires;
            return AcquireScrNodeCfgSet();
        };
        GLBL_ScreenCalls.AccessScaledRegister = [](int op, int* result, int value, int reg, int polls,
                                                   int tries) {
            gRec.accesses.push_back({op, reg, polls, tries});
            return AccessScaledRegister(op, result, value, reg, polls, tries);
        };
        GLBL_EmgTraceCalls.SetEmgGains = [](int a, int b) { gRec.gains = {a, b}; };
        GLBL_EmgTraceCalls.OpenTraceWindows = [] { ++gRec.traceOpened; };
        Sim(121) = 0; // no auto-calibration
        SetGainsAndThresholds(100, 100, 50, 50);
        LoadNodeCfgList();
    }
    // The register list of the controller's mode, whatever an earlier test of the process loaded.
    static void LoadNodeCfgList() {
        int code = K_NAMETBL_RELOAD_FROM_MODE;
        ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr);
    }
    void TearDown() override {
        ResetEMGSettingsScreens();
        ResetScreenWidgets();
        ResetElbowWidgets();
        RemapBackgroundColor(-1);
        // The settings file object was made for the scratch folder: the test's own.
        CloseTFPfile(GLBL_UIPgmSettingsFile);
        delete GLBL_UIPgmSettingsFile;
        GLBL_UIPgmSettings = nullptr;
        GLBL_UIPgmSettingsFile = nullptr;
        GLBL_EmgTraceCalls = savedTrace_;
        DemoWidgetTest::TearDown();
    }

    // User values into the simulated controller: gains raw = user, thresholds scaled onto 0..255.
    void SetGainsAndThresholds(int gainA, int gainB, int threshA, int threshB) {
        Sim(606) = static_cast<unsigned char>(gainA);
        Sim(607) = static_cast<unsigned char>(gainB);
        Sim(608) = static_cast<unsigned char>(ScaleIntoRange(0, 255, threshA, 0, 100));
        Sim(609) = static_cast<unsigned char>(ScaleIntoRange(0, 255, threshB, 0, 100));
    }
    void Mode(int mode) { Sim(130) = static_cast<unsigned char>((Sim(130) & 0xF0) | mode); }

    bool elbow = false;
    int Own() const { return elbow ? K_ELBOW_EMG_SETTINGS_SCREEN_ID : K_EMG_SETTINGS_SCREEN_ID; }
    int Run() {
        return elbow ? Scrn_ElbowEMG_SettingsCtrl(K_SCRN_RUN_STEP) : Scrn_EMG_SettingsCtrl(K_SCRN_RUN_STEP);
    }
    void UseElbow() {
        elbow = true;
        UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
        RemapBackgroundColor(6);
        InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
        SimNodeResetState();
        SimNodePower(K_SIM_START);
        clock.Advance(200);
        SetGainsAndThresholds(100, 100, 50, 50);
        Sim(121) = 0;
        LoadNodeCfgList();
    }

    // One step 100 ms after the last; an auto-calibration detour runs as the dispatcher would run it.
    int Step() {
        clock.Advance(100);
        int r = Run();
        for (int i = 0; i < 400 && r == K_AUTOCAL_SCREEN_ID; ++i) {
            clock.Advance(100);
            r = EstablishGlobalAutoCalRefCfg(K_SCRN_RUN_STEP);
        }
        return r;
    }
    // Steps until the screen runs (its buttons drawn and the values shown): the entry and build steps and
    // a few running ones.
    void Enter() {
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(Step(), Own()) << i;
        ASSERT_EQ(GLBL_ExitRequested, 0);
    }
    int Press(int key) {
        QueueKey(key);
        return Step();
    }
    // Moves the selection from button 0 down to `index`.
    void SelectFromFirst(int index) {
        for (int i = 0; i < index; ++i)
            ASSERT_EQ(Press(K_KEY_DOWN), Own());
    }
    // The button whose frame is drawn highlighted, -1 for none.
    int Highlighted(int count) {
        int found = -1;
        for (int i = 0; i < count; ++i) {
            const BUTTON* b = GLBL_BUTTONS[i];
            if (At(b->TLXploc, b->TLYploc + b->TBhigh / 2) == Palette(LogicalColor(b->FrameHighColor)) &&
                b->FrameHighColor != b->FrameNormColor)
                found = found == -1 ? i : -2;
        }
        return found;
    }
    // Whether the picture shows the two title lines at y -20 and 15 (the second drawn over the first's
    // lowest rows), as far as they lie within the picture.
    static bool ShowsTitle(int x1, const char* first, int x2, const char* second) {
        QImage& picture = MainPicture();
        const QImage shown = picture.copy();
        const QRect box1 =
            QRect(x1 + GLBL_DrawOrigin.x, -20 + GLBL_DrawOrigin.y, ImgTextWidth(first), ImgTextHeight(first))
                .intersected(picture.rect());
        const QRect box2 =
            QRect(x2 + GLBL_DrawOrigin.x, 15 + GLBL_DrawOrigin.y, ImgTextWidth(second), ImgTextHeight(second))
                .intersected(picture.rect());
        picture.fill(Qt::white);
        ImgOutTextXY(x1, -20, first);
        ImgOutTextXY(x2, 15, second);
        const bool same = picture.copy(box1) == shown.copy(box1) && picture.copy(box2) == shown.copy(box2);
        picture = shown;
        return same;
    }
    // Where the picture shows the whole of `text` at row `y` (its top `rows` rows: the next line may cover
    // the rest), trying `x` and then the places left of it; -1 when nowhere.
    static int WholeLineAt(int x, int y, const char* text, int rows) {
        QImage& picture = MainPicture();
        const QImage shown = picture.copy();
        int found = -1;
        for (int at = x; at >= 0 && at > x - 80 && found < 0; --at) {
            const QRect box(at + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y, ImgTextWidth(text), rows);
            if (!picture.rect().contains(box)) continue;
            picture.fill(Qt::white);
            ImgOutTextXY(at, y, text);
            if (picture.copy(box) == shown.copy(box)) found = at;
        }
        picture = shown;
        return found;
    }
    // The title's two lines lie wholly on the picture, a few pixels clear of its right edge: at their own
    // places where those leave the room, else moved left just that far.
    static void ExpectTitleOnThePicture(int x1, const char* first, int x2, const char* second) {
        const int rightmost = K_MAIN_PICTURE_WIDTH - GLBL_DrawOrigin.x - 8;
        const struct {
            int x, y;
            const char* text;
            int rows;
        } lines[] = {{x1, -20, first, 15 - -20}, {x2, 15, second, ImgTextHeight(second)}};
        for (const auto& l : lines) {
            SCOPED_TRACE(l.text);
            const int width = ImgTextWidth(l.text);
            const int shownAt = WholeLineAt(std::min(l.x, rightmost - width) + 10, l.y, l.text, l.rows);
            ASSERT_GE(shownAt, 0) << "not wholly on the picture";
            EXPECT_LE(shownAt + width, rightmost);
            EXPECT_EQ(shownAt, l.x + width <= rightmost ? l.x : rightmost - width);
        }
    }
    // Whether value button `index` shows `text` where its value is drawn.
    static bool ValueShows(int index, const char* text) {
        const BUTTON* b = GLBL_BUTTONS[index];
        ImgSetFont(b->btext_font, b->btext_size);
        ImgSetTextColors(b->btext_color, b->BackColor);
        return ShowsText(b->btext_X, b->btext_Y, text);
    }
    static int Writes(int reg) {
        return int(std::count_if(gRec.accesses.begin(), gRec.accesses.end(),
                                 [reg](const Recorded::Access& a) { return a.op == 'C' && a.reg == reg; }));
    }

private:
    EMG_TRACE_CALLS savedTrace_{};
};

TEST_F(EMGScreens, PlusOnThresholdAWritesRaw130AndTheValueReads51) {
    Enter();
    EXPECT_TRUE(ValueShows(16, "50.00"));
    ASSERT_EQ(Press(K_KEY_RIGHT), Own()); // gain A
    SelectFromFirst(2);                   // threshold A
    EXPECT_EQ(Highlighted(14), 12);
    EXPECT_EQ(Press(0x0D2B), Own());
    EXPECT_EQ(Sim(608), 130);
    ASSERT_FALSE(gRec.accesses.empty());
    const auto write = std::find_if(gRec.accesses.begin(), gRec.accesses.end(),
                                    [](const Recorded::Access& a) { return a.op == 'C'; });
    ASSERT_NE(write, gRec.accesses.end());
    EXPECT_EQ(write->reg, 608);
    EXPECT_EQ(std::pair(write->polls, write->tries), std::pair(1000, 50000));
    EXPECT_EQ(Step(), Own());
    EXPECT_TRUE(ValueShows(16, "51.00"));
    EXPECT_FALSE(ValueShows(16, "50.00"));
}

TEST_F(EMGScreens, StepsAreClampedToTheLimitsAndSizedByKey) {
    Enter();
    ASSERT_EQ(Press(K_KEY_RIGHT), Own()); // gain A, at 100
    const struct {
        int key;
        int want;
    } cases[] = {{0x4900, 120}, {0x5100, 100}, {0x4700, 150}, {0x4700, 200}, {0x4700, 200},
                 {0x0D2B, 200}, {0x4F00, 150}, {0x4FE0, 100}, {0x0C2D, 99},  {0x4A2D, 98}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Press(c.key), Own());
        EXPECT_EQ(Sim(606), c.want);
    }
    // Thresholds step by 10 and 25.
    ASSERT_EQ(Press(K_KEY_DOWN), Own());
    ASSERT_EQ(Press(K_KEY_DOWN), Own());
    EXPECT_EQ(Press(0x4900), Own());
    EXPECT_EQ(Sim(608), ScaleIntoRange(0, 255, 60, 0, 100));
    EXPECT_EQ(Press(0x47E0), Own());
    EXPECT_EQ(Sim(608), ScaleIntoRange(0, 255, 85, 0, 100));
}

TEST_F(EMGScreens, WithAutoCalOnAStepWritesNothingAndSaysWhy) {
    // Enabled at hand switch: the controller calibrates once, and the values stay its.
    Sim(121) = 0x01;
    for (const int button : {10, 13}) {
        SCOPED_TRACE(button);
        ResetEMGSettingsScreens();
        Enter();
        SelectFromFirst(button);
        TakeTimedMessage();
        const int gainA = Sim(606), thresholdB = Sim(609);
        gRec.accesses.clear();
        const uint32_t before = clock.Now();
        EXPECT_EQ(Press(0x0D2B), Own());
        EXPECT_GE(clock.Now() - before, uint32_t(K_EMG_ADJUST_MESSAGE_MS));
        EXPECT_EQ(TakeTimedMessage(), " TO ADJUST THIS SETTING, AUTO-CAL MUST BE TURNED OFF");
        EXPECT_EQ(Writes(606) + Writes(609), 0);
        EXPECT_EQ(Sim(606), gainA);
        EXPECT_EQ(Sim(609), thresholdB);
    }
    EXPECT_EQ(std::pair(GLBL_RptErrX, GLBL_RptErrY), std::pair(50, 5));
}

TEST_F(EMGScreens, LeavingAfterAChangeOffersToStoreFirst) {
    const struct {
        const char* name;
        bool autoCal;
        int changeButton;   // -1: no change; else '+' on that button
        int leaveKeyButton; // the button pressed with Enter; -1: Escape
        int result;
        int handedOn; // the store screen's return target, K_NO_VALUE when not offered
    } cases[] = {
        {"changed gain B, then Main Menu", false, 11, 1, 1200, 500},
        {"nothing changed, Main Menu", false, -1, 1, 500, K_NO_VALUE},
        {"changed, then Escape", false, 11, -1, 1200, K_END_PROGRAM},
        {"changed, then Store Settings", false, 13, 5, 1200, K_NO_VALUE},
        {"auto-cal on, gains changed by it, Main Menu", true, -1, 1, 500, K_NO_VALUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEMGSettingsScreens();
        SetGainsAndThresholds(100, 100, 50, 50);
        Sim(121) = c.autoCal ? 0x01 : 0x00;
        Enter();
        if (c.changeButton >= 0) {
            SelectFromFirst(c.changeButton);
            ASSERT_EQ(Press(0x0D2B), Own());
            ASSERT_EQ(Press(K_KEY_DOWN), Own()); // away and back to the first column
            while (Highlighted(14) != 0)
                ASSERT_EQ(Press(K_KEY_DOWN), Own());
        }
        if (c.autoCal) Sim(607) = 70; // what a calibration would have set
        ASSERT_EQ(Step(), Own());
        gRec.saveRecallTargets.clear();
        if (c.leaveKeyButton >= 0) {
            SelectFromFirst(c.leaveKeyButton);
            EXPECT_EQ(Press(K_KEY_ENTER), Own());
        } else {
            EXPECT_EQ(Press(K_KEY_ESCAPE), Own());
        }
        EXPECT_EQ(Step(), c.result);
        if (c.handedOn == K_NO_VALUE)
            EXPECT_TRUE(gRec.saveRecallTargets.empty());
        else
            EXPECT_EQ(gRec.saveRecallTargets, std::vector<int>{c.handedOn});
        GLBL_ExitRequested = 0;
    }
}

// A user who clicks straight away leaves before any idle step has shown the power level: the leaving
// step's first showing of it changes nothing, so nothing is offered for storing.
TEST_F(EMGScreens, LeavingBeforeThePowerLevelWasShownOffersNoStore) {
    const auto keyWaits = [] { return GLBL_KeyQueue.readIdx != GLBL_KeyQueue.writeIdx; };
    // Every step finds a key waiting: Down and Up in turn, so the selection stays on the first button.
    int downs = 0;
    for (int i = 0; i < 8; ++i) {
        if (!keyWaits()) QueueKey(downs++ % 2 == 0 ? K_KEY_DOWN : K_KEY_UP);
        ASSERT_EQ(Step(), Own()) << i;
    }
    for (int i = 0; i < 4 && Highlighted(14) != 1; ++i) {
        if (!keyWaits()) QueueKey(K_KEY_DOWN);
        ASSERT_EQ(Step(), Own());
    }
    ASSERT_FALSE(keyWaits());
    ASSERT_EQ(Highlighted(14), 1) << "Main Menu";
    for (int i = 6; i <= 8; ++i)
        ASSERT_EQ(GLBL_BUTTONS[i]->BackColor, LogicalColor(7)) << "the level was shown: no fault to show";
    gRec.saveRecallTargets.clear();
    EXPECT_EQ(Press(K_KEY_ENTER), Own());
    EXPECT_EQ(Step(), 500);
    EXPECT_TRUE(gRec.saveRecallTargets.empty());
}

TEST_F(EMGScreens, TitlesAndHelpTopicsFollowTheControlMode) {
    const struct {
        int mode;
        bool wrist;
        const char* first;
        int x1;
        const char* second;
        int x2;
        const char* topic;
    } cases[] = {
        {6, false, "Dual-Channel Hand Settings", 245, "     (EMG Preamps)", 265,
         "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
        {6, true, "Dual-Channel Wrist Settings", 245, "     (EMG Preamps)", 265,
         "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
        {10, false, "Dual-Channel Hand Settings - First Over", 180, "     (EMG Preamps)", 275,
         "Corlan_2_Dual_Site_First_Over_Control_EMG_Inputs_Settings_Screen"},
        {10, true, "Dual-Channel Wrist Settings - First Over", 175, "     (EMG Preamps)", 275,
         "Corlan_2_Dual_Site_First_Over_Control_EMG_Inputs_Settings_Screen"},
        {12, true, "Dual-Site Wrist Settings", 255, "(Filtered EMG Preamps)", 255,
         "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
        {15, false, "Dual-Channel Hand Settings - First Over", 180, "(Filtered EMG Preamps)", 275,
         "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
        // Its own place would leave it a few pixels short of the edge: it starts further left.
        {15, true, "Dual-Channel Wrist Settings - First Over", 185, "(Filtered EMG Preamps)", 275,
         "Corlan_2_Dual_Site_Control_EMG_Inputs_Settings_Screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.wrist ? " wrist" : " hand"));
        ResetEMGSettingsScreens();
        Mode(c.mode);
        clock.Advance(1500); // the mirror's control mode is old news
        GLBL_CL2CanDoCtrlModeSwitch = c.wrist ? 1 : 0;
        Enter();
        ImgSetFont(1, 24);
        ImgSetTextColors(LogicalColor(15), 3);
        ExpectTitleOnThePicture(c.x1, c.first, c.x2, c.second);
        EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), c.wrist ? "Wrist Settings" : "Hand Settings");
        gRec.helpContexts.clear();
        EXPECT_EQ(Press(K_KEY_F1), Own());
        EXPECT_EQ(gRec.helpContexts, std::vector<int>{CorlanHelpTopicContext(c.topic)});
    }
}

TEST_F(EMGScreens, TheElbowTitlesLieOnThePicture) {
    const struct {
        int mode;
        const char* first;
        int x1;
        const char* second;
        int x2;
    } cases[] = {
        {6, "Dual-Channel Elbow Settings", 240, "(Ostrel Arm Preamps)", 280},
        // The widest title: its own place would run it off the picture.
        {10, "Dual-Channel Elbow Settings - First Over", 175, "(Ostrel Arm Preamps)", 270},
        {12, "Dual-Channel Elbow Settings", 240, "(Filtered EMG Preamps)", 252},
        {15, "Dual-Channel Elbow Settings - First Over", 175, "(Filtered EMG Preamps)", 260},
    };
    UseElbow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetEMGSettingsScreens();
        Mode(c.mode);
        clock.Advance(1500);
        Enter();
        ImgSetFont(1, 24);
        ImgSetTextColors(LogicalColor(15), 6);
        ExpectTitleOnThePicture(c.x1, c.first, c.x2, c.second);
    }
}

TEST_F(EMGScreens, ButtonMovesStayInTheirColumns) {
    const struct {
        int from;
        int key;
        int to;
    } cases[] = {
        {3, K_KEY_RIGHT, 10}, {0, 0x4D00, 10},          {10, K_KEY_RIGHT, 11}, {12, 0x4D36, 13},
        {13, K_KEY_RIGHT, 0}, {9, K_KEY_RIGHT, 0},      {0, K_KEY_LEFT, 13},   {11, 0x4B00, 10},
        {10, K_KEY_LEFT, 8},  {9, K_KEY_LEFT, 8},       {13, K_KEY_DOWN, 0},   {0, 0x4800, 13},
        {8, K_KEY_TAB, 9},    {10, K_KEY_SHIFT_TAB, 9},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
        while (Highlighted(14) != c.from)
            ASSERT_EQ(Press(K_KEY_DOWN), Own());
        EXPECT_EQ(Press(c.key), Own());
        EXPECT_EQ(Highlighted(14), c.to);
    }
}

TEST_F(EMGScreens, SPressesButtonFiveAtOnce) {
    Enter();
    EXPECT_EQ(Press(0x1F73), Own()); // s: "Store Settings", press code 1200
    EXPECT_EQ(Step(), 1200);
}

TEST_F(EMGScreens, AltHTogglesTheHandPictureSettingFlashesTheSquareAndWritesTheFile) {
    Enter();
    const struct {
        int value;
        int flash;
    } cases[] = {{1, 12}, {0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::set<int> seen;
        SetMainPictureNotify([&seen](int what) {
            if (what == K_PICTURE_REPAINT)
                seen.insert(
                    ImgPaletteIndexOf(TColorFromQColor(QColor(MainPicture().pixel(132 + 80, 124 + 60)))));
        });
        EXPECT_EQ(Press(0x2300), Own());
        SetMainPictureNotify({});
        EXPECT_TRUE(seen.count(c.flash));
        EXPECT_EQ(At(132, 124), Palette(3));
        const std::string file = Slurp(Path("$$UIPGM.SET"));
        EXPECT_NE(file.find("ReverseAnimatedHandPolarity=0000" + std::to_string(c.value)), std::string::npos)
            << file;
    }
}

TEST_F(EMGScreens, AnAbsenceOfMoreThanTwentySecondsRenewsTheWorkingCopy) {
    const struct {
        uint32_t pause;
        int acquires;
    } cases[] = {{20000, 0}, {20001, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        ResetEMGSettingsScreens();
        Enter();
        gRec.acquires = 0;
        clock.Advance(c.pause - 100);
        EXPECT_EQ(Step(), Own());
        EXPECT_EQ(gRec.acquires, c.acquires);
        Enter();
    }
}

TEST_F(EMGScreens, TheTraceButtonOpensTheTraceWindowAndTheGainsFollowEveryStep) {
    SetGainsAndThresholds(120, 60, 50, 50);
    Enter();
    EXPECT_EQ(gRec.gains, std::pair(120, 60));
    SelectFromFirst(9);
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[9]), "EMG Trace");
    EXPECT_EQ(Press(K_KEY_ENTER), Own());
    EXPECT_EQ(gRec.traceOpened, 1);
    EXPECT_EQ(Step(), Own()); // it stays
}

TEST_F(EMGScreens, BothChannelsMoveOnTheDemoController) {
    Enter();
    std::set<int> a, b;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Step(), Own());
        a.insert(RegisterMirror[91]);
        b.insert(RegisterMirror[92]);
    }
    EXPECT_GT(a.size(), 10u);
    EXPECT_GT(b.size(), 10u);
}

TEST_F(EMGScreens, TheElbowScreenKeepsItsOwnTitlePollsAndPolarityKey) {
    UseElbow();
    Mode(6);
    Enter();
    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), 6);
    EXPECT_TRUE(ShowsTitle(240, "Dual-Channel Elbow Settings", 280, "(Ostrel Arm Preamps)"));
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), "Elbow Settings");
    // Gain A is button 9 here, one step right of the first column.
    ASSERT_EQ(Press(K_KEY_RIGHT), Own());
    EXPECT_EQ(Highlighted(13), 9);
    gRec.accesses.clear();
    EXPECT_EQ(Press(0x0D2B), Own());
    EXPECT_EQ(Sim(606), 101);
    const auto write = std::find_if(gRec.accesses.begin(), gRec.accesses.end(),
                                    [](const Recorded::Access& a) { return a.op == 'C'; });
    ASSERT_NE(write, gRec.accesses.end());
    EXPECT_EQ(std::pair(write->polls, write->tries), std::pair(300, 5));
    const auto read = std::find_if(gRec.accesses.begin(), gRec.accesses.end(),
                                   [](const Recorded::Access& a) { return a.op == 'R'; });
    ASSERT_NE(read, gRec.accesses.end());
    EXPECT_EQ(read->polls, 300);
    // Alt+E reverses the elbow's picture; Alt+H presses the selected button (gain A: stay).
    EXPECT_EQ(Press(0x1200), Own());
    EXPECT_NE(Slurp(Path("$$UIPGM.SET")).find("ReverseAnimatedElbowPolarity=00001"), std::string::npos);
    EXPECT_EQ(Press(0x2300), Own());
    EXPECT_NE(Slurp(Path("$$UIPGM.SET")).find("ReverseAnimatedHandPolarity=00000"), std::string::npos);
    // Left from gain A goes to the last button of the first column.
    EXPECT_EQ(Press(K_KEY_LEFT), Own());
    EXPECT_EQ(Highlighted(13), 8);
    EXPECT_EQ(gRec.gains, std::pair(-1, -1)); // no trace window here
}

} // namespace

namespace {

std::vector<std::pair<int, int>> gStreams;
uint32_t gCommSystem = 0;

TEST_F(EMGScreens, ReplyStreamsFollowTheFirmwareDate) {
    const struct {
        bool elbowScreen;
        uint32_t commSystem;
        // Entry, build start, end of build; a build that first detours to the auto-calibration screen
        // selects its stream at each start.
        std::vector<std::pair<int, int>> streams;
    } cases[] = {
        {false,
         20051117,
         {{K_REPLY_STREAM_CUSTOM, 16}, {K_REPLY_STREAM_CUSTOM, 16}, {K_REPLY_STREAM_CUSTOM, 17}}},
        {false, 20051116, {{0, K_NO_VALUE}, {0, K_NO_VALUE}, {0, K_NO_VALUE}}},
        {true, 20051117, {{0, K_NO_VALUE}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.elbowScreen) + " " + std::to_string(c.commSystem));
        if (c.elbowScreen) UseElbow();
        ResetEMGSettingsScreens();
        gCommSystem = c.commSystem;
        GLBL_ScreenCalls.CommunicationSystemType = [] { return gCommSystem; };
        GLBL_ScreenCalls.SelectReplyStream = [](int id, int preset) {
            gStreams.emplace_back(id, preset);
            return 1;
        };
        gStreams.clear();
        Enter();
        if (gStreams.size() >= 3 && gStreams.size() == c.streams.size() + 1 && gStreams[1] == gStreams[2])
            gStreams.erase(gStreams.begin() + 1);
        EXPECT_EQ(gStreams, c.streams);
    }
}

} // namespace
