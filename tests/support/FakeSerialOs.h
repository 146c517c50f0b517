// A scripted serial device behind the driver: bytes queued for reading, bytes written recorded, every
// operating-system call switchable to fail with an errno, writes that move fewer bytes or cost clock time.
#pragma once

#include "platform/CSRC_SerialPort.h"
#include "platform/CSRC_SysClock.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// Constructing one installs it as the serial layer and destroying it puts the earlier one back, so
// nested objects must go in reverse order of creation. Apart from Open, Close and LastError, each
// operation first looks up its own name in `failing`, then checks its handle against
// `openHandles`; either refusal leaves an errno for LastError. Queued bytes, line settings,
// timeouts and signal states are held once for the whole object, so handles open at the same time
// share them.
class FakeSerialOs : public SerialPortOs {
public:
    FakeSerialOs() { previous_ = SetSerialPortOs(this); }
    ~FakeSerialOs() override { SetSerialPortOs(previous_); }
    FakeSerialOs(const FakeSerialOs&) = delete;
    FakeSerialOs& operator=(const FakeSerialOs&) = delete;

    // Script and observations.
    std::map<std::string, int> failing; // operation name -> errno it fails with
    std::deque<uint8_t> rx;             // bytes the device has received
    std::vector<uint8_t> tx;            // bytes written to the device
    int writeMoves = -1;                // bytes a write moves (-1 = all)
    uint32_t writeCostMs = 0;           // fake-clock time each write takes
    std::deque<uint32_t> writeCosts;    // costs of the next writes, before writeCostMs applies
    uint32_t lineErrors = 0;            // K_SERIAL_ERR_* bits pending
    std::set<int> openHandles;
    std::vector<int> openedPorts;
    std::vector<int> lineCalls;
    bool dtr = false;
    bool rts = false;
    SERIAL_LINE_SETTINGS applied;
    SERIAL_TIMEOUTS timeouts;
    int setQueueRx = -1, setQueueTx = -1;
    int writeCalls = 0;
    int readCalls = 0;

    // A failing open uses up no handle number and records no port. Numbers count up from 40 and
    // are not reused, so a handle kept after its close stays unknown.
    int Open(int portIdx, bool d, bool r) override {
        if (Fails("Open")) return -1;
        const int h = nextHandle_++;
        openHandles.insert(h);
        openedPorts.push_back(portIdx);
        dtr = d;
        rts = r;
        // Timeouts set before this open do not carry over, whereas `applied` keeps its last
        // settings.
        timeouts = SERIAL_TIMEOUTS{7, 7, 7, 7, 7};
        return h;
    }
    bool Close(int h) override {
        // The handle goes even when the call reports a failure, as a real close does.
        openHandles.erase(h);
        // An unknown handle is not refused here: the result depends on `failing` alone.
        return !Fails("Close");
    }
    bool GetTimeouts(int h, SERIAL_TIMEOUTS* out) override {
        if (Fails("GetTimeouts") || !Known(h)) return false;
        *out = timeouts;
        return true;
    }
    bool SetTimeouts(int h, const SERIAL_TIMEOUTS& t) override {
        if (Fails("SetTimeouts") || !Known(h)) return false;
        timeouts = t;
        return true;
    }
    bool GetLineSettings(int h, SERIAL_LINE_SETTINGS* out) override {
        if (Fails("GetLineSettings") || !Known(h)) return false;
        *out = applied;
        return true;
    }
    bool SetLineSettings(int h, const SERIAL_LINE_SETTINGS& s) override {
        if (Fails("SetLineSettings") || !Known(h)) return false;
        applied = s;
        // Any control value other than enable reads as a dropped line.
        dtr = s.dtrControl == K_SERIAL_LINE_ENABLE;
        rts = s.rtsControl == K_SERIAL_LINE_ENABLE;
        return true;
    }
    bool SetQueueSizes(int h, int r, int t) override {
        if (Fails("SetQueueSizes") || !Known(h)) return false;
        setQueueRx = r;
        setQueueTx = t;
        return true;
    }
    bool LineFunction(int h, int f) override {
        if (Fails("LineFunction") || !Known(h)) return false;
        lineCalls.push_back(f);
        // Other function codes change no line and are just recorded.
        if (f == K_SERIAL_SET_DTR) dtr = true;
        if (f == K_SERIAL_CLEAR_DTR) dtr = false;
        if (f == K_SERIAL_SET_RTS) rts = true;
        if (f == K_SERIAL_CLEAR_RTS) rts = false;
        return true;
    }
    bool ClearErrors(int h, uint32_t* errors, uint32_t* count) override {
        if (Fails("ClearErrors") || !Known(h)) return false;
        if (errors) *errors = lineErrors;
        // Pending errors are reported once, and are cleared even when the caller passes no place
        // for them.
        lineErrors = 0;
        if (count) *count = uint32_t(rx.size());
        return true;
    }
    int Read(int h, uint8_t* buffer, int length) override {
        ++readCalls;
        if (Fails("Read") || !Known(h)) return -1;
        int n = 0;
        // Never waits: an empty queue gives 0, whatever the stored timeouts say.
        while (n < length && !rx.empty()) {
            buffer[n++] = rx.front();
            rx.pop_front();
        }
        return n;
    }
    int Write(int h, const uint8_t* buffer, int length) override {
        // Counts attempts, so failed calls are included.
        ++writeCalls;
        if (Fails("Write") || !Known(h)) return -1;
        uint32_t cost = writeCostMs;
        // A queued cost replaces `writeCostMs`, even when it is 0: with {30, 0} queued and
        // `writeCostMs` 5, three writes take 30, 0 and 5 ms. A failed write uses up no entry.
        if (!writeCosts.empty()) {
            cost = writeCosts.front();
            writeCosts.pop_front();
        }
        if (cost) SysClockAdvance(cost);
        // With `writeMoves` 4, a 10-byte write records and returns 4; with 0 it succeeds but moves
        // nothing.
        const int n = writeMoves < 0 ? length : std::min(length, writeMoves);
        tx.insert(tx.end(), buffer, buffer + n);
        return n;
    }
    int LastError() const override { return lastError_; }

    void Queue(const std::vector<uint8_t>& bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }

private:
    // The entry stays in `failing`, so the operation keeps failing until the test removes it. A
    // later success does not reset `lastError_`.
    bool Fails(const char* op) {
        auto it = failing.find(op);
        if (it == failing.end()) return false;
        lastError_ = it->second;
        return true;
    }
    bool Known(int h) {
        if (openHandles.count(h)) return true;
        lastError_ = EBADF;
        return false;
    }

    SerialPortOs* previous_ = nullptr;
    int nextHandle_ = 40;
    int lastError_ = 0;
};
