/*
 * Keeps named file handles and explains their failures in words. A pack is constructed, given its
 * name, mode and title, opened, and closed again; its stream pointer doubles as the open flag, so
 * opening an open pack or closing a closed one succeeds without doing anything. Failures are
 * described on standard output, and some also request the program stop.
 */
#include "storage/CSRC_TextFilePack.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// The diagnostic output is the process's standard output, which the windowed program does not show.
void Diag(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Flushing at once keeps the report from being lost in the buffer if the program stops soon
    // after.
    std::fflush(stdout);
}

std::string Capitalised(const std::string& text) {
    std::string result = text;
    if (!result.empty()) result[0] = char(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

// Upper and lower case count alike, and an empty mode gives NUL, which matches none of the letters
// tested by the callers.
char ModeLetter(const std::string& mode) {
    return mode.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(mode[0])));
}

} // namespace

int ConstructTextFilePack(TEXT_FILE_PACK** holder, const char* title, const char* fileName,
                          const char* mode) {
    if (!holder) {
        NullArgumentError("ConstructTextFilePack", "tfppa");
        return -2;
    }
    // Packs hold growing texts, so they are ordinary objects rather than tracked zeroed blocks; like
    // the tracked records they live until the program ends.
    if (!*holder) *holder = new TEXT_FILE_PACK();
    TEXT_FILE_PACK* pack = *holder;
    // Here a null text leaves the field alone and an empty text clears it, which is the reverse of
    // InitTextFilePack.
    if (title) pack->FileTitle = title;
    if (fileName) pack->FileName = fileName;
    if (mode) pack->FileMode = mode;
    return 1;
}

int CloseTFPfile(TEXT_FILE_PACK* pack) {
    if (!pack || !pack->fp) return 1;
    const int rc = std::fclose(pack->fp);
    // The pointer is cleared even when the close failed, because after fclose the stream may not
    // be used or closed again.
    pack->fp = nullptr;
    return rc == 0 ? 1 : -2;
}

int InitTextFilePack(TEXT_FILE_PACK* pack, const char* title, const char* fileName, const char* mode) {
    if (!pack) {
        NullArgumentError("InitTextFilePack", "fp");
        return -2;
    }
    if (pack->fp) {
        // The old file is closed before the fields are replaced, so the report still shows the
        // name and mode it was opened with.
        if (CloseTFPfile(pack) != 1) {
            DisplayTFP(pack);
            Diag("InitTextFilePack(): Unable to properly close file called " + pack->FileName + ",\n " +
                 "Check disk space, path and file name." + "\n");
            Diag("OUTPUT files not properly closed are NOT COMPLETE!\n");
            RequestProgramShutDown(0);
        }
    }
    pack->fp = nullptr;
    // For example, a pack in mode "rb" keeps that mode when given "", but is left without one when
    // given null.
    auto take = [](std::string& field, const char* text) {
        if (!text)
            field.clear();
        else if (*text)
            field = text;
    };
    take(pack->FileName, fileName);
    take(pack->FileMode, mode);
    take(pack->FileTitle, title);
    pack->LineCount = 0;
    return 1;
}

int OpenTFPfile(TEXT_FILE_PACK* pack, int returnOnFailure) {
    if (!pack) {
        NullArgumentError("OpenTFPfile", "tfp");
        return -2;
    }
    // An open file is kept as it is, even if FileMode has been changed since it was opened.
    if (pack->fp) return 1;
    const std::string head = "OpenTFPfile():\n";
    std::string failure;
    if (pack->FileName.empty()) {
        failure = head + "Cannot open a file with no file name\n";
    } else if (pack->FileMode.empty()) {
        failure = head + "Cannot open a file with no file mode specification\n";
    } else {
        // The resolved path is used for opening only; the messages below show the name as the pack
        // holds it.
        const std::string path = ResolveDataFilePath(pack->FileName);
        const char letter = ModeLetter(pack->FileMode);
        // A file of the memory folder opens for reading only: it is written by whole replacement.
        if (InMemoryFolder(path))
            pack->fp = letter == 'r' ? OpenMemoryFileForReading(path) : nullptr;
        else
            pack->fp = std::fopen(path.c_str(), pack->FileMode.c_str());
        if (pack->fp) return 1;
        const char* what = letter == 'a'   ? "for appending"
                           : letter == 'r' ? "for reading"
                           : letter == 'w' ? "for writing"
                                           : "at all";
        const char* advice = letter == 'a'   ? "Check available disk space, path and file name"
                             : letter == 'r' ? "Check path and file name"
                                             : "Check file name, disk/directory write protection and space";
        const std::string title = pack->FileTitle.empty() ? "untitled file" : pack->FileTitle;
        failure = head + "\nCannot open " + title + " \"" + pack->FileName + "\"\n" + what + " (in \"" +
                  pack->FileMode + "\" mode).\n" + head + advice + "\n";
        // The hint is left out for 'w', since that mode creates a missing file.
        if (letter == 'a' || letter == 'r') failure += head + "\nSpecified input file may not exist!\n";
    }
    Diag(failure);
    // Only the value 1 suppresses the stop request. The function returns -2 either way, so callers
    // must still handle the failure.
    if (returnOnFailure != 1) RequestProgramShutDown(0);
    return -2;
}

int TFPfileExists(TEXT_FILE_PACK* pack) {
    if (!pack) return 0;
    if (pack->fp) return 1;
    if (pack->FileName.empty()) return 0;
    // The probe uses a stream of its own and read mode whatever FileMode says, so it neither
    // creates nor truncates the file and leaves the pack closed.
    FILE* f = std::fopen(ResolveDataFilePath(pack->FileName).c_str(), "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

const char* TFPfileName(const TEXT_FILE_PACK* pack) {
    if (!pack) return "!NULL STRUCTURE POINTER!";
    if (pack->FileName.empty()) return "!EMPTY FILE NAME!";
    return pack->FileName.c_str();
}

const char* TFPfileTitle(const TEXT_FILE_PACK* pack) {
    // The returned text lives in this shared string, so the next call with a titled pack
    // overwrites it.
    static std::string title;
    if (!pack || pack->FileTitle.empty()) return "!NO_FILE_TITLE!";
    title = Capitalised(pack->FileTitle);
    return title.c_str();
}

// Builds the text from the first character, the second and the last. "rb+" gives 'r', binary and
// plus: reading and writing an existing file in binary mode, with the note that the file must
// already exist. "w" has no second character and is described as default mode.
int TFPmodeDescription(std::string* buffer, const char* mode) {
    const std::string m = mode ? mode : "";
    const char first = ModeLetter(m);
    if (first != 'a' && first != 'r' && first != 'w') return -2;
    const char* creation = "The file is to be created if it does not exist already";
    const char* existence = first == 'r' ? "Before it can be opened, this file MUST already exist" : creation;
    const char second = m.size() > 1 ? char(std::tolower(static_cast<unsigned char>(m[1]))) : '\0';
    const char* kind = second == 'b' ? "binary" : second == 't' ? "text" : "default";
    // The plus sign is looked for at the end of the mode, as in "r+" or "rb+".
    const bool plus = !m.empty() && m.back() == '+';
    const char* action = nullptr;
    if (first == 'a')
        action = plus ? "reading and writing at the end of an existing file"
                      : "appending output data, writing at the end of an existing file";
    else if (first == 'r')
        action = plus ? "reading and writing an existing file" : "reading data from an existing file";
    else
        action = plus ? "reading and writing a file" : "writing data to a file";
    const std::string text =
        std::string("    Action: ") + action + " in " + kind + " mode.\n            " + existence + ".\n";
    if (buffer)
        *buffer = text;
    else
        Diag(text);
    return 1;
}

void DisplayTFP(const TEXT_FILE_PACK* pack) {
    std::string text(63, 'v');
    text += "\n";
    if (!pack) {
        Diag(text + " File Name: NOT AVAILABLE\n");
        return;
    }
    text += " File Name: " +
            (pack->FileName.empty() ? std::string("NOT AVAILABLE") : "\"" + pack->FileName + "\"");
    text += "\n";
    text += " File Title: " + (pack->FileTitle.empty() ? std::string("NOT AVAILABLE")
                                                       : "\"" + Capitalised(pack->FileTitle) + "\"");
    text += "\n";
    if (pack->FileMode.empty()) {
        text += " FileMode: NOT AVAILABLE\n";
    } else {
        std::string description;
        // Passing a buffer keeps the description from being printed at once, so the whole report
        // goes out in order with a single Diag call.
        if (TFPmodeDescription(&description, pack->FileMode.c_str()) == 1)
            text += description + " " + pack->FileMode + "\n";
        else
            text += " File mode: NOT RECOGNIZED\n";
    }
    text += " LineCount: " + std::to_string(pack->LineCount) + "\n";
    Diag(text);
}
