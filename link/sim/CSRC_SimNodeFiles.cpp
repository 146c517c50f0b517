// The files in which the simulated controller keeps its settings between runs: configuration jumpers,
// auxiliary EEPROM items, one configuration block per control mode, and the forced control mode. Each
// is created from the current state when it is missing.
#include "link/sim/CSRC_SimNode.h"

#include "platform/CSRC_TextTrim.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNodeContext.h"
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MemoryFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_TextFilePack.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>
#include <strings.h>

namespace {

// Marks a configuration register that takes up a whole map byte. With any other dataType the
// register is one bit, picked by highBit.
constexpr int K_DATA_TYPE_BYTE = -400;

// Ties a name in a settings file to its place in the node map. Both tables below use it, so a
// setting can be moved in the map without changing the files that already hold it.
struct SIM_BIT_ITEM {
    const char* name;
    int address;
    int bit; // -1: the whole byte
};

// The position in this table is also the position in the jumper block's mem and the index
// SimNodeJumperName takes. SimNodeLoadCfgJumpers repeats the size as the literals 10 and 9, so a
// new row must change those too. Byte 130 holds two of these bits and is also the byte
// PrepareCfgBlock passes on to name the configuration paragraph.
constexpr SIM_BIT_ITEM K_JUMPERS[10] = {{"JMPR_ControllerIsExternal", 0, 3},
                                        {"JMPR_CM_WristMotorEnabled", 130, 5},
                                        {"JMPR_CM_TactraActive", 130, 4},
                                        {"JMPR_HC_Bit_EMGA_Present", 96, 6},
                                        {"JMPR_HC_Bit_EMGB_Present", 96, 5},
                                        {"JMPR_HC_Bit_CtrlForceSensorPresent", 96, 4},
                                        {"JMPR_HC_Bit_TC_ForceSensorPresent", 96, 3},
                                        {"JMPR_HC_Bit_HandPosSensorPresent", 96, 2},
                                        {"JMPR_HC_Bit_WristMotorPresent", 96, 1},
                                        {"JMPR_HC_Bit_SensorsSwapped", 96, 0}};

// Rows with bit -1 keep the byte's own value, the others are stored as 255 or 0. The row count is
// repeated as 22 and 21 in SimNodeRememberAuxEEPROM. PowerLevelQ0 and PwrLvlQ0 are separate
// settings, in bytes 148 and 120.
constexpr SIM_BIT_ITEM K_AUX_ITEMS[22] = {{"PowerLevelQ0", 148, 0},
                                          {"PowerLevelQ1", 148, 1},
                                          {"BeepOnLowBatt", 148, 2},
                                          {"MotorBuzzOnLowBatt", 148, 3},
                                          {"BeepOnMotorSwitch", 148, 4},
                                          {"MotorBuzzOnMotorSwitch", 148, 5},
                                          {"BeepOnAutoCalEnd", 148, 6},
                                          {"MotorBuzzOnAutoCalEnd", 148, 7},
                                          {"BeepOnSnglSiteSleep", 176, 5},
                                          {"MotorBuzzOnSnglSiteSleep", 176, 6},
                                          {"BeepOnTactraAutoZero", 188, 0},
                                          {"Bit_MotorBuzzTactraOnOff", 188, 1},
                                          {"AutoSwBackDelayDuration", 415, -1},
                                          {"SequentialOrSimultaneous", 184, 1},
                                          {"WristControlScheme", 1, 5},
                                          {"TermDevEnableDriver", 4, 1},
                                          {"TermDevDriverValue", 0, 1},
                                          {"GLBL_UI_LockCfgFlags", 181, -1},
                                          {"BlockThresh2MidPointCtrl", 368, -1},
                                          {"AlternateDirSSWristCtrl", 363, -1},
                                          {"CtrlInputSignalsAreSeparate", 184, 2},
                                          {"PwrLvlQ0", 120, 7}};

// Gathers the names of a table into the plain pointer array that ConstructMemBlock takes.
template <size_t N> const char* const* ItemNames(const SIM_BIT_ITEM (&items)[N]) {
    // Static, so the returned pointer stays valid after the call. There is one such array for each
    // table size N, not for each table: the jumpers (10) and the auxiliary items (22) get their
    // own, but another table of 10 or 22 rows would overwrite the names of the first.
    static const char* names[N];
    for (size_t i = 0; i < N; ++i)
        names[i] = items[i].name;
    return names;
}

// Looks up in both directions, steered by the value of *index on entry. With 3 and the jumper
// table it returns "JMPR_HC_Bit_EMGA_Present" and leaves *index alone; with -1 and that name in
// any letter case it sets *index to 3 and returns the table's own spelling. An index past the end
// gives null, and an unknown or null name also sets *index to K_NO_VALUE.
template <size_t N>
const char* ItemNameOrIndex(const SIM_BIT_ITEM (&items)[N], int* index, const char* name) {
    if (!index) return nullptr;
    if (*index >= 0) return *index < int(N) ? items[*index].name : nullptr;
    for (size_t i = 0; i < N; ++i) {
        if (name && strcasecmp(name, items[i].name) == 0) {
            *index = int(i);
            return items[i].name;
        }
    }
    *index = K_NO_VALUE;
    return nullptr;
}

// Works on the map the caller passes in, whereas SimSetBit always changes the active one. The
// other seven bits of the byte are kept: bit 5 on turns 0x41 into 0x61.
void SetMapBit(unsigned char* map, int address, int bit, bool on) {
    if (on)
        map[address] = static_cast<unsigned char>(map[address] | (1u << bit));
    else
        map[address] = static_cast<unsigned char>(map[address] & ~(1u << bit));
}

std::string InProgramFolder(const char* name) {
    return ProgramFolder() + "/" + name;
}

// The file pack under its own title, pointed at the given file of the program folder.
TEXT_FILE_PACK* FilePack(TEXT_FILE_PACK*& holder, const char* title, const char* name) {
    if (!holder) ConstructTextFilePack(&holder, title, "", "");
    // Run at every call, not just after construction, because the file name follows the control
    // system and the active controller, and either may have changed since the pack was last used.
    if (holder) InitTextFilePack(holder, "", InProgramFolder(name).c_str(), "");
    return holder;
}

int WriteBlock(MEMBLK* block, TEXT_FILE_PACK* pack) {
    // RememberObjSettings takes its direction from this mode. ReadOrCreate reads, writes and reads
    // again with one block, so the mode has to be set before each transfer.
    block->id->Mode = 'W';
    return RememberObjSettings(block, pack);
}

int ReadBlock(MEMBLK* block, TEXT_FILE_PACK* pack) {
    block->id->Mode = 'R';
    return RememberObjSettings(block, pack);
}

// Opens for reading as the readers of the simulated controller's files do: from the memory folder
// when the file lies in it, from the disk otherwise.
FILE* OpenForReading(const std::string& path, const char* mode) {
    const std::string resolved = ResolveDataFilePath(path);
    return InMemoryFolder(resolved) ? OpenMemoryFileForReading(resolved) : std::fopen(resolved.c_str(), mode);
}

// A file counts as existing when it can be opened for reading. The choice between memory folder
// and disk is the same as in OpenForReading, so both look at the same file.
bool FileExists(const std::string& path) {
    const std::string resolved = ResolveDataFilePath(path);
    if (InMemoryFolder(resolved)) return MemoryFileBytes(resolved) != nullptr;
    FILE* f = std::fopen(resolved.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The EEPROM file pack for the current system and controller; null (after the fatal path) for a system
// that has none.
TEXT_FILE_PACK* EEPROMPack() {
    const char* name = SimEEPROMFileName();
    // An empty name has to be caught before FilePack, which would otherwise be pointed at the
    // program folder itself.
    if (!*name) {
        GLBL_SimNode.fatal = true;
        AppMessageBox("Cannot load simulated EEPROM settings", "Internal Program Error...", MB_OK);
        RequestProgramShutDown(0);
        return nullptr;
    }
    return FilePack(GLBL_SimNode.eepromFile, "simulatedEEPROMstorageFile", name);
}

// The node-configuration list as the installed hook gives it.
int CfgRegCount() {
    // Without the hook the count is 0, which also keeps the loops that call the hook for each
    // entry from running.
    if (!GLBL_SimNodeCfgRegs) return 0;
    // Index -1 with no entry asks the hook for the count. The cap of 48 matches the size of regs,
    // cfgNames and the block, which are indexed up to this count.
    return std::min(GLBL_SimNodeCfgRegs(-1, nullptr), 48);
}

// Makes the configuration block, fills it from the map, and names its paragraph by the map's mode.
MEMBLK* PrepareCfgBlock(const unsigned char* map, int* countOut) {
    SIM_NODE& s = GLBL_SimNode;
    const int count = CfgRegCount();
    std::array<SIM_NODE_CFG_REG, 48> regs{};
    // The block is always constructed with 48 names, so those past the count must be valid empty
    // strings and not leftovers. The array lives in the simulator state, so its pointers outlast
    // this call.
    s.cfgNames.fill("");
    for (int i = 0; i < count; ++i) {
        // Address -1 is set before the hook fills the entry, so an entry the hook leaves alone is
        // skipped further down and touches no map byte.
        regs[size_t(i)] = {"", -1, 0, K_DATA_TYPE_BYTE};
        GLBL_SimNodeCfgRegs(i, &regs[size_t(i)]);
        s.cfgNames[size_t(i)] = regs[size_t(i)].name ? regs[size_t(i)].name : "";
    }
    std::string paragraph;
    // The mode comes from the simulator's own map: asking the host would send a transaction from inside
    // the interpreter that is serving it.
    if (ConfigSetParagraphName(&paragraph, map[130]) != 1) return nullptr;
    // Unlike the jumper and auxiliary blocks, this one is constructed at every call, because its
    // paragraph changes with the mode in the map.
    if (ConstructMemBlock(&s.cfgBlock, 48, s.cfgNames.data(), paragraph.c_str()) != 1) return nullptr;
    ConstructObjIdPack(&s.cfgBlock->id, &GLBL_MemBlkObjCfg, paragraph.c_str());
    MEMBLK* block = s.cfgBlock;
    // Cleared first, so a register skipped for an address outside the map does not keep a value
    // from an earlier call.
    NullifyMemBlockValues(block);
    for (int i = 0; i < count; ++i) {
        const SIM_NODE_CFG_REG& r = regs[size_t(i)];
        if (r.address < 0 || r.address >= K_SIM_MAP_SIZE) continue;
        // A bit register is stored as 255 or 0. With highBit 5 and a map byte of 0x20 the shift
        // gives 1, so 255 is stored. The mask with 7 keeps the shift inside the byte.
        if (r.dataType == K_DATA_TYPE_BYTE)
            block->mem[i] = map[r.address];
        else
            block->mem[i] = (map[r.address] >> (r.highBit & 7)) & 1 ? 255 : 0;
    }
    // Limits the block to the entries really in use: with 20 registers the range is 0 to 19 out of
    // 48.
    block->sridx = 0;
    block->srjdx = count - 1;
    if (countOut) *countOut = count;
    return block;
}

void CopyCfgBlockToMap(const MEMBLK* block, int count, unsigned char* map) {
    for (int i = 0; i < count; ++i) {
        SIM_NODE_CFG_REG r{"", -1, 0, K_DATA_TYPE_BYTE};
        GLBL_SimNodeCfgRegs(i, &r);
        const int v = block->mem[i];
        // A value the file did not supply leaves the map as it was, and an address outside the map
        // is never written.
        if (v == K_NO_VALUE || r.address < 0 || r.address >= K_SIM_MAP_SIZE) continue;
        if (r.dataType == K_DATA_TYPE_BYTE)
            map[r.address] = static_cast<unsigned char>(v & 0xFF);
        else
            SetMapBit(map, r.address, r.highBit & 7, v != 0);
    }
}

// Reads the block from the file; when the file or its paragraph is missing, writes it first.
int ReadOrCreate(MEMBLK* block, TEXT_FILE_PACK* pack) {
    // A failed read leaves the block unset; the file is then made from what the map holds now.
    const std::vector<int> current(block->mem, block->mem + block->size);
    // A missing file is not read at all. K_NO_VALUE here just means "not 1" and leads on to the
    // write below.
    int rc = FileExists(pack->FileName) ? ReadBlock(block, pack) : K_NO_VALUE;
    if (rc == 1) return 1;
    std::copy(current.begin(), current.end(), block->mem);
    // Also reached when the file exists but the read failed, for instance because a control mode
    // has no paragraph in it yet.
    rc = WriteBlock(block, pack);
    if (rc != 1) return rc;
    // Read back after writing, so the caller gets the values by the same route whether or not the
    // file was there before.
    return ReadBlock(block, pack);
}

} // namespace

const char* SimNodeAuxItemName(int* index, const char* name) {
    return ItemNameOrIndex(K_AUX_ITEMS, index, name);
}

const char* SimNodeJumperName(int* index, const char* name) {
    return ItemNameOrIndex(K_JUMPERS, index, name);
}

const char* SimJumperFileName() {
    // The elbow is tested first and wins whatever the control system. The other controller of the
    // K_CTRL_SYSTEM_OSTREL_ARM_3 system falls through to the general name, which it shares with
    // the remaining systems.
    if (GLBL_ActiveController == K_ELBOW_CONTROLLER) return "$$ELBOW_CFGJMP.SIM";
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return "$$VANTOR_ARM_CFGJMP.SIM";
    return "$$CFGJMP.SIM";
}

// Auxiliary items and configuration blocks share this one file under different paragraph names.
// The empty name for an unlisted system must be checked by callers: EEPROMPack stops the program
// on it, SimNodeCfgBlockValues just returns -2.
const char* SimEEPROMFileName() {
    switch (GLBL_ControlSystem) {
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
            return GLBL_ActiveController == K_ELBOW_CONTROLLER ? "$$ELBOW_EEPROM.SIM" : "$$K9HW_EEPROM.SIM";
        case K_CTRL_SYSTEM_CORLAN_2:
            return "$$EEPROM.SIM";
        case K_CTRL_SYSTEM_VANTOR_ARM:
            return "$$VANTOR_ARM_EEPROM.SIM";
        default:
            return "";
    }
}

// Unlike the EEPROM name this is never empty, since unlisted systems share the default file.
const char* SimForcedModeFileName() {
    switch (GLBL_ControlSystem) {
        case K_CTRL_SYSTEM_OSTREL_ARM_3:
            return GLBL_ActiveController == K_ELBOW_CONTROLLER ? "$$K9_ELBOW_CTLMOD.SET"
                                                               : "$$K9_HW_CTLMOD.SET";
        case K_CTRL_SYSTEM_VANTOR_ARM:
            return "$$VANTOR_ARM_CTLMOD.SET";
        default:
            return "$$CL2_CTLMOD.SET";
    }
}

// Returns 1 when the jumper bits are in the map, -2 when the map, pack or block is not available,
// and otherwise the storage call's own result. The map is changed only after a successful read.
int SimNodeLoadCfgJumpers(unsigned char* map) {
    SIM_NODE& s = GLBL_SimNode;
    if (!map) return -2;
    TEXT_FILE_PACK* pack = FilePack(s.jumperFile, "SimulatedConfigJumpersFile", SimJumperFileName());
    if (!pack) return -2;
    if (!s.jumperBlock) {
        if (ConstructMemBlock(&s.jumperBlock, 10, ItemNames(K_JUMPERS), "SIMULATED_CFG_JUMPER_SETTINGS") != 1)
            return -2;
        std::fill(s.jumperBlock->mem, s.jumperBlock->mem + 10, 0);
        s.jumperBlock->sridx = 0;
        s.jumperBlock->srjdx = 9;
    }
    MEMBLK* block = s.jumperBlock;
    if (!FileExists(pack->FileName)) {
        // A missing jumper file starts with all ten jumpers off, not with the bits the map holds.
        // The block is kept between calls and may still hold another controller's jumpers, so it
        // is zeroed again here. The read that follows then clears those bits in the map.
        std::fill(block->mem, block->mem + 10, 0);
        const int rc = WriteBlock(block, pack);
        if (rc != 1) return rc;
    }
    const int rc = ReadBlock(block, pack);
    if (rc != 1) return rc;
    for (int i = 0; i < 10; ++i) {
        const int v = block->mem[i];
        if (v == K_NO_VALUE) continue;
        SetMapBit(map, K_JUMPERS[i].address, K_JUMPERS[i].bit, v != 0);
    }
    return 1;
}

// 'W' saves the items from the map and 'R' loads them into it. Any other op only refreshes the
// block from the map and returns 1 without touching a file.
int SimNodeRememberAuxEEPROM(unsigned char* map, int op) {
    SIM_NODE& s = GLBL_SimNode;
    if (!map) return -2;
    if (!s.auxBlock) {
        if (ConstructMemBlock(&s.auxBlock, 22, ItemNames(K_AUX_ITEMS), "SIMULATED_AUX_EEPROM_SETTINGS") != 1)
            return -2;
        s.auxBlock->sridx = 0;
        s.auxBlock->srjdx = 21;
    }
    MEMBLK* block = s.auxBlock;
    auto fill = [&] {
        for (int i = 0; i < 22; ++i) {
            const SIM_BIT_ITEM& item = K_AUX_ITEMS[i];
            block->mem[i] =
                item.bit < 0 ? map[item.address] : ((map[item.address] >> item.bit) & 1 ? 255 : 0);
        }
    };
    // Done before a read as well: ReadOrCreate builds a missing file from what the block holds at
    // that moment, so the block must first mirror the map.
    fill();
    if (op != 'W' && op != 'R') return 1;
    TEXT_FILE_PACK* pack = EEPROMPack();
    if (!pack) return -2;
    if (op == 'W') return WriteBlock(block, pack);
    const int rc = ReadOrCreate(block, pack);
    if (rc != 1) return rc;
    for (int i = 0; i < 22; ++i) {
        const SIM_BIT_ITEM& item = K_AUX_ITEMS[i];
        const int v = block->mem[i];
        if (v == K_NO_VALUE) continue;
        if (item.bit < 0)
            map[item.address] = static_cast<unsigned char>(v & 0xFF);
        else
            SetMapBit(map, item.address, item.bit, (v & 0xFF) != 0);
    }
    return 1;
}

// Handles the registers of one control mode. The paragraph is chosen by byte 130 of the given map,
// so the caller must have the wanted mode there before calling; otherwise another mode's block is
// loaded or overwritten.
int SimNodeRememberCfgBlock(unsigned char* map, int op) {
    if (!map) return -2;
    int count = 0;
    MEMBLK* block = PrepareCfgBlock(map, &count);
    if (!block) return -2;
    if (op != 'W' && op != 'R') return 1;
    TEXT_FILE_PACK* pack = EEPROMPack();
    if (!pack) return -2;
    if (op == 'W') return WriteBlock(block, pack);
    // A block needs at least two values to be read back.
    if (count < 2) return -2;
    const int rc = ReadOrCreate(block, pack);
    if (rc != 1) return rc;
    CopyCfgBlockToMap(block, count, map);
    return 1;
}

// Only reads: it neither creates a missing file nor changes the map, in contrast to
// SimNodeRememberCfgBlock with 'R'.
int SimNodeCfgBlockValues(int* values, int capacity) {
    if (!values) return -2;
    // Fewer than two values are no block to read back, so none is prepared.
    if (CfgRegCount() < 2) return -2;
    int count = 0;
    MEMBLK* block = PrepareCfgBlock(GLBL_SimNode.map.data(), &count);
    if (!block || count < 2) return -2;
    const char* name = SimEEPROMFileName();
    // The name is checked here and not through EEPROMPack, so a system without an EEPROM file
    // gives -2 with no message and no program stop.
    if (!*name) return -2;
    TEXT_FILE_PACK* pack = FilePack(GLBL_SimNode.eepromFile, "simulatedEEPROMstorageFile", name);
    if (!pack || !FileExists(pack->FileName) || ReadBlock(block, pack) != 1) return -2;
    const int n = std::min(count, capacity);
    for (int i = 0; i < n; ++i)
        values[i] = block->mem[i];
    return n;
}

namespace {

void ForcedModeFatal(const std::string& text) {
    GLBL_SimNode.fatal = true;
    FatalShutDown(text.c_str());
}

// Writes a mode name into the file; 1, or 0 after the fatal path.
int WriteForcedMode(const std::string& path, const char* name) {
    // Stands only while the file is being replaced. It is cleared before the outcome is handled,
    // so a failed write does not leave it set for the next call.
    GLBL_SimNode.forcedModeFileOpen = true;
    // Replaced whole: a crash or a full disk in the middle must leave the old mode, never an empty file.
    const ReplaceOutcome outcome = ReplaceFileStaged(ResolveDataFilePath(path), std::string(name) + "\n");
    GLBL_SimNode.forcedModeFileOpen = false;
    switch (outcome) {
        case ReplaceOutcome::Done:
            return 1;
        case ReplaceOutcome::NotCreated:
            AppMessageBox(path.c_str(), "Output File:", MB_OK);
            ForcedModeFatal("RememberSimForcedControlMode: Cannot write to output file (a)");
            return 0;
        case ReplaceOutcome::NotWritten:
            ForcedModeFatal("RememberSimForcedControlMode: Cannot write to output file (b)");
            return 0;
        case ReplaceOutcome::NotPlaced:
            break;
    }
    ForcedModeFatal("RememberSimForcedControlMode: Cannot close the output file");
    return 0;
}

std::string Trim(const std::string& text) {
    return TrimChars(text, " \t\r\n");
}

// The mode of a control-mode name (case ignored), or -32767.
int ControlModeByName(const char* name) {
    // A negative index asks the table for a lookup by name, the same convention as
    // SimNodeJumperName.
    int mode = -1;
    NameTbl_ControlModes(&mode, name);
    return mode;
}

} // namespace

// Both 'R' and 'W' return the mode number. Failures return 0 after the fatal path has set fatal,
// and any op other than these two returns 0 without it. Only 'R' puts the mode into forcedMode;
// after 'W' the state keeps its old value until the next read.
int RememberSimForcedControlMode(int op, const char* name) {
    SIM_NODE& s = GLBL_SimNode;
    // A flag still set is reported and cleared, and the requested operation then goes ahead.
    if (s.forcedModeFileOpen) {
        AppMessageBox("File is already open!", op == 'W' ? "Writing Error..." : "Reading Error...", MB_OK);
        s.forcedModeFileOpen = false;
    }
    const char* fileName = SimForcedModeFileName();
    const std::string path = *fileName ? InProgramFolder(fileName) : std::string();
    if (op == 'W') {
        // The name is checked before the file is touched, so an unknown one cannot replace a good
        // setting.
        if (!name || ControlModeByName(name) == K_NO_VALUE) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "RememberSimForcedControlMode: Control Mode name \"%s\" is not recognized (a)",
                          name ? name : "");
            ForcedModeFatal(text);
            return 0;
        }
        if (path.empty()) {
            GLBL_SimNode.fatal = true;
            AppMessageBox("There is no file name specified!", "Writing Error...", MB_OK);
            RequestProgramShutDown(0);
            return 0;
        }
        return WriteForcedMode(path, name) == 1 ? ControlModeByName(name) : 0;
    }
    if (op != 'R') return 0;

    constexpr char K_AUTO_SELECTED[] = "DUAL EMG RATE mode will be selected automatically!";
    constexpr char K_RESTART[] = "Please re-start the user interface program!";
    int dualEmgRate = 6;
    // The default is taken from the mode table by its number, so the text written to the file is
    // one the later lookup recognizes.
    const char* defaultName = NameTbl_ControlModes(&dualEmgRate, nullptr);
    // A missing file is created with the default mode and then read like any other, so a first run
    // returns that mode through the normal path.
    if (!FileExists(path) && WriteForcedMode(path, defaultName) != 1) return 0;

    FILE* f = OpenForReading(path, "r");
    char line[40] = {};
    // At most 39 characters of the first line are read. A file with no bytes counts as unreadable
    // here, just like one that cannot be opened.
    const bool read = f && std::fgets(line, sizeof line, f) != nullptr;
    if (f) std::fclose(f);
    char text[512];
    if (!read) {
        AppMessageBox(path.c_str(), "Input File:", MB_OK);
        std::snprintf(text, sizeof text,
                      "RememberSimForcedControlMode:\n\nCannot read from the input file!\n\n%s\n\n%s",
                      K_AUTO_SELECTED, K_RESTART);
    } else {
        // Trimming removes the line end that fgets keeps. A line of blanks alone becomes empty, is
        // not recognized, and shows up as !EMPTY_FILE! in the message.
        const std::string found = Trim(line);
        const int mode = ControlModeByName(found.c_str());
        if (mode != K_NO_VALUE) {
            s.forcedMode = mode;
            return mode;
        }
        std::snprintf(text, sizeof text,
                      "RememberSimForcedControlMode:\n\nControl Mode name\n\n\"%s\"\n\nis not recognized "
                      "(a)!\n\n%s\n\n%s",
                      found.empty() ? "!EMPTY_FILE!" : found.c_str(), K_AUTO_SELECTED, K_RESTART);
    }
    // The next start finds a mode it knows.
    s.forcedMode = 0;
    // The file is repaired before the fatal call, which requests the program stop. The message
    // text was composed earlier, so it still quotes the name that was found.
    WriteForcedMode(path, defaultName);
    ForcedModeFatal(text);
    return 0;
}
