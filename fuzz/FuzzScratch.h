// The scratch folder of a fuzz target: in memory (/dev/shm) where there is one, made once per process, and
// with the file layer's syncs off, since the readers under test take their input from files and a sync per
// input would cost most of the run. Nothing here is a disk worth protecting.
#pragma once

#include "platform/CSRC_AtomicFile.h"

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
