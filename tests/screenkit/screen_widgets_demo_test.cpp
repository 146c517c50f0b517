// In demo mode the simulated controller drives the shared displays: its EMG inputs move the bars, its
// motor power moves the limb picture, and a calibration it runs comes to an end.
#include "link/SimNodeFixture.h"
#include "screenkit/WidgetTestSupport.h"

#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "storage/CSRC_TextFilePack.h"

#include <QImage>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

// Runs the widgets against the simulated controller: Pass lets the simulator stream its registers
// into RegisterMirror, the widgets draw from there, and the tests read the drawn pixels back from
// MainPicture. Much of this state is global, so SetUp and TearDown reset it around each test.
class WidgetsInDemo : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        namespace fs = std::filesystem;
        CopyWidgetDataFiles(dir);
        previous_ = fs::current_path();
        // The pictures are opened by bare file name, for example handimg00.bmp in FrameShown, so
        // the process has to stand in the directory that holds the copies. The old path is kept
        // because the working directory belongs to the whole process.
        fs::current_path(dir);
        settings_.SetAside();
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        ResetRegTimeStamps();
        ClearAllFreshBits();
        GLBL_RxRing = RX_RING{};
        // FrameShown and BarHeightB depend on this origin: widget position (10, 2) is picture
        // pixel (90, 62).
        GLBL_DrawOrigin = {80, 60};
        InitScreenToolkitGlobals();
        ResetWidgets();
    }
    void TearDown() override {
        EndWidgetTest(settings_);
        std::filesystem::current_path(previous_);
        GLBL_ControlSystem = K_NO_VALUE;
        GLBL_ActiveController = K_NO_VALUE;
        SimNodePower(K_SIM_STOP);
        SimNodeTest::TearDown();
    }

    // The product is chosen before its attribute table is built, and the screen is cleared only
    // after the background colour has been remapped. Tests set their registers through Map after
    // this call.
    void StartProduct(int system, int controller) {
        UseProduct(system, controller);
        InitRegAttrTable(system, controller);
        RemapBackgroundColor(controller == K_ELBOW_CONTROLLER ? 6 : 3);
        ImgClearDevice();
        clock.Advance(2000);
        Start();
        // The screens that show these displays select the stream that carries their registers.
        SelectReplyStream(K_REPLY_STREAM_CUSTOM, 17);
    }

    // One scheduler pass of a screen: the simulator streams, the frames reach the mirror.
    void Pass() {
        // At 16 ms a pass, the 1200 passes of a test cover 19.2 seconds of simulated time.
        clock.Advance(16);
        SimNodeExecutePacket(nullptr);
        // Draining until no packet is left means that widgets called after a pass see the newest
        // registers.
        while (ReceivePump() != K_RX_NO_PACKET) {
        }
    }

    // The frame of a series that the limb place shows, or -1.
    static int FrameShown(const char* series) {
        // Compares every third pixel in both directions and ignores the alpha byte. A file that
        // cannot be loaded gives a null image, which starts as not the same and so cannot match.
        for (int f = 0; f < 16; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.bmp", series, f);
            const QImage want = QImage(name).convertToFormat(QImage::Format_RGB32);
            bool same = !want.isNull();
            for (int j = 0; same && j < want.height(); j += 3)
                for (int i = 0; same && i < want.width(); i += 3)
                    same = (MainPicture().pixel(90 + i, 62 + j) & 0xFFFFFF) == (want.pixel(i, j) & 0xFFFFFF);
            if (same) return f;
        }
        return -1;
    }
    // The height of channel B of a dual box, in rows.
    static int BarHeightB(const BAR_GRAPH_BOX* box) {
        const QRgb back = ImgPaletteColor(box->BackColor);
        int rows = 0;
        // Walks up the column just inside the right edge, where channel B is drawn, and counts the
        // rows that are not background. BRYgs itself lies below the last row.
        for (int y = box->BRYgs - 1; y >= box->TLYgs; --y)
            if ((MainPicture().pixel(box->BRXgs - 1 + 80, y + 60) & 0xFFFFFF) != (QRgb(back) & 0xFFFFFF))
                ++rows;
        return rows;
    }

    std::filesystem::path previous_;
    FreshUIPgmSettings settings_;
};

} // namespace

TEST_F(WidgetsInDemo, TheSimulatedHandControllerMovesTheBarsAndThePictureAndEndsItsCalibration) {
    StartProduct(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    // Calibration at power-up enabled; unit gains, thresholds low enough for the motor to run.
    Map(121) = 0x02;
    Map(606) = Map(607) = 8;
    Map(608) = Map(609) = 20;
    SimNodePower(K_SIM_STOP);
    SimNodePower(K_SIM_START); // a power-up: the calibration starts
    Pass();
    ASSERT_EQ(MngActiveMotorLEDs(20, 415, K_WIDGET_BUILD), 1);
    ASSERT_EQ(Manage_EMG_OUTPUT_GRAPHS(K_GRAPHS_MAIN, 0, 0), 1);
    ASSERT_EQ(Manage_MotorPowerDisplay(K_WIDGET_BUILD, 7, 0), 1);

    std::set<int> frames, heightsA, heightsB;
    bool sawCalibrating = false, sawCompleted = false;
    for (int pass = 0; pass < 1200; ++pass) {
        Pass();
        Manage_EMG_OUTPUT_GRAPHS(K_WIDGET_UPDATE, 0, 0);
        Manage_MotorPowerDisplay(K_WIDGET_UPDATE, 7, 0);
        MngActiveMotorLEDs(20, 415, K_WIDGET_UPDATE);
        sawCalibrating = sawCalibrating || (RegisterMirror[121] & 0x04);
        // Bit 3 counts as completion only after bit 2 has been seen, so a completion bit left from
        // before cannot pass the test.
        sawCompleted = sawCompleted || (sawCalibrating && (RegisterMirror[121] & 0x0C) == 0x08);
        // One sample in 20 passes, 320 ms apart, gives 60 samples. The sets keep distinct values,
        // so their size tells how many different pictures or heights were seen.
        if (pass % 20 == 0) {
            frames.insert(FrameShown("handimg"));
            heightsA.insert(BarHeightB(GLBL_BGBS[4]));
            heightsB.insert(BarHeightB(GLBL_BGBS[5]));
        }
    }
    EXPECT_TRUE(sawCalibrating);
    EXPECT_TRUE(sawCompleted) << "the calibration ends within its 100 ticks";
    EXPECT_GE(frames.size(), 3u) << "the hand moves";
    EXPECT_EQ(frames.count(-1), 0u) << "a hand picture is always shown";
    EXPECT_GE(heightsA.size(), 3u) << "EMG A moves";
    EXPECT_GE(heightsB.size(), 3u) << "EMG B moves";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WidgetsInDemo, TheSimulatedElbowMovesItsPicture) {
    StartProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Map(606) = Map(607) = 8;
    Map(608) = Map(609) = 20;
    Pass();
    ASSERT_EQ(ManageLockStateLEDs(20, 415, K_WIDGET_BUILD), 1);
    ASSERT_EQ(Manage_ElbowMotorPowerDisplay(K_WIDGET_BUILD, 21), 1);
    std::set<int> frames;
    for (int pass = 0; pass < 1200; ++pass) {
        Pass();
        Manage_ElbowMotorPowerDisplay(K_WIDGET_UPDATE, 21);
        ManageLockStateLEDs(20, 415, K_WIDGET_UPDATE);
        // The elbow pictures appear at the same place as the hand's, so another series name is all
        // that FrameShown needs.
        if (pass % 20 == 0) frames.insert(FrameShown("elbowimg"));
    }
    EXPECT_GE(frames.size(), 3u) << "the elbow bends and straightens";
    EXPECT_EQ(frames.count(-1), 0u);
    EXPECT_TRUE(boxes.boxes.empty());
}
