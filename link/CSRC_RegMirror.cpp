/*
 * Keeps the last received value of each register byte with its receive time, fresh bit and receive
 * count, in arrays that share the address as their key. DeliverToMirror brings them all up to date
 * for one byte and then calls the hook, while the age readers work from the time stamp alone. The
 * sign of a stamp tells a receipt from a reset mark.
 */
#include "link/CSRC_RegMirror.h"

#include "runtime/CSRC_TimeAndStop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

unsigned char RegisterMirror[K_REG_MIRROR_SIZE] = {};
uint16_t RegFreshBits[K_REG_FRESH_WORDS] = {};
int32_t RegTimeStamps[K_REG_MIRROR_SIZE] = {};
uint32_t RegRxCounts[K_REG_MIRROR_SIZE] = {};

MirrorWriteHookFn GLBL_MirrorWriteHook = nullptr;

namespace {

uint32_t Now() {
    return GetMsTickCount();
}

} // namespace

void RegMirrorResetState() {
    std::memset(RegisterMirror, 0, sizeof RegisterMirror);
    std::memset(RegFreshBits, 0, sizeof RegFreshBits);
    std::memset(RegTimeStamps, 0, sizeof RegTimeStamps);
    std::memset(RegRxCounts, 0, sizeof RegRxCounts);
    GLBL_MirrorWriteHook = nullptr;
}

void ClearFreshBits(int first, int count) {
    // Addresses past the mirror share the last word, so no call needs more than one pass over all words.
    const int64_t begin = first < 0 ? 0 : first;
    // The end counts from the first address as given, so a start of -3 with a count of 5 clears
    // just addresses 0 and 1.
    const int64_t end = std::min<int64_t>(int64_t(first) + count, begin + K_REG_MIRROR_SIZE + 16);
    for (int64_t a = begin; a < end; ++a) {
        const int word = std::min<int>(int(a >> 4), K_REG_FRESH_WORDS - 1);
        RegFreshBits[word] &= uint16_t(~(1u << (a & 15)));
    }
}

void SetFreshBit(int address) {
    if (address < 0) return;
    const int word = (address >> 4) < K_REG_FRESH_WORDS ? (address >> 4) : K_REG_FRESH_WORDS - 1;
    RegFreshBits[word] |= uint16_t(1u << (address & 15));
    if (address < K_REG_MIRROR_SIZE) ++RegRxCounts[address];
}

void ClearAllFreshBits() {
    std::memset(RegFreshBits, 0, sizeof RegFreshBits);
}

void ResetRegTimeStamps() {
    // The mark is stored negative so that readers can tell it from a receipt: a reset at 5000
    // stores -5000.
    const int32_t now = int32_t(Now());
    for (int32_t& stamp : RegTimeStamps)
        stamp = -now;
}

void DeliverToMirror(int address, unsigned char value, int32_t stamp) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return;
    RegisterMirror[address] = value;
    RegTimeStamps[address] = stamp;
    RegFreshBits[address >> 4] |= uint16_t(1u << (address & 15));
    ++RegRxCounts[address];
    // Comes last, so the hook finds value, stamp, fresh bit and count already updated.
    if (GLBL_MirrorWriteHook) GLBL_MirrorWriteHook(address);
}

int GetMirrorAgeMs(int address) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return -1;
    const int32_t stamp = RegTimeStamps[address];
    if (stamp > 0) return int(MsElapsed(uint32_t(stamp), Now()));
    // Subtracting a negative mark adds the two times: -5000 read at 6000 gives 11000, where
    // GetMirrorAgeMsWrapped gives 1000.
    return int(Now()) - stamp;
}

int GetMirrorAgeMsWrapped(int address) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return -1;
    const int32_t stamp = RegTimeStamps[address];
    return int(MsElapsed(uint32_t(std::abs(stamp)), Now()));
}
