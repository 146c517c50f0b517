// The serial driver's status codes and edge cases over a scripted device.
#include "link/CSRC_SerialDriver.h"
#include "support/FakeClock.h"
#include "support/FakeSerialOs.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The tests script the device through `os`: Queue supplies received bytes, `failing` maps an
// operation's name to the errno it fails with, and fields such as `applied`, `timeouts`, `tx` and
// `lineCalls` show what the driver asked of it. Port state lives in the driver's own table, not in
// the fixture, so ports must be closed after each test.
class SerialDriver : public ::testing::Test {
protected:
    FakeClockScope clock{5000};
    FakeSerialOs os;

    // While the fake device is still the serial layer.
    void TearDown() override { CommPortCloseAll(); }

    // A failed ASSERT_EQ leaves only this helper, not the test that called it, so the test goes on
    // with a port that is not open.
    void OpenPort(int idx = 2) { ASSERT_EQ(0, CommPortOpen(idx, 1024, 512)); }
    int Handle(int idx = 2) { return GLBL_CommPortTable[idx].handle; }
};

TEST_F(SerialDriver, OpenAppliesTheDefaultsAndTheLinkTimeOuts) {
    // Index -1 stands for the defaults that later opens start from, not for a port. Here the two
    // size arguments are line states instead: 1, 0 means DTR enabled and RTS disabled, which the
    // checks on dtrControl and rtsControl confirm.
    ASSERT_EQ(0, CommPortOpen(-1, 1, 0));
    ASSERT_EQ(0, CommPortSetFormat(-1, 0, 0, 8));
    ASSERT_EQ(0, CommPortSetBaud(-1, 6));
    os.Queue({1, 2, 3}); // stale bytes from before the open
    const uint32_t before = clock.Now();

    OpenPort(2);

    EXPECT_EQ(std::vector<int>{2}, os.openedPorts);
    EXPECT_GE(clock.Now(), before + 1000) << "every open waits one second";
    EXPECT_TRUE(os.dtr);
    EXPECT_FALSE(os.rts);
    EXPECT_EQ(19200u, os.applied.baud);
    EXPECT_EQ(8, os.applied.dataBits);
    EXPECT_EQ(K_SERIAL_PARITY_NONE, os.applied.parity);
    EXPECT_EQ(K_SERIAL_STOP_ONE, os.applied.stopBits);
    EXPECT_EQ(K_SERIAL_LINE_ENABLE, os.applied.dtrControl);
    EXPECT_EQ(K_SERIAL_LINE_DISABLE, os.applied.rtsControl);
    EXPECT_FALSE(os.applied.outX || os.applied.inX || os.applied.outxCtsFlow || os.applied.outxDsrFlow);
    // A quarter of 1024 would be 256, so a large queue does not follow the quarter rule. The next
    // test's 256-byte queue does: 256 / 4 = 64.
    EXPECT_EQ(128, os.applied.xonLimit);
    EXPECT_EQ(1024, os.setQueueRx);
    EXPECT_EQ(512, os.setQueueTx);
    EXPECT_EQ(2u, os.timeouts.readInterval);
    EXPECT_EQ(40u, os.timeouts.readTotalConstant);
    EXPECT_EQ(40u, os.timeouts.writeTotalConstant);
    EXPECT_TRUE(os.rx.empty()) << "bytes waiting at open are discarded";
    EXPECT_EQ(COMM_STAT_OPENED, CommPortLastStatus(2));
    // 'R' answers with the line's own bit when it is set, 1 for DTR and 2 for RTS, and with 0 when
    // it is low.
    EXPECT_EQ(1, CommPortDTR(2, 'R'));
    EXPECT_EQ(0, CommPortRTS(2, 'R'));
}

TEST_F(SerialDriver, SmallReceiveQueueSetsFlowLimitsToAQuarterOfIt) {
    ASSERT_EQ(0, CommPortOpen(0, 256, 64));
    EXPECT_EQ(64, os.applied.xonLimit);
    EXPECT_EQ(64, os.applied.xoffLimit);
}

TEST_F(SerialDriver, BadIndexesAndPortsThatAreNotOpenGiveTheirCodes) {
    // Port indexes run from 0 to 255. An open also takes -1 for the defaults, so -2 is its first
    // bad negative index, while CommPortGetByte refuses -1 as well.
    EXPECT_EQ(COMM_ERR_BAD_PORT, CommPortOpen(256, 1024, 512));
    EXPECT_EQ(COMM_ERR_BAD_PORT, CommPortOpen(-2, 1024, 512));
    EXPECT_EQ(COMM_ERR_BAD_PORT, CommPortClose(256));
    EXPECT_EQ(COMM_ERR_BAD_PORT, CommPortGetByte(-1));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortGetByte(7));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortWrite(7, reinterpret_cast<const unsigned char*>("x"), 1));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortDTR(7, 'S'));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortFlushRx(7));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortSetBaud(7, 6));
    // The refused calls above return their code without storing it. No other test here opens port
    // 7, so nothing else can have left a status on it.
    EXPECT_EQ(COMM_STAT_NEVER_OPENED, CommPortLastStatus(7));
    EXPECT_TRUE(os.openedPorts.empty());
}

TEST_F(SerialDriver, SecondOpenOfAnOpenPortIsRefusedAndThePortStaysUsable) {
    OpenPort();
    EXPECT_EQ(COMM_ERR_ALREADY_OPEN, CommPortOpen(2, 1024, 512));
    // The refusal replaces the stored status although the port is still open, so the last status
    // alone does not tell whether a port can be used.
    EXPECT_EQ(COMM_ERR_ALREADY_OPEN, CommPortLastStatus(2));
    EXPECT_EQ(1u, os.openedPorts.size());
    EXPECT_EQ(0, CommPortPutByte(2, 0x20));
    EXPECT_EQ((std::vector<uint8_t>{0x20}), os.tx);
}

TEST_F(SerialDriver, CloseTwiceGivesDoneThenNotOpen) {
    OpenPort();
    // The open sets the total to 40, so finding 7 after the close shows that the earlier value was
    // put back and not just left alone.
    SERIAL_TIMEOUTS found{7, 7, 7, 7, 7};
    EXPECT_EQ(0, CommPortClose(2));
    EXPECT_EQ(COMM_STAT_CLOSED, CommPortLastStatus(2));
    EXPECT_TRUE(os.openHandles.empty());
    EXPECT_EQ(found.readTotalConstant, os.timeouts.readTotalConstant) << "time-outs found at open come back";
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortClose(2));
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortLastStatus(2));
}

TEST_F(SerialDriver, FailedCloseReportsItsCode) {
    OpenPort();
    os.failing["Close"] = EIO;
    EXPECT_EQ(COMM_ERR_CLOSE, CommPortClose(2));
    EXPECT_EQ(COMM_ERR_CLOSE, CommPortLastStatus(2));
    // A close that fails still gives the port up: the driver no longer counts it as open, and a
    // second close does not try the device again.
    EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortClose(2));
}

TEST_F(SerialDriver, StatusResetThroughTheDefaultsIndexForgetsEveryPort) {
    OpenPort(1);
    ASSERT_EQ(0, CommPortClose(1));
    // Opening index -1 also wipes stored statuses, so the COMM_STAT_CLOSED that the close left on
    // port 1 is gone.
    ASSERT_EQ(0, CommPortOpen(-1, 0, 0));
    EXPECT_EQ(COMM_STAT_NEVER_OPENED, CommPortLastStatus(1));
}

// Every way an open can fail leaves the device closed (a leaked handle keeps the port locked against
// every later open) and reports its code.
TEST_F(SerialDriver, AFailedOpenClosesTheDeviceOnEveryPathAndTheNextOpenWorks) {
    // `op` is the key put into os.failing, `result` is what the open returns, and `status` is what
    // CommPortLastStatus gives afterwards. The two codes can differ.
    struct Case {
        const char* op;
        int result;
        int status;
    };
    const Case cases[] = {
        {"Open", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"GetTimeouts", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"GetLineSettings", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"SetLineSettings", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"SetQueueSizes", COMM_ERR_SETUPCOMM, COMM_STAT_CLOSED}, // no status is stored for this one
        {"SetTimeouts", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"ClearErrors", COMM_ERR_WIN32, COMM_ERR_WIN32},
        {"Read", COMM_ERR_WIN32, COMM_ERR_WIN32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // A good open and close first leave COMM_STAT_CLOSED as the stored status. A failure that
        // stores nothing then reads back as that value, and not as a code left by the case before.
        OpenPort(4);
        ASSERT_EQ(0, CommPortClose(4));
        os.Queue({9}); // so that the open has something to discard
        os.failing[c.op] = EACCES;
        EXPECT_EQ(c.result, CommPortOpen(4, 1024, 512));
        EXPECT_EQ(c.status, CommPortLastStatus(4));
        EXPECT_EQ(EACCES, GLBL_CommPortLastError);
        EXPECT_TRUE(os.openHandles.empty()) << "the device was left open";
        EXPECT_EQ(COMM_ERR_NOT_OPEN, CommPortGetByte(4));
        os.failing.clear();
        // Paths that fail before the discard leave the queued byte on the device, so it is removed
        // before the open that has to work.
        os.rx.clear();
        EXPECT_EQ(0, CommPortOpen(4, 1024, 512));
        ASSERT_EQ(0, CommPortClose(4));
    }
}

TEST_F(SerialDriver, GetByteReturnsWaitingBytesMaskedAndNoDataAtOnceWhenNoneWait) {
    OpenPort();
    const uint32_t before = clock.Now();
    EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(2));
    // The fake clock moves when the driver waits, as the open's one second shows, so an unchanged
    // time means that an empty port is answered without waiting.
    EXPECT_EQ(before, clock.Now());
    os.Queue({0x41, 0xFF});
    EXPECT_EQ(2, CommPortRxCount(2));
    EXPECT_EQ(0x41, CommPortGetByte(2));
    // 0xFF was already waiting when the format changed, so the mask belongs to handing a byte out
    // and not to its arrival: 0xFF & 0x7F = 0x7F.
    ASSERT_EQ(0, CommPortSetFormat(2, 0, 0, 7));
    EXPECT_EQ(0x7F, CommPortGetByte(2)) << "seven data bits";
    EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(2));
    os.Queue({1});
    os.failing["Read"] = EIO;
    EXPECT_EQ(COMM_ERR_WIN32, CommPortGetByte(2));
    EXPECT_EQ(EIO, GLBL_CommPortLastError);
}

TEST_F(SerialDriver, ModemLineCommandsSetClearAndReadTheirOwnBit) {
    OpenPort();
    EXPECT_NE(0, CommPortDTR(2, 'S'));
    EXPECT_EQ(1, CommPortDTR(2, 'R'));
    EXPECT_NE(0, CommPortRTS(2, 'S'));
    EXPECT_EQ(2, CommPortRTS(2, 'R'));
    EXPECT_TRUE(os.dtr && os.rts);
    EXPECT_NE(0, CommPortDTR(2, 'C'));
    EXPECT_EQ(0, CommPortDTR(2, 'R'));
    // Clearing DTR must leave the RTS bit alone, so this still reads 2.
    EXPECT_EQ(2, CommPortRTS(2, 'R'));
    EXPECT_FALSE(os.dtr);
    EXPECT_EQ(COMM_ERR_BAD_ARG, CommPortDTR(2, 'Q'));
    EXPECT_EQ(COMM_ERR_BAD_ARG, CommPortRTS(2, 'Q'));
    os.failing["LineFunction"] = EIO;
    // For 'S' and 'C' non-zero means success and a device failure gives 0, while an unknown
    // command letter gives COMM_ERR_BAD_ARG. DTR was cleared above, so the 0 read next shows that
    // the failed set left no trace.
    EXPECT_EQ(0, CommPortDTR(2, 'S')) << "the call's failure is reported";
    EXPECT_EQ(0, CommPortDTR(2, 'R')) << "and the line is not recorded as set";
}

TEST_F(SerialDriver, BaudCodesAndPlainRatesAreApplied) {
    OpenPort();
    struct Case {
        int arg;
        uint32_t rate;
    };
    // Small arguments are codes, so 0 selects 110, 6 selects 19200 and 9 selects 115200. Larger
    // ones such as 4800 are taken as the rate itself.
    const Case cases[] = {{0, 110}, {6, 19200}, {9, 115200}, {4800, 4800}, {38400, 38400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(1, CommPortSetBaud(2, c.arg));
        EXPECT_EQ(c.rate, os.applied.baud);
    }
}

TEST_F(SerialDriver, ARateLinuxCannotRunIsRefusedWithoutTouchingTheLine) {
    OpenPort();
    EXPECT_EQ(COMM_ERR_WIN32, CommPortSetBaud(2, 12345));
    EXPECT_EQ(19200u, os.applied.baud);
    // The defaults refuse the rate too. The close and new open that follow show it, since a stored
    // 12345 would turn up in os.applied.
    EXPECT_EQ(COMM_ERR_WIN32, CommPortSetBaud(-1, 12345));
    ASSERT_EQ(0, CommPortClose(2));
    OpenPort();
    EXPECT_EQ(19200u, os.applied.baud) << "the default stays what it was";
}

TEST_F(SerialDriver, BaudChangeTheDeviceRefusesReportsFailure) {
    OpenPort();
    os.failing["SetLineSettings"] = EINVAL;
    // There are three outcomes on an open port: 1 when the rate is applied, 0 when the device
    // refuses it, and COMM_ERR_WIN32 when the rate is not a supported one.
    EXPECT_EQ(0, CommPortSetBaud(2, 9600));
}

TEST_F(SerialDriver, FormatTheDeviceRefusesIsReportedAndTheOldFormatStays) {
    OpenPort();
    os.failing["SetLineSettings"] = EINVAL;
    // After the index come parity, stop bits and data bits. In parity, 0 is none and 2 is even; in
    // stop bits, 0 is one, 1 is one and a half and 2 is two.
    EXPECT_EQ(COMM_ERR_WIN32, CommPortSetFormat(2, 2, 0, 7));
    EXPECT_EQ(EINVAL, GLBL_CommPortLastError);
    os.failing.clear();
    // A baud change sends the whole line settings again, so a refused format that the driver had
    // remembered would reach the device here.
    ASSERT_EQ(1, CommPortSetBaud(2, 9600));
    EXPECT_EQ(8, os.applied.dataBits) << "a later change carries the format the port really has";
    EXPECT_EQ(K_SERIAL_PARITY_NONE, os.applied.parity);
    os.Queue({0xFF});
    // The receive mask has to stay at eight bits as well; with the refused seven this byte would
    // come back as 0x7F.
    EXPECT_EQ(0xFF, CommPortGetByte(2));
    EXPECT_EQ(COMM_ERR_WIN32, CommPortSetFormat(2, 0, 1, 8)) << "one and a half stop bits";
    EXPECT_EQ(COMM_ERR_WIN32, CommPortSetFormat(-1, 0, 0, 9));
}

TEST_F(SerialDriver, FormatChangeBringsBackTheLinesTheCallerSet) {
    ASSERT_EQ(0, CommPortOpen(-1, 0, 0)); // settings hold both lines low
    OpenPort();
    ASSERT_EQ(1, CommPortDTR(2, 'S'));
    // Emptied so that the list checked below holds only the calls made by the format change.
    os.lineCalls.clear();
    ASSERT_EQ(0, CommPortSetFormat(2, 2, 2, 8));
    EXPECT_EQ(K_SERIAL_PARITY_EVEN, os.applied.parity);
    EXPECT_EQ(K_SERIAL_STOP_TWO, os.applied.stopBits);
    EXPECT_TRUE(os.dtr);
    EXPECT_FALSE(os.rts);
    // Applying the settings drops DTR to the default, so the driver raises it again. RTS was low
    // before and gets no call.
    EXPECT_EQ(std::vector<int>{K_SERIAL_SET_DTR}, os.lineCalls);
}

TEST_F(SerialDriver, BlockWritesCountTheWritesThatMovedNothing) {
    OpenPort();
    const unsigned char packet[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(12, CommPortWrite(2, packet, 12));
    os.writeMoves = 0;
    // A write that moves nothing is not an error: it returns 0 and adds one to
    // GLBL_ZeroWriteCount.
    EXPECT_EQ(0, CommPortWrite(2, packet, 12));
    EXPECT_EQ(0, CommPortWrite(2, packet, 12));
    EXPECT_EQ(2, GLBL_ZeroWriteCount);
    os.writeMoves = 5;
    // A partial write returns the bytes moved, here 5 of 12, and leaves the other 7 to the caller.
    // Any progress sets the zero-write count back to 0.
    EXPECT_EQ(5, CommPortWrite(2, packet, 12));
    EXPECT_EQ(0, GLBL_ZeroWriteCount);
    EXPECT_EQ(COMM_ERR_BAD_ARG, CommPortWrite(2, nullptr, 12));
    EXPECT_EQ(COMM_ERR_BAD_ARG, CommPortWrite(2, packet, 0));
    os.failing["Write"] = EIO;
    EXPECT_EQ(COMM_ERR_WIN32, CommPortWrite(2, packet, 12));
    EXPECT_EQ(COMM_ERR_WIN32, CommPortPutByte(2, 1));
    EXPECT_EQ(EIO, GLBL_CommPortLastError);
}

TEST_F(SerialDriver, WaitingBytesAreTakenInOneReadAndHandedOutInOrderWithWhatArrivesLater) {
    OpenPort();
    std::vector<uint8_t> burst(300);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = uint8_t(i);
    os.Queue(burst);
    // Reads made by the open must not count towards the two expected below.
    os.readCalls = 0;
    EXPECT_EQ(0, CommPortGetByte(2));
    os.Queue({0xA1, 0xA2}); // arrives while the first bytes are handed out
    // After one byte of 300, 299 wait in the driver and two more on the device. The lower bound
    // lets the count include the late bytes or leave them out.
    EXPECT_GE(CommPortRxCount(2), 299) << "bytes read ahead still wait";
    std::vector<uint8_t> got{0};
    // Byte 0 is valid data, so the loop ends only on a negative code, which is COMM_NO_DATA here.
    for (int b; (b = CommPortGetByte(2)) >= 0;)
        got.push_back(uint8_t(b));
    burst.insert(burst.end(), {0xA1, 0xA2});
    EXPECT_EQ(burst, got);
    // The first read takes the 300 bytes and the second the two that came later.
    EXPECT_EQ(2, os.readCalls) << "one read per burst, not one per byte";
    EXPECT_EQ(0, CommPortRxCount(2));
}

TEST_F(SerialDriver, BytesReadAheadGoWithAFlushOrAClose) {
    const struct {
        const char* what;
        void (*drop)();
    } cases[] = {
        {"flush", [] { CommPortFlushRx(2); }},
        {"close and open",
         [] {
             CommPortClose(2);
             CommPortOpen(2, 1024, 512);
         }},
    };
    OpenPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os.Queue({1, 2, 3, 4});
        // This one call moves all four bytes into the driver, so the three left are no longer on
        // the device and `drop` has to empty the driver's own store.
        ASSERT_EQ(1, CommPortGetByte(2));
        c.drop();
        EXPECT_EQ(0, CommPortRxCount(2));
        EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(2));
    }
}

TEST_F(SerialDriver, FlushDiscardsEverythingWaitingAndCountQueryFailureGivesZero) {
    OpenPort();
    // 1500 bytes are more than the 1024-byte receive queue, so a flush that stopped after one
    // queue's worth would leave some behind.
    os.Queue(std::vector<uint8_t>(1500, 0x55));
    EXPECT_EQ(1500, CommPortRxCount(2));
    EXPECT_EQ(0, CommPortFlushRx(2));
    EXPECT_EQ(0, CommPortRxCount(2));
    os.Queue({1, 2});
    os.failing["ClearErrors"] = EIO;
    // The count comes from the device's ClearErrors call. When that fails the answer is 0 and not
    // a negative code, so 0 does not prove that nothing waits.
    EXPECT_EQ(0, CommPortRxCount(2));
}

TEST_F(SerialDriver, LineErrorsAreMaskedClearedByTheQueryAndNotLostToReads) {
    OpenPort();
    os.lineErrors = K_SERIAL_ERR_RX_OVERFLOW | K_SERIAL_ERR_FRAME;
    EXPECT_EQ(COMM_NO_DATA, CommPortGetByte(2)); // a read sees (and clears) the device's errors
    // The driver keeps the errors that the read cleared on the device. The mask picks only the
    // overflow bit for the answer, yet the query also drops the frame error, as the next line
    // shows.
    EXPECT_EQ(int(K_SERIAL_ERR_RX_OVERFLOW), CommPortLineErrors(2, 1));
    EXPECT_EQ(0, CommPortLineErrors(2, 255)) << "the query cleared every bit";
    os.lineErrors = K_SERIAL_ERR_PARITY;
    EXPECT_EQ(int(K_SERIAL_ERR_PARITY), CommPortLineErrors(2, 255));
}

TEST(SerialDevicePath, MapsComIndexesToLinuxDevicesAndHonoursTheEnvironment) {
    // A map set in the environment of whoever runs the tests would change the default paths.
    unsetenv("KELVANE_SERIAL_PORTS");
    struct Case {
        int idx;
        const char* path;
    };
    // Indexes 0 to 15 are ttyS, 16 to 47 ttyUSB and 48 to 63 ttyACM, each counted from 0 within
    // its range: 47 - 16 = 31. Outside 0 to 63 the path is empty.
    const Case defaults[] = {{0, "/dev/ttyS0"},
                             {15, "/dev/ttyS15"},
                             {16, "/dev/ttyUSB0"},
                             {47, "/dev/ttyUSB31"},
                             {48, "/dev/ttyACM0"},
                             {63, "/dev/ttyACM15"},
                             {64, ""},
                             {255, ""},
                             {-1, ""}};
    for (const Case& c : defaults)
        EXPECT_EQ(c.path, SerialDevicePath(c.idx)) << c.idx;

    // COM numbers are one higher than the index, so COM3 is index 2 and com100 is index 99. Letter
    // case and spaces do not matter, and an entry without "=" is skipped.
    setenv("KELVANE_SERIAL_PORTS", "COM3=/dev/pts/7; com100 = /dev/ttyX9 ;bad;COM5=", 1);
    EXPECT_EQ("/dev/pts/7", SerialDevicePath(2));
    EXPECT_EQ("/dev/ttyX9", SerialDevicePath(99));
    EXPECT_EQ("/dev/ttyS4", SerialDevicePath(4)) << "an empty entry keeps the default";
    EXPECT_EQ("/dev/ttyS0", SerialDevicePath(0));
    unsetenv("KELVANE_SERIAL_PORTS");
}

TEST(SerialBaud, LinuxRatesAreKnownOthersAreNot) {
    EXPECT_TRUE(SerialBaudSupported(19200));
    EXPECT_TRUE(SerialBaudSupported(110));
    EXPECT_TRUE(SerialBaudSupported(115200));
    // 12345 has no termios speed constant, and 0 is refused as a rate although CommPortSetBaud
    // takes it as the code for 110.
    EXPECT_FALSE(SerialBaudSupported(12345));
    EXPECT_FALSE(SerialBaudSupported(0));
}

} // namespace
