// The tracked allocator from which every stored record, array and text buffer comes, the
// 128-character text buffers, and the scratch pools that formatting routines hand texts out of.
//
// Texts handed out from the scratch pools stay valid only until the pool wraps; callers copy what
// they keep.
#pragma once

#include <cstddef>
#include <string>

constexpr int K_MAX_TRACKED_ALLOCS = 4096;
constexpr int K_STRING_BUFFER_CHARS = 128;
constexpr int K_NEW_STR_BFR_POOL_BYTES = 2051;
constexpr int K_TMP_HUGE_BFR_BYTES = 8193;
constexpr int K_TMP_HUGE_BFR_COUNT = 3;

// The 128-character text buffer (and its terminator) that streload keeps in a holder.
typedef char STRING_BUFFER[K_STRING_BUFFER_CHARS + 1];

// A holder for a path or file name: it grows with the text, because a Linux path may be far
// longer than a STRING_BUFFER.
typedef std::string PATH_HOLDER;

// Registry of the tracked blocks in allocation order (addresses, count).
extern void* GLBL_TrackedAllocs[K_MAX_TRACKED_ALLOCS];
extern int GLBL_TrackedAllocCount;

// With a holder: allocates count x size zeroed bytes, stores the block in the (empty) holder,
// records it and returns it; 0 after a fatal message when the holder is already set, the registry
// is full or memory is short. With no holder, count 0, size -1 and no names: frees every recorded
// block, last first, and empties the registry. With no holder otherwise: 0.
void* AllocTrackedObjects(void** holder, unsigned long count, const char* typeName, int size,
                          const char* callerName);

// Typed holders go through the same routine.
template <class T>
T* AllocTrackedObjects(T** holder, unsigned long count, const char* typeName, int size,
                       const char* callerName) {
    if (holder == nullptr)
        return static_cast<T*>(
            AllocTrackedObjects(static_cast<void**>(nullptr), count, typeName, size, callerName));
    void* block = *holder;
    void* result = AllocTrackedObjects(&block, count, typeName, size, callerName);
    *holder = static_cast<T*>(block);
    return static_cast<T*>(result);
}

// Frees every tracked block (the program end does this).
inline void FreeAllTrackedObjects() {
    AllocTrackedObjects(static_cast<void**>(nullptr), 0, nullptr, -1, nullptr);
}

// An array of n null text pointers in the empty holder: 1, or -2 after a fatal message.
int StrArrayAlloc(char*** holder, int n);
// An exact-size copy of text in the empty holder: 1 (also for no text), or -2 after a fatal message.
int strbuild(char** holder, const char* text);
// Copies text (at most 128 characters) into the holder's STRING_BUFFER, allocating it on first use;
// returns the length copied, 0 for no text or after a fatal message (longer text, no memory).
int streload(char** holder, const char* text);
// Copies a path of any length into its holder; returns the length copied, 0 for no text, -2 for no
// holder (after the null-argument message).
int pathreload(PATH_HOLDER* holder, const char* path);

// A scratch text from the 2051-byte pool. With n of 1 or more, n bytes are reserved (a terminator
// follows them); with n below 1 (for example -32767) the caller may write at least 256 bytes and
// the next call skips whatever text it wrote.
char* NewStrBfr(int n);
// Drops the text pools, so the next use starts on fresh ones as at program start.
void TrackedAllocResetPools();
// The next of three 8193-byte scratch buffers (0, 1, 2, 0, ...).
char* TmpHugeBfr();
