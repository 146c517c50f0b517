// The scratch folders of a fuzz target. Readers that take a path read their input from a folder in this
// process's memory, so that no input costs a file write and the system calls of every read; readers
// that open files in ways the memory folder does not serve get a folder on a RAM disk (/dev/shm) where
// there is one, made once per process, with the file layer's syncs off, since a sync per input would cost
// most of the run. Nothing here is a disk worth protecting.
#pragma once

#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_MemoryFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// The folder's path for the removal at exit, which runs after the strings are gone.
inline char gFuzzScratchFolder[256] = {};

// Takes the folder and the files the readers left in it (it has no folders of its own) away when the
// process ends normally, so that runs do not pile folders up in memory.
inline void RemoveFuzzScratchFolder() {
    if (DIR* dir = opendir(gFuzzScratchFolder)) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((std::string(gFuzzScratchFolder) + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(gFuzzScratchFolder);
}

inline const std::string& FuzzScratchFolder() {
    static const std::string folder = [] {
        SetFileSyncEnabled(false);
        std::string pattern =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kelvane_fuzz_XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr || pattern.size() >= sizeof gFuzzScratchFolder) std::abort();
        std::strcpy(gFuzzScratchFolder, pattern.c_str());
        std::atexit(RemoveFuzzScratchFolder);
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
