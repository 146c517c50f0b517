// The open and save dialogs: the filter conversion and the hook that answers them in tests.
#include "platform/CSRC_FileDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

namespace {

TEST(FileDialog, FiltersMatchTheirExtensionsInAnyCaseAndStarDotStarMatchesEveryName) {
    const auto filters = DialogNameFilters(
        "Full Settings Group Files (*.fsgf)|*.FSGF|Text files (*.txt)|*.TXT;*.log|All files (*.*)|*.*");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0], "Full Settings Group Files (*.fsgf) (*.[fF][sS][gG][fF])");
    EXPECT_EQ(filters[1], "Text files (*.txt) (*.[tT][xX][tT] *.[lL][oO][gG])");
    EXPECT_EQ(filters[2], "All files (*.*) (*)");
    // What the dialog makes of them: the patterns in the last brackets, as globs.
    const QStringList patterns = QString::fromStdString(filters[0]).section('(', -1).chopped(1).split(' ');
    const auto matches = [&](const char* name) {
        for (const QString& p : patterns)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"a.fsgf", "A.FSGF", "Patient.Fsgf"})
        EXPECT_TRUE(matches(name)) << name;
    for (const char* name : {"a.fsg", "a.fsgf.txt", "fsgf"})
        EXPECT_FALSE(matches(name)) << name;
    EXPECT_TRUE(DialogNameFilters("").empty());
    EXPECT_TRUE(DialogNameFilters("no patterns").empty());
}

TEST(FileDialog, AnInstalledHookAnswersEveryDialogUntilItIsRemoved) {
    FILE_DIALOG_REQUEST seen;
    int calls = 0;
    const FileDialogHook previous = SetFileDialogHook([&](const FILE_DIALOG_REQUEST& r) {
        seen = r;
        ++calls;
        return FILE_DIALOG_RESULT{true, "/tmp/x.fsgf", 2};
    });
    FILE_DIALOG_REQUEST request;
    request.save = true;
    request.folder = "/tmp";
    request.filterIndex = 3;
    request.overwritePrompt = true;
    const FILE_DIALOG_RESULT result = PlatformFileDialog(request);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen.save);
    EXPECT_TRUE(seen.overwritePrompt);
    EXPECT_EQ(seen.filterIndex, 3);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.path, "/tmp/x.fsgf");
    EXPECT_EQ(result.filterIndex, 2);
    EXPECT_EQ(SetFileDialogHook(previous) != nullptr, true) << "the hook comes back to be restored";
}

} // namespace
