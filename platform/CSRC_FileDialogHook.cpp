/*
 * Runs the open or save dialog and writes the chosen path and filter back into the caller's
 * request. An installed hook answers first, so no window or QApplication is needed then. Otherwise
 * the filter string is turned into Qt's form and a modal dialog is run.
 */
#include "platform/CSRC_FileDialogHook.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace {

// A function-local static is built on first use, so a hook can be installed even during static
// initialisation.
FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

// "Text files (*.txt)|*.TXT|..." as the toolkit's name filters; the patterns match in either case.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are taken in pairs and an unpaired last one is dropped: "Text|*.TXT;*.*" gives "Text
    // (*.txt *.TXT *.*)", with the letterless pattern listed once.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        QStringList both;
        for (const QString& p : patterns) {
            both << p.toLower();
            if (p.toUpper() != p.toLower()) both << p.toUpper();
        }
        filters << parts[i] + " (" + both.join(' ') + ")";
    }
    return filters;
}

} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    FileDialogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

int RunFileDialog(FILE_DIALOG_REQUEST& request) {
    // A hook result other than 1 counts as cancelled.
    if (Hook()) return Hook()(request) == 1 ? 1 : 0;
    if (!QApplication::instance()) return 0;
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDir));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The name the user types is kept as typed: the caller decides about extensions.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QStringList filters = NameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    // On cancel the request keeps its old file name and filter index.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    request.fileName = dialog.selectedFiles().front().toStdString();
    request.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return 1;
}
