// A controller at the far end of a 19200-baud line, on the fake clock: the serial device behind the
// program's driver. The simulated controller takes a command packet when its last byte has crossed the
// line, and every frame it sends is composed when it starts on the line and reaches the program byte by
// byte at the line's rate: a frame after each command and, while the line is otherwise idle, one every
// 20 ms. The program must not be in demo mode: the simulator here is the controller, not a stand-in.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_SerialPort.h"
#include "platform/CSRC_SysClock.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

constexpr double K_BYTE_MS = 10000.0 / 19200.0; // start, 8 data and stop bit at 19200 baud
constexpr uint32_t K_IDLE_STREAM_MS = 20;

// The controller's end of the line, and the program's serial device.
class WireRateLine : public SerialPortOs {
public:
    WireRateLine() { previous_ = SetSerialPortOs(this); }
    ~WireRateLine() override { SetSerialPortOs(previous_); }

    double lineMs = 0;           // each command's bytes and the frame sent after it
    std::map<int, int> commands; // command byte -> packets the controller took
    long frameBytes = 0, frames = 0;

    void ResetCounts() {
        lineMs = 0;
        commands.clear();
        frameBytes = frames = 0;
    }

    int Open(int, bool, bool) override {
        open_ = true;
        return 7;
    }
    bool Close(int) override {
        open_ = false;
        return true;
    }
    bool GetTimeouts(int, SERIAL_TIMEOUTS* out) override {
        *out = SERIAL_TIMEOUTS{};
        return true;
    }
    bool SetTimeouts(int, const SERIAL_TIMEOUTS&) override { return true; }
    bool GetLineSettings(int, SERIAL_LINE_SETTINGS* out) override {
        *out = SERIAL_LINE_SETTINGS{};
        return true;
    }
    bool SetLineSettings(int, const SERIAL_LINE_SETTINGS&) override { return true; }
    bool SetQueueSizes(int, int, int) override { return true; }
    bool LineFunction(int, int) override { return true; }
    bool ClearErrors(int, uint32_t* errors, uint32_t* count) override {
        Advance();
        if (errors) *errors = 0;
        if (count) *count = uint32_t(Arrived());
        return true;
    }
    int Read(int, uint8_t* buffer, int length) override {
        Advance();
        const int n = std::min(length, Arrived());
        for (int i = 0; i < n; ++i) {
            buffer[i] = down_.front().byte;
            down_.pop_front();
        }
        return n;
    }
    int Write(int, const uint8_t* buffer, int length) override {
        Advance();
        double t = std::max(Now(), upFreeAt_);
        for (int i = 0; i < length; ++i) {
            t += K_BYTE_MS;
            up_.push_back({buffer[i], t});
        }
        upFreeAt_ = t;
        return length;
    }
    int LastError() const override { return 0; }

private:
    struct TIMED {
        uint8_t byte;
        double at; // ms of the program clock when the byte's stop bit has passed
    };

    static double Now() { return double(SysTickCount()); }

    int Arrived() const {
        int n = 0;
        const double now = Now();
        for (const TIMED& b : down_) {
            if (b.at > now) break;
            ++n;
        }
        return n;
    }

    // Lets the controller act on everything that happened on the line up to now, one millisecond at a time.
    void Advance() {
        if (busy_) return;
        busy_ = true;
        const double now = Now();
        if (t_ < 0) t_ = now;
        for (; t_ <= now; t_ += 1) {
            while (!up_.empty() && up_.front().at <= t_) {
                packet_.push_back(up_.front().byte);
                up_.pop_front();
                if (packet_.size() == K_CMD_PACKET_SIZE) {
                    ++commands[packet_[3]];
                    SimNodeExecutePacket(packet_.data());
                    SimReplyLength = 0;
                    packet_.clear();
                    owed_ = true;
                    lineMs += K_CMD_PACKET_SIZE * K_BYTE_MS;
                    countNext_ = true;
                }
            }
            if (t_ >= downFreeAt_ && (owed_ || t_ - lastFrame_ >= K_IDLE_STREAM_MS)) {
                SimNodeExecutePacket(nullptr);
                const int n = SimReplyLength;
                SimReplyLength = 0;
                double at = t_;
                for (int i = 0; i < n; ++i) {
                    at += K_BYTE_MS;
                    down_.push_back({SimReplyBuffer[i], at});
                }
                if (countNext_) lineMs += n * K_BYTE_MS;
                frameBytes += n;
                ++frames;
                countNext_ = false;
                downFreeAt_ = at;
                lastFrame_ = t_;
                owed_ = false;
            }
        }
        busy_ = false;
    }

    SerialPortOs* previous_ = nullptr;
    bool open_ = false;
    bool busy_ = false;
    bool owed_ = false;
    bool countNext_ = false;
    double t_ = -1;
    double upFreeAt_ = 0;
    double downFreeAt_ = 0;
    double lastFrame_ = -1e9;
    std::deque<TIMED> up_;
    std::deque<TIMED> down_;
    std::vector<uint8_t> packet_;
};
