// The simulated controller's custom register streams: its stream lists, preset lists, one-frame preset
// queue and the frames it composes from them (the frame's layout is in link/CSRC_CustomStreams.h).
#pragma once

#include "link/CSRC_CustomStreams.h"

#include <array>
#include <cstdint>

constexpr int K_STREAM_LIST_ENTRIES = 25;
constexpr int K_STREAM_UNUSED_ENTRY = 4095;    // an entry slot with no range
constexpr int K_STREAM_LIST_TOO_LONG = -26001; // a list whose frame would pass 255 payload bytes
constexpr int K_STREAM_QUEUE_SIZE = 32;
constexpr int K_STREAM_QUEUE_EMPTY = -20000;

// A stream list: entries (bytes - 1) << 12 | address; the list ends at the first entry whose address
// is 3072 or more (unused slots hold 4095).
struct STREAM_LIST {
    int lastIdx = -1;    // last entry that the frame carries; -1 when empty
    int frameLength = 4; // the L the list produces
    unsigned char changed = 0;
    std::array<uint16_t, K_STREAM_LIST_ENTRIES> entries{};
};

// The ring of one-frame preset requests.
struct STREAM_PRESET_QUEUE {
    std::array<unsigned char, K_STREAM_QUEUE_SIZE> presets{};
    int writePos = 0;
    int readPos = 0;
    unsigned char empty = 1;
    unsigned char full = 0;
};

// Entry helpers.
inline int StreamEntryAddress(uint16_t entry) {
    return entry & 0x0FFF;
}
inline int StreamEntryBytes(uint16_t entry) {
    return ((entry >> 12) & 7) + 1;
}
// Relation of a new range [a, a + n - 1] to an entry [b, b + m - 1]: 0 identical, 2 entry inside the new
// range, -2 new range inside the entry, -1 entry begins inside and ends after, 1 entry begins before and
// ends inside, 3 / 4 entry ends right before / well before, -3 / -4 entry begins right after / well after.
int StreamRangeRelation(int a, int n, int b, int m);

// An empty list (every slot unused, L = 4).
void ClearStreamList(STREAM_LIST* list);
// Recomputes the frame length and the last index: 1, or -26001 when an entry had to be left out.
int RecomputeStreamList(STREAM_LIST* list);
// Writes one frame of the list's ranges, values from the simulated map; its length.
int ComposeCustomStreamFrame(unsigned char* out, const STREAM_LIST* list);
// Empties the list and copies the preset's entries; their number.
int LoadPresetStreamList(int preset, STREAM_LIST* list);

// The simulated controller's working list and preset queue (state in GLBL_SimNode).
int AddStreamRange(int code, int address);
void ResetStreamList();
int QueueStreamPresets(int count, int preset);
int NextQueuedPreset();
// One reply step of stream 165: the frame's length, the frame in out.
int SimNodeStreamStep(unsigned char* out);
