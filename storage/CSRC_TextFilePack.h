// The handle through which every settings storage file (and the other text and data files of the
// runtime and the link) is opened: a named file with its open mode and a title for messages.
#pragma once

#include <cstdio>
#include <string>

// The file name is held in a growing text: a Linux path may be far longer than 128 characters, and a
// long path must open like any other.
struct TEXT_FILE_PACK {
    std::string FileName;
    FILE* fp = nullptr;
    std::string FileMode;
    std::string FileTitle;
    long LineCount = 0;
};

// Creates a pack in an empty holder (a filled holder keeps its pack), then stores title, name and mode
// (a missing text leaves its field unset). 1; -2 after the null-argument report.
int ConstructTextFilePack(TEXT_FILE_PACK** holder, const char* title, const char* fileName, const char* mode);
// Closes an open file (a failed close is reported and stops the program), then for each of name, mode
// and title: none stores an empty text, an empty text keeps the field, any other text replaces it.
int InitTextFilePack(TEXT_FILE_PACK* pack, const char* title, const char* fileName, const char* mode);
// 1 when open (or already open); -2 on failure, after the diagnostic report. With returnOnFailure 0 a
// failure also requests the program stop.
int OpenTFPfile(TEXT_FILE_PACK* pack, int returnOnFailure);
// Closes the file when open; 1, or -2 when the close failed.
int CloseTFPfile(TEXT_FILE_PACK* pack);
// 1 when the file is open or can be opened for reading, else 0.
int TFPfileExists(TEXT_FILE_PACK* pack);
const char* TFPfileName(const TEXT_FILE_PACK* pack);
// The title with its first letter in capitals, or "!NO_FILE_TITLE!".
const char* TFPfileTitle(const TEXT_FILE_PACK* pack);
// Describes a file-open mode into buffer (or onto the diagnostic output when there is none): 1, or -2
// for a mode not beginning with a, r or w.
int TFPmodeDescription(std::string* buffer, const char* mode);
// Writes the pack to the diagnostic output.
void DisplayTFP(const TEXT_FILE_PACK* pack);
