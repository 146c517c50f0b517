/*
 * Replaces a file by building the complete new content in a hidden temporary beside it and
 * renaming that over the target. The order carries the guarantee: write, set the mode, sync,
 * close, rename, then sync the folder. Paths in the memory folder skip all of this and are stored
 * directly. The armed fault, the replacement counter and the sync switch are plain globals shared
 * by the calls, with no locking. The cleanup at the end finds leftovers by the same name mark that
 * the replacement puts into its temporaries.
 */
#include "platform/CSRC_AtomicFile.h"

#include "platform/CSRC_MemoryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char K_TEMP_MARK[] = "~kvtmp.";
// The terminating NUL is not counted, which gives 7.
constexpr size_t K_TEMP_MARK_LENGTH = sizeof K_TEMP_MARK - 1;
constexpr size_t K_TEMP_RANDOM_LENGTH = 6; // mkostemp's XXXXXX

FileReplaceFault gFault = FileReplaceFault::None;
int gFaultCountdown = 0;
long gReplacements = 0;
bool gSyncEnabled = true;

// The fault armed for the replacement that begins now, if this is the one.
FileReplaceFault FaultForThisReplacement() {
    // With a countdown of 3, two calls lower it to 2 and 1 and return None; the third reaches 0,
    // fires and disarms the fault.
    ++gReplacements;
    if (gFault == FileReplaceFault::None || --gFaultCountdown > 0) return FileReplaceFault::None;
    const FileReplaceFault fault = gFault;
    gFault = FileReplaceFault::None;
    return fault;
}

// SIGKILL cannot be caught, so no cleanup runs and the temporary stays behind as after a real
// crash.
void StopHere() {
    ::raise(SIGKILL);
}

int SyncFile(int fd) {
    return gSyncEnabled ? ::fsync(fd) : 0;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Failures are ignored here, because the rename has already put the new file in place.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncFile(fd);
    ::close(fd);
}

} // namespace

bool ReplaceFileWhole(const std::string& path, const std::string& bytes) {
    return ReplaceFileStaged(path, bytes) == ReplaceOutcome::Done;
}

ReplaceOutcome ReplaceFileStaged(const std::string& path, const std::string& bytes) {
    // Taken before the path is looked at, so calls with an empty or memory path count towards the
    // n-th replacement too.
    const FileReplaceFault fault = FaultForThisReplacement();
    if (path.empty()) return ReplaceOutcome::NotCreated;
    if (InMemoryFolder(path)) {
        PutMemoryFile(path, bytes);
        return ReplaceOutcome::Done;
    }
    std::string target = path;
    struct stat st {};
    mode_t mode = 0;
    if (::lstat(path.c_str(), &st) == 0) {
        // Renaming over a link would replace the link itself, so the target becomes the file it
        // leads to. For a dangling link realpath fails, and the stat below then ends the call.
        if (S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ReplaceOutcome::NotCreated;
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary must share the target's folder, since rename cannot cross file systems:
    // "cfg/a.set" gives "cfg/.a.set~kvtmp.XXXXXX".
    std::string temporary = (folder == "/" ? "/" : folder + "/") + "." + base + K_TEMP_MARK + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return ReplaceOutcome::NotCreated;
    if (fault == FileReplaceFault::StopMidWrite) {
        WriteAll(fd, bytes.substr(0, bytes.size() / 2));
        StopHere();
    }
    // mkostemp creates the file with mode 0600, hence the fchmod before the sync.
    const bool written = fault != FileReplaceFault::Fail && WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 &&
                         SyncFile(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        return ReplaceOutcome::NotWritten;
    }
    if (fault == FileReplaceFault::StopBeforeRename) StopHere();
    if (!closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceOutcome::NotPlaced;
    }
    if (fault == FileReplaceFault::StopAfterRename) StopHere();
    // The rename itself reaches the disk only with the folder.
    SyncFolder(folder);
    return ReplaceOutcome::Done;
}

void SetFileReplaceFault(int nth, FileReplaceFault fault) {
    gFault = nth > 0 ? fault : FileReplaceFault::None;
    gFaultCountdown = nth;
}

long FileReplacementsBegun() {
    return gReplacements;
}

void SetFileSyncEnabled(bool on) {
    gSyncEnabled = on;
}

bool IsReplacementTempName(const std::string& fileName) {
    // The shortest name is a dot, one base character, the mark and six random characters, 15 in
    // all; its mark then starts at 15 - 6 - 7 = 2.
    if (fileName.size() < 2 + K_TEMP_MARK_LENGTH + K_TEMP_RANDOM_LENGTH || fileName[0] != '.') return false;
    const size_t mark = fileName.size() - K_TEMP_RANDOM_LENGTH - K_TEMP_MARK_LENGTH;
    return fileName.compare(mark, K_TEMP_MARK_LENGTH, K_TEMP_MARK) == 0;
}

int RemoveStaleReplacementFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsReplacementTempName(name)) continue;
        struct stat st {};
        // A link is not followed, so one with a matching name is not a regular file and stays.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
