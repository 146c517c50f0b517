// The single-instance guard: an exclusive lock on a lock file that the system drops when the process
// ends, in place of a named mutex.
#pragma once

#include <string>

constexpr const char* K_SINGLE_INSTANCE_NAME = "OnlyOneVerrantUIInstanceAllowed";

// The lock file: in $XDG_RUNTIME_DIR, else in /tmp.
std::string SingleInstanceLockPath();
// 1 when this process now owns the lock; 0 when another instance holds it; -2 when the lock file
// cannot be opened at all (the program then runs unguarded rather than not at all).
int AcquireSingleInstanceLock();
// Gives the lock up; harmless when it is not held.
void ReleaseSingleInstanceLock();
