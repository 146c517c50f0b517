/*
 * Works out the user's home, desktop and font folders from environment variables, with fallbacks
 * below the home folder, and creates folder paths. An empty string stands for "not known"
 * throughout, so each lookup tests for it before trying the next source. Nothing is cached: each
 * call reads the environment again, and the desktop lookup may read user-dirs.dirs too.
 */
#include "platform/CSRC_DesktopPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The XDG variables count only when they hold an absolute path; anything else is ignored.
std::string AbsoluteEnvPath(const char* name) {
    std::string value = EnvText(name);
    return (!value.empty() && value[0] == '/') ? value : std::string();
}

// A lone "/" is kept, since stripping it would turn the root into an empty path.
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path in quotes,
// with '\' escaping the next character. Returns "" when the line does not give the desktop.
std::string DesktopFromUserDirsLine(const std::string& line, const std::string& home) {
    // The key includes the '=', so blanks before it or a value without an opening quote make the
    // line count as no answer.
    const std::string key = "XDG_DESKTOP_DIR=";
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line.compare(pos, key.size(), key) != 0) return {};
    pos += key.size();
    if (pos >= line.size() || line[pos] != '"') return {};
    ++pos;
    std::string value;
    bool closed = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            // The escaped character is taken as it is, so \" does not end the value.
            value += line[++pos];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            value += c;
        }
    }
    if (!closed) return {};
    const std::string homeVar = "$HOME";
    // Only a whole $HOME counts: with home "/home/me", "$HOME/Desk" gives "/home/me/Desk", while
    // "$HOMES/Desk" is not absolute and gives "".
    if (value.compare(0, homeVar.size(), homeVar) == 0 &&
        (value.size() == homeVar.size() || value[homeVar.size()] == '/')) {
        return home + value.substr(homeVar.size());
    }
    return (!value.empty() && value[0] == '/') ? value : std::string();
}

} // namespace

std::string UserHomeFolder() {
    std::string home = EnvText("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
            home = entry->pw_dir;
        }
    }
    return StripTrailingSlashes(home);
}

std::string UserDesktopFolder() {
    const std::string home = UserHomeFolder();
    // Tested before the home folder, so an absolute variable answers even when no home is known.
    if (std::string fromEnv = AbsoluteEnvPath("XDG_DESKTOP_DIR"); !fromEnv.empty()) {
        return StripTrailingSlashes(fromEnv);
    }
    if (home.empty()) return {};
    std::string config = AbsoluteEnvPath("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream dirs(StripTrailingSlashes(config) + "/user-dirs.dirs");
    std::string line;
    std::string desktop;
    while (std::getline(dirs, line)) {
        // The file is shell syntax: a later assignment replaces an earlier one.
        if (std::string found = DesktopFromUserDirsLine(line, home); !found.empty()) desktop = found;
    }
    return desktop.empty() ? home + "/Desktop" : StripTrailingSlashes(desktop);
}

std::string UserFontFolder() {
    std::string data = AbsoluteEnvPath("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = UserHomeFolder();
        if (home.empty()) return {};
        data = home + "/.local/share";
    }
    return StripTrailingSlashes(data) + "/fonts";
}

bool MakeFolderPath(const std::string& folder) {
    if (folder.empty()) return false;
    // The search starts at 1 to skip a leading '/': "/a/b" creates "/a", then "/a/b". At the last
    // part slash is npos and substr takes the whole path.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes back for a plain file of that name, so the final check asks for a folder.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
