/*
 * Moves memory-block values between a MEMBLK and profile files, and stamps those files with header
 * items. Both block routines take their index range from the block and the current
 * node-configuration context, then use the block's value names as keys. Writers first collect
 * their entries in a list of pointers and hand it over in one call, so the strings behind those
 * pointers must stay alive and unmoved until then. The context hook and the resolved path are
 * shared static state.
 */
#include "storage/CSRC_TaggedValues.h"

#include "platform/CSRC_TextTrim.h"
#include "platform/CSRC_ProfileIni.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// While this is null, CurrentContext falls back to an unknown controller with the full 48
// registers.
NodeCfgContextSource gContextSource = nullptr;

NODE_CFG_CONTEXT CurrentContext() {
    if (gContextSource) return gContextSource();
    return {K_UNKNOWN_CONTROLLER, K_NO_VALUE, K_MAX_NODE_CFG_VALUES};
}

struct HeaderItem {
    const char* section;
    const char* key;
};

// The positions matter: the switch in HeaderItemWrites uses them as case labels, and the two index
// constants below point into the table. The title stays last because a missing title ends the
// collection, which would drop whatever followed it.
constexpr std::array<HeaderItem, 9> K_HEADER_ITEMS = {{
    {"FILE_TYPE_INFO", "FILE_TYPE"},
    {"FILE_TYPE_INFO", "FILE_CREATOR"},
    {"FILE_TYPE_INFO", "FILE_CREATOR_VERSION"},
    {"FILE_VERSION_INFO", "VERSION_SERIAL_NUMBER"},
    {"FILE_CONTROLLER_CONTEXT", "TARGET_CONTROLLER"},
    {"FILE_SYSTEM_CONTEXT", "TARGET_CONTROL_SYSTEM"},
    {"FILE_TIME_INFO", "CREATION_DATE"},
    {"FILE_TIME_INFO", "MODIFICATION_DATE"},
    {"FILE_DESCRIPTION", "FILE_TITLE"},
}};
constexpr size_t K_MODIFICATION_DATE_ITEM = 7;
constexpr size_t K_TITLE_ITEM = 8;

std::string UpperTrimmed(const char* text) {
    std::string t = TrimChars(text);
    for (char& c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// An optionally signed decimal integer with blanks around it.
bool ParseDecimal(const char* text, long long* value) {
    // The whole text must be one number: " -12 " gives -12, while "12x" and an empty text are
    // refused.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits beyond this limit are consumed but not added, so a very long number cannot
        // overflow. The result is then still far outside the int range, and the callers' range
        // checks reject it.
        if (v < 1000000000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p) return false;
    *value = negative ? -v : v;
    return true;
}

// Gives an inclusive index range. With 48 registers and a block of 48, indices 4 and 9 give 4 to
// 9, whereas 4 and 2 give 4 to 47, because an end before the start means the last register. With
// no registers the range is 0 to -1, so the callers' loops do not run.
void BlockRange(const MEMBLK* block, int* first, int* last) {
    const int n = std::clamp(CurrentContext().NodeCfgCount, 0, std::min(K_MAX_NODE_CFG_VALUES, block->size));
    *first = block->sridx >= 0 && block->sridx < n ? block->sridx : 0;
    const int j = block->srjdx;
    *last = j < 0 || j >= n || j >= K_MAX_NODE_CFG_VALUES || j < block->sridx ? n - 1 : j;
}

// A block without an identity pack uses the bare section name "~MEMBLK".
std::string BlockSection(const MEMBLK* block) {
    return std::string(block->id ? block->id->SIDstr : "") + "~MEMBLK";
}

int FatalWrite() {
    return FatalShutDown("WriteCfgBlkToTaggedValuesFile: Cannot write to output file!");
}

} // namespace

void SetNodeCfgContextSource(NodeCfgContextSource source) {
    gContextSource = source;
}

const char* ResolveSettingsFilePath(const char* fileName) {
    static std::string path;
    if (!fileName || !*fileName) return "!NO_FILE_NAME!";
    const std::string name = fileName;
    // A name holding a separator or a colon counts as a path already and is used unchanged.
    if (name.find_first_of("\\/:") != std::string::npos) {
        path = name;
    } else {
        std::string folder = GLBL_AppEnvMgr.GetProgramFolder();
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
        path = folder + name;
    }
    return path.c_str();
}

namespace {

// The writes of the header items that the key selects, in the table's order, with their values kept in
// values (which must outlive the writes). false when the title item is selected without a title: the
// writes then end before it.
bool HeaderItemWrites(const char* itemKey, const char* title,
                      std::array<std::string, K_HEADER_ITEMS.size()>& values,
                      std::vector<PROFILE_WRITE>& writes) {
    // The caller's text is left as it was given.
    const std::string key = UpperTrimmed(itemKey);
    std::array<bool, K_HEADER_ITEMS.size()> selected{};
    if (key == "ALL_ITEMS") {
        selected.fill(true);
    } else {
        for (size_t i = 0; i < K_HEADER_ITEMS.size(); ++i) {
            const std::string itemName = std::string(K_HEADER_ITEMS[i].section) + ":" + K_HEADER_ITEMS[i].key;
            if (key == itemName) {
                selected[i] = true;
                // Each matched item brings the modification date along. A key that matches nothing
                // leaves the selection empty.
                selected[K_MODIFICATION_DATE_ITEM] = true;
            }
        }
    }
    const NODE_CFG_CONTEXT context = CurrentContext();
    // The date is taken once, so the creation and modification dates of one call carry the same
    // text.
    char dateDigits[16] = {};
    DateTimeDigitsText(dateDigits);
    for (size_t i = 0; i < K_HEADER_ITEMS.size(); ++i) {
        if (!selected[i]) continue;
        // Each value has its own fixed array slot and is set before its pointer is taken, so later
        // items cannot invalidate that pointer.
        std::string& value = values[i];
        switch (i) {
            case 0:
                value = "CONFIGURATION_SETTINGS_GROUP";
                break;
            case 1:
                value = "VERRANT_USER_INTERFACE";
                break;
            case 2:
                value = K_PROGRAM_VERSION_TEXT;
                break;
            case 3:
                value = K_TAGGED_VALUES_SERIAL_TEXT;
                break;
            case 4:
                value = ControllerKindConstName(context.ActiveController);
                break;
            case 5:
                value = ControlSystemConstName(context.ControlSystem);
                break;
            case K_TITLE_ITEM:
                if (!title || !*title) return false;
                value = title;
                break;
            default:
                value = dateDigits;
                break;
        }
        writes.push_back({K_HEADER_ITEMS[i].section, K_HEADER_ITEMS[i].key, value.c_str()});
    }
    return true;
}

} // namespace

int WriteFileHeaderItems(const char* filePath, const char* itemKey, const char* title) {
    if (!itemKey || !filePath) return -2;
    std::array<std::string, K_HEADER_ITEMS.size()> values;
    std::vector<PROFILE_WRITE> writes;
    // Items collected before a missing title are still written: "ALL_ITEMS" without a title stores
    // the first eight items and then returns -2.
    const bool complete = HeaderItemWrites(itemKey, title, values, writes);
    // The items go to the file in one replacement: a crash leaves all of them or none.
    const bool written =
        writes.empty() || WritePrivateProfileStrings(writes.data(), writes.size(), filePath) == 1;
    // A key that selects nothing also ends in 1, since there was nothing to write.
    return complete && written ? 1 : -2;
}

int ReadCfgBlkFromTaggedValuesFile(MEMBLK* block, const char* fileName) {
    if (!block || !block->mem) return -2;
    int first = 0, last = -1;
    BlockRange(block, &first, &last);
    NullifyMemBlockValues(block);
    // Entries that have no name, or whose stored text is refused below, keep this zero.
    for (int i = first; i <= last; ++i)
        block->mem[i] = 0;
    const std::string path = ResolveSettingsFilePath(fileName);
    const std::string section = BlockSection(block);
    char text[251];
    for (int i = first; i <= last; ++i) {
        const char* name = block->ValNames ? block->ValNames[i] : nullptr;
        if (!name || !*name) continue;
        GetPrivateProfileString(section.c_str(), name, "0", text, sizeof text, path.c_str());
        long long v = 0;
        // Out-of-range numbers are dropped, not clamped: "40000" leaves 0, and so does "-32768".
        if (ParseDecimal(text, &v) && v >= -32767 && v <= 32767) block->mem[i] = int(v);
    }
    return 1;
}

int WriteCfgBlkToTaggedValuesFile(MEMBLK* block, const char* fileName) {
    // No name would resolve to a file called "!NO_FILE_NAME!" and the values would land there.
    if (!block || !block->mem || !fileName || !*fileName) return -2;
    int first = 0, last = -1;
    BlockRange(block, &first, &last);
    const std::string path = ResolveSettingsFilePath(fileName);
    const std::string section = BlockSection(block);
    // The whole block and its modification date replace the file once: a crash leaves the old block or
    // the new one, never a mix of their values.
    std::vector<std::string> values;
    values.reserve(size_t(std::max(0, last - first + 1)));
    std::vector<PROFILE_WRITE> writes;
    for (int i = first; i <= last; ++i) {
        const char* name = block->ValNames ? block->ValNames[i] : nullptr;
        // Unnamed values and reserved slots get no key, so values and writes grow together and
        // keep matching indices.
        if (!name || !*name || IsPlaceholderName(name) == 1) continue;
        values.push_back(std::to_string(block->mem[i]));
        // The value pointer stays empty until the list of texts is complete, since growth of that
        // list could move the strings.
        writes.push_back({section.c_str(), name, nullptr});
    }
    // This must run before the header item is appended: writes would then be longer than values,
    // and the index would run past the end of values.
    for (size_t i = 0; i < writes.size(); ++i)
        writes[i].value = values[i].c_str();
    std::array<std::string, K_HEADER_ITEMS.size()> headerValues;
    // No title is needed, as this key selects the modification date alone.
    if (!HeaderItemWrites("FILE_TIME_INFO:MODIFICATION_DATE", nullptr, headerValues, writes))
        return FatalWrite();
    if (WritePrivateProfileStrings(writes.data(), writes.size(), path.c_str()) != 1) return FatalWrite();
    return 1;
}

int ReadSettingsFileSerialNumber(const char* fileName, char* buffer, int bufferSize) {
    if (!fileName || !*fileName || !buffer || bufferSize < 32) return 0;
    const std::string path = ResolveSettingsFilePath(fileName);
    GetPrivateProfileString("FILE_VERSION_INFO", "VERSION_SERIAL_NUMBER", K_NO_HEADER_SERIAL_TEXT, buffer,
                            uint32_t(bufferSize), path.c_str());
    long long v = 0;
    // The range is checked before the conversion to int. The text read stays in the caller's
    // buffer even when -2 is returned.
    if (!ParseDecimal(buffer, &v) || v > INT_MAX || v < INT_MIN) return -2;
    return int(v);
}
