#include "storage/CSRC_SettingsStorage.h"

#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_TextTrim.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_StorageAlloc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ObjTypeEntry {
    int code;
    const char* name;
    const char* errorId; // the eight digits that head the type's write-failure messages
};

constexpr std::array<ObjTypeEntry, 6> K_OBJ_TYPES = {{
    {K_OBJTYPE_BAR_GRAPH_BOX, "BAR_GRAPH_BOX", "19941222"},
    {K_OBJTYPE_BUTTON, "BUTTON", "20010421"},
    {K_OBJTYPE_MEMBLK, "MEMBLK", "19940121"},
    {K_OBJTYPE_STRING, "STRING", "19950507"},
    {K_OBJTYPE_CFGBTNS_SET, "CFGBTNS_SET", "20010103"},
    {K_OBJTYPE_VX_DIVA_DEV_CAPS, "VX_DIVA_DEV_CAPS", "20021231"},
}};

// A failure of the file itself (a scratch copy, a flush, the replacement, the close) after the record's
// writer has done its part: nobody has told the user yet.
constexpr int K_UNREPORTED_WRITE_FAILURE = -3;
// The file could not be opened (the pack has reported it) or the paragraph header could not be written:
// the write fails without a message of its own.
constexpr int K_QUIET_WRITE_FAILURE = -4;

std::array<ObjReaderWriter, 6> gRegisteredReaders{};

// The position of the last paragraph found, shared by every file: records read in file order are
// found without rescanning from the start.
long gLastParagraphPos = 0;

constexpr int K_KEY_NAME_SCAN_LIMIT = 2052;
constexpr int K_VALUE_SCAN_LIMIT = 8194;

bool IsBlank(int c) {
    return c >= 0 && std::isspace(static_cast<unsigned char>(c));
}
bool IsKeySeparator(int c) {
    return IsBlank(c) || c == ';' || c == '\0' || c == '\r' || c == '\n';
}
bool IsValueEnd(int c) {
    return c == ';' || c == '\0' || c == '\r' || c == '\n';
}

bool EqualsNoCase(const std::string& a, const char* b) {
    return EqualsIgnoringCase(a, b);
}

std::string Trimmed(const std::string& text) {
    return TrimChars(text);
}

int TypeIndex(int code) {
    for (size_t i = 0; i < K_OBJ_TYPES.size(); ++i)
        if (K_OBJ_TYPES[i].code == code) return int(i);
    return -1;
}

// The end of a paragraph's key lines, from its first key: behind the line end of the last line that
// reads as key and value. What does not read as a key line stays outside, so a rewrite never drops it.
long ParagraphKeyLinesEnd(TEXT_FILE_PACK* pack, long firstKey) {
    FILE* fp = pack->fp;
    if (std::fseek(fp, firstKey, SEEK_SET) != 0) return -2;
    long end = firstKey;
    std::string name, value;
    while (ReadSettingsKeyName(name, pack) >= 0) {
        if (ReadSettingsKeyValue(value, pack) < 0) break;
        int c = std::fgetc(fp);
        while (c == ';')
            c = std::fgetc(fp);
        if (c == '\r') {
            const int next = std::fgetc(fp);
            if (next != '\n' && next != EOF) std::ungetc(next, fp);
        } else if (c != '\n' && c != EOF) {
            std::ungetc(c, fp);
        }
        end = std::ftell(fp);
    }
    return end;
}

bool ReadRange(FILE* fp, long from, long to, std::string& out) {
    out.clear();
    if (to <= from) return true;
    if (std::fseek(fp, from, SEEK_SET) != 0) return false;
    out.resize(size_t(to - from));
    return std::fread(out.data(), 1, out.size(), fp) == out.size();
}

long FileLength(FILE* fp) {
    if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
    return std::ftell(fp);
}

// The copies a write works on live in memory: they never need a disk, where each would cost a file, its
// system calls and a write-back for every record written.
FILE* OpenScratchFile() {
    FILE* scratch = OpenMemoryScratch();
    return scratch ? scratch : std::tmpfile();
}

bool Truncate(FILE* fp) {
    return TruncateMemoryScratch(fp) || ::ftruncate(::fileno(fp), 0) == 0;
}

// Puts content in place of everything the file holds.
bool ResetFileContent(FILE* fp, const std::string& content) {
    if (std::fflush(fp) != 0 || !Truncate(fp) || std::fseek(fp, 0, SEEK_SET) != 0) return false;
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), fp) != content.size())
        return false;
    return std::fflush(fp) == 0;
}

// Rewrites an existing paragraph's key lines in the working copy. The record's writer writes into a
// scratch file, and the copy becomes what lies before the paragraph's keys, the new lines and what lay
// behind the old ones, so that no other paragraph moves or is overwritten.
int RewriteParagraph(void* record, TEXT_FILE_PACK* pack, ObjReaderWriter writer) {
    FILE* copy = pack->fp;
    const long firstKey = std::ftell(copy);
    if (firstKey < 0) return K_UNREPORTED_WRITE_FAILURE;
    const long oldEnd = ParagraphKeyLinesEnd(pack, firstKey);
    if (oldEnd < firstKey) return K_UNREPORTED_WRITE_FAILURE;

    FILE* scratch = OpenScratchFile();
    if (!scratch) return K_UNREPORTED_WRITE_FAILURE;
    pack->fp = scratch;
    const int rc = writer(record, pack);
    pack->fp = copy;
    std::string lines;
    const long newLength = FileLength(scratch);
    const bool readOk = newLength >= 0 && ReadRange(scratch, 0, newLength, lines);
    std::fclose(scratch);
    if (rc != 1) return rc;
    if (!readOk) return K_UNREPORTED_WRITE_FAILURE;

    const long length = FileLength(copy);
    std::string head, tail;
    if (length < oldEnd || !ReadRange(copy, 0, firstKey, head) || !ReadRange(copy, oldEnd, length, tail))
        return K_UNREPORTED_WRITE_FAILURE;
    return ResetFileContent(copy, head + lines + tail) ? 1 : K_UNREPORTED_WRITE_FAILURE;
}

// True for an empty file or one whose last byte is CR or LF.
bool EndsWithLineEnd(FILE* fp) {
    if (std::fseek(fp, 0, SEEK_END) != 0) return true;
    if (std::ftell(fp) <= 0 || std::fseek(fp, -1, SEEK_END) != 0) return true;
    const int c = std::fgetc(fp);
    std::fseek(fp, 0, SEEK_END);
    return c == '\r' || c == '\n';
}

ObjReaderWriter ReaderWriterFor(int typeCode) {
    switch (typeCode) {
        case K_OBJTYPE_MEMBLK:
            return [](void* r, TEXT_FILE_PACK* p) { return RememberMemBlkSet(static_cast<MEMBLK*>(r), p); };
        case K_OBJTYPE_STRING:
            return [](void* r, TEXT_FILE_PACK* p) { return RememberStringObj(static_cast<STRING*>(r), p); };
        case K_OBJTYPE_CFGBTNS_SET:
            return [](void* r, TEXT_FILE_PACK* p) {
                return RememberCfgBtnsSet(static_cast<CFGBTNS_SET*>(r), p);
            };
        default: {
            const int i = TypeIndex(typeCode);
            return i < 0 ? nullptr : gRegisteredReaders[size_t(i)];
        }
    }
}

// Writes one record: the file's bytes are copied into a scratch file, the record is found or appended
// and written there exactly as it would be in the file itself, and the result then replaces the file in
// one step. A crash or a kill at any moment leaves the old file or the new one whole. The writer's
// result, K_QUIET_WRITE_FAILURE or K_UNREPORTED_WRITE_FAILURE.
int WriteRecordWhole(void* record, TEXT_FILE_PACK* pack, ObjReaderWriter readerWriter,
                     const std::string& path, bool exists) {
    const OBJ_ID* id = *static_cast<OBJ_ID**>(record);
    std::string original;
    if (exists) {
        // Opened for update only to learn that the file may be written; it is never written through this.
        pack->FileMode = "rb+";
        if (OpenTFPfile(pack, 1) != 1) return K_QUIET_WRITE_FAILURE;
        const long length = FileLength(pack->fp);
        const bool readOk = length >= 0 && ReadRange(pack->fp, 0, length, original);
        CloseTFPfile(pack);
        if (!readOk) return K_UNREPORTED_WRITE_FAILURE;
    } else {
        // A file that cannot be created is an open failure, reported by the pack as always; the open
        // itself creates nothing when it fails.
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        if (!InMemoryFolder(path) && ::access(folder.c_str(), W_OK | X_OK) != 0) {
            pack->FileMode = "wb+";
            if (OpenTFPfile(pack, 1) != 1) return K_QUIET_WRITE_FAILURE;
            CloseTFPfile(pack);
        }
    }
    FILE* copy = OpenScratchFile();
    if (!copy) return K_UNREPORTED_WRITE_FAILURE;
    pack->fp = copy;
    auto finish = [&](int result) {
        std::fclose(copy);
        pack->fp = nullptr;
        return result;
    };
    if (!ResetFileContent(copy, original)) return finish(K_UNREPORTED_WRITE_FAILURE);

    int rc = 1;
    if (FindObjParagraph(id, pack) != 1) {
        // A file that ends inside a line may end with this very header; ending the line makes it one,
        // and the record is written behind it instead of behind a second header of the same name.
        if (!EndsWithLineEnd(copy)) {
            if (std::fseek(copy, 0, SEEK_END) != 0 || std::fputs("\r\n", copy) == EOF ||
                std::fflush(copy) != 0)
                return finish(K_UNREPORTED_WRITE_FAILURE);
        }
        if (FindObjParagraph(id, pack) != 1 || std::fseek(copy, 0, SEEK_END) != 0) {
            if (AppendObjParagraph(id, pack) <= 0) return finish(K_QUIET_WRITE_FAILURE);
        }
        rc = readerWriter ? readerWriter(record, pack) : -2;
    } else if (!readerWriter) {
        rc = -2;
    } else {
        rc = RewriteParagraph(record, pack, readerWriter);
    }
    if (rc != 1) return finish(rc);
    std::string content;
    const long length = FileLength(copy);
    if (length < 0 || !ReadRange(copy, 0, length, content)) return finish(K_UNREPORTED_WRITE_FAILURE);
    finish(1);
    return ReplaceFileWhole(path, content) ? 1 : K_UNREPORTED_WRITE_FAILURE;
}

} // namespace

int ConstructObjIdPack(OBJ_ID** holder, const OBJ_CFG* descriptor, const char* name) {
    if (!holder) {
        NullArgumentError("ConstructObjIdPack", "oidpa");
        return -2;
    }
    if (!*holder) {
        if (!StorageAllocZeroed(reinterpret_cast<void**>(holder), 1, sizeof(OBJ_ID), "OBJ_ID",
                                "ConstructObjIdPack"))
            return -2;
        (*holder)->Mode = 'R';
    }
    OBJ_ID* id = *holder;
    if (descriptor) id->ocp = descriptor;
    if (name && *name) {
        std::strncpy(id->SIDstr, name, K_PARAGRAPH_NAME_CHARS);
        id->SIDstr[K_PARAGRAPH_NAME_CHARS] = '\0';
    }
    return 1;
}

const char* ObjTypeNameOrCode(int* code, const char* name) {
    if (!code) return nullptr;
    if (*code != K_NO_VALUE) {
        const int i = TypeIndex(*code);
        return i < 0 ? nullptr : K_OBJ_TYPES[size_t(i)].name;
    }
    if (!name) return nullptr;
    for (const auto& entry : K_OBJ_TYPES) {
        if (EqualsNoCase(name, entry.name)) {
            *code = entry.code;
            return entry.name;
        }
    }
    return nullptr;
}

void SettingsStorageResetState() {
    // The record readers stay registered: their modules register them once per program.
    gLastParagraphPos = 0;
}

void SetObjTypeReaderWriter(int typeCode, ObjReaderWriter readerWriter) {
    const int i = TypeIndex(typeCode);
    if (i >= 0) gRegisteredReaders[size_t(i)] = readerWriter;
}

int RememberObjSettings(void* record, TEXT_FILE_PACK* pack) {
    if (!record || !pack) return -2;
    OBJ_ID* id = *static_cast<OBJ_ID**>(record);
    if (!id || !id->ocp) return -2;

    // Setting up the pack closes a file it still holds, and a close that fails is reported there.
    InitTextFilePack(pack, pack->FileTitle.empty() ? "Object settings" : "",
                     pack->FileName.empty() ? K_DEFAULT_SETTINGS_FILE : "", "");
    const std::string path = ResolveDataFilePath(pack->FileName);
    const bool reading = id->Mode == 'R';
    struct stat st {};
    const bool exists =
        InMemoryFolder(path) ? MemoryFileBytes(path) != nullptr : ::stat(path.c_str(), &st) == 0;
    if (!exists && reading) {
        AppMessageBox(pack->FileName.c_str(), "Required file:", MB_OK);
        return FatalShutDown("RememberObjSettings: Missing configuration file!");
    }
    const ObjReaderWriter readerWriter = ReaderWriterFor(id->ocp->ObjType);
    int rc = 1;
    if (reading) {
        // Reading needs no write access, so installed files in a read-only folder still load.
        pack->FileMode = "rb";
        if (OpenTFPfile(pack, 1) != 1) return -2;
        if (FindObjParagraph(id, pack) != 1) {
            CloseTFPfile(pack);
            return K_NO_VALUE;
        }
        rc = readerWriter ? readerWriter(record, pack) : -2;
        CloseTFPfile(pack);
    } else {
        rc = WriteRecordWhole(record, pack, readerWriter, path, exists);
        if (rc == K_QUIET_WRITE_FAILURE) return -2;
    }
    if (rc == K_UNREPORTED_WRITE_FAILURE) {
        // The record is not (or not wholly) in the file: the user must not believe it saved.
        const int i = TypeIndex(id->ocp->ObjType);
        const char* errorId = i < 0 ? "" : K_OBJ_TYPES[size_t(i)].errorId;
        ReportStorageFatal(SettingsWriteErrorText(errorId, 1400, id->ocp->ObjType != K_OBJTYPE_MEMBLK));
    }
    if (rc == 1) return 1;
    return id->ocp->ObjType == K_OBJTYPE_MEMBLK ? K_NO_VALUE : -2;
}

int ReadSettingsKeyName(std::string& buffer, TEXT_FILE_PACK* pack) {
    buffer.clear();
    if (!pack || !pack->fp) return -2;
    FILE* fp = pack->fp;
    const long start = std::ftell(fp);
    if (start < 0) return -2;
    for (int n = 0; n < K_KEY_NAME_SCAN_LIMIT; ++n) {
        const int c = std::fgetc(fp);
        if (c == EOF) break;
        if (c == '=') return int(buffer.size());
        if (IsKeySeparator(c)) {
            if (buffer.empty()) continue;
            break;
        }
        buffer += char(c);
    }
    buffer.clear();
    if (std::fseek(fp, start, SEEK_SET) != 0) return -2;
    return K_END_OF_PARAGRAPH;
}

int ReadSettingsKeyValue(std::string& buffer, TEXT_FILE_PACK* pack) {
    buffer.clear();
    if (!pack || !pack->fp) return -2;
    FILE* fp = pack->fp;
    // The bytes are read a block at a time and the value's run is found with the C library, rather than
    // byte by byte: a button set's lists are thousands of bytes long. The file is then put back where a
    // byte-by-byte scan would have stopped: on the byte that ends the value, or behind an '='.
    char chunk[512 + 1];
    int scanned = 0;
    while (scanned < K_VALUE_SCAN_LIMIT) {
        const size_t got =
            std::fread(chunk, 1, std::min(sizeof chunk - 1, size_t(K_VALUE_SCAN_LIMIT - scanned)), fp);
        if (got == 0) break;
        scanned += int(got);
        chunk[got] = '\0';
        // Also when nothing is given back: the seek forgets an end of file that this block met and a
        // byte-by-byte scan, stopping before it, would not have.
        const auto giveBack = [&](size_t from) { return std::fseek(fp, -long(got - from), SEEK_CUR) == 0; };
        size_t i = 0;
        if (buffer.empty()) {
            while (i < got && IsValueEnd(static_cast<unsigned char>(chunk[i])))
                ++i;
            if (i == got) continue;
        }
        // The run ends at ';', CR, LF, '=', a NUL in the file or the end of the block (the NUL behind it).
        const size_t end = i + std::strcspn(chunk + i, ";\r\n=");
        buffer.append(chunk + i, end - i);
        if (end == got) continue;
        if (chunk[end] == '=') {
            giveBack(end + 1);
            return -2;
        }
        return giveBack(end) ? int(buffer.size()) : -2;
    }
    return buffer.empty() ? -2 : int(buffer.size());
}

namespace {

// The search itself; also gives where the header that matched begins.
long SearchParagraph(const OBJ_ID* id, TEXT_FILE_PACK* pack, long start, long* headerStart) {
    if (!id || !id->ocp || !pack || !pack->fp) return -2;
    int code = id->ocp->ObjType;
    const char* typeName = ObjTypeNameOrCode(&code, nullptr);
    const std::string name = id->SIDstr;
    if (!typeName || name.empty()) return -2;
    const std::string type = typeName;
    FILE* fp = pack->fp;
    const long from = start < 0 ? 0 : start;
    if (std::fseek(fp, from, SEEK_SET) != 0) return -2;
    // The rest of the file is searched in memory rather than read a character at a time, and the stretches
    // that cannot begin a header are skipped at once. The match is the same as a character-by-character
    // scan's: a character that breaks a partial match is not tried again as the start of a new one.
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, fp)) > 0;)
        text.append(chunk, n);
    const char* const bytes = text.data();
    const size_t size = text.size();

    int state = 0;
    size_t k = 0;
    auto restart = [&] {
        state = 0;
        k = 0;
    };
    for (size_t i = 0; i < size;) {
        if (state == 0 && k == 0) {
            const void* first = std::memchr(bytes + i, static_cast<unsigned char>(name[0]), size - i);
            if (!first) break;
            i = size_t(static_cast<const char*>(first) - bytes);
        }
        const long at = from + long(i);
        const int c = static_cast<unsigned char>(bytes[i++]);
        switch (state) {
            case 0:
                if (char(c) == name[k]) {
                    if (k == 0) *headerStart = at;
                    if (++k == name.size()) state = 1;
                } else {
                    restart();
                }
                break;
            case 1:
                if (c == '~') {
                    state = 2;
                    k = 0;
                } else {
                    restart();
                }
                break;
            case 2:
                if (char(c) == type[k]) {
                    if (++k == type.size()) state = 3;
                } else {
                    restart();
                }
                break;
            case 3:
                if (IsBlank(c) || c == ';')
                    state = 4;
                else
                    restart();
                break;
            default:
                if (IsBlank(c) || c == ';') break;
                if (std::fseek(fp, at, SEEK_SET) != 0) return -2;
                return at;
        }
    }
    return state == 4 ? 0 : -2;
}

} // namespace

long FindObjParagraphFrom(const OBJ_ID* id, TEXT_FILE_PACK* pack, long start) {
    long headerStart = 0;
    return SearchParagraph(id, pack, start, &headerStart);
}

int FindObjParagraph(const OBJ_ID* id, TEXT_FILE_PACK* pack) {
    // The header's own position is remembered, so a record read or written again right after finds
    // the same paragraph, not a later one of the same name.
    long headerStart = 0;
    long pos = SearchParagraph(id, pack, gLastParagraphPos, &headerStart);
    if (pos == -2 && gLastParagraphPos != 0) {
        gLastParagraphPos = 0;
        pos = SearchParagraph(id, pack, 0, &headerStart);
    }
    if (pos == -2) return -2;
    gLastParagraphPos = headerStart;
    return 1;
}

int WriteSettingsKeyName(const char* keyName, TEXT_FILE_PACK* pack) {
    if (!keyName || !*keyName || !pack || !pack->fp) return 0;
    for (const char* p = keyName; *p; ++p)
        if (IsKeySeparator(static_cast<unsigned char>(*p)) || *p == '=') return 0;
    const size_t n = std::strlen(keyName);
    if (std::fwrite(keyName, 1, n, pack->fp) != n || std::fputc('=', pack->fp) == EOF) return 0;
    return int(n + 1);
}

int WriteSettingsKeyValue(int column, int writtenKeyLength, const char* value, TEXT_FILE_PACK* pack) {
    if (!value || !pack || !pack->fp) return 0;
    // A value holding a line's own punctuation would read back cut short or not at all.
    for (const char* p = value; *p; ++p)
        if (IsValueEnd(static_cast<unsigned char>(*p)) || *p == '=') return 0;
    const int n = int(std::strlen(value));
    if (column >= 1 && writtenKeyLength + n > column) return 0;
    std::string line = value;
    if (column >= 1) line.append(size_t(column - writtenKeyLength - n), ';');
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), pack->fp) != line.size()) return 0;
    return writtenKeyLength + n;
}

int AppendObjParagraph(const OBJ_ID* id, TEXT_FILE_PACK* pack) {
    if (!id || !id->ocp || !id->SIDstr[0] || !pack || !pack->fp) return 0;
    int code = id->ocp->ObjType;
    const char* typeName = ObjTypeNameOrCode(&code, nullptr);
    if (!typeName) return 0;
    FILE* fp = pack->fp;
    if (std::fseek(fp, 0, SEEK_END) != 0 || std::fputs("\r\n", fp) == EOF) return 0;
    const int k = WriteSettingsKeyName(id->SIDstr, pack);
    if (k == 0) return 0;
    if (std::fseek(fp, -1, SEEK_CUR) != 0 || std::fputc('~', fp) == EOF) return 0;
    const int v = WriteSettingsKeyValue(0, 0, typeName, pack);
    if (v == 0) return 0;
    return k + v;
}

int IsPlaceholderName(const char* name) {
    if (!name) return 0;
    const std::string t = Trimmed(name);
    if (t.size() < 8) return 0;
    auto startsNoCase = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        return t.size() >= n && EqualsNoCase(t.substr(0, n), prefix);
    };
    return startsNoCase("BtnName_") || startsNoCase("FutureFeature_") ? 1 : 0;
}

std::string KtIntText(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5d", value);
    return text;
}

int ParseKtInt(const std::string& text, int* value) {
    const size_t n = text.size();
    const bool negative = n > 0 && text[0] == '-';
    if (negative ? n != 6 : (n != 5 || !std::isdigit(static_cast<unsigned char>(text[0])))) return -2;
    size_t i = negative ? 1 : 0;
    long v = 0;
    const size_t firstDigit = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
        v = v * 10 + (text[i++] - '0');
    if (i == firstDigit) return -2;
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n) return -2;
    if (value) *value = int(negative ? -v : v);
    return 1;
}

int ParseKtBool(const std::string& text, int* value) {
    const std::string t = Trimmed(text);
    if (t.size() < 4) return -2;
    if (EqualsNoCase(t, "TRUE")) {
        if (value) *value = 1;
        return 1;
    }
    if (EqualsNoCase(t, "FALSE")) {
        if (value) *value = 0;
        return 1;
    }
    return -2;
}

int ParseKtDec10(const std::string& text, uint32_t* value) {
    if (text.size() != 10) return -2;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -2;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull) return -2;
    if (value) *value = uint32_t(v);
    return 1;
}

int ParseKtQString(const std::string& text, std::string* value) {
    const std::string t = Trimmed(text);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') return -2;
    if (value) *value = t.substr(1, t.size() - 2);
    return 1;
}

int FindObjKeyIndex(const OBJ_CFG* descriptor, const std::string& keyName) {
    if (!descriptor || !descriptor->KeyNames) return -2;
    for (int k = 0; k < descriptor->KeyCount; ++k)
        if (descriptor->KeyNames[k] && EqualsNoCase(keyName, descriptor->KeyNames[k])) return k;
    return -2;
}

std::string SettingsWriteErrorText(const char* errorId, int which, bool newline) {
    std::string text = std::string(errorId ? errorId : "") + std::to_string(which) +
                       ": Error writing to settings storage file!";
    if (newline) text += "\n";
    return text;
}

int ReportStorageFatal(const std::string& text) {
    return FatalShutDown(text.c_str());
}

int WriteObjKeyLine(const char* keyName, const std::string& value, int width, TEXT_FILE_PACK* pack,
                    const char* errorId, bool keyMessageNewline, bool valueMessageNewline) {
    const int written = WriteSettingsKeyName(keyName, pack);
    if (written == 0) return ReportStorageFatal(SettingsWriteErrorText(errorId, 1200, keyMessageNewline));
    const int column = width < 1 ? 0 : int(std::strlen(keyName)) + 1 + width;
    if (WriteSettingsKeyValue(column, written, value.c_str(), pack) == 0)
        return ReportStorageFatal(SettingsWriteErrorText(errorId, 1400, valueMessageNewline));
    return 1;
}
