#include "runtime/CSRC_Install.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_DesktopPaths.h"
#include "runtime/CSRC_FontTables.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

DISPLAY_SIZE GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
std::array<std::string, 3> GLBL_HelpFilePaths;

namespace {

std::function<void(bool)>& FullScreenHook() {
    static std::function<void(bool)> hook;
    return hook;
}

std::function<bool(int&, int&)>& DisplaySizeReader() {
    static std::function<bool(int&, int&)> reader;
    return reader;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A file is written under a temporary name and renamed into place only when complete, so a
// failure never leaves a half-written file where a reader (fontconfig, the desktop) would find it.
bool CommitTemporaryFile(FILE* file, bool written, const std::string& temporary, const std::string& path) {
    const bool closed = std::fclose(file) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

// Text of a desktop-entry string value: '\' and control characters escaped, a leading blank kept.
std::string DesktopEntryValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == ' ' && i == 0) {
            out += "\\s";
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of an Exec line: quoted when it holds a character the launcher would split or expand
// on, with '"', '`', '$' and '\' escaped inside the quotes; '%' is doubled so it is no field code.
std::string ExecArgument(const std::string& argument) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    for (const char c : argument) {
        if (c == '%') {
            text += "%%";
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.find_first_of(reserved) == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const std::string& target, const std::string& folder, const std::string& title,
                             const std::string& icon, const std::string& arguments) {
    std::string exec = ExecArgument(target);
    if (!arguments.empty()) exec += " " + ExecArgument(arguments);
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=" + DesktopEntryValue(title) + "\n";
    text += "Exec=" + DesktopEntryValue(exec) + "\n";
    text += "Path=" + DesktopEntryValue(folder) + "\n";
    text += "Icon=" + DesktopEntryValue(icon) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool ReadDisplaySize(int& width, int& height) {
    if (DisplaySizeReader()) return DisplaySizeReader()(width, height);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return false;
    // The size in device pixels, as a display mode counts them.
    const double ratio = screen->devicePixelRatio();
    width = static_cast<int>(std::lround(screen->size().width() * ratio));
    height = static_cast<int>(std::lround(screen->size().height() * ratio));
    return width > 0 && height > 0;
}

const std::string& SetHelpFilePath(int index, const std::string& fileName) {
    std::string folder = ProgramFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    GLBL_HelpFilePaths[index] = folder + fileName;
    return GLBL_HelpFilePaths[index];
}

} // namespace

int WriteHexTextLine(const char* line, FILE* file) {
    if (line == nullptr || file == nullptr) return 0;
    std::vector<unsigned char> bytes;
    char pair[3] = {0, 0, 0};
    int held = 0;
    for (int i = 0; i < K_FONT_LINE_MAX_CHARS && line[i] != '\0'; ++i) {
        if (std::isspace(static_cast<unsigned char>(line[i])) != 0) continue;
        pair[held++] = line[i];
        if (held < 2) continue;
        const int value = HexPairToByte(pair);
        if (value < 0) return 0;
        bytes.push_back(static_cast<unsigned char>(value));
        held = 0;
    }
    if (held != 0) return 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
    return 1;
}

int WriteFontTableFile(const char* path, const char* const* lines, int lineCount) {
    if (path == nullptr || path[0] == '\0' || lines == nullptr) return 0;
    const std::string finalPath = path;
    const std::string temporary = finalPath + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return 0;
    bool written = true;
    const int limit = lineCount < K_FONT_TABLE_MAX_LINES ? lineCount : K_FONT_TABLE_MAX_LINES;
    for (int i = 0; i < limit && lines[i] != nullptr && lines[i][0] != 'Z'; ++i) {
        if (WriteHexTextLine(lines[i], file) == 0) {
            written = false;
            break;
        }
    }
    return CommitTemporaryFile(file, written, temporary, finalPath) ? 1 : 0;
}

int WriteVgaOemFontFile(const char* path) {
    return WriteFontTableFile(path, K_VGAOEM_FONT_TABLE, K_VGAOEM_FONT_TABLE_LINES);
}

int WriteVgaFixFontFile(const char* path) {
    return WriteFontTableFile(path, K_VGAFIX_FONT_TABLE, K_VGAFIX_FONT_TABLE_LINES);
}

int InstallSystemFonts() {
    const std::string folder = UserFontFolder();
    if (folder.empty() || !MakeFolderPath(folder)) return 0;
    int result = 1;
    const std::pair<const char*, int (*)(const char*)> fonts[] = {{"/VGAOEM_0.FON", WriteVgaOemFontFile},
                                                                  {"/VGAFIX_0.FON", WriteVgaFixFontFile}};
    for (const auto& [name, writer] : fonts) {
        const std::string path = folder + name;
        if (!PathExists(path) && writer(path.c_str()) == 0) result = 0;
    }
    return result;
}

bool CreateShellLink(const std::string& target, const std::string& folder, const std::string& title,
                     const std::string& icon, const std::string& arguments) {
    if (target.empty() || title.empty() || title.find('/') != std::string::npos) return false;
    const std::string desktop = UserDesktopFolder();
    if (desktop.empty() || !MakeFolderPath(desktop)) return false;
    const std::string path = desktop + "/" + title + ".desktop";
    // Hidden while it is written, so the desktop never shows a half-written entry.
    const std::string temporary = desktop + "/." + title + ".desktop.part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const std::string text = DesktopEntryText(target, folder, title, icon, arguments);
    // Desktops launch only entries marked executable.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && fchmod(fileno(file), 0755) == 0;
    return CommitTemporaryFile(file, written, temporary, path);
}

void CreateProgramShortcuts() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return;
    const std::string icon = folder + "/" + K_PROGRAM_ICON;
    const std::string program = folder + "/" + K_PROGRAM_EXECUTABLE;
    CreateShellLink(program, folder, "K9 & CL2", icon, "");
    CreateShellLink(program, folder, "K9 & CL2 Demo", icon, "demo");
    // The Windows set also placed "VX Comm. Diagnostic", which starts a separate program of the maker
    // that does not exist here: an entry that can only fail is left out.
}

void SetFullScreenHook(std::function<void(bool)> hook) {
    FullScreenHook() = std::move(hook);
}

void SetDisplaySizeReaderForTests(std::function<bool(int&, int&)> reader) {
    DisplaySizeReader() = std::move(reader);
}

void SetDisplay800x600() {
    int width = 0;
    int height = 0;
    if (!ReadDisplaySize(width, height) || (width == 800 && height == 600)) {
        GLBL_SavedDisplaySize = {K_NO_VALUE, K_NO_VALUE};
    } else {
        GLBL_SavedDisplaySize = {width, height};
    }
    // The display keeps its mode; the main window covers it instead, also on a screen that already is
    // 800 x 600 (where the window alone would leave the desktop's panels in view).
    if (FullScreenHook()) FullScreenHook()(true);
}

void RestoreDisplayMode() {
    if (GLBL_SavedDisplaySize.Width == K_NO_VALUE || GLBL_SavedDisplaySize.Height == K_NO_VALUE) return;
    if (FullScreenHook()) FullScreenHook()(false);
}

const std::string& SetVantorHelpFilePath(const std::string& fileName) {
    return SetHelpFilePath(0, fileName);
}

const std::string& SetCorlanHelpFilePath(const std::string& fileName) {
    return SetHelpFilePath(1, fileName);
}

const std::string& SetK9HelpFilePath(const std::string& fileName) {
    return SetHelpFilePath(2, fileName);
}
