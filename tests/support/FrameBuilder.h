// Builds controller-to-host packets byte by byte from their published layouts, independently of the
// program's decoders, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

namespace frames {

using Bytes = std::vector<uint8_t>;

// Framed packet of type t around `payload` (whose last 4 bytes must be the type's frame sync).
inline Bytes Framed(int t, const Bytes& payload) {
    const size_t len = payload.size();
    Bytes f(len + 6);
    f[0] = uint8_t(255 - t);
    f[1] = uint8_t(255 - int(len));
    for (size_t i = 0; i < len; ++i)
        f[2 + i] = payload[i];
    f[len + 2] = uint8_t(len);
    f[len + 3] = uint8_t(t);
    unsigned sum = 0;
    for (size_t i = 0; i < len + 4; ++i)
        sum += f[i];
    f[len + 4] = uint8_t(255 - (sum & 0xFF));
    f[len + 5] = uint8_t(sum);
    return f;
}

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes Roving(int address, uint8_t value) {
    return {uint8_t(address >> 8), uint8_t(address & 0xFF), value};
}

// Type 0x01: 60 values, roving triple, sync.
inline Bytes RegMap(const Bytes& values60, int roving, uint8_t rovingValue) {
    Bytes p = values60;
    Append(p, Roving(roving, rovingValue));
    Append(p, {0xFF, 0xC3, 0x3C, 0xAA});
    return Framed(0x01, p);
}

// Type 0x02: 114 values, roving triple, sync.
inline Bytes ExtRegMap(const Bytes& values114, int roving, uint8_t rovingValue) {
    Bytes p = values114;
    Append(p, Roving(roving, rovingValue));
    Append(p, {0xEE, 0x6A, 0xAC, 0xC5});
    return Framed(0x02, p);
}

struct ListEntry {
    int address;
    uint8_t value;
};

// Type 0x20: n address pairs, n values, 26 fixed values, roving triple, sync.
inline Bytes RegList(const std::vector<ListEntry>& entries, const Bytes& fixed26, int roving,
                     uint8_t rovingValue) {
    Bytes p;
    for (const auto& e : entries)
        Append(p, {uint8_t(e.address >> 8), uint8_t(e.address & 0xFF)});
    for (const auto& e : entries)
        p.push_back(e.value);
    Append(p, fixed26);
    Append(p, Roving(roving, rovingValue));
    Append(p, {0xEA, 0x6E, 0xCA, 0x5C});
    return Framed(0x20, p);
}

// Type 0xFD: descriptors, 255, 18 values, n, kind, expansion, the family's EEPROM sync reversed.
inline Bytes EEPROMFrame(const Bytes& values18, int kind, const Bytes& expansion,
                         const uint8_t eepromSync[4]) {
    Bytes p(36, 0);
    p.push_back(255);
    Append(p, values18);
    p.push_back(uint8_t(expansion.size()));
    p.push_back(uint8_t(kind));
    Append(p, expansion);
    for (int i = 3; i >= 0; --i)
        p.push_back(eepromSync[i]);
    return Framed(0xFD, p);
}

struct StreamEntry {
    int address;
    Bytes values; // 1 to 8 bytes for consecutive addresses
};

// Type 0xA5: entries (header: byte count - 1 and address bits 8-11; address low; values), then the sync.
inline Bytes CustomStream(const std::vector<StreamEntry>& entries) {
    Bytes p;
    for (const auto& e : entries) {
        p.push_back(uint8_t(((e.values.size() - 1) << 4) | ((e.address >> 8) & 15)));
        p.push_back(uint8_t(e.address & 0xFF));
        Append(p, e.values);
    }
    Append(p, {0x77, 0xCC, 0x44, 0xB6});
    return Framed(0xA5, p);
}

// LegacyFastPkt / LegacyEEPROMFastPkt: sync, data, 255 - S, S.
inline Bytes Legacy(const uint8_t sync[4], const Bytes& data) {
    Bytes f(sync, sync + 4);
    Append(f, data);
    unsigned sum = 0;
    for (uint8_t b : data)
        sum += b;
    f.push_back(uint8_t(255 - (sum & 0xFF)));
    f.push_back(uint8_t(sum));
    return f;
}

inline Bytes Counting(int n, int from) {
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(from + i));
    return b;
}

} // namespace frames
