#include "platform/CSRC_MemoryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct MemoryFolder {
    std::string prefix; // the folder with its '/', empty when there is none
    unsigned long changes = 0;
    std::map<std::string, std::string, std::less<>> files; // found by a view of a path too
};

MemoryFolder& Folder() {
    static MemoryFolder folder;
    return folder;
}

// Like a file's: any position at or after the start, also behind the end (where reads find the end).
int SeekTo(off64_t* offset, int whence, size_t at, size_t size, size_t* result) {
    off64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off64_t>(at);
    else if (whence == SEEK_END)
        base = static_cast<off64_t>(size);
    else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    const off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    *result = static_cast<size_t>(target);
    *offset = target;
    return 0;
}

// What a read-only stream reads: its own copy, so a replacement while it is open changes nothing
// under it, as a rename over an open file on a disk would not.
struct MemoryReader {
    std::string bytes;
    size_t at = 0;
};

// A read of a memory stream's bytes from its position, which it advances.
ssize_t ReadBytesAt(const std::string& bytes, size_t& at, char* buffer, size_t size) {
    if (at >= bytes.size()) return 0;
    const size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<ssize_t>(n);
}

ssize_t ReadMemory(void* cookie, char* buffer, size_t size) {
    auto* reader = static_cast<MemoryReader*>(cookie);
    return ReadBytesAt(reader->bytes, reader->at, buffer, size);
}

int SeekMemory(void* cookie, off64_t* offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(cookie);
    return SeekTo(offset, whence, reader->at, reader->bytes.size(), &reader->at);
}

int CloseMemory(void* cookie) {
    delete static_cast<MemoryReader*>(cookie);
    return 0;
}

// A scratch stream's bytes; a write behind the end fills the gap with zeros, as a file's would.
struct MemoryScratch {
    std::string bytes;
    size_t at = 0;
    FILE* stream = nullptr;
};

// Which streams are scratches, so that one can be emptied; scratches may be opened on any thread.
struct ScratchRegistry {
    std::mutex lock;
    std::unordered_map<FILE*, MemoryScratch*> scratches;
};

ScratchRegistry& Scratches() {
    static ScratchRegistry registry;
    return registry;
}

ssize_t ReadScratch(void* cookie, char* buffer, size_t size) {
    auto* scratch = static_cast<MemoryScratch*>(cookie);
    return ReadBytesAt(scratch->bytes, scratch->at, buffer, size);
}

// No memory for the bytes fails the write, as a full disk fails a file's: the exception must not pass
// through the C library that called this.
ssize_t WriteScratch(void* cookie, const char* buffer, size_t size) {
    auto* scratch = static_cast<MemoryScratch*>(cookie);
    try {
        if (scratch->at > scratch->bytes.size()) scratch->bytes.resize(scratch->at, '\0');
        const size_t overwritten = std::min(size, scratch->bytes.size() - scratch->at);
        scratch->bytes.replace(scratch->at, overwritten, buffer, size);
    } catch (const std::exception&) {
        errno = ENOSPC;
        return -1;
    }
    scratch->at += size;
    return static_cast<ssize_t>(size);
}

int SeekScratch(void* cookie, off64_t* offset, int whence) {
    auto* scratch = static_cast<MemoryScratch*>(cookie);
    return SeekTo(offset, whence, scratch->at, scratch->bytes.size(), &scratch->at);
}

int CloseScratch(void* cookie) {
    auto* scratch = static_cast<MemoryScratch*>(cookie);
    {
        ScratchRegistry& registry = Scratches();
        std::lock_guard<std::mutex> hold(registry.lock);
        registry.scratches.erase(scratch->stream);
    }
    delete scratch;
    return 0;
}

} // namespace

void SetMemoryFolder(const std::string& folder) {
    MemoryFolder& f = Folder();
    f.files.clear();
    f.prefix = folder.empty() ? std::string() : folder + "/";
    ++f.changes;
}

bool InMemoryFolder(std::string_view path) {
    const std::string& prefix = Folder().prefix;
    return !prefix.empty() && path.substr(0, prefix.size()) == prefix;
}

const std::string* MemoryFileBytes(std::string_view path) {
    if (!InMemoryFolder(path)) return nullptr;
    const auto& files = Folder().files;
    const auto it = files.find(path);
    return it == files.end() ? nullptr : &it->second;
}

void PutMemoryFile(const std::string& path, const std::string& bytes) {
    if (!InMemoryFolder(path)) return;
    Folder().files[path] = bytes;
    ++Folder().changes;
}

void RemoveMemoryFile(const std::string& path) {
    Folder().files.erase(path);
    ++Folder().changes;
}

unsigned long MemoryFolderChanges() {
    return Folder().changes;
}

FILE* OpenMemoryFileForReading(const std::string& path) {
    const std::string* bytes = MemoryFileBytes(path);
    if (!bytes) {
        errno = ENOENT;
        return nullptr;
    }
    auto* reader = new MemoryReader{*bytes, 0};
    FILE* stream = fopencookie(reader, "rb", {ReadMemory, nullptr, SeekMemory, CloseMemory});
    if (!stream) delete reader;
    return stream;
}

FILE* OpenMemoryScratch() {
    auto* scratch = new MemoryScratch;
    scratch->stream = fopencookie(scratch, "w+b", {ReadScratch, WriteScratch, SeekScratch, CloseScratch});
    if (!scratch->stream) {
        delete scratch;
        return nullptr;
    }
    ScratchRegistry& registry = Scratches();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.scratches[scratch->stream] = scratch;
    return scratch->stream;
}

bool TruncateMemoryScratch(FILE* stream) {
    ScratchRegistry& registry = Scratches();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto it = registry.scratches.find(stream);
    if (it == registry.scratches.end()) return false;
    it->second->bytes.clear();
    return true;
}
