// The receive path (ring, recogniser, decoders, mirror) over a controller stream of mixed frames with
// line noise and corrupted frames, as the receive service drives it byte by byte.
#include "link/CSRC_PacketFraming.h"
#include "tests/support/FrameBuilder.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

namespace {

using frames::Bytes;

Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = uint8_t(rng());
    return b;
}

// About 1 MiB of what a controller sends: mostly map and list frames, some legacy packets and EEPROM
// frames, one frame in 40 with a corrupted byte, and short noise bursts between some frames.
Bytes MixedStream() {
    std::mt19937 rng(20240611);
    const uint8_t handData[4] = {0xFF, 0x81, 0xAA, 0x55};
    const uint8_t handEEPROM[4] = {0xFE, 0x18, 0x99, 0x66};
    Bytes stream;
    while (stream.size() < (1u << 20)) {
        Bytes f;
        const int roving = int(rng() % 3072);
        switch (rng() % 10) {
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

void BM_ReceivePath(benchmark::State& state) {
    const Bytes stream = MixedStream();
    unsigned char packet[K_RX_PACKET_BUFFER_SIZE];
    std::memset(&GLBL_RxRing, 0, sizeof GLBL_RxRing);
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

} // namespace
