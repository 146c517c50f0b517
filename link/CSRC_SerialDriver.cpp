/*
 * Opens, configures, reads and writes serial ports through the object that GetSerialPortOs
 * returns. Settings made for K_COMM_DEFAULTS wait in one shared block until CommPortOpen applies
 * them; from then on an open port has its own record of settings, line state and received bytes.
 * Input passes through a read-ahead buffer, and line errors noticed on the way are collected until
 * CommPortLineErrors fetches them. The first index check builds the port table, so it has to come
 * before other use of the records.
 */
#include "link/CSRC_SerialDriver.h"

#include "platform/CSRC_SysClock.h"

#include <algorithm>
#include <array>
#include <cerrno>

int GLBL_CommPortIdx = -32767;
int GLBL_DemoMode = 0;
// Counts writes in a row that took no byte, over all ports together; a write that takes something
// sets it back to 0.
int GLBL_ZeroWriteCount = 0;
int GLBL_CommPortLastError = 0;
COMM_PORT_REC* GLBL_CommPortTable = nullptr;

namespace {

struct DRIVER_DEFAULTS {
    uint32_t baud = 19200;
    int parity = K_SERIAL_PARITY_NONE;
    int stopBits = K_SERIAL_STOP_ONE;
    int dataBits = 8;
    int dtrEnable = 0;
    int rtsEnable = 0;
    int resetDeviceAtOpen = 0;
};

DRIVER_DEFAULTS gDefaults;
std::array<COMM_PORT_REC, K_COMM_PORT_COUNT> gPorts;
std::array<int, K_COMM_PORT_COUNT> gLastStatus;
bool gBuilt = false;

constexpr std::array<uint32_t, 10> K_BAUD_CODES{110,  300,   1200,  2400,  4800,
                                                9600, 19200, 38400, 57600, 115200};

// Numbers 0 to 9 are codes and larger ones are rates, so 6 and 19200 both give 19200. A negative
// number gives 0 and is left to the caller's SerialBaudSupported test.
uint32_t BaudFromCode(int code) {
    if (code >= 0 && code <= 9) return K_BAUD_CODES[size_t(code)];
    return code < 0 ? 0u : uint32_t(code);
}

bool FormatSupported(int parity, int stopBitsCode, int dataBits) {
    return parity >= K_SERIAL_PARITY_NONE && parity <= K_SERIAL_PARITY_SPACE &&
           (stopBitsCode == K_SERIAL_STOP_ONE || stopBitsCode == K_SERIAL_STOP_TWO) && dataBits >= 5 &&
           dataBits <= 8;
}

int OsFailure() {
    GLBL_CommPortLastError = GetSerialPortOs()->LastError();
    return COMM_ERR_WIN32;
}

// A failed open must not leave the device open: it would stay locked against every later open.
int AbandonOpen(int idx, int handle, int result, bool storeStatus) {
    // Read before Close, which could replace the error that explains the failure.
    const int err = GetSerialPortOs()->LastError();
    GetSerialPortOs()->Close(handle);
    GLBL_CommPortLastError = err;
    if (storeStatus) gLastStatus[size_t(idx)] = result;
    return result;
}

// 0 when idx names an open port, else the status code to return.
int CheckOpenPort(int idx) {
    if (CommPortCheckIdx(idx) != 0) return COMM_ERR_BAD_PORT;
    if (gPorts[size_t(idx)].handle < 0) return COMM_ERR_NOT_OPEN;
    return 0;
}

size_t ReadAheadLeft(const COMM_PORT_REC& port) {
    return port.readAhead.size() - port.readAheadPos;
}

// Buffer, position and backlog are reset together: a position left beyond the emptied buffer would
// make the unsigned subtraction in ReadAheadLeft wrap to a huge number.
void DropReadAhead(COMM_PORT_REC& port) {
    port.readAhead.clear();
    port.readAheadPos = 0;
    port.deviceBacklog = 0;
}

// S sets the line, C clears it, and R returns the remembered state without asking the device. R
// gives the bit itself, so 1 for DTR and 2 for RTS when set. A refused S or C returns 0 and leaves
// the remembered state alone, with the reason in GLBL_CommPortLastError.
int ModemLineCommand(int idx, int command, unsigned bit, int setFn, int clearFn) {
    if (const int r = CheckOpenPort(idx)) return r;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    switch (command) {
        case 'S':
        case 'C': {
            const bool set = command == 'S';
            if (!GetSerialPortOs()->LineFunction(port.handle, set ? setFn : clearFn)) {
                OsFailure();
                return 0;
            }
            port.lineState = set ? (port.lineState | bit) : (port.lineState & ~bit);
            return 1;
        }
        case 'R':
            return int(port.lineState & bit);
        default:
            return COMM_ERR_BAD_ARG;
    }
}

} // namespace

int CommPortCheckIdx(int idx) {
    // The build happens whatever idx is; the K_COMM_DEFAULTS branches call this function with 0
    // just for that.
    if (!gBuilt) {
        for (size_t i = 0; i < gPorts.size(); ++i) {
            gPorts[i] = COMM_PORT_REC{};
            gPorts[i].index = int(i);
        }
        gLastStatus.fill(COMM_STAT_NEVER_OPENED);
        GLBL_CommPortTable = gPorts.data();
        gBuilt = true;
    }
    return idx >= 0 && idx < K_COMM_PORT_COUNT ? 0 : COMM_ERR_BAD_PORT;
}

int CommPortLastStatus(int idx) {
    if (CommPortCheckIdx(idx) != 0) return COMM_ERR_BAD_PORT;
    return gLastStatus[size_t(idx)];
}

int CommPortOpen(int idx, int rxQueueSize, int txQueueSize) {
    // Nothing is opened here: bit 0 of the two queue sizes gives the DTR and RTS state for later
    // opens, so 1 and 0 mean DTR on and RTS off. The last status of every port is reset as well.
    if (idx == K_COMM_DEFAULTS) {
        CommPortCheckIdx(0);
        gDefaults.dtrEnable = rxQueueSize & 1;
        gDefaults.rtsEnable = txQueueSize & 1;
        gLastStatus.fill(COMM_STAT_NEVER_OPENED);
        return 0;
    }
    if (CommPortCheckIdx(idx) != 0) return COMM_ERR_BAD_PORT;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    if (port.handle >= 0) {
        gLastStatus[size_t(idx)] = COMM_ERR_ALREADY_OPEN;
        return COMM_ERR_ALREADY_OPEN;
    }
    SerialPortOs* os = GetSerialPortOs();
    const int handle = os->Open(idx, gDefaults.dtrEnable == 1, gDefaults.rtsEnable == 1);
    // The controller needs its time after the lines change; the wait is part of every open.
    SysSleepMs(1000);
    if (handle < 0) {
        gLastStatus[size_t(idx)] = OsFailure();
        return COMM_ERR_WIN32;
    }

    // Kept so that CommPortClose can give the device its earlier timeouts back.
    SERIAL_TIMEOUTS saved;
    if (!os->GetTimeouts(handle, &saved)) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);
    SERIAL_LINE_SETTINGS dcb;
    if (!os->GetLineSettings(handle, &dcb)) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);
    dcb.baud = gDefaults.baud;
    dcb.parity = gDefaults.parity;
    dcb.stopBits = gDefaults.stopBits;
    dcb.dataBits = gDefaults.dataBits;
    dcb.binary = true;
    dcb.outxCtsFlow = false;
    dcb.outxDsrFlow = false;
    dcb.dsrSensitivity = false;
    dcb.txContinueOnXoff = true;
    dcb.outX = false;
    dcb.inX = false;
    dcb.nullStrip = false;
    dcb.abortOnError = false;
    dcb.dtrControl = gDefaults.dtrEnable == 1 ? K_SERIAL_LINE_ENABLE : K_SERIAL_LINE_DISABLE;
    dcb.rtsControl = gDefaults.rtsEnable == 1 ? K_SERIAL_LINE_ENABLE : K_SERIAL_LINE_DISABLE;
    dcb.xonChar = 0x11;
    dcb.xoffChar = 0x13;
    // A quarter of the receive queue, capped at 128: 400 gives 100, 512 gives 128 and 1024 stays
    // at 128. A negative size gives 0.
    const int limit = rxQueueSize > 512 ? 128 : rxQueueSize / 4;
    dcb.xonLimit = uint16_t(limit < 0 ? 0 : limit);
    dcb.xoffLimit = dcb.xonLimit;
    if (!os->SetLineSettings(handle, dcb)) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);

    if (!os->SetQueueSizes(handle, rxQueueSize, txQueueSize))
        return AbandonOpen(idx, handle, COMM_ERR_SETUPCOMM, false);
    if (gDefaults.resetDeviceAtOpen == 1 && !os->LineFunction(handle, K_SERIAL_RESET_DEVICE))
        return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);

    os->ClearErrors(handle, nullptr, nullptr);
    SERIAL_TIMEOUTS timeouts;
    timeouts.readInterval = 2;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 40;
    timeouts.writeTotalMultiplier = 0;
    timeouts.writeTotalConstant = 40;
    if (!os->SetTimeouts(handle, timeouts)) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);

    // Whatever the device had queued before the open belongs to nobody.
    uint32_t waiting = 0;
    if (!os->ClearErrors(handle, nullptr, &waiting)) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);
    if (waiting > 0) {
        std::array<uint8_t, 128> discard{};
        const int n = waiting > discard.size() ? int(discard.size()) : int(waiting);
        if (os->Read(handle, discard.data(), n) < 0) return AbandonOpen(idx, handle, COMM_ERR_WIN32, true);
    }

    // The record is filled only after the steps above have succeeded. Until here the handle stays
    // negative, so after a failure the other functions still report the port as not open.
    port.handle = handle;
    port.index = idx;
    port.dcb = dcb;
    port.savedTimeouts = saved;
    port.dataMask = (1 << dcb.dataBits) - 1;
    port.pushedBack = 0;
    port.pendingErrors = 0;
    DropReadAhead(port);
    // CommPortGetByte takes at most this many bytes at once, so its resize needs no new memory.
    port.readAhead.reserve(K_COMM_READ_AHEAD);
    port.lineState = (gDefaults.dtrEnable == 1 ? 1u : 0u) | (gDefaults.rtsEnable == 1 ? 2u : 0u);
    gLastStatus[size_t(idx)] = COMM_STAT_OPENED;
    return 0;
}

int CommPortClose(int idx) {
    if (CommPortCheckIdx(idx) != 0) return COMM_ERR_BAD_PORT;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    if (port.handle < 0) {
        gLastStatus[size_t(idx)] = COMM_ERR_NOT_OPEN;
        return COMM_ERR_NOT_OPEN;
    }
    SerialPortOs* os = GetSerialPortOs();
    os->SetTimeouts(port.handle, port.savedTimeouts);
    os->ClearErrors(port.handle, nullptr, nullptr);
    const int handle = port.handle;
    // Cleared before the result of Close is known: even when the close fails, the port counts as
    // closed and CommPortOpen will try it again.
    port.handle = -1;
    port.pushedBack = 0;
    port.pendingErrors = 0;
    DropReadAhead(port);
    if (!os->Close(handle)) {
        gLastStatus[size_t(idx)] = COMM_ERR_CLOSE;
        GLBL_CommPortLastError = os->LastError();
        return COMM_ERR_CLOSE;
    }
    gLastStatus[size_t(idx)] = COMM_STAT_CLOSED;
    return 0;
}

int CommPortCloseAll() {
    int closed = 0;
    // gBuilt is tested first because the handles mean nothing before the table is built. A port
    // whose close fails is not counted.
    for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
        if (gBuilt && gPorts[size_t(idx)].handle >= 0 && CommPortClose(idx) == 0) ++closed;
    return closed;
}

void SerialDriverResetState() {
    // No operating-system call here: the serial layer that opened a port left over may be gone, and its
    // handle number may now belong to someone else.
    gDefaults = DRIVER_DEFAULTS{};
    gPorts = {};
    gLastStatus = {};
    gBuilt = false;
    GLBL_CommPortTable = nullptr;
    GLBL_CommPortIdx = -32767;
    GLBL_DemoMode = 0;
    GLBL_ZeroWriteCount = 0;
    GLBL_CommPortLastError = 0;
}

// Success is 0 for the defaults but 1 for an open port, where 0 means that the operating system
// refused the rate.
int CommPortSetBaud(int idx, int baudCodeOrRate) {
    const uint32_t rate = BaudFromCode(baudCodeOrRate);
    if (idx == K_COMM_DEFAULTS) {
        CommPortCheckIdx(0);
        if (!SerialBaudSupported(rate)) {
            GLBL_CommPortLastError = EINVAL;
            return COMM_ERR_WIN32;
        }
        gDefaults.baud = rate;
        return 0;
    }
    if (const int r = CheckOpenPort(idx)) return r;
    if (!SerialBaudSupported(rate)) {
        GLBL_CommPortLastError = EINVAL;
        return COMM_ERR_WIN32;
    }
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    // The change is made on a copy, and the record takes it over only once the device has accepted
    // it, so the two stay in step.
    SERIAL_LINE_SETTINGS dcb = port.dcb;
    dcb.baud = rate;
    if (!GetSerialPortOs()->SetLineSettings(port.handle, dcb)) {
        OsFailure();
        return 0;
    }
    port.dcb = dcb;
    return 1;
}

int CommPortSetFormat(int idx, int parity, int stopBitsCode, int dataBits) {
    if (idx == K_COMM_DEFAULTS) {
        CommPortCheckIdx(0);
        if (!FormatSupported(parity, stopBitsCode, dataBits)) {
            GLBL_CommPortLastError = EINVAL;
            return COMM_ERR_WIN32;
        }
        gDefaults.parity = parity;
        gDefaults.stopBits = stopBitsCode;
        gDefaults.dataBits = dataBits;
        return 0;
    }
    if (const int r = CheckOpenPort(idx)) return r;
    if (!FormatSupported(parity, stopBitsCode, dataBits)) {
        GLBL_CommPortLastError = EINVAL;
        return COMM_ERR_WIN32;
    }
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    SERIAL_LINE_SETTINGS dcb = port.dcb;
    dcb.parity = parity;
    dcb.stopBits = stopBitsCode;
    dcb.dataBits = dataBits;
    SerialPortOs* os = GetSerialPortOs();
    if (!os->SetLineSettings(port.handle, dcb)) return OsFailure();
    port.dcb = dcb;
    // The mask is applied when a byte is handed out, so bytes already in the read-ahead buffer get
    // the new width too.
    port.dataMask = (1 << dataBits) - 1;
    // Applying the settings drives the lines from the block; what the caller set by hand comes back.
    if (port.lineState & 1u) os->LineFunction(port.handle, K_SERIAL_SET_DTR);
    if (port.lineState & 2u) os->LineFunction(port.handle, K_SERIAL_SET_RTS);
    return 0;
}

// A write that takes no byte also returns 0 here; only GLBL_ZeroWriteCount tells the two apart.
int CommPortPutByte(int idx, int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    const int r = CommPortWrite(idx, &b, 1);
    return r < 0 ? r : 0;
}

int CommPortWrite(int idx, const unsigned char* buffer, int length) {
    if (const int r = CheckOpenPort(idx)) return r;
    if (!buffer || length <= 0) return COMM_ERR_BAD_ARG;
    // The count may be lower than the length asked for; sending the rest is up to the caller.
    const int written = GetSerialPortOs()->Write(gPorts[size_t(idx)].handle, buffer, length);
    if (written < 0) return OsFailure();
    if (written == 0)
        ++GLBL_ZeroWriteCount;
    else
        GLBL_ZeroWriteCount = 0;
    return written;
}

// Takes the held-back byte first, then the read-ahead buffer, and asks the device only when both
// are empty. That keeps the order of the bytes and saves system calls for each single byte.
int CommPortGetByte(int idx) {
    if (const int r = CheckOpenPort(idx)) return r;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    // 0 means that nothing is held back, so a zero byte cannot be kept here.
    if (port.pushedBack != 0) {
        const int b = port.pushedBack;
        port.pushedBack = 0;
        return b;
    }
    if (ReadAheadLeft(port) == 0) {
        // Everything waiting in one read: it cannot wait for more than is there.
        DropReadAhead(port);
        SerialPortOs* os = GetSerialPortOs();
        uint32_t errors = 0, waiting = 0;
        if (!os->ClearErrors(port.handle, &errors, &waiting)) return OsFailure();
        // Fetching the errors clears them in the device, so they are collected here for
        // CommPortLineErrors.
        port.pendingErrors |= errors;
        if (waiting == 0) return COMM_NO_DATA;
        const uint32_t take = std::min<uint32_t>(waiting, K_COMM_READ_AHEAD);
        port.readAhead.resize(take);
        const int n = os->Read(port.handle, port.readAhead.data(), int(take));
        if (n < 0) {
            DropReadAhead(port);
            return OsFailure();
        }
        port.readAhead.resize(size_t(n));
        // What the device still holds after this read, which CommPortRxCount adds to its sum: with
        // 10 waiting and 6 read, 4 remain.
        port.deviceBacklog = waiting - uint32_t(n);
        if (n == 0) return COMM_NO_DATA;
    }
    return port.readAhead[port.readAheadPos++] & port.dataMask;
}

int CommPortDTR(int idx, int command) {
    return ModemLineCommand(idx, command, 1u, K_SERIAL_SET_DTR, K_SERIAL_CLEAR_DTR);
}

int CommPortRTS(int idx, int command) {
    return ModemLineCommand(idx, command, 2u, K_SERIAL_SET_RTS, K_SERIAL_CLEAR_RTS);
}

int CommPortFlushRx(int idx) {
    if (const int r = CheckOpenPort(idx)) return r;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    port.pushedBack = 0;
    DropReadAhead(port);
    SerialPortOs* os = GetSerialPortOs();
    std::array<uint8_t, 256> discard{};
    // Each pass reads at most 256 bytes, so 600 waiting take passes of 256, 256 and 88. A failed
    // call or a read that yields nothing ends the loop instead of repeating it, and the result is
    // still 0.
    for (;;) {
        uint32_t errors = 0, waiting = 0;
        if (!os->ClearErrors(port.handle, &errors, &waiting)) break;
        port.pendingErrors |= errors;
        if (waiting == 0) break;
        const int n = waiting > discard.size() ? int(discard.size()) : int(waiting);
        if (os->Read(port.handle, discard.data(), n) <= 0) break;
    }
    return 0;
}

int CommPortRxCount(int idx) {
    if (const int r = CheckOpenPort(idx)) return r;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    if (const size_t left = ReadAheadLeft(port); left > 0) {
        // Bytes that arrived after the last device read are not in this sum: 3 left and a backlog
        // of 5 give 8. It is 64 bits wide so that the cap below sees the true value.
        const uint64_t all = uint64_t(left) + port.deviceBacklog;
        return all > 0x7FFFFFFFu ? 0x7FFFFFFF : int(all);
    }
    uint32_t errors = 0, waiting = 0;
    if (!GetSerialPortOs()->ClearErrors(port.handle, &errors, &waiting)) {
        OsFailure();
        return 0;
    }
    port.pendingErrors |= errors;
    return waiting > 0x7FFFFFFFu ? 0x7FFFFFFF : int(waiting);
}

int CommPortLineErrors(int idx, int mask) {
    if (const int r = CheckOpenPort(idx)) return r;
    COMM_PORT_REC& port = gPorts[size_t(idx)];
    uint32_t errors = 0;
    if (!GetSerialPortOs()->ClearErrors(port.handle, &errors, nullptr)) OsFailure();
    const uint32_t all = port.pendingErrors | errors;
    // The whole collection is dropped, not just the masked bits: an error outside mask is gone
    // after this call.
    port.pendingErrors = 0;
    return int(all & uint32_t(mask));
}
