// The serial driver on the real termios path, against a pseudo-terminal whose master side plays the
// controller.
#include "link/CSRC_SerialDriver.h"
#include "support/FakeClock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The driver opens the slave by its path, as it would a real device, while the tests read and
// write the master. Two port indexes lead to the same slave, so the tests can tell the driver's
// per-index check from the lock on the device.
class SerialPty : public ::testing::Test {
protected:
    // The open's one-second wait passes on the fake clock; the device's own time-outs run in real time.
    FakeClockScope clock{100};
    int master = -1;
    std::string slavePath;
    static constexpr int K_IDX = 2;   // COM3
    static constexpr int K_ALIAS = 3; // COM4, the same device under another name

    void SetUp() override {
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
        close(slave);
        slavePath = name;
        // Without O_NONBLOCK a read of an empty master would hang the test.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        const std::string map = "COM3=" + slavePath + ";COM4=" + slavePath;
        setenv("KELVANE_SERIAL_PORTS", map.c_str(), 1);
        // The defaults belong to the driver and outlast a test, so each test sets them again: DTR
        // on, RTS off, eight data bits, no parity, one stop bit and code 6 for 19200.
        ASSERT_EQ(0, CommPortOpen(-1, 1, 0));
        ASSERT_EQ(0, CommPortSetFormat(-1, 0, 0, 8));
        ASSERT_EQ(0, CommPortSetBaud(-1, 6));
    }
    void TearDown() override {
        // Closing a port that a test never opened only returns COMM_ERR_NOT_OPEN, so both can be
        // closed every time.
        CommPortClose(K_IDX);
        CommPortClose(K_ALIAS);
        if (master >= 0) close(master);
        unsetenv("KELVANE_SERIAL_PORTS");
    }

    // Returns when `want` bytes have come or the time is up, so the result can be shorter. It can
    // also be longer, because one read takes up to 256 bytes; comparing whole vectors catches
    // both.
    std::vector<uint8_t> ReadMaster(size_t want, int timeoutMs = 1000) {
        std::vector<uint8_t> got;
        const auto start = Clock::now();
        while (got.size() < want && MsSince(start) < timeoutMs) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t buf[256];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Waits until the driver sees `n` bytes waiting.
    bool WaitForRx(int n) {
        const auto start = Clock::now();
        while (MsSince(start) < 1000) {
            if (CommPortRxCount(K_IDX) >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(SerialPty, OpensRawAt19200EightNoneOne) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    const int fd = GLBL_CommPortTable[K_IDX].handle;
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(0, tcgetattr(fd, &t));
    EXPECT_EQ(speed_t(B19200), cfgetospeed(&t));
    EXPECT_EQ(speed_t(B19200), cfgetispeed(&t));
    EXPECT_EQ(tcflag_t(CS8), t.c_cflag & CSIZE);
    EXPECT_EQ(0u, t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_NE(0u, t.c_cflag & CLOCAL);
    EXPECT_NE(0u, t.c_cflag & CREAD);
    // Raw mode matters because packets are binary: ICANON would hold input back until a line ends,
    // ICRNL would turn 0x0D into 0x0A, and IXON would take 0x11 and 0x13 out of the stream.
    EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(0u, t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_EQ(0u, t.c_oflag & OPOST);
    EXPECT_EQ(COMM_STAT_OPENED, CommPortLastStatus(K_IDX));
}

TEST_F(SerialPty, ASecondOpenOfTheDeviceIsRefusedAsBusy) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    // The alias has its own table entry, which is not open, so COMM_ERR_ALREADY_OPEN does not
    // apply. The refusal comes from the device and leaves EBUSY as the last error.
    EXPECT_EQ(COMM_ERR_WIN32, CommPortOpen(K_ALIAS, 1024, 512));
    EXPECT_EQ(EBUSY, GLBL_CommPortLastError);
    // Another program's open of the device cannot take its lock either.
    const int other = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Either outcome will do: a terminal in exclusive mode refuses the open, but not to a
    // privileged user, and then the lock has to refuse. flock locks belong to the open file
    // description, so this second open conflicts even inside one process.
    if (other >= 0) {
        EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
        close(other);
    } else {
        EXPECT_EQ(EBUSY, errno);
    }
    ASSERT_EQ(0, CommPortClose(K_IDX));
    EXPECT_EQ(0, CommPortOpen(K_ALIAS, 1024, 512)) << "the lock goes with the close";
}

TEST_F(SerialPty, ModemLinesAreKeptAsSetOnADeviceWithoutThem) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    EXPECT_EQ(1, CommPortDTR(K_IDX, 'R')) << "DTR enabled by the defaults";
    EXPECT_EQ(0, CommPortRTS(K_IDX, 'R'));
    EXPECT_NE(0, CommPortRTS(K_IDX, 'S'));
    EXPECT_EQ(2, CommPortRTS(K_IDX, 'R'));
    EXPECT_NE(0, CommPortDTR(K_IDX, 'C'));
    EXPECT_EQ(0, CommPortDTR(K_IDX, 'R'));
    EXPECT_EQ(COMM_ERR_BAD_ARG, CommPortDTR(K_IDX, 'Q'));
}

TEST_F(SerialPty, BytesPassBothWays) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    const std::vector<uint8_t> packet{0x7E, 0x81, 0xFF, 0x44, 0x00, 0x82, 0x00, 0x00, 0x00, 0xFF, 0x3A, 0xC5};
    EXPECT_EQ(12, CommPortWrite(K_IDX, packet.data(), 12));
    EXPECT_EQ(0, CommPortPutByte(K_IDX, 0x20));
    std::vector<uint8_t> expected = packet;
    expected.push_back(0x20);
    EXPECT_EQ(expected, ReadMaster(13));

    std::vector<uint8_t> reply(200);
    // 7 and 256 share no factor, so the 200 bytes all differ. They include 0x11 (i = 39), 0x0D (i
    // = 75) and 0x13 (i = 149), which a terminal outside raw mode would act on.
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = uint8_t(i * 7);
    ASSERT_EQ(ssize_t(reply.size()), write(master, reply.data(), reply.size()));
    // CommPortGetByte answers COMM_NO_DATA at once, so a loop started before all the bytes had
    // arrived would end early.
    ASSERT_TRUE(WaitForRx(int(reply.size())));
    std::vector<uint8_t> got;
    for (int b; (b = CommPortGetByte(K_IDX)) >= 0;)
        got.push_back(uint8_t(b));
    EXPECT_EQ(reply, got);
    EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(K_IDX));

    ASSERT_EQ(5, write(master, "hello", 5));
    ASSERT_TRUE(WaitForRx(5));
    EXPECT_EQ(0, CommPortFlushRx(K_IDX));
    EXPECT_EQ(0, CommPortRxCount(K_IDX));
    EXPECT_EQ(0, CommPortLineErrors(K_IDX, 255));
}

TEST_F(SerialPty, ReadsAndWritesStayWithinTheirTimeOuts) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    auto t0 = Clock::now();
    EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(K_IDX));
    EXPECT_LT(MsSince(t0), 20) << "no waiting byte answers at once";

    // A read of more than is there ends at the 40-ms total.
    uint8_t buf[16];
    t0 = Clock::now();
    // Goes straight to the serial layer, because CommPortGetByte does not wait on an empty port
    // and would never run into the 40-ms total.
    EXPECT_EQ(0, GetSerialPortOs()->Read(GLBL_CommPortTable[K_IDX].handle, buf, sizeof buf));
    const long readMs = MsSince(t0);
    // The bounds leave room around 40 ms: a little below for rounding, and far above for a busy
    // machine.
    EXPECT_GE(readMs, 35);
    EXPECT_LT(readMs, 200);

    // Nobody drains the master: writes fill the line until one moves nothing, each within its 40 ms.
    std::vector<uint8_t> block(4096, 0xA5);
    int zeroWrites = 0;
    long slowest = 0;
    // 400 blocks of 4096 bytes are about 1.6 million, far more than a pseudo-terminal holds, so
    // the limit only keeps a driver that never reports a full line from looping on.
    for (int i = 0; i < 400 && zeroWrites == 0; ++i) {
        t0 = Clock::now();
        const int n = CommPortWrite(K_IDX, block.data(), int(block.size()));
        slowest = std::max(slowest, MsSince(t0));
        ASSERT_GE(n, 0);
        if (n == 0) ++zeroWrites;
    }
    EXPECT_EQ(1, zeroWrites) << "the line never filled";
    EXPECT_GE(GLBL_ZeroWriteCount, 1);
    EXPECT_LT(slowest, 200);
}

TEST_F(SerialPty, ClosingTwiceReportsNotOpenAndADeviceThatIsGoneFailsToOpen) {
    ASSERT_EQ(0, CommPortOpen(K_IDX, 1024, 512));
    EXPECT_EQ(0, CommPortClose(K_IDX));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortClose(K_IDX));
    // The map is looked up when a port is opened, so the new path takes effect for an index that
    // was already used.
    setenv("KELVANE_SERIAL_PORTS", "COM3=/dev/kelvane-no-such-port", 1);
    EXPECT_EQ(COMM_ERR_WIN32, CommPortOpen(K_IDX, 1024, 512));
    EXPECT_EQ(ENOENT, GLBL_CommPortLastError);
    EXPECT_EQ(COMM_ERR_WIN32, CommPortLastStatus(K_IDX));
}

} // namespace
