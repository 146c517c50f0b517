// The auto-calibration screen against the simulated controller on the fake clock: no calibration hands
// back at once without drawing, a running one keeps the screen until it ends, and one that runs past its
// 30 s shows that it was not completed: -2 on the hand/wrist side, back to the asking screen on the
// elbow side, which then does not send the user straight back.
#include "screenkit/DemoWidgetFixture.h"

#include "link/CSRC_NodeCfgSets.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_AutoCalScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int K_ASKING = 600;

class AutoCalScreen : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        Spill(Path("OBJECTS.STG"),
              Slurp(std::string(KELVANE_DATA_DIR) + "/../tests/screens/fixtures/AUTOCAL_OBJECTS.STG"));
        for (const char* name : {"CL2BTNS.STG", "K9HWBTNS.STG", "K9LBWBTN.STG", "VANARMBT.STG"})
            Spill(Path(name), Slurp(std::string(KELVANE_DATA_DIR) + "/" + name));
        GLBL_AutoCalLeftRunning = 0;
        EstablishGlobalAutoCalRefCfg(K_ASKING);
    }
    // Register 121 as the controller keeps it. With bit 2 set the simulated controller calibrates for
    // 5 s from now, or for as long as the test holds it; without, its calibration is over.
    void Calibration(int flags, bool holdRunning) {
        Sim(121) = static_cast<unsigned char>(flags);
        hold_ = holdRunning;
        GLBL_SimNode.autoCalCounter = (flags & 4) != 0 ? 0 : 100;
        // What the controller said before the change is not news any more.
        SimReplyLength = 0;
        GLBL_RxRing = RX_RING{};
        ClearAllFreshBits();
    }
    int Step() {
        if (hold_) GLBL_SimNode.autoCalCounter = 0;
        return EstablishGlobalAutoCalRefCfg(K_SCRN_RUN_STEP);
    }
    // Steps every 200 ms until the result is not 200; the results and the time that took.
    int StepUntilHandedBack(uint32_t* tookMs, int limit = 400) {
        const uint32_t start = clock.Now();
        int r = K_AUTOCAL_SCREEN_ID;
        for (int i = 0; i < limit && r == K_AUTOCAL_SCREEN_ID; ++i) {
            clock.Advance(200);
            r = Step();
        }
        if (tookMs) *tookMs = clock.Now() - start;
        return r;
    }

    static bool ShowsFailureLines() {
        ImgSetFont(1, 4);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        const int y = ImgGetHeight() / 2;
        return ShowsText(0, y, " Corlan Auto-Calibration procedure") &&
               ShowsText(0, y + ImgTextHeight(" was NOT completed!") + 2, " was NOT completed!");
    }

    bool hold_ = false;
};

TEST_F(AutoCalScreen, WithoutAnEnabledCalibrationRunningItHandsBackAtOnceWithoutDrawing) {
    for (const int flags : {0x01, 0x04, 0x00, 0x03}) {
        SCOPED_TRACE(flags);
        Calibration(flags, false);
        ImgClearDevice();
        const QImage before = MainPicture().copy();
        EXPECT_EQ(Step(), K_ASKING);
        EXPECT_EQ(MainPicture(), before);
        // The reference set now belongs to this controller and control system.
        EXPECT_EQ(MemBlkContextDiffers(GLBL_RefNodeCfgSet), 0);
    }
    EXPECT_EQ(std::pair(GLBL_RptErrX, GLBL_RptErrY), std::pair(50, 5));
}

TEST_F(AutoCalScreen, ARunningCalibrationKeepsTheScreenUntilItEndsAndShowsItsDisplay) {
    const struct {
        int mode;
        const char* label;
        int x, y;
    } cases[] = {
        {6, "EMG Threshold", 402, 365}, {8, "EMG Threshold", 362, 365}, {9, "Home Threshold", 356, 365}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Sim(130) = static_cast<unsigned char>((Sim(130) & 0xF0) | c.mode);
        Calibration(0x05, false);
        EstablishGlobalAutoCalRefCfg(K_ASKING);
        EXPECT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
        ImgSetFont(0, 1);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        EXPECT_TRUE(ShowsText(20, 225, "Awaiting completion of"));
        EXPECT_TRUE(ShowsText(20, 240, "Corlan Automatic"));
        ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
        EXPECT_TRUE(ShowsText(c.x, c.y, c.label));
        // The simulated controller ends its calibration after 5 s; the screen then hands back without
        // the failure lines.
        uint32_t took = 0;
        EXPECT_EQ(StepUntilHandedBack(&took), K_ASKING);
        EXPECT_LT(took, 7000u);
        EXPECT_FALSE(ShowsFailureLines());
    }
    // The dual display reads its boxes from their paragraphs.
    EXPECT_STREQ(GLBL_BGBS[5]->id ? GLBL_BGBS[5]->id->SIDstr : "", "BGB_AUTOCAL_MIN_B");
}

TEST_F(AutoCalScreen, PastThirtySecondsTheHandSideShowsTheFailureAndGivesMinusTwo) {
    Calibration(0x05, true);
    EXPECT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    uint32_t took = 0;
    EXPECT_EQ(StepUntilHandedBack(&took), -2);
    EXPECT_GE(took, 30000u);
    EXPECT_LT(took, 36000u); // the wait, the 1.5 s of the lines and the reads on the way
    // The lines were shown for 1.5 s; the picture is cleared before the screen hands back.
    EXPECT_EQ(GLBL_AutoCalLeftRunning, 0);
    EXPECT_EQ(MemBlkContextDiffers(GLBL_RefNodeCfgSet), 0);
}

TEST_F(AutoCalScreen, TheFailureLinesAreShownWhileTheScreenWaitsItsSecondAndAHalf) {
    Calibration(0x05, true);
    ASSERT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    // Escape during the wait: the next step shows the lines; the wait inside it is where they are seen.
    QueueKey(K_KEY_ESCAPE);
    clock.Advance(200);
    ASSERT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    bool seen = false, inside = false;
    SetMainPictureNotify([&](int what) {
        if (what != K_PICTURE_REPAINT || inside) return;
        inside = true;
        seen = seen || ShowsFailureLines();
        inside = false;
    });
    const uint32_t before = clock.Now();
    clock.Advance(200);
    EXPECT_EQ(Step(), -2);
    SetMainPictureNotify({});
    EXPECT_TRUE(seen);
    EXPECT_GE(clock.Now() - before, 200u + K_AUTOCAL_FAILURE_SHOWN_MS);
}

TEST_F(AutoCalScreen, PastThirtySecondsTheElbowSideGoesBackToTheAskingScreenWhichDoesNotSendItBack) {
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    EstablishGlobalAutoCalRefCfg(10600);
    Calibration(0x05, true);
    EXPECT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    uint32_t took = 0;
    EXPECT_EQ(StepUntilHandedBack(&took), 10600);
    EXPECT_GE(took, 30000u);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_EQ(MemBlkContextDiffers(GLBL_RefNodeCfgSet), 0);
    EXPECT_EQ(GLBL_AutoCalLeftRunning, 1);
    // Once the calibration ends, the next one sends the user here again.
    Calibration(0x01, false);
    EstablishGlobalAutoCalRefCfg(10600);
    EXPECT_EQ(Step(), 10600);
    EXPECT_EQ(GLBL_AutoCalLeftRunning, 0);
}

TEST_F(AutoCalScreen, TheThirtySecondsAreMeasuredAcrossTheClockRestart) {
    const uint32_t saved = GLBL_MsTickCount;
    GLBL_MsTickCount = K_MS_CLOCK_RESTART - 10000;
    Calibration(0x05, true);
    const uint32_t start = clock.Now();
    ASSERT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    EXPECT_GT(GetMsTickCount(), K_MS_CLOCK_RESTART - 10000);
    uint32_t took = 0;
    EXPECT_EQ(StepUntilHandedBack(&took), -2);
    took = clock.Now() - start;
    // The program clock restarted at 0 during the wait, which still lasted its 30 s.
    EXPECT_LT(GetMsTickCount(), 40000u);
    EXPECT_GE(took, 30000u);
    EXPECT_LT(took, 36000u);
    GLBL_MsTickCount = saved;
}

TEST_F(AutoCalScreen, AReturnTargetGivenWhileItWaitsStartsTheWaitAgain) {
    Calibration(0x05, true);
    ASSERT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    for (int i = 0; i < 100; ++i) {
        clock.Advance(200);
        ASSERT_EQ(Step(), K_AUTOCAL_SCREEN_ID);
    }
    EXPECT_EQ(EstablishGlobalAutoCalRefCfg(700), K_END_PROGRAM);
    uint32_t took = 0;
    EXPECT_EQ(StepUntilHandedBack(&took), -2);
    EXPECT_GE(took, 30000u);
    Calibration(0x01, false);
    EXPECT_EQ(Step(), 700);
}

} // namespace
