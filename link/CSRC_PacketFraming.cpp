/*
 * Builds and sends 12-byte command packets to the controller and recognises the packets that come
 * back, one received byte at a time. Outgoing commands go to the simulator when it answers,
 * otherwise to the serial port. Incoming bytes pass through FeedRxByte into a ring, and each new
 * byte is tested as the possible last byte of a packet, so the decoders read backwards from it.
 * Register frames are delivered to the mirror by their decoders, EEPROM frames go to an installed
 * copier, and legacy packets are only copied into the caller's buffer. The family bytes chosen by
 * SelectFamilyBytes are shared by sending and receiving, so they must match the connected
 * controller before either starts.
 */
#include "link/CSRC_PacketFraming.h"

#include "link/CSRC_CustomStreams.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_SimCalls.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <algorithm>
#include <array>
#include <cstring>

// These starting values repeat K_HAND_WRIST_FAMILY, which PacketFramingResetState copies back;
// change both together or a reset will differ from program start.
unsigned char GLBL_FamilyHeader[3] = {0x7E, 0x81, 0xFF};
unsigned char FamilySyncSet[8] = {0xFF, 0x81, 0xAA, 0x55, 0xFE, 0x18, 0x99, 0x66};

RX_RING GLBL_RxRing = {};

int32_t GLBL_LastPacketTime = -1;
int32_t GLBL_PrevPacketTime = -1;
int GLBL_RxPacketCount = 0;
int GLBL_WaitForPacket = 0;
int32_t GLBL_LastSendTime = 0;

// The program's decoder from the start: a static initialiser elsewhere would not run in a program that links
// nothing else of its file.
CustomStreamDecoderFn GLBL_CustomStreamDecoder = DecodeCustomStreamFrame;
EEPROMSetCopierFn GLBL_EEPROMSetCopier = nullptr;
NodeCfgIdxLookupFn GLBL_NodeCfgIdxLookup = nullptr;

namespace {

// The sync bytes are two groups of four: 0 to 3 open a legacy data packet, 4 to 7 open a legacy
// EEPROM packet and also mark a framed EEPROM packet.
struct FAMILY_BYTES {
    unsigned char header[3];
    unsigned char sync[8];
};

constexpr FAMILY_BYTES K_HAND_WRIST_FAMILY{{0x7E, 0x81, 0xFF},
                                           {0xFF, 0x81, 0xAA, 0x55, 0xFE, 0x18, 0x99, 0x66}};
constexpr FAMILY_BYTES K_ELBOW_FAMILY{{0xE7, 0x18, 0x77}, {0xFD, 0x66, 0xEE, 0xCC, 0xD9, 0x26, 0xBB, 0x44}};
constexpr FAMILY_BYTES K_VANTOR_ARM_FAMILY{{0x3C, 0x96, 0x55},
                                           {0xFA, 0x99, 0xDD, 0x33, 0xF1, 0x22, 0x77, 0xAA}};

// Any kind other than the combined arm and the elbow, an unknown one included, falls back to the
// hand/wrist bytes.
const FAMILY_BYTES& FamilyOf(int family) {
    if (family == K_VANTOR_ARM_CONTROLLER) return K_VANTOR_ARM_FAMILY;
    if (family == K_ELBOW_CONTROLLER) return K_ELBOW_FAMILY;
    return K_HAND_WRIST_FAMILY;
}

// The fixed values of a register-list frame: the 25 legacy addresses in their packet order, then
// 783. The order is the wire order, so an entry cannot be moved without misplacing values in the
// mirror.
constexpr std::array<int, 26> K_REG_LIST_MAP = [] {
    std::array<int, 26> m{};
    for (size_t i = 0; i < K_LEGACY_PKT_MAP.size(); ++i)
        m[i] = K_LEGACY_PKT_MAP[i];
    m[25] = 783;
    return m;
}();

// Extends the 26 addresses of K_REG_LIST_MAP with 34 more to 60, the number of mapped values in a
// frame of length 67.
constexpr std::array<int, 60> K_REG_MAP01 = [] {
    std::array<int, 60> m{};
    constexpr int tail[34] = {0,    1,    4,    119,  130,  131,  133,  134,  176,  181, 184, 188,
                              363,  392,  415,  507,  508,  509,  510,  511,  674,  832, 994, 995,
                              1023, 1031, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087};
    for (size_t i = 0; i < 26; ++i)
        m[i] = K_REG_LIST_MAP[i];
    for (size_t i = 0; i < 34; ++i)
        m[26 + i] = tail[i];
    return m;
}();

// Adds 1025..1030 and 1032..1079 to the 60 addresses of K_REG_MAP01, giving 60 + 6 + 48 = 114. The
// gap at 1031 and the stop at 1079 are there because K_REG_MAP01 already holds 1031 and
// 1080..1087.
constexpr std::array<int, 114> K_REG_MAP02 = [] {
    std::array<int, 114> m{};
    size_t k = 0;
    for (int a : K_REG_MAP01)
        m[k++] = a;
    for (int a = 1025; a <= 1030; ++a)
        m[k++] = a;
    for (int a = 1032; a <= 1079; ++a)
        m[k++] = a;
    return m;
}();

// These sync bytes do not depend on the family, so the register frames are recognised whichever
// family is selected; only legacy packets and EEPROM frames use FamilySyncSet.
constexpr unsigned char K_SYNC_REG_MAP[4] = {0xFF, 0xC3, 0x3C, 0xAA};
constexpr unsigned char K_SYNC_EXT_REG_MAP[4] = {0xEE, 0x6A, 0xAC, 0xC5};
constexpr unsigned char K_SYNC_REG_LIST[4] = {0xEA, 0x6E, 0xCA, 0x5C};

// The simulated controller's EEPROM descriptor table: 18 (address, bit) pairs and the terminator.
int32_t ClockNow() {
    return int32_t(GetMsTickCount());
}

// Called once a packet has been accepted, so the two times always belong to the last two good
// packets and their difference is the interval between them.
void ShiftPacketTimes() {
    GLBL_PrevPacketTime = GLBL_LastPacketTime;
    GLBL_LastPacketTime = ClockNow();
}

// The roving triple ends at p-5; the map's values run from `first` up to p-8. False when the roving
// address lies past the mirror (the frame is then rejected; 600 and 601 keep what was delivered).
bool FramePayloadToMirror(const unsigned char* ring, int p, int first, const int* map, int mapCount) {
    const int32_t t = ClockNow();
    const unsigned char hi = RxRingAt(ring, p - 7);
    const unsigned char lo = RxRingAt(ring, p - 6);
    DeliverToMirror(K_ROVING_ADDR_HI, hi, t);
    DeliverToMirror(K_ROVING_ADDR_LO, lo, t);
    const int roving = hi * 256 + lo;
    if (roving >= K_REG_MIRROR_SIZE) return false;
    DeliverToMirror(roving, RxRingAt(ring, p - 5), t);
    // The last 7 payload bytes are the roving triple and 4 sync bytes, so the bound p - 7 keeps
    // the map out of them. A frame of length 67 leaves 60 values, one of 121 leaves 114, and the
    // 33-byte fixed part of a register list leaves 26, each matching its map's size.
    for (int i = 0; i < mapCount && first + i < p - 7; ++i)
        DeliverToMirror(map[i], RxRingAt(ring, first + i), t);
    return true;
}

bool SyncBackwards(const unsigned char* ring, int p, const unsigned char* forwardSync) {
    return RxRingAt(ring, p - 1) == forwardSync[3] && RxRingAt(ring, p - 2) == forwardSync[2] &&
           RxRingAt(ring, p - 3) == forwardSync[1] && RxRingAt(ring, p - 4) == forwardSync[0];
}

int DecodeFixedMapFrame(const unsigned char* ring, int p, int s, int fill, int T, int L,
                        const unsigned char* sync, const int* map, int mapCount) {
    // The frame takes L + 6 bytes: two leading complements, the payload, then length, type and two
    // check bytes. Requiring them all within fill keeps bytes from before the last recognised
    // packet out of the match.
    if (L + 6 > fill || RxRingAt(ring, p) != L) return K_PKT_NONE;
    if (!SyncBackwards(ring, p, sync)) return K_PKT_NONE;
    // The checksum must pass before anything is delivered, or a corrupted frame would overwrite
    // good mirror values.
    if (!FrameEnvelopeChecks(ring, p, L, T, s)) return K_PKT_NONE;
    if (!FramePayloadToMirror(ring, p, p - L, map, mapCount)) return K_PKT_NONE;
    ShiftPacketTimes();
    return T;
}

// Legacy packets: N bytes ending at the newest byte, 4 sync bytes, D data bytes, 255 - S, S.
int CheckLegacyPacket(const unsigned char* ring, int newestIdx, unsigned char* out, int fill, int N, int D,
                      const unsigned char* sync) {
    if (!ring || !out || newestIdx < 0 || newestIdx >= K_RX_RING_SIZE) return -5;
    if (fill < N) return -3;
    const int first = newestIdx - N + 1;
    for (int i = 0; i < 4; ++i)
        if (RxRingAt(ring, first + i) != sync[i]) return -1;
    unsigned sum = 0;
    for (int i = 0; i < D; ++i)
        sum += RxRingAt(ring, first + 4 + i);
    sum &= 0xFFu;
    if ((RxRingAt(ring, first + 4 + D) ^ 0xFFu) != sum || RxRingAt(ring, first + 5 + D) != sum) return -2;
    if (((first + N - 1) & (K_RX_RING_SIZE - 1)) != newestIdx) return -4;
    for (int i = 0; i < D; ++i)
        out[i] = RxRingAt(ring, first + 4 + i);
    ShiftPacketTimes();
    return 0;
}

// The checksum covers the command and the six data bytes but not the header, and its complement
// goes in front of it. Command 82 with data 1, 0, 0, 0, 0, 0 gives 83 in out[11] and 172 in
// out[10]. Data values are cut to their low byte, so a larger number must be split by the caller.
void BuildCmdPacket(const unsigned char* header, int command, const int* data, unsigned char* out) {
    out[0] = header[0];
    out[1] = header[1];
    out[2] = header[2];
    out[3] = static_cast<unsigned char>(command);
    unsigned sum = out[3];
    for (int i = 0; i < 6; ++i) {
        out[4 + i] = static_cast<unsigned char>(data[i]);
        sum += out[4 + i];
    }
    out[11] = static_cast<unsigned char>(sum);
    out[10] = static_cast<unsigned char>(255u - out[11]);
}

} // namespace

// Changes what is sent and what is recognised from the next byte on. The receive ring is left
// alone, so bytes already in it are then compared with the new sync set.
int SelectFamilyBytes(int family) {
    const FAMILY_BYTES& f = FamilyOf(family);
    std::memcpy(GLBL_FamilyHeader, f.header, sizeof GLBL_FamilyHeader);
    std::memcpy(FamilySyncSet, f.sync, sizeof FamilySyncSet);
    return 1;
}

int SendCmdPacket(int command, int d0, int d1, int d2, int d3, int d4, int d5, int sendMode) {
    // Replies to earlier commands must not be left waiting in the port.
    ReceivePump();
    const int data[6] = {d0, d1, d2, d3, d4, d5};
    unsigned char packet[K_CMD_PACKET_SIZE];
    BuildCmdPacket(GLBL_FamilyHeader, command, data, packet);
    if (SimulatorAnswers()) {
        const int r = GLBL_SimCalls.ExecutePacket(packet);
        if (r < 0) return -2;
        // The simulated controller has taken the command: what the mirror held before may be out of date.
        GLBL_LastSendTime = ClockNow();
        return r;
    }
    return SerialSendPacket(packet, K_CMD_PACKET_SIZE);
}

// Takes the header straight from the given family and leaves GLBL_FamilyHeader and FamilySyncSet
// unchanged, so a controller of another family can be addressed while reception stays set for the
// current one.
int SendCmdPacketToFamily(int family, int command, int d0, int d1, int d2, int d3, int d4, int d5,
                          int sendMode) {
    ReceivePump();
    const int data[6] = {d0, d1, d2, d3, d4, d5};
    unsigned char packet[K_CMD_PACKET_SIZE];
    BuildCmdPacket(FamilyOf(family).header, command, data, packet);
    if (SimulatorAnswers()) {
        GLBL_SimCalls.ExecutePacket(packet);
        return 0;
    }
    return SerialSendPacket(packet, K_CMD_PACKET_SIZE);
}

int SerialSendPacket(const unsigned char* buffer, int length) {
    if (GLBL_CommPortIdx == K_NO_VALUE) return -2;
    // Only the low byte of the counter is compared, which is enough to notice the next packet even
    // when the count passes from 255 to 0.
    const int countByte = GLBL_RxPacketCount & 0xFF;
    if (GLBL_WaitForPacket == 1) {
        const uint32_t start = GetMsTickCount();
        while ((GLBL_RxPacketCount & 0xFF) == countByte && MsElapsed(start, GetMsTickCount()) <= 200 &&
               GLBL_ExitRequested != 1) {
            ReceivePump();
            // Bounded by time, not passes: a short sleep keeps the wait from spinning a core.
            SysSleepMs(1);
        }
    }
    // A write that takes longer than 250 ms counts as failed and is repeated, up to 11 times in
    // all. An error from the write itself ends the send at once and leaves the port open.
    for (int attempt = 0; attempt < 11; ++attempt) {
        const uint32_t start = GetMsTickCount();
        if (CommPortWrite(GLBL_CommPortIdx, buffer, length) < 0) return -2;
        if (MsElapsed(start, GetMsTickCount()) <= 250) {
            GLBL_LastSendTime = ClockNow();
            return 0;
        }
    }
    CommPortClose(GLBL_CommPortIdx);
    // With the index cleared, later sends return -2 at the top, so the message box is not shown
    // again for each of them.
    GLBL_CommPortIdx = K_NO_VALUE;
    AppMessageBox("Serial Communications failed1!", "Hardware Fault...", MB_OK);
    return -2;
}

// Returns K_PKT_NONE until a byte completes a packet. The legacy forms are tried only when a
// packetBuffer is given, which must hold at least 55 bytes.
int FeedRxByte(unsigned char byte, unsigned char* packetBuffer) {
    RX_RING& r = GLBL_RxRing;
    const int newest = r.writeIdx & (K_RX_RING_SIZE - 1);
    r.bytes[newest] = byte;
    r.writeIdx = (newest + 1) & (K_RX_RING_SIZE - 1);
    // The cap stays above the longest possible frame, 255 + 6 = 261 bytes, and below the ring
    // size, so a full-length frame can match and no overwritten byte is counted.
    if (++r.fill > K_RX_FILL_CAP) r.fill = K_RX_FILL_CAP;

    const int framed = FrameRecognise(r.bytes, newest, r.fill);
    if (framed != K_PKT_NONE) {
        // Starting the count again stops the bytes of this packet from being used in another one.
        // This also happens for K_PKT_BAD_STREAM_ENTRY, since that frame did end here.
        r.fill = 0;
        return framed;
    }
    if (!packetBuffer) return K_PKT_NONE;
    if (CheckLegacyFastPkt(r.bytes, newest, packetBuffer, r.fill) == 0) {
        r.fill = 0;
        return K_PKT_LEGACY_DATA;
    }
    if (CheckLegacyEEPROMFastPkt(r.bytes, newest, packetBuffer, r.fill) == 0) {
        r.fill = 0;
        return K_PKT_LEGACY_EEPROM;
    }
    return K_PKT_NONE;
}

// Reads the trailer backwards: check byte, its complement, type, then length at p. The complement
// test is a cheap filter that turns away most bytes before a decoder runs. Indexes may go below
// zero here, as RxRingAt wraps them.
int FrameRecognise(const unsigned char* ring, int newestIdx, int fill) {
    const int s = RxRingAt(ring, newestIdx);
    if (RxRingAt(ring, newestIdx - 1) != 255 - s) return K_PKT_NONE;
    const int p = newestIdx - 3;
    switch (RxRingAt(ring, newestIdx - 2)) {
        case K_FRAME_REG_MAP:
            return DecodeRegMapFrame(ring, p, s, fill);
        case K_FRAME_EXT_REG_MAP:
            return DecodeExtRegMapFrame(ring, p, s, fill);
        case K_FRAME_REG_LIST:
            return DecodeRegListFrame(ring, p, s, fill);
        case K_FRAME_EEPROM:
            return DecodeEEPROMFrame(ring, p, s, fill);
        case K_FRAME_CUSTOM_STREAM:
            return GLBL_CustomStreamDecoder
                       ? GLBL_CustomStreamDecoder(ring, p & (K_RX_RING_SIZE - 1), s, fill)
                       : K_PKT_NONE;
        default:
            return K_PKT_NONE;
    }
}

int DecodeRegMapFrame(const unsigned char* ring, int p, int s, int fill) {
    return DecodeFixedMapFrame(ring, p, s, fill, K_FRAME_REG_MAP, 67, K_SYNC_REG_MAP, K_REG_MAP01.data(),
                               int(K_REG_MAP01.size()));
}

int DecodeExtRegMapFrame(const unsigned char* ring, int p, int s, int fill) {
    return DecodeFixedMapFrame(ring, p, s, fill, K_FRAME_EXT_REG_MAP, 121, K_SYNC_EXT_REG_MAP,
                               K_REG_MAP02.data(), int(K_REG_MAP02.size()));
}

int DecodeRegListFrame(const unsigned char* ring, int p, int s, int fill) {
    const int L = RxRingAt(ring, p);
    // The listed part is n (address high, address low, value) groups; anything else is malformed.
    if (L < 33 || L > 81 || (L - 33) % 3 != 0 || L + 6 > fill) return K_PKT_NONE;
    if (!SyncBackwards(ring, p, K_SYNC_REG_LIST)) return K_PKT_NONE;
    if (!FrameEnvelopeChecks(ring, p, L, K_FRAME_REG_LIST, s)) return K_PKT_NONE;
    if (!FramePayloadToMirror(ring, p, p - 33, K_REG_LIST_MAP.data(), int(K_REG_LIST_MAP.size())))
        return K_PKT_NONE;
    const int32_t t = ClockNow();
    const int start = p - L;
    const int n = (L - 33) / 3;
    // All address pairs come first, then all values. With L = 39, n is 2: the addresses lie at
    // start to start + 3, the values at start + 4 and start + 5, and the fixed 33-byte part
    // follows.
    for (int i = 0; i < n; ++i) {
        const int address = RxRingAt(ring, start + 2 * i) * 256 + RxRingAt(ring, start + 2 * i + 1);
        DeliverToMirror(address, RxRingAt(ring, start + 2 * n + i), t);
    }
    ShiftPacketTimes();
    return K_FRAME_REG_LIST;
}

int DecodeEEPROMFrame(const unsigned char* ring, int p, int s, int fill) {
    const int L = RxRingAt(ring, p);
    if (L < 61 || L > 249 || L + 6 > fill) return K_PKT_NONE;
    // The EEPROM sync bytes stand in reverse order here, with FamilySyncSet[7] first on the wire,
    // whereas a legacy EEPROM packet carries the same four bytes forwards.
    if (RxRingAt(ring, p - 1) != FamilySyncSet[4] || RxRingAt(ring, p - 2) != FamilySyncSet[5] ||
        RxRingAt(ring, p - 3) != FamilySyncSet[6] || RxRingAt(ring, p - 4) != FamilySyncSet[7])
        return K_PKT_NONE;
    const int start = p - L;
    const unsigned char notL = RxRingAt(ring, start - 1);
    const unsigned char notT = RxRingAt(ring, start - 2);
    if (notL + L != 255 || notT != 255 - K_FRAME_EEPROM) return K_PKT_NONE;
    // The payload must agree with itself: byte 36 is 255, and byte 55 gives the number of bytes
    // beyond the basic 61. A value of 20 there requires L = 81.
    if (RxRingAt(ring, start + 36) != 255 || L != 61 + RxRingAt(ring, start + 55)) return K_PKT_NONE;
    // The payload is copied out because it may wrap round the end of the ring, while the copier
    // takes one continuous block.
    std::array<unsigned char, K_RX_PACKET_BUFFER_SIZE> payload{};
    unsigned sum = unsigned(K_FRAME_EEPROM) + unsigned(L) + notL + notT;
    for (int i = 0; i < L; ++i) {
        payload[size_t(i)] = RxRingAt(ring, start + i);
        sum += payload[size_t(i)];
    }
    if ((sum & 0xFFu) != unsigned(s)) return K_PKT_NONE;
    // The copier runs only after the checksum has passed. If it declines the data, the frame
    // counts as not received and the packet times stay unchanged.
    if (GLBL_EEPROMSetCopier && GLBL_EEPROMSetCopier(payload.data(), K_EEPROM_COPY_FRAMED) != 1)
        return K_PKT_NONE;
    ShiftPacketTimes();
    return K_FRAME_EEPROM;
}

int CheckLegacyFastPkt(const unsigned char* ring, int newestIdx, unsigned char* out, int fill) {
    return CheckLegacyPacket(ring, newestIdx, out, fill, K_LEGACY_FAST_PKT_SIZE, 28, FamilySyncSet);
}

int CheckLegacyEEPROMFastPkt(const unsigned char* ring, int newestIdx, unsigned char* out, int fill) {
    return CheckLegacyPacket(ring, newestIdx, out, fill, K_LEGACY_EEPROM_PKT_SIZE, 55, FamilySyncSet + 4);
}

// Needs the 28 data bytes that CheckLegacyFastPkt leaves in its buffer: 25 mapped values, then the
// roving address and its value. FeedRxByte does not call this, so its caller has to after
// K_PKT_LEGACY_DATA for the mirror to be updated.
void CopyFastPktToMirror(const unsigned char* data) {
    if (!data) return;
    const int32_t t = ClockNow();
    for (size_t i = 0; i < K_LEGACY_PKT_MAP.size(); ++i)
        DeliverToMirror(K_LEGACY_PKT_MAP[i], data[i], t);
    DeliverToMirror(K_ROVING_ADDR_HI, data[25], t);
    DeliverToMirror(K_ROVING_ADDR_LO, data[26], t);
    DeliverToMirror(data[25] * 256 + data[26], data[27], t);
}

void PacketFramingResetState() {
    std::memcpy(GLBL_FamilyHeader, K_HAND_WRIST_FAMILY.header, sizeof GLBL_FamilyHeader);
    std::memcpy(FamilySyncSet, K_HAND_WRIST_FAMILY.sync, sizeof FamilySyncSet);
    GLBL_RxRing = {};
    GLBL_LastPacketTime = -1;
    GLBL_PrevPacketTime = -1;
    GLBL_RxPacketCount = 0;
    GLBL_WaitForPacket = 0;
    GLBL_LastSendTime = 0;
    // The custom stream decoder is put back, but the two hooks below are cleared and have to be
    // installed again after a reset.
    GLBL_CustomStreamDecoder = DecodeCustomStreamFrame;
    GLBL_EEPROMSetCopier = nullptr;
    GLBL_NodeCfgIdxLookup = nullptr;
}

// The digits, 0x3A to 0x40 and the capitals join into one run from 0x30 to 0x5A; lower-case
// letters are refused.
int IsCmdChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 0x3A && c <= 0x40) || c == 0x2E;
}

// Does not test the complement of s, which FrameRecognise has already done. Each complement pair
// adds 255, so for T = 1 and L = 67 the sum starts at 1 + 67 + 188 + 254 = 510, or 254 in the low
// byte, before the payload is added.
bool FrameEnvelopeChecks(const unsigned char* ring, int p, int L, int T, int s) {
    const int start = p - L;
    const unsigned char notL = RxRingAt(ring, start - 1);
    const unsigned char notT = RxRingAt(ring, start - 2);
    if (notL + L != 255 || notT != 255 - T) return false;
    unsigned sum = unsigned(T) + unsigned(L) + notL + notT;
    for (int i = start; i < p; ++i)
        sum += RxRingAt(ring, i);
    return (sum & 0xFFu) == unsigned(s);
}
