// Files in this process's memory. The settings storage works on its scratch copies as memory streams.
// A memory folder is for fuzz targets: they hand the file readers a new file for every input, and even a
// file on a RAM disk costs the readers several system calls per read. The profile reader, the whole-file
// replacement, the data-file resolver and the settings storage's read-only opens serve the files of
// that folder from memory. The program never sets one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Paths beginning with folder and '/' lie in the memory folder from now on; an empty folder ends that
// and forgets its files.
void SetMemoryFolder(const std::string& folder);
bool InMemoryFolder(std::string_view path);
// The bytes of a file in the memory folder; null when it holds no such file.
const std::string* MemoryFileBytes(std::string_view path);
void PutMemoryFile(const std::string& path, const std::string& bytes);
// Counts the changes to the memory folder's files: what a reader kept of one is current while the count
// stays the same.
unsigned long MemoryFolderChanges();
void RemoveMemoryFile(const std::string& path);
// A stream that reads (and seeks in) the file's bytes as they are now, as a read-only open of a file
// on a disk would; null with errno ENOENT when the memory folder holds no such file.
FILE* OpenMemoryFileForReading(const std::string& path);

// A nameless stream in memory that reads, writes and seeks as a temporary file opened "w+b" would (the
// program's own scratch copies, which never need a disk); null when there is no memory for it.
FILE* OpenMemoryScratch();
// Empties a stream from OpenMemoryScratch and puts it at its start; false for any other stream. Flush the
// stream first.
bool TruncateMemoryScratch(FILE* stream);
