/*
 * Holds the instance lock through one open descriptor kept in gLockFd, where -1 means that this
 * process does not own it.
 */
#include "platform/CSRC_SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
int gLockFd = -1;
}

std::string SingleInstanceLockPath() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = (runtimeDir && *runtimeDir) ? runtimeDir : "/tmp";
    return folder + "/" + K_SINGLE_INSTANCE_NAME;
}

int AcquireSingleInstanceLock() {
    // Opening the file again would give a second descriptor whose flock conflicts with our own and
    // returns 0.
    if (gLockFd >= 0) return 1;
    const std::string path = SingleInstanceLockPath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -2;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? 0 : -2;
    }
    gLockFd = fd;
    return 1;
}

void ReleaseSingleInstanceLock() {
    if (gLockFd < 0) return;
    ::flock(gLockFd, LOCK_UN);
    ::close(gLockFd);
    gLockFd = -1;
}
