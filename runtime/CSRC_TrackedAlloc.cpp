/*
 * Hands out zeroed heap blocks and records each address in a fixed table, so that one call can
 * free them all in reverse order. The array and string builders get their memory through
 * AllocTrackedObjects, which expects a holder that is still null; streload then reuses its buffer
 * in place on later calls. Failures go through the message and shut-down routines of the program
 * and still return an error value, so callers must test the result. The two scratch pools stay
 * outside the table and hand out short-lived space from shared positions that move on with each
 * call.
 */
#include "runtime/CSRC_TrackedAlloc.h"

#include "runtime/CSRC_TimeAndStop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

void* GLBL_TrackedAllocs[K_MAX_TRACKED_ALLOCS] = {};
int GLBL_TrackedAllocCount = 0;

namespace {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats in two passes: the first, with no buffer, measures the text, the second writes it. The
// measuring pass uses up its argument list, hence the copy. A formatting error or an empty result
// gives an empty string.
std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// The holders are not cleared, so pointers kept elsewhere must not be used after this.
void FreeAllRecorded() {
    for (int i = GLBL_TrackedAllocCount - 1; i >= 0; --i) {
        std::free(GLBL_TrackedAllocs[i]);
        GLBL_TrackedAllocs[i] = nullptr;
    }
    GLBL_TrackedAllocCount = 0;
}

void* NewZeroedBlock(unsigned long count, int size) {
    if (size < 0) return nullptr;
    unsigned long bytes = count * static_cast<unsigned long>(size);
    // Dividing back detects a product that wrapped: with a 64-bit count of 2^61 and size 8, bytes
    // becomes 0, and 0 / 8 differs from the count.
    if (size != 0 && bytes / static_cast<unsigned long>(size) != count) return nullptr;
    // A zero-byte request still yields a distinct block, so an empty array differs from "not allocated".
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

} // namespace

void* AllocTrackedObjects(void** holder, unsigned long count, const char* typeName, int size,
                          const char* callerName) {
    if (holder == nullptr) {
        if (count == 0 && size == -1 && typeName == nullptr && callerName == nullptr) FreeAllRecorded();
        return nullptr;
    }
    const char* caller = callerName ? callerName : "";
    const char* type = typeName ? typeName : "";
    if (*holder != nullptr) {
        FatalShutDown(
            FormatText("%s() attempted to overwrite a pointer\nto an existing %s object!", caller, type)
                .c_str());
        return nullptr;
    }
    void* block = nullptr;
    // No block is allocated unless a slot is free to record it; a full table leaves block null and
    // shares the failure path below.
    if (GLBL_TrackedAllocCount < K_MAX_TRACKED_ALLOCS) block = NewZeroedBlock(count, size);
    if (block == nullptr) {
        FatalShutDown(FormatText("%s() unable to allocate memory for %lu %s objects,\n%d bytes each!", caller,
                                 count, type, size)
                          .c_str());
        return nullptr;
    }
    GLBL_TrackedAllocs[GLBL_TrackedAllocCount++] = block;
    *holder = block;
    return block;
}

int StrArrayAlloc(char*** holder, int n) {
    if (holder == nullptr) {
        NullArgumentError("StrArrayAlloc", "arr");
        return -2;
    }
    if (*holder != nullptr) {
        return FatalShutDown("StrArrayAlloc: Array memory already allocated");
    }
    // The sign is tested before the cast, which would turn -1 into a huge count. With n at 0 the
    // holder still receives a one-byte block, so it counts as allocated.
    if (n < 0 || AllocTrackedObjects(holder, static_cast<unsigned long>(n), "char*",
                                     static_cast<int>(sizeof(char*)), "StrArrayAlloc") == nullptr) {
        return FatalShutDown("StrArrayAlloc: Cannot allocate required memory");
    }
    return 1;
}

int strbuild(char** holder, const char* text) {
    if (holder == nullptr) {
        NullArgumentError("strbuild", "sptr");
        return -2;
    }
    // Comes before the holder test, so a null text succeeds even when the holder is already set.
    if (text == nullptr) return 1;
    if (*holder != nullptr) {
        ShowFatalErrorMessage("strbuild: Attempted to write over a previously built string");
        std::fprintf(stderr, "Built string:\n %.70s\n Input string:\n %.70s\n", *holder, text);
        DelaySeconds(5);
        RequestProgramShutDown(0);
        return -2;
    }
    size_t length = std::strlen(text);
    if (AllocTrackedObjects(holder, length + 1, "char_string", 1, "strbuild") == nullptr) {
        ShowFatalErrorMessage("Unable to allocate memory for storage of string below:");
        std::fprintf(stderr, "%.80s\n", text);
        DelaySeconds(5);
        RequestProgramShutDown(0);
        return -2;
    }
    std::memcpy(*holder, text, length + 1);
    return 1;
}

int streload(char** holder, const char* text) {
    if (holder == nullptr) {
        NullArgumentError("streload", "sptr");
        return 0;
    }
    if (text == nullptr) return 0;
    size_t length = std::strlen(text);
    // Exactly 128 characters still fit, since a STRING_BUFFER has one more byte for the
    // terminator.
    if (length > static_cast<size_t>(K_STRING_BUFFER_CHARS)) {
        ShowFatalErrorMessage("streload: Input string is too long!");
        std::fprintf(stderr, "%.128s\n", text);
        DelaySeconds(5);
        RequestProgramShutDown(0);
        return 0;
    }
    // The full 129 bytes are taken on first use, so later texts fit at the same address. A holder
    // that is already set must therefore point to a block of that size, not to an exact-size copy
    // from strbuild.
    if (*holder == nullptr &&
        AllocTrackedObjects(holder, 1, "STRING_BUFFER", static_cast<int>(sizeof(STRING_BUFFER)),
                            "streload") == nullptr) {
        FatalShutDown("streload: Unable to allocate memory for string storage!");
        return 0;
    }
    // The text may be part of the holder's own buffer, so the copy must allow overlap.
    std::memmove(*holder, text, length + 1);
    return static_cast<int>(length);
}

int pathreload(PATH_HOLDER* holder, const char* path) {
    if (holder == nullptr) {
        NullArgumentError("pathreload", "holder");
        return -2;
    }
    if (path == nullptr) return 0;
    holder->assign(path);
    return static_cast<int>(holder->size());
}

namespace {
// The pools are not tracked blocks: they must outlive the free-all at program end, because the
// fatal path still formats its texts in them.
std::unique_ptr<char[]> NewStrBfrPool;
int NewStrBfrPos = 0;
std::unique_ptr<char[]> TmpHugeBfrs;
// Starts at -1 so that the first call yields buffer 0.
int TmpHugeBfrIdx = -1;
} // namespace

void TrackedAllocResetPools() {
    NewStrBfrPool.reset();
    NewStrBfrPos = 0;
    TmpHugeBfrs.reset();
    TmpHugeBfrIdx = -1;
}

// Finds the end of the last text, steps over its terminator and wraps to 0 when too little room is
// left. On a fresh pool, NewStrBfr(10) returns offset 0 and puts a terminator at 10; the next call
// returns offset 11. If that one reserves nothing and its caller writes "abc", the following call
// scans to 14 and starts at 15.
char* NewStrBfr(int n) {
    constexpr int K_LAST = K_NEW_STR_BFR_POOL_BYTES - 1; // 2050: the last usable index
    // Past this a caller without a reservation would have fewer than 256 bytes left.
    constexpr int K_WRAP_ABOVE = K_NEW_STR_BFR_POOL_BYTES - 1 - 256;
    if (!NewStrBfrPool) {
        NewStrBfrPool = std::make_unique<char[]>(K_NEW_STR_BFR_POOL_BYTES); // zeroed
        NewStrBfrPos = 0;
    }
    char* pool = NewStrBfrPool.get();
    while (NewStrBfrPos < K_NEW_STR_BFR_POOL_BYTES && pool[NewStrBfrPos] != '\0')
        ++NewStrBfrPos;
    if (NewStrBfrPos > 0) ++NewStrBfrPos;
    if (NewStrBfrPos > K_WRAP_ABOVE) NewStrBfrPos = 0;
    if (n < 1) return pool + NewStrBfrPos;
    if (n > K_LAST) n = K_LAST;
    // A reservation is never split: 300 bytes at offset 1760 would end at 2060, past 2050, so it
    // starts again at 0.
    if (NewStrBfrPos + n > K_LAST) NewStrBfrPos = 0;
    char* result = pool + NewStrBfrPos;
    NewStrBfrPos += n;
    // Stops the next scan here at once; otherwise it would run on through text left from an
    // earlier lap.
    pool[NewStrBfrPos] = '\0';
    return result;
}

char* TmpHugeBfr() {
    if (!TmpHugeBfrs) TmpHugeBfrs = std::make_unique<char[]>(K_TMP_HUGE_BFR_COUNT * K_TMP_HUGE_BFR_BYTES);
    // The fourth call returns the first buffer again with its old contents, so a text survives two
    // further calls.
    TmpHugeBfrIdx = (TmpHugeBfrIdx + 1) % K_TMP_HUGE_BFR_COUNT;
    return TmpHugeBfrs.get() + TmpHugeBfrIdx * K_TMP_HUGE_BFR_BYTES;
}
