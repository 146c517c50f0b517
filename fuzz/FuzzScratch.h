// The scratch folders of a fuzz target. Readers that take a path read their input from a folder in this
// process's memory, so that no input costs a file write and the system calls of every read; readers
// that open files in ways the memory folder does not serve get a folder on a RAM disk (/dev/shm) where
// there is one, made once per process, with the file layer's syncs off, since a sync per input would cost
// most of the run. Nothing here is a disk worth protecting.
#pragma once

#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_MemoryFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

inline const std::string& FuzzScratchFolder() {
    static const std::string folder = [] {
        SetFileSyncEnabled(false);
        std::string pattern =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kelvane_fuzz_XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

inline std::string FuzzScratchPath(const std::string& name) {
    return FuzzScratchFolder() + "/" + name;
}

// A folder that no disk holds, so that a reader which bypasses the memory folder finds nothing rather
// than a stale file.
inline const std::string& FuzzMemoryFolder() {
    static const std::string folder = [] {
        const std::string name = "/nonexistent-kelvane-fuzz-memory";
        SetMemoryFolder(name);
        return name;
    }();
    return folder;
}

inline std::string FuzzMemoryPath(const std::string& name) {
    return FuzzMemoryFolder() + "/" + name;
}
