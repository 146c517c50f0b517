// Whole-file replacement for the program's settings, profile and tagged-values files. The new bytes go
// to a temporary file beside the old one, are flushed to the disk and renamed over it, and the folder is
// synced: a crash or a kill at any moment leaves either the old file or the new one, never a part.
#pragma once

#include <string>

// Replaces (or creates) the file at path with bytes. A link is followed, so the file it points at is
// replaced; an existing file keeps its permissions, a new one gets 0666 less the umask. true when the
// new bytes are in place; on false the old file is untouched and no temporary file is left.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes);

// The temporary file name that ReplaceFileWhole uses for the file name base (".<base>~kvtmp.XXXXXX").
bool IsReplacementTempName(const std::string& fileName);

// Removes the temporaries that interrupted replacements left in the folder (only names of our own
// form, only regular files); the number removed.
int RemoveStaleReplacementFiles(const std::string& folder);
