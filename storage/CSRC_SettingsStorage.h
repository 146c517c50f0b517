// Settings storage files: plain text files of paragraphs, one per stored record. A paragraph is a
// header line "name~TYPE" followed by key lines "key=value;;;" padded to a fixed column, so that a
// record rewritten with the same keys keeps its length. Every stored record begins with an identity
// pack (OBJ_ID) naming its type descriptor (OBJ_CFG), read or write mode, paragraph name and key mask.
#pragma once

#include "storage/CSRC_TextFilePack.h"

#include <cstdint>
#include <string>

// Stored record types (type codes of OBJ_CFG::ObjType).
constexpr int K_OBJTYPE_BAR_GRAPH_BOX = -20000;
constexpr int K_OBJTYPE_BUTTON = -20001;
constexpr int K_OBJTYPE_MEMBLK = -20002;
constexpr int K_OBJTYPE_STRING = -20003;
constexpr int K_OBJTYPE_CFGBTNS_SET = -20004;
constexpr int K_OBJTYPE_VX_DIVA_DEV_CAPS = -20005;

// Stored key types.
constexpr int KT_BOOL = -10000;
constexpr int KT_INT = -10003;
constexpr int KT_DEC10 = -10006;
constexpr int KT_FLOAT = -10008;
constexpr int KT_QSTRING = -10009;
constexpr int KT_INFO = -10011;
constexpr int KT_INT_ARRAY = -10012;
constexpr int KT_DSPLOC_ARRAYS = -10018;
constexpr int KT_STRING_LIST = -10020;

// Field widths of the key kinds (the room for the value before the line's column).
constexpr int K_KT_INT_WIDTH = 8;
constexpr int K_BUTTON_QSTRING_WIDTH = 80;
constexpr int K_STRING_LINE_WIDTH = 72;

constexpr int K_END_OF_PARAGRAPH = -4000;
constexpr int K_PARAGRAPH_NAME_CHARS = 128;
constexpr const char* K_DEFAULT_SETTINGS_FILE = "OBJSETS.INF";

// The static descriptor of a record type. KeyTypes holds KeyCount types followed by ObjType again as
// an end mark.
struct OBJ_CFG {
    int ObjType;
    const char* const* KeyNames;
    const int* KeyTypes;
    int KeyCount;
};

// The identity pack at the head of every stored record.
struct OBJ_ID {
    const OBJ_CFG* ocp;
    int Mode; // 'R' reads the record from its paragraph; any other value ('W') writes it
    char SIDstr[K_PARAGRAPH_NAME_CHARS + 1];
    uint32_t KeyMask;
};

// The reader and writer of one record type: called with the file open at the paragraph's first key;
// 1, or -2 after a fatal report.
using ObjReaderWriter = int (*)(void* record, TEXT_FILE_PACK* pack);

// Creates the pack in an empty holder ('R', no descriptor, no name, mask 0), then sets the descriptor
// when given and the name when given and not empty (cut to 128 characters). 1.
int ConstructObjIdPack(OBJ_ID** holder, const OBJ_CFG* descriptor, const char* name);
// With a type code other than -32767: its type name, or none. With -32767 and a name: looks the name
// up among the six types (case ignored), stores the code and returns the name.
const char* ObjTypeNameOrCode(int* code, const char* name);
// The record types whose readers and writers live with their records elsewhere (bar-graph boxes,
// buttons, device capabilities) register them here; MEMBLK, STRING and CFGBTNS_SET are built in.
void SetObjTypeReaderWriter(int typeCode, ObjReaderWriter readerWriter);
// Back to the state at program start: no paragraph found yet.
void SettingsStorageResetState();

// Reads or writes one record (its first member is its OBJ_ID pointer) in its paragraph of the file
// the pack names ("OBJSETS.INF" when none). 1 done; -32767 paragraph missing when reading (and any
// memory-block read failure); -2 failure (a reader's or writer's failure included).
int RememberObjSettings(void* record, TEXT_FILE_PACK* pack);

// Scanners. Key name: its length (0 when '=' comes first); -4000 at the end of the paragraph (file
// position restored); -2 failure. Value: its length; -2 for an empty value, one holding '=', or a
// seek failure. The value's ending character is left to be read again.
int ReadSettingsKeyName(std::string& buffer, TEXT_FILE_PACK* pack);
int ReadSettingsKeyValue(std::string& buffer, TEXT_FILE_PACK* pack);

// Paragraph search from a position: the file position of the paragraph's first key (0 for an empty
// paragraph at the end of the file), or -2.
long FindObjParagraphFrom(const OBJ_ID* id, TEXT_FILE_PACK* pack, long start);
// Searches from the last paragraph found (in any file), then once from the start. 1 found (the file
// stands at the first key), -2 not found.
int FindObjParagraph(const OBJ_ID* id, TEXT_FILE_PACK* pack);

// Writers. Key name: writes "name=", returns the name's length plus 1; 0 on failure (also for a name
// that could not be read back: empty, or holding a blank, ';', '=', CR, LF or NUL). Value: writes the
// value, ';' up to the column (none when the column is below 1) and CR LF; returns key length plus
// value length, 0 when the value does not fit before the column or could not be read back.
int WriteSettingsKeyName(const char* keyName, TEXT_FILE_PACK* pack);
int WriteSettingsKeyValue(int column, int writtenKeyLength, const char* value, TEXT_FILE_PACK* pack);
// Appends CR LF and the header "name~TYPE" CR LF at the end of the file: positive when written, 0 on failure.
int AppendObjParagraph(const OBJ_ID* id, TEXT_FILE_PACK* pack);
// 1 for a reserved slot name (trimmed, at least 8 characters, beginning "BtnName_" or "FutureFeature_").
int IsPlaceholderName(const char* name);

// Key value text forms, shared by the record readers and writers.
std::string KtIntText(int value); // "%.5d"
// Each returns 1 and the value, or -2 when the text does not have the key type's form.
int ParseKtInt(const std::string& text, int* value);
int ParseKtBool(const std::string& text, int* value);
int ParseKtDec10(const std::string& text, uint32_t* value);
int ParseKtQString(const std::string& text, std::string* value);
// The descriptor's index of a key name (case ignored), or -2.
int FindObjKeyIndex(const OBJ_CFG* descriptor, const std::string& keyName);
// Writes one whole key line with the value's field width; on failure shows the record type's fatal
// message ("<errorId>1200: ..." for the key, "<errorId>1400: ..." for the value) and returns -2.
int WriteObjKeyLine(const char* keyName, const std::string& value, int width, TEXT_FILE_PACK* pack,
                    const char* errorId, bool keyMessageNewline, bool valueMessageNewline);
// The error message text "<errorId>1200: Error writing to settings storage file!" (or 1400).
std::string SettingsWriteErrorText(const char* errorId, int which, bool newline);
// Shows a fatal report and requests the program stop; -2.
int ReportStorageFatal(const std::string& text);
