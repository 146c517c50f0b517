// The receive path over a controller stream of mixed frames with line noise and corrupted frames:
// - BM_ReceivePath: the ring, recogniser, decoders and mirror alone, fed one byte per call, without the
//   receive pump and the serial driver in front of them;
// - BM_ReceivePumpOverPty: the whole path the program runs, the receive pump and the serial driver on the
//   termios layer, reading the stream from a pseudo-terminal.
#include "link/CSRC_CustomStreams.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "tests/support/FrameBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using frames::Bytes;

Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = uint8_t(rng());
    return b;
}

// A custom stream frame of 1 to 12 ranges of 1 to 8 bytes, as firmware with stream 165 sends.
Bytes RandomCustomStream(std::mt19937& rng) {
    std::vector<frames::StreamEntry> entries(1 + rng() % 12);
    for (auto& e : entries)
        e = {int(rng() % 3065), RandomBytes(rng, 1 + rng() % 8)};
    return frames::CustomStream(entries);
}

// About 1 MiB of what a controller sends: mostly map, list and custom stream frames, some legacy
// packets and EEPROM frames, one frame in 40 with a corrupted byte, and short noise bursts between some
// frames.
Bytes MixedStream() {
    std::mt19937 rng(20240611);
    const uint8_t handData[4] = {0xFF, 0x81, 0xAA, 0x55};
    const uint8_t handEEPROM[4] = {0xFE, 0x18, 0x99, 0x66};
    Bytes stream;
    while (stream.size() < (1u << 20)) {
        Bytes f;
        const int roving = int(rng() % 3072);
        switch (rng() % 12) {
            case 0:
            case 1:
            case 2:
                f = frames::RegMap(RandomBytes(rng, 60), roving, uint8_t(rng()));
                break;
            case 3:
            case 4:
                f = frames::ExtRegMap(RandomBytes(rng, 114), roving, uint8_t(rng()));
                break;
            case 5:
            case 6: {
                std::vector<frames::ListEntry> entries(rng() % 17);
                for (auto& e : entries)
                    e = {int(rng() % 3072), uint8_t(rng())};
                f = frames::RegList(entries, RandomBytes(rng, 26), roving, uint8_t(rng()));
                break;
            }
            case 7:
            case 8: {
                Bytes data = RandomBytes(rng, 25);
                frames::Append(data, frames::Roving(roving, uint8_t(rng())));
                f = frames::Legacy(handData, data);
                break;
            }
            case 9:
            case 10:
                f = RandomCustomStream(rng);
                break;
            default:
                f = frames::EEPROMFrame(RandomBytes(rng, 18), 1, RandomBytes(rng, 16), handEEPROM);
                break;
        }
        if (rng() % 40 == 0) f[rng() % f.size()] ^= uint8_t(1 + rng() % 255);
        if (rng() % 8 == 0) frames::Append(stream, RandomBytes(rng, 1 + rng() % 24));
        frames::Append(stream, f);
    }
    return stream;
}

void PrepareReceivePath() {
    std::memset(&GLBL_RxRing, 0, sizeof GLBL_RxRing);
    SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
    InstallCustomStreamDecoder();
}

void BM_ReceivePath(benchmark::State& state) {
    const Bytes stream = MixedStream();
    unsigned char packet[K_RX_PACKET_BUFFER_SIZE];
    PrepareReceivePath();
    int64_t packets = 0;
    for (auto _ : state) {
        for (uint8_t b : stream) {
            const int r = FeedRxByte(b, packet);
            if (r == K_PKT_NONE) continue;
            if (r == K_PKT_LEGACY_DATA) CopyFastPktToMirror(packet);
            ++packets;
        }
        benchmark::DoNotOptimize(RegisterMirror);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.counters["packets/s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond);

// The stream goes through a pseudo-terminal in bursts that stay below the level at which the receive
// pump discards a backlog unread; each burst has arrived before its timing starts.
constexpr size_t K_BURST = 960;
constexpr int K_PORT_IDX = 2; // COM3

class PtyLink {
public:
    bool Open() {
        termios raw{};
        cfmakeraw(&raw);
        int slave = -1;
        char name[128] = {};
        if (openpty(&master_, &slave, name, &raw, nullptr) != 0) return false;
        close(slave);
        setenv("KELVANE_SERIAL_PORTS", ("COM3=" + std::string(name)).c_str(), 1);
        if (CommPortOpen(K_PORT_IDX, 1024, 512) != 0) return false; // one second, as every open
        GLBL_CommPortIdx = K_PORT_IDX;
        GLBL_ExitRequested = 0;
        return true;
    }
    ~PtyLink() {
        CommPortClose(K_PORT_IDX);
        GLBL_CommPortIdx = -32767;
        unsetenv("KELVANE_SERIAL_PORTS");
        if (master_ >= 0) close(master_);
    }
    // Writes the burst and waits until the port holds all of it.
    bool Send(const uint8_t* bytes, size_t n) {
        size_t put = 0;
        while (put < n) {
            const ssize_t w = write(master_, bytes + put, n - put);
            if (w <= 0) return false;
            put += size_t(w);
        }
        const int fd = GLBL_CommPortTable[K_PORT_IDX].handle;
        for (int tries = 0; tries < 1000; ++tries) {
            int waiting = 0;
            if (ioctl(fd, FIONREAD, &waiting) == 0 && size_t(waiting) >= n) return true;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1);
        }
        return false;
    }

private:
    int master_ = -1;
};

void BM_ReceivePumpOverPty(benchmark::State& state) {
    const Bytes stream = MixedStream();
    PrepareReceivePath();
    PtyLink link;
    if (!link.Open()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    int64_t packets = 0, bytes = 0;
    size_t at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t n = std::min(K_BURST, stream.size() - at);
        if (!link.Send(stream.data() + at, n)) {
            state.SkipWithError("the pseudo-terminal did not pass the burst");
            break;
        }
        at = at + n == stream.size() ? 0 : at + n;
        state.ResumeTiming();
        while (CommPortRxCount(K_PORT_IDX) > 0) {
            const int r = ReceivePump();
            if (r != K_RX_NO_PACKET && r != RC_ESC_ABORT) ++packets;
        }
        bytes += int64_t(n);
    }
    benchmark::DoNotOptimize(RegisterMirror);
    state.SetBytesProcessed(bytes);
    state.counters["packets/s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceivePumpOverPty)->Unit(benchmark::kMicrosecond);

} // namespace
