// The elbow's displays: the picture that follows the elbow's position through its span and hysteresis,
// the status flag, and the lock indicators of both lock schemes.
#include "ScreenWidgetsFixture.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_RegModel.h"

#include <gtest/gtest.h>

namespace {

class ElbowWidgetsTest : public ScreenWidgetsTest {
protected:
    void SetUp() override {
        ScreenWidgetsTest::SetUp();
        GLBL_ActiveController = K_ELBOW_CONTROLLER;
        RemapBackgroundColor(6);
        InitRegAttrTable(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
        ImgClearDevice();
        savedCaps_ = GLBL_ElbowDevCaps;
        savedScheme_ = GLBL_ElbowOldLockScheme;
    }
    void TearDown() override {
        GLBL_ElbowDevCaps = savedCaps_;
        GLBL_ElbowOldLockScheme = savedScheme_;
        ScreenWidgetsTest::TearDown();
    }
    // Builds the picture-only display with the reference, then shows each position in turn.
    int FrameAt(int position) {
        Put({{105, position}});
        EXPECT_EQ(Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE), 1);
        return FrameShown("elbowimg");
    }
    void Build(int reference, int parts = K_ELBOW_PICTURE) {
        Put({{392, reference}, {120, 0}, {118, 0}});
        ASSERT_EQ(Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, parts), 1);
    }

private:
    VX_DIVA_DEV_CAPS savedCaps_;
    int savedScheme_ = 0;
};

} // namespace

TEST_F(ElbowWidgetsTest, TheSpanIsTwiceTheReferenceWithinItsLimits) {
    struct CASE {
        int reference;
        int position; // register 105
        int frame;
    };
    const CASE cases[] = {
        {20, 52, 7},   // span 64 (40 raised to the lower limit): 32 x 255 / 64 = 127.5 -> 127
        {0, 32, 7},    // span 64, no reference to take off
        {100, 150, 3}, // span 200: 50 x 1.275 = 63.75 -> 63
        {200, 255, 3}, // span 400 lowered to 255: 55 x 1.0 = 55
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        ResetElbowWidgets();
        Build(c.reference);
        EXPECT_EQ(FrameAt(c.position), c.frame);
    }
}

TEST_F(ElbowWidgetsTest, APositionBeyondTheSpanWidensItAndShowsTheLastFrame) {
    Build(10); // span 64, reference 10
    EXPECT_EQ(FrameAt(10 + 200), 15) << "position 200 over a span of 64";
    // The span is now 200: half of it is frame 7 (127 of 255 after leaving frame 15's band).
    EXPECT_EQ(FrameAt(10 + 100), 7);
    EXPECT_EQ(FrameAt(10 + 64), 5) << "64 x 1.275 = 81.6: the old span would have shown frame 15";
}

TEST_F(ElbowWidgetsTest, TheFrameChangesOnlyWhenThePositionLeavesItsBand) {
    // Reference 128: span 256 limited to 255, scale 1, so the scaled position is register 105 - 128.
    Build(128);
    ASSERT_EQ(FrameAt(128 + 95), 5);
    struct CASE {
        int scaled;
        int frame;
    };
    const CASE band[] = {{76, 5}, {98, 5}, {75, 4}, {95, 5}, {99, 6}, {95, 6}, {88, 5}};
    for (const auto& c : band)
        EXPECT_EQ(FrameAt(128 + c.scaled), c.frame) << c.scaled;
    EXPECT_EQ(FrameAt(100), 0) << "below the reference counts as 0";
}

TEST_F(ElbowWidgetsTest, ReversedPolarityAndTheHeldStateChangeWhatIsDrawn) {
    ASSERT_EQ(RememberUIPgmConfigSettings('R'), 1);
    int index = -1;
    NameTbl_UIPgmSettings(&index, "ReverseAnimatedElbowPolarity");
    ASSERT_GE(index, 0);
    GLBL_UIPgmSettings->mem[index] = 1;
    Build(128);
    Put({{105, 128 + 50}}); // frame 3
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    EXPECT_TRUE(Shows("elbowimg12.bmp", 10, 2));
    GLBL_UIPgmSettings->mem[index] = 0;
    // Held (register 120 bit 5): the picture is not redrawn.
    Put({{120, 0x20}, {105, 128 + 120}});
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    EXPECT_TRUE(Shows("elbowimg12.bmp", 10, 2));
    Put({{120, 0x00}});
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_PICTURE);
    EXPECT_TRUE(Shows("elbowimg07.bmp", 10, 2));
}

TEST_F(ElbowWidgetsTest, TheStatusFlagShowsItsBitAndNoFlagIsRecolouredUnlessDrawn) {
    struct CASE {
        int parts;
        int reg120;
        int reg138;
        int colour; // -1: no flag drawn
        const char* label;
    };
    const CASE cases[] = {
        {1 | 16, 0x01, 0x00, 10, "Relaxed"}, {1 | 16, 0x00, 0x00, 8, "Relaxed"},
        {1 | 8, 0x00, 0x01, 10, "Asleep"},   {1 | 2, 0x00, 0x08, 10, "Power"},
        {1 | 2 | 8, 0x01, 0x09, -1, ""},     {1, 0x01, 0x09, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        ResetElbowWidgets();
        ImgClearDevice();
        Put({{392, 64}, {120, c.reg120}, {138, c.reg138}, {118, 0}});
        ASSERT_EQ(Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, c.parts), 1);
        const BAR_GRAPH_BOX* box = GLBL_BGBS[6];
        const int flagTop = box->TLYploc + box->TBhigh + 10;
        if (c.colour < 0) {
            // No flag of these parts: an update with every bit set draws none either.
            Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, c.parts);
            EXPECT_TRUE(AllOf(box->TLXploc, flagTop, box->TLXploc + 25, flagTop + 8, Background()));
        } else {
            EXPECT_EQ(At(box->TLXploc + 10, flagTop + 4), Palette(c.colour));
        }
    }
}

TEST_F(ElbowWidgetsTest, TheBarShowsTheAverageOfTheLastFourPowerReadings) {
    Put({{392, 64}, {120, 0}, {118, 0}});
    Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, K_ELBOW_MOTOR_BAR);
    const BAR_GRAPH_BOX* box = GLBL_BGBS[6];
    const int x = box->TLXgs + 2;
    // 255 four times over a 200-row box: a quarter more at each call.
    Put({{118, 255}});
    Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_MOTOR_BAR);
    EXPECT_EQ(At(x, box->BRYgs - 49), Palette(box->SigColor)) << "63 of 255: 24.7 of 100, 49 rows";
    EXPECT_EQ(At(x, box->BRYgs - 50), Palette(box->BackColor));
    for (int i = 0; i < 3; ++i)
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, K_ELBOW_MOTOR_BAR);
    EXPECT_EQ(At(x, box->TLYgs), Palette(box->SigColor));
}

TEST_F(ElbowWidgetsTest, LockIndicatorsInBothSchemes) {
    struct CASE {
        const char* what;
        int type15;
        int oldScheme;
        int reg120, reg121, reg186;
        int colours[3]; // indicator colours at y 415, 430, 445; -1 background (none there), -2 as before
    };
    const CASE cases[] = {
        {"three-state unlocked", 1, 0, 0x00, 0x00, 0x00, {10, 8, 8}},
        {"three-state brake", 1, 0, 0x00, 0x00, 0x80, {8, 10, 8}},
        {"three-state locked", 1, 0, 0x00, 0x10, 0x00, {8, 8, 10}},
        {"three-state held, locked", 1, 0, 0x20, 0x10, 0x80, {8, -2, 14}},
        {"two-state locked", 0, 0, 0x00, 0x10, 0x80, {8, 10, -1}},
        {"two-state unlocked, brake ignored", 0, 0, 0x00, 0x00, 0x80, {10, 8, -1}},
        {"old scheme: indicator 1 hidden, never drawn over the lock", 1, 1, 0x00, 0x00, 0x80, {10, 8, -1}},
        {"old scheme held", 1, 1, 0x20, 0x00, 0x00, {14, 8, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImgClearDevice();
        GLBL_ElbowDevCaps.SupportsCtrlType_15 = c.type15;
        GLBL_ElbowOldLockScheme = c.oldScheme;
        Put({{130, 8}, {120, c.reg120}, {121, c.reg121}, {186, c.reg186}});
        ASSERT_EQ(ManageLockStateLEDs(20, 415, K_WIDGET_BUILD), 1);
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
        for (int i = 0; i < 3; ++i)
            if (c.colours[i] != -2)
                EXPECT_EQ(At(30, 419 + 15 * i), c.colours[i] < 0 ? Background() : Palette(c.colours[i])) << i;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ElbowWidgetsTest, NothingIsRecolouredBeforeItsBuild) {
    GLBL_ElbowDevCaps.SupportsCtrlType_15 = 1;
    Put({{120, 0x01}, {121, 0x10}, {186, 0x80}, {138, 0x09}, {118, 200}});
    EXPECT_EQ(ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE), 1);
    EXPECT_EQ(Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, 1 | 16), 1);
    // New indicators and the flag button wait at the corner until a build places them.
    EXPECT_TRUE(AllOf(-2, -2, 110, 24, Background()));
}
