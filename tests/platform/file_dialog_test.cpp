// The open and save dialogs: the filter conversion and the hook that answers them in tests.
#include "platform/CSRC_FileDialog.h"
#include "support/FileDialogRecorder.h"
#include "support/MsgBoxRecorder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QRegularExpression>

namespace {

// The input alternates descriptions and pattern lists, split by bars. Each letter of a pattern
// becomes a two-letter class, as in "[fF]", so the match does not depend on case. "*.*" has to
// become "*", because as a glob it would demand a dot and hide names that have none.
TEST(FileDialog, FiltersMatchTheirExtensionsInAnyCaseAndStarDotStarMatchesEveryName) {
    const auto filters = DialogNameFilters(
        "Full Settings Group Files (*.fsgf)|*.FSGF|Text files (*.txt)|*.TXT;*.log|All files (*.*)|*.*");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0], "Full Settings Group Files (*.fsgf) (*.[fF][sS][gG][fF])");
    EXPECT_EQ(filters[1], "Text files (*.txt) (*.[tT][xX][tT] *.[lL][oO][gG])");
    EXPECT_EQ(filters[2], "All files (*.*) (*)");
    // What the dialog makes of them: the patterns in the last brackets, as globs.
    const QStringList patterns = QString::fromStdString(filters[0]).section('(', -1).chopped(1).split(' ');
    // True when at least one pattern of the first filter matches the name.
    const auto matches = [&](const char* name) {
        for (const QString& p : patterns)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"a.fsgf", "A.FSGF", "Patient.Fsgf"})
        EXPECT_TRUE(matches(name)) << name;
    // The glob has to cover the whole name: the first lacks a letter, the second goes on after the
    // extension, and the third has no dot.
    for (const char* name : {"a.fsg", "a.fsgf.txt", "fsgf"})
        EXPECT_FALSE(matches(name)) << name;
    // Without a description and pattern pair split by a bar there is no filter to build, and the
    // result is an empty list.
    EXPECT_TRUE(DialogNameFilters("").empty());
    EXPECT_TRUE(DialogNameFilters("no patterns").empty());
}

TEST(FileDialog, AnInstalledHookAnswersEveryDialogUntilItIsRemoved) {
    FILE_DIALOG_REQUEST seen;
    int calls = 0;
    // The hook writes to locals of this test through references, so it must be replaced before
    // they go out of scope.
    const FileDialogHook previous = SetFileDialogHook([&](const FILE_DIALOG_REQUEST& r) {
        seen = r;
        ++calls;
        // The index differs from the 3 in the request, so the check below can pass only with the
        // hook's own answer.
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
    // Setting a hook returns the one it replaces. This call puts the previous one back and shows
    // that ours was still installed.
    EXPECT_EQ(SetFileDialogHook(previous) != nullptr, true) << "the hook comes back to be restored";
}

// A save's name is completed before anything is asked: the question names the file that will be written,
// spelt exactly as it will be written, and only a file of exactly that name is one to replace.
TEST(FileDialog, ASaveAsksAboutReplacingTheCompletedNameOnlyWhenThatExactFileExists) {
    ScratchFolder scratch("kelvane-dialog");
    // These are the files that the cases find on disk. Only the lower-case "patient.fsgf" exists,
    // so "Patient.fsgf" is a new name on a case-sensitive file system.
    std::ofstream(scratch.Path("foo.fsgf")) << "kept";
    std::ofstream(scratch.Path("patient.fsgf")) << "kept";
    std::ofstream(scratch.Path("bare")) << "kept";
    // Adds the extension only under filter 1 and only when the last path element has no dot, so
    // dots in folder names do not count. "foo" becomes "foo.fsgf", while "bare" under filter 2
    // stays as it is. In a path without a slash, npos + 1 wraps to 0 and the whole string is
    // searched.
    const auto complete = [](const std::string& path, int filterIndex) {
        const bool bare = path.substr(path.rfind('/') + 1).find('.') == std::string::npos;
        return filterIndex == 1 && bare ? path + ".fsgf" : path;
    };
    // A result of 0 goes with a null written name, since nothing is handed back to check. Two
    // dialogs are expected only after a No.
    const struct {
        const char* label;
        const char* chosen;
        int filterIndex;
        std::vector<int> answers; // to the overwrite question, in turn
        int result;
        const char* written;    // the name handed back, in the scratch folder
        const char* askedAbout; // the file the question named; null: no question
        size_t dialogs;
    } cases[] = {
        {"typed without extension, the completed file exists: replaced on Yes",
         "foo",
         1,
         {IDYES},
         1,
         "foo.fsgf",
         "foo.fsgf",
         1},
        {"No shows the dialog again, which the user cancels", "foo", 1, {IDNO}, 0, nullptr, "foo.fsgf", 2},
        {"a question closed without an answer writes nothing",
         "foo",
         1,
         {IDCANCEL},
         0,
         nullptr,
         "foo.fsgf",
         1},
        {"a name that differs only in case is a new file",
         "Patient.fsgf",
         1,
         {},
         1,
         "Patient.fsgf",
         nullptr,
         1},
        {"the typed name exists but the completed one does not", "bare", 1, {}, 1, "bare.fsgf", nullptr, 1},
        {"with another filter nothing is added and the typed file is the one asked about",
         "bare",
         2,
         {IDYES},
         1,
         "bare",
         "bare",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both recorders are made anew for each case, so requests and boxes of one case are not
        // counted in the next.
        FileDialogRecorder dialogs;
        MessageBoxRecorder boxes;
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        // Only one choice is queued. The dialog shown again after a No finds none left, and that
        // ends the case as cancelled.
        dialogs.Choose(scratch.Path(c.chosen), c.filterIndex);
        FILE_DIALOG_REQUEST request;
        request.save = true;
        request.folder = scratch.Str();
        request.fileName = "NewFullSettingsFile.fsgf";
        request.completeName = complete;
        EXPECT_EQ(RunFileDialog(request), c.result);
        if (c.written) {
            EXPECT_EQ(request.fileName, scratch.Path(c.written));
            EXPECT_EQ(request.filterIndex, c.filterIndex);
        }
        // This has to stop the test on a mismatch, because the second request is indexed below.
        ASSERT_EQ(dialogs.requests.size(), c.dialogs);
        if (c.dialogs == 2) {
            // Shown again where the refused file is, offering its completed name.
            EXPECT_EQ(dialogs.requests[1].folder, scratch.Str() + "/");
            EXPECT_EQ(dialogs.requests[1].fileName, "foo.fsgf");
            EXPECT_EQ(dialogs.requests[1].filterIndex, c.filterIndex);
        }
        // Without a question there is no box to look at, so the case ends here, before the checks
        // that index the first box.
        if (!c.askedAbout) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  scratch.Path(c.askedAbout) + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(boxes.boxes[0].caption, "Confirm Save As");
        // The mask leaves only the bits for the set of buttons, so an icon flag cannot disturb the
        // comparison.
        EXPECT_EQ(boxes.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(boxes.boxes[0].flags & MB_DEFMASK, MB_DEFBUTTON2) << "Enter keeps the file";
    }
    // Nothing here writes: every file is as it was.
    for (const char* name : {"foo.fsgf", "patient.fsgf", "bare"}) {
        // A file that was emptied or removed would give an empty text here and fail the check.
        std::ifstream in(scratch.Path(name));
        std::string text;
        in >> text;
        EXPECT_EQ(text, "kept") << name;
    }
}

TEST(FileDialog, AnOpenTakesAnExistingFileWithoutAQuestion) {
    ScratchFolder scratch("kelvane-dialog");
    std::ofstream(scratch.Path("old.fsgf")) << "kept";
    FileDialogRecorder dialogs;
    MessageBoxRecorder boxes;
    dialogs.Choose(scratch.Path("old.fsgf"));
    // Nothing is set, so this also checks the defaults: the request is an open, and the dialog is
    // still told that the file must exist.
    FILE_DIALOG_REQUEST request;
    EXPECT_EQ(RunFileDialog(request), 1);
    EXPECT_EQ(request.fileName, scratch.Path("old.fsgf"));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].fileMustExist);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
