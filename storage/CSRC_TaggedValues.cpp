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

namespace {

NodeCfgContextSource gContextSource = nullptr;

NODE_CFG_CONTEXT CurrentContext() {
    if (gContextSource) return gContextSource();
    return {K_UNKNOWN_CONTROLLER, K_NO_VALUE, K_MAX_NODE_CFG_VALUES};
}

struct HeaderItem {
    const char* section;
    const char* key;
};

constexpr std::array<HeaderItem, 9> kHeaderItems = {{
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
constexpr size_t kModificationDateItem = 7;
constexpr size_t kTitleItem = 8;

std::string UpperTrimmed(const char* text) {
    std::string t = TrimChars(text);
    for (char& c : t)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// An optionally signed decimal integer with blanks around it.
bool ParseDecimal(const char* text, long long* value) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (v < 1000000000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p) return false;
    *value = negative ? -v : v;
    return true;
}

void BlockRange(const MEMBLK* block, int* first, int* last) {
    const int n = std::clamp(CurrentContext().NodeCfgCount, 0, std::min(K_MAX_NODE_CFG_VALUES, block->size));
    *first = block->sridx >= 0 && block->sridx < n ? block->sridx : 0;
    const int j = block->srjdx;
    *last = j < 0 || j >= n || j >= K_MAX_NODE_CFG_VALUES || j < block->sridx ? n - 1 : j;
}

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
    if (name.find_first_of("\\/:") != std::string::npos) {
        path = name;
    } else {
        std::string folder = GLBL_AppEnvMgr.GetProgramFolder();
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
        path = folder + name;
    }
    return path.c_str();
}

int WriteFileHeaderItems(const char* filePath, const char* itemKey, const char* title) {
    if (!itemKey || !filePath) return -2;
    // The caller's text is left as it was given.
    const std::string key = UpperTrimmed(itemKey);
    std::array<bool, kHeaderItems.size()> selected{};
    if (key == "ALL_ITEMS") {
        selected.fill(true);
    } else {
        for (size_t i = 0; i < kHeaderItems.size(); ++i) {
            const std::string itemName = std::string(kHeaderItems[i].section) + ":" + kHeaderItems[i].key;
            if (key == itemName) {
                selected[i] = true;
                selected[kModificationDateItem] = true;
            }
        }
    }
    const NODE_CFG_CONTEXT context = CurrentContext();
    char dateDigits[16] = {};
    DateTimeDigitsText(dateDigits);
    bool allWritten = true;
    for (size_t i = 0; i < kHeaderItems.size(); ++i) {
        if (!selected[i]) continue;
        std::string value;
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
            case kTitleItem:
                if (!title || !*title) return -2;
                value = title;
                break;
            default:
                value = dateDigits;
                break;
        }
        if (WritePrivateProfileString(kHeaderItems[i].section, kHeaderItems[i].key, value.c_str(),
                                      filePath) == 0)
            allWritten = false;
    }
    return allWritten ? 1 : -2;
}

int ReadCfgBlkFromTaggedValuesFile(MEMBLK* block, const char* fileName) {
    if (!block || !block->mem) return -2;
    int first = 0, last = -1;
    BlockRange(block, &first, &last);
    NullifyMemBlockValues(block);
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
    for (int i = first; i <= last; ++i) {
        const char* name = block->ValNames ? block->ValNames[i] : nullptr;
        if (!name || !*name || IsPlaceholderName(name) == 1) continue;
        const std::string value = std::to_string(block->mem[i]);
        if (WritePrivateProfileString(section.c_str(), name, value.c_str(), path.c_str()) == 0)
            return FatalWrite();
    }
    if (WriteFileHeaderItems(path.c_str(), "FILE_TIME_INFO:MODIFICATION_DATE", nullptr) != 1)
        return FatalWrite();
    return 1;
}

int ReadSettingsFileSerialNumber(const char* fileName, char* buffer, int bufferSize) {
    if (!fileName || !*fileName || !buffer || bufferSize < 32) return 0;
    const std::string path = ResolveSettingsFilePath(fileName);
    GetPrivateProfileString("FILE_VERSION_INFO", "VERSION_SERIAL_NUMBER", K_NO_HEADER_SERIAL_TEXT, buffer,
                            uint32_t(bufferSize), path.c_str());
    long long v = 0;
    if (!ParseDecimal(buffer, &v) || v > INT_MAX || v < INT_MIN) return -2;
    return int(v);
}
