// Installation and display routines: the program's bitmap fonts, its desktop shortcuts, full-screen
// mode and the paths of the help files.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>

// The screen size before full-screen mode was switched on; -32767 twice when there is nothing to restore.
struct DISPLAY_SIZE {
    int Width;
    int Height;
};
extern DISPLAY_SIZE GLBL_SavedDisplaySize;

// Paths of the help files: [0] the combined arm's (Vantor), [1] the hand/wrist control system's
// (Corlan 2), [2] the arm system's (K9).
extern std::array<std::string, 3> GLBL_HelpFilePaths;

constexpr int K_FONT_TABLE_MAX_LINES = 256; // lines read from a font table
constexpr int K_FONT_LINE_MAX_CHARS = 1024; // characters read from one table line
constexpr const char* K_PROGRAM_EXECUTABLE = "kelvane";
constexpr const char* K_PROGRAM_ICON = "CL2UI.ICO";

// 1 when "VGAOEM_0.FON" and "VGAFIX_0.FON" are in the user's font folder or were written there.
int InstallSystemFonts();
// 1 when the font file was written, 0 otherwise (no file is left behind then).
int WriteVgaOemFontFile(const char* path);
int WriteVgaFixFontFile(const char* path);
// Writes the lines of a font table (up to a line beginning with 'Z', at most 256 lines) as one file.
int WriteFontTableFile(const char* path, const char* const* lines, int lineCount);
// Writes the bytes of one line of hexadecimal pairs; 1 when every pair was written and no half pair is
// left, 0 for a non-hexadecimal pair, a half pair, a write failure or no file.
int WriteHexTextLine(const char* line, FILE* file);

// Places "K9 & CL2" and "K9 & CL2 Demo" on the user's desktop.
void CreateProgramShortcuts();
// Saves a desktop entry named title on the user's desktop; true when it was saved. Nothing is left
// behind on failure, and an existing entry of that name is replaced.
bool CreateShellLink(const std::string& target, const std::string& folder, const std::string& title,
                     const std::string& icon, const std::string& arguments);

// Full-screen mode. The display itself is never changed here: the main window registers a hook that
// takes it to full screen (true) and back (false).
void SetFullScreenHook(std::function<void(bool fullScreen)> hook);
void SetDisplay800x600();
void RestoreDisplayMode();
// Tests replace the reading of the current screen size (false: the size cannot be read).
void SetDisplaySizeReaderForTests(std::function<bool(int& width, int& height)> reader);

// Each sets its help-file path to the program folder followed by the name and returns it.
const std::string& SetVantorHelpFilePath(const std::string& fileName);
const std::string& SetCorlanHelpFilePath(const std::string& fileName);
const std::string& SetK9HelpFilePath(const std::string& fileName);
