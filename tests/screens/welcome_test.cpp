// The welcome (connection) screen: the main window's title, the welcome picture per control system and
// controller, the installed pictures, the connection to the simulated controller with the hand-over after
// 1.5 s or a key, and what the user sees when a connection step fails.
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_Welcome.h"

#include "screens/ConnectionScreensFixture.h"

#include "link/CSRC_DevCaps.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_NameTables.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "support/FakeClock.h"

#include <QLabel>

#include <cstdint>

namespace {

using Welcome = ConnectionScreensTest;

// The third argument is the demo flag: 1 appends eight spaces and "Simulation" to the same title.
// The controller changes the title only for the Ostrel Arm 3 system, and a system of K_NO_VALUE
// gets the Corlan 2 title.
TEST(WelcomeTitle, TheTitleNamesTheSystemTheControllerAndDemoMode) {
    const struct {
        int system, controller;
        const char* title;
    } cases[] = {
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, "Verrant Vantor Arm User Interface"},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_ELBOW_CONTROLLER, "Verrant Vantor Arm User Interface"},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER,
         "Verrant K9 Arm User Interface for Hand Control"},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, "Verrant K9 Arm User Interface for Elbow Control"},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_VANTOR_ARM_CONTROLLER, "Verrant K9 Arm User Interface"},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, "Verrant Corlan 2 User Interface"},
        {K_CTRL_SYSTEM_CORLAN_2, K_ELBOW_CONTROLLER, "Verrant Corlan 2 User Interface"},
        {K_NO_VALUE, K_HAND_WRIST_CONTROLLER, "Verrant Corlan 2 User Interface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_STREQ(MainWindowTitleText(c.system, c.controller, 0), c.title);
        EXPECT_EQ(std::string(MainWindowTitleText(c.system, c.controller, 1)),
                  std::string(c.title) + "        Simulation");
    }
}

TEST_F(Welcome, TheMainWindowTakesTheTitleOfTheActiveSystem) {
    // SetMainWindowTitle takes just the controller; system and demo mode come from these globals
    // at the time of the call. Going from demo mode 1 to 0 also shows that the second call
    // replaces the whole title, suffix included.
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_DemoMode = 1;
    SetMainWindowTitle(K_ELBOW_CONTROLLER);
    EXPECT_EQ(Title(), "Verrant K9 Arm User Interface for Elbow Control        Simulation");
    GLBL_DemoMode = 0;
    SetMainWindowTitle(K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(Title(), "Verrant K9 Arm User Interface for Hand Control");
}

// The `first` flag matters for the Ostrel Arm 3 rows: when true, both controllers get
// ctrlfrm0.stg, when false the controller chooses, and K_UNKNOWN_CONTROLLER gets the hand/wrist
// picture. A system of K_NO_VALUE falls to the Corlan 2 frame.
TEST(WelcomeFrames, EachSystemAndControllerHasItsPictureAndLines) {
    const struct {
        int system, controller;
        bool first;
        WELCOME_FRAME frame;
    } cases[] = {
        {K_CTRL_SYSTEM_VANTOR_ARM,
         K_HAND_WRIST_CONTROLLER,
         true,
         {"ctrlfrm3.stg", "Welcome to the Vantor Arm", 130, 250, "User Interface", 220, 300}},
        {K_CTRL_SYSTEM_VANTOR_ARM,
         K_ELBOW_CONTROLLER,
         false,
         {"ctrlfrm3.stg", "Welcome to the Vantor Arm", 130, 250, "User Interface", 220, 300}},
        {K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         true,
         {"ctrlfrm0.stg", "Welcome to the Ostrel", 175, 250, "Arm 3 User Interface", 175, 300}},
        {K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_HAND_WRIST_CONTROLLER,
         true,
         {"ctrlfrm0.stg", "Welcome to the Ostrel", 175, 250, "Arm 3 User Interface", 175, 300}},
        {K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_ELBOW_CONTROLLER,
         false,
         {"ctrlfrm1.stg", "Welcome to the Ostrel Arm 3", 135, 250, "Elbow User Interface", 170, 300}},
        {K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_HAND_WRIST_CONTROLLER,
         false,
         {"ctlfrm2b.stg", "Welcome to the Ostrel Arm 3", 135, 250, "Hand / Wrist User Interface", 137, 300}},
        {K_CTRL_SYSTEM_OSTREL_ARM_3,
         K_UNKNOWN_CONTROLLER,
         false,
         {"ctlfrm2b.stg", "Welcome to the Ostrel Arm 3", 135, 250, "Hand / Wrist User Interface", 137, 300}},
        {K_CTRL_SYSTEM_CORLAN_2,
         K_HAND_WRIST_CONTROLLER,
         true,
         {"ctrlfrm2.stg", "Welcome to the Corlan 2", 130, 250, "User Interface", 220, 300}},
        {K_NO_VALUE,
         K_ELBOW_CONTROLLER,
         false,
         {"ctrlfrm2.stg", "Welcome to the Corlan 2", 130, 250, "User Interface", 220, 300}},
    };
    for (const auto& c : cases) {
        const WELCOME_FRAME f = WelcomeFrameOf(c.system, c.controller, c.first);
        SCOPED_TRACE(std::string(c.frame.file) + " / " + c.frame.line2);
        EXPECT_STREQ(f.file, c.frame.file);
        EXPECT_STREQ(f.line1, c.frame.line1);
        EXPECT_STREQ(f.line2, c.frame.line2);
        // Comparing the four coordinates as one vector makes a failure print them all together.
        EXPECT_EQ(std::vector<int>({f.x1, f.y1, f.x2, f.y2}),
                  std::vector<int>({c.frame.x1, c.frame.y1, c.frame.x2, c.frame.y2}));
    }
}

// Pictures that each draw one line in a colour of their own, so the test sees which one was drawn.
void WriteMarkerPicture(const char* name, int red) {
    std::ofstream out(name, std::ios::binary);
    // Writes the low byte first: 0x10 becomes the bytes 10 00, and 0xFFFF becomes FF FF.
    auto word = [&out](int v) {
        const uint16_t u = uint16_t(v);
        out.put(char(u & 0xFF));
        out.put(char(u >> 8));
    };
    // Sixteen entries of five words each, 160 bytes in all. Entry 5 alone carries values of its
    // own, with `red` as its third word; the others hold their index and 0xFFFF.
    for (int entry = 0; entry < 16; ++entry) {
        word(entry);
        word(entry == 5 ? 0 : 0xFFFF);
        word(entry == 5 ? red : 0xFFFF);
        word(0xFFFF);
        word(0xFFFF);
    }
    // The picture test reads its pixel at x 50, y 20, which has to lie on the line drawn from
    // these words, so the two must change together.
    for (int v : {5, 20, 20, 100, 20})
        word(v);
}

// Steps one and three pass the same controller but expect different pictures, 0x10 and 0x30,
// because the first picture is shown once and that is remembered between calls. The order of the
// steps is therefore part of the test.
TEST_F(Welcome, TheArmSystemShowsItsFirstPictureOnceThenThePictureOfTheController) {
    const char* names[] = {"ctrlfrm0.stg", "ctrlfrm1.stg", "ctlfrm2b.stg", "ctrlfrm2.stg", "ctrlfrm3.stg"};
    // The red value identifies the file: ctrlfrm0 gets 0x10, ctrlfrm1 0x20 and ctlfrm2b 0x30. The
    // last two files get 0x40 and 0x50, which no step expects, so drawing one of them by mistake
    // shows up as its own number.
    for (int i = 0; i < 5; ++i)
        WriteMarkerPicture(names[i], 0x10 * (i + 1));
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    GLBL_DemoMode = 0;
    const struct {
        int controller;
        int red;
        const char* title;
    } steps[] = {
        {K_HAND_WRIST_CONTROLLER, 0x10, "Verrant K9 Arm User Interface for Hand Control"}, // first: ctrlfrm0
        {K_ELBOW_CONTROLLER, 0x20, "Verrant K9 Arm User Interface for Elbow Control"},
        {K_HAND_WRIST_CONTROLLER, 0x30, "Verrant K9 Arm User Interface for Hand Control"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.red);
        ImgClearDevice();
        ASSERT_EQ(ShowWelcomeFrame(s.controller), 0);
        // Picture coordinates count from the drawing origin, while pixel() counts from the corner
        // of the image, so the origin has to be added.
        EXPECT_EQ(qRed(MainPicture().pixel(GLBL_DrawOrigin.x + 50, GLBL_DrawOrigin.y + 20)), s.red);
        EXPECT_EQ(Title(), s.title);
        // ShowsText takes just a place and a text, so the font and the colours the line is
        // expected in are set beforehand.
        ImgSetFont(1, 24);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        // The address comparison is true for the first step alone. It depends on the loop taking
        // its steps by reference; a copy would have an address of its own and never match.
        const WELCOME_FRAME f = WelcomeFrameOf(K_CTRL_SYSTEM_OSTREL_ARM_3, s.controller, &s == &steps[0]);
        EXPECT_TRUE(ShowsText(f.x2, f.y2, f.line2));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Welcome, AMissingPictureIsFatalAndEndsTheProgram) {
    // remove() returns false without an error when the file is absent, so the test starts from a
    // missing picture either way.
    std::filesystem::remove(folder / "ctrlfrm2.stg");
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    EXPECT_EQ(ShowWelcomeFrame(K_HAND_WRIST_CONTROLLER), K_END_PROGRAM);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot find disk file \"ctrlfrm2.stg\"\n");
    EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(Welcome, TheInstalledPicturesDrawAFrameAndLeaveTheTextBandToTheScreen) {
    const char* names[] = {"ctrlfrm0.stg", "ctrlfrm1.stg", "ctlfrm2b.stg", "ctrlfrm2.stg", "ctrlfrm3.stg"};
    RemapBackgroundColor(3);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ImgClearDevice();
        // Taken after clearing and before drawing, so this is the plain background that every
        // later pixel is compared with.
        const QRgb background = MainPicture().pixel(0, 0);
        ASSERT_EQ(DrawVectorPictureFile(name, 0, 0), 1);
        DumpPicture(name);
        const QImage& p = MainPicture();
        const int ox = GLBL_DrawOrigin.x, oy = GLBL_DrawOrigin.y;
        EXPECT_NE(p.pixel(ox + 2, oy + 240), background) << "the frame";
        EXPECT_NE(p.pixel(ox + 320, oy + 100), background) << "the header band";
        int drawnInBand = 0;
        // These rows, 236 to 329, hold the two welcome lines, which WelcomeFrameOf places at y 250
        // and y 300 for each system.
        for (int y = 236; y < 330; ++y)
            for (int x = 10; x < 630; ++x)
                drawnInBand += p.pixel(ox + x, oy + y) != background;
        EXPECT_EQ(drawnInBand, 0) << "the welcome lines are the screen's";
        // Rows 338 to 469 take the connection lines, which the demo test finds at y 342, 378, 415
        // and 440. The counter runs on from the band above, so a pixel found there makes this
        // second check fail as well.
        for (int y = 338; y < 470; ++y)
            for (int x = 10; x < 630; ++x)
                drawnInBand += p.pixel(ox + x, oy + y) != background;
        EXPECT_EQ(drawnInBand, 0) << "the connection lines are the screen's";

        // The result line with the widest serial number lies inside the frame: the picture draws nothing
        // in the line's box or next to it, and the frame closes around it to the left, right and below.
        ImgSetFont(1, 24);
        const char* widest = "Connected to Electronics Module Serial #65535!";
        // The same place, 10, 440, at which the demo test finds the result line. 65535 is the
        // largest number that 16 bits hold.
        const QRect line(ox + 10, oy + 440, ImgTextWidth(widest), ImgTextHeight(widest));
        int drawnUnderLine = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, so these
        // loops cover the box and a margin of one pixel around it.
        for (int y = line.top() - 1; y <= line.bottom() + 1; ++y)
            for (int x = line.left() - 1; x <= line.right() + 1; ++x)
                drawnUnderLine += p.pixel(x, y) != background;
        EXPECT_EQ(drawnUnderLine, 0) << "the result line would erase the picture";
        // Walks from a point in single-pixel steps until a pixel differs from the background.
        // Reaching the edge of the image first means that no frame closes that side.
        const auto frameMet = [&](QPoint from, QPoint step) {
            for (QPoint at = from; p.rect().contains(at); at += step)
                if (p.pixel(at) != background) return true;
            return false;
        };
        EXPECT_TRUE(frameMet({line.left(), line.center().y()}, {-1, 0})) << "the frame's left side";
        EXPECT_TRUE(frameMet({line.right(), line.center().y()}, {1, 0})) << "the frame's right side";
        EXPECT_TRUE(frameMet({line.center().x(), line.bottom()}, {0, 1})) << "the frame's bottom";
    }
}

// The program started in demo mode for a system and controller, as far as the connection screen.
class WelcomeDemo : public Welcome {
protected:
    // The program file has to be written before ProgramStartUp runs, and WriteUIPgmFile takes the
    // controller first, the reverse of this helper's order. A failing ASSERT leaves just this
    // helper; the lines after the call in the test still run.
    void Start(int system, int controller) {
        WriteUIPgmFile(controller, system, 4);
        Args({"DEMO"});
        ASSERT_EQ(ProgramStartUp(), 0);
        ASSERT_EQ(GLBL_DemoMode, 1);
    }
    // Builds and connects: the step that does it stays on the screen.
    void Connect() {
        ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // box, so the index is valid.
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    }
    FakeClockScope clock;
};

TEST_F(WelcomeDemo, TheSimulatedControllerIsConnectedAndTheResultShown) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Connect();
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(Title(), "Verrant Corlan 2 User Interface        Simulation");
    EXPECT_TRUE(FRM_MainScreen->isVisible());
    DumpPicture("welcome-corlan-demo");

    ImgSetFont(1, 24);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    EXPECT_TRUE(ShowsText(130, 250, "Welcome to the Corlan 2"));
    EXPECT_TRUE(ShowsText(220, 300, "User Interface"));
    ImgSetTextColors(LogicalColor(0), LogicalColor(3));
    EXPECT_TRUE(ShowsText(216, 342, "Connecting via "));
    EXPECT_TRUE(ShowsText(264, 378, "COM 5"));
    EXPECT_TRUE(ShowsText(390, 378, "..."));
    ImgSetTextColors(LogicalColor(15), LogicalColor(3));
    char serial[96];
    // The expected line is built from the serial number the connection stored, so the test does
    // not depend on what number the simulated controller reports.
    std::snprintf(serial, sizeof serial, "Connected to Electronics Module Serial #%ld!",
                  GLBL_ModuleSerialNumber);
    EXPECT_TRUE(ShowsText(10, 440, serial));
    ImgSetFont(0, 8);
    ImgSetTextColors(LogicalColor(0), LogicalColor(3));
    EXPECT_TRUE(ShowsText(70, 415, "USER INTERFACE PROGRAM SERIAL #20120622   Version 5.3.1"));
}

TEST_F(WelcomeDemo, WithoutAKeyTheScreenHandsOverToTheMainMenuJustAfterOneAndAHalfSeconds) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Connect();
    const uint32_t began = clock.Now();
    // Each step's reads take their own time; the screen decides on the clock as it reads after them,
    // which is the clock at the end of the step.
    std::vector<uint32_t> stepEnds;
    int result = K_WELCOME_STAY;
    while (result == K_WELCOME_STAY) {
        clock.Advance(7);
        result = Scrn_Welcome(GLBL_RequestedController);
        stepEnds.push_back(MsElapsed(began, clock.Now()));
        // Ends the loop with a failure if the screen does not leave, instead of letting it run on
        // without end.
        ASSERT_LT(stepEnds.back(), 3000u);
    }
    EXPECT_EQ(result, K_WELCOME_HW_MAIN_MENU);
    ASSERT_GE(stepEnds.size(), 3u);
    // Leaving takes two steps: the one that finds the hold time over still returns K_WELCOME_STAY,
    // and the next returns the menu. With step ends at 1498, 1505 and 1512 ms, 1505 made the
    // choice, 1512 handed over and 1498 was still within the hold. The size check above keeps both
    // indexes in range.
    EXPECT_GT(stepEnds[stepEnds.size() - 2], K_WELCOME_HOLD_MS) << "the step that chose to leave";
    EXPECT_LE(stepEnds[stepEnds.size() - 3], K_WELCOME_HOLD_MS) << "the step before it stayed";
    EXPECT_EQ(GLBL_ColorIdx[0], 3) << "the hand/wrist screens have background 3";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WelcomeDemo, AKeyHandsOverAtOnceAndEscapeEndsTheProgram) {
    const struct {
        int key;
        int result;
    } cases[] = {{K_KEY_SPACE, K_WELCOME_HW_MAIN_MENU},
                 {0x1E61, K_WELCOME_HW_MAIN_MENU},
                 {K_KEY_TAB, K_WELCOME_HW_MAIN_MENU},
                 {K_KEY_ESCAPE, K_END_PROGRAM}};
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    // Each round connects afresh, since the round before ended with a hand-over. Escape comes last
    // in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Connect();
        ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
        QueueKey(c.key);
        // The step that takes the key still stays; its result comes from the step after, just as
        // when the hold time runs out.
        EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
        EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), c.result);
        EXPECT_LT(MsElapsed(0, clock.Now()), 100000u);
    }
}

TEST_F(WelcomeDemo, EscapeOnTheRunningScreenEndsTheProgramThroughTheScheduler) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    GLBL_SchedState = K_SCHED_CONNECT;
    // Four scheduler calls match the four screen steps: connect, run, take the key, and return the
    // result. The first three give 0.
    ASSERT_EQ(RunMainScheduler(), 0);
    ASSERT_EQ(RunMainScheduler(), 0);
    QueueKey(K_KEY_ESCAPE);
    ASSERT_EQ(RunMainScheduler(), 0);
    EXPECT_EQ(RunMainScheduler(), K_END_PROGRAM);
}

TEST_F(WelcomeDemo, TheArmSystemHandsTheElbowToItsMenuOnBackground6AndTheHandBackOn3) {
    Start(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Connect();
    EXPECT_EQ(GLBL_ActiveController, K_ELBOW_CONTROLLER);
    EXPECT_EQ(Title(), "Verrant K9 Arm User Interface for Elbow Control        Simulation");
    QueueKey(K_KEY_ENTER);
    ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_ELBOW_MENU);
    EXPECT_EQ(GLBL_ColorIdx[0], 6);
    EXPECT_EQ(GLBL_PaletteMap[0], 6);

    // The elbow's hand-over left the background at 6, so this second connection also shows that
    // the hand side sets it back to 3.
    GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
    Connect();
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(Title(), "Verrant K9 Arm User Interface for Hand Control        Simulation");
    QueueKey(K_KEY_ENTER);
    ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_HW_MAIN_MENU);
    EXPECT_EQ(GLBL_ColorIdx[0], 3);
}

TEST_F(WelcomeDemo, AStaleRunningScreenConnectsAgain) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Connect();
    ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
    clock.Advance(20001);
    const long serial = GLBL_ModuleSerialNumber;
    // A marker that the connection has to overwrite: if the serial number returns, the module was
    // read again, and the screen did not just carry on after the 20001 ms gap.
    GLBL_ModuleSerialNumber = -1;
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
    EXPECT_EQ(GLBL_ModuleSerialNumber, serial) << "the module was read again";
}

// Failing set-up steps, one at a time, in place of the simulated controller's answers.
struct FAILING_STEP {
    int register130 = -1; // a read result of register 130 in place of the controller's, -1 for none
    // Given in place of the real result whenever the check is called with 1. The default 1 lets
    // the connection go on.
    int modeCheck = 1;
    int keepAlive = -1;
};
// The connection calls are plain function pointers that cannot carry data, so the replacements
// read what to fail from here.
FAILING_STEP gFail;
// Has to be copied from GLBL_ConnectionCalls before the replacements go in. Copied afterwards it
// would hold the replacements themselves, and forwarding would call them again without end.
CONNECTION_CALLS gReal;

// Answers for registers 130 and 832 when a result is set, and passes other reads on with their
// arguments unchanged. As -1 stands for "none", -1 itself cannot be injected as a result.
int FailingReadRegister(int address, int polls, int rounds, int cancel, int refTime, int maxAge,
                        int minPump) {
    if (address == 130 && gFail.register130 != -1) return gFail.register130;
    if (address == 832 && gFail.keepAlive != -1) return gFail.keepAlive;
    return gReal.ReadRegister(address, polls, rounds, cancel, refTime, maxAge, minPump);
}
int FailingModeCheck(int switchAndVerify) {
    return switchAndVerify == 1 ? gFail.modeCheck : gReal.EnforceControlModeValidity(switchAndVerify);
}

TEST_F(WelcomeDemo, AFailedConnectionStepTellsTheUserWhatFailedWhileTheSchedulerTriesAgain) {
    const struct {
        const char* label;
        FAILING_STEP fail;
        const char* notice;
    } cases[] = {
        {"the control mode cannot be read",
         {-2, 1, -1},
         "(W2) The controller's control mode cannot be read."},
        {"the control mode is not accepted", {-1, -2, -1}, "(W5)"},
    };
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    gReal = GLBL_ConnectionCalls;
    GLBL_ConnectionCalls.ReadRegister = FailingReadRegister;
    GLBL_ConnectionCalls.EnforceControlModeValidity = FailingModeCheck;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        gFail = c.fail;
        GLBL_SchedState = K_SCHED_CONNECT;
        const uint32_t before = clock.Now();
        EXPECT_EQ(RunMainScheduler(), -2);
        EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT) << "the scheduler connects again on its next call";
        ASSERT_NE(GLBL_RptErr, nullptr);
        EXPECT_NE(GLBL_RptErr->Text().find(c.notice), std::string::npos) << GLBL_RptErr->Text();
        EXPECT_NE(GLBL_RptErr->Text().find("Trying to connect again"), std::string::npos);
        EXPECT_GE(MsElapsed(before, clock.Now()), 2000u) << "the notice stays long enough to be read";
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // With the replacements still installed but nothing set to fail, the next scheduler call
    // connects. The state stays K_SCHED_CONNECT because the welcome screen is now running in it.
    gFail = {};
    EXPECT_EQ(RunMainScheduler(), 0);
    EXPECT_EQ(GLBL_SchedState, K_SCHED_CONNECT);
    GLBL_ConnectionCalls = gReal;
}

TEST_F(WelcomeDemo, EscapeDuringTheRunningReadEndsTheProgramAndTheNextConnectionBuildsAgain) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    gReal = GLBL_ConnectionCalls;
    GLBL_ConnectionCalls.ReadRegister = FailingReadRegister;
    Connect();
    // Set after Connect, so the connection itself goes through normally. A cancel reported by the
    // read ends the program in that same step, whereas a queued Escape takes one step more.
    gFail.keepAlive = RC_USER_CANCEL;
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_END_PROGRAM);
    gFail = {};
    const long serial = GLBL_ModuleSerialNumber;
    GLBL_ModuleSerialNumber = -1;
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
    EXPECT_EQ(GLBL_ModuleSerialNumber, serial) << "built and connected again";
    GLBL_ConnectionCalls = gReal;
}

TEST_F(WelcomeDemo, AnExitRequestEndsEveryStep) {
    Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    // Set after the start-up and before the first step, so the empty title shows that the step
    // returned before it built the screen.
    GLBL_ExitRequested = 1;
    EXPECT_EQ(Scrn_Welcome(GLBL_RequestedController), K_END_PROGRAM);
    EXPECT_TRUE(Title().isEmpty()) << "nothing was shown or connected";
}

} // namespace
