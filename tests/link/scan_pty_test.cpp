// The port scan against pseudo-terminals: one plays a controller streaming hand/wrist frames, others stay
// silent. The probe runs on the real termios path and the real clock.
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/scan/CommScanWizardForm.h"
#include "link/scan/CommScanWizardFrame.h"
#include "link/scan/ScanProgressForm.h"
#include "link/scan/ScanThread.h"
#include "platform/CSRC_PortEnum.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "support/FakeClock.h"
#include "support/FrameBuilder.h"
#include "support/MsgBoxRecorder.h"
#include "support/PtyControllerPeer.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QThread>
#include <QLabel>
#include <QPushButton>
#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The cast cuts off the fraction, so 999.9 ms reads as 999; lower bounds on measured times have to
// allow for that last millisecond.
long MsSince(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// One pseudo-terminal; while streaming, its master side sends a register-map frame every 5 ms, as a
// hand/wrist controller does.
class PtyDevice {
public:
    // A failed openpty leaves path_ empty, and tests can check Path() for that before they map the
    // device to a port.
    PtyDevice() {
        int slave = -1;
        char name[128] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(slave, &raw);
        // Raw mode keeps the terminal layer from interpreting the frame bytes. The second value of
        // RegMapFrame is 3, which a line in its usual mode would take as the interrupt character
        // and drop from the data.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // The master keeps the pair alive, so the program can open the slave later by its path, as
        // it would a serial port.
        close(slave);
        // Without O_NONBLOCK, Drain would wait in read once nothing is left, and write would block
        // when nobody empties the slave. Either way the worker could not see running_ change, and
        // the join in Stop would hang.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = name;
    }
    ~PtyDevice() {
        // The worker has to end before the descriptor is closed; otherwise it could go on writing
        // to a closed number, or to one the system has since handed to another file.
        Stop();
        if (master_ >= 0) close(master_);
    }
    const std::string& Path() const { return path_; }

    static frames::Bytes RegMapFrame() {
        frames::Bytes values(60, 0x00);
        // The values run from 0 to 59 * 3 = 177, so they fit a byte without wrapping. With its
        // framing the result is 73 bytes long, the length
        // ThreeFramesAreNotEnoughToCountAsAController calculates with.
        for (int i = 0; i < 60; ++i)
            values[size_t(i)] = uint8_t(i * 3);
        return frames::RegMap(values, 118, 0x21);
    }

    // Sends `frame` (a register-map frame unless given) every 5 ms, `frames` times or until stopped.
    void Stream(int frames = -1, frames::Bytes frame = RegMapFrame()) {
        // Set before the thread starts, or the worker could read false and leave without sending.
        // Call Stop before calling Stream again: assigning to a thread that is still joinable
        // terminates the program.
        running_ = true;
        worker_ = std::thread([this, frames, frame] {
            // A negative count means no limit, so just running_ ends the loop. The frame is
            // captured by value because the parameter is gone once Stream returns.
            for (int sent = 0; running_ && (frames < 0 || sent < frames); ++sent) {
                (void)!write(master_, frame.data(), frame.size());
                // Whatever the program writes to the port is read and dropped, so it does not pile
                // up in the pseudo-terminal while the device plays its part.
                Drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void Stop() {
        running_ = false;
        // The joinable check lets Stop run before any Stream and more than once, as happens when a
        // test stops the device and the destructor does so again.
        if (worker_.joinable()) worker_.join();
    }

private:
    void Drain() {
        uint8_t sink[256];
        // An empty non-blocking master makes read return -1, and so does a slave that nobody has
        // open; both end the loop.
        while (read(master_, sink, sizeof sink) > 0) {
        }
    }
    int master_ = -1;
    std::string path_;
    // Atomic because the test's thread writes it while the worker reads it.
    std::atomic<bool> running_{false};
    std::thread worker_;
};

// Gives each test a temporary folder as current directory, where the settings file is placed and
// the scan log is looked for, and a port list made up of pseudo-terminals. Devices are locals of
// the tests and must outlive the scan that opens them by path.
class ScanPty : public ::testing::Test {
protected:
    fs::path dir, previous;
    // The settings file as the program's settings writer keeps it.
    const std::string settings = UIPgmSettingsText();

    void SetUp() override {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kelvane-scanpty-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a
        // modifiable string; afterwards it holds the path of the new folder.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir = pattern;
        fs::current_path(dir);
        std::ofstream(dir / "$$uipgm.set", std::ios::binary) << settings;
        // No hardware ports: only the pseudo-terminals named in the port map are listed.
        fs::create_directories(dir / "sys/class/tty");
        SetPortEnumSysfsRoot((dir / "sys").string());
    }
    void TearDown() override {
        SetPortEnumSysfsRoot("");
        unsetenv("KELVANE_SERIAL_PORTS");
        // The working directory is restored before the folder is deleted, so that later tests do
        // not start in a directory that no longer exists.
        fs::current_path(previous);
        // With an error code remove_all reports a failure instead of throwing, and a leftover
        // folder does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Builds entries such as COM5=/dev/pts/4;COM3=/dev/pts/3; in the order given. The numbers are
    // COM numbers counted from 1, whereas the port indexes elsewhere count from 0. A second call
    // replaces the whole map.
    void Map(const std::vector<std::pair<int, const PtyDevice*>>& ports) {
        std::string map;
        for (const auto& [com, device] : ports)
            map += "COM" + std::to_string(com) + "=" + device->Path() + ";";
        setenv("KELVANE_SERIAL_PORTS", map.c_str(), 1);
    }
    // A file that does not exist reads as an empty string, so a search for a log line then fails
    // as an ordinary expectation.
    std::string Read(const char* name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(ScanPty, AStreamingControllerIsHeardAfterTheSettlingSecond) {
    PtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    Map({{3, &device}});
    device.Stream();
    const auto start = Clock::now();
    EXPECT_EQ(1, ListenForControllerStream(3, 0, 1));
    const long took = MsSince(start);
    EXPECT_GE(took, 999);  // the program's clock counts whole milliseconds
    EXPECT_LT(took, 1700); // 512 bytes end the listening early
    // Seven frames of 73 bytes make 511, one short of the 512 bytes, so the eighth frame fills the
    // buffer. At 5 ms a frame that takes about 40 ms, which is why the time stays close to the
    // settling second.
    EXPECT_EQ(K_PROBE_BUFFER_SIZE, GLBL_ProbeCount);
    EXPECT_NE(std::string::npos, Read(K_SCAN_LOG_FILE).find("COM3: Packet header found in buffer"));
}

TEST_F(ScanPty, ASilentPortIsNotFoundAfterAboutTwoSecondsWhetherOrNotTheWindowTimerTicks) {
    PtyDevice device;
    Map({{5, &device}});
    // No scan window runs here, so the scan tick stands still; the listening time does not depend on it.
    const uint32_t ticks = GLBL_ScanTick.load();
    const auto start = Clock::now();
    EXPECT_EQ(0, ListenForControllerStream(5, 0, 1));
    const long took = MsSince(start);
    EXPECT_GE(took, 1999); // the program's clock counts whole milliseconds
    // About 700 ms of slack over the two seconds, for a loaded machine.
    EXPECT_LT(took, 2700);
    EXPECT_EQ(ticks, GLBL_ScanTick.load());
    EXPECT_NE(std::string::npos, Read(K_SCAN_LOG_FILE).find("COM5:  <10 characters in buffer"));
}

TEST_F(ScanPty, ThreeFramesAreNotEnoughToCountAsAController) {
    PtyDevice device;
    Map({{4, &device}});
    device.Stream(3);
    EXPECT_EQ(0, ListenForControllerStream(4, 0, 1));
    // The 219 bytes received are well past the ten-character minimum, so the result rests on the
    // number of headers and not on the amount of data.
    EXPECT_EQ(3 * 73, GLBL_ProbeCount);
    EXPECT_NE(std::string::npos, Read(K_SCAN_LOG_FILE).find("COM4:  <4 packet headers found"));
}

// A controller keeps the stream it was last asked for: the extended map (stream 2 on older firmware) or
// its custom register stream (stream 165).
TEST_F(ScanPty, AControllerStreamingTheExtendedMapOrItsCustomStreamIsHeard) {
    const struct {
        const char* stream;
        frames::Bytes frame;
    } cases[] = {
        {"extended register map", frames::ExtRegMap(frames::Counting(114, 1), 607, 0x42)},
        {"custom register stream",
         frames::CustomStream({{606, frames::Counting(8, 9)}, {91, {1, 2, 3}}, {994, {7, 8}}})},
    };
    // A new pseudo-terminal is mapped to COM3 on every pass, so no bytes of the first stream can
    // be left over for the second case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        PtyDevice device;
        ASSERT_FALSE(device.Path().empty());
        Map({{3, &device}});
        device.Stream(-1, c.frame);
        EXPECT_EQ(1, ListenForControllerStream(3, 0, 1));
        device.Stop();
    }
}

// After a lost link the controller still streams what the program selected; a rescan must find it there.
TEST_F(ScanPty, AControllerThatTheProgramLeftOnItsCustomStreamIsFoundByARescan) {
    PtyControllerPeer controller;
    ASSERT_TRUE(controller.Start(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER));
    setenv("KELVANE_SERIAL_PORTS", ("COM3=" + controller.SlavePath()).c_str(), 1);
    // These globals are shared by the whole test program, so the values found here are put back
    // further down.
    const VX_DIVA_DEV_CAPS savedCaps = GLBL_HandDevCaps;
    const int savedActive = GLBL_ActiveController;
    Init_VX_DIVA_DEV_CAPS(&GLBL_HandDevCaps, "CORLAN2_TEST");
    GLBL_HandDevCaps.CommunicationSystemType = 20051117u;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    {
        // The fake clock covers just the opening of the port. The receive loop and the probe below
        // need real time, because the controller peer answers in real time.
        FakeClockScope openWithoutTheSettlingSecond;
        ASSERT_EQ(0, CommPortOpen(2, 1024, 512));
    }
    GLBL_CommPortIdx = 2;
    SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    // The stream the program asks for when it connects; this firmware is given its custom stream.
    ASSERT_EQ(1, SelectReplyStream(2, K_NO_VALUE));
    bool custom = false;
    // Pumps received data until a custom stream frame turns up, for at most three seconds. Frames
    // of other kinds before the switch are passed over.
    for (const auto start = Clock::now(); !custom && MsSince(start) < 3000;) {
        custom = ReceivePump() == K_FRAME_CUSTOM_STREAM;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Closing the port and restoring the globals come before the assertion on custom, because a
    // failed ASSERT leaves the test at once and would skip them. The probe then opens COM3 afresh
    // while the peer is still running.
    CommPortClose(2);
    GLBL_CommPortIdx = K_NO_VALUE;
    GLBL_HandDevCaps = savedCaps;
    GLBL_ActiveController = savedActive;
    ASSERT_TRUE(custom) << "the controller never switched to its custom stream";

    EXPECT_EQ(1, ListenForControllerStream(3, 0, 1));
    EXPECT_NE(std::string::npos, Read(K_SCAN_LOG_FILE).find("COM3: Packet header found in buffer"));
}

TEST_F(ScanPty, APortThatCannotBeOpenedCountsAsNoDevice) {
    setenv("KELVANE_SERIAL_PORTS", "COM6=/dev/kelvane-no-such-port", 1);
    const auto start = Clock::now();
    EXPECT_EQ(0, ListenForControllerStream(6, 0, 1));
    // The limit is below the settling second, so a port that fails to open must be given up
    // without settling or listening.
    EXPECT_LT(MsSince(start), 500);
    EXPECT_NE(std::string::npos, Read(K_SCAN_LOG_FILE).find("COM6: Unable to open comm port."));
}

TEST_F(ScanPty, TheScanFindsTheStreamingPortAndSavesItAsTheSelectedPort) {
    PtyDevice controller, silent;
    // COM5 is named first on purpose: the log checks at the end show that COM3 is still scanned
    // before it.
    Map({{5, &silent}, {3, &controller}});
    controller.Stream();
    MessageBoxRecorder boxes; // answers OK
    TCommScanForm form;
    TCommScanFrame* frame = form.CommScanFrame;
    form.show();
    frame->SetScanSession(1, 1);

    const auto start = Clock::now();
    // click() comes back after the scan has ended and the message box has been answered, so the
    // results can be checked right away.
    frame->StartScanButton->click();
    const long took = MsSince(start);

    // Two seconds before the first look, then about two seconds a port, plus the hand-overs.
    EXPECT_GE(took, 2000 + 1000 + 2000);
    EXPECT_LT(took, 10000);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Valid device found on COM3 (Mapped serial port (" + controller.Path() +
                  ")). Click OK to select it and connect. CANCEL to abort.",
              boxes.boxes[0].text);
    EXPECT_EQ("Verify Device", boxes.boxes[0].caption);
    EXPECT_EQ(unsigned(MB_OKCANCEL), boxes.boxes[0].flags & MB_TYPEMASK);

    const std::string after = Read("$$uipgm.set");
    std::string expected = settings;
    // The key with its equals sign is 14 characters long, and the five digits after it hold the
    // port index, so COM3 is stored as 00002. Comparing the whole file shows that nothing else in
    // it changed.
    expected.replace(expected.find("RS232CommPort=") + 14, 5, "00002");
    EXPECT_EQ(expected, after);
    EXPECT_EQ(2, GLBL_CommPortIdx);
    EXPECT_EQ(2, SetOrGetGlobalCommPortID(K_GET_COMM_PORT, 0));
    EXPECT_FALSE(frame->IsScanSessionActive());
    // The found ports are COM numbers, here 3, while the selected port above is the index 2.
    EXPECT_EQ((std::vector<int>{3}), frame->ScanFrameFoundPorts());
    EXPECT_EQ(0, frame->CommPortListBox->count());
    EXPECT_EQ("Found 1 devices.", frame->ScanStatusLabel->text());
    EXPECT_TRUE(frame->StartScanButton->isEnabled() && frame->RetryButton->isEnabled() &&
                frame->ExitButton->isEnabled());
    ASSERT_NE(nullptr, ProgressForm);
    EXPECT_FALSE(ProgressForm->isVisible());
    // The thread object is still there after the scan; its flag is what tells that scanning is
    // over.
    ASSERT_NE(nullptr, frame->CurrentScanThread());
    EXPECT_EQ(0, frame->CurrentScanThread()->ScanningFlag());

    const std::string log = Read(K_SCAN_LOG_FILE);
    EXPECT_NE(std::string::npos, log.find("COM3: Listening for packets... detected."));
    EXPECT_NE(std::string::npos, log.find("COM5: Arm not detected."));
    // A missing line gives npos, the largest possible position, so it fails here as the left side
    // of the comparison.
    EXPECT_LT(log.find("Scanning Registry: COM3"), log.find("COM3: Listening"));
    EXPECT_LT(log.find("COM3: Listening"), log.find("COM5: Arm not detected."));
}

TEST_F(ScanPty, CancellingTheFoundDeviceKeepsTheSettingsAndTheList) {
    PtyDevice controller;
    Map({{3, &controller}});
    controller.Stream();
    MessageBoxRecorder boxes;
    // A queued answer takes the place of the recorder's usual OK.
    boxes.answers.push_back(IDCANCEL);
    TCommScanFrame frame;
    frame.SetScanSession(1, 1);
    frame.StartScanButton->click();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(settings, Read("$$uipgm.set"));
    EXPECT_EQ(K_NO_VALUE, GLBL_CommPortIdx);
    // Cancelling leaves the session active and the list filled, so the user can still pick the
    // device there.
    EXPECT_TRUE(frame.IsScanSessionActive());
    EXPECT_EQ(1, frame.CommPortListBox->count());
    EXPECT_EQ(QString::fromStdString("Com3 - Mapped serial port (" + controller.Path() + ")"),
              frame.CommPortListBox->item(0)->text());
    EXPECT_TRUE(frame.CommPortListBox->isEnabled());
    EXPECT_EQ((std::vector<int>{3}), frame.ScanFrameFoundPorts());
}

TEST_F(ScanPty, WithTwoControllersNothingIsSavedUntilOneIsPickedAndConnected) {
    PtyDevice first, second;
    Map({{2, &first}, {5, &second}});
    first.Stream();
    second.Stream();
    MessageBoxRecorder boxes;
    TCommScanFrame frame;
    frame.SetScanSession(1, 1);
    frame.StartScanButton->click();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Multiple devices found. Select desired device from the list and click retry.",
              boxes.boxes[0].text);
    EXPECT_EQ("Multiple Devices Found", boxes.boxes[0].caption);
    EXPECT_EQ(settings, Read("$$uipgm.set"));
    EXPECT_EQ(K_NO_VALUE, GLBL_CommPortIdx);
    EXPECT_EQ("Select a device from the list and click Connect", frame.CommNameLabel->text());
    EXPECT_EQ("Found 2 devices.", frame.ScanStatusLabel->text());
    EXPECT_EQ(2, frame.CommPortListBox->count());
    EXPECT_EQ((std::vector<int>{2, 5}), frame.ScanFrameFoundPorts());
    first.Stop();
    second.Stop();

    // Row 1 is the second found port, COM5, which is stored and opened as index 4.
    frame.CommPortListBox->setCurrentRow(1);
    frame.RetryButton->click();
    EXPECT_NE(std::string::npos, Read("$$uipgm.set").find("RS232CommPort=00004;;;"));
    EXPECT_EQ(settings.size(), Read("$$uipgm.set").size());
    EXPECT_EQ(4, GLBL_CommPortIdx);
    EXPECT_FALSE(frame.IsScanSessionActive());
    // Connecting from the list lets go of the scan thread, unlike a scan that saves its single
    // find by itself.
    EXPECT_EQ(nullptr, frame.CurrentScanThread());
    // Connecting leaves the port open, and this fixture's TearDown closes no ports.
    CommPortClose(4);
}

TEST_F(ScanPty, WithNoControllerTheUserIsToldToCheckTheConnections) {
    PtyDevice silent;
    Map({{1, &silent}});
    MessageBoxRecorder boxes;
    // Boxes are shown by the GUI thread, also when the worker asks for them.
    std::vector<bool> onGuiThread;
    // Setting an empty hook returns the one in place, the recorder's. The new hook notes the
    // calling thread and then passes the box on to it, so the recording still works.
    MessageBoxHook recorder = SetMessageBoxHook({});
    SetMessageBoxHook([&](const std::string& t, const std::string& c, unsigned f) {
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return recorder(t, c, f);
    });
    TCommScanFrame frame;
    frame.StartScanButton->click();
    // The wrapping hook refers to local variables, so it has to be replaced before they go out of
    // scope.
    SetMessageBoxHook(recorder);
    // The single entry proves two things at once: one box was shown, and it came up on the GUI
    // thread.
    EXPECT_EQ(std::vector<bool>{true}, onGuiThread);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("No devices were found. Double check your connections, power cycle your device, and try again.",
              boxes.boxes[0].text);
    EXPECT_EQ("No Devices Found", boxes.boxes[0].caption);
    EXPECT_EQ("Found 0 devices.", frame.ScanStatusLabel->text());
    EXPECT_EQ(settings, Read("$$uipgm.set"));
}

} // namespace
