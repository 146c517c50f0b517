// Installing the program's fonts and desktop shortcuts, full-screen mode and the help-file paths.
#include "runtime/CSRC_Install.h"

#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_FontTables.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with expected text fails
// instead of stopping the test.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first. The stream is a temporary, so the file is flushed and closed
// when the statement ends and the code under test sees all of it.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted because directory iteration has no fixed order. A missing folder gives an empty list, the
// same as an empty one.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes a font table stands for, decoded independently of the installer.
std::string TableBytes(const char* const* lines, int count) {
    std::string bytes;
    // A line starting with Z ends the table even when the count reaches further.
    for (int i = 0; i < count && lines[i][0] != 'Z'; ++i) {
        std::istringstream in(lines[i]);
        std::string pair;
        while (in >> pair)
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    return bytes;
}

// A temporary home with no XDG variables, so everything lands below it; the program folder has a
// blank in its name, as "Program Files" folders do.
class UserHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = fs::path(dir.path().toStdString()) / "home";
        program = fs::path(dir.path().toStdString()) / "Kelvane Program";
        fs::create_directories(home);
        fs::create_directories(program);
        // The variables belong to the whole process, so they are set anew for each test, and the
        // XDG ones that a test sets itself are cleared again here.
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"})
            unsetenv(name);
        SetProgramFolderForTests(program.string());
    }
    // The program folder is global state, so the override is taken back before other tests run.
    void TearDown() override { SetProgramFolderForTests(""); }

    fs::path Fonts() const { return home / ".local/share/fonts"; }
    fs::path Desktop() const { return home / "Desktop"; }

    QTemporaryDir dir;
    fs::path home;
    fs::path program;
};

TEST_F(UserHome, InstallingIntoAFreshHomeWritesBothFontsByteForByte) {
    EXPECT_EQ(InstallSystemFonts(), 1);

    EXPECT_EQ(FolderEntries(Fonts()), (std::vector<std::string>{"VGAFIX_0.FON", "VGAOEM_0.FON"}));
    EXPECT_EQ(ReadFile(Fonts() / "VGAOEM_0.FON"), TableBytes(K_VGAOEM_FONT_TABLE, K_VGAOEM_FONT_TABLE_LINES));
    EXPECT_EQ(ReadFile(Fonts() / "VGAFIX_0.FON"), TableBytes(K_VGAFIX_FONT_TABLE, K_VGAFIX_FONT_TABLE_LINES));
}

TEST_F(UserHome, FontsFollowXdgDataHome) {
    const fs::path data = fs::path(dir.path().toStdString()) / "data";
    // Set after SetUp has cleared it. The last check then proves that the default folder below the
    // home was not touched as well.
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    EXPECT_EQ(InstallSystemFonts(), 1);

    EXPECT_TRUE(fs::exists(data / "fonts/VGAOEM_0.FON"));
    EXPECT_TRUE(fs::exists(data / "fonts/VGAFIX_0.FON"));
    EXPECT_FALSE(fs::exists(Fonts()));
}

TEST_F(UserHome, ExistingFontFilesAreNeverOverwrittenAndCountAsInstalled) {
    struct Case {
        bool oemThere;
        bool fixThere;
    };
    // The fourth combination, with neither file present, is the fresh home tested above.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string("OEM there: ") + (c.oemThere ? "yes" : "no") +
                     ", FIX there: " + (c.fixThere ? "yes" : "no"));
        // Files installed in the previous round would otherwise count as existing ones.
        fs::remove_all(Fonts());
        if (c.oemThere) WriteFile(Fonts() / "VGAOEM_0.FON", "the user's own OEM font");
        if (c.fixThere) WriteFile(Fonts() / "VGAFIX_0.FON", "the user's own FIX font");

        EXPECT_EQ(InstallSystemFonts(), 1);

        EXPECT_EQ(FolderEntries(Fonts()), (std::vector<std::string>{"VGAFIX_0.FON", "VGAOEM_0.FON"}));
        const std::string oem = ReadFile(Fonts() / "VGAOEM_0.FON");
        const std::string fix = ReadFile(Fonts() / "VGAFIX_0.FON");
        // Compares two truth values, so it checks both directions: a file that was there keeps its
        // text, and one that was not does not get that text.
        EXPECT_EQ(oem == "the user's own OEM font", c.oemThere);
        EXPECT_EQ(fix == "the user's own FIX font", c.fixThere);
        if (!c.oemThere) {
            EXPECT_EQ(oem, TableBytes(K_VGAOEM_FONT_TABLE, K_VGAOEM_FONT_TABLE_LINES));
        }
        if (!c.fixThere) {
            EXPECT_EQ(fix, TableBytes(K_VGAFIX_FONT_TABLE, K_VGAFIX_FONT_TABLE_LINES));
        }
    }
}

TEST_F(UserHome, AFontFolderThatCannotBeMadeFailsTheInstallation) {
    // A plain file takes the place of a parent folder, so the fonts folder below it cannot be
    // created.
    WriteFile(home / ".local/share", "a file where the data folder should be");

    EXPECT_EQ(InstallSystemFonts(), 0);
}

TEST(FontTableWriter, ALineWithAnOddNumberOfDigitsFailsAndLeavesNoFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("VGAOEM_0.FON").toStdString();
    // The first line is valid, so the failure comes only at the second, whose three digits leave a
    // half pair. The empty folder afterwards shows that no partly written font stays behind.
    const char* const table[] = {"4D 5A 00 01", "12 3", "Z"};

    EXPECT_EQ(WriteFontTableFile(path.c_str(), table, 3), 0);

    EXPECT_EQ(FolderEntries(dir.path().toStdString()), std::vector<std::string>{});
}

TEST(FontTableWriter, WritingStopsAtTheZLineOrAfter256Lines) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("font.fon").toStdString();

    // The "03" after the Z line must not reach the file, although the count of 3 includes it.
    const char* const ended[] = {"01 02", "Z", "03"};
    EXPECT_EQ(WriteFontTableFile(path.c_str(), ended, 3), 1);
    EXPECT_EQ(ReadFile(path), std::string("\x01\x02", 2));

    // Of 300 lines without an end mark only 256 are written, one byte each, and the call still
    // reports success.
    const std::vector<const char*> unended(300, "AA");
    EXPECT_EQ(WriteFontTableFile(path.c_str(), unended.data(), static_cast<int>(unended.size())), 1);
    EXPECT_EQ(ReadFile(path), std::string(256, '\xAA'));
}

TEST(FontTableWriter, AFolderThatDoesNotExistFailsTheWrite) {
    QTemporaryDir dir;
    // The writer does not create folders: "missing" does not exist, so the file cannot be opened.
    const std::string path = dir.filePath("missing/VGAFIX_0.FON").toStdString();

    EXPECT_EQ(WriteVgaFixFontFile(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST(HexTextLine, PairsAreWrittenAndBadLinesRejected) {
    struct Case {
        const char* behaviour;
        std::string line;
        int result;
        std::string bytes; // written when the result is 1
    };
    // Byte strings containing zeros are given with an explicit length, since a plain literal would
    // end at the first zero. The last line has 1025 digits, an odd number that would be rejected
    // if all were read; the first 1024 give 512 bytes.
    const std::vector<Case> cases = {
        {"pairs separated by blanks", "4D 5A 00 ff", 1, std::string("\x4D\x5A\x00\xFF", 4)},
        {"pairs run together", "4d5A0a", 1, "\x4D\x5A\x0A"},
        {"a blank inside a pair is skipped", "4 D", 1, "\x4D"},
        {"tabs and line ends are blanks too", "4D\t5A\r\n", 1, "\x4D\x5A"},
        {"an empty line writes nothing", "", 1, ""},
        {"an odd number of digits leaves a half pair", "4D 5A 0", 0, ""},
        {"a character that is no hexadecimal digit", "4D G0", 0, ""},
        {"only the first 1024 characters are read", std::string(1024, '0') + "1", 1, std::string(512, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(WriteHexTextLine(c.line.c_str(), file), c.result);
        // What a rejected line may already have written is left open, so only successful lines
        // have their bytes compared.
        if (c.result == 1) {
            std::fflush(file);
            // A stream opened for reading and writing must be repositioned between the two, and
            // reading has to start at the first byte.
            std::rewind(file);
            std::string written;
            for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file))
                written += static_cast<char>(ch);
            EXPECT_EQ(written, c.bytes);
        }
        std::fclose(file);
    }
    // A null file is reported as a failure, even with a valid line.
    EXPECT_EQ(WriteHexTextLine("4D", nullptr), 0);
}

// Little-endian readers over the bytes of a font file.
struct Bytes {
    // Only a reference, so the string must outlive this reader.
    const std::string& data;
    bool Has(size_t offset, size_t count) const { return offset + count <= data.size(); }
    // The cast keeps bytes from 0x80 up from becoming negative. The bounds-checked access throws
    // on an offset past the end, which fails the test instead of reading foreign memory.
    unsigned U8(size_t offset) const { return static_cast<unsigned char>(data.at(offset)); }
    // The bytes 4D 5A give 0x4D | 0x5A00 = 0x5A4D.
    unsigned U16(size_t offset) const { return U8(offset) | (U8(offset + 1) << 8); }
    // The upper half is widened to 32 bits before the shift, so its top bit does not land in a
    // sign bit.
    uint32_t U32(size_t offset) const { return U16(offset) | (static_cast<uint32_t>(U16(offset + 2)) << 16); }
};

// Ties a file name to the function that writes it and to the header values that its font resource
// must carry.
struct FontExpectation {
    const char* fileName;
    int (*writer)(const char*);
    const char* face;
    unsigned pixelHeight;
    unsigned charset;
};

// GoogleTest finds this overload by its name and prints the file name for a parameter instead of
// its raw bytes.
void PrintTo(const FontExpectation& font, std::ostream* out) {
    *out << font.fileName;
}

class ShippedFont : public ::testing::TestWithParam<FontExpectation> {};

// Writes the font with its own writer, then follows the offsets in the file from header to header.
// Each offset is checked with ASSERT before it is used, because the later steps have no meaning
// once one of them is wrong.
TEST_P(ShippedFont, IsAWindowsBitmapFontFileWithEveryPrintableGlyph) {
    const FontExpectation& font = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath(font.fileName).toStdString();
    ASSERT_EQ(font.writer(path.c_str()), 1);
    const std::string data = ReadFile(path);
    const Bytes b{data};

    // DOS header, then the new-executable header it points to.
    ASSERT_TRUE(b.Has(0, 0x40));
    ASSERT_EQ(data.substr(0, 2), "MZ");
    // The DOS header keeps the position of the next header at 0x3C, so that header need not follow
    // at a fixed place.
    const size_t ne = b.U32(0x3C);
    ASSERT_TRUE(b.Has(ne, 0x40));
    ASSERT_EQ(data.substr(ne, 2), "NE");
    EXPECT_EQ(b.U16(ne + 0x0C) & 0x8000, 0x8000u) << "a library module";

    // Resource table: a font directory and exactly one font.
    size_t at = ne + b.U16(ne + 0x24);
    // Offsets and lengths in the resource table are counted in units of 1 << shift. With a shift
    // of 4, a stored 0x20 means byte 0x200.
    const unsigned shift = b.U16(at);
    at += 2;
    size_t fntOffset = 0;
    size_t fntLength = 0;
    bool hasDirectory = false;
    // The table is a run of type blocks that ends at a type of 0.
    for (unsigned type = b.U16(at); type != 0; type = b.U16(at)) {
        const unsigned count = b.U16(at + 2);
        if (type == 0x8007) hasDirectory = true;
        if (type == 0x8008) {
            ASSERT_EQ(count, 1u);
            // The block header takes 8 bytes, so the offset of the first entry stands at 8 and its
            // length at 10.
            fntOffset = static_cast<size_t>(b.U16(at + 8)) << shift;
            fntLength = static_cast<size_t>(b.U16(at + 10)) << shift;
        }
        // Skips the 8-byte block header and its 12-byte entries; a block with one entry is 20
        // bytes long.
        at += 8 + 12 * count;
    }
    EXPECT_TRUE(hasDirectory);
    ASSERT_GT(fntOffset, 0u);
    ASSERT_TRUE(b.Has(fntOffset, fntLength));

    // The font resource: raster format 2.0, fixed 8-pixel cells.
    const size_t f = fntOffset;
    EXPECT_EQ(b.U16(f), 0x0200u);
    const uint32_t size = b.U32(f + 2);
    // The table rounds lengths up to whole units, so the size in the font itself may be smaller
    // but must not be larger.
    ASSERT_LE(size, fntLength);
    EXPECT_EQ(b.U16(f + 66) & 1, 0u) << "raster, not vector";
    EXPECT_EQ(b.U8(f + 85), font.charset);
    EXPECT_EQ(b.U16(f + 86), 8u);
    EXPECT_EQ(b.U16(f + 88), font.pixelHeight);
    const unsigned first = b.U8(f + 95);
    const unsigned last = b.U8(f + 96);
    EXPECT_EQ(first, 0x20u);
    EXPECT_EQ(last, 0x7Fu);
    // The default glyph is stored relative to the first character, so for 0x20 to 0x7F the largest
    // allowed value is 0x5F.
    EXPECT_LE(b.U8(f + 97), last - first) << "the default glyph lies inside the font";
    const uint32_t faceOffset = b.U32(f + 105);
    ASSERT_LT(faceOffset, size);
    // The face name is a zero-terminated string, and its offset counts from the start of the font
    // resource, not of the file.
    EXPECT_STREQ(data.c_str() + f + faceOffset, font.face);

    // Every glyph (and the closing blank one) is 8 wide with its bitmap inside the resource;
    // a space is blank and a letter is not.
    for (unsigned code = first; code <= last + 1; ++code) {
        SCOPED_TRACE(code);
        // The glyph table starts at 118 with 4 bytes per entry, width and then bitmap offset. For
        // 'A' the index is 0x41 - 0x20 = 33, so its entry is at 118 + 132 = 250.
        const size_t entry = f + 118 + 4 * (code - first);
        EXPECT_EQ(b.U16(entry), 8u);
        const unsigned bits = b.U16(entry + 2);
        // Glyphs are 8 pixels wide, so each row is one byte and the whole bitmap takes as many
        // bytes as the font is high.
        ASSERT_LE(bits + font.pixelHeight, size);
        const std::string glyph = data.substr(f + bits, font.pixelHeight);
        if (code == ' ') {
            EXPECT_EQ(glyph, std::string(font.pixelHeight, '\0'));
        }
        if (code == 'A') {
            EXPECT_NE(glyph, std::string(font.pixelHeight, '\0'));
        }
    }
}

// The tests are named after the face, because GoogleTest does not allow the dot of a file name in
// a test name.
INSTANTIATE_TEST_SUITE_P(
    BothFaces, ShippedFont,
    ::testing::Values(FontExpectation{"VGAOEM_0.FON", WriteVgaOemFontFile, "Terminal", 12, 255},
                      FontExpectation{"VGAFIX_0.FON", WriteVgaFixFontFile, "Fixedsys", 15, 0}),
    [](const auto& info) { return std::string(info.param.face); });

// Line ends are dropped, and a final line end adds no empty line, so the result can be compared
// with a plain list of entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(UserHome, TheTwoShortcutsStartTheProgramFromTheProgramFolderAndNoneStartsAMissingProgram) {
    const std::string folder = program.string();
    CreateProgramShortcuts();

    // The diagnostic program that a third shortcut started on Windows does not exist here.
    EXPECT_EQ(FolderEntries(Desktop()),
              (std::vector<std::string>{"K9 & CL2 Demo.desktop", "K9 & CL2.desktop"}));
    struct Entry {
        const char* file;
        std::string name;
        std::string exec;
    };
    // The program folder contains a blank, so the path is expected in quotes, with the argument
    // outside them. Inside the quotes it would become part of the program's name.
    const std::vector<Entry> entries = {
        {"K9 & CL2.desktop", "K9 & CL2", "Exec=\"" + folder + "/kelvane\""},
        {"K9 & CL2 Demo.desktop", "K9 & CL2 Demo", "Exec=\"" + folder + "/kelvane\" demo"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.file);
        const fs::path path = Desktop() / e.file;
        // Compares the whole file, so the order of the keys and the absence of further ones are
        // checked too.
        EXPECT_EQ(Lines(ReadFile(path)),
                  (std::vector<std::string>{"[Desktop Entry]", "Type=Application", "Version=1.0",
                                            "Name=" + e.name, e.exec, "Path=" + folder,
                                            "Icon=" + folder + "/CL2UI.ICO", "Terminal=false"}));
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none)
            << "desktops launch only executable entries";
    }
}

TEST_F(UserHome, ShortcutsReplaceOldEntriesAndGoToTheDesktopTheUserDirsFileNames) {
    WriteFile(
        home / ".config/user-dirs.dirs",
        "# written by "
        "xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4"
        "che\"\n");
    // The literal is split because a hexadecimal escape takes in every following hex digit: the
    // "c" of "che" would otherwise become part of \xA4.
    const fs::path desktop = home / "Arbeitsfl\xC3\xA4"
                                    "che";
    // An entry of the same name from an earlier installation, which must be replaced as a whole.
    WriteFile(desktop / "K9 & CL2.desktop", "[Desktop Entry]\nExec=/old/place/kelvane\n");

    CreateProgramShortcuts();

    EXPECT_FALSE(fs::exists(Desktop()));
    // Two entries, as in a fresh installation: the old file was replaced, not joined by a second
    // one under another name.
    EXPECT_EQ(FolderEntries(desktop).size(), 2u);
    const std::string text = ReadFile(desktop / "K9 & CL2.desktop");
    EXPECT_EQ(text.find("/old/place"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"" + program.string() + "/kelvane\"\n"), std::string::npos);
}

TEST_F(UserHome, ExecLinesQuoteAndEscapeWhatTheLauncherWouldInterpret) {
    const fs::path desktop = fs::path(dir.path().toStdString()) / "desk";
    // The folder does not exist yet, so the first call has to create it.
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    struct Case {
        std::string target;
        std::string arguments;
        std::string exec;
    };
    // Two layers of escaping meet here. Inside a quoted argument $, the double quote and the
    // backslash each get a backslash, and the value as a string doubles every backslash again. So
    // $ becomes \\$ in the file, and one backslash becomes four. A percent sign would start a
    // field code and is doubled, but does not need quotes.
    const std::vector<Case> cases = {
        {"/opt/kelvane/kelvane", "demo", "Exec=/opt/kelvane/kelvane demo"},
        {"/opt/my prog/kelvane", "", "Exec=\"/opt/my prog/kelvane\""},
        {"/opt/100%/kelvane", "", "Exec=/opt/100%%/kelvane"},
        {"/opt/a$b\"c/kelvane", "", "Exec=\"/opt/a\\\\$b\\\\\"c/kelvane\""},
        {"/opt/back\\slash/kelvane", "", "Exec=\"/opt/back\\\\\\\\slash/kelvane\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Every case uses the same entry name, so each one also replaces the file of the case
        // before.
        ASSERT_TRUE(CreateShellLink(c.target, "/opt", "Entry", "/opt/CL2UI.ICO", c.arguments));
        const std::vector<std::string> lines = Lines(ReadFile(desktop / "Entry.desktop"));
        ASSERT_GE(lines.size(), 5u);
        // The Exec line is the fifth, after the group header, Type, Version and Name.
        EXPECT_EQ(lines[4], c.exec);
    }
}

TEST_F(UserHome, AShortcutThatCannotBeSavedGivesFalseAndLeavesNoFile) {
    const fs::path desktop = fs::path(dir.path().toStdString()) / "desk";
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    // A folder in the way of the entry makes the final step fail after the text was written.
    fs::create_directories(desktop / "Blocked.desktop" / "inside");

    EXPECT_FALSE(
        CreateShellLink("/opt/kelvane/kelvane", "/opt/kelvane", "Blocked", "/opt/kelvane/CL2UI.ICO", ""));
    // Only the blocking folder is left, so no temporary file remains from the text already
    // written.
    EXPECT_EQ(FolderEntries(desktop), std::vector<std::string>{"Blocked.desktop"});

    // A desktop "folder" that is a file.
    const fs::path file = fs::path(dir.path().toStdString()) / "not-a-folder";
    WriteFile(file, "x");
    setenv("XDG_DESKTOP_DIR", file.c_str(), 1);
    EXPECT_FALSE(
        CreateShellLink("/opt/kelvane/kelvane", "/opt/kelvane", "K9 & CL2", "/opt/kelvane/CL2UI.ICO", ""));
    // The file standing where the folder should be keeps its content.
    EXPECT_EQ(ReadFile(file), "x");
}

// Full-screen mode: the saved size tells whether there is anything to restore, and the main window's
// hook is asked to go full screen and back.
class FullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook keeps a pointer to this fixture, so TearDown must remove it before the object
        // is destroyed.
        SetFullScreenHook([this](bool on) { calls.push_back(on); });
    }
    void TearDown() override {
        SetFullScreenHook({});
        SetDisplaySizeReaderForTests({});
    }
    // Writes the size even when it reports failure, so code that ignores the result and uses the
    // numbers anyway is caught.
    void ScreenIs(bool readable, int width, int height) {
        SetDisplaySizeReaderForTests([=](int& w, int& h) {
            w = width;
            h = height;
            return readable;
        });
    }
    std::vector<bool> calls;
};

TEST_F(FullScreen, NothingIsRestoredBeforeFullScreenModeWasSwitchedOn) {
    // -32767 marks "no size saved". The fixture does not reset this global, so this test has to
    // run before those that save a size.
    EXPECT_EQ(GLBL_SavedDisplaySize.Width, -32767);
    EXPECT_EQ(GLBL_SavedDisplaySize.Height, -32767);
    RestoreDisplayMode();
    EXPECT_TRUE(calls.empty());
}

TEST_F(FullScreen, ALargerScreenIsRememberedAndRestoredAtExit) {
    ScreenIs(true, 1920, 1080);

    SetDisplay800x600();
    EXPECT_EQ(GLBL_SavedDisplaySize.Width, 1920);
    EXPECT_EQ(GLBL_SavedDisplaySize.Height, 1080);
    EXPECT_EQ(calls, std::vector<bool>{true});

    RestoreDisplayMode();
    // The list keeps every call in order, so a repeated or missing switch would show as well.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(FullScreen, AScreenAlreadyAt800x600OrUnreadableLeavesNothingToRestore) {
    struct Case {
        const char* behaviour;
        bool readable;
        int width;
        int height;
    };
    for (const Case c :
         {Case{"already 800 x 600", true, 800, 600}, Case{"size cannot be read", false, 1024, 768}}) {
        SCOPED_TRACE(c.behaviour);
        calls.clear();
        // Without this planted size the check for -32767 could pass simply because nothing had
        // been saved before.
        GLBL_SavedDisplaySize = {1280, 1024}; // left over from an earlier switch
        ScreenIs(c.readable, c.width, c.height);

        SetDisplay800x600();
        EXPECT_EQ(GLBL_SavedDisplaySize.Width, -32767);
        EXPECT_EQ(GLBL_SavedDisplaySize.Height, -32767);

        RestoreDisplayMode();
        // The single "true" comes from switching on: the hook is called even when no size was
        // saved, and only the way back is skipped.
        EXPECT_EQ(calls, std::vector<bool>{true})
            << "the window still covers the screen; nothing is restored";
    }
}

TEST_F(FullScreen, WithoutAHookTheRoutinesOnlyKeepTheSavedSize) {
    SetFullScreenHook({});
    ScreenIs(true, 1024, 768);
    SetDisplay800x600();
    RestoreDisplayMode();
    // Restoring does not clear the saved size, so it can still be read afterwards.
    EXPECT_EQ(GLBL_SavedDisplaySize.Width, 1024);
    EXPECT_EQ(GLBL_SavedDisplaySize.Height, 768);
}

TEST(HelpFilePaths, EachSetterPutsTheNameInTheProgramFolderAndKeepsIt) {
    SetProgramFolderForTests("/opt/Kelvane");
    struct Case {
        const std::string& (*setter)(const std::string&);
        const char* name;
        int index;
    };
    // Each setter has its own slot in the global array, and returns the full path it stored there.
    for (const Case c : {Case{SetVantorHelpFilePath, "VANTOR ARM HELP.HLP", 0},
                         Case{SetCorlanHelpFilePath, "CORLAN 2 HELP.HLP", 1},
                         Case{SetK9HelpFilePath, "OSTREL ARM 3 HELP.HLP", 2}}) {
        SCOPED_TRACE(c.name);
        const std::string expected = std::string("/opt/Kelvane/") + c.name;
        EXPECT_EQ(c.setter(c.name), expected);
        EXPECT_EQ(GLBL_HelpFilePaths[c.index], expected);
    }
    // Looks at the first slot again after the other two were set, to show that they did not
    // overwrite it.
    EXPECT_EQ(GLBL_HelpFilePaths[0], "/opt/Kelvane/VANTOR ARM HELP.HLP");
    SetProgramFolderForTests("");
}

} // namespace

namespace {

TEST(ShortcutIcon, TheShippedIconHoldsSmallAndLargeImagesWithTransparentCorners) {
    QImageReader reader(QString(KELVANE_DATA_DIR) + "/CL2UI.ICO");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 3);
    std::vector<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // Selects the image explicitly, so each size in the file is read once whatever position
        // the reader had.
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height());
        // The corner must be fully transparent and the centre fully opaque, which also rules out
        // an image that is completely empty.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        sizes.push_back(image.width());
    }
    // The order of the images inside the file does not matter, only that the three sizes are
    // there.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
}

} // namespace
