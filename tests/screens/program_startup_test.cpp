// Program start-up and the connection to the controller, run as the scheduler and the connection
// screen run them: the command line, the installation run, the settings file, the selected port under
// its lock, the port probe, and connecting to the simulated controller and to a controller behind a
// pseudo-terminal.
#include "screens/CSRC_ConnectionCalls.h"
#include "screens/CSRC_ProgramStartUp.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_SerialDriver.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_Scheduler.h"
#include "screens/ProgramFolderFixture.h"
#include "support/FakeClock.h"
#include "support/ProgramWiring.h"
#include "support/FakeSerialOs.h"
#include "support/MsgBoxRecorder.h"
#include "support/PtyControllerPeer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include "platform/CSRC_VclTimer.h"

#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the start of the program from the command line to an identified controller, and checks
// return values, files, message boxes and the global state left behind. ProgramStartUp either
// installs and ends, or takes the control system and controller from the settings file;
// SetOrGetGlobalCommPortID then moves the port between that file and GLBL_CommPortIdx,
// OpenAndProbeSerialPort tries it, and ConnectToController leads to an active controller or to the
// system settings screen. These steps hand their results on through globals, so the fixture resets
// them, and tests that loop over cases reset what the previous round changed.
std::vector<int> gSystemSettingsMessages;

// Takes the place of the system settings screen in GLBL_ConnectionCalls, so a connection that
// fails leaves its message numbers here, in order, and no screen is opened.
int RecordSystemSettingsMessage(int arg) {
    gSystemSettingsMessages.push_back(arg);
    return 110;
}

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One value as the settings file keeps it: five digits after a minus sign if any, padded to eight with
// ';'.

// A program folder of its own (the current folder, as the launcher sets it) and a home of its own.
class StartUp : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // set-up would carry on with no program folder.
        if (HasFatalFailure()) return;
        // With these variables unset, the data and desktop folders follow from the test's home,
        // where the tests look for .local/share and Desktop.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"})
            unsetenv(name);
        GLBL_ConnectionCalls.Scrn_SystemSettings = RecordSystemSettingsMessage;
        gSystemSettingsMessages.clear();
        GLBL_ExitRequested = 0;
        GLBL_DemoMode = 0;
        GLBL_CommPortIdx = K_NO_VALUE;
    }

    // Takes the field from the raw bytes of the file, so a check does not rely on the code that
    // wrote it. The key is 14 characters long and the value field after it 8; a missing key gives
    // an empty string.
    std::string StoredPortField() {
        const std::string text = Slurp(folder / "$$UIPGM.SET");
        const size_t at = text.find("RS232CommPort=");
        return at == std::string::npos ? "" : text.substr(at + 14, 8);
    }
};

TEST_F(StartUp, DemoIsTakenFirstOrSecondAndInstallationOnlyFirstInAnyCase) {
    // The installation waits so that its messages can be read; under the fake clock those waits
    // take no real time.
    FakeClockScope clock;
    // The words must match whole, so DEMOS does nothing. DEMO counts in the first two places,
    // PLACE_SHORTCUT only in the first: after DEMO it is ignored and the demo runs, while before
    // demo it installs.
    const struct {
        std::vector<std::string> words;
        int demo;
        bool installs;
    } cases[] = {
        {{}, 0, false},
        {{"DEMO"}, 1, false},
        {{"demo"}, 1, false},
        {{"FULL_SCREEN_MODE", "demo"}, 1, false},
        {{"SET_HIGH_BANDWIDTH", "Demo", "x"}, 1, false},
        {{"x", "y", "DEMO"}, 0, false},
        {{"DEMOS"}, 0, false},
        {{"PLACE_SHORTCUT"}, 0, true},
        {{"place_shortcut", "demo"}, 0, true},
        {{"DEMO", "PLACE_SHORTCUT"}, 1, false},
        {{"FULL_SCREEN_MODE", "PLACE_SHORTCUT"}, 0, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& w : c.words)
            label += w + " ";
        SCOPED_TRACE(label);
        // An entry left by an earlier round would make a run that installs nothing look like an
        // installation.
        fs::remove_all(home / "Desktop");
        GLBL_ExitRequested = 0;
        GLBL_DemoMode = 0;
        Args(c.words);
        EXPECT_EQ(ProgramStartUp(), c.installs ? K_END_PROGRAM : 0);
        EXPECT_EQ(fs::exists(home / "Desktop/K9 & CL2.desktop"), c.installs);
        EXPECT_EQ(GLBL_ExitRequested, c.installs ? 1 : 0);
        if (!c.installs) {
            EXPECT_EQ(GLBL_DemoMode, c.demo);
            // Checking the command line a second time must come to the same answer as the start
            // did.
            CheckDemoCmdLineArg();
            EXPECT_EQ(GLBL_DemoMode, c.demo);
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartUp, InstallationWritesTheFontsAndTheThreeDesktopEntriesTellsWhatItDoesAndEndsTheProgram) {
    // The times are fake-clock milliseconds: one second for a plain installation, and three more,
    // 4000 in all, when the font message is shown. The upper limits leave 100 ms for small waits.
    const struct {
        const char* label;
        bool fontFolderBlocked;
        uint32_t minMs, maxMs;
    } cases[] = {
        {"fonts installed", false, 1000, 1100},
        {"the font folder cannot be made: the user is told for three seconds", true, 4000, 4100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeClockScope clock;
        fs::remove_all(home);
        fs::create_directories(home / ".local/share");
        // A plain file under the name of the font folder makes creating that folder fail, whatever
        // rights the test runs with.
        if (c.fontFolderBlocked) std::ofstream(home / ".local/share/fonts") << "not a folder";
        // Each round gets a new window, deleted at its end, so the picture examined below holds
        // only the lines drawn in that round.
        CreateMainWindow();
        GLBL_ExitRequested = 0;
        Args({"Place_Shortcut"});
        const uint32_t start = clock.Now();

        EXPECT_EQ(ProgramStartUp(), K_END_PROGRAM);

        const uint32_t took = clock.Now() - start;
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        EXPECT_EQ(GLBL_ExitRequested, 1);
        for (const char* font : {"VGAOEM_0.FON", "VGAFIX_0.FON"})
            EXPECT_EQ(fs::is_regular_file(home / ".local/share/fonts" / font), !c.fontFolderBlocked) << font;
        // The desktop entries are written in both rounds: a font folder that cannot be made does
        // not stop the installation.
        for (const char* entry : {"K9 & CL2.desktop", "K9 & CL2 Demo.desktop"})
            EXPECT_TRUE(fs::is_regular_file(home / "Desktop" / entry)) << entry;
        EXPECT_FALSE(fs::exists(home / "Desktop" / "VX Comm. Diagnostic.desktop"));
        EXPECT_NE(Slurp(home / "Desktop/K9 & CL2 Demo.desktop").find("demo"), std::string::npos);
        EXPECT_EQ(FRM_MainScreen->windowTitle(), "Creating desktop shortcuts...");
        EXPECT_TRUE(FRM_MainScreen->isVisible()) << "the user sees what the installation does";

        // White title text on the background colour, one line per step at its height.
        const QImage& picture = MainPicture();
        const QRgb background = QColorFromTColor(ImgPaletteColor(3)).rgb();
        const QRgb title = QColorFromTColor(ImgPaletteColor(15)).rgb();
        EXPECT_EQ(picture.pixel(2, 2), background);
        // Counts pixels in the title colour within a band 24 rows high starting at y. A count
        // above zero shows that a line of text stands there, without tying the test to the shape
        // of the letters.
        const auto titlePixels = [&](int y) {
            int n = 0;
            for (int py = y; py < y + 24; ++py)
                for (int px = 130; px < 500; ++px)
                    n += picture.pixel(px, py) == title;
            return n;
        };
        EXPECT_GT(titlePixels(60 + 200), 0);
        // The line at 160 belongs to the font failure and must be missing when the fonts went in;
        // the line at 260 appears in both rounds.
        EXPECT_EQ(titlePixels(60 + 100) > 0, c.fontFolderBlocked);
        // The pointer is cleared along with the window, so that no later code finds a deleted one.
        delete FRM_MainScreen;
        FRM_MainScreen = nullptr;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartUp, ANormalRunTakesTheControlSystemAndControllerFromTheSettingsFile) {
    const struct {
        const char* label;
        bool fileThere;
        int controller, system;
    } cases[] = {
        {"a new settings file holds the Corlan 2 hand/wrist controller", false, K_HAND_WRIST_CONTROLLER,
         K_CTRL_SYSTEM_CORLAN_2},
        {"the stored arm system's elbow", true, K_ELBOW_CONTROLLER, K_CTRL_SYSTEM_OSTREL_ARM_3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The first case needs the file to be absent so that the start creates it. The second
        // writes a controller and system that differ from those defaults, which shows that the
        // stored values were used.
        fs::remove(folder / "$$UIPGM.SET");
        if (c.fileThere) WriteUIPgmFile(c.controller, c.system, 2);
        EXPECT_EQ(ProgramStartUp(), 0);
        EXPECT_EQ(GLBL_ControlSystem, c.system);
        EXPECT_EQ(GLBL_RequestedController, c.controller);
        EXPECT_TRUE(fs::exists(folder / "$$UIPGM.SET"));
        EXPECT_EQ(GLBL_ExitRequested, 0);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartUp, AnUnreadableSettingsFileEndsTheProgram) {
    // A directory under the file's name exists but cannot be read or written as a file. Unlike
    // damaged contents, which are replaced by defaults, this ends the program.
    fs::create_directory(folder / "$$UIPGM.SET");
    EXPECT_EQ(ProgramStartUp(), K_END_PROGRAM);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "ProgramStartUp(): Cannot access User Interface Configuration file\n");
    EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
    EXPECT_EQ(GLBL_ExitRequested, 1);

    // The flag and the box are left from the start-up above; clearing them proves that the port
    // call raises both by itself, under its own name.
    GLBL_ExitRequested = 0;
    boxes.boxes.clear();
    EXPECT_EQ(SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "SetOrGetGlobalCommPortID(): Cannot access User Interface Configuration file\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// A settings file cut short by a crash (or emptied) once ended every later start; now the start keeps it
// aside, goes on with the defaults and says which file it was.
TEST_F(StartUp, ADamagedSettingsFileIsKeptAsideAndTheDefaultsAreUsed) {
    // The elbow, the arm system and port 4 all differ from the defaults, so any value taken from a
    // cut file would show in the checks.
    const std::string whole = UIPgmSettingsText(K_ELBOW_CONTROLLER, K_CTRL_SYSTEM_OSTREL_ARM_3, 4);
    // The cuts fall at different depths: inside the header, after 3 of the 8 characters of a value
    // (the key with its equals sign is 20 long, and 23 are kept), and cleanly between two lines,
    // where each remaining line is whole but settings are missing.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut inside the header", whole.substr(0, 12)},
        {"cut inside a value", whole.substr(0, whole.find("MotorControllerType=") + 23)},
        {"cut after a whole line, four settings missing",
         whole.substr(0, whole.find("MotorControllerType="))},
        {"a key of another file", "\r\nUI_PROGRAM_CONFIG_SETTINGS~MEMBLK\r\nSomethingElse=00001;;;\r\n"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ++round;
        boxes.boxes.clear();
        // This overwrites the default file that the round before left behind, so each round starts
        // from its own damage.
        std::ofstream(folder / "$$UIPGM.SET", std::ios::binary) << c.bytes;
        EXPECT_EQ(ProgramStartUp(), 0);
        EXPECT_EQ(GLBL_ExitRequested, 0);
        EXPECT_EQ(GLBL_ControlSystem, K_CTRL_SYSTEM_CORLAN_2);
        EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);
        // The settings file is written anew with the defaults, so the next start finds a whole
        // file.
        EXPECT_EQ(Slurp(folder / "$$UIPGM.SET"), UIPgmSettingsText());
        // Each damaged file is kept, none overwritten by the next.
        const std::string kept =
            round == 1 ? "$$UIPGM.SET.damaged" : "$$UIPGM.SET.damaged" + std::to_string(round);
        // The first copy has no number and the second ends in 2, so round 3 is expected in
        // $$UIPGM.SET.damaged3, with the damaged bytes unchanged.
        EXPECT_EQ(Slurp(folder / kept), c.bytes);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  "The User Interface Configuration file \"$$UIPGM.SET\" was damaged.\n\n"
                  "It has been kept as \"" +
                      kept + "\", and the default settings are used in its place.");
        EXPECT_EQ(boxes.boxes[0].caption, "Damaged settings file");
    }
    // A whole file is read as it is, with nothing to tell.
    boxes.boxes.clear();
    std::ofstream(folder / "$$UIPGM.SET", std::ios::binary) << whole;
    EXPECT_EQ(ProgramStartUp(), 0);
    EXPECT_EQ(GLBL_RequestedController, K_ELBOW_CONTROLLER);
    EXPECT_TRUE(boxes.boxes.empty());
    // After five damaged rounds the next free name would end in 6; it must not appear for a whole
    // file.
    EXPECT_FALSE(fs::exists(folder / ("$$UIPGM.SET.damaged" + std::to_string(round + 1))));
}

// Replacements cut short by a crash leave their temporaries; the start removes ours and nothing else.
TEST_F(StartUp, TheStartRemovesTheTemporariesOfCutReplacementsOnly) {
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 2);
    // A name is ours when it starts with a dot and ends in ~kvtmp. followed by six characters. The
    // others each miss a part of that: the dot, the sixth character or the mark itself.
    const char* ours[] = {".$$UIPGM.SET~kvtmp.a1B2c3", ".Kelvane_AppCfgSettings.ini~kvtmp.ZZZZZZ"};
    const char* others[] = {"notes~kvtmp.a1B2c3", ".$$UIPGM.SET~kvtmp.short", ".hidden", "SetUp.fsgf.XXXXXX"};
    for (const char* name : ours)
        std::ofstream(folder / name) << "half a file";
    for (const char* name : others)
        std::ofstream(folder / name) << "kept";
    // The name fits the pattern in full, but it is a directory, and only files are removed.
    fs::create_directory(folder / ".folder~kvtmp.abcdef");
    EXPECT_EQ(ProgramStartUp(), 0);
    for (const char* name : ours)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".folder~kvtmp.abcdef"));
}

TEST_F(StartUp, FullScreenModeIsOnOnlyWhenTheDisplayWasSwitched) {
    CreateMainWindow();
    // K_NO_VALUE as the saved size means that the display was never switched. The command line
    // asks for full screen in both cases, so the saved size alone decides.
    const struct {
        const char* label;
        DISPLAY_SIZE saved;
        int fullScreen;
    } cases[] = {
        {"a 1280 x 1024 display was switched", {1280, 1024}, 1},
        {"the display already was 800 x 600", {K_NO_VALUE, K_NO_VALUE}, 0},
    };
    Args({"FULL_SCREEN_MODE", "demo"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GLBL_SavedDisplaySize = c.saved;
        // The flag starts at the opposite of the expected value, so the check fails unless the
        // start really sets it.
        GLBL_FullScreenMode = 1 - c.fullScreen;
        EXPECT_EQ(ProgramStartUp(), 0);
        EXPECT_EQ(GLBL_FullScreenMode, c.fullScreen);
        EXPECT_EQ(GLBL_DemoMode, 1);
        EXPECT_TRUE(FRM_MainScreen->isVisible());
        EXPECT_TRUE(FRM_MainScreen->IMG_MainScreen->isVisible());
    }
    GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
}

TEST_F(StartUp, SettingThePortStoresItReadsItBackAndSelectsItsComPort) {
    EXPECT_EQ(SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0), 0) << "a new settings file holds COM1";
    EXPECT_EQ(GLBL_CommPortIdx, 0);

    // The index counts from 0 while COM names count from 1, so index 4 is COM5 and, on Linux,
    // /dev/ttyS4.
    EXPECT_EQ(SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 4), 4);
    EXPECT_EQ(GLBL_CommPortIdx, 4);
    EXPECT_EQ(StoredPortField(), UIPgmSettingsField(4));
    EXPECT_EQ(SerialDevicePath(GLBL_CommPortIdx), "/dev/ttyS4") << "COM5";

    // Another writer changed the file: a get takes what the file holds now.
    GLBL_CommPortIdx = K_NO_VALUE;
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 255);
    // The 9 is ignored, since a get does not use its port argument. 255 is also the highest index
    // accepted.
    EXPECT_EQ(SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 9), 255);
    EXPECT_EQ(GLBL_CommPortIdx, 255);
    EXPECT_EQ(StoredPortField(), UIPgmSettingsField(255));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(StartUp, ABadPortValueIsFatalChangesNothingAndLeavesTheLockFree) {
    // Valid ports run from 0 to 255. A get fails on what is stored, a set on what is passed, and
    // in the set cases the good 3 in the file must survive.
    const struct {
        const char* label;
        int stored;
        int op;
        int port;
    } cases[] = {
        {"a stored 300 fails every get", 300, K_GET_COMM_PORT, 0},
        {"a stored -1 fails a get", -1, K_GET_COMM_PORT, 0},
        {"setting 256", 3, K_SET_COMM_PORT, 256},
        {"setting -1", 3, K_SET_COMM_PORT, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, c.stored);
        GLBL_CommPortIdx = K_NO_VALUE;
        GLBL_ExitRequested = 0;
        boxes.boxes.clear();

        EXPECT_EQ(SetOrGetGlobalCommPortID(c.op, c.port), -2);

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "SetOrGetGlobalCommPortID(): Bad Serial Comm Port value\n");
        EXPECT_EQ(boxes.boxes[0].caption, "Shutting Down...");
        EXPECT_EQ(GLBL_ExitRequested, 1);
        EXPECT_EQ(GLBL_CommPortIdx, K_NO_VALUE);
        EXPECT_EQ(StoredPortField(), UIPgmSettingsField(c.stored));
        // Another thread gets the lock at once.
        auto other =
            std::async(std::launch::async, [] { return SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 2); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(other.get(), 2);
    }
}

TEST_F(StartUp, AFatalPortMessageOfTheScanWorkerIsShownOnTheGuiThread) {
    SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0); // the lock and the settings block come first on the GUI
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 300);
    std::vector<QThread*> shownOn;
    // The hook replaces the recorder for this test and notes the thread it runs on; the old one is
    // put back once the worker has ended.
    const MessageBoxHook recorder = SetMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
        shownOn.push_back(QThread::currentThread());
        return IDOK;
    });
    std::atomic<bool> done{false};
    int result = 0;
    std::thread worker([&] {
        result = SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0);
        done = true;
    });
    // The GUI thread keeps pumping messages while the scan runs.
    const auto start = std::chrono::steady_clock::now();
    // The worker's message can be shown here only while this loop handles events; a plain join
    // would leave it waiting for a thread that waits for it.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining first makes it sound to read result, which is a plain int written by the worker.
    worker.join();
    SetMessageBoxHook(recorder);
    EXPECT_EQ(result, -2);
    ASSERT_EQ(shownOn.size(), 1u);
    EXPECT_EQ(shownOn[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(StartUp, TheGuiAndTheScanWorkerSettingThePortTogetherNeverFail) {
    ASSERT_EQ(SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0), 0);
    constexpr int K_ROUNDS = 150;
    std::atomic<int> workerFailures{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // A set must return its own number even while the other thread stores a different one,
        // which holds only if writing and reading back happen under one lock. A get may see either
        // number, so only -2 counts as a failure.
        for (int i = 0; i < K_ROUNDS; ++i) {
            if (SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 9) != 9) ++workerFailures;
            if (SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0) == -2) ++workerFailures;
        }
        done = true;
    });
    int guiFailures = 0;
    for (int i = 0; i < K_ROUNDS; ++i) {
        if (SetOrGetGlobalCommPortID(K_SET_COMM_PORT, 3) != 3) ++guiFailures;
        if (SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0) == -2) ++guiFailures;
        QCoreApplication::processEvents();
    }
    // Events are handled until the worker is done, since anything it has to show needs this
    // thread.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(guiFailures, 0);
    EXPECT_EQ(workerFailures.load(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
    const std::string stored = StoredPortField();
    // Either thread may have written last, but the field must be one of the two whole values and
    // not a mixture.
    EXPECT_TRUE(stored == UIPgmSettingsField(3) || stored == UIPgmSettingsField(9)) << stored;
}

TEST_F(StartUp, TheProbeWritesExactlyOneSpaceToThePseudoTerminalAndSetsTheLines) {
    FakeClockScope clock;
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The probe opens the slave itself by its path, so only the name is kept. The master is made
    // non-blocking so that the reading loop below can end on time when nothing arrives.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // This maps COM5 to the pseudo-terminal, and index 4 selects it.
    setenv("KELVANE_SERIAL_PORTS", (std::string("COM5=") + name).c_str(), 1);
    GLBL_CommPortIdx = 4;

    EXPECT_EQ(OpenAndProbeSerialPort(), 1);

    std::vector<uint8_t> got;
    const auto start = std::chrono::steady_clock::now();
    // Reading goes on for 300 ms of real time, not fake time, even after the first byte: a second
    // byte arriving late would break the exact comparison below.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
        uint8_t buffer[64];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, std::vector<uint8_t>{0x20});
    EXPECT_EQ(GLBL_CommPortIdx, 4);
    // The lines are read back from the open port, so this has to come before it is closed.
    EXPECT_EQ(CommPortDTR(4, 'R'), 1);
    EXPECT_EQ(CommPortRTS(4, 'R'), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    CommPortClose(4);
    close(master);
}

TEST_F(StartUp, AProbeThatFailsForgetsThePortClosesItAndTellsTheUserOnce) {
    // The time limit lies between 249 ms, which passes, and 250 ms, which fails. A writeMoves of 0
    // means the port takes no byte, and -1 leaves the write alone. The last three cases are
    // numbers outside 0..255.
    const struct {
        const char* label;
        int port;
        bool openFails;
        bool openBefore;
        uint32_t writeCostMs;
        int writeMoves;
        int expected;
    } cases[] = {
        {"a port that takes the byte in 249 ms", 4, false, false, 249, -1, 1},
        {"a port that the link holds open already", 4, false, true, 0, -1, 1},
        {"a port that takes 250 ms is too slow", 4, false, false, 250, -1, 0},
        {"a port that takes no byte", 4, false, false, 0, 0, 0},
        {"a port that cannot be opened", 4, true, false, 0, -1, 0},
        {"the driver's defaults index -1 is no port", -1, false, false, 0, -1, 0},
        {"no port selected", K_NO_VALUE, false, false, 0, -1, 0},
        {"past the last port", 256, false, false, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeClockScope clock;
        FakeSerialOs serial;
        if (c.openBefore) {
            // The port is opened before any failure is set up, as the link would already hold it.
            ASSERT_EQ(CommPortOpen(c.port, 1024, 512), 0);
        }
        if (c.openFails) serial.failing["Open"] = EBUSY;
        serial.writeCostMs = c.writeCostMs;
        serial.writeMoves = c.writeMoves;
        GLBL_CommPortIdx = c.port;
        boxes.boxes.clear();

        EXPECT_EQ(OpenAndProbeSerialPort(), c.expected);

        if (c.expected == 1) {
            EXPECT_EQ(serial.tx, std::vector<uint8_t>{0x20});
            EXPECT_EQ(GLBL_CommPortIdx, c.port);
            // One handle is expected even when the port was open beforehand, so the probe must not
            // leave a second one.
            EXPECT_EQ(serial.openHandles.size(), 1u);
            EXPECT_TRUE(serial.dtr);
            EXPECT_FALSE(serial.rts);
            EXPECT_EQ(serial.applied.baud, 19200u);
            EXPECT_TRUE(boxes.boxes.empty());
            CommPortClose(c.port);
        } else {
            // Forgetting the index keeps later code from using a port that failed.
            EXPECT_EQ(GLBL_CommPortIdx, K_NO_VALUE);
            EXPECT_TRUE(serial.openHandles.empty()) << "no port is left open";
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Serial Communications Port is not available...");
            EXPECT_EQ(boxes.boxes[0].caption, "The Port is absent or another program may be using it!");
        }
        if (c.port < 0 || c.port > 255) {
            // A number outside the range must be refused before the system is asked to open
            // anything.
            EXPECT_TRUE(serial.openedPorts.empty());
        }
    }
}

TEST_F(StartUp, InDemoModeTheProgramConnectsToTheSimulatedCorlan2HandWristControllerAndIdentifiesIt) {
    FakeClockScope clock;
    // The fake records every port opened, which is how the checks below show that demo mode keeps
    // away from real ones.
    FakeSerialOs serial; // nothing may reach a port
    CopyDataFiles();
    Args({"demo"});

    ASSERT_EQ(ProgramStartUp(), 0);
    EXPECT_EQ(GLBL_DemoMode, 1);
    EXPECT_EQ(GLBL_ControlSystem, K_CTRL_SYSTEM_CORLAN_2);
    EXPECT_EQ(GLBL_RequestedController, K_HAND_WRIST_CONTROLLER);

    // As the connection screen does in demo mode: the simulated controller starts at once.
    SimNodePower(K_SIM_START);
    EXPECT_EQ(ConnectToController(GLBL_RequestedController), 1);

    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    // The cached ID may be null, and building a std::string from a null pointer is undefined, so
    // an empty text is used and the comparison fails cleanly.
    const std::string id =
        CachedProgramID(K_HAND_WRIST_CONTROLLER) ? CachedProgramID(K_HAND_WRIST_CONTROLLER) : "";
    EXPECT_EQ(id.substr(0, 4), "CORL") << id;
    EXPECT_TRUE(fs::exists(folder / "$$CFGJMP.SIM")) << "the simulated jumpers were loaded";
    EXPECT_EQ(gSystemSettingsMessages, std::vector<int>{K_SYSSET_MSG_CLEAR});
    EXPECT_TRUE(serial.openedPorts.empty());
    // Even with a port selected, the probe in demo mode reports success without opening it.
    GLBL_CommPortIdx = 4;
    EXPECT_EQ(OpenAndProbeSerialPort(), 1);
    EXPECT_TRUE(serial.openedPorts.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

// A damaged button-names file once ended, in demo mode, in a message about the serial port. The file is
// named where it is found wanting, and no port is blamed: the simulated controller has none.
TEST_F(StartUp, InDemoModeADamagedDataFileIsNamedAndNoSerialPortIsBlamed) {
    FakeClockScope clock;
    FakeSerialOs serial;
    CopyDataFiles();
    // Opening with trunc leaves the file in place but empty, so it is found and then lacks the
    // paragraph asked for.
    std::ofstream(folder / "CL2BTNS.STG", std::ios::binary | std::ios::trunc);
    Args({"demo"});
    ASSERT_EQ(ProgramStartUp(), 0);
    SimNodePower(K_SIM_START);
    EXPECT_EQ(ConnectToController(GLBL_RequestedController), K_CONNECT_SHOW_SYSTEM_SETTINGS);

    // Only the clearing message is sent: neither the absent port nor a missing answer is reported,
    // although the connection still leads to the system settings.
    EXPECT_EQ(gSystemSettingsMessages, std::vector<int>{K_SYSSET_MSG_CLEAR});
    // The size is asserted first because the next line reads the first box; the rest may follow
    // from the same damage, so only their wording about ports is checked.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, "Unable to find a paragraph named\n\n\"CFGBTNS_SET_06_DUAL_EMG_RATE\"\n\n"
                                   "within the file named \"CL2BTNS.STG\"");
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.text.find("Serial Port"), std::string::npos) << box.text;
    EXPECT_TRUE(serial.openedPorts.empty());
}

TEST_F(StartUp, OverTheSerialDriverTheProgramConnectsToTheControllerOnTheStoredPort) {
    CopyDataFiles();
    // The peer answers over a real pseudo-terminal, so this test uses neither the fake clock nor
    // the fake serial system.
    PtyControllerPeer controller;
    ASSERT_TRUE(controller.Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER));
    setenv("KELVANE_SERIAL_PORTS", ("COM5=" + controller.SlavePath()).c_str(), 1);
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 4);

    ASSERT_EQ(ProgramStartUp(), 0);
    EXPECT_EQ(GLBL_DemoMode, 0);
    EXPECT_EQ(ConnectToController(GLBL_RequestedController), 1);

    // The fixture had cleared the index, so the 4 can only have come from the settings file.
    EXPECT_EQ(GLBL_CommPortIdx, 4);
    EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    const std::string id =
        CachedProgramID(K_HAND_WRIST_CONTROLLER) ? CachedProgramID(K_HAND_WRIST_CONTROLLER) : "";
    EXPECT_EQ(id.substr(0, 4), "CORL") << id;
    const std::vector<uint8_t>& received = controller.Received();
    // More than 12 bytes shows that real traffic followed the probe, and it makes reading the
    // first byte valid.
    ASSERT_GT(received.size(), 12u);
    EXPECT_EQ(received[0], 0x20) << "the probe's space comes first";
    EXPECT_EQ(gSystemSettingsMessages, std::vector<int>{K_SYSSET_MSG_CLEAR});
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

TEST_F(StartUp, WithoutAPortOrAnAnswerTheConnectionLeadsToTheSystemSettingsScreenWithItsMessage) {
    // An absent port is announced by the probe's own message box and then by a message on the
    // settings screen. A silent controller gets the screen message alone.
    const struct {
        const char* label;
        bool portAbsent;
        int message;
        size_t boxCount;
    } cases[] = {
        {"the stored port is absent", true, K_SYSSET_MSG_PORT_ABSENT, 1},
        {"the controller does not answer", false, K_SYSSET_MSG_NO_ANSWER, 0},
    };
    WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeClockScope clock;
        // Without a failure set, this port opens and takes bytes but nothing ever replies, which
        // gives the second case its silence.
        FakeSerialOs serial;
        if (c.portAbsent) serial.failing["Open"] = ENOENT;
        ASSERT_EQ(ProgramStartUp(), 0);
        gSystemSettingsMessages.clear();
        boxes.boxes.clear();

        EXPECT_EQ(ConnectToController(GLBL_RequestedController), K_CONNECT_SHOW_SYSTEM_SETTINGS);

        // The clearing message comes first and the reason after it; the other way round, the
        // reason would be wiped out.
        EXPECT_EQ(gSystemSettingsMessages, (std::vector<int>{K_SYSSET_MSG_CLEAR, c.message}));
        EXPECT_EQ(boxes.boxes.size(), c.boxCount);
        EXPECT_EQ(GLBL_ExitRequested, 0);
        // A failed probe has already closed its port and forgotten the index, so only a port that
        // is still selected is closed here, before the fake behind it goes away.
        if (GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx <= 255) CommPortClose(GLBL_CommPortIdx);
    }
}

} // namespace
