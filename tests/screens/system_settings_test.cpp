// The System Settings screen: what it shows of the module (serial number, revision, identifier, battery,
// control mode), the message of a failed connection, its two buttons and keys, the embedded scan frame,
// and the road from a silent port to a connection over pseudo-terminals.
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_SystemSettings.h"

#include "screens/ConnectionScreensFixture.h"
#include "wizard/CSRC_CfgWizNavigator.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_PacketFraming.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_NameTables.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screens/CSRC_Welcome.h"
#include "support/FakeClock.h"
#include "support/PtyControllerPeer.h"

#include <QGroupBox>
#include <QLabel>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

// Counts 4 and 5 show the wrap: 4 & 3 is 0 and 5 & 3 is 1, so the star starts again at the left.
TEST(SystemSettingsTexts, ThePacketIndicatorMovesWithTheLowTwoBitsOfTheCount) {
    const char* expected[] = {"*---", "-*--", "--*-", "---*", "*---", "-*--"};
    for (int count = 0; count < 6; ++count)
        EXPECT_STREQ(PacketIndicatorText(count), expected[count]);
}

// The end is one past the last address, so each range holds 63 registers, for example 769 to 831.
// A layout of 0 bits gets the same range as 16 bits.
TEST(SystemSettingsTexts, TheIdentifierDumpCoversItsAddressLayout) {
    const struct { int bits, first, end; } cases[] = {{16, 769, 832}, {32, 1025, 1088}, {0, 769, 832}};
    for (const auto& c : cases) {
        int first = 0, end = 0;
        IdentifierDumpRange(c.bits, &first, &end);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
    }
}

// The main window's scan frame, as the screen steers it.
TCommScanFrame* Frame() {
    // The cast gives null while the main screen still holds some other widget in this place. A
    // real frame then replaces it once, and later calls return that same object.
    auto* frame = qobject_cast<TCommScanFrame*>(FRM_MainScreen->CommScanFrame1);
    if (!frame) {
        QWidget* old = FRM_MainScreen->CommScanFrame1;
        frame = new TCommScanFrame(FRM_MainScreen->CommScanGroupBox);
        frame->setObjectName("CommScanFrame1");
        frame->hide();
        // The main screen's pointer moves to the new frame before the old widget is deleted, so it
        // does not point at a destroyed widget.
        FRM_MainScreen->CommScanFrame1 = frame;
        delete old;
    }
    return frame;
}

// The colours of the group box, the frame and its manual-selection panel.
std::vector<QColor> ScanAreaColours() {
    // The result has three entries in a fixed order, which lets the tests compare it with a vector
    // of three equal colours.
    std::vector<QColor> colours;
    for (QWidget* w :
         {static_cast<QWidget*>(FRM_MainScreen->CommScanGroupBox), static_cast<QWidget*>(Frame()),
          static_cast<QWidget*>(Frame()->ManualPortSelectionPanel)})
        colours.push_back(w->palette().color(QPalette::Window));
    return colours;
}

// Register reads as the controller answers them, recorded; some replaced by the test.
std::vector<int> gReads;
// Maps a register address to the value its read returns in place of the controller's answer.
// Negative values and RC_USER_CANCEL stand in for failed and cancelled reads.
std::map<int, int> gReplaced;
// Holds the call table as it was before the hooks. The hooks forward to it and TearDown puts it
// back.
CONNECTION_CALLS gReal;
// With 1 the real link test runs; another value is returned as the test's result without asking
// the controller.
int gLinkTest = 1;
int RecordingRead(int address, int polls, int rounds, int cancel, int refTime, int maxAge, int minPump) {
    // The address is noted before a replacement is looked up, so a read that the test makes fail
    // is counted in gReads as well.
    gReads.push_back(address);
    if (auto it = gReplaced.find(address); it != gReplaced.end()) return it->second;
    return gReal.ReadRegister(address, polls, rounds, cancel, refTime, maxAge, minPump);
}
int ScriptedLinkTest() {
    return gLinkTest == 1 ? gReal.TestControllerLink() : gLinkTest;
}

// Started in demo mode and connected to the simulated hand/wrist controller.
class SystemSettings : public ConnectionScreensTest {
protected:
    // The hooks go in after the start-up and the welcome screen, so gReads starts empty for the
    // screen under test and gReal holds the calls that the started program uses.
    void SetUp() override {
        ConnectionScreensTest::SetUp();
        Frame();
        // The 4 is the stored port index. Indexes run one below the COM number, so this is COM5.
        WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 4);
        Args({"DEMO"});
        ASSERT_EQ(ProgramStartUp(), 0);
        ASSERT_EQ(Scrn_Welcome(GLBL_RequestedController), K_WELCOME_STAY);
        gReal = GLBL_ConnectionCalls;
        GLBL_ConnectionCalls.ReadRegister = RecordingRead;
        GLBL_ConnectionCalls.TestControllerLink = ScriptedLinkTest;
        gReads.clear();
        gReplaced.clear();
        gLinkTest = 1;
        // Keys left over from the start-up would otherwise reach the first step of the screen.
        FlushKeyQueue();
    }
    void TearDown() override {
        // The table is global, so the hooks must come out here or they would stay in place for the
        // next test.
        GLBL_ConnectionCalls = gReal;
        ConnectionScreensTest::TearDown();
    }
    int Step() { return Scrn_SystemSettings(K_SCRN_RUN_STEP); }
    // Builds the screen and runs its first step.
    void Build() {
        ASSERT_EQ(Step(), K_SYSSET_ID);
        ASSERT_EQ(Step(), K_SYSSET_ID);
    }
    // Both bounds are inclusive. Order and repeats are kept, so a register read twice shows up
    // twice.
    std::vector<int> ReadsBetween(int lo, int hi) const {
        std::vector<int> out;
        for (int a : gReads)
            if (a >= lo && a <= hi) out.push_back(a);
        return out;
    }
    static BUTTON* Button(int i) { return SystemSettingsButtons()[i]; }
    // Sets the font and colours that the ShowsText checks after it depend on. It must be called
    // again once another font has been chosen, as for the title.
    static void SmallText() {
        ImgSetFont(0, 8);
        ImgSetTextColors(LogicalColor(0), GLBL_PaletteMap[0]);
    }
    // Lets a test jump past the screen's time limits without waiting. As a fixture member it is in
    // force before SetUp runs and until after TearDown.
    FakeClockScope clock;
};

TEST_F(SystemSettings, TheScreenShowsTheModuleTheBatteryAndTheControlMode) {
    // Register 119 gives the battery type. The 0x7E case shows that the bits above the low two do
    // not count: 0x7E & 3 is 2, so type 2 is shown.
    const struct {
        int battery;
        const char* name;
    } cases[] = {
        {0x00, "(0) 6V NiCad"}, {0x7E, "(2) 12V NiCad / 12V NiMH"}, {0x03, "(3) 18V Dual 9V Alkaline"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gReplaced[119] = c.battery;
        Build();
        DumpPicture("system-settings");
        SmallText();
        EXPECT_TRUE(ShowsText(10, 455, "BATTERY TYPE:"));
        EXPECT_TRUE(ShowsText(120, 455, c.name));
        EXPECT_TRUE(ShowsText(10, 470, "CONTROL MODE:"));
        EXPECT_TRUE(ShowsText(120, 470, ControlModeName(SimNodeMap[130], K_HAND_WRIST_CONTROLLER)));
        EXPECT_TRUE(ShowsText(10, 50, "USER INTERFACE PROGRAM SERIAL #20120622   Version 5.3.1"));
        char line[80];
        std::snprintf(line, sizeof line, "ELECTRONICS MODULE SERIAL #%ld", GLBL_ModuleSerialNumber);
        EXPECT_TRUE(ShowsText(10, 65, line));
        std::snprintf(line, sizeof line, "ELECTRONICS MODULE REVISION CODE: %ld", GLBL_ModuleRevisionCode);
        EXPECT_TRUE(ShowsText(10, 80, line));
        ImgSetFont(1, 24);
        ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
        EXPECT_TRUE(ShowsText(196, 2, "System Parameters"));
        QueueKey(K_KEY_ENTER); // "Exit this screen"
        // A key takes two steps to lead away: the first still reports this screen and the second
        // gives the result. Leaving in each round makes the next Build start from the beginning.
        ASSERT_EQ(Step(), K_SYSSET_ID);
        ASSERT_EQ(Step(), K_LINK_STALE);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The text has 19 characters and sizeof id is 20 with its final zero. The characters come from
// registers 769 to 787, the failed read is at 788, and the '-' stands at x = 10 + 8 * 19 = 162.
TEST_F(SystemSettings, TheIdentifierIsDumpedOneCharacterPerEightPixels) {
    GLBL_AddrLayoutBits = 16;
    const char id[] = "CORLAN-2 TEST IDENT";
    for (int i = 0; id[i]; ++i)
        gReplaced[769 + i] = id[i];
    gReplaced[769 + int(sizeof id) - 1] = -2; // the read after the text fails: the dump ends with '-'
    Build();
    // The 40 steps go well past the 20 expected reads, so a dump that went on after the failure
    // would show in the count.
    for (int i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(ReadsBetween(769, 1100).size(), sizeof id) << "the dump stopped at the failed read";
    SmallText();
    for (int i = 0; id[i]; ++i) {
        const char ch[2] = {id[i], 0};
        EXPECT_TRUE(ShowsText(10 + 8 * i, 95, ch, 8)) << i; // the next character covers the rest
    }
    EXPECT_TRUE(ShowsText(10 + 8 * (int(sizeof id) - 1), 95, "-"));
}

TEST_F(SystemSettings, TheDumpFollowsTheAddressLayoutAndIsLeftOutWithoutModuleData) {
    const struct {
        const char* label;
        int layoutBits;
        int linkTest;
        // The last address is inclusive here. The pair 0 and -1 makes the loop below build an
        // empty list, which means that no identifier read is expected.
        int first, last;
    } cases[] = {
        {"16-bit layout", 16, 1, 769, 831},
        {"32-bit layout", 32, 1, 1025, 1087},
        {"no answer to the link test", 16, -2, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GLBL_AddrLayoutBits = c.layoutBits;
        gLinkTest = c.linkTest;
        gReads.clear();
        Build();
        // The steps far outnumber the 63 addresses of a layout, so a dump that ran past its end
        // would be caught.
        for (int i = 0; i < 200; ++i)
            Step();
        // The bounds take in the address ranges of both layouts, so reads from the wrong one fail
        // the test too, while the battery read at 119 stays out.
        const std::vector<int> reads = ReadsBetween(700, 1100);
        std::vector<int> expected;
        for (int a = c.first; a <= c.last; ++a)
            expected.push_back(a);
        EXPECT_EQ(reads, expected);
        if (c.linkTest != 1) {
            EXPECT_EQ(std::count(gReads.begin(), gReads.end(), 119), 0) << "no battery read";
            SmallText();
            EXPECT_FALSE(ShowsText(10, 455, "BATTERY TYPE:"));
        }
        // Leaving by Escape ends the screen's run, so the next case is built anew with its own
        // layout and link test.
        QueueKey(K_KEY_ESCAPE);
        Step();
        ASSERT_EQ(Step(), K_END_PROGRAM);
    }
}

TEST_F(SystemSettings, EscapeDuringAnIdentifierReadEndsTheProgram) {
    GLBL_AddrLayoutBits = 16;
    // Address 772 is the fourth of the dump, so the cancel arrives when three characters have
    // already been read.
    gReplaced[772] = RC_USER_CANCEL;
    Build();
    int result = K_SYSSET_ID;
    // The loop stops at the first result other than this screen's own id. Its 20 steps are a
    // bound, so a cancel that went unnoticed fails the check below and does not hang the test.
    for (int i = 0; i < 20 && result == K_SYSSET_ID; ++i)
        result = Step();
    EXPECT_EQ(result, K_END_PROGRAM);
    EXPECT_EQ(Step(), K_SYSSET_ID) << "the screen builds again";
}

TEST_F(SystemSettings, TabMovesBetweenTheTwoShownButtonsFromAnUnhighlightedStart) {
    Build();
    EXPECT_STREQ(ButtonText(Button(0)), "Exit this screen");
    EXPECT_STREQ(ButtonText(Button(17)), "Set Up Wizard");
    // Buttons 1 to 16 lie between the two shown ones in the array, so Tab has to skip all sixteen
    // to get from 0 to 17.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(Button(i)->Visible, 0);
    EXPECT_EQ(
        std::vector<int>({Button(0)->TLXploc, Button(0)->TLYploc, Button(0)->LRwide, Button(0)->TBhigh}),
        std::vector<int>({360, 120, 230, 20}));
    EXPECT_EQ(std::vector<int>({Button(17)->TLXploc, Button(17)->TLYploc, Button(17)->LRwide}),
              std::vector<int>({360, 442, 230}));
    EXPECT_EQ(Button(0)->Highlight, 0) << "the selection starts without its highlight";
    EXPECT_EQ(Button(17)->Highlight, 0);
    // The first Tab lands on button 17 and not on 0: the selection already stands on button 0,
    // although its highlight is not drawn yet.
    QueueKey(K_KEY_TAB);
    EXPECT_EQ(Step(), K_SYSSET_ID);
    EXPECT_EQ(Button(0)->Highlight, 0);
    EXPECT_EQ(Button(17)->Highlight, 1);
    QueueKey(K_KEY_TAB);
    EXPECT_EQ(Step(), K_SYSSET_ID);
    EXPECT_EQ(Button(0)->Highlight, 1);
    EXPECT_EQ(Button(17)->Highlight, 0);
    // Up from button 0 wraps to the last shown button, just as the second Tab wrapped from 17 to
    // 0.
    QueueKey(0x4800); // Up
    EXPECT_EQ(Step(), K_SYSSET_ID);
    EXPECT_EQ(Button(17)->Highlight, 1);
}

TEST_F(SystemSettings, TheButtonsAndKeysLeadAwayAndSetUpWizardKeepsTheFramesPort) {
    const struct {
        const char* label;
        std::vector<int> keys;
        bool clickWizard;
        int result;
        // True where the way out copies the frame's port into the stored one. The Set Up Wizard
        // button does so, by key or by click; Ctrl+W leads to the same wizard but leaves the
        // stored port at 4.
        bool storesManualPort;
    } cases[] = {
        {"Enter on Exit this screen reconnects", {K_KEY_ENTER}, false, K_LINK_STALE, false},
        {"Space on Set Up Wizard", {K_KEY_TAB, K_KEY_SPACE}, false, K_GOTO_SETUP_WIZARD, true},
        {"a click on Set Up Wizard", {}, true, K_GOTO_SETUP_WIZARD, true},
        {"Ctrl+W", {0x1117}, false, K_GOTO_SETUP_WIZARD, false},
        {"Escape", {K_KEY_ESCAPE}, false, K_END_PROGRAM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set again in every round, because a case before may have left 9 as the stored port.
        SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 4);
        Build();
        Frame()->SetScanFramePortIdx(9); // the user picked COM10 in the frame
        QueueKey(0x1E61);                // a letter does nothing
        EXPECT_EQ(Step(), K_SYSSET_ID);
        // Each key gets a step of its own, so Tab has moved the selection before Space presses the
        // button.
        for (int key : c.keys) {
            QueueKey(key);
            EXPECT_EQ(Step(), K_SYSSET_ID);
        }
        if (c.clickWizard) {
            GLBL_MouseClickBtn = 0;
            // The point lies 100 right and 10 below the top left corner of button 17, which is at
            // (360, 442) and 230 wide. The drawing origin is added because clicks count from the
            // whole picture.
            GLBL_MouseClickX = 360 + 100 + GLBL_DrawOrigin.x;
            GLBL_MouseClickY = 442 + 10 + GLBL_DrawOrigin.y;
            EXPECT_EQ(Step(), K_SYSSET_ID);
        }
        // The result comes one step after the key or click that caused it.
        EXPECT_EQ(Step(), c.result);
        EXPECT_EQ(SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0), c.storesManualPort ? 9 : 4);
        EXPECT_FALSE(FRM_MainScreen->CommScanGroupBox->isVisibleTo(FRM_MainScreen))
            << "the frame is put away";
        // The group box is back in its teal, so the screen's background colour does not stay on it
        // after the screen has gone.
        EXPECT_EQ(FRM_MainScreen->CommScanGroupBox->palette().color(QPalette::Window), QColor(0, 128, 128));
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SystemSettings, TheScanFrameShowsWhileTheScreenRunsAndItsEndLeadsAway) {
    const struct {
        const char* label;
        bool exitProgram;
        int result;
    } cases[] = {
        {"the user connected a port in the frame", false, K_LINK_STALE},
        {"the user pressed the frame's Exit Program", true, K_END_PROGRAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemapBackgroundColor(6); // as the elbow side shows it, where the background is not teal
        Build();
        EXPECT_TRUE(FRM_MainScreen->CommScanGroupBox->isVisibleTo(FRM_MainScreen));
        EXPECT_TRUE(Frame()->isVisibleTo(FRM_MainScreen));
        EXPECT_TRUE(Frame()->IsScanSessionActive());
        EXPECT_EQ(Frame()->ScanStatusLabel->text(), "Select Port Scanner Action Below");
        EXPECT_EQ(Frame()->GetManualPortIdx(), 4) << "the frame starts at the stored port";
        EXPECT_EQ(ScanAreaColours(),
                  std::vector<QColor>(3, QColorFromTColor(ImgPaletteColor(GLBL_PaletteMap[0]))))
            << "the frame sits on the screen's background";
        // Both ways end the frame's scan session. The screen then needs one more step under its
        // own id before it reports where to go.
        if (c.exitProgram)
            Frame()->ExitButtonClick();
        else
            Frame()->SetScanSession(0, 1);
        EXPECT_EQ(Step(), K_SYSSET_ID);
        EXPECT_EQ(Step(), c.result);
        EXPECT_FALSE(Frame()->isVisibleTo(FRM_MainScreen));
        EXPECT_EQ(ScanAreaColours(), std::vector<QColor>(3, QColor(0, 128, 128)));
    }
}

TEST_F(SystemSettings, AStaleRebuildWhileTheFrameShowsKeepsThePortTheUserPickedAndItsSession) {
    SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 4);
    Build();
    Frame()->SetScanFramePortIdx(9); // the user picked COM10 in the frame
    Frame()->SetScanFrameFoundPorts({3, 10});
    // Just over 20 seconds without a step makes the screen stale, so the next step rebuilds it and
    // the one after runs it.
    clock.Advance(20001); // a long scan held the screen up
    EXPECT_EQ(Step(), K_SYSSET_ID);
    EXPECT_EQ(Step(), K_SYSSET_ID);
    // A rebuild that set the frame up from the beginning would bring back port 4 and lose the list
    // of found ports.
    EXPECT_EQ(Frame()->GetManualPortIdx(), 9);
    EXPECT_EQ(Frame()->ScanFrameFoundPorts(), std::vector<int>({3, 10}));
    EXPECT_TRUE(Frame()->IsScanSessionActive());
    EXPECT_TRUE(Frame()->isVisibleTo(FRM_MainScreen));
}

// A port with nothing on its far side: the master end of a pseudo-terminal that nobody reads.
struct SilentPort {
    SilentPort() {
        char name[128] = {};
        int slave = -1;
        openpty(&master, &slave, name, nullptr, nullptr);
        // The far end is closed at once, since the program opens it by its path. The master must
        // stay open meanwhile, because the path is valid only as long as the master exists.
        close(slave);
        path = name;
    }
    ~SilentPort() { close(master); }
    int master = -1;
    std::string path;
};

TEST_F(SystemSettings, AfterASilentControllerTheUserIsToldOnceAndThePortIsClosedForTheScan) {
    SilentPort port;
    // The variable maps COM names to device paths. COM5 has index 4, the port stored and opened
    // below.
    setenv("KELVANE_SERIAL_PORTS", ("COM5=" + port.path).c_str(), 1);
    GLBL_DemoMode = 0;
    SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 4);
    // The port is open before the screen runs, so the checks further down can tell a closed handle
    // from a port number that was merely reset.
    ASSERT_EQ(CommPortOpen(4, 1024, 512), 0);
    gLinkTest = -2;
    // This call only leaves the message for later and returns the screen's id; the box comes up
    // during Build.
    EXPECT_EQ(Scrn_SystemSettings(K_SYSSET_MSG_NO_ANSWER), K_SYSSET_ID);
    Build();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to communicate with the controller via the selected Serial Port!");
    EXPECT_EQ(boxes.boxes[0].caption, "Please select a different port or press Escape to exit the program.");
    EXPECT_EQ(GLBL_CommPortIdx, K_NO_VALUE);
    EXPECT_LT(GLBL_CommPortTable[4].handle, 0) << "the port is closed, not only forgotten";
    EXPECT_EQ(CommPortOpen(4, 1024, 512), 0) << "the scan can open it";
    // Closes the test's own opening again, so the following builds start with the port closed.
    CommPortClose(4);

    // A stale rebuild shows no second box; nor does a port failure, whose box the probe showed.
    clock.Advance(20001);
    Step();
    EXPECT_EQ(Scrn_SystemSettings(K_SYSSET_MSG_PORT_ABSENT), K_SYSSET_ID);
    // Leaving and building again gives the waiting message its chance to appear, and the count of
    // boxes must still be one.
    QueueKey(K_KEY_ENTER);
    Step();
    EXPECT_EQ(Step(), K_LINK_STALE);
    Build();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(GLBL_CommPortIdx, K_NO_VALUE);
    // A message cleared before the build is not shown.
    EXPECT_EQ(Scrn_SystemSettings(K_SYSSET_MSG_NO_ANSWER), K_SYSSET_ID);
    EXPECT_EQ(Scrn_SystemSettings(K_SYSSET_MSG_CLEAR), K_SYSSET_ID);
    QueueKey(K_KEY_ENTER);
    Step();
    EXPECT_EQ(Step(), K_LINK_STALE);
    Build();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The whole program over the serial driver: the scheduler from its first state, no DEMO.
class SystemSettingsOverPorts : public ConnectionScreensTest {
protected:
    void SetUp() override {
        ConnectionScreensTest::SetUp();
        Frame();
        // The state is global, so it is set back to the start in case an earlier test left it
        // elsewhere.
        GLBL_SchedState = K_SCHED_START;
    }
    // Runs the scheduler until its state is `state` (or the time runs out).
    bool RunUntilState(int state, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (RunMainScheduler() == K_END_PROGRAM) return false;
            if (GLBL_SchedState == state) return true;
        }
        return false;
    }
};

TEST_F(SystemSettingsOverPorts, ASilentPortLeadsToSystemSettingsAndTheRightPortThenConnects) {
    SilentPort silent;
    PtyControllerPeer controller;
    // The controller must be started before its path goes into the variable below.
    ASSERT_TRUE(controller.Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER));
    setenv("KELVANE_SERIAL_PORTS", ("COM5=" + silent.path + ";COM6=" + controller.SlavePath()).c_str(), 1);
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 4);

    // Every start passes the wizard's first page, where the user chooses the Corlan 2 system.
    ASSERT_TRUE(RunUntilState(K_SCHED_WIZARD_RUN, std::chrono::seconds(5)));
    RunCfgWizardNavigator(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2);
    ASSERT_TRUE(RunUntilState(K_SCHED_SYSTEM_SETTINGS, std::chrono::seconds(60)));
    // The first of these steps build the screen, and the message box comes up with the build.
    for (int i = 0; i < 3; ++i)
        RunMainScheduler();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to communicate with the controller via the selected Serial Port!");
    EXPECT_TRUE(Frame()->isVisibleTo(FRM_MainScreen));

    // The user picks COM6 in the frame and connects with it.
    Frame()->SetScanFramePortIdx(5);
    // The port is stored before the session ends, because the end of the session is what sends the
    // scheduler on to connect with the stored port.
    SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 5);
    Frame()->SetScanSession(0, 1);
    ASSERT_TRUE(RunUntilState(K_SCHED_CONNECT, std::chrono::seconds(5)));
    ASSERT_TRUE(RunUntilState(K_SCHED_HW_CHECK_MODE, std::chrono::seconds(60)));
    EXPECT_EQ(GLBL_CommPortIdx, 5);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    // Still the one box from the silent port: the second connection raised no message.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Title(), "Verrant Corlan 2 User Interface");
}

} // namespace
