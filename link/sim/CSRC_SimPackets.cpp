/*
 * Checks incoming 12-byte command packets and builds the legacy and EEPROM packets that answer
 * them. Received bytes go one at a time through ScanRxCmdPacket, which keeps the latest ones in
 * gCmdScan and copies out a complete packet; UnpackCmdPacket splits such a packet into command and
 * data. The builders write into the caller's buffer, which must be large enough, and return the
 * length, or 0 when they cannot build. The expanded EEPROM builders share one frame layout and
 * keep their name lookups in gExpanded, while the plain one has its own layout.
 */
#include "link/sim/CSRC_SimPackets.h"

#include "link/CSRC_PacketFraming.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <array>
#include <cstring>

namespace {

// Both EEPROM layouts put these bytes ahead of the values; ComposeEEPROMFrame relies on the length
// of 37 for its fixed offsets.
constexpr unsigned char K_EEPROM_DESCRIPTORS[37] = {
    0,  123, 0, 125, 0, 116, 0, 117, 2, 94,  2, 95,  2, 96, 2, 97,  2, 98, 2,
    99, 120, 6, 120, 7, 121, 1, 121, 5, 121, 6, 121, 7, 96, 7, 121, 0, 255};

// Writes the framed-packet envelope around payload out[2 .. 2+L-1]; returns the frame length.
int CloseFrame(unsigned char* out, int T, int L) {
    // Type and length lead the frame as complements and follow the payload in plain form, so a
    // receiver can check one against the other. The buffer needs L + 6 bytes, and L must fit in
    // one byte.
    out[0] = static_cast<unsigned char>(255 - T);
    out[1] = static_cast<unsigned char>(255 - L);
    out[L + 2] = static_cast<unsigned char>(L);
    out[L + 3] = static_cast<unsigned char>(T);
    unsigned sum = 0;
    for (int i = 0; i <= L + 3; ++i)
        sum += out[i];
    // The sum is stored first because its complement is taken from the byte already cut to eight
    // bits.
    out[L + 5] = static_cast<unsigned char>(sum);
    out[L + 4] = static_cast<unsigned char>(255u - out[L + 5]);
    return L + 6;
}

int LowByteOrFF(const int* values, int count, int i) {
    if (!values || i >= count) return 0xFF;
    return values[i] & 0xFF;
}

// Builds an EEPROM frame of expansion kind `kind` with the given expansion bytes.
int ComposeEEPROMFrame(const int* setValues, int setCount, int kind, const unsigned char* expansion, int n,
                       unsigned char* out) {
    // 37 descriptor bytes, 18 values, the count, the kind and 4 sync bytes make 61; with n = 16
    // the payload is 77 bytes and the frame 83.
    const int L = 61 + n;
    unsigned char* payload = out + 2;
    std::memcpy(payload, K_EEPROM_DESCRIPTORS, sizeof K_EEPROM_DESCRIPTORS);
    for (int i = 0; i < 18; ++i)
        payload[37 + i] = static_cast<unsigned char>(LowByteOrFF(setValues, setCount, i));
    payload[55] = static_cast<unsigned char>(n);
    payload[56] = static_cast<unsigned char>(kind);
    for (int i = 0; i < n; ++i)
        payload[57 + i] = expansion[i];
    for (int i = 0; i < 4; ++i)
        payload[57 + n + i] = FamilySyncSet[7 - i];
    return CloseFrame(out, K_FRAME_EEPROM, L);
}

// Looks the names up once; false (after telling the user) when one is unknown.
template <size_t N>
bool LookUpNodeCfgNames(const char* const (&names)[N], std::array<int, N>& indexes, bool& known,
                        const char* caller) {
    if (!known) {
        for (size_t i = 0; i < N; ++i) {
            indexes[i] = GLBL_NodeCfgIdxLookup ? GLBL_NodeCfgIdxLookup(names[i]) : -32767;
            if (indexes[i] < 0) {
                AppMessageBox("Internal Error!", caller, MB_OK);
                return false;
            }
        }
        // Set after the last name is found, so a failed lookup is tried again from the start at
        // the next call.
        known = true;
    }
    return true;
}

int SetValue(const int* values, int count, int i) {
    if (!values || i < 0 || i >= count) return 0xFFFF;
    return values[i];
}

} // namespace

// Layout: three header bytes, the command, six data bytes, then the complement of the sum and the
// sum itself. The outputs are written after all checks pass, and either pointer may be null.
int UnpackCmdPacket(const unsigned char* packet, int* command, int* data) {
    if (!packet) return -2;
    if (std::memcmp(packet, GLBL_FamilyHeader, 3) != 0 || !IsCmdChar(packet[3])) return -2;
    unsigned sum = 0;
    for (int i = 3; i < 10; ++i)
        sum += packet[i];
    sum &= 0xFFu;
    if ((packet[10] ^ 0xFFu) != sum || packet[11] != sum) return -2;
    if (command) *command = packet[3];
    if (data)
        for (int i = 0; i < 6; ++i)
            data[i] = packet[4 + i];
    return 0;
}

namespace {

// The command-packet scanner's bytes, the header it latched at its first byte, and the roving address
// the simulator's fast packet last carried.
struct CMD_SCAN_STATE {
    unsigned char ring[64] = {};
    int writeIdx = 0;
    int count = 0;
    bool latched = false;
    unsigned char header[3] = {};
    int previousRoving = 0;
};
CMD_SCAN_STATE gCmdScan;

// Node-configuration indexes of the expanded EEPROM frames, looked up on first use.
struct EXPANDED_INDEXES {
    std::array<int, 8> handWrist{};
    bool handWristKnown = false;
    std::array<int, 1> vantorArm{};
    bool vantorArmKnown = false;
};
EXPANDED_INDEXES gExpanded;

} // namespace

void SimPacketsResetState() {
    gCmdScan = {};
    gExpanded = {};
}

int ScanRxCmdPacket(unsigned char byte, unsigned char* outPacket) {
    auto& ring = gCmdScan.ring;
    int& writeIdx = gCmdScan.writeIdx;
    int& count = gCmdScan.count;
    bool& latched = gCmdScan.latched;
    auto& header = gCmdScan.header;
    // The header in force at the first byte is kept, so a later change to GLBL_FamilyHeader has no
    // effect here until SimPacketsResetState.
    if (!latched) {
        std::memcpy(header, GLBL_FamilyHeader, sizeof header);
        latched = true;
    }
    ring[writeIdx] = byte;
    writeIdx = (writeIdx + 1) & 63;
    // Failed checks leave the count at 12, so the window slides on by one byte per call and finds
    // a packet that follows stray bytes.
    if (count < 12) ++count;
    if (count < 12) return -3;
    unsigned char last[12];
    for (int i = 0; i < 12; ++i)
        last[i] = ring[(writeIdx - 12 + i) & 63];
    if (std::memcmp(last, header, 3) != 0) return -1;
    unsigned sum = 0;
    for (int i = 3; i < 10; ++i)
        sum += last[i];
    sum &= 0xFFu;
    if ((last[10] ^ 0xFFu) != sum || last[11] != sum) return -2;
    if (outPacket) std::memcpy(outPacket, last, 12);
    // Asks for twelve new bytes, so no byte of an accepted packet counts towards the next one.
    count = 0;
    return 0;
}

int GenSimFastPkt(const unsigned char* map, int rovingAddr, unsigned char* out) {
    int& previousRoving = gCmdScan.previousRoving;
    if (!map || !out) return 0;
    // K_NO_VALUE repeats the last roving address; an address outside the mirror becomes 0, and
    // that 0 is remembered too.
    int roving = rovingAddr == K_NO_VALUE ? previousRoving : rovingAddr;
    if (roving < 0 || roving >= K_REG_MIRROR_SIZE) roving = 0;
    previousRoving = roving;
    std::memcpy(out, FamilySyncSet, 4);
    unsigned char* data = out + 4;
    // The map must not exceed 25 entries, because the roving address and its value follow at 25 to
    // 27.
    for (size_t i = 0; i < K_LEGACY_PKT_MAP.size(); ++i)
        data[i] = map[K_LEGACY_PKT_MAP[i]];
    data[25] = static_cast<unsigned char>(roving >> 8);
    data[26] = static_cast<unsigned char>(roving & 0xFF);
    data[27] = map[roving];
    unsigned sum = 0;
    for (int i = 0; i < 28; ++i)
        sum += data[i];
    out[33] = static_cast<unsigned char>(sum);
    out[32] = static_cast<unsigned char>(255u - out[33]);
    return K_LEGACY_FAST_PKT_SIZE;
}

int GenSimEEPROMFastPkt(const int* setValues, int setCount, unsigned char* out) {
    if (!out) return 0;
    std::memcpy(out, FamilySyncSet + 4, 4);
    int k = 4;
    std::memcpy(out + k, K_EEPROM_DESCRIPTORS, sizeof K_EEPROM_DESCRIPTORS);
    k += int(sizeof K_EEPROM_DESCRIPTORS);
    for (int i = 0; i < 18; ++i) {
        if (setValues) {
            // The first missing or negative value ends the list and shortens the packet: ten
            // values give 4 + 37 + 10 + 2 = 53 bytes, while no set at all gives 18 filler bytes
            // and 61.
            if (i >= setCount || setValues[i] < 0) break;
            out[k++] = static_cast<unsigned char>(setValues[i] & 0xFF);
        } else {
            out[k++] = 0xFF;
        }
    }
    unsigned sum = 0;
    for (int i = 4; i < k; ++i)
        sum += out[i];
    out[k] = static_cast<unsigned char>(255u - (sum & 0xFFu));
    out[k + 1] = static_cast<unsigned char>(sum);
    return k + 2;
}

int GenExpandedEEPROM_FastPkt(const int* setValues, int setCount, unsigned char* out) {
    static const char* const names[8] = {
        "Grip_InputForceGain",    "Grip_ContactThresh", "Grip_FeedbackThresh", "Grip_EventForceThresh1",
        "Grip_EventForceThresh2", "ClasmoInputGain",    "ClasmoUserInputMax",  "ClasmoForceMax"};
    auto& indexes = gExpanded.handWrist;
    if (!LookUpNodeCfgNames(names, indexes, gExpanded.handWristKnown, "GenExpandedEEPROM_FastPkt") || !out)
        return 0;
    unsigned char expansion[16];
    for (int i = 0; i < 8; ++i) {
        // A value the set does not hold comes back as 0xFFFF and is sent as two 0xFF bytes.
        const int v = SetValue(setValues, setCount, indexes[size_t(i)]);
        expansion[2 * i] = static_cast<unsigned char>((v >> 8) & 0xFF);
        expansion[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
    }
    return ComposeEEPROMFrame(setValues, setCount, 1, expansion, 16, out);
}

int GenExpandedEEPROM_FastPktVantorArm(const int* setValues, int setCount, unsigned char* out) {
    static const char* const names[1] = {"VantorArmLockTime"};
    auto& indexes = gExpanded.vantorArm;
    if (!LookUpNodeCfgNames(names, indexes, gExpanded.vantorArmKnown, "GenExpandedEEPROM_FastPktVantorArm") ||
        !out)
        return 0;
    const unsigned char expansion[1] = {
        static_cast<unsigned char>(SetValue(setValues, setCount, indexes[0]) & 0xFF)};
    return ComposeEEPROMFrame(setValues, setCount, 0, expansion, 1, out);
}
