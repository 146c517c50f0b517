// Byte-level access to up to 256 serial ports by index (0 = COM1 .. 255 = COM256). Index -1, where an
// operation allows it, changes the driver's defaults instead of a port. Every call is synchronous.
#pragma once

#include "platform/CSRC_SerialPort.h"

#include <cstdint>
#include <vector>

constexpr int COMM_ERR_BAD_PORT = -1;
constexpr int COMM_STAT_OPENED = -2;
constexpr int COMM_ERR_NOT_OPEN = -3;
constexpr int COMM_ERR_ALREADY_OPEN = -13;
constexpr int COMM_STAT_CLOSED = -14;
constexpr int COMM_NO_DATA = -100;
constexpr int COMM_ERR_BAD_ARG = -101;
constexpr int COMM_ERR_WIN32 =
    -103; // an operating-system call failed; its errno is in GLBL_CommPortLastError
constexpr int COMM_ERR_SETUPCOMM = -105;
constexpr int COMM_ERR_CLOSE = -106;
constexpr int COMM_STAT_NEVER_OPENED = -32767;

constexpr int K_COMM_READ_AHEAD = 1024; // bytes one read takes from the device at most
constexpr int K_COMM_DEFAULTS = -1;     // the index that sets the driver defaults

struct COMM_PORT_REC {
    int handle = -1;        // -1 = closed
    unsigned lineState = 0; // bit 0 DTR asserted, bit 1 RTS asserted
    int pushedBack = 0;     // returned by the next read when non-zero
    SERIAL_LINE_SETTINGS dcb;
    SERIAL_TIMEOUTS savedTimeouts; // as found at open, restored at close
    int index = 0;
    int dataMask = 0xFF;        // (1 << data bits) - 1, applied to every byte read
    uint32_t pendingErrors = 0; // line errors seen by reads since the last CommPortLineErrors
    // What one read took from the device: handed out byte by byte and counted as waiting, so a receive
    // loop costs one system call per burst rather than several per byte.
    std::vector<uint8_t> readAhead;
    size_t readAheadPos = 0;
    uint32_t deviceBacklog = 0; // bytes the device still held after that read
};

extern int GLBL_CommPortIdx;       // the link's open port, -32767 = none
extern int GLBL_DemoMode;          // 1 when the simulated controller answers instead of hardware
extern int GLBL_ZeroWriteCount;    // consecutive block writes that moved no byte
extern int GLBL_CommPortLastError; // errno of the last failed operating-system call
extern COMM_PORT_REC* GLBL_CommPortTable;

// Builds the port table on first use; 0 for an index 0..255, else -1.
int CommPortCheckIdx(int idx);
// The port's last status: -32767 never opened, -2 opened, -14 closed, -3 closed when not open, or the
// error of the last open; -1 for a bad index.
int CommPortLastStatus(int idx);

int CommPortOpen(int idx, int rxQueueSize, int txQueueSize);
int CommPortClose(int idx);
// Closes every open port; the count closed.
int CommPortCloseAll();
// Back to the state at program start. Ports still open are forgotten, not closed: close them first.
void SerialDriverResetState();
int CommPortSetBaud(int idx, int baudCodeOrRate);
int CommPortSetFormat(int idx, int parity, int stopBitsCode, int dataBits);
int CommPortPutByte(int idx, int byte);
int CommPortWrite(int idx, const unsigned char* buffer, int length);
// The next received byte (bytes the driver read ahead come first), or -100 when none waits.
int CommPortGetByte(int idx);
int CommPortDTR(int idx, int command);
int CommPortRTS(int idx, int command);
int CommPortFlushRx(int idx);
// Bytes waiting: those the driver has read ahead and not yet handed out, and those the device held at
// that read; once they are handed out, the device is asked again.
int CommPortRxCount(int idx);
int CommPortLineErrors(int idx, int mask);
