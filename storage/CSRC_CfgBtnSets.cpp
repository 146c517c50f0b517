/*
 * Allocates button sets, writes them to and reads them from settings text, does the same for
 * one-line strings, and takes register target texts apart. A key's number ties everything
 * together: it is the index into the name and type tables, the bit in the object's KeyMask and the
 * argument of CFGBTNS_SET_SEidxr. A set must be constructed before it is read, because the reader
 * copies into buffers that already exist and does not resize them. The mode in the object's id
 * decides whether a Remember routine reads or writes. Targets can be parsed only after a
 * display-mode lookup has been handed over.
 */
#include "storage/CSRC_CfgBtnSets.h"

#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_StorageAlloc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The position in this table is the key number, so a new or moved key also needs its type entry,
// its case in CFGBTNS_SET_SEidxr and its mask bit changed. "FullTitles" is key 4 and bit 16 of the
// mask.
const char* const K_CFG_BTNS_KEY_NAMES[] = {
    "NumberOfButtons", "FullTitleMaxLen", "ShortTitleMaxLen", "NmbrOfDspLocArys", "FullTitles",
    "ShortTitles",     "DefaultSettings", "Targets",          "DispLocArrays",    "NumberOfActiveButtons"};
// One entry longer than the names: the object's own type follows the ten key types, and the
// writer's loop stops before it.
const int K_CFG_BTNS_KEY_TYPES[] = {
    KT_INT,         KT_INT,         KT_INT,           KT_INT, KT_STRING_LIST,       KT_STRING_LIST,
    KT_STRING_LIST, KT_STRING_LIST, KT_DSPLOC_ARRAYS, KT_INT, K_OBJTYPE_CFGBTNS_SET};
const char* const K_STRING_KEY_NAMES[] = {"ch", "size"};
const int K_STRING_KEY_TYPES[] = {KT_QSTRING, KT_INT, K_OBJTYPE_STRING};

// Counts the terminating zero, so a token of a target may have up to 31 characters.
constexpr int K_TARGET_TOKEN_SIZE = 32;

// While this is null, ParseCfgBtnTarget refuses every text, since no keyword can be turned into a
// mode.
DisplayModeLookup gDisplayModeLookup = nullptr;

// Flushed at once so that the message is out before a shutdown that may follow.
void Diag(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// An empty text fails, so a caller needs no separate test for it. The cast matters because the
// character tests are undefined for negative char values.
bool AllOf(const std::string& text, int (*pred)(int)) {
    if (text.empty()) return false;
    for (char c : text)
        if (!pred(static_cast<unsigned char>(c))) return false;
    return true;
}

// -1 marks a character that is no hex digit; callers either test for it or check the digits
// beforehand.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Callers pass only keys 4 to 7, the string lists, so the default case stands for key 7.
char** ListOfKey(CFGBTNS_SET* set, int key) {
    switch (key) {
        case 4:
            return set->FullTitles;
        case 5:
            return set->ShortTitles;
        case 6:
            return set->DefaultSettings;
        default:
            return set->Targets;
    }
}

// Sizes count the terminating zero: a full title size of 33 leaves room for 32 characters.
int ListTextSize(const CFGBTNS_SET* set, int key) {
    switch (key) {
        case 4:
            return set->FullTitleMaxLen;
        case 5:
            return set->ShortTitleMaxLen;
        case 6:
            return K_CFGBTNS_DEFAULT_SETTING_SIZE;
        default:
            return K_CFGBTNS_TARGET_SIZE;
    }
}

// Page 2 gives ">p002<". DspLocWidth and the reader both count on six characters, which holds up
// to page 999.
std::string PageMark(int page) {
    char mark[16];
    std::snprintf(mark, sizeof mark, ">p%03d<", page);
    return mark;
}

// Room for each item with its '}' and for the two quotes: 48 buttons with titles of 33 give 48 *
// 34 + 2 = 1634. The same width serves all four lists.
int StringListWidth(const CFGBTNS_SET* set) {
    return set->NumberOfButtons * (set->FullTitleMaxLen + 1) + 2;
}

// Pairs of every array, a page mark between arrays and the end mark: the reader needs the marks to
// find where each array ends.
int DspLocWidth(const CFGBTNS_SET* set) {
    // Two hex digits per button, six characters per page mark, two for the end mark and two for
    // the quotes: 64 arrays of 48 buttons give 6144 + 378 + 2 + 2 = 6526.
    const int arrays = set->NmbrOfDspLocArys;
    return arrays * 2 * set->NumberOfButtons + (arrays > 1 ? (arrays - 1) * 6 : 0) + 2 + 2;
}

// Writes one line for each key whose mask bit is set, in key order. The default mask leaves out
// keys 0 to 3, so a set stored that way must be read into one constructed with the same shape.
int WriteCfgBtnsSet(CFGBTNS_SET* set, TEXT_FILE_PACK* pack) {
    const uint32_t mask = set->id->KeyMask;
    for (int k = 0; k < 10; ++k) {
        if (!(mask & (1u << k))) continue;
        std::string value;
        int width = 0;
        switch (K_CFG_BTNS_KEY_TYPES[k]) {
            case KT_INT:
                // The cast holds because the keys of type KT_INT are 0 to 3 and 9, the ones for
                // which CFGBTNS_SET_SEidxr returns the address of an int.
                value = KtIntText(*static_cast<int*>(CFGBTNS_SET_SEidxr(set, k)));
                width = K_KT_INT_WIDTH;
                break;
            case KT_STRING_LIST: {
                char** list = ListOfKey(set, k);
                value = "\"";
                for (int i = 0; list && i < set->NumberOfButtons; ++i) {
                    const char* item = list[i] ? list[i] : "";
                    // An item holding the separator would come back as two items.
                    if (std::strchr(item, '}'))
                        return ReportStorageFatal(SettingsWriteErrorText(K_CFGBTNS_SET_ERROR_ID, 1400, true));
                    value += item;
                    value += '}';
                }
                value += '"';
                width = StringListWidth(set);
                break;
            }
            case KT_DSPLOC_ARRAYS: {
                value = "\"";
                static const char* const hex = "0123456789ABCDEF";
                for (int a = 0; set->DispLocArrays && a < set->NmbrOfDspLocArys; ++a) {
                    // Marks stand between arrays, so the first has none and the second is preceded
                    // by page 2.
                    if (a > 0) value += PageMark(a + 1);
                    for (int i = 0; i < set->NumberOfButtons; ++i) {
                        // High digit first: the value 130 is written as "82" and comes back as 8 *
                        // 16 + 2.
                        const unsigned char b = set->DispLocArrays[a][i];
                        value += hex[b >> 4];
                        value += hex[b & 15];
                    }
                }
                value += "}#\"";
                width = DspLocWidth(set);
                break;
            }
            default:
                return ReportStorageFatal("Internal Error #853E8!");
        }
        if (WriteObjKeyLine(K_CFG_BTNS_KEY_NAMES[k], value, width, pack, K_CFGBTNS_SET_ERROR_ID, false,
                            true) != 1)
            return -2;
    }
    return 1;
}

// Splits the text at '}' and fills the slots from the front. An empty item takes no slot: "A}}C}"
// puts A into slot 0 and C into slot 1. Slots behind the last item keep their earlier text, so a
// set used before should be cleared first.
int ReadStringList(CFGBTNS_SET* set, int key, const std::string& raw) {
    std::string text;
    if (ParseKtQString(raw, &text) != 1) return ReportStorageFatal("Internal Error #CB7L4Q!");
    char** list = ListOfKey(set, key);
    const int size = ListTextSize(set, key);
    int taken = 0;
    size_t start = 0;
    while (start <= text.size() && taken < set->NumberOfButtons) {
        size_t end = text.find('}', start);
        if (end == std::string::npos) end = text.size();
        if (end > start && list && list[taken]) {
            // An item too long for its buffer is cut to size - 1 characters, which leaves room for
            // the zero copied along with it.
            const std::string item = text.substr(start, std::min<size_t>(end - start, size_t(size - 1)));
            std::memcpy(list[taken], item.c_str(), item.size() + 1);
            ++taken;
        }
        start = end + 1;
    }
    // Each list sets the count anew. The writer puts NumberOfActiveButtons behind the lists, so
    // when that key is stored its value is the one that remains.
    set->NumberOfActiveButtons = taken;
    return 1;
}

int ReadDspLocArrays(CFGBTNS_SET* set, const std::string& raw) {
    std::string text;
    if (ParseKtQString(raw, &text) != 1) return ReportStorageFatal("Internal Error #D5L9Q2!");
    if (!set->DispLocArrays) return -2;
    // Every place starts as K_DSPLOC_NONE, so arrays or buttons the text does not reach read as
    // having no location.
    for (int a = 0; a < set->NmbrOfDspLocArys; ++a)
        std::memset(set->DispLocArrays[a], K_DSPLOC_NONE, size_t(set->NumberOfButtons));
    int array = 0;
    int index = 0;
    size_t p = 0;
    // No hex digit is a '>', so a mark cannot be mistaken for a pair. The length is tested first
    // to keep the later characters within the text.
    auto isPageMark = [&](size_t at) {
        return at + 6 <= text.size() && text[at] == '>' && text[at + 1] == 'p' &&
               std::isdigit(static_cast<unsigned char>(text[at + 2])) &&
               std::isdigit(static_cast<unsigned char>(text[at + 3])) &&
               std::isdigit(static_cast<unsigned char>(text[at + 4])) && text[at + 5] == '<';
    };
    // Needs two characters for a pair. Marks beyond the last allocated array end the loop instead
    // of writing past it.
    while (p + 1 < text.size() && array < set->NmbrOfDspLocArys) {
        if (isPageMark(p)) {
            // The number inside the mark is not used; each mark just moves on to the next array
            // and its first button.
            ++array;
            index = 0;
            p += 6;
            continue;
        }
        if (text[p] == '}' && text[p + 1] == '#') break;
        // More pairs than buttons before the next mark would run past the array: with 48 buttons
        // the 49th pair is reported.
        if (index >= set->NumberOfButtons)
            return ReportStorageFatal("DispLocsArray Loading - Internal Error #5F7YT2R4!");
        const int hi = HexValue(text[p]);
        const int lo = HexValue(text[p + 1]);
        // A pair with a character that is no hex digit becomes 255, distinct from the 130 of a
        // place not listed.
        set->DispLocArrays[array][index++] = hi < 0 || lo < 0 ? 255 : (unsigned char)(hi * 16 + lo);
        p += 2;
    }
    return 1;
}

// The mask only tells how many lines to expect, six for the default 1008. Each line is matched by
// its name, so their order is free, and keys that are absent keep their values. A failure midway
// leaves the values already taken in place.
int ReadCfgBtnsSet(CFGBTNS_SET* set, TEXT_FILE_PACK* pack) {
    const uint32_t mask = set->id->KeyMask;
    int lines = 0;
    for (int k = 0; k < 32; ++k)
        if (mask & (1u << k)) ++lines;
    std::string key, value;
    for (int line = 0; line < lines; ++line) {
        const int rc = ReadSettingsKeyName(key, pack);
        // Tested ahead of the error check, so a paragraph with fewer lines than expected still
        // counts as read.
        if (rc == K_END_OF_PARAGRAPH) break;
        if (rc < 0) return -2;
        const int k = FindObjKeyIndex(&GLBL_CfgBtnsSetObjCfg, key);
        if (k < 0 || ReadSettingsKeyValue(value, pack) < 0) return -2;
        switch (K_CFG_BTNS_KEY_TYPES[k]) {
            case KT_INT: {
                int v = 0;
                if (ParseKtInt(value, &v) != 1) return -2;
                int* field = static_cast<int*>(CFGBTNS_SET_SEidxr(set, k));
                // The lists are allocated for the set's shape; a stored shape of another size cannot
                // be taken into it.
                if (k < 4 && v != *field) return -2;
                // The count of active buttons has to fit the allocated lists: 0 to 48 in a default
                // set.
                if (k == 9 && (v < 0 || v > set->NumberOfButtons)) return -2;
                *field = v;
                break;
            }
            case KT_STRING_LIST:
                if (ReadStringList(set, k, value) != 1) return -2;
                break;
            case KT_DSPLOC_ARRAYS:
                if (ReadDspLocArrays(set, value) != 1) return -2;
                break;
            default:
                return -2;
        }
    }
    return 1;
}

// Allocates only what is still null, so a repeated call completes a set rather than replacing its
// buffers. A pointer table that already exists must have at least count slots.
bool AllocTexts(char*** holder, int count, int size, const char* caller) {
    if (!*holder &&
        !StorageAllocZeroed(reinterpret_cast<void**>(holder), size_t(count), sizeof(char*), "char*", caller))
        return false;
    for (int i = 0; i < count; ++i)
        if (!(*holder)[i] &&
            !StorageAllocZeroed(reinterpret_cast<void**>(&(*holder)[i]), size_t(size), 1, "char", caller))
            return false;
    return true;
}

} // namespace

// The 10 is the number of named keys and must follow the name table.
const OBJ_CFG GLBL_CfgBtnsSetObjCfg = {K_OBJTYPE_CFGBTNS_SET, K_CFG_BTNS_KEY_NAMES, K_CFG_BTNS_KEY_TYPES, 10};
const OBJ_CFG GLBL_StringObjCfg = {K_OBJTYPE_STRING, K_STRING_KEY_NAMES, K_STRING_KEY_TYPES, 2};

// Passing null takes the lookup away again.
void SetCfgBtnDisplayModeLookup(DisplayModeLookup lookup) {
    gDisplayModeLookup = lookup;
}

int ConstructCfgBtnsSetObj(CFGBTNS_SET** holder, const char* name, int buttons, int fullTitleSize,
                           int shortTitleSize, int arrays) {
    if (!holder) {
        NullArgumentError("ConstructCfgBtnsSetObj", "cbspa");
        return -2;
    }
    if (*holder) return 1;
    // The memory must start zeroed, because InitCfgBtnsSetObject takes any pointer that is not
    // null for a buffer already allocated.
    if (!StorageAllocZeroed(reinterpret_cast<void**>(holder), 1, sizeof(CFGBTNS_SET), "CFGBTNS_SET",
                            "ConstructCfgBtnsSetObj"))
        return -2;
    const int rc = InitCfgBtnsSetObject(*holder, name, buttons, fullTitleSize, shortTitleSize, arrays);
    if (rc != 1) return rc;
    (*holder)->id->KeyMask = K_CFGBTNS_DEFAULT_KEY_MASK;
    return 1;
}

// Also serves a set that the caller provides, as long as its pointers are null or valid. The sizes
// are settled before anything is allocated, since each buffer is measured by them.
int InitCfgBtnsSetObject(CFGBTNS_SET* set, const char* name, int buttons, int fullTitleSize,
                         int shortTitleSize, int arrays) {
    if (!set) return -2;
    // A missing name is treated as a programming error: it asks for the whole program to shut
    // down, besides returning -2.
    if (!name || !*name) {
        GLBL_ExitRequested = 1;
        Diag("InitCfgBtnsSetObject(): Argument \"SIDstr\" is NULL or empty!");
        RequestProgramShutDown(0);
        return -2;
    }
    set->NumberOfButtons = buttons < 1 ? K_CFGBTNS_DEFAULT_BUTTONS : buttons;
    set->FullTitleMaxLen = fullTitleSize < 1 ? K_CFGBTNS_DEFAULT_FULL_TITLE_SIZE : fullTitleSize;
    set->ShortTitleMaxLen = shortTitleSize < 1 ? K_CFGBTNS_DEFAULT_SHORT_TITLE_SIZE : shortTitleSize;
    // Zero is a valid choice here and means no display locations, so only a negative number takes
    // the default.
    set->NmbrOfDspLocArys = arrays < 0 ? K_CFGBTNS_DEFAULT_DSPLOC_ARRAYS : arrays;
    const char* caller = "InitCfgBtnsSetObject";
    const int n = set->NumberOfButtons;
    if (!AllocTexts(&set->FullTitles, n, set->FullTitleMaxLen, caller) ||
        !AllocTexts(&set->ShortTitles, n, set->ShortTitleMaxLen, caller) ||
        !AllocTexts(&set->DefaultSettings, n, K_CFGBTNS_DEFAULT_SETTING_SIZE, caller) ||
        !AllocTexts(&set->Targets, n, K_CFGBTNS_TARGET_SIZE, caller))
        return -2;
    if (set->NmbrOfDspLocArys > 0) {
        if (!set->DispLocArrays &&
            !StorageAllocZeroed(reinterpret_cast<void**>(&set->DispLocArrays), size_t(set->NmbrOfDspLocArys),
                                sizeof(unsigned char*), "unsigned char*", caller))
            return -2;
        for (int a = 0; a < set->NmbrOfDspLocArys; ++a)
            if (!set->DispLocArrays[a] &&
                !StorageAllocZeroed(reinterpret_cast<void**>(&set->DispLocArrays[a]), size_t(n), 1,
                                    "unsigned char", caller))
                return -2;
    }
    set->NumberOfActiveButtons = 0;
    // The id comes last, so a newly constructed set whose buffers could not be allocated has none,
    // and RememberCfgBtnsSet turns it away.
    ConstructObjIdPack(&set->id, &GLBL_CfgBtnsSetObjCfg, name);
    return 1;
}

int ClearCfgBtnsSet(CFGBTNS_SET* set) {
    if (!set) return -2;
    // Keys 4 to 7 are the text lists. Each text is emptied through its first character; the
    // buffers and the set's shape stay as they are.
    for (int k = 4; k <= 7; ++k) {
        char** list = ListOfKey(set, k);
        for (int i = 0; list && i < set->NumberOfButtons; ++i)
            if (list[i]) list[i][0] = '\0';
    }
    for (int a = 0; set->DispLocArrays && a < set->NmbrOfDspLocArys; ++a)
        if (set->DispLocArrays[a]) set->DispLocArrays[a][0] = 0;
    set->NumberOfActiveButtons = 0;
    return 1;
}

// Keys 0 to 3 and 9 give the address of an int, while keys 4 to 8 give the pointer table itself
// and not the address of its field. The caller must cast to match the key's type.
void* CFGBTNS_SET_SEidxr(CFGBTNS_SET* set, int keyIndex) {
    if (!set) return nullptr;
    switch (keyIndex) {
        case 0:
            return &set->NumberOfButtons;
        case 1:
            return &set->FullTitleMaxLen;
        case 2:
            return &set->ShortTitleMaxLen;
        case 3:
            return &set->NmbrOfDspLocArys;
        case 4:
            return set->FullTitles;
        case 5:
            return set->ShortTitles;
        case 6:
            return set->DefaultSettings;
        case 7:
            return set->Targets;
        case 8:
            return set->DispLocArrays;
        case 9:
            return &set->NumberOfActiveButtons;
        default:
            ReportStorageFatal("CFGBTNS_SET_SEidxr: Illegal index");
            return nullptr;
    }
}

// A remember routine needs its object (with its id) and its text-file pack; the first one missing is
// reported by the argument's name.
static bool RememberArgsPresent(const char* routine, bool object, const char* objectArg,
                                const TEXT_FILE_PACK* pack) {
    if (!object) {
        NullArgumentError(routine, objectArg);
        return false;
    }
    if (!pack) {
        NullArgumentError(routine, "tfp");
        return false;
    }
    return true;
}

// Mode 'R' reads; any other mode writes.
int RememberCfgBtnsSet(CFGBTNS_SET* set, TEXT_FILE_PACK* pack) {
    if (!RememberArgsPresent("RememberCfgBtnsSet", set && set->id, "cbs", pack)) return -2;
    return set->id->Mode == 'R' ? ReadCfgBtnsSet(set, pack) : WriteCfgBtnsSet(set, pack);
}

// With "1F4:7,0,KW" and position 0 the token is "1F4" and the position becomes 4, behind the
// colon. The position moves only on success, so after a failure it still points at the token's
// start.
int ScanToken(int* position, int length, const char* text, int keepDelimiter, const char* delimiters,
              std::string* out, int bufferSize) {
    if (!position || !text || !delimiters || *position < 0) return -2;
    const int textLength = int(std::strlen(text));
    // The end is an index into the whole text: position 2 with length 3 stops at 5, or earlier
    // where the text is shorter. A negative length means the rest of the text.
    const int end = length < 0 ? textLength : std::min(textLength, *position + length);
    if (*position >= end || std::strchr(delimiters, text[*position])) return -2;
    // The scan only measures the token, which is then taken from the text itself: no scratch buffer as
    // long as the scan's limit for every token. This routine also steps over the delimiter.
    int p = *position;
    if (ScanToDelimiter(&p, end, text, 0, delimiters, nullptr) != 1) return -2;
    std::string token(text + *position, size_t(p - *position));
    // The test against end comes first because strchr also finds the terminating zero, which would
    // otherwise pass for a delimiter.
    if (p < end && std::strchr(delimiters, text[p])) {
        if (keepDelimiter == 1) token += text[p];
        ++p;
    }
    // A kept delimiter counts towards the size.
    if (int(token.size()) > bufferSize - 1) return -2;
    if (out) *out = token;
    *position = p;
    return 1;
}

// "1F4:7,0,KW" gives address 500, high bit 7, low bit 0 and data type -400, provided the lookup
// knows KW. Two separators in a row make an empty token and fail, while text behind the fourth
// token is not looked at.
int ParseCfgBtnTarget(const char* text, int* address, int* highBit, int* lowBit, int* dataType,
                      int* displayMode) {
    // An out pointer may be null; its value then goes into a dummy, so the code below can write
    // without testing.
    int dummy[5];
    int* outs[5] = {address ? address : &dummy[0], highBit ? highBit : &dummy[1], lowBit ? lowBit : &dummy[2],
                    dataType ? dataType : &dummy[3], displayMode ? displayMode : &dummy[4]};
    for (int* o : outs)
        *o = K_NO_VALUE;
    if (!text) return -2;
    const char* delimiters = ":, \t\n";
    int position = 0;
    std::string token[4];
    for (auto& t : token)
        if (ScanToken(&position, -1, text, 0, delimiters, &t, K_TARGET_TOKEN_SIZE) != 1) return -2;
    // The limit is checked after each digit, so the wider type cannot overflow: "80000000" in hex
    // passes 0x7FFFFFFF and gives -1, which the caller refuses.
    auto number = [](const std::string& digits, int base) {
        long long v = 0;
        for (char c : digits) {
            v = v * base + (base == 16 ? HexValue(c) : c - '0');
            if (v > 0x7FFFFFFF) return -1;
        }
        return int(v);
    };
    // Must run before the conversion, which does not check its digits. Signs and a "0x" prefix are
    // refused here.
    if (!AllOf(token[0], std::isxdigit) || !AllOf(token[1], std::isdigit) || !AllOf(token[2], std::isdigit))
        return -2;
    const int a = number(token[0], 16);
    const int hi = number(token[1], 10);
    const int lo = number(token[2], 10);
    const int mode = gDisplayModeLookup ? gDisplayModeLookup(token[3].c_str()) : K_NO_VALUE;
    // The out values are written only after this last check, so a refused text leaves them all at
    // K_NO_VALUE.
    if (a < 0 || hi < 0 || lo < 0 || mode == K_NO_VALUE) return -2;
    *outs[0] = a;
    *outs[1] = hi;
    *outs[2] = lo;
    *outs[4] = mode;
    // The data type follows from the bit range alone: 3,3 gives -414, 31,0 gives -402, and a range
    // such as 15,8 gives -421.
    if (hi == lo)
        *outs[3] = -414;
    else if (hi == 7 && lo == 0)
        *outs[3] = -400;
    else if (hi == 15 && lo == 0)
        *outs[3] = -401;
    else if (hi == 31 && lo == 0)
        *outs[3] = -402;
    else
        *outs[3] = -421;
    return 1;
}

// Handles a single line under the key STRING. For reading, ch must point to a buffer of size
// characters provided by the caller; for writing, a null ch counts as an empty text.
int RememberStringObj(STRING* string, TEXT_FILE_PACK* pack) {
    if (!RememberArgsPresent("RememberStringObj", string && string->id, "so", pack)) return -2;
    if (string->id->Mode != 'R')
        return WriteObjKeyLine("STRING", string->ch ? string->ch : "", K_STRING_LINE_WIDTH, pack,
                               K_STRING_ERROR_ID, true, true);
    std::string key, value;
    if (ReadSettingsKeyName(key, pack) < 0 || key.size() != 6) return -2;
    // The key is accepted in any mix of upper and lower case; its length of six was checked above.
    for (size_t i = 0; i < 6; ++i)
        if (std::toupper(static_cast<unsigned char>(key[i])) != "STRING"[i]) return -2;
    if (ReadSettingsKeyValue(value, pack) < 0 || !string->ch || string->size < 1) return -2;
    // A longer value is cut to leave room for the zero: a size of 8 takes 7 characters.
    const size_t n = std::min(value.size(), size_t(string->size - 1));
    std::memcpy(string->ch, value.data(), n);
    string->ch[n] = '\0';
    return 1;
}
