// The operating-system side of the serial driver: a serial device opened exclusively, its line settings,
// modem lines, queue counts, line errors and the read and write time-outs the driver expects. The driver
// calls it only through SerialPortOs, so tests can put a fake behind it.
#pragma once

#include <cstdint>
#include <string>

// Serial ports by index: 0 is COM1, 255 is COM256.
constexpr int K_COMM_PORT_COUNT = 256;

// Read and write time-outs in milliseconds, with the meaning the driver relies on: a read waits at most
// readTotalMultiplier * n + readTotalConstant for n bytes and ends early when readInterval passes between
// two bytes; a write of n bytes waits at most writeTotalMultiplier * n + writeTotalConstant. A total of 0
// means no total limit.
struct SERIAL_TIMEOUTS {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
};

constexpr int K_SERIAL_PARITY_NONE = 0;
constexpr int K_SERIAL_PARITY_ODD = 1;
constexpr int K_SERIAL_PARITY_EVEN = 2;
constexpr int K_SERIAL_PARITY_MARK = 3;
constexpr int K_SERIAL_PARITY_SPACE = 4;
constexpr int K_SERIAL_STOP_ONE = 0;
constexpr int K_SERIAL_STOP_ONE_HALF = 1;
constexpr int K_SERIAL_STOP_TWO = 2;
constexpr int K_SERIAL_LINE_DISABLE = 0; // DTR or RTS held low while the settings apply
constexpr int K_SERIAL_LINE_ENABLE = 1;  // DTR or RTS raised while the settings apply

// The device-control block of one port.
struct SERIAL_LINE_SETTINGS {
    uint32_t baud = 19200;
    int parity = K_SERIAL_PARITY_NONE;
    int stopBits = K_SERIAL_STOP_ONE;
    int dataBits = 8;
    bool binary = true;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = true;
    bool outX = false;
    bool inX = false;
    bool nullStrip = false;
    bool abortOnError = false;
    int dtrControl = K_SERIAL_LINE_DISABLE;
    int rtsControl = K_SERIAL_LINE_DISABLE;
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    uint16_t xonLimit = 128;
    uint16_t xoffLimit = 128;
};

// Modem-line functions for SerialPortOs::LineFunction.
constexpr int K_SERIAL_SET_DTR = 1;
constexpr int K_SERIAL_CLEAR_DTR = 2;
constexpr int K_SERIAL_SET_RTS = 3;
constexpr int K_SERIAL_CLEAR_RTS = 4;
constexpr int K_SERIAL_RESET_DEVICE = 5;

// Line-error bits as the driver reports them.
constexpr uint32_t K_SERIAL_ERR_RX_OVERFLOW = 1;
constexpr uint32_t K_SERIAL_ERR_OVERRUN = 2;
constexpr uint32_t K_SERIAL_ERR_PARITY = 4;
constexpr uint32_t K_SERIAL_ERR_FRAME = 8;
constexpr uint32_t K_SERIAL_ERR_BREAK = 16;

// Every call returns false (or -1) on failure and leaves an errno value for LastError() of the calling
// thread. The calls may come from several threads at once.
class SerialPortOs {
public:
    virtual ~SerialPortOs() = default;
    // Opens the device of port index `portIdx` (0 = COM1) for exclusive use and puts DTR and RTS into the
    // given states at once; a handle >= 0, or -1 (EBUSY when another program holds the port).
    virtual int Open(int portIdx, bool dtr, bool rts) = 0;
    virtual bool Close(int handle) = 0;
    virtual bool GetTimeouts(int handle, SERIAL_TIMEOUTS* out) = 0;
    virtual bool SetTimeouts(int handle, const SERIAL_TIMEOUTS& timeouts) = 0;
    virtual bool GetLineSettings(int handle, SERIAL_LINE_SETTINGS* out) = 0;
    virtual bool SetLineSettings(int handle, const SERIAL_LINE_SETTINGS& settings) = 0;
    virtual bool SetQueueSizes(int handle, int rxSize, int txSize) = 0;
    virtual bool LineFunction(int handle, int function) = 0;
    // Pending line errors (K_SERIAL_ERR_* bits, cleared by the query) and the bytes waiting to be read.
    virtual bool ClearErrors(int handle, uint32_t* errors, uint32_t* rxCount) = 0;
    // Bytes read or written within the port's time-outs (0 when none moved), or -1.
    virtual int Read(int handle, uint8_t* buffer, int length) = 0;
    virtual int Write(int handle, const uint8_t* buffer, int length) = 0;
    virtual int LastError() const = 0;
};

// The layer in force: the termios one unless a test installed another. Returns the one replaced;
// nullptr restores the termios layer.
SerialPortOs* GetSerialPortOs();
SerialPortOs* SetSerialPortOs(SerialPortOs* os);

// Device path of port index `portIdx` (0 = COM1): the entries of KELVANE_SERIAL_PORTS
// ("COM3=/dev/pts/7;COM5=/dev/ttyUSB2") first, then COM1-16 = /dev/ttyS0-15, COM17-48 = /dev/ttyUSB0-31,
// COM49-64 = /dev/ttyACM0-15. Empty when the index has no device.
std::string SerialDevicePath(int portIdx);

// True when Linux can run a line at `baud` bits per second.
bool SerialBaudSupported(uint32_t baud);
