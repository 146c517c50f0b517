// The open and save dialogs of the main window. Every dialog of the program passes through one hook, so
// tests choose the file (or cancel) without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct FILE_DIALOG_REQUEST {
    bool save = false;
    std::string title;    // empty: the toolkit's own
    std::string folder;   // where the dialog opens
    std::string fileName; // the name it offers
    std::string filter;   // "text|patterns|text|patterns ...", patterns separated by ';'
    int filterIndex = 1;  // 1-based
    bool overwritePrompt = false;
    bool fileMustExist = false;
    // A save's file name as the caller will write it, from the path chosen and the filter in use (an
    // extension added, say); unset: the path as chosen.
    std::function<std::string(const std::string& path, int filterIndex)> completeName;
};

struct FILE_DIALOG_RESULT {
    bool accepted = false;
    std::string path;    // the chosen file
    int filterIndex = 1; // the filter in use when the dialog closed, 1-based
};

using FileDialogHook = std::function<FILE_DIALOG_RESULT(const FILE_DIALOG_REQUEST&)>;

// Installs a hook that answers every dialog instead of a window; an empty hook restores the window.
// Returns the hook that was installed before.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
// Shows the dialog (or asks the hook). It never asks about replacing a file itself: the name it returns
// may not be the one that is written (see RunFileDialog).
FILE_DIALOG_RESULT PlatformFileDialog(const FILE_DIALOG_REQUEST& request);

// The dialog of a caller that keeps its request between uses: 1 when a file was chosen (request.fileName
// then holds its path, completed by request.completeName, and request.filterIndex the filter in use), 0
// when the user cancelled. An open takes only a file that exists. A save whose completed name is an
// existing file (spelt exactly so: another name is another file here) asks whether to replace it, naming
// that file; "No" shows the dialog again with that name, and a question closed unanswered cancels.
int RunFileDialog(FILE_DIALOG_REQUEST& request);

// The filters of a "text|patterns|..." string in the dialog's form, one per pair: "text (patterns)" with
// each pattern matching its extension in any case ("*.fsgf" also finds "A.FSGF") and "*.*" any name.
std::vector<std::string> DialogNameFilters(const std::string& filter);
