// Writes the installed data files that are generated rather than edited: the button-names files and the
// factory default sets (with the program's own settings-storage writers, from tools/node_cfg_lists.txt),
// the capability file "DEVCAPS.STG", the full-settings address tables and the screen objects file
// "OBJECTS.STG" (from tools/screen_objects.txt, with the button and bar-graph box writers).
// Usage: gen_data_files <tools folder> <data folder>
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_RegModel.h"
#include "platform/CSRC_ProfileIni.h"
#include "storage/CSRC_CfgBtnSets.h"
#include "storage/CSRC_MemBlock.h"
#include "tools/NodeCfgListSource.h"
#include "tools/ScreenObjectsSource.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

using namespace nodecfgsrc;

namespace {

// Rebuilds one button-names file from nothing: the old file is removed, then each of the 16
// control modes adds its own paragraph through RememberObjSettings. Returns 1 when all are written
// and -2 at the first write that fails, which leaves the paragraphs written so far in the file.
// The file's listOfMode needs an entry for each mode, naming a list that exists in the source.
int WriteButtonNames(const SOURCE& src, const BUTTON_FILE& file, const std::string& dataDir) {
    const std::string path = dataDir + "/" + file.name;
    std::remove(path.c_str());
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Button names", path.c_str(), "rb+");
    static CFGBTNS_SET* set = nullptr;
    for (int mode = 0; mode < 16; ++mode) {
        const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
        std::string paragraph;
        CfgBtnsSetParagraphName(&paragraph, mode);
        ConstructCfgBtnsSetObj(&set, paragraph.c_str(), 0, 0, 0, -1);
        // The same set object serves every mode and every file, so it is cleared before filling; a
        // shorter list would otherwise show the titles of the mode before it.
        ClearCfgBtnsSet(set);
        ConstructObjIdPack(&set->id, nullptr, paragraph.c_str());
        // Entry i of the list describes button i. The list must not be longer than the set's
        // arrays, as the loop goes by the list's size alone.
        for (size_t i = 0; i < list.size(); ++i) {
            std::snprintf(set->FullTitles[i], size_t(set->FullTitleMaxLen), "%s", list[i].full.c_str());
            std::snprintf(set->ShortTitles[i], size_t(set->ShortTitleMaxLen), "%s",
                          list[i].shortName.c_str());
            // -32767 marks a value without a default and becomes empty text. Other values are cut
            // to their low byte, so -1 is written as "255" and 300 as "44"; three digits and the
            // terminator just fit the 4 bytes.
            std::snprintf(
                set->DefaultSettings[i], 4, "%s",
                list[i].defaultValue == -32767 ? "" : std::to_string(list[i].defaultValue & 0xFF).c_str());
            std::snprintf(set->Targets[i], 32, "%s", list[i].target.c_str());
        }
        for (int n = 0; n < set->NmbrOfDspLocArys; ++n) {
            // Every button gets 130 first and the list's own locations are then laid over the
            // front, so buttons past the end of the list keep 130.
            std::memset(set->DispLocArrays[n], 130, size_t(set->NumberOfButtons));
            const auto locations = DisplayLocations(list, n);
            std::memcpy(set->DispLocArrays[n], locations.data(), locations.size());
        }
        // Set on each pass, after ConstructObjIdPack has been given the id; the mode makes
        // RememberObjSettings write the paragraph.
        set->id->Mode = 'W';
        if (RememberObjSettings(set, &pack) != 1) return -2;
    }
    return 1;
}

// Works like WriteButtonNames, but stores the default values themselves, one memory block of 48
// per mode, under the paragraph names of the configuration sets.
int WriteFactorySets(const SOURCE& src, const BUTTON_FILE& file, const std::string& dataDir) {
    const std::string path = dataDir + "/" + file.factory;
    std::remove(path.c_str());
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Factory default settings", path.c_str(), "rb+");
    for (int mode = 0; mode < 16; ++mode) {
        if (mode == 10) continue; // kept in the paragraph of mode 6
        const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
        // Static like the block, which is built from pointers into these strings, so that names
        // and table last as long as the block does.
        static std::vector<std::string> names;
        static std::vector<const char*> nameTable;
        // Resets all 48 names, so entries past the end of a shorter list are empty and not left
        // from the mode before. A list may hold at most 48 entries.
        names.assign(48, "");
        for (size_t i = 0; i < list.size(); ++i)
            names[i] = list[i].full;
        // The pointers are collected only once all names are in place, because assigning a string
        // can move its text and leave an earlier pointer dangling.
        nameTable.clear();
        for (const auto& n : names)
            nameTable.push_back(n.c_str());
        std::string paragraph;
        ConfigSetParagraphName(&paragraph, mode);
        static MEMBLK* block = nullptr;
        ConstructMemBlock(&block, 48, nameTable.data(), paragraph.c_str());
        ConstructObjIdPack(&block->id, nullptr, paragraph.c_str());
        // Entries that the list does not reach keep the null value set here.
        NullifyMemBlockValues(block);
        // Values go in unmasked, unlike in the button-names file: -1 stays -1 here, where that
        // file has "255".
        for (size_t i = 0; i < list.size(); ++i)
            block->mem[i] = list[i].defaultValue;
        block->id->Mode = 'W';
        if (RememberObjSettings(block, &pack) != 1) return -2;
    }
    return 1;
}

int WriteDevCaps(const std::string& dataDir) {
    const std::string path = dataDir + "/" + K_DEVCAPS_FILE;
    // Binary mode keeps the explicit CR LF line ends as they are on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -2;
    for (const auto& c : CapabilityRecords()) {
        std::fprintf(f, "\r\n%s~VX_DIVA_DEV_CAPS\r\n", c.id);
        // Writes a line for all 32 mode numbers, not just the supported ones: a record with modes
        // 2 and 6 gets TRUE at _02 and _06 and FALSE at the other 30.
        for (int m = 0; m < 32; ++m) {
            bool on = false;
            for (int s : c.modes)
                on = on || s == m;
            std::fprintf(f, "SupportsCtrlType_%.2d=%s;\r\n", m, on ? "TRUE" : "FALSE");
        }
        std::fprintf(f, "SupportsAsymmetricalPwrSave=%s;\r\n", c.asymPwrSave ? "TRUE" : "FALSE");
        std::fprintf(f, "UsesMBL_Algorithm=%s;\r\n", c.mbl ? "TRUE" : "FALSE");
        std::fprintf(f, "SupportsVariableFreqMotorBuzz=%s;\r\n", c.varBuzz ? "TRUE" : "FALSE");
        // Numbers are padded with zeros to ten digits, enough for any 32-bit value: 3 becomes
        // 0000000003.
        std::fprintf(f, "SingleSiteControlModeType=%.10u;\r\n", c.sscmt);
        std::fprintf(f, "TactraControlType=%.10u;\r\n", c.tactra);
        std::fprintf(f, "ClasmoControlType=%.10u;\r\n", c.clasmo);
        std::fprintf(f, "TD_InterfaceHardwareType=%.10u;\r\n", c.tdif);
        std::fprintf(f, "CommunicationSystemType=%.10u;\r\n", c.commSys);
        std::fprintf(f, "SupportsHandSwAutoCal=%s;\r\n", c.handSwAutoCal ? "TRUE" : "FALSE");
        std::fprintf(f, "FastWristSwitchingType=%.10u;\r\n", c.fastWrist);
        std::fprintf(f, "ConfigBlockDefinitionFileID=\"%s\";\r\n", c.buttonNames);
        std::fprintf(f, "FFS_AddressesFileID=\"%s\";\r\n", c.addresses);
    }
    return std::fclose(f) == 0 ? 1 : -2;
}

// Internal EEPROM cells 257..432 are all settings; the external EEPROM holds the extended settings in
// 1024..1279. Every cell the store reads back the recall may write.
int WriteAddressTable(const std::string& path) {
    // WritePrivateProfileString changes single keys and keeps the rest, so keys of an older,
    // longer table would survive without this.
    std::remove(path.c_str());
    struct SECTION {
        const char* section;
        const char* prefix;
        int first, last;
    };
    const SECTION sections[] = {{"INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES", "IEEWEA_", 257, 432},
                                {"EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES", "XEEWEA_", 1024, 1279},
                                {"INTERNAL_EEPROM_READ_BACK_ADDRESSES", "IEERBA_", 257, 432},
                                {"EXTERNAL_EEPROM_READ_BACK_ADDRESSES", "XEERBA_", 1024, 1279}};
    for (const auto& s : sections) {
        const std::string limitKey = std::string(s.prefix) + "KEY_SEARCH_LIMIT";
        // Both ends count: 432 - 257 + 1 gives 176 internal cells, 1279 - 1024 + 1 gives 256
        // external ones.
        const std::string limit = std::to_string(s.last - s.first + 1);
        if (!WritePrivateProfileString(s.section, limitKey.c_str(), limit.c_str(), path.c_str())) return -2;
        for (int a = s.first; a <= s.last; ++a) {
            char key[32], value[16];
            // Keys count from 0 within the section while the value holds the real address: cell
            // 257 becomes IEEWEA_00000000=0x0101 and cell 432 IEEWEA_00000175=0x01B0. The last key
            // number is thus one below the search limit.
            std::snprintf(key, sizeof key, "%s%.8d", s.prefix, a - s.first);
            std::snprintf(value, sizeof value, "0x%.4X", a);
            if (!WritePrivateProfileString(s.section, key, value, path.c_str())) return -2;
        }
    }
    return 1;
}

// Each paragraph is a record built with its type's defaults, given the source's keys and written by the
// record's own writer, so the screens read back exactly what the source says.
int WriteScreenObjects(const std::string& toolsDir, const std::string& dataDir) {
    const screenobjsrc::SOURCE src = screenobjsrc::LoadSource(toolsDir + "/screen_objects.txt");
    // Checked before the output is opened, so a source that cannot be read leaves the existing
    // objects file untouched.
    if (!src.error.empty()) {
        std::fprintf(stderr, "screen_objects.txt: %s\n", src.error.c_str());
        return -2;
    }
    const std::string path = dataDir + "/" + K_SCREEN_OBJECTS_FILE;
    FILE* empty = std::fopen(path.c_str(), "wb");
    if (!empty || std::fclose(empty) != 0) return -2;
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Screen objects", path.c_str(), "rb+");
    for (const auto& p : src.paragraphs) {
        std::string bad;
        void* record = nullptr;
        // Any type other than BUTTON is built as a bar-graph box. Each record starts from a null
        // pointer, so no key carries over from the paragraph before.
        if (p.type == "BUTTON") {
            BUTTON* b = nullptr;
            if (ConstructButton(&b, p.name.c_str()) != 1) return -2;
            bad = screenobjsrc::ApplyKeys(p, b);
            b->id->Mode = 'W';
            record = b;
        } else {
            BAR_GRAPH_BOX* box = nullptr;
            if (ConstructBarGraphBox(&box, p.name.c_str()) != 1) return -2;
            bad = screenobjsrc::ApplyKeys(p, box);
            box->id->Mode = 'W';
            record = box;
        }
        // ApplyKeys returns the key it could not apply, or empty text. The check comes before the
        // write, so a paragraph with a bad key never reaches the file, though earlier ones are
        // already there.
        if (!bad.empty()) {
            std::fprintf(stderr, "screen_objects.txt line %d: bad key %s\n", p.line, bad.c_str());
            return -2;
        }
        if (RememberObjSettings(record, &pack) != 1) return -2;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before the argument count is tested, since Qt takes argc by reference and may remove
    // options it recognises.
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_data_files <tools folder> <data folder>\n");
        return 2;
    }
    const std::string toolsDir = argv[1], dataDir = argv[2];
    const SOURCE src = LoadSource(toolsDir + "/node_cfg_lists.txt");
    // A source without any files counts as a failure, so nothing is generated from it.
    if (src.files.empty()) return 1;
    for (const auto& file : src.files) {
        if (WriteButtonNames(src, file, dataDir) != 1) return 1;
        // A factory name of "-" means that this controller file has no factory default set.
        if (file.factory != "-" && WriteFactorySets(src, file, dataDir) != 1) return 1;
    }
    if (WriteDevCaps(dataDir) != 1) return 1;
    if (WriteScreenObjects(toolsDir, dataDir) != 1) return 1;
    // The four tables differ only in file name; their contents are the same.
    for (const char* table : {"CL2EEADR.INI", "K9HWEEAD.INI", "K9LBEEAD.INI", "VANAREEA.INI"})
        if (WriteAddressTable(dataDir + "/" + table) != 1) return 1;
    return 0;
}
