#include "platform/CSRC_FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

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
    // The any-case patterns are globs that only Qt's own dialog is sure to understand.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog;
    if (request.save && !request.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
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
    const FILE_DIALOG_RESULT result = PlatformFileDialog(asked);
    if (!result.accepted) return 0;
    request.fileName = result.path;
    request.filterIndex = result.filterIndex;
    return 1;
}
