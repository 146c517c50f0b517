// The shared displays: the motor power display's animation speeds and directions and its held state,
// the limb pictures, the hand/wrist indicators, the signal graphs and the option chooser.
#include "ScreenWidgetsFixture.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "tools/NodeCfgListSource.h"

#include <gtest/gtest.h>

namespace {

constexpr int K_PICTURE = K_MOTOR_PICTURE;

} // namespace

// Each band is tried at its edges: above 200 the hand moves 4 frames a step, from 151 to 200 it
// moves 2, from 101 to 150 it moves 1, and at 5 or 0 it stands still. The frame starts at 0, so
// power 201 shows frame 4 after the build and frame 8 after one update.
TEST_F(ScreenWidgetsTest, TheHandMovesByTheSpeedBandOfTheAveragePowerAtEachStep) {
    struct CASE {
        int power;
        int framesPerStep;
    };
    const CASE cases[] = {{201, 4}, {200, 2}, {151, 2}, {150, 1}, {101, 1}, {5, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        // The animation frame outlives a case, so it is put back to 0 here. The screen is cleared
        // too, so that a picture from the last case cannot be matched.
        ResetScreenWidgets();
        ImgClearDevice();
        // Hand selected, polarity bit clear, motor direction bit set: the hand frame rises.
        Put({{118, c.power}, {121, 0x00}, {138, 0x20}, {120, 0}});
        ASSERT_EQ(Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_PICTURE, 0), 1);
        EXPECT_EQ(FrameShown("handimg"), c.framesPerStep) << "the build takes the first step";
        clock.Advance(100); // two 50-ms ticks: past the interval of the fast bands
        ASSERT_EQ(Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0), 1);
        EXPECT_EQ(FrameShown("handimg"), 2 * c.framesPerStep);
    }
}

TEST_F(ScreenWidgetsTest, SlowBandsWaitTheirTicksBetweenSteps) {
    // 51 to 100: a step only when more than 2 ticks have passed.
    Put({{118, 80}, {121, 0x00}, {138, 0x20}, {120, 0}});
    ASSERT_EQ(Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_PICTURE, 0), 1);
    ASSERT_EQ(FrameShown("handimg"), 1);
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("handimg"), 1) << "2 ticks are not more than 2";
    // The update that did not step must not restart the wait: 100 + 50 ms makes 3 ticks since the
    // last step, which is more than 2. Had the count begun again at that update, only 1 tick would
    // have passed and the frame would stay at 1.
    clock.Advance(50);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("handimg"), 2);
}

TEST_F(ScreenWidgetsTest, TheHandOpensOrClosesByItsPolarityBitAgainstTheMotorDirection) {
    struct CASE {
        int polarityBit;  // register 121 bit 5
        int directionBit; // register 138 bit 5
        int expected;     // frame after a build at 4 and one step of 4
    };
    // The frame rises when the two bits differ and falls when they are equal. From frame 4,
    // polarity 0 with direction 1 gives 4 + 4 = 8, and polarity 1 with direction 1 gives 4 - 4 =
    // 0.
    const CASE cases[] = {{0, 1, 8}, {1, 0, 8}, {0, 0, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "polarity " << c.polarityBit << " direction " << c.directionBit);
        ResetScreenWidgets();
        // Start from frame 4: one rising step from 0.
        Put({{118, 255}, {121, 0x00}, {138, 0x20}, {120, 0}});
        Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_PICTURE, 0);
        ASSERT_EQ(FrameShown("handimg"), 4);
        // Only the two direction registers change. The power stays at 255 from the build, so the
        // step is still 4 frames.
        Put({{121, c.polarityBit << 5}, {138, c.directionBit << 5}});
        clock.Advance(100);
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
        EXPECT_EQ(FrameShown("handimg"), c.expected);
    }
}

// Bit 4 of register 121 selects the wrist and bit 6 is its polarity. The motor direction bit stays
// set throughout, so the wrist first rises to 4 and falls back to 0 once its polarity bit is set.
TEST_F(ScreenWidgetsTest, TheWristPictureFollowsTheSelectionAndItsOwnPolarityBit) {
    Put({{118, 255}, {121, 0x10}, {138, 0x20}, {120, 0}});
    Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("wristimg"), 4);
    Put({{121, 0x10 | 0x40}}); // wrist polarity bit: the wrist now turns back
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("wristimg"), 0);
    // Back to the hand: its picture comes back at the frame it had (0), then moves on.
    Put({{121, 0x00}});
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("handimg"), 4);
}

TEST_F(ScreenWidgetsTest, AHoldSeenAtTheBuildStopsOnlyThePicture) {
    // Held (register 120 bit 5) as the screen is built: full motor power, motor direction bit set, power
    // save on.
    Put({{118, 255}, {121, 0}, {138, 0x28}, {120, 0x20}});
    ASSERT_EQ(Manage_MotorPowerDisplay(K_WIDGET_BUILD, 7, 0), 1);
    const BAR_GRAPH_BOX* box = GLBL_BGBS[6];
    // The flag button starts 10 rows below the power box, and the colour checks sample a point 4
    // rows below its top edge.
    const int flagTop = box->TLYploc + box->TBhigh + 10;
    EXPECT_TRUE(AllOf(10, 2, 137, 129, Background())) << "no picture";
    EXPECT_EQ(At(box->TLXploc, box->TLYploc), Palette(box->FrameNormColor)) << "the box is drawn";
    EXPECT_EQ(At(box->TLXgs + 2, box->TLYgs), Palette(box->SigColor)) << "255 of 255 fills the bar";
    EXPECT_EQ(At(box->TLXploc + 10, flagTop + 4), Palette(10)) << "the flag shows power save on";
    EXPECT_DOUBLE_EQ(GLBL_SignedMotorPower, -100.0) << "full scale, direction bit set";

    // Still held: the power and its sign follow the controller.
    Put({{138, 0x08}});
    // The value 0x08 keeps the power save bit and clears the direction bit, so the same full power
    // turns from -100 to 100 while the picture is still held.
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 7, 0);
    EXPECT_DOUBLE_EQ(GLBL_SignedMotorPower, 100.0);
    EXPECT_TRUE(AllOf(10, 2, 137, 129, Background()));

    // Released: the picture comes back.
    Put({{120, 0}});
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 7, 0);
    EXPECT_NE(FrameShown("handimg"), -1);
    EXPECT_DOUBLE_EQ(GLBL_SignedMotorPower, 100.0);

    // Built while not held: bar, flag (power save on: light green) and picture are there.
    ImgClearDevice();
    ResetScreenWidgets();
    Manage_MotorPowerDisplay(K_WIDGET_BUILD, 7, 0);
    EXPECT_EQ(At(box->TLXploc + 10, flagTop + 4), Palette(10));
    EXPECT_NE(FrameShown("handimg"), -1);
    EXPECT_EQ(At(box->TLXploc, box->TLYploc), Palette(box->FrameNormColor));
}

TEST_F(ScreenWidgetsTest, TheFlagButtonShowsItsBitAndTheSignedPowerFollowsTheDirection) {
    struct CASE {
        int flags;
        int reg138;
        int colour;
    };
    // With flags 3 the button follows bit 3 of register 138, with flags 9 it follows bit 0. The
    // last case sets only bit 3 and expects the off colour 8, which shows that flags 9 does not
    // look at the other button's bit.
    const CASE cases[] = {{3, 0x08, 10}, {3, 0x00, 8}, {9, 0x01, 10}, {9, 0x08, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " 138=" << c.reg138);
        ResetScreenWidgets();
        ImgClearDevice();
        Put({{118, 102}, {121, 0}, {138, c.reg138}, {120, 0}});
        Manage_MotorPowerDisplay(K_WIDGET_BUILD, c.flags, 0);
        const BAR_GRAPH_BOX* box = GLBL_BGBS[6];
        EXPECT_EQ(At(box->TLXploc + 10, box->TLYploc + box->TBhigh + 14), Palette(c.colour));
        EXPECT_DOUBLE_EQ(GLBL_SignedMotorPower, 40.0) << "102 of 255 on a scale of 100, direction bit clear";
    }
    Put({{138, 0x20}});
    // No time passes before this update, so the sign has to change at once and may not wait for an
    // animation tick.
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 1, 0);
    EXPECT_DOUBLE_EQ(GLBL_SignedMotorPower, -40.0);
}

TEST_F(ScreenWidgetsTest, TheWristPollOfTheArmSystemFreezesThePicture) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    Put({{118, 255}, {121, 0}, {138, 0x20}, {120, 0}, {184, 0x01}});
    Manage_MotorPowerDisplay(K_WIDGET_BUILD, K_PICTURE, 0);
    ASSERT_EQ(FrameShown("handimg"), 4);
    ctl.packets.clear();
    // The build already showed frame 4. The updates then reach 8 and 12 and stop at the last
    // frame, 15, where the hand stays as long as the direction does not change.
    for (int i = 0; i < 23; ++i) {
        clock.Advance(100);
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    }
    int polls = 0;
    // The request carries the register number in two bytes, high byte first, so register 184
    // arrives as 0 and 184.
    for (const auto& p : ctl.Commands(68))
        polls += p.data[0] * 256 + p.data[1] == 184 ? 1 : 0;
    EXPECT_EQ(polls, 1) << "one request of register 184, at the 12th call";
    EXPECT_EQ(FrameShown("handimg"), 15);
    // The 24th call takes bit 0 of register 184: frozen, the hand stops where it was.
    Put({{138, 0x00}});
    // The cleared direction bit would send a moving hand down from 15 to 11 and then to 7, so a
    // frame still at 15 after two updates shows the freeze at work.
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    clock.Advance(100);
    Manage_MotorPowerDisplay(K_WIDGET_UPDATE, K_PICTURE, 0);
    EXPECT_EQ(FrameShown("handimg"), 15);
}

TEST_F(ScreenWidgetsTest, AnimatedFramesClampReverseAndPickTheirFiles) {
    struct CASE {
        bool wrist;
        int value;
        int reversed;
        const char* file;
    };
    // Values are limited to 0..15, and a reversed frame is counted from the other end as 15 minus
    // the value: wrist 20 becomes 15 and then 0, hand 3 becomes 12.
    const CASE cases[] = {
        {true, 20, 1, "wristimg00.bmp"}, {true, 3, 0, "wristimg03.bmp"},  {true, -4, 0, "wristimg00.bmp"},
        {false, 3, 1, "handimg12.bmp"},  {false, 99, 0, "handimg15.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ImgClearDevice();
        EXPECT_EQ(c.wrist ? DrawAnimatedWristFrame(c.value, c.reversed)
                          : DrawAnimatedHandFrame(c.value, c.reversed),
                  0);
        EXPECT_TRUE(Shows(c.file, 10, 2));
    }
    // Limb frames 32 and -1 are out of range. They are refused with -2 and, as the last check
    // shows, without a message box.
    EXPECT_EQ(DrawAnimatedLimbFrame(32, 10, 2), -2);
    EXPECT_EQ(DrawAnimatedLimbFrame(-1, 10, 2), -2);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScreenWidgetsTest, EachPictureFileIsDecodedOnceAndKept) {
    ASSERT_EQ(DrawAnimatedLimbFrame(3, 10, 2), 1);
    ASSERT_TRUE(Shows("handimg03.bmp", 10, 2));
    // The file changes on disk (or goes away): the next steps still draw the picture first read.
    std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/handimg09.bmp",
                               scratch.Path("handimg03.bmp"),
                               std::filesystem::copy_options::overwrite_existing);
    ImgClearDevice();
    ASSERT_EQ(DrawAnimatedLimbFrame(3, 200, 300), 1);
    EXPECT_TRUE(Shows("handimg03.bmp", 200, 300)) << "kept, and drawn where asked";
    std::filesystem::remove(scratch.Path("handimg03.bmp"));
    EXPECT_EQ(DrawAnimatedLimbFrame(3, 10, 2), 1);
    EXPECT_TRUE(boxes.boxes.empty());
    // A frame whose file is missing is reported, and nothing is drawn.
    std::filesystem::remove(scratch.Path("handimg04.bmp"));
    // Frame 4 has not been drawn in this test, so its file is needed now, while frame 3 would
    // still come from the kept copy. The screen is cleared so that the earlier picture at (10, 2)
    // does not spoil the background check.
    ImgClearDevice();
    EXPECT_EQ(DrawAnimatedLimbFrame(4, 10, 2), -2);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(AllOf(10, 2, 137, 129, Background()));
}

TEST_F(ScreenWidgetsTest, TheHandWristIndicatorsShowTheSelectionInTheHeldColours) {
    struct CASE {
        int mode; // register 130
        int reg120;
        int reg121;
        int hand;
        int wrist;
    };
    // Colour 10 marks the selected motor, 8 the other one, and 14 the selected motor during a hold
    // (register 120 bit 5). Bit 4 of register 121 moves the selection from the hand to the wrist.
    const CASE cases[] = {
        {6, 0x00, 0x00, 10, 8}, {6, 0x00, 0x10, 8, 10}, {6, 0x20, 0x00, 14, 8},
        {6, 0x20, 0x10, 8, 14}, {8, 0x20, 0x10, 8, 10}, // single channel: never the held colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " 120=" << c.reg120 << " 121=" << c.reg121);
        ImgClearDevice();
        Put({{130, c.mode}, {120, c.reg120}, {121, c.reg121}, {96, 0}});
        ASSERT_EQ(MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD), 1);
        EXPECT_EQ(At(30, 419), Palette(c.hand));
        EXPECT_EQ(At(30, 434), Palette(c.wrist));
    }
}

TEST_F(ScreenWidgetsTest, TheIndicatorsAreNotDrawnBeforeTheirBuild) {
    Put({{120, 0}, {121, 0x10}});
    // An update without a build still returns 1. What matters is that nothing becomes visible at
    // the corner where unplaced objects stand.
    EXPECT_EQ(MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE), 1);
    EXPECT_EQ(Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 3, 0), 1);
    // New indicators and the flag button wait at the corner until a build places them.
    EXPECT_TRUE(AllOf(-2, -2, 110, 24, Background()));
}

TEST_F(ScreenWidgetsTest, TheDualGraphsShowThresholdAndSignalAndKeepThemWhenTheSignalCannotBeRead) {
    // Registers 91 and 92 hold the signals, 608 and 609 the thresholds, all on a scale of 255. A
    // has signal 204, which is 80 of 100, against threshold 102, which is 40. B has signal 51,
    // which is 20, against 255, which is 100.
    Put({{91, 204}, {92, 51}, {608, 102}, {609, 255}});
    ASSERT_EQ(Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, K_NO_SHIFT, K_NO_SHIFT), 1);
    const BAR_GRAPH_BOX* a = GLBL_BGBS[4];
    ASSERT_STREQ(a->id->SIDstr, "BGB_EMG_OUTPUT_A");
    ASSERT_EQ(Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0), 1);
    // Scale 0..100 over 250 rows: threshold 40 fills 100 rows of the left half, signal 80 fills 200 of the
    // right half.
    const int bottom = a->BRYgs - 1;
    const QColor threshold = Palette(a->SigColor), signal = Palette(a->SigColor2);
    // The variable bottom is the last row inside the box, so 100 filled rows run from bottom - 99
    // to bottom, and bottom - 100 is the first empty one.
    EXPECT_EQ(At(a->TLXgs + 2, bottom - 99), threshold);
    EXPECT_EQ(At(a->TLXgs + 2, bottom - 100), Palette(a->BackColor));
    EXPECT_EQ(At(a->BRXgs - 2, bottom - 199), signal);
    // The A output matches the signal above its threshold, 80 - 40 = 40. B stays at 0 because 20
    // is below 100.
    EXPECT_DOUBLE_EQ(GLBL_EmgOutputA, 40.0);
    EXPECT_DOUBLE_EQ(GLBL_EmgOutputB, 0.0) << "below its threshold";

    // The controller stops answering: the update keeps what it drew and the outputs.
    const QImage before = MainPicture().copy();
    ctl.SetFault(FakeController::Fault::NeverAnswer);
    EXPECT_EQ(Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0), 1);
    ctl.SetFault(FakeController::Fault::None);
    EXPECT_EQ(At(a->BRXgs - 2, bottom - 199), signal) << "not drawn as a zero signal";
    EXPECT_DOUBLE_EQ(GLBL_EmgOutputA, 40.0);
    const BAR_GRAPH_BOX* b = GLBL_BGBS[5];
    // Both boxes are compared row by row along their left column. The picture is read directly
    // here, so the draw origin is added by hand as 80 and 60.
    for (int y = a->TLYgs; y < a->BRYgs; ++y) {
        ASSERT_EQ(MainPicture().pixel(a->TLXgs + 80, y + 60), before.pixel(a->TLXgs + 80, y + 60)) << y;
        ASSERT_EQ(MainPicture().pixel(b->TLXgs + 80, y + 60), before.pixel(b->TLXgs + 80, y + 60)) << y;
    }
}

TEST_F(ScreenWidgetsTest, TheGraphBuildsLoadTheirBoxesWhereTheLabelsExpectThem) {
    struct CASE {
        const char* what;
        std::function<int()> build;
        const char* boxA;
        const char* boxB;
        int dx;
    };
    // Only the second case passes a shift, and it expects box A 70 columns to the right of its
    // stored place. No widget reset runs between the cases, so each build has to replace the boxes
    // that the one before left in slots 4 and 5.
    const CASE cases[] = {
        {"dual", [] { return Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0); }, "BGB_EMG_OUTPUT_A",
         "BGB_EMG_OUTPUT_B", 0},
        {"dual alternate moved", [] { return Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_ALT, 70, 0); },
         "BGB_ALT_EMG_OUTPUT_A", "BGB_ALT_EMG_OUTPUT_B", 70},
        {"single-site", [] { return Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_MAIN, 0, 0); },
         "BGB_SingleEMGrateCtrlRawEMGsigAndThresh", "BGB_SingleEMGrateCtrlAdjEMGsigAndMdpt", 0},
        {"single-site close", [] { return Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_ALT, 0, 0); },
         "BGB_SingleEMGrateCtrlRawEMGsigAndThresh", "BGB_SingleEMGrateCtrlAdjEMGsigAndMdpt", 0},
        {"servo", [] { return Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO, 0, 0); },
         "BGB_SingleEMGrateCtrlRawEMGsigAndThresh", "BGB_ServoCtrlPositionSigs", 0},
        {"servo close", [] { return Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_SERVO_CLOSE, 0, 0); },
         "BGB_SingleEMGrateCtrlRawEMGsigAndThresh", "BGB_ServoCtrlPositionSigs", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImgClearDevice();
        ASSERT_EQ(c.build(), 1);
        EXPECT_STREQ(GLBL_BGBS[4]->id->SIDstr, c.boxA);
        EXPECT_STREQ(GLBL_BGBS[5]->id->SIDstr, c.boxB);
        // The frame of each box is drawn where the box was read, moved by the shift.
        BAR_GRAPH_BOX* stored = nullptr;
        ConstructBarGraphBox(&stored, "stored");
        // The box is read afresh from the screen objects file, so the expected place does not
        // depend on the box that the build has already moved.
        ASSERT_EQ(RecallBarGraphBox(stored, c.boxA, K_SCREEN_OBJECTS_FILE), 1);
        EXPECT_EQ(GLBL_BGBS[4]->TLXploc, stored->TLXploc + c.dx);
        EXPECT_EQ(At(GLBL_BGBS[4]->TLXploc, GLBL_BGBS[4]->TLYploc), Palette(GLBL_BGBS[4]->FrameNormColor));
        EXPECT_EQ(At(GLBL_BGBS[5]->TLXploc, GLBL_BGBS[5]->TLYploc), Palette(GLBL_BGBS[5]->FrameNormColor));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScreenWidgetsTest, TheSingleSiteGraphsShowThresholdsAgainstSignals) {
    // 51 of 255 is 20 of 100, which fills 50 of the 250 rows. 128 is a little over half of the
    // scale and fills 125.
    Put({{91, 255}, {92, 0}, {608, 51}, {609, 128}});
    ASSERT_EQ(Manage_SingleEMGsigAndThreshGraph(K_GRAPHS_MAIN, 0, 0, 55), 1);
    ASSERT_EQ(Manage_SingleEMGsigAndThreshGraph(K_WIDGET_UPDATE, 0, 0, 55), 1);
    const BAR_GRAPH_BOX* a = GLBL_BGBS[4];
    EXPECT_EQ(At(a->TLXgs + 1, a->BRYgs - 50), Palette(a->SigColor)) << "threshold 20 of 100: 50 rows";
    EXPECT_EQ(At(a->TLXgs + 1, a->BRYgs - 51), Palette(a->BackColor));
    EXPECT_EQ(At(a->BRXgs - 1, a->TLYgs), Palette(a->SigColor2)) << "signal at full scale";
    ASSERT_EQ(Manage_SingleEMGrateCtrlGraphs(K_GRAPHS_MAIN, 0, 0), 1);
    ASSERT_EQ(Manage_SingleEMGrateCtrlGraphs(K_WIDGET_UPDATE, 0, 0), 1);
    const BAR_GRAPH_BOX* b = GLBL_BGBS[5];
    EXPECT_EQ(At(b->TLXgs + 1, b->BRYgs - 125), Palette(b->SigColor)) << "midpoint about half way";
    EXPECT_EQ(At(b->BRXgs - 1, b->BRYgs - 1), Palette(b->BackColor)) << "no signal";
}

TEST_F(ScreenWidgetsTest, TheChooserShowsAtMostFourOptionsAndReturnsThePickedOne) {
    const char* texts[] = {"Store", "Recall", "Factory", "Compare", "Fifth", "Sixth"};
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 0, 0), 27) << "nothing to choose";
    EXPECT_TRUE(AllOf(100, 100, 160, 220, Background()));
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, -3, 0), 27);

    // The chooser works in steps: the first call draws the options and returns K_CHOOSER_BUSY, and
    // later calls go on returning it until something is picked. The index of the pick comes back
    // one call after the key or click was taken.
    ASSERT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), K_CHOOSER_BUSY);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(105, 100 + 30 * i + 10), Palette(11)) << "option " << i;
    EXPECT_EQ(At(105, 100 + 30 * 4 + 10), Background()) << "a fifth option is not shown";
    EXPECT_EQ(At(110, 100), Palette(14)) << "the initial option is highlighted";

    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), K_CHOOSER_BUSY) << "no key: still choosing";
    QueueKey(0x011B); // Escape does nothing
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), K_CHOOSER_BUSY);
    QueueKey(0x5000); // Down
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), K_CHOOSER_BUSY);
    EXPECT_EQ(At(110, 130), Palette(14));
    QueueKey(0x1C0D); // Enter
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), K_CHOOSER_BUSY);
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 6, 0), 1);
    EXPECT_EQ(At(105, 110), Palette(6)) << "the options are painted over in one colour";

    // Up from the first option wraps to the last one shown; a click picks too.
    ASSERT_EQ(RunAuxOptionChooser(100, 100, texts, 3, 0), K_CHOOSER_BUSY);
    QueueKey(0x4800);
    RunAuxOptionChooser(100, 100, texts, 3, 0);
    QueueKey(0x3920); // Space
    RunAuxOptionChooser(100, 100, texts, 3, 0);
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 3, 0), 2);
    // Starting on option 1 makes a result of 0 prove that the click picked, not the initial
    // choice.
    ASSERT_EQ(RunAuxOptionChooser(100, 100, texts, 3, 1), K_CHOOSER_BUSY);
    GLBL_MouseClickBtn = 0;
    // Click positions include the draw origin, so it is added to the option's own coordinates.
    GLBL_MouseClickX = 105 + GLBL_DrawOrigin.x;
    GLBL_MouseClickY = 100 + 10 + GLBL_DrawOrigin.y;
    RunAuxOptionChooser(100, 100, texts, 3, 1);
    EXPECT_EQ(RunAuxOptionChooser(100, 100, texts, 3, 1), 0);
}

TEST_F(ScreenWidgetsTest, AnItemsVariantCodeIsItsPlaceOnTheConnectedControllerOrMinus126WhenAbsent) {
    std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/CL2BTNS.STG", scratch.Path("CL2BTNS.STG"));
    const VX_DIVA_DEV_CAPS savedCaps = GLBL_HandDevCaps;
    const int savedExternal = GLBL_ControllerIsExternal;
    GLBL_HandDevCaps.ConfigBlockDefinitionFileID = "CL2BTNS.STG";
    int reload = K_NAMETBL_RELOAD_MODE_BASE - 6;
    ASSERT_NE(NameTbl_NodeCfgRegs(&reload, nullptr), nullptr);
    const auto src = nodecfgsrc::LoadSource(std::string(KELVANE_DATA_DIR) + "/../tools/node_cfg_lists.txt");
    const auto& list = src.lists.at("HandDualEmg");
    // The expected code is worked out from the source list and not from the loaded table: the item
    // is found by its full name, and DisplayLocations gives its place for the display-location
    // number. A name that is not listed gives -1, which cannot be mistaken for -126.
    auto placeOf = [&](const char* name, int number) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].full == name) return int(nodecfgsrc::DisplayLocations(list, number)[i]);
        return -1;
    };
    struct CASE {
        const char* name;
        int external;
        int reg121;
        int reg130;
        // In the cases, bit 0 goes with 0x02 in register 121, bit 1 with a controller that is not
        // external, and bit 2 with 0x10 in register 130. External 0 with register 121 at 2 gives 1
        // + 2 + 32 = 35.
        int number; // the display-location number the controller's state gives
        bool absent;
    };
    // No single-site firmware date: the older-scheme bit (32) is always there.
    const CASE cases[] = {
        {"THRESH_EMG_B", 0, 0x00, 6, 2 | 32, false},
        {"HandSwAutoCalEnabled", 0, 0x00, 6, 2 | 32, false},
        {"HandSwAutoCalEnabled", 1, 0x00, 6, 32, true},
        {"ReverseHandPolarity", 1, 0x02, 6, 1 | 32, false},
        {"WristSleepTimer", 0, 0x02, 6, 1 | 2 | 32, true},
        {"TactraMode", 0, 0x00, 6, 2 | 32, true},
        {"TactraMode", 0, 0x00, 0x16, 2 | 4 | 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " external " << c.external << " 121=" << c.reg121 << " 130=" << c.reg130);
        GLBL_ControllerIsExternal = c.external;
        Put({{130, c.reg130}, {96, 0}, {121, c.reg121}});
        const int code = GetCfgItemVariantCode(c.name);
        if (c.absent)
            EXPECT_EQ(code, -126);
        else
            EXPECT_EQ(code, placeOf(c.name, c.number));
    }
    // An item that is absent from this controller is an ordinary answer and raises no message,
    // unlike the unknown name below.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GetCfgItemVariantCode("NoSuchItem"), -2);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "an unknown name is reported";
    GLBL_HandDevCaps = savedCaps;
    GLBL_ControllerIsExternal = savedExternal;
}

TEST_F(ScreenWidgetsTest, ProgramSettingsThatCannotBeReadEndTheMotorDisplays) {
    // A directory under the name of the settings file cannot be read as a file, which makes the
    // access fail.
    std::filesystem::create_directory(scratch.Path("$$UIPGM.SET"));
    Put({{118, 0}, {120, 0}, {392, 64}});
    struct CASE {
        const char* text;
        std::function<int()> call;
    };
    const CASE cases[] = {
        {"Manage_MotorPowerDisplay: Cannot access User Interface Configuration file",
         [] { return Manage_MotorPowerDisplay(K_WIDGET_BUILD, 7, 0); }},
        {"Manage_ElbowMotorPowerDisplay: Cannot access User Interface Configuration file",
         [] { return Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, 21); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The first case leaves a message and a raised exit request, and settings already loaded
        // could hide the failure. All are reset so that each display has to meet the unreadable
        // file by itself.
        boxes.boxes.clear();
        GLBL_ExitRequested = 0;
        GLBL_UIPgmSettings = nullptr;
        ImgClearDevice();
        EXPECT_EQ(c.call(), -2);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, std::string(c.text) + "\n");
        EXPECT_EQ(GLBL_ExitRequested, 1);
        EXPECT_TRUE(AllOf(10, 2, 137, 129, Background())) << "nothing drawn";
    }
}
