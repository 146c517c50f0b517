#include "platform/CSRC_FileDialog.h"

#include "platform/CSRC_MsgBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <sys/stat.h>

#include <cctype>

namespace {
FileDialogHook gHook;

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Names on this system are case-sensitive; the filters of the program's files are not.
std::string AnyCasePattern(const std::string& pattern) {
    if (pattern == "*.*") return "*";
    std::string out;
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += char(std::tolower(u));
            out += char(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// A file (or a link to one) that a save would replace; a folder is not, and the write then fails on it.
bool WouldReplace(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    struct stat target {};
    return !(stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
}

// IDYES to replace the file, IDNO to choose again; anything else (a box closed without an answer) gives up.
int ConfirmReplace(const std::string& path) {
    const std::string text = path + " already exists.\nDo you want to replace it?";
    return PlatformMessageBox(text.c_str(), "Confirm Save As", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}
} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    FileDialogHook previous = std::move(gHook);
    gHook = std::move(hook);
    return previous;
}

std::vector<std::string> DialogNameFilters(const std::string& filter) {
    std::vector<std::string> filters;
    const std::vector<std::string> parts = SplitOn(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& p : SplitOn(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += AnyCasePattern(p);
        }
        filters.push_back(parts[i] + " (" + patterns + ")");
    }
    return filters;
}

FILE_DIALOG_RESULT PlatformFileDialog(const FILE_DIALOG_REQUEST& request) {
    if (gHook) return gHook(request);
    FILE_DIALOG_RESULT result;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return result;
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The any-case patterns are globs that only Qt's own dialog is sure to understand. The dialog's own
    // overwrite question would be about the name typed, not the one the caller completes and writes.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog;
    if (request.save) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    dialog.setDirectory(QString::fromStdString(request.folder));
    QStringList filters;
    for (const std::string& f : DialogNameFilters(request.filter))
        filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
    result.accepted = true;
    result.path = dialog.selectedFiles().first().toStdString();
    result.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filterIndex < 1) result.filterIndex = request.filterIndex;
    return result;
}

int RunFileDialog(FILE_DIALOG_REQUEST& request) {
    FILE_DIALOG_REQUEST asked = request;
    asked.overwritePrompt = request.save;
    asked.fileMustExist = !request.save;
    // Each round is the user's: the dialog again after "No", until a name is taken or the user gives up.
    for (;;) {
        const FILE_DIALOG_RESULT result = PlatformFileDialog(asked);
        if (!result.accepted) return 0;
        std::string path = result.path;
        if (request.save && request.completeName) path = request.completeName(path, result.filterIndex);
        const int answer = request.save && WouldReplace(path) ? ConfirmReplace(path) : IDYES;
        if (answer == IDYES) {
            request.fileName = path;
            request.filterIndex = result.filterIndex;
            return 1;
        }
        if (answer != IDNO) return 0;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) asked.folder = path.substr(0, slash + 1);
        asked.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        asked.filterIndex = result.filterIndex;
    }
}
