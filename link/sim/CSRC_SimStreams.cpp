/*
 * Decides which register ranges go into each custom stream frame and builds the frame from the
 * simulated register map. AddStreamRange and ResetStreamList edit the working list in
 * GLBL_SimNode, while queued presets wait in a ring. SimNodeStreamStep builds a frame from the
 * current list and then picks the list for the next one: a queued preset if there is one,
 * otherwise the working list when it has changed or a preset was just used. Code that edits
 * entries must run RecomputeStreamList afterwards, because the composer goes by lastIdx.
 */
#include "link/sim/CSRC_SimStreams.h"

#include "link/CSRC_PacketFraming.h"
#include "link/sim/CSRC_SimNode.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Packs the width less one into bits 12 to 14 and the address below: 3 bytes at 91 give 0x205B.
// Widths run from 1 to 8.
uint16_t MakeEntry(int bytes, int address) {
    return uint16_t(((bytes - 1) & 7) << 12 | (address & 0x0FFF));
}

struct PRESET_RANGE {
    int address;
    int bytes;
};

const std::vector<PRESET_RANGE>& PresetRanges(int preset) {
    static const std::vector<PRESET_RANGE> K_DEFAULT = {
        {0, 1},   {91, 3},  {96, 1},  {104, 2}, {116, 8}, {125, 7},  {133, 2},  {138, 1},  {148, 1},
        {393, 1}, {415, 1}, {606, 8}, {832, 1}, {994, 2}, {1023, 1}, {1264, 8}, {1272, 4}, {1280, 6}};
    static const std::vector<PRESET_RANGE> k1 = {
        {0, 5},   {91, 6},   {104, 2},  {116, 8},  {125, 7},  {133, 2},  {138, 1}, {148, 1}, {176, 1},
        {181, 8}, {363, 1},  {392, 1},  {415, 1},  {507, 5},  {606, 8},  {674, 1}, {783, 1}, {832, 1},
        {994, 2}, {1023, 1}, {1031, 1}, {1080, 8}, {1264, 8}, {1272, 4}, {1280, 6}};
    static const std::vector<PRESET_RANGE> k2 = {{119, 1},  {130, 1},  {507, 5},  {994, 2},
                                                 {1025, 8}, {1033, 8}, {1041, 8}, {1049, 8},
                                                 {1057, 8}, {1065, 8}, {1073, 8}, {1081, 7}};
    static const std::vector<PRESET_RANGE> k17 = {{0, 1},   {118, 1}, {120, 2}, {91, 2},
                                                  {138, 1}, {148, 1}, {606, 4}};
    static const std::vector<PRESET_RANGE> k19 = {{0, 1}, {121, 1}, {148, 1}, {176, 1}, {188, 1}};
    static const std::vector<PRESET_RANGE> k21 = {{0, 1},   {91, 2},  {116, 1}, {118, 1}, {120, 2}, {127, 1},
                                                  {134, 1}, {138, 1}, {393, 1}, {415, 1}, {608, 2}, {610, 4}};
    static const std::vector<PRESET_RANGE> k239 = {{1536, 8}, {1544, 8}, {1552, 8},
                                                   {1560, 2}, {1568, 8}, {1576, 2}};
    // Copies k239 when first built, so k239 has to be defined above it.
    static const std::vector<PRESET_RANGE> k22 = [] {
        std::vector<PRESET_RANGE> v = {{0, 1}, {121, 1}, {187, 1}, {323, 1}, {1264, 4}, {1268, 8}};
        v.insert(v.end(), k239.begin(), k239.end());
        return v;
    }();
    static const std::vector<PRESET_RANGE> K_NONE;
    switch (preset) {
        case 1:
        case 18:
            return k1;
        case 2:
            return k2;
        case 17:
            return k17;
        case 19:
            return k19;
        case 21:
            return k21;
        case 22:
            return k22;
        case 239:
            return k239;
        case 255:
            return K_NONE;
        default:
            return K_DEFAULT;
    }
}

// Tries to merge the new range [a, n bytes] into entry e by their relation; the merged entry, or -1.
int MergedEntry(int relation, int a, int n, int b, int m) {
    // Negative relations start the merged range at the new address a, positive ones at the entry's
    // b. For 4 bytes at 90 against 4 at 92 the relation is -1 and the result is 2 + 4 = 6 bytes at
    // 90. Eight bytes is the most an entry can hold.
    switch (relation) {
        case -3:
            return n + m <= 8 ? MakeEntry(n + m, a) : -1;
        case -1:
            return (b - a) + m <= 8 ? MakeEntry((b - a) + m, a) : -1;
        case 3:
            return m + n <= 8 ? MakeEntry(m + n, b) : -1;
        case 1:
            return a + n - b <= 8 ? MakeEntry(a + n - b, b) : -1;
        default:
            return -1;
    }
}

} // namespace

// Places range a against range b: 0 equal, 2 a contains b, -2 a lies inside b, 1 overlapping, 3
// touching, 4 apart, with a minus sign when a comes first. 4 bytes at 10 and 2 at 14 touch, giving
// -3. Equality is tested first because equal ranges would also pass as contained.
int StreamRangeRelation(int a, int n, int b, int m) {
    const int aEnd = a + n - 1;
    const int bEnd = b + m - 1;
    if (a == b && n == m) return 0;
    if (b >= a && bEnd <= aEnd) return 2;
    if (a >= b && aEnd <= bEnd) return -2;
    if (b > a && b <= aEnd && bEnd > aEnd) return -1;
    if (b < a && bEnd >= a && bEnd < aEnd) return 1;
    if (bEnd < a) return bEnd == a - 1 ? 3 : 4;
    return b == aEnd + 1 ? -3 : -4;
}

void ClearStreamList(STREAM_LIST* list) {
    if (!list) return;
    list->entries.fill(K_STREAM_UNUSED_ENTRY);
    list->lastIdx = -1;
    list->frameLength = 4;
}

// Each range costs its bytes plus a two-byte header on top of a base of 4: preset 17 has 7 ranges
// and 12 bytes, so 4 + 14 + 12 = 30. Counting stops at the first address outside the mirror, so
// used entries must stand together at the front.
int RecomputeStreamList(STREAM_LIST* list) {
    if (!list) return -2;
    int length = 4;
    int last = -1;
    int result = 1;
    for (int i = 0; i < K_STREAM_LIST_ENTRIES; ++i) {
        const uint16_t e = list->entries[size_t(i)];
        if (StreamEntryAddress(e) >= K_REG_MIRROR_SIZE) break;
        const int add = StreamEntryBytes(e) + 2;
        // Entries beyond this limit stay in the list, but lastIdx stops before them and they are
        // not sent.
        if (length + add > 255) {
            result = K_STREAM_LIST_TOO_LONG;
            break;
        }
        length += add;
        last = i;
    }
    list->frameLength = length;
    list->lastIdx = last;
    return result;
}

int ComposeCustomStreamFrame(unsigned char* out, const STREAM_LIST* list) {
    if (!out || !list) return 0;
    const auto& map = GLBL_SimNode.map;
    // Leaves room for the two leading bytes, which can be filled in once the payload length is
    // known.
    int k = 2;
    for (int i = 0; i <= list->lastIdx && i < K_STREAM_LIST_ENTRIES; ++i) {
        const uint16_t e = list->entries[size_t(i)];
        const int address = StreamEntryAddress(e);
        if (address >= K_SIM_MAP_SIZE) break;
        const int n = StreamEntryBytes(e);
        // Codes above 7 would read as an invalid header on the other side: the width is three bits.
        out[k++] = static_cast<unsigned char>(((n - 1) << 4) | (address >> 8));
        out[k++] = static_cast<unsigned char>(address & 0xFF);
        // Registers past the end of the map are sent as 0, so the data still matches the width in
        // the header.
        for (int j = 0; j < n; ++j)
            out[k++] = address + j < K_SIM_MAP_SIZE ? map[size_t(address + j)] : 0;
    }
    for (int s : K_STREAM_FRAME_SYNC)
        out[k++] = static_cast<unsigned char>(s);
    const int L = k - 2;
    out[0] = static_cast<unsigned char>(255 - K_FRAME_CUSTOM_STREAM);
    out[1] = static_cast<unsigned char>(255 - L);
    out[k++] = static_cast<unsigned char>(L);
    out[k++] = static_cast<unsigned char>(K_FRAME_CUSTOM_STREAM);
    unsigned sum = 0;
    for (int i = 0; i < k; ++i)
        sum += out[i];
    out[k + 1] = static_cast<unsigned char>(sum);
    out[k] = static_cast<unsigned char>(255u - out[k + 1]);
    return k + 2;
}

int LoadPresetStreamList(int preset, STREAM_LIST* list) {
    if (!list) return 0;
    ClearStreamList(list);
    const auto& ranges = PresetRanges(preset);
    int count = 0;
    for (const PRESET_RANGE& r : ranges) {
        if (count >= K_STREAM_LIST_ENTRIES) break;
        list->entries[size_t(count++)] = MakeEntry(r.bytes, r.address);
    }
    RecomputeStreamList(list);
    list->changed = 1;
    return count;
}

// Returns 1 when the range gets an entry of its own, and 0 when it is already covered, merges with
// an entry or replaces one. The search relies on entries in ascending address order.
int AddStreamRange(int code, int address) {
    STREAM_LIST& list = GLBL_SimNode.workingList;
    if (code < 0 || code > 15) code = 0;
    address = std::clamp(address, 0, K_REG_MIRROR_SIZE - 1);
    const uint16_t entryN = uint16_t(code << 12 | address);
    const int a = address;
    const int n = StreamEntryBytes(entryN);
    auto& e = list.entries;
    for (int i = 0; i < K_STREAM_LIST_ENTRIES; ++i) {
        const int b = StreamEntryAddress(e[size_t(i)]);
        const int m = StreamEntryBytes(e[size_t(i)]);
        const int relation = StreamRangeRelation(a, n, b, m);
        if (relation == 0 || relation == -2) return 0;
        if (relation == 2) {
            // The new range swallows this entry; any later entries it also swallows go too.
            e[size_t(i)] = entryN;
            int j = i + 1;
            while (j < K_STREAM_LIST_ENTRIES) {
                const int r = StreamRangeRelation(a, n, StreamEntryAddress(e[size_t(j)]),
                                                  StreamEntryBytes(e[size_t(j)]));
                // Removing an entry moves the next one into place j, so j stays put; ascending
                // order allows stopping at the first range not swallowed.
                if (r != 2 && r != 0) break;
                std::copy(e.begin() + j + 1, e.end(), e.begin() + j);
                e.back() = K_STREAM_UNUSED_ENTRY;
            }
            RecomputeStreamList(&list);
            list.changed = 1;
            return 0;
        }
        const int merged = MergedEntry(relation, a, n, b, m);
        if (merged >= 0) {
            e[size_t(i)] = uint16_t(merged);
            RecomputeStreamList(&list);
            list.changed = 1;
            return 0;
        }
        // The new range starts before this entry and could not be merged, so it goes in here; the
        // tail moves up one place and the last entry drops out.
        if (relation == -4 || relation == -3 || relation == -1) {
            std::copy_backward(e.begin() + i, e.end() - 1, e.end());
            e[size_t(i)] = entryN;
            break;
        }
        // The new range lies after all entries of a full list, so the first one gives way to it.
        if (i == K_STREAM_LIST_ENTRIES - 1) {
            std::copy(e.begin() + 1, e.end(), e.begin());
            e.back() = entryN;
            break;
        }
    }
    RecomputeStreamList(&list);
    list.changed = 1;
    return 1;
}

void ResetStreamList() {
    ClearStreamList(&GLBL_SimNode.workingList);
    GLBL_SimNode.workingList.changed = 1;
}

int QueueStreamPresets(int count, int preset) {
    STREAM_PRESET_QUEUE& q = GLBL_SimNode.presetQueue;
    for (int i = 0; i < count && !q.full; ++i) {
        q.presets[size_t(q.writePos)] = static_cast<unsigned char>(preset);
        q.writePos = (q.writePos + 1) % K_STREAM_QUEUE_SIZE;
        q.empty = 0;
        // Equal positions mean either full or empty, hence the two flags; once the ring is full,
        // further presets are dropped.
        if (q.writePos == q.readPos) q.full = 1;
    }
    return q.full;
}

int NextQueuedPreset() {
    STREAM_PRESET_QUEUE& q = GLBL_SimNode.presetQueue;
    if (q.empty) return K_STREAM_QUEUE_EMPTY;
    const int preset = q.presets[size_t(q.readPos)];
    q.readPos = (q.readPos + 1) % K_STREAM_QUEUE_SIZE;
    q.full = 0;
    if (q.readPos == q.writePos) q.empty = 1;
    return preset;
}

int SimNodeStreamStep(unsigned char* out) {
    SIM_NODE& s = GLBL_SimNode;
    SimNodeStreamSwitch();
    // The frame is built before the next list is chosen, so a preset taken from the queue in this
    // step shows up in the following frame.
    const int length = ComposeCustomStreamFrame(out, &s.currentList);
    const int preset = NextQueuedPreset();
    if (preset != K_STREAM_QUEUE_EMPTY) {
        // A queued preset is carried by the next frame only.
        LoadPresetStreamList(preset, &s.currentList);
        s.presetUsed = true;
    } else if (s.presetUsed || s.workingList.changed) {
        // presetUsed brings the working list back after a preset even if nobody has edited it
        // meanwhile.
        s.currentList = s.workingList;
        s.workingList.changed = 0;
        s.currentList.changed = 0;
        s.presetUsed = false;
    }
    return length;
}
