// Open and save file dialogs described the Windows way (a filter of "description|patterns" pairs and a
// one-based filter index). Every such dialog passes through one hook, so tests can choose a file without
// a window.
#pragma once

#include <functional>
#include <string>

struct FILE_DIALOG_REQUEST {
    bool save = false;      // a save dialog, else an open dialog
    std::string title;      // empty: the toolkit's own
    std::string initialDir; // the folder the dialog starts in
    std::string fileName;   // in: the name offered; out: the full path chosen
    std::string filter;     // "Text files (*.txt)|*.TXT|All files (*.*)|*.*"
    int filterIndex = 1;    // in: the filter offered; out: the filter the user chose (one-based)
};

using FileDialogHook = std::function<int(FILE_DIALOG_REQUEST& request)>;

// Installs a hook that answers every dialog instead of a window; an empty hook restores the window.
// Returns the hook that was installed before.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
// Runs the dialog (or asks the hook): 1 when a file was chosen (request.fileName and filterIndex then
// tell which), 0 when the user cancelled.
int RunFileDialog(FILE_DIALOG_REQUEST& request);
