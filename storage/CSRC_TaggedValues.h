// Tagged-values settings files: profile (INI) files with a header of file-type, version, context,
// time and title sections and one section "name~MEMBLK" per stored memory block, one key per value.
#pragma once

#include "storage/CSRC_MemBlock.h"

constexpr const char* K_PROGRAM_VERSION_TEXT = "SERIAL #20120622   Version 5.3.1";
constexpr const char* K_TAGGED_VALUES_SERIAL_TEXT = "20050922";
constexpr int K_TAGGED_VALUES_SERIAL = 20050922;
constexpr const char* K_NO_HEADER_SERIAL_TEXT = "19980414";
constexpr int K_MAX_NODE_CFG_VALUES = 48;

// What the files are written for: the active controller, the control system and the number of
// node-configuration registers of the active controller. The controller link owns these and hands
// over a source; until it does, an unknown controller and system with 48 registers are assumed.
struct NODE_CFG_CONTEXT {
    int ActiveController;
    int ControlSystem;
    int NodeCfgCount;
};
using NodeCfgContextSource = NODE_CFG_CONTEXT (*)();
void SetNodeCfgContextSource(NodeCfgContextSource source);

// A bare file name (no '\', '/' or ':') gets the program folder in front; "!NO_FILE_NAME!" for none.
// The text stays valid until the next call.
const char* ResolveSettingsFilePath(const char* fileName);
// Writes the header item(s) selected by the key ("SECTION:KEY" or "ALL_ITEMS"; any item also brings the
// modification date). 1 when every write succeeded, else -2; -2 for no key or a title item without title.
int WriteFileHeaderItems(const char* filePath, const char* itemKey, const char* title);
int ReadCfgBlkFromTaggedValuesFile(MEMBLK* block, const char* fileName);
int WriteCfgBlkToTaggedValuesFile(MEMBLK* block, const char* fileName);
// The header's version serial number (19980414 when absent); -2 when not an integer; 0 for no name,
// no buffer or a buffer below 32 bytes.
int ReadSettingsFileSerialNumber(const char* fileName, char* buffer, int bufferSize);
