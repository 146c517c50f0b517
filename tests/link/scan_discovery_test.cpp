// Port listing, the header-pattern test of the probe buffer, the port sort and the in-place rewrite of
// the port entry in the user-interface settings file.
#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"
#include "platform/CSRC_PortEnum.h"
#include "support/MsgBoxRecorder.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test runs in a folder of its own: the scan log and the settings file live in the working folder.
class ScanFolder : public ::testing::Test {
protected:
    ScratchFolder scratch{"kelvane-scan", true};
    // Initialised from scratch, so scratch has to stay declared above it: members are built in
    // declaration order.
    const fs::path& dir = scratch.Dir();
    // The environment variable belongs to the whole process and would otherwise carry a port
    // mapping into the next test.
    void TearDown() override {
        unsetenv("KELVANE_SERIAL_PORTS");
        SetPortEnumSysfsRoot("");
    }
    // Binary mode keeps CR LF pairs as they are, which the rewrite tests compare byte for byte. A
    // missing file reads as an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Replaces any earlier contents. The temporary stream is closed at the end of the statement,
    // so the bytes are in the file before the code under test opens it.
    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Log() const { return Read(dir / K_SCAN_LOG_FILE); }
};

using Bytes = std::vector<uint8_t>;

const Bytes K_REG_MAP_SYNC{0xFF, 0xC3, 0x3C, 0xAA};

// `count` bytes of filler (0x11) with `pattern` placed at each offset.
Bytes BufferWith(int count, const Bytes& pattern, const std::vector<int>& offsets) {
    Bytes b(size_t(count), 0x11);
    // The copy has no bounds check: each offset plus the pattern length must stay within count. A
    // four-byte pattern at 508 just fits a buffer of 512.
    for (int at : offsets)
        std::copy(pattern.begin(), pattern.end(), b.begin() + at);
    return b;
}

void LoadProbeBuffer(const Bytes& bytes) {
    // Cleared first because a shorter case would otherwise leave bytes of the longer one before it
    // behind its own data.
    GLBL_ProbeBuffer.fill(0);
    std::copy(bytes.begin(), bytes.end(), GLBL_ProbeBuffer.begin());
    GLBL_ProbeCount = int(bytes.size());
}

// One probe buffer with the result and the log line it must produce; the name only labels a
// failure.
struct PatternCase {
    const char* name;
    Bytes buffer;
    int expected;
    const char* logged; // a line the test must leave in the log
};

// The window is bytes 0 to 510. A four-byte pattern at 507 ends on 510 and counts; at 508 it ends
// on 511 and does not. The log line separates the failures: fewer than ten bytes, one to three
// hits, and no hit at all. A lone hit at 508 is therefore logged as not found, not as fewer than
// four.
TEST_F(ScanFolder, PatternTestNeedsOnePatternFourTimesWithinTheFirst511Bytes) {
    const std::vector<PatternCase> cases{
        {"four hits", BufferWith(300, K_REG_MAP_SYNC, {0, 73, 146, 219}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
        {"three hits", BufferWith(300, K_REG_MAP_SYNC, {0, 73, 146}), 0,
         "COM7:  <4 packet headers found in buffer in scanBufferForPacket."},
        {"nine bytes", BufferWith(9, K_REG_MAP_SYNC, {0, 5}), 0,
         "COM7:  <10 characters in buffer in scanBufferForPacket."},
        {"nothing", BufferWith(512, {}, {}), 0,
         "COM7: Packet header not found in buffer in scanBufferForPacket."},
        {"fourth hit crosses byte 511", BufferWith(512, K_REG_MAP_SYNC, {0, 100, 200, 508}), 0,
         "COM7:  <4 packet headers found in buffer in scanBufferForPacket."},
        {"fourth hit ends at byte 510", BufferWith(512, K_REG_MAP_SYNC, {0, 100, 200, 507}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
        {"hits only past the window", BufferWith(512, K_REG_MAP_SYNC, {508}), 0,
         "COM7: Packet header not found in buffer in scanBufferForPacket."},
        // Zero bytes become 'f' (0x66) before the search, which makes this the pattern 66 66 66 60.
        {"zeros read as f", BufferWith(200, {0x00, 0x00, 0x00, 0x60}, {10, 50, 90, 130}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
        {"extended map sync", BufferWith(512, {0xEE, 0x6A, 0xAC, 0xC5}, {123, 250, 377, 504}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
        {"custom stream sync", BufferWith(200, {0x77, 0xCC, 0x44, 0xB6}, {23, 52, 81, 110}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
        {"a later pattern is tried", BufferWith(200, {0x5A, 0xE1, 0x66, 0x66}, {4, 40, 80, 120}), 1,
         "COM7: Packet header found in buffer in scanBufferForPacket"},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / K_SCAN_LOG_FILE);
        LoadProbeBuffer(c.buffer);
        // Port 7 appears in the log as COM7, so this argument is the COM number itself and not a
        // zero-based index.
        EXPECT_EQ(c.expected, scanBufferForPacket(7));
        EXPECT_NE(std::string::npos, Log().find(c.logged));
    }
}

TEST_F(ScanFolder, PatternTestStopsAtTheFirstPatternFoundAndLogsEachMiss) {
    // Pattern 3 is found four times; patterns 1 and 2 are each logged as missing, nothing after 3.
    LoadProbeBuffer(BufferWith(200, {0x3C, 0x96, 0x55, 0xFF}, {0, 20, 40, 60}));
    ASSERT_EQ(1, scanBufferForPacket(2));
    const std::string log = Log();
    size_t misses = 0;
    // Only misses contain "not found"; the success line says "Packet header found" and is not
    // counted.
    for (size_t at = log.find("not found"); at != std::string::npos; at = log.find("not found", at + 1))
        ++misses;
    EXPECT_EQ(2u, misses);
}

// Both lists are reordered together, so a name stays with its port. Among equal ports the one that
// came first in the input survives: in the first case port 5 keeps "a" and loses "c", and in the
// fourth port 49 keeps "d" and loses "b".
TEST(PortSort, SortsByPortMovingNamesAndDropsDuplicatesKeepingTheFirst) {
    struct Case {
        std::vector<int> ports;
        std::vector<std::string> names;
        std::vector<int> wantPorts;
        std::vector<std::string> wantNames;
    };
    const std::vector<Case> cases{
        {{5, 3, 5, 1}, {"a", "b", "c", "d"}, {1, 3, 5}, {"d", "b", "a"}},
        {{17, 17, 17}, {"x", "y", "z"}, {17}, {"x"}},
        {{1, 2, 3}, {"a", "b", "c"}, {1, 2, 3}, {"a", "b", "c"}},
        {{256, 49, 1, 49, 17}, {"e", "d", "c", "b", "a"}, {1, 17, 49, 256}, {"c", "a", "d", "e"}},
        {{}, {}, {}, {}},
    };
    // Taken by value because the sort changes both lists in place and the table of cases is const.
    for (Case c : cases) {
        SortUniquePorts(c.ports, c.names);
        EXPECT_EQ(c.wantPorts, c.ports);
        EXPECT_EQ(c.wantNames, c.names);
    }
}

// A device tree with a UART, a placeholder 8250 port, a virtual console, a USB adapter, a modem and a
// port that no COM name reaches.
class FakeSysfs : public ScanFolder {
protected:
    // Builds six terminals of which three must be listed: ttyS0, ttyUSB0 and ttyACM0. The others
    // each lack one thing: ttyS1 has type 0, tty1 has no device entry, and ttyAMA0 has a device
    // but no COM name.
    void SetUp() override {
        ScanFolder::SetUp();
        const fs::path tty = dir / "sys/class/tty";
        const fs::path usbDevice = dir / "sys/devices/usb1/1-1";
        fs::create_directories(usbDevice / "1-1:1.0");
        Write(usbDevice / "product", "FT232R USB UART\n");
        MakeTty(tty / "ttyS0", "4");
        MakeTty(tty / "ttyS1", "0");
        fs::create_directories(tty / "tty1");
        fs::create_directories(tty / "ttyUSB0");
        // The link leads to the interface folder, while the product file lies one level higher in
        // the USB device folder. The listing has to follow the link and go up from there to find
        // the product name.
        fs::create_directory_symlink(usbDevice / "1-1:1.0", tty / "ttyUSB0/device");
        // An empty type writes no type file, so this port must be accepted on its device entry
        // alone.
        MakeTty(tty / "ttyACM0", "");
        MakeTty(tty / "ttyAMA0", "");
        SetPortEnumSysfsRoot((dir / "sys").string());
    }
    void MakeTty(const fs::path& at, const std::string& type) {
        fs::create_directories(at / "device");
        if (!type.empty()) Write(at / "type", type + "\n");
    }
    // Lets the tests address ports by position without depending on the order in which the listing
    // returns them.
    static std::vector<SERIAL_PORT_INFO> Sorted(std::vector<SERIAL_PORT_INFO> ports) {
        std::sort(ports.begin(), ports.end(), [](auto& a, auto& b) { return a.portIdx < b.portIdx; });
        return ports;
    }
};

// The index is one less than the COM number: ttyS0 is 0 for COM1, ttyUSB0 is 16 for COM17, and
// ttyACM0 is 48 for COM49.
TEST_F(FakeSysfs, ListsOnlyTerminalsWithHardwareBehindThemAtTheirComIndex) {
    std::vector<SERIAL_PORT_INFO> ports;
    ASSERT_EQ(K_PORTENUM_DONE, ListHardwareSerialPorts(ports));
    ports = Sorted(ports);
    ASSERT_EQ(3u, ports.size());
    EXPECT_EQ(0, ports[0].portIdx);
    EXPECT_EQ("/dev/ttyS0", ports[0].devicePath);
    EXPECT_EQ(16, ports[1].portIdx);
    EXPECT_EQ("USB serial port FT232R USB UART (/dev/ttyUSB0)", ports[1].description);
    EXPECT_EQ(48, ports[2].portIdx);
    for (const auto& p : ports)
        EXPECT_NE(std::string::npos, p.description.find("(" + p.devicePath + ")"));
}

// COM3 becomes index 2 and replaces the usual 16 instead of adding a second entry, so the count
// stays at three and the port still sorts between 0 and 48.
TEST_F(FakeSysfs, AMappedNameGivesTheHardwarePortItsComIndex) {
    setenv("KELVANE_SERIAL_PORTS", "COM3=/dev/ttyUSB0", 1);
    std::vector<SERIAL_PORT_INFO> ports;
    ASSERT_EQ(K_PORTENUM_DONE, ListHardwareSerialPorts(ports));
    ports = Sorted(ports);
    ASSERT_EQ(3u, ports.size());
    EXPECT_EQ(2, ports[1].portIdx);
    EXPECT_EQ("/dev/ttyUSB0", ports[1].devicePath);
}

TEST_F(FakeSysfs, FirstListingFillsBothListsAndLogsEachPort) {
    // Both lists start with a leftover entry. Three ports afterwards show that the first listing
    // empties them, unlike the second listing, which appends.
    std::vector<int> ports{99};
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(1, ScanRegistry1(ports, names));
    ASSERT_EQ(3u, ports.size());
    ASSERT_EQ(ports.size(), names.size());
    EXPECT_NE(std::string::npos, Log().find("Scanning Registry: COM17, USB serial port FT232R USB UART "
                                            "(/dev/ttyUSB0)."));
}

TEST_F(ScanFolder, ListingWithoutADeviceTreeFailsAndSaysSo) {
    SetPortEnumSysfsRoot((dir / "nothing-here").string());
    std::vector<int> ports;
    std::vector<std::string> names;
    EXPECT_EQ(0, ScanRegistry1(ports, names));
    EXPECT_NE(std::string::npos,
              Log().find("SerialPortRegistryAPI: ScanRegistry1 error. Unable to load library setupapi."));
    // Now the root and its class folder exist but the tty folder does not, which is a different
    // failure with a different message.
    fs::create_directories(dir / "sys/class");
    SetPortEnumSysfsRoot((dir / "sys").string());
    EXPECT_EQ(0, ScanRegistry1(ports, names));
    EXPECT_NE(std::string::npos,
              Log().find("SerialPortRegsitryAPI: ScanRegistry1 error. Invalid handle for hDevInoSet."));
}

// Of the five mappings only the first is added. COM9 names a device that does not exist, the
// second COM4 repeats a port already mapped, "bad" has no device part, and COM0 is not a valid
// port. The entry already in the lists stays in front, and ports are held here as COM numbers, so
// COM4 is 4.
TEST_F(ScanFolder, SecondListingAppendsTheMappedPortsThatExist) {
    setenv("KELVANE_SERIAL_PORTS", "COM4=/dev/null;COM9=/dev/no-such-port;COM4=/dev/zero;bad;COM0=/dev/null",
           1);
    std::vector<int> ports{1};
    std::vector<std::string> names{"first"};
    ASSERT_EQ(1, ScanRegistry2(ports, names));
    EXPECT_EQ((std::vector<int>{1, 4}), ports);
    EXPECT_EQ("Mapped serial port (/dev/null)", names[1]);
}

// The settings file as the settings writer leaves it: fixed-width values, CR LF line ends.
const std::string K_SETTINGS_CR_LF = "[UI_PROGRAM_CONFIG_SETTINGS]\r\n"
                                     "ControlSystemType=-33001;;;\r\n"
                                     "MotorControllerType=-23001;;;\r\n"
                                     "RS232CommPort=00000;;;\r\n"
                                     "SomethingElse=12;;;\r\n";

// The file stores the port counted from zero, so COM13 is written as 00012. Writing exactly five
// digits over the old five leaves the file size and every other byte unchanged, which is why the
// line ends do not matter.
TEST_F(ScanFolder, PortRewriteChangesOnlyTheFiveDigitsWhateverTheLineEnds) {
    struct Case {
        const char* name;
        std::string before;
    };
    const std::vector<Case> cases{
        {"CR LF", K_SETTINGS_CR_LF},
        {"LF", "[UI_PROGRAM_CONFIG_SETTINGS]\nRS232CommPort=00000;;;\nX=1;;;\n"},
        {"last line without an end", "A=1;;;\r\nRS232CommPort=00011;;;"},
        {"entry first", "RS232CommPort=00003;;;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir / "$$uipgm.set", c.before);
        ASSERT_EQ(1, WriteCommPortToConfig(13));
        const std::string after = Read(dir / "$$uipgm.set");
        ASSERT_EQ(c.before.size(), after.size());
        // The key with its equals sign is 14 characters long, so this is the offset of the first
        // digit.
        const size_t at = c.before.find("RS232CommPort=") + 14;
        EXPECT_EQ("00012", after.substr(at, 5));
        EXPECT_EQ(c.before.substr(0, at), after.substr(0, at));
        EXPECT_EQ(c.before.substr(at + 5), after.substr(at + 5));
    }
}

TEST_F(ScanFolder, PortRewriteFindsTheSettingsFileWhateverTheCaseOfItsName) {
    Write(dir / "$$UIPGM.SET", K_SETTINGS_CR_LF);
    // 256 is stored as 255. The check below includes the line ends on both sides, so the
    // neighbouring lines must not have been touched.
    ASSERT_EQ(1, WriteCommPortToConfig(256));
    EXPECT_NE(std::string::npos, Read(dir / "$$UIPGM.SET").find("\r\nRS232CommPort=00255;;;\r\n"));
}

// The entry must start a line and have exactly five digits followed by three semicolons. In the
// second file the first entry is too short, and the well-formed one after it is not used instead.
// The result is still 1, so a caller cannot take it as proof that a port was written.
TEST_F(ScanFolder, PortRewriteLeavesAFileWithoutAFixedWidthEntryAsItWas) {
    const std::vector<std::string> files{
        "[UI_PROGRAM_CONFIG_SETTINGS]\r\nControlSystemType=-33001;;;\r\n",
        "RS232CommPort=4;;;\r\nRS232CommPort=00000;;;\r\n",
        "RS232CommPort=0000x;;;\r\n",
        "RS232CommPort=00000;\r\n",
        "xRS232CommPort=00000;;;\r\n",
        "",
    };
    for (const std::string& before : files) {
        SCOPED_TRACE(before);
        Write(dir / "$$uipgm.set", before);
        EXPECT_EQ(1, WriteCommPortToConfig(5));
        EXPECT_EQ(before, Read(dir / "$$uipgm.set"));
    }
}

// Only a file that cannot be opened gives 0. The user gets one message box, and no settings file
// is created in its place.
TEST_F(ScanFolder, PortRewriteWithoutASettingsFileTellsTheUser) {
    MessageBoxRecorder boxes;
    EXPECT_EQ(0, WriteCommPortToConfig(5));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Unable to open Configuration File!", boxes.boxes[0].text);
    EXPECT_EQ("Error!!", boxes.boxes[0].caption);
    EXPECT_FALSE(fs::exists(dir / "$$uipgm.set"));
}

} // namespace
