/*
 * Drives numbered serial ports through Linux termios behind the SerialPortOs interface, with the
 * total and inter-byte time-outs that Windows serial code expects. A port index becomes a device
 * path, Open turns that path into a file descriptor, and the descriptor is the handle for the
 * other calls. One map, guarded by a mutex, holds each open port's time-outs, line settings and
 * error counters. Reads and writes copy the time-outs under the lock and then wait in poll()
 * without it. A failure returns -1 or false and leaves its errno value in a per-thread variable
 * that LastError reads.
 */
#include "platform/CSRC_SerialPort.h"

#include "platform/CSRC_TextTrim.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudCode {
    uint32_t rate;
    speed_t code;
};

// termios names speeds by B constants, not by number, so both lookups search this table and the
// order of rows does not matter. The array size must equal the number of rows: a spare one would
// be zero-filled, pairing rate 0 with B0, the hang-up speed, and rate 0 would then pass as
// supported.
constexpr std::array<BaudCode, 30> K_BAUD_CODES{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// Leaves *code untouched when the rate is not in the table.
bool BaudToCode(uint32_t rate, speed_t* code) {
    for (const auto& b : K_BAUD_CODES) {
        if (b.rate == rate) {
            *code = b.code;
            return true;
        }
    }
    return false;
}

uint32_t CodeToBaud(speed_t code) {
    for (const auto& b : K_BAUD_CODES)
        if (b.code == code) return b.rate;
    // 0 marks a line running at a speed outside the table.
    return 0;
}

// The steady clock does not jump when the system time is set, so elapsed times taken from it stay
// right.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for `events` on fd for at most timeoutMs (negative = no limit); true when ready.
bool WaitReady(int fd, short events, int64_t timeoutMs) {
    for (;;) {
        pollfd p{fd, events, 0};
        // poll() takes an int, so longer waits are cut to 1 << 30 ms, about 12 days, instead of
        // overflowing.
        const int t = timeoutMs < 0 ? -1 : int(std::min<int64_t>(timeoutMs, 1 << 30));
        const int r = poll(&p, 1, t);
        if (r > 0) return true;
        if (r == 0) return false;
        // A signal only interrupts the wait, so poll starts again; other errors count as not
        // ready.
        if (errno != EINTR) return false;
    }
}

// The error of the last failed call of this thread: a thread reads the error of its own call, as with
// errno, also while another thread's calls fail.
thread_local int tLastError = 0;

// A pseudo-terminal or a virtual port has no modem lines: asking it to set one is not a failure.
bool NoModemLines(int err) {
    return err == ENOTTY || err == EINVAL;
}

// Methods that look up ports_ refuse a handle that Open did not return or that Close has already
// removed, with EBADF.
class TermiosSerialPort final : public SerialPortOs {
public:
    int Open(int portIdx, bool dtr, bool rts) override {
        const std::string path = SerialDevicePath(portIdx);
        if (path.empty()) return Fail(ENOENT);
        // O_NOCTTY keeps the device from becoming the program's controlling terminal, O_NONBLOCK
        // keeps open from waiting for a carrier and later reads and writes from blocking, and
        // O_CLOEXEC keeps child programs from inheriting the port.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Fail(errno);
        // flock refuses a second open even for root, whom TIOCEXCL lets through.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // A port locked elsewhere reports EBUSY, the same error open gives for a port in
            // exclusive mode. The value is taken before close, which may change errno.
            const int err = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            return Fail(err);
        }
        // flock binds only programs that also use it; exclusive mode turns away ordinary opens
        // from those that don't.
        if (ioctl(fd, TIOCEXCL) != 0) {
            const int err = errno;
            ::close(fd);
            return Fail(err);
        }
        // Linux raises DTR and RTS on open; the controller must see the lines the caller asked for.
        if (!SetModemLine(fd, TIOCM_DTR, dtr) || !SetModemLine(fd, TIOCM_RTS, rts)) {
            const int err = tLastError;
            ioctl(fd, TIOCNXCL);
            ::close(fd);
            return Fail(err);
        }
        PortState state;
        struct serial_icounter_struct ic {};
        // The driver's counters may already be above zero, so their present values become the
        // baseline and ClearErrors reports only what happens after the open.
        if (ioctl(fd, TIOCGICOUNT, &ic) == 0) state.counts = ic;
        const std::lock_guard<std::mutex> lock(mutex_);
        ports_[fd] = state;
        return fd;
    }

    bool Close(int handle) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            auto it = ports_.find(handle);
            if (it == ports_.end()) return FailB(EBADF);
            // The entry goes before the descriptor is closed: once closed, its number can be given
            // to a new Open on another thread, and a later erase would remove that port's state.
            ports_.erase(it);
        }
        ioctl(handle, TIOCNXCL);
        if (::close(handle) != 0) return FailB(errno);
        return true;
    }

    bool GetTimeouts(int handle, SERIAL_TIMEOUTS* out) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s || !out) return FailB(EBADF);
        *out = s->timeouts;
        return true;
    }

    bool SetTimeouts(int handle, const SERIAL_TIMEOUTS& timeouts) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s) return FailB(EBADF);
        s->timeouts = timeouts;
        return true;
    }

    bool GetLineSettings(int handle, SERIAL_LINE_SETTINGS* out) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s || !out) return FailB(EBADF);
        termios t{};
        if (tcgetattr(handle, &t) != 0) return FailB(errno);
        // Starts from the last stored settings, since termios has no place for some fields, such
        // as the DTR and RTS control modes; what the line does hold is then overwritten with its
        // live state.
        SERIAL_LINE_SETTINGS r = s->settings;
        r.baud = CodeToBaud(cfgetospeed(&t));
        switch (t.c_cflag & CSIZE) {
            case CS5:
                r.dataBits = 5;
                break;
            case CS6:
                r.dataBits = 6;
                break;
            case CS7:
                r.dataBits = 7;
                break;
            default:
                r.dataBits = 8;
                break;
        }
        // With CMSPAR the parity bit is constant, and PARODD then picks mark (1) over space (0)
        // instead of odd over even.
        if (!(t.c_cflag & PARENB))
            r.parity = K_SERIAL_PARITY_NONE;
        else if (t.c_cflag & CMSPAR)
            r.parity = (t.c_cflag & PARODD) ? K_SERIAL_PARITY_MARK : K_SERIAL_PARITY_SPACE;
        else
            r.parity = (t.c_cflag & PARODD) ? K_SERIAL_PARITY_ODD : K_SERIAL_PARITY_EVEN;
        r.stopBits = (t.c_cflag & CSTOPB) ? K_SERIAL_STOP_TWO : K_SERIAL_STOP_ONE;
        r.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
        r.outX = (t.c_iflag & IXON) != 0;
        r.inX = (t.c_iflag & IXOFF) != 0;
        r.xonChar = t.c_cc[VSTART];
        r.xoffChar = t.c_cc[VSTOP];
        *out = r;
        return true;
    }

    bool SetLineSettings(int handle, const SERIAL_LINE_SETTINGS& w) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s) return FailB(EBADF);
        speed_t speed{};
        // What a Linux line cannot do is refused rather than quietly approximated.
        if (!BaudToCode(w.baud, &speed) || w.dataBits < 5 || w.dataBits > 8 || w.parity < 0 || w.parity > 4 ||
            (w.stopBits != K_SERIAL_STOP_ONE && w.stopBits != K_SERIAL_STOP_TWO) || !w.binary ||
            w.outxDsrFlow || w.dsrSensitivity || w.nullStrip)
            return FailB(EINVAL);
        termios t{};
        if (tcgetattr(handle, &t) != 0) return FailB(errno);
        // Raw mode turns off echo, line editing, signal characters and CR/LF translation, so bytes
        // pass unchanged. It also sets 8 data bits and clears parity, so the wanted format has to
        // be applied after it.
        cfmakeraw(&t);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD
        // turns the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag |= w.dataBits == 5 ? CS5 : w.dataBits == 6 ? CS6 : w.dataBits == 7 ? CS7 : CS8;
        if (w.parity != K_SERIAL_PARITY_NONE) t.c_cflag |= PARENB;
        if (w.parity == K_SERIAL_PARITY_ODD || w.parity == K_SERIAL_PARITY_MARK) t.c_cflag |= PARODD;
        if (w.parity == K_SERIAL_PARITY_MARK || w.parity == K_SERIAL_PARITY_SPACE) t.c_cflag |= CMSPAR;
        if (w.stopBits == K_SERIAL_STOP_TWO) t.c_cflag |= CSTOPB;
        if (w.outxCtsFlow) t.c_cflag |= CRTSCTS;
        // cfmakeraw clears IXON but not IXOFF or IXANY, so all three are cleared before the wanted
        // ones are set.
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (w.outX) t.c_iflag |= IXON;
        if (w.inX) t.c_iflag |= IXOFF;
        if (w.parity != K_SERIAL_PARITY_NONE) t.c_iflag |= INPCK;
        t.c_cc[VSTART] = w.xonChar;
        t.c_cc[VSTOP] = w.xoffChar;
        // Reads never block in the kernel: the time-outs are ours, kept with poll().
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return FailB(errno);
        if (tcsetattr(handle, TCSANOW, &t) != 0) return FailB(errno);
        // tcsetattr succeeds when any part applied; read back what the line took.
        termios back{};
        if (tcgetattr(handle, &back) != 0) return FailB(errno);
        // A driver that kept 8 data bits when 7 were asked for, for example, is caught here and
        // the call fails.
        if (cfgetospeed(&back) != speed || (back.c_cflag & CSIZE) != (t.c_cflag & CSIZE) ||
            (back.c_cflag & (PARENB | PARODD | CSTOPB)) != (t.c_cflag & (PARENB | PARODD | CSTOPB)))
            return FailB(EINVAL);
        // Control values other than K_SERIAL_LINE_ENABLE drop the line.
        if (!SetModemLine(handle, TIOCM_DTR, w.dtrControl == K_SERIAL_LINE_ENABLE) ||
            !SetModemLine(handle, TIOCM_RTS, w.rtsControl == K_SERIAL_LINE_ENABLE))
            return false;
        // Stored last, so after a failed call GetLineSettings still builds on the previous
        // settings.
        s->settings = w;
        return true;
    }

    bool SetQueueSizes(int handle, int rxSize, int txSize) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s) return FailB(EBADF);
        // The kernel's queues have fixed sizes; only nonsense is refused.
        if (rxSize < 0 || txSize < 0) return FailB(EINVAL);
        return true;
    }

    bool LineFunction(int handle, int function) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!State(handle)) return FailB(EBADF);
        switch (function) {
            case K_SERIAL_SET_DTR:
                return SetModemLine(handle, TIOCM_DTR, true);
            case K_SERIAL_CLEAR_DTR:
                return SetModemLine(handle, TIOCM_DTR, false);
            case K_SERIAL_SET_RTS:
                return SetModemLine(handle, TIOCM_RTS, true);
            case K_SERIAL_CLEAR_RTS:
                return SetModemLine(handle, TIOCM_RTS, false);
            case K_SERIAL_RESET_DEVICE:
                // Drops both the received bytes not yet read and the written bytes not yet sent.
                if (tcflush(handle, TCIOFLUSH) != 0) return FailB(errno);
                return true;
            default:
                return FailB(EINVAL);
        }
    }

    // Turns the driver's running counters into error bits by comparing them with those of the
    // previous call. If frame was 3 at open and is 5 now, the frame bit is set; a next call that
    // still finds 5 reports nothing. A call with null errors also moves the baseline, so those
    // errors do not show up later.
    bool ClearErrors(int handle, uint32_t* errors, uint32_t* rxCount) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        PortState* s = State(handle);
        if (!s) return FailB(EBADF);
        uint32_t bits = 0;
        struct serial_icounter_struct ic {};
        // Drivers without counters (pseudo-terminals, many USB adapters) report no line errors.
        if (ioctl(handle, TIOCGICOUNT, &ic) == 0) {
            if (ic.buf_overrun != s->counts.buf_overrun) bits |= K_SERIAL_ERR_RX_OVERFLOW;
            if (ic.overrun != s->counts.overrun) bits |= K_SERIAL_ERR_OVERRUN;
            if (ic.parity != s->counts.parity) bits |= K_SERIAL_ERR_PARITY;
            if (ic.frame != s->counts.frame) bits |= K_SERIAL_ERR_FRAME;
            if (ic.brk != s->counts.brk) bits |= K_SERIAL_ERR_BREAK;
            s->counts = ic;
        }
        if (errors) *errors = bits;
        if (rxCount) {
            int waiting = 0;
            if (ioctl(handle, FIONREAD, &waiting) != 0) return FailB(errno);
            *rxCount = uint32_t(std::max(waiting, 0));
        }
        return true;
    }

    // Reads until length bytes have come or a time-out ends the wait, and returns the count so
    // far; a time-out is not an error, even with 0 bytes.
    int Read(int handle, uint8_t* buffer, int length) override {
        SERIAL_TIMEOUTS to;
        if (!buffer || length < 0 || !TimeoutsOf(handle, &to)) return Fail(EBADF);
        // Multiplier 2, length 10 and constant 50 allow 70 ms for the whole call; 0 means no total
        // limit. The 64-bit arithmetic keeps the product of large values from wrapping.
        const uint64_t total = uint64_t(to.readTotalMultiplier) * uint64_t(length) + to.readTotalConstant;
        const int64_t start = NowMs();
        int got = 0;
        while (got < length) {
            const ssize_t r = ::read(handle, buffer + got, size_t(length - got));
            if (r > 0) {
                got += int(r);
                continue;
            }
            // EAGAIN, EINTR and a zero count all mean nothing has arrived yet, so the loop goes on
            // to wait.
            if (r < 0 && errno != EAGAIN && errno != EINTR) return Fail(errno);
            int64_t wait = -1;
            if (total > 0) wait = std::max<int64_t>(0, int64_t(total) - (NowMs() - start));
            // The gap limit starts only after the first byte. With 30 ms of the total left and an
            // interval of 5, the wait is 5 ms; with no total limit it is 5 ms as well, and before
            // the first byte it has no limit.
            if (got > 0 && to.readInterval > 0)
                wait = wait < 0 ? int64_t(to.readInterval) : std::min<int64_t>(wait, to.readInterval);
            // The time is checked only after a read brought nothing, so bytes already queued are
            // collected even when the total has run out.
            if (wait == 0 || !WaitReady(handle, POLLIN, wait)) break;
        }
        return got;
    }

    // Works like Read but with a total limit only. The result counts the bytes the kernel
    // accepted, which may not have left the line yet.
    int Write(int handle, const uint8_t* buffer, int length) override {
        SERIAL_TIMEOUTS to;
        if (!buffer || length < 0 || !TimeoutsOf(handle, &to)) return Fail(EBADF);
        const uint64_t total = uint64_t(to.writeTotalMultiplier) * uint64_t(length) + to.writeTotalConstant;
        const int64_t start = NowMs();
        int put = 0;
        while (put < length) {
            const ssize_t r = ::write(handle, buffer + put, size_t(length - put));
            if (r > 0) {
                put += int(r);
                continue;
            }
            if (r < 0 && errno != EAGAIN && errno != EINTR) return Fail(errno);
            int64_t wait = -1;
            if (total > 0) wait = std::max<int64_t>(0, int64_t(total) - (NowMs() - start));
            if (wait == 0 || !WaitReady(handle, POLLOUT, wait)) break;
        }
        return put;
    }

    // Successful calls do not reset the value, so it has meaning only right after a failure.
    int LastError() const override { return tLastError; }

private:
    struct PortState {
        SERIAL_TIMEOUTS timeouts;
        SERIAL_LINE_SETTINGS settings;
        // Counter values at Open or at the last ClearErrors, the baseline for the next comparison.
        struct serial_icounter_struct counts {};
    };

    // Callers hold mutex_.
    PortState* State(int handle) {
        // The pointer leads into the map and dies when Close erases the port, so it must not be
        // kept after the lock is released.
        auto it = ports_.find(handle);
        return it == ports_.end() ? nullptr : &it->second;
    }

    // A read or a write may wait for the device: it copies the time-outs and waits without the lock.
    bool TimeoutsOf(int handle, SERIAL_TIMEOUTS* out) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const PortState* s = State(handle);
        if (!s) return false;
        *out = s->timeouts;
        return true;
    }

    bool SetModemLine(int fd, int line, bool on) {
        int bits = line;
        // These requests set or clear only the bits given, so changing DTR leaves RTS as it is.
        if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
        if (NoModemLines(errno)) return true;
        return FailB(errno);
    }

    int Fail(int err) {
        tLastError = err;
        return -1;
    }
    bool FailB(int err) {
        tLastError = err;
        return false;
    }

    // The port-scan worker probes ports while the GUI thread opens and serves its own.
    std::mutex mutex_;
    std::map<int, PortState> ports_;
};

TermiosSerialPort& TermiosLayer() {
    static TermiosSerialPort layer;
    return layer;
}

// Null means that the termios layer is in use.
SerialPortOs* gInstalled = nullptr;

std::string Trim(const std::string& s) {
    return TrimChars(s);
}

// The port number of a "COMn" name, or 0 when the name is not one.
int ComNumber(const std::string& name) {
    if (name.size() < 4) return 0;
    // Case does not matter: "com3" and "COM3" both give 3, while "COM" alone and "COM3x" give 0.
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
        // Stopping here keeps a long run of digits from overflowing n.
        if (n > 100000) return 0;
    }
    return n;
}

} // namespace

SerialPortOs* GetSerialPortOs() {
    return gInstalled ? gInstalled : &TermiosLayer();
}

// Returns the replaced pointer, which can be passed back to restore it; null goes back to the
// termios layer. The object is not deleted here, so it stays the caller's and must live while
// installed.
SerialPortOs* SetSerialPortOs(SerialPortOs* os) {
    SerialPortOs* previous = gInstalled;
    gInstalled = os;
    return previous;
}

// Index 0 is COM1. KELVANE_SERIAL_PORTS can remap ports with entries such as
// "COM3=/dev/ttyUSB7;COM4=/dev/pts/2", and the first matching entry with a path wins. Ports it
// does not name use the fixed ranges below; an empty result means there is no such port.
std::string SerialDevicePath(int portIdx) {
    if (portIdx < 0) return {};
    if (const char* env = std::getenv("KELVANE_SERIAL_PORTS")) {
        const std::string all(env);
        size_t pos = 0;
        while (pos <= all.size()) {
            size_t end = all.find(';', pos);
            if (end == std::string::npos) end = all.size();
            const std::string entry = all.substr(pos, end - pos);
            const size_t eq = entry.find('=');
            // ComNumber gives 0 for a malformed name, and portIdx + 1 is at least 1 here, so such
            // an entry cannot match.
            if (eq != std::string::npos && ComNumber(Trim(entry.substr(0, eq))) == portIdx + 1) {
                const std::string path = Trim(entry.substr(eq + 1));
                if (!path.empty()) return path;
            }
            pos = end + 1;
        }
    }
    const int com = portIdx + 1;
    // COM1 to COM16 are ttyS0 to ttyS15, COM17 to COM48 are ttyUSB0 to ttyUSB31, and COM49 to
    // COM64 are ttyACM0 to ttyACM15. Index 18, for example, is COM19 and gives /dev/ttyUSB2.
    if (com <= 16) return "/dev/ttyS" + std::to_string(com - 1);
    if (com <= 48) return "/dev/ttyUSB" + std::to_string(com - 17);
    if (com <= 64) return "/dev/ttyACM" + std::to_string(com - 49);
    return {};
}

// Uses the same table as SetLineSettings, so true means the rate passes its first check; a
// particular driver may still decline it.
bool SerialBaudSupported(uint32_t baud) {
    speed_t code{};
    return BaudToCode(baud, &code);
}
