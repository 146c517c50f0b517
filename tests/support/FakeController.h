// A scripted controller behind the fake serial device: it reads the command packets the program writes,
// keeps a memory image, answers register requests, writes and bit operations with register-list frames,
// and can be switched into named fault modes.
#pragma once

#include "support/FakeSerialOs.h"
#include "support/FrameBuilder.h"

#include "platform/CSRC_SysClock.h"

#include <array>
#include <cerrno>
#include <map>
#include <thread>
#include <vector>

struct SentPacket {
    std::array<uint8_t, 3> header;
    int command;
    std::array<int, 6> data;
    uint32_t tick;          // system tick when written
    std::thread::id thread; // the thread that wrote it
};

class FakeController : public FakeSerialOs {
public:
    enum class Fault {
        None,
        DropFirstReadBack, // the answer to the first write is lost
        NeverAnswer,       // packets are taken but nothing comes back
        BadCheckBytes,     // every answer fails its check byte
        Unplugged,         // writes to the port fail
        StreamInFlight,    // stream frames sent before a write was taken arrive ahead of its answer
        SilentInNewMode,   // after a mode command nothing comes back until register 130 is asked for
    };
    static constexpr std::array<uint8_t, 3> K_HAND_WRIST{0x7E, 0x81, 0xFF};
    static constexpr std::array<uint8_t, 3> K_ELBOW{0xE7, 0x18, 0x77};
    static constexpr std::array<uint8_t, 3> K_VANTOR_ARM{0x3C, 0x96, 0x55};

    std::array<uint8_t, 3072> memory{};
    std::map<int, int> clampMax; // address -> the largest value the controller keeps there
    std::vector<SentPacket> packets;
    std::array<uint8_t, 3> family = K_HAND_WRIST; // the family this controller belongs to
    bool muted = false;
    int roving = 0;
    uint32_t readCostMs = 0;             // fake-clock time each read of the port takes
    uint32_t silenceEndedAt = 0;         // SilentInNewMode: the tick when register 130 was asked for
    std::vector<uint8_t> arrivesPerRead; // bytes the line delivers while each read of the port takes

    void SetFault(Fault f) {
        fault_ = f;
        if (f == Fault::Unplugged)
            failing["Write"] = EIO;
        else
            failing.erase("Write");
    }

    int Write(int h, const uint8_t* buffer, int length) override {
        const int n = FakeSerialOs::Write(h, buffer, length);
        if (n == length && length == 12) OnPacket(buffer);
        return n;
    }
    int Read(int h, uint8_t* buffer, int length) override {
        if (readCostMs) SysClockAdvance(readCostMs);
        const int n = FakeSerialOs::Read(h, buffer, length);
        Queue(arrivesPerRead);
        return n;
    }

    // Queues a frame that delivers the given addresses, as the controller's stream would.
    void Stream(const std::vector<int>& addresses) { Reply(addresses, false, true); }

    std::vector<SentPacket> Commands(int command) const {
        std::vector<SentPacket> out;
        for (const auto& p : packets)
            if (p.command == command) out.push_back(p);
        return out;
    }

    static constexpr std::array<int, 26> K_FIXED_MAP{606, 607, 123, 608, 609, 125, 91,  92,  138,
                                                     148, 93,  610, 611, 612, 613, 116, 127, 117,
                                                     128, 118, 120, 121, 96,  104, 105, 783};

private:
    void OnPacket(const uint8_t* p) {
        SentPacket s{{p[0], p[1], p[2]},
                     p[3],
                     {p[4], p[5], p[6], p[7], p[8], p[9]},
                     SysTickCount(),
                     std::this_thread::get_id()};
        packets.push_back(s);
        if (s.header != family) return;
        if (fault_ == Fault::SilentInNewMode) {
            if (s.command == 58 || (s.command == 77 && s.data[2] == 'M')) silent_ = true;
            if (silent_ && s.command == 68 && s.data[0] * 256 + s.data[1] == 130) {
                silent_ = false;
                silenceEndedAt = s.tick;
            }
        }
        unsigned sum = 0;
        for (int i = 3; i < 10; ++i)
            sum += p[i];
        if (p[11] != (sum & 0xFF) || p[10] != 255 - (sum & 0xFF)) return;
        const auto& d = s.data;
        const int a = d[0] * 256 + d[1];
        switch (s.command) {
            case 83:
                if (d[5] == 'M') {
                    muted = true;
                    return;
                }
                if (d[5] == 'X') muted = false;
                Reply({});
                return;
            case 68: {
                const int n = d[3] + 1;
                if (n == 1) roving = a;
                std::vector<int> list;
                for (int i = 0; i < n; ++i)
                    list.push_back(a + i);
                Reply(list);
                return;
            }
            case 82:
                StreamBeforeWrite({a});
                Store(a, d[2]);
                Reply({a}, true);
                return;
            case 87:
            case 88:
            case 89:
            case 90: {
                const int w = s.command - 86;
                std::vector<int> list;
                for (int i = 0; i < w; ++i) {
                    list.push_back(a + i);
                }
                StreamBeforeWrite(list);
                // Multi-byte values are clamped as a whole, high byte first.
                long long v = 0;
                for (int i = 0; i < w; ++i)
                    v = (v << 8) | d[2 + i];
                auto it = clampMax.find(a);
                if (it != clampMax.end() && v > it->second) v = it->second;
                for (int i = w - 1; i >= 0; --i) {
                    memory[size_t(a + i)] = uint8_t(v & 0xFF);
                    v >>= 8;
                }
                Reply(list, true);
                return;
            }
            case 70: {
                StreamBeforeWrite({a});
                const int mask = d[3];
                uint8_t& m = memory[size_t(a)];
                if (d[2] == '&') m &= uint8_t(mask);
                if (d[2] == '|') m |= uint8_t(mask);
                if (d[2] == '^') m ^= uint8_t(mask);
                Reply({a});
                return;
            }
            default:
                Reply({});
        }
    }

    // What the streaming controller had already sent when a write came in: the old values.
    void StreamBeforeWrite(const std::vector<int>& addresses) {
        if (fault_ != Fault::StreamInFlight) return;
        for (int i = 0; i < 2; ++i)
            Reply(addresses, false, true);
    }

    void Store(int a, int v) {
        auto it = clampMax.find(a);
        memory[size_t(a)] = uint8_t(it != clampMax.end() && v > it->second ? it->second : v);
    }

    void Reply(const std::vector<int>& addresses, bool readBack = false, bool always = false) {
        if (!always && (fault_ == Fault::NeverAnswer || muted || silent_)) return;
        if (readBack && fault_ == Fault::DropFirstReadBack && !dropped_) {
            dropped_ = true;
            return;
        }
        frames::Bytes fixed;
        for (int a : K_FIXED_MAP)
            fixed.push_back(memory[size_t(a)]);
        size_t i = 0;
        do {
            std::vector<frames::ListEntry> chunk;
            for (; i < addresses.size() && chunk.size() < 16; ++i)
                chunk.push_back({addresses[i], memory[size_t(addresses[i])]});
            frames::Bytes f = frames::RegList(chunk, fixed, roving, memory[size_t(roving)]);
            if (fault_ == Fault::BadCheckBytes) f.back() ^= 0x5A;
            Queue(f);
        } while (i < addresses.size());
    }

    Fault fault_ = Fault::None;
    bool dropped_ = false;
    bool silent_ = false;
};
