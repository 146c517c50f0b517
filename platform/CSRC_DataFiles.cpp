#include "platform/CSRC_DataFiles.h"

#include "platform/CSRC_MemoryFiles.h"

#include <QCoreApplication>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string& TestProgramFolder() {
    static std::string folder;
    return folder;
}

std::string ExecutableFolder() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath().toStdString();
    }
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0) return ".";
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return exe.substr(0, slash);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// The entry of folder whose name matches element ignoring case; when several do, the first in byte
// order, so the choice does not depend on the order the file system lists them in.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& element, std::string& found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (EqualIgnoringAsciiCase(name, element)) matches.push_back(name);
    }
    closedir(dir);
    if (matches.empty()) return false;
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

} // namespace

const std::string& ProgramFolder() {
    if (!TestProgramFolder().empty()) return TestProgramFolder();
    static const std::string folder = ExecutableFolder();
    return folder;
}

void SetProgramFolderForTests(const std::string& folder) {
    TestProgramFolder() = folder;
}

bool DataFilePathNeedsNoResolving(std::string_view name) {
    return name.find('\\') == std::string_view::npos && InMemoryFolder(name);
}

std::string ResolveDataFilePath(const std::string& name) {
    std::string path = name;
    // Every profile read resolves its file's name: most names hold no backslash to turn.
    if (path.find('\\') != std::string::npos) std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || InMemoryFolder(path) || PathExists(path)) return path;

    // Walk the name one element at a time; once an element has no match the rest cannot exist either,
    // and is kept as given (a file about to be created still lands in the existing folder).
    std::string resolved = (path[0] == '/') ? "/" : "";
    size_t pos = 0;
    bool matching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        const std::string element = path.substr(pos, slash - pos);
        const bool last = slash == path.size();
        pos = slash + 1;
        if (element.empty()) {
            if (last) break;
            continue;
        }
        const bool needsSeparator = !resolved.empty() && resolved.back() != '/';
        std::string candidate = resolved + (needsSeparator ? "/" : "") + element;
        if (matching && element != "." && element != ".." && !PathExists(candidate)) {
            std::string found;
            if (FindEntryIgnoringCase(resolved, element, found)) {
                candidate = resolved + (needsSeparator ? "/" : "") + found;
            } else {
                matching = false;
            }
        }
        resolved = candidate;
        if (!last) resolved += '/';
        if (last) break;
    }
    return resolved;
}
