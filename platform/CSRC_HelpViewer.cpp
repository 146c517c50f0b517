/*
 * Shows HTML help in a single reusable browser window and reports problems in a message box. A
 * request resolves the file name, creates the window if none exists, loads the document from its
 * start, and jumps to the topic only once the anchor is found in the loaded text. The window and
 * the application's help file path are kept in function-local statics, so the path has to be set
 * before a request that relies on it.
 */
#include "platform/CSRC_HelpViewer.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <string>

namespace {

constexpr const char* K_HELP_CAPTION = "Help";

// The QPointer turns null by itself when the window is destroyed, so deleting twice is harmless
// and the next request builds a new window.
QPointer<QTextBrowser>& HelpWindow() {
    static QPointer<QTextBrowser> window;
    return window;
}

std::string& HelpFileOfApplication() {
    static std::string path;
    return path;
}

// The window has no parent; it goes when the application object does.
void DeleteHelpWindow() {
    delete HelpWindow().data();
}

} // namespace

void HelpViewerResetState() {
    DeleteHelpWindow();
    HelpFileOfApplication().clear();
}

namespace {

QTextBrowser* EnsureHelpWindow() {
    if (HelpWindow()) return HelpWindow();
    auto* window = new QTextBrowser();
    window->setObjectName("FRM_HelpViewer");
    window->setOpenLinks(true);
    window->setOpenExternalLinks(false);
    window->resize(640, 520);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // Closing only hides the window, as delete-on-close is not set; the next request shows the
    // same one again.
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    HelpWindow() = window;
    static bool cleanupRegistered = false;
    // The window can be created again after a reset, but the routine needs registering only once.
    if (!cleanupRegistered) {
        qAddPostRoutine(DeleteHelpWindow);
        cleanupRegistered = true;
    }
    return window;
}

// Walks the text fragments block by block, because an anchor's name is stored in the character
// format of the text it marks.
bool DocumentHasAnchor(const QTextDocument* document, const QString& anchor) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorNames().contains(anchor)) return true;
        }
    }
    return false;
}

void TellUser(const std::string& text) {
    PlatformMessageBox(text.c_str(), K_HELP_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

std::string HelpContextAnchor(int context) {
    return "ctx-" + std::to_string(context);
}

int ShowHelpContext(const std::string& fileName, int context) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
    const std::string path = ResolveDataFilePath(fileName);
    const QFileInfo info(QString::fromStdString(path));
    // An empty name, as when no application help file has been set, is reported like an unreadable
    // file.
    if (fileName.empty() || !info.isFile() || !info.isReadable()) {
        TellUser("Cannot open the help file \"" + fileName + "\".");
        return 0;
    }
    QTextBrowser* window = EnsureHelpWindow();
    const QString anchor = QString::fromStdString(HelpContextAnchor(context));
    // Shown before loading, so the browser lays the page out and can scroll to the topic.
    window->show();
    window->raise();
    window->activateWindow();
    window->clearHistory();
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // The ".HLP" names tell the browser nothing about the contents; they are always HTML.
    window->setSource(url, QTextDocument::HtmlResource);
    const QString title = window->documentTitle();
    window->setWindowTitle((title.isEmpty() ? info.fileName() : title) + " - Help");
    if (!DocumentHasAnchor(window->document(), anchor)) {
        TellUser("The help file \"" + fileName + "\" has no topic for context " + std::to_string(context) +
                 ".");
        return 0;
    }
    // For context 1100 the fragment is "ctx-1100".
    url.setFragment(anchor);
    window->setSource(url, QTextDocument::HtmlResource);
    window->scrollToAnchor(anchor);
    return 1;
}

void SetApplicationHelpFile(const std::string& path) {
    HelpFileOfApplication() = path;
}

const std::string& ApplicationHelpFile() {
    return HelpFileOfApplication();
}

int ApplicationHelpContext(int context) {
    return ShowHelpContext(HelpFileOfApplication(), context);
}

QTextBrowser* HelpViewerWindow() {
    return HelpWindow();
}
