#include "platform/CSRC_ProfileIni.h"

#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <mutex>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr size_t K_PROFILE_NoIndex = static_cast<size_t>(-1);

// How the file's bytes carry its text. Files with a byte-order mark are read through it and written
// back in the same form, so an edit never changes a file's encoding.
enum class PROFILE_Encoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

enum class PROFILE_LineKind { Blank, Comment, Header, Entry, Other };

struct PROFILE_Line {
    size_t begin = 0; // first character
    size_t end = 0;   // the line break (or the end of the text)
    size_t next = 0;  // first character of the following line
    PROFILE_LineKind kind = PROFILE_LineKind::Blank;
    // Where in the file's text the section name of a header or the key name of an entry lies (trimmed),
    // and an entry's value (trimmed, quotes still on): ranges rather than copies, since a file is parsed
    // anew for every write.
    size_t nameBegin = 0, nameLength = 0;
    size_t valueTrimmed = 0, valueLength = 0;
    size_t valueBegin = 0; // an entry's first character after its '='

    bool operator==(const PROFILE_Line&) const = default;
};

// Lines before the first header form a section without a name; it is found by the empty name but
// never listed.
struct PROFILE_Section {
    size_t nameBegin = 0, nameLength = 0; // where the header's name lies in the text
    size_t headerLine = K_PROFILE_NoIndex;
    size_t bodyBegin = 0; // body lines: [bodyBegin, bodyEnd)
    size_t bodyEnd = 0;

    bool operator==(const PROFILE_Section&) const = default;
};

struct PROFILE_File {
    bool exists = false;
    PROFILE_Encoding encoding = PROFILE_Encoding::Plain;
    std::string text;
    std::vector<PROFILE_Line> lines;
    std::vector<PROFILE_Section> sections;
};

// The ranges lie within the text by their making, so they are taken without a check.
std::string_view PROFILE_LineName(const PROFILE_File& file, const PROFILE_Line& line) {
    return std::string_view(file.text.data() + line.nameBegin, line.nameLength);
}

std::string_view PROFILE_LineValue(const PROFILE_File& file, const PROFILE_Line& line) {
    return std::string_view(file.text.data() + line.valueTrimmed, line.valueLength);
}

// Empty for the nameless section before the first header.
std::string_view PROFILE_SectionName(const PROFILE_File& file, const PROFILE_Section& section) {
    return std::string_view(file.text.data() + section.nameBegin, section.nameLength);
}

// ^Z counts as a blank: old editors left it behind as an end-of-file mark.
bool PROFILE_IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

char PROFILE_FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Eight characters at once with 'A' to 'Z' made lower case, as PROFILE_FoldAscii makes one: a byte with
// its high bit set is no ASCII letter and stays.
uint64_t PROFILE_FoldWord(const char* at) {
    constexpr uint64_t K_ONES = 0x0101010101010101ull;
    uint64_t word = 0;
    std::memcpy(&word, at, 8);
    const uint64_t low = word & (0x7F * K_ONES);
    const uint64_t fromA = low + (0x80 - 'A') * K_ONES;     // high bit: at least 'A'
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * K_ONES; // high bit: beyond 'Z'
    const uint64_t upper = fromA & ~pastZ & ~word & (0x80 * K_ONES);
    return word | (upper >> 2);
}

// Names are looked up on every read, and many differ only in their last characters (numbered keys): they
// are compared eight characters at a time, the last eight overlapping those before.
bool PROFILE_SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const size_t n = a.size();
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) {
            if (PROFILE_FoldAscii(a[i]) != PROFILE_FoldAscii(b[i])) return false;
        }
        return true;
    }
    for (size_t i = 0;; i += 8) {
        const size_t at = std::min(i, n - 8);
        if (PROFILE_FoldWord(a.data() + at) != PROFILE_FoldWord(b.data() + at)) return false;
        if (at == n - 8) return true;
    }
}

// The trimmed part of text[begin, end) as its start and length.
void PROFILE_TrimRange(const std::string& text, size_t begin, size_t end, size_t& start, size_t& length) {
    while (begin < end && PROFILE_IsBlank(text[begin]))
        ++begin;
    while (end > begin && PROFILE_IsBlank(text[end - 1]))
        --end;
    start = begin;
    length = end - begin;
}

// The name a read looks for, trimmed in place: a read is made for every value of a block, and the names it
// is given need no copy.
std::string_view PROFILE_TrimmedName(const char* text) {
    std::string_view name(text);
    constexpr std::string_view K_BLANKS = " \t\v\f\x1a";
    const size_t begin = name.find_first_not_of(K_BLANKS);
    if (begin == std::string_view::npos) return {};
    return name.substr(begin, name.find_last_not_of(K_BLANKS) - begin + 1);
}

std::string_view PROFILE_StripQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The default loses its trailing spaces (never its first character) and, like a value, one pair of
// matching outer quotes.
std::string_view PROFILE_DefaultText(const char* defaultValue) {
    std::string_view text = defaultValue != nullptr ? defaultValue : "";
    while (text.size() > 1 && text.back() == ' ')
        text.remove_suffix(1);
    return PROFILE_StripQuotes(text);
}

// ---- file bytes <-> text ----

// The conversions are our own rather than the toolkit's: a U+FEFF or U+FFFE unit inside the text must stay
// a character, not be taken as a byte-order mark that swaps everything after it. Unpaired surrogates
// pass through as three-byte sequences so that a rewrite gives the same units back.
void PROFILE_AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string PROFILE_DecodeUtf16(const std::string& bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size());
    auto unitAt = [&](size_t i) {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<uint32_t>((hi << 8) | lo);
    };
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                PROFILE_AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        PROFILE_AppendUtf8(text, unit);
    }
    return text;
}

std::string PROFILE_EncodeUtf16(const std::string& text, bool bigEndian) {
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    auto pushUnit = [&](uint32_t unit) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        bool valid = length != 0 && i + length <= text.size();
        uint32_t cp = length == 1   ? lead
                      : length == 2 ? (lead & 0x1F)
                      : length == 3 ? (lead & 0x0F)
                                    : (lead & 0x07);
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            // A byte that is no UTF-8 (a value written in another code page) cannot be kept in UTF-16.
            pushUnit(0xFFFD);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            pushUnit(0xD800 + (cp >> 10));
            pushUnit(0xDC00 + (cp & 0x3FF));
        } else {
            pushUnit(cp);
        }
        i += length;
    }
    return bytes;
}

void PROFILE_Decode(const std::string& bytes, PROFILE_File& file) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.encoding = PROFILE_Encoding::Utf8Bom;
        file.text = bytes.substr(3);
    } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        file.encoding = PROFILE_Encoding::Utf16Le;
        file.text = PROFILE_DecodeUtf16(bytes, false);
    } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
        file.encoding = PROFILE_Encoding::Utf16Be;
        file.text = PROFILE_DecodeUtf16(bytes, true);
    } else {
        file.encoding = PROFILE_Encoding::Plain;
        file.text = bytes;
    }
}

std::string PROFILE_Encode(const PROFILE_File& file) {
    switch (file.encoding) {
        case PROFILE_Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + file.text;
        case PROFILE_Encoding::Utf16Le:
            return PROFILE_EncodeUtf16(file.text, false);
        case PROFILE_Encoding::Utf16Be:
            return PROFILE_EncodeUtf16(file.text, true);
        case PROFILE_Encoding::Plain:
            break;
    }
    return file.text;
}

// ---- parsing ----

// Where c first lies in text[from, to); `to` when nowhere. A file is parsed anew for every write, so its
// characters are looked through with the C library's search rather than one by one.
size_t PROFILE_Find(const std::string& text, size_t from, size_t to, char c) {
    if (from >= to) return to;
    const void* at = std::memchr(text.data() + from, c, to - from);
    return at ? size_t(static_cast<const char*>(at) - text.data()) : to;
}

void PROFILE_ParseLine(const std::string& text, size_t begin, size_t end, size_t next, PROFILE_Line& line) {
    line.begin = begin;
    line.end = end;
    line.next = next;
    // Nothing after a NUL byte counts: a C reader of the line stops there.
    const size_t stop = PROFILE_Find(text, begin, end, '\0');
    size_t first = begin;
    while (first < stop && PROFILE_IsBlank(text[first]))
        ++first;
    size_t last = stop;
    while (last > first && PROFILE_IsBlank(text[last - 1]))
        --last;
    if (first == last) return;
    if (text[first] == ';') {
        line.kind = PROFILE_LineKind::Comment;
        return;
    }
    if (text[first] == '[') {
        // The name runs to the line's last ']': "[a]b]" is the section "a]b".
        size_t closing = last;
        while (closing > first + 1 && text[closing - 1] != ']')
            --closing;
        if (closing > first + 1) {
            line.kind = PROFILE_LineKind::Header;
            PROFILE_TrimRange(text, first + 1, closing - 1, line.nameBegin, line.nameLength);
            return;
        }
    }
    const size_t equals = PROFILE_Find(text, first, last, '=');
    if (equals == last) {
        line.kind = PROFILE_LineKind::Other;
        return;
    }
    line.kind = PROFILE_LineKind::Entry;
    PROFILE_TrimRange(text, first, equals, line.nameBegin, line.nameLength);
    PROFILE_TrimRange(text, equals + 1, last, line.valueTrimmed, line.valueLength);
    line.valueBegin = equals + 1;
}

size_t PROFILE_Count(const std::string& text, char c) {
    size_t count = 0;
    for (size_t at = PROFILE_Find(text, 0, text.size(), c); at < text.size();
         at = PROFILE_Find(text, at + 1, text.size(), c))
        ++count;
    return count;
}

// Parses the lines of file.text from `from`, a line's start, to its end, appending them to file.lines.
// CR LF, LF and a lone CR all end a line.
void PROFILE_ParseLines(PROFILE_File& file, size_t from) {
    const std::string& text = file.text;
    size_t pos = from;
    // The next CR and LF at or after pos, each found once however long the lines between them are.
    size_t nextCr = PROFILE_Find(text, pos, text.size(), '\r');
    size_t nextLf = PROFILE_Find(text, pos, text.size(), '\n');
    while (pos < text.size()) {
        if (nextCr < pos) nextCr = PROFILE_Find(text, pos, text.size(), '\r');
        if (nextLf < pos) nextLf = PROFILE_Find(text, pos, text.size(), '\n');
        const size_t end = std::min(nextCr, nextLf);
        size_t next = end;
        if (next < text.size()) {
            next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        }
        PROFILE_ParseLine(text, pos, end, next, file.lines.emplace_back());
        pos = next;
    }
}

// The sections from the headers among the lines from `first` on; those before are gathered already, the
// last of them still open.
void PROFILE_GatherSectionsFrom(PROFILE_File& file, size_t first) {
    for (size_t index = first; index < file.lines.size(); ++index) {
        const PROFILE_Line& line = file.lines[index];
        if (line.kind != PROFILE_LineKind::Header) continue;
        file.sections.back().bodyEnd = index;
        PROFILE_Section& section = file.sections.emplace_back();
        section.nameBegin = line.nameBegin;
        section.nameLength = line.nameLength;
        section.headerLine = index;
        section.bodyBegin = index + 1;
    }
    file.sections.back().bodyEnd = file.lines.size();
}

void PROFILE_GatherSections(PROFILE_File& file) {
    file.sections.clear();
    file.sections.push_back(PROFILE_Section{});
    PROFILE_GatherSectionsFrom(file, 0);
}

void PROFILE_Parse(PROFILE_File& file) {
    file.lines.clear();
    // Room for every line at once: growing one by one moves those parsed so far again and again.
    file.lines.reserve(PROFILE_Count(file.text, '\n') + PROFILE_Count(file.text, '\r') + 1);
    PROFILE_ParseLines(file, 0);
    PROFILE_GatherSections(file);
}

// A line of the file moved by `delta` characters in the text.
PROFILE_Line PROFILE_Moved(const PROFILE_Line& line, ptrdiff_t delta) {
    PROFILE_Line moved = line;
    moved.begin += delta;
    moved.end += delta;
    moved.next += delta;
    if (line.kind == PROFILE_LineKind::Header || line.kind == PROFILE_LineKind::Entry) moved.nameBegin += delta;
    if (line.kind == PROFILE_LineKind::Entry) {
        moved.valueTrimmed += delta;
        moved.valueBegin += delta;
    }
    return moved;
}

// A missing file reads as empty; one that cannot be read (a folder, no permission) is reported as
// unreadable so that a write never replaces what it could not see.
enum class PROFILE_LoadResult { Loaded, Missing, Unreadable };

// A file on a disk, read into `bytes`. Kept out of line: its 64 KiB buffer, set up on entry to the function
// that holds it, would otherwise be paid for by every read of a file in the memory folder too.
[[gnu::noinline]] const std::string* PROFILE_ReadDiskBytes(const std::string& path, std::string& bytes,
                                                           PROFILE_LoadResult& result) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result = errno == ENOENT ? PROFILE_LoadResult::Missing : PROFILE_LoadResult::Unreadable;
        return nullptr;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            result = PROFILE_LoadResult::Unreadable;
            return nullptr;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return &bytes;
}

// The file's bytes: a file of the memory folder is looked at where it lies, one on a disk is read into
// `bytes`. Null when the file is missing or unreadable.
const std::string* PROFILE_ReadBytes(std::string_view path, std::string& bytes, PROFILE_LoadResult& result) {
    result = PROFILE_LoadResult::Loaded;
    if (InMemoryFolder(path)) {
        const std::string* held = MemoryFileBytes(path);
        if (!held) result = PROFILE_LoadResult::Missing;
        return held;
    }
    return PROFILE_ReadDiskBytes(std::string(path), bytes, result);
}

// The last file read or written, parsed, with the bytes it was parsed from. A tagged-values block reads its
// file once per value: the bytes are read each time (nothing else tells for sure that a file is unchanged),
// the parse is done again only when they differ.
struct PROFILE_ReadCache {
    std::mutex lock;
    std::string path;
    std::string bytes;
    std::shared_ptr<const PROFILE_File> file;
    // For a file of the memory folder, which tells when it changes: the folder's change count when the
    // file was kept. While it stays, the file's bytes need no comparing.
    bool inMemory = false;
    unsigned long memoryChanges = 0;
};

// Keeps the file parsed from these bytes as the one last read or written.
void PROFILE_Keep(PROFILE_ReadCache& cache, std::string_view path, std::string&& bytes,
                  std::shared_ptr<const PROFILE_File> file) {
    cache.path = path;
    cache.bytes = std::move(bytes);
    cache.file = std::move(file);
    cache.inMemory = InMemoryFolder(path);
    cache.memoryChanges = MemoryFolderChanges();
}

PROFILE_ReadCache& PROFILE_Cache() {
    static PROFILE_ReadCache cache;
    return cache;
}

// The parsed file, shared with the cache rather than copied: neither a read nor a write changes it. A
// missing or unreadable file gives an empty one (exists false, its nameless section in place).
std::shared_ptr<const PROFILE_File> PROFILE_Load(std::string_view path, PROFILE_LoadResult& result) {
    PROFILE_ReadCache& cache = PROFILE_Cache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.file && cache.inMemory && cache.memoryChanges == MemoryFolderChanges() && cache.path == path) {
            result = PROFILE_LoadResult::Loaded;
            return cache.file;
        }
    }
    std::string read;
    const std::string* bytes = PROFILE_ReadBytes(path, read, result);
    if (!bytes) {
        static const std::shared_ptr<const PROFILE_File> K_EMPTY = [] {
            auto empty = std::make_shared<PROFILE_File>();
            PROFILE_Parse(*empty);
            return empty;
        }();
        return K_EMPTY;
    }
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.file && cache.path == path && cache.bytes == *bytes) {
            // Unchanged; a file of the memory folder needs no comparing again until the folder changes.
            cache.inMemory = InMemoryFolder(path);
            cache.memoryChanges = MemoryFolderChanges();
            return cache.file;
        }
    }
    auto file = std::make_shared<PROFILE_File>();
    file->exists = true;
    PROFILE_Decode(*bytes, *file);
    PROFILE_Parse(*file);
    std::lock_guard<std::mutex> hold(cache.lock);
    PROFILE_Keep(cache, path, bytes == &read ? std::move(read) : std::string(*bytes), file);
    return file;
}

// The first section of a name is the section: reads and key lists see only that copy of a hand-edited
// duplicate, and writes change only it (a deleted section loses every copy).
size_t PROFILE_FindSection(const PROFILE_File& file, std::string_view name) {
    for (size_t i = 0; i < file.sections.size(); ++i) {
        if (PROFILE_SameName(PROFILE_SectionName(file, file.sections[i]), name)) return i;
    }
    return K_PROFILE_NoIndex;
}

size_t PROFILE_FindEntry(const PROFILE_File& file, const PROFILE_Section& section, std::string_view key) {
    for (size_t i = section.bodyBegin; i < section.bodyEnd; ++i) {
        const PROFILE_Line& line = file.lines[i];
        if (line.kind == PROFILE_LineKind::Entry && PROFILE_SameName(PROFILE_LineName(file, line), key))
            return i;
    }
    return K_PROFILE_NoIndex;
}

// ---- reading ----

// The path of a file the program names.
std::string PROFILE_PathOf(const char* fileName) {
    return DataFilePathNeedsNoResolving(fileName) ? std::string(fileName) : ResolveDataFilePath(fileName);
}

// What a read answers before it meets the caller's buffer: a text, the file's section names or one section's
// key names. Views into the parsed file, which the answer holds, or into the caller's default: a read is
// made for every value of a block, and copies of what it finds would cost more than the finding.
struct PROFILE_Answer {
    enum class Kind { Text, Sections, Keys };
    Kind kind = Kind::Text;
    std::shared_ptr<const PROFILE_File> held;
    const PROFILE_File* file = nullptr;
    std::string_view text;
    const PROFILE_Section* section = nullptr; // whose keys a key list names

    template <class Visit>
    void ForEachName(Visit&& visit) const {
        if (kind == Kind::Sections) {
            for (size_t i = 1; i < file->sections.size(); ++i) {
                const std::string_view name = PROFILE_SectionName(*file, file->sections[i]);
                if (!name.empty()) visit(name);
            }
        } else if (kind == Kind::Keys) {
            for (size_t i = section->bodyBegin; i < section->bodyEnd; ++i) {
                if (file->lines[i].kind == PROFILE_LineKind::Entry) visit(PROFILE_LineName(*file, file->lines[i]));
            }
        }
    }
};

size_t PROFILE_FirstEntry(const PROFILE_File& file, const PROFILE_Section& section) {
    for (size_t i = section.bodyBegin; i < section.bodyEnd; ++i) {
        if (file.lines[i].kind == PROFILE_LineKind::Entry) return i;
    }
    return K_PROFILE_NoIndex;
}

PROFILE_Answer PROFILE_Read(const char* section, const char* key, const char* defaultValue,
                            const char* fileName) {
    static const PROFILE_File K_NO_FILE;
    PROFILE_Answer answer;
    PROFILE_LoadResult how = PROFILE_LoadResult::Missing;
    if (fileName != nullptr) {
        answer.held = DataFilePathNeedsNoResolving(fileName) ? PROFILE_Load(fileName, how)
                                                             : PROFILE_Load(ResolveDataFilePath(fileName), how);
    }
    answer.file = answer.held ? answer.held.get() : &K_NO_FILE;
    const PROFILE_File& file = *answer.file;
    if (section == nullptr) {
        answer.kind = PROFILE_Answer::Kind::Sections;
        return answer;
    }
    answer.text = PROFILE_DefaultText(defaultValue);
    if (!file.exists) return answer;
    const size_t sectionIndex = PROFILE_FindSection(file, PROFILE_TrimmedName(section));
    if (sectionIndex == K_PROFILE_NoIndex) return answer;
    const PROFILE_Section& found = file.sections[sectionIndex];
    if (key == nullptr) {
        // A list that starts with an empty name looks empty to any reader of NUL-separated lists, and
        // reads as a missing section would.
        const size_t first = PROFILE_FirstEntry(file, found);
        if (first == K_PROFILE_NoIndex || PROFILE_LineName(file, file.lines[first]).empty()) return answer;
        answer.kind = PROFILE_Answer::Kind::Keys;
        answer.section = &found;
        return answer;
    }
    const size_t entry = PROFILE_FindEntry(file, found, PROFILE_TrimmedName(key));
    if (entry != K_PROFILE_NoIndex) answer.text = PROFILE_StripQuotes(PROFILE_LineValue(file, file.lines[entry]));
    return answer;
}

uint32_t PROFILE_CopyText(std::string_view text, char* buffer, uint32_t bufferSize) {
    const size_t count = std::min<size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

// Each name ends in a NUL and the list in a second one. A list too long for the buffer is cut to
// bufferSize - 2 characters and still ends in two NULs, so a reader of the list never runs past it.
uint32_t PROFILE_CopyList(const PROFILE_Answer& answer, char* buffer, uint32_t bufferSize) {
    size_t total = 0; // the whole list's length so far, every name with its NUL; what fits is copied
    answer.ForEachName([&](std::string_view name) {
        if (total < bufferSize) std::memcpy(buffer + total, name.data(), std::min<size_t>(name.size(), bufferSize - total));
        total += name.size();
        if (total < bufferSize) buffer[total] = '\0';
        ++total;
    });
    if (total == 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (total + 1 <= bufferSize) {
        buffer[total] = '\0';
        return static_cast<uint32_t>(total);
    }
    if (bufferSize < 2) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[bufferSize - 2] = '\0';
    buffer[bufferSize - 1] = '\0';
    return bufferSize - 2;
}

// ---- writing ----

// A file without any write permission counts as read-only, as the Windows read-only attribute does,
// even for a user the permissions would not stop.
bool PROFILE_IsWritable(const std::string& path) {
    if (InMemoryFolder(path)) return true;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return access(path.c_str(), W_OK) == 0;
}

bool PROFILE_HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A write edits the parsed file rather than parsing its new text, which would cost more than the write:
// the lines before the change stay, those behind it move. `edited` starts as the text alone.

// The lines of `file` from `first` on, moved by `delta`, behind those `edited` holds.
void PROFILE_MoveLinesBehind(const PROFILE_File& file, size_t first, ptrdiff_t delta, PROFILE_File& edited) {
    for (size_t i = first; i < file.lines.size(); ++i)
        edited.lines.push_back(PROFILE_Moved(file.lines[i], delta));
}

void PROFILE_CopyLines(const PROFILE_File& file, size_t count, size_t more, PROFILE_File& edited) {
    edited.lines.reserve(file.lines.size() + more);
    edited.lines.assign(file.lines.begin(), file.lines.begin() + ptrdiff_t(count));
}

// The file without the removed lines, its text copied a run of kept lines at a time. A line that ends in a
// lone CR and comes to stand before an empty line ending in LF makes one CR LF with it: the text is then
// parsed anew.
void PROFILE_WithoutLines(const PROFILE_File& file, const std::vector<bool>& removed, PROFILE_File& edited) {
    const std::vector<PROFILE_Line>& lines = file.lines;
    const size_t count = lines.size();
    edited.text.reserve(file.text.size());
    edited.lines.reserve(count);
    edited.sections.reserve(file.sections.size());
    edited.sections.push_back(PROFILE_Section{});
    const PROFILE_Line* kept = nullptr; // the last line kept
    ptrdiff_t delta = 0;                // how far the kept lines move: the length of those removed before them
    bool joined = false;
    for (size_t i = 0; i < count;) {
        size_t j = i;
        if (removed[i]) {
            while (j < count && removed[j])
                ++j;
            delta -= ptrdiff_t(lines[j - 1].next - lines[i].begin);
            if (kept && j < count && kept->next - kept->end == 1 && file.text[kept->end] == '\r' &&
                lines[j].begin == lines[j].end && lines[j].end < file.text.size() && file.text[lines[j].end] == '\n')
                joined = true;
            i = j;
            continue;
        }
        while (j < count && !removed[j])
            ++j;
        edited.text.append(file.text, lines[i].begin, lines[j - 1].next - lines[i].begin);
        const size_t first = edited.lines.size();
        for (size_t k = i; k < j; ++k)
            edited.lines.push_back(PROFILE_Moved(lines[k], delta));
        PROFILE_GatherSectionsFrom(edited, first);
        kept = &lines[j - 1];
        i = j;
    }
    if (joined) PROFILE_Parse(edited);
}

bool PROFILE_EndsInLineBreak(const std::string& text) {
    return text.empty() || text.back() == '\n' || text.back() == '\r';
}

} // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t bufferSize, const char* fileName) {
    if (buffer == nullptr || bufferSize == 0) return 0;
    const PROFILE_Answer answer = PROFILE_Read(section, key, defaultValue, fileName);
    return answer.kind == PROFILE_Answer::Kind::Text ? PROFILE_CopyText(answer.text, buffer, bufferSize)
                                                     : PROFILE_CopyList(answer, buffer, bufferSize);
}

uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    const PROFILE_Answer answer = PROFILE_Read(section, key, "", fileName);
    std::string_view text = answer.text;
    if (answer.kind != PROFILE_Answer::Kind::Text) {
        text = {};
        bool first = true;
        answer.ForEachName([&](std::string_view name) {
            if (first) text = name;
            first = false;
        });
    }
    if (text.empty()) return static_cast<uint32_t>(defaultValue);
    // Decimal only, and wrapping like the 32-bit accumulator of the Windows reader: "99999999999"
    // gives 1215752191 and "-2147483649" gives 2147483647.
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++i;
    uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    return negative ? 0u - value : value;
}

namespace {

// One write applied to `file`: the file it makes in `edited`, and `changed` false when the write changes
// nothing (`edited` is then left alone). false when the write is refused (no section name); a deletion of
// what is not there changes nothing and succeeds.
bool PROFILE_ApplyWrite(const PROFILE_File& file, const char* section, const char* key, const char* value,
                        PROFILE_File& edited, bool& changed) {
    changed = false;
    if (section == nullptr) return false;
    const std::string_view sectionName = PROFILE_TrimmedName(section);
    if (sectionName.empty()) return false;
    edited = PROFILE_File{};
    edited.exists = file.exists;
    edited.encoding = file.encoding;
    std::string& text = edited.text;
    if (key == nullptr) {
        // Every section of that name goes, so no later copy of it surfaces in its place.
        std::vector<bool> removed(file.lines.size(), false);
        bool any = false;
        for (size_t s = 1; s < file.sections.size(); ++s) {
            const PROFILE_Section& sec = file.sections[s];
            if (!PROFILE_SameName(PROFILE_SectionName(file, sec), sectionName)) continue;
            any = true;
            for (size_t i = sec.headerLine; i < sec.bodyEnd; ++i)
                removed[i] = true;
        }
        if (!any) return true;
        PROFILE_WithoutLines(file, removed, edited);
        changed = true;
        return true;
    }
    const std::string_view keyName = PROFILE_TrimmedName(key);
    const size_t sectionIndex = PROFILE_FindSection(file, sectionName);
    if (value == nullptr) {
        if (sectionIndex == K_PROFILE_NoIndex) return true;
        const PROFILE_Section& sec = file.sections[sectionIndex];
        std::vector<bool> removed(file.lines.size(), false);
        bool any = false;
        for (size_t i = sec.bodyBegin; i < sec.bodyEnd; ++i) {
            const PROFILE_Line& line = file.lines[i];
            if (line.kind == PROFILE_LineKind::Entry && PROFILE_SameName(PROFILE_LineName(file, line), keyName)) {
                removed[i] = true;
                any = true;
            }
        }
        if (!any) return true;
        PROFILE_WithoutLines(file, removed, edited);
        changed = true;
        return true;
    }
    changed = true;
    // A written name or value that holds a line break makes lines of its own: the new text is parsed whole.
    const bool ownLines = PROFILE_HoldsLineBreak(value) || PROFILE_HoldsLineBreak(keyName);
    if (sectionIndex == K_PROFILE_NoIndex) {
        text = file.text;
        const bool breakFirst = !PROFILE_EndsInLineBreak(text);
        if (breakFirst) text += "\r\n";
        const size_t from = text.size();
        text.append("[").append(sectionName).append("]\r\n").append(keyName).append("=").append(value).append("\r\n");
        if (ownLines || PROFILE_HoldsLineBreak(sectionName)) {
            PROFILE_Parse(edited);
            return true;
        }
        PROFILE_CopyLines(file, file.lines.size(), 2, edited);
        if (breakFirst) edited.lines.back().next += 2;
        PROFILE_ParseLines(edited, from);
        edited.sections = file.sections;
        PROFILE_GatherSectionsFrom(edited, file.lines.size());
        return true;
    }
    const PROFILE_Section& sec = file.sections[sectionIndex];
    const size_t entry = PROFILE_FindEntry(file, sec, keyName);
    text = file.text;
    if (entry != K_PROFILE_NoIndex) {
        // Only the value changes; the key as spelt in the file, its line end and every other byte of the
        // file stay.
        const PROFILE_Line& line = file.lines[entry];
        const size_t valueLength = std::strlen(value);
        text.replace(line.valueBegin, line.end - line.valueBegin, value, valueLength);
        if (ownLines) {
            PROFILE_Parse(edited);
            return true;
        }
        const ptrdiff_t delta = ptrdiff_t(valueLength) - ptrdiff_t(line.end - line.valueBegin);
        PROFILE_CopyLines(file, entry, 0, edited);
        PROFILE_ParseLine(text, line.begin, line.end + delta, line.next + delta, edited.lines.emplace_back());
        PROFILE_MoveLinesBehind(file, entry + 1, delta, edited);
        if (edited.lines[entry].kind != PROFILE_LineKind::Entry) {
            // "[a=1" given the value "x]" is the header "[a=x]".
            PROFILE_GatherSections(edited);
            return true;
        }
        // The line stays an entry of its section: only the names of the sections behind it move.
        edited.sections = file.sections;
        for (size_t s = sectionIndex + 1; s < edited.sections.size(); ++s)
            edited.sections[s].nameBegin += delta;
        return true;
    }
    // After the section's last line that is not blank, so the blank line that parts it from the next
    // section stays where it was.
    size_t last = sec.headerLine;
    for (size_t i = sec.bodyBegin; i < sec.bodyEnd; ++i) {
        if (file.lines[i].kind != PROFILE_LineKind::Blank) last = i;
    }
    const PROFILE_Line& line = file.lines[last];
    const bool breakFirst = line.next == line.end; // the file's last line, without a line break
    std::string added = breakFirst ? "\r\n" : "";
    added.append(keyName).append("=").append(value).append("\r\n");
    text.insert(line.next, added);
    if (ownLines) {
        PROFILE_Parse(edited);
        return true;
    }
    PROFILE_CopyLines(file, last + 1, 1, edited);
    if (breakFirst) edited.lines.back().next += 2;
    const size_t begin = edited.lines.back().next;
    const size_t end = line.next + added.size() - 2;
    PROFILE_ParseLine(text, begin, end, end + 2, edited.lines.emplace_back());
    PROFILE_MoveLinesBehind(file, last + 1, ptrdiff_t(added.size()), edited);
    if (edited.lines[last + 1].kind == PROFILE_LineKind::Header) {
        // A key spelt as a header is one.
        PROFILE_GatherSections(edited);
        return true;
    }
    // One line more in this section; those behind it move down a line.
    edited.sections = file.sections;
    edited.sections[sectionIndex].bodyEnd += 1;
    for (size_t s = sectionIndex + 1; s < edited.sections.size(); ++s) {
        PROFILE_Section& moved = edited.sections[s];
        moved.nameBegin += added.size();
        moved.headerLine += 1;
        moved.bodyBegin += 1;
        moved.bodyEnd += 1;
    }
    return true;
}

// The file as written is what the next read of it would parse, when its bytes decode to this very text:
// that read then finds it parsed already instead of parsing it again.
void PROFILE_RememberWritten(const std::string& path, std::string&& bytes, PROFILE_File&& file) {
    bool same = false;
    switch (file.encoding) {
        case PROFILE_Encoding::Plain:
            // The bytes are the text; only a text that begins like a byte-order mark reads back otherwise.
            same = bytes.compare(0, 3, "\xEF\xBB\xBF") != 0 && bytes.compare(0, 2, "\xFF\xFE") != 0 &&
                   bytes.compare(0, 2, "\xFE\xFF") != 0;
            break;
        case PROFILE_Encoding::Utf8Bom:
            same = true;
            break;
        case PROFILE_Encoding::Utf16Le:
        case PROFILE_Encoding::Utf16Be: {
            // A byte that is no UTF-8 does not survive the way through UTF-16.
            PROFILE_File decoded;
            PROFILE_Decode(bytes, decoded);
            same = decoded.encoding == file.encoding && decoded.text == file.text;
            break;
        }
    }
    if (!same) return;
    file.exists = true;
    auto written = std::make_shared<const PROFILE_File>(std::move(file));
    PROFILE_ReadCache& cache = PROFILE_Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    PROFILE_Keep(cache, path, std::move(bytes), std::move(written));
}

// Loads the file, applies every write in order and replaces the file once: 1, or 0 when the file
// cannot be read or written or a write is refused (the file then stays as it was).
int PROFILE_WriteAllOf(const PROFILE_WRITE* writes, size_t count, const std::string& path) {
    PROFILE_LoadResult loaded = PROFILE_LoadResult::Missing;
    const std::shared_ptr<const PROFILE_File> original = PROFILE_Load(path, loaded);
    if (loaded == PROFILE_LoadResult::Unreadable) return 0;
    if (original->exists && !PROFILE_IsWritable(path)) return 0;
    // The loaded file is shared with the cache and stays untouched; each write that changes the text
    // gives a new file, edited from the one before.
    std::optional<PROFILE_File> edited;
    for (size_t i = 0; i < count; ++i) {
        const PROFILE_File& current = edited ? *edited : *original;
        PROFILE_File next;
        bool changed = false;
        if (!PROFILE_ApplyWrite(current, writes[i].section, writes[i].key, writes[i].value, next, changed))
            return 0;
        if (changed) edited = std::move(next);
    }
    if (!edited || edited->text == original->text) return 1;
    std::string bytes = PROFILE_Encode(*edited);
    if (!ReplaceFileWhole(path, bytes)) return 0;
    PROFILE_RememberWritten(path, std::move(bytes), std::move(*edited));
    return 1;
}

} // namespace

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return 0;
    const PROFILE_WRITE write{section, key, value};
    return PROFILE_WriteAllOf(&write, 1, PROFILE_PathOf(fileName));
}

int WritePrivateProfileStrings(const PROFILE_WRITE* writes, size_t count, const char* fileName) {
    if ((writes == nullptr && count > 0) || fileName == nullptr || *fileName == '\0') return 0;
    return PROFILE_WriteAllOf(writes, count, PROFILE_PathOf(fileName));
}

int WritePrivateProfileStringsAt(const PROFILE_WRITE* writes, size_t count, const char* path) {
    if ((writes == nullptr && count > 0) || path == nullptr || *path == '\0') return 0;
    return PROFILE_WriteAllOf(writes, count, path);
}

bool ProfileKeptParseIsFresh(const char* fileName) {
    const std::string path = PROFILE_PathOf(fileName);
    std::shared_ptr<const PROFILE_File> kept;
    {
        PROFILE_ReadCache& cache = PROFILE_Cache();
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.path == path) kept = cache.file;
    }
    if (!kept) return true;
    PROFILE_File fresh;
    fresh.text = kept->text;
    PROFILE_Parse(fresh);
    return kept->lines == fresh.lines && kept->sections == fresh.sections;
}
