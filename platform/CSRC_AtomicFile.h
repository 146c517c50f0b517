// Whole-file replacement for the program's settings, profile and tagged-values files. The new bytes go
// to a temporary file beside the old one, are flushed to the disk and renamed over it, and the folder is
// synced: a crash or a kill at any moment leaves either the old file or the new one, never a part.
#pragma once

#include <string>

// Replaces (or creates) the file at path with bytes. A link is followed, so the file it points at is
// replaced; an existing file keeps its permissions, a new one gets 0666 less the umask. true when the
// new bytes are in place; on false the old file is untouched and no temporary file is left.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes);

// How a replacement ended, for writers whose messages tell the stages apart.
enum class ReplaceOutcome {
    Done,
    NotCreated, // the temporary could not be created (folder missing or not writable)
    NotWritten, // the bytes did not all reach the disk (disk full, I/O error)
    NotPlaced,  // the temporary could not be closed or renamed over the file
};
ReplaceOutcome ReplaceFileStaged(const std::string& path, const std::string& bytes);

// Seams for tests and fuzzers.
// A fault for the n-th replacement from now (1: the next one). Fail makes it fail as a full disk would;
// the Stop kinds kill the process at that moment of the replacement, as a crash or a power cut would.
enum class FileReplaceFault { None, Fail, StopMidWrite, StopBeforeRename, StopAfterRename };
void SetFileReplaceFault(int nth, FileReplaceFault fault);
// Replacements begun since the process started.
long FileReplacementsBegun();
// Off: no fsync of the file or its folder. Only for scratch folders in memory (fuzzing), where there is no
// disk to reach and a sync per input would cost most of the run.
void SetFileSyncEnabled(bool on);

// The temporary file name that ReplaceFileWhole uses for the file name base (".<base>~kvtmp.XXXXXX").
bool IsReplacementTempName(const std::string& fileName);

// Removes the temporaries that interrupted replacements left in the folder (only names of our own
// form, only regular files); the number removed.
int RemoveStaleReplacementFiles(const std::string& folder);
