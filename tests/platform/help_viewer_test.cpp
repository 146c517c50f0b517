// The help window that stands in for WinHelp: help files opened at the anchor of a context number.
#include "platform/CSRC_HelpViewer.h"

#include "support/MsgBoxRecorder.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A help file with a topic at the top and one far below it.
class HelpFile : public ::testing::Test {
protected:
    // Writes the help file anew for each test. The stream closes when this function returns, so
    // the text is on disk before the test opens it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Test Help.HLP").toStdString();
        std::ofstream out(path);
        out << "<html><head><title>Test Help</title></head><body>\n"
            << "<h1><a name=\"ctx-1\">Topic one</a></h1>\n";
        // Enough text to push the second topic below the first screen, so that reaching it needs a
        // scroll.
        for (int i = 0; i < 200; ++i)
            out << "<p>Filler paragraph " << i << "</p>\n";
        out << "<h2><a name=\"ctx-1100\">Topic eleven hundred</a></h2>\n<p>The main menu.</p>\n";
        // Text is needed after the topic too: a view cannot scroll past its end, so a heading
        // close to the end would never reach the top.
        for (int i = 0; i < 200; ++i)
            out << "<p>More filler " << i << "</p>\n";
        out << "</body></html>\n";
    }

    // Returns the text of the paragraph just inside the top left corner of the view. The help
    // window must exist already, since the pointer is not checked.
    static std::string TopVisibleText() {
        QTextBrowser* window = HelpViewerWindow();
        return window->cursorForPosition(QPoint(2, 2)).block().text().toStdString();
    }

    QTemporaryDir dir;
    std::string path;
    MessageBoxRecorder boxes;
};

TEST_F(HelpFile, AContextOpensTheWindowAtItsTopic) {
    ASSERT_EQ(ShowHelpContext(path, 1100), 1);

    QTextBrowser* window = HelpViewerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "FRM_HelpViewer");
    // The anchor is "ctx-" followed by the context number, so 1100 leads to "ctx-1100".
    EXPECT_EQ(window->source().fragment(), "ctx-1100");
    EXPECT_GT(window->verticalScrollBar()->value(), 0);
    EXPECT_EQ(TopVisibleText(), "Topic eleven hundred");
    // The first part comes from the title element of the file, not from its file name.
    EXPECT_EQ(window->windowTitle(), "Test Help - Help");

    ASSERT_EQ(ShowHelpContext(path, 1), 1);
    EXPECT_EQ(HelpViewerWindow(), window) << "one help window, reused";
    // The first heading may sit a little below the top margin, so a small offset is accepted
    // instead of exactly 0.
    EXPECT_LT(window->verticalScrollBar()->value(), 20);
    EXPECT_EQ(TopVisibleText(), "Topic one");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HelpFile, ANameSpeltInOtherCapitalsFindsTheFile) {
    const std::string otherCase = dir.filePath("TEST HELP.hlp").toStdString();

    EXPECT_EQ(ShowHelpContext(otherCase, 1100), 1);
    EXPECT_EQ(HelpViewerWindow()->source().fragment(), "ctx-1100");
}

TEST_F(HelpFile, TheApplicationHelpFileServesContextRequests) {
    // The request below passes only a number, so the file has to be set before it.
    SetApplicationHelpFile(path);
    EXPECT_EQ(ApplicationHelpFile(), path);

    EXPECT_EQ(ApplicationHelpContext(1100), 1);
    EXPECT_EQ(TopVisibleText(), "Topic eleven hundred");
}

TEST_F(HelpFile, AMissingFileIsReportedAndNoWindowOpens) {
    const std::string missing = dir.filePath("NO SUCH HELP.HLP").toStdString();

    EXPECT_EQ(ShowHelpContext(missing, 1), 0);

    // The pointer itself must be null, so a help window left over from an earlier test would fail
    // this check.
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot open the help file \"" + missing + "\".");
    EXPECT_EQ(boxes.boxes[0].caption, "Help");
}

TEST_F(HelpFile, AMissingContextIsReportedAndTheFileShownFromItsStart) {
    // The 0 says that the topic was not found, not that nothing was shown: the window opens all
    // the same.
    EXPECT_EQ(ShowHelpContext(path, 77), 0);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The help file \"" + path + "\" has no topic for context 77.");
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_EQ(TopVisibleText(), "Topic one");
}

TEST(ShippedHelpFiles, EachLoadsWithAnEntryPageAtContext1) {
    // One recorder spans the whole loop, so a single check at the end covers the four files.
    MessageBoxRecorder boxes;
    for (const char* name :
         {"VANTOR ARM HELP.HLP", "CORLAN 2 HELP.HLP", "OSTREL ARM 3 HELP.HLP", "UIHelp.hlp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShowHelpContext(std::string(KELVANE_DATA_DIR) + "/" + name, 1), 1);
        QTextBrowser* window = HelpViewerWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->documentTitle().isEmpty());
        // The return value alone would not tell a nearly empty page from a filled one.
        EXPECT_GT(window->document()->characterCount(), 500) << "a real first page";
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
