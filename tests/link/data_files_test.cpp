// Every generated data file, read with the program's own readers, holds what its readable source says.
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_ProfileIni.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramWiring.h"
#include "link/LinkModelTestSupport.h"
#include "tools/NodeCfgListSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

using namespace nodecfgsrc;

namespace {
// Loads the readable source that the tests compare against; it lies in the tools folder beside the
// data folder, so the path first climbs out of KELVANE_DATA_DIR.
SOURCE Source() {
    return LoadSource(std::string(KELVANE_DATA_DIR) + "/../tools/node_cfg_lists.txt");
}
} // namespace

// Checks each button names file in three steps per mode: a reload call makes that mode's list
// current, calls by index read the names back, and the display-location arrays are compared with
// those worked out from the source list. The order matters, because the names, GLBL_NodeCfgCount
// and the arrays are shared state that describes the list loaded last.
TEST(DataFiles, ButtonNamesFilesHoldEveryModesListAndDisplayLocations) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const SOURCE src = Source();
    // Without this count a source that loaded with no files would skip the loop below and let the
    // test pass with nothing compared.
    ASSERT_EQ(src.files.size(), 4u);
    for (const auto& file : src.files) {
        // The reload takes its file from this field of the hand record, so the name has to be in
        // place before the first reload of each file.
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = file.name;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        for (int mode = 0; mode < 16; ++mode) {
            // One function serves for reloading and for lookup, told apart by the number passed
            // in: a reload code is the base less the mode, so mode 3 goes in as
            // K_NAMETBL_RELOAD_MODE_BASE - 3. It is passed by pointer, hence the local variable.
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr) << file.name << " mode " << mode;
            // The source says for each mode which named list it uses, so several modes may share
            // one. The use of at() makes a list name that the source does not define throw instead
            // of comparing against an empty list.
            const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
            // The sizes must agree before the entries are compared, since the loop below runs over
            // the source list and would not notice surplus entries in the loaded one.
            ASSERT_EQ(GLBL_NodeCfgCount, int(list.size())) << file.name << " mode " << mode;
            for (size_t i = 0; i < list.size(); ++i) {
                int index = int(i);
                EXPECT_EQ(NameTbl_NodeCfgRegs(&index, nullptr), list[i].full);
            }
            for (int n = 0; n < K_DSPLOC_COUNT; ++n) {
                // The expected arrays are computed from the source list for each display-location
                // number, and the reader's array comes back as a bare pointer. The length of the
                // expected array therefore sets how far the comparison goes.
                const auto expected = DisplayLocations(list, n);
                const unsigned char* got = NodeCfgDspLocArray(n);
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(got[i], expected[i]) << file.name << " mode " << mode << " array " << n;
            }
        }
    }
    // The readers can report trouble in a message box, which the recorder catches; an empty
    // recorder shows that none of the reloads above complained.
    EXPECT_TRUE(boxes.boxes.empty());
}

// Reads the factory paragraph of each mode into a memory block and compares it, entry by entry,
// with the defaults in the source. Position i in the block belongs to entry i of the mode's list,
// so a factory file in another order fails here.
TEST(DataFiles, FactoryDefaultSetsHoldTheDefaultsOfEveryMode) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const SOURCE src = Source();
    for (const auto& file : src.files) {
        // A hand/wrist controller without a factory file of its own recalls from the Corlan 2 one.
        const std::string factory = file.factory == "-" ? "CFGSET00.INF" : file.factory;
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = file.name;
        for (int mode = 0; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            // The reload has to precede the block's construction: the range set below comes from
            // GLBL_NodeCfgCount, which would otherwise still hold the size of the previous mode's
            // list.
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr);
            MEMBLK* set = nullptr;
            ConstructMemBlock(&set, K_NODE_CFG_MAX, StoreRecallBtnNamesAndTags->FullTitles, "");
            std::string paragraph;
            // The paragraph name is derived from the mode and becomes the block's identifier, by
            // which the reader finds the right paragraph in a file that holds one for each mode.
            ConfigSetParagraphName(&paragraph, mode);
            ConstructObjIdPack(&set->id, nullptr, paragraph.c_str());
            // Both ends of the range are inclusive, so a list of 20 entries gives 0 to 19. The
            // block itself has room for K_NODE_CFG_MAX values, and the range limits the transfer
            // to those the mode has.
            set->sridx = 0;
            set->srjdx = GLBL_NodeCfgCount - 1;
            TEXT_FILE_PACK pack;
            InitTextFilePack(&pack, "factory", factory.c_str(), "rb");
            // A result of 1 means the paragraph was found and read. The assertion is fatal because
            // comparing values after a failed read would only report every default as wrong.
            ASSERT_EQ(RememberObjSettings(set, &pack), 1) << factory << " " << paragraph;
            const auto& list = src.lists.at(file.listOfMode[size_t(mode)]);
            for (size_t i = 0; i < list.size(); ++i)
                EXPECT_EQ(set->mem[i], list[i].defaultValue) << factory << " " << list[i].full;
        }
    }
}

// Reads the record of each known firmware through the program's reader, compares it field by field
// with the expected table, and then follows the two file names it holds to make sure those files
// exist.
TEST(DataFiles, TheCapabilityFileHasARecordForEveryFirmware) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    for (const auto& c : CapabilityRecords()) {
        VX_DIVA_DEV_CAPS caps;
        // Initialising sets the defaults and the identifier under which the reader looks for the
        // record, so it must come before the read. A fresh structure for each firmware keeps
        // values of the previous one from hiding a missing key.
        Init_VX_DIVA_DEV_CAPS(&caps, c.id);
        TEXT_FILE_PACK pack;
        InitTextFilePack(&pack, "caps", K_DEVCAPS_FILE, "rb");
        ASSERT_EQ(RememberObjSettings(&caps, &pack), 1) << c.id;
        EXPECT_EQ(caps.SingleSiteControlModeType, c.sscmt) << c.id;
        EXPECT_EQ(caps.CommunicationSystemType, c.commSys) << c.id;
        EXPECT_EQ(caps.TD_InterfaceHardwareType, c.tdif) << c.id;
        // This name stays as written in the record, while the address file name below is turned
        // into a full path in the program folder by the reader. The two expectations differ for
        // that reason.
        EXPECT_EQ(caps.ConfigBlockDefinitionFileID, c.buttonNames);
        EXPECT_EQ(caps.FFS_AddressesFileID, folder.Path(c.addresses));
        EXPECT_EQ(caps.TactraControlType, c.tactra) << c.id;
        EXPECT_EQ(caps.ClasmoControlType, c.clasmo) << c.id;
        EXPECT_EQ(caps.FastWristSwitchingType, c.fastWrist) << c.id;
        EXPECT_EQ(caps.SupportsHandSwAutoCal, c.handSwAutoCal ? 1u : 0u) << c.id;
        EXPECT_EQ(caps.SupportsAsymmetricalPwrSave, c.asymPwrSave ? 1 : 0) << c.id;
        EXPECT_EQ(caps.UsesMBL_Algorithm, c.mbl ? 1 : 0) << c.id;
        EXPECT_EQ(caps.SupportsVariableFreqMotorBuzz, c.varBuzz ? 1 : 0) << c.id;
        // The indexer returns the address of the one-byte flag for mode m. Both directions are
        // checked: with modes 6 and 8 listed, flag 6 must be 1 and flag 7 must be 0, so a mode
        // enabled by mistake fails as well.
        for (int m = 0; m < 32; ++m) {
            const bool supported = std::find(c.modes.begin(), c.modes.end(), m) != c.modes.end();
            EXPECT_EQ(*static_cast<unsigned char*>(VX_DIVA_DEV_CAPS_SEidxr(&caps, m)), supported ? 1 : 0)
                << c.id << " " << m;
        }
        // Every file the record names is shipped.
        EXPECT_TRUE(std::filesystem::exists(folder.Path(c.buttonNames))) << c.buttonNames;
        EXPECT_TRUE(std::filesystem::exists(folder.Path(c.addresses))) << c.addresses;
        const std::string path = folder.Path(c.addresses);
        char limit[16];
        // The default \"0\" is what comes back when the section or key is absent, so a missing
        // limit shows up as a mismatch with 176 and cannot pass unnoticed.
        GetPrivateProfileString("INTERNAL_EEPROM_READ_BACK_ADDRESSES", "IEERBA_KEY_SEARCH_LIMIT", "0", limit,
                                sizeof limit, path.c_str());
        EXPECT_STREQ(limit, "176");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The reader takes at most one line per key and leaves an absent key at its default, so a record that
// lost or doubled a key would still read: each record must carry every key once.
TEST(DataFiles, EveryCapabilityRecordCarriesEachOfItsKeysOnce) {
    // The file is read as plain text here, not with the program's reader, whose result would be
    // the same for a lost key as for a key holding its default.
    std::ifstream in(std::string(KELVANE_DATA_DIR) + "/" + K_DEVCAPS_FILE, std::ios::binary);
    std::map<std::string, std::map<std::string, int>> keysOf;
    std::string line, record;
    while (std::getline(in, line)) {
        // Binary mode leaves the carriage return of each line ending in place; it has to go, or a
        // blank line would not be seen as empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // A line with a tilde opens a record, and the text before the tilde is its identifier. If
        // the same identifier appears twice, both records are counted together, and their shared
        // keys reach 2 and fail below.
        const size_t tilde = line.find('~');
        if (tilde != std::string::npos) {
            record = line.substr(0, tilde);
            // Naming the entry creates it, so a record without a single key is still counted and
            // then fails the key count.
            keysOf[record];
            continue;
        }
        // The key is the text before the equals sign. A line without one is counted whole, as an
        // extra key that upsets the totals, and a line ahead of the first header falls under an
        // empty identifier and adds a record too many.
        ++keysOf[record][line.substr(0, line.find('='))];
    }
    ASSERT_EQ(keysOf.size(), CapabilityRecords().size());
    for (const auto& [id, keys] : keysOf) {
        // The exact total, together with the search for each known key below, also rules out
        // unknown or misspelt keys. The comparison here respects case, although the reader does
        // not.
        EXPECT_EQ(keys.size(), size_t(K_DEVCAPS_KEY_COUNT)) << id;
        for (int k = 0; k < K_DEVCAPS_KEY_COUNT; ++k) {
            const auto found = keys.find(DevCapsKeyName(k));
            ASSERT_NE(found, keys.end()) << id << " lacks " << DevCapsKeyName(k);
            EXPECT_EQ(found->second, 1) << id << " " << DevCapsKeyName(k);
        }
    }
}

namespace {

// Each product's file has a bit of its own, so a table row can name several with one value: HANDS
// is 1 + 2 + 4 = 7 and leaves out the elbow's 8.
enum : unsigned { CL2 = 1, K9HW = 2, VAN = 4, ELBOW = 8, HANDS = CL2 | K9HW | VAN };

// Expects a single bit. A combination such as HANDS matches no case and would come back as the
// elbow's file, which is why the callers loop over the separate bits.
const char* FileOf(unsigned file) {
    switch (file) {
        case CL2:
            return "CL2BTNS.STG";
        case K9HW:
            return "K9HWBTNS.STG";
        case VAN:
            return "VANARMBT.STG";
        default:
            return "K9LBWBTN.STG";
    }
}

} // namespace

// The screens look their settings up by name (an unknown name ends the program) and then edit the
// register they know; the list of every mode that reaches a screen must name that very register.
TEST(DataFiles, EveryNameAScreenLooksUpIsListedAtTheRegisterTheScreenEdits) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const std::vector<int> dual = {6, 10, 12, 15}, single = {7, 8, 9, 13},
                           all = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Each row ties a name to the files and modes whose lists must contain it. A negative address
    // or bit switches that comparison off, so a row ending in -1, -2 asks only that the name be
    // listed, while 121, 1 asks for register 121 with bit 1.
    const struct {
        unsigned files;
        std::vector<int> modes;
        const char* name;
        int address, bit; // bit -1: the whole register
    } cases[] = {
        // dual-site EMG, switch window and relax timer screens
        {HANDS | ELBOW, dual, "EMG_GAIN_A", 606, -1},
        {HANDS | ELBOW, dual, "EMG_GAIN_B", 607, -1},
        {HANDS | ELBOW, dual, "THRESH_EMG_A", 608, -1},
        {HANDS | ELBOW, dual, "THRESH_EMG_B", 609, -1},
        {HANDS | ELBOW, {6, 10, 14}, "SwitchWindowDuration", 116, -1},
        {HANDS | ELBOW, {6, 10, 14}, "TargetRate_A", 610, -1},
        {HANDS | ELBOW, {6, 10, 14}, "TargetRate_B", 611, -1},
        {HANDS | ELBOW, {6, 10, 14}, "RelaxTimer", 117, -1},
        {ELBOW, {6, 10, 14}, "Freeswing_Level", 125, -1},
        {ELBOW, {6, 10, 14}, "LockTime", 123, -1},
        {VAN, {6, 10, 14}, "VantorArmLockTime", 105, -1},
        // dual-site force screens
        {HANDS | ELBOW, {14}, "FORCE_GAIN_A", 606, -1},
        {HANDS | ELBOW, {14}, "FORCE_GAIN_B", 607, -1},
        {HANDS | ELBOW, {14}, "THRESH_FORCE_A", 608, -1},
        {HANDS | ELBOW, {14}, "THRESH_FORCE_B", 609, -1},
        // single-site hand screen: EMG gain, or force gain in the force modes
        {HANDS, {8, 13}, "EMG_GAIN", 606, -1},
        {HANDS, {7, 9}, "FORCE_GAIN", 606, -1},
        {HANDS, single, "OUTPUT_GAIN", 607, -1},
        {HANDS, single, "HomeThreshold", 608, -1},
        {HANDS, single, "MidPoint", 609, -1},
        {HANDS, single, "BelowThreshMotorSpeed", 611, -1},
        {HANDS, single, "TargetRate", 610, -1},
        {HANDS, single, "RelaxDelayDuration", 117, -1},
        {HANDS, single, "HandSleepTimer", 125, -1},
        {HANDS, single, "WristSleepTimer", 123, -1},
        {VAN, single, "VantorArmLockTime", 105, -1},
        // elbow: force servo (7), single-channel rate (8, 9, 13), EMG servo (11), sleep timer, rate switch
        {ELBOW, {7}, "FORCE_GAIN", 606, -1},
        {ELBOW, {7, 11}, "OUTPUT_GAIN", 607, -1},
        {ELBOW, {7, 11}, "HomeThreshold", 608, -1},
        {ELBOW, {8, 9, 11, 13}, "EMG_GAIN", 606, -1},
        {ELBOW, {8, 9, 13}, "THRESH_EMG", 608, -1},
        {ELBOW, {11}, "MidPoint", 609, -1},
        {ELBOW, {7, 8, 9, 11, 13}, "SleepTimer", 117, -1},
        {ELBOW, {7, 8, 9, 11, 13}, "Freeswing_Level", 125, -1},
        {ELBOW, {7, 8, 9, 11, 13}, "TargetRate", 610, -1},
        {ELBOW, {7, 8, 9, 11, 13}, "LockTime", 123, -1},
        // user choices and auto-calibration
        {HANDS, all, "HandSwAutoCalEnabled", 121, 0},
        {HANDS | ELBOW, all, "PwrUpAutoCalEnabled", 121, 1},
        {ELBOW, all, "LockBtnAutoCalEnabled", 121, 0},
        {HANDS, all, "ReverseHandPolarity", -1, -2},
        {HANDS, all, "ReverseWristPolarity", -1, -2},
        {HANDS, all, "TactraMode", -1, -2},
        {HANDS, all, "WristControlEnabled", -1, -2},
        {ELBOW, all, "ReverseElbowPolarity", -1, -2},
        // grip force sensor and automatic grasp screens; 1268 is the measured force, not a setting
        {CL2 | K9HW, all, "Grip_InputForceGain", 1264, -1},
        {CL2 | K9HW, all, "Grip_ContactThresh", 1266, -1},
        {CL2 | K9HW, all, "Grip_FeedbackThresh", 1270, -1},
        {CL2 | K9HW, all, "Grip_EventForceThresh1", 1272, -1},
        {CL2 | K9HW, all, "Grip_EventForceThresh2", 1274, -1},
        {HANDS, all, "ClasmoInputGain", 1280, -1},
        {HANDS, all, "ClasmoUserInputMax", 1282, -1},
        {HANDS, all, "ClasmoForceMax", 1284, -1},
    };
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    for (unsigned file : {CL2, K9HW, VAN, ELBOW}) {
        // The elbow's file is loaded through the hand record as well, because the active
        // controller stays the hand/wrist one throughout; only the file name changes the product
        // under test.
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = FileOf(file);
        for (int mode = 6; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr) << FileOf(file) << " mode " << mode;
            for (const auto& c : cases) {
                // A row applies when its mask contains the current file's bit and its mode list
                // contains the current mode; for file VAN (4), HANDS & 4 is non-zero, CL2 | K9HW
                // gives 0.
                if (!(c.files & file) || std::find(c.modes.begin(), c.modes.end(), mode) == c.modes.end())
                    continue;
                // Given a name, the lookup hands the position back through index. Starting from -1
                // lets a name that was not found be caught before index is used as a subscript.
                int index = -1;
                NameTbl_NodeCfgRegs(&index, c.name);
                ASSERT_GE(index, 0) << FileOf(file) << " mode " << mode << " lacks " << c.name;
                const NODE_CFG_REG& r = GLBL_NodeCfgRegs[index];
                if (c.address >= 0) {
                    EXPECT_EQ(r.address, c.address) << FileOf(file) << " " << c.name;
                }
                if (c.bit >= 0) {
                    EXPECT_EQ(r.hiBit, c.bit) << FileOf(file) << " " << c.name;
                }
            }
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A value that a screen lets the user change must have a row on the store screen wherever that screen
// can be reached: a value without one is neither marked as changed nor written back, so the user cannot
// store the change (nor undo it). Each screen's values, per product and control mode, against the display
// locations of every display-location number under which the screen offers them. The user choices screens
// hide an item that has no row, and no menu leads to the grip force sensor screen, so neither is listed.
TEST(DataFiles, EveryValueAScreenLetsTheUserChangeHasARowOnTheStoreScreen) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    constexpr int K_WRIST_BIT = 8; // the wrist is available: the only condition a screen adds
    const std::vector<int> dual = {6, 10, 12, 15}, dualAll = {6, 10, 12, 14, 15}, single = {8, 9, 13},
                           handMenu = {6, 8, 9, 10, 12, 13, 14, 15}, elbowSingle = {7, 8, 9, 11, 13};
    // A row that leaves out requiredBits gets 0 and so applies to every display-location number.
    // The screen text serves only to identify the row in a failure message.
    const struct {
        const char* screen;
        unsigned files;
        std::vector<int> modes;
        std::vector<const char*> names;
        int requiredBits = 0;
    } screens[] = {
        {"600", HANDS, dual, {"EMG_GAIN_A", "EMG_GAIN_B", "THRESH_EMG_A", "THRESH_EMG_B"}},
        {"1000", HANDS, dualAll, {"SwitchWindowDuration", "TargetRate_A", "TargetRate_B"}},
        {"1000 Vantor", VAN, dualAll, {"VantorArmLockTime"}},
        {"1100", HANDS, dualAll, {"RelaxTimer"}},
        {"1014", HANDS, {14}, {"FORCE_GAIN_A", "FORCE_GAIN_B", "THRESH_FORCE_A", "THRESH_FORCE_B"}},
        {"610 EMG", HANDS, {8, 13}, {"EMG_GAIN"}},
        {"610 force", HANDS, {9}, {"FORCE_GAIN"}},
        {"610", HANDS, single, {"OUTPUT_GAIN", "HomeThreshold", "MidPoint", "BelowThreshMotorSpeed"}},
        {"1010", HANDS, single, {"TargetRate"}},
        {"1010 Vantor", VAN, single, {"VantorArmLockTime"}},
        // by firmware, the one or the other
        {"1310", HANDS, single, {"HandSleepTimer", "RelaxDelayDuration"}},
        {"1310 wrist", HANDS, single, {"WristSleepTimer"}, K_WRIST_BIT},
        {"1120", HANDS, handMenu, {"ClasmoInputGain", "ClasmoUserInputMax", "ClasmoForceMax"}},
        {"10600", ELBOW, dual, {"EMG_GAIN_A", "EMG_GAIN_B", "THRESH_EMG_A", "THRESH_EMG_B"}},
        {"11000", ELBOW, dualAll, {"SwitchWindowDuration", "TargetRate_A", "TargetRate_B", "LockTime"}},
        {"11100", ELBOW, dualAll, {"RelaxTimer", "Freeswing_Level"}},
        {"11414", ELBOW, {14}, {"FORCE_GAIN_A", "FORCE_GAIN_B", "THRESH_FORCE_A", "THRESH_FORCE_B"}},
        {"11407", ELBOW, {7}, {"FORCE_GAIN", "OUTPUT_GAIN", "HomeThreshold"}},
        {"10610", ELBOW, {8, 9, 13}, {"EMG_GAIN", "THRESH_EMG"}},
        {"11411", ELBOW, {11}, {"EMG_GAIN", "OUTPUT_GAIN", "HomeThreshold", "MidPoint"}},
        {"11010", ELBOW, elbowSingle, {"TargetRate", "LockTime"}},
        {"11310", ELBOW, elbowSingle, {"SleepTimer", "Freeswing_Level"}},
    };
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    for (unsigned file : {CL2, K9HW, VAN, ELBOW}) {
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = FileOf(file);
        for (int mode = 6; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr) << FileOf(file) << " mode " << mode;
            for (const auto& screen : screens) {
                if (!(screen.files & file) ||
                    std::find(screen.modes.begin(), screen.modes.end(), mode) == screen.modes.end())
                    continue;
                for (const char* name : screen.names) {
                    int index = -1;
                    NameTbl_NodeCfgRegs(&index, name);
                    ASSERT_GE(index, 0) << FileOf(file) << " mode " << mode << " lacks " << name;
                    for (int number = 0; number < K_DSPLOC_COUNT; ++number) {
                        // Skips numbers that lack a bit the screen depends on. With K_WRIST_BIT,
                        // number 7 is passed over (7 & 8 is 0) and 12 is examined (12 & 8 is 8);
                        // with 0 nothing is skipped.
                        if ((number & screen.requiredBits) != screen.requiredBits) continue;
                        // The display-location array is indexed by the position in the register
                        // list, and 130 in it marks a value without a row. The check is not fatal,
                        // so one run reports each missing row.
                        EXPECT_NE(NodeCfgDspLocArray(number)[index], 130)
                            << "screen " << screen.screen << ", " << FileOf(file) << ", mode " << mode << ": "
                            << name << " has no row in display-location array " << number;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The EEPROM frame of the hand/wrist controller carries the grip and grasp settings after the first 18
// values, and that of the combined arm the elbow lock time; the decoder stores them from index 18 on.
TEST(DataFiles, TheEEPROMFrameExpansionLandsOnTheEntriesItCarries) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    // The order is part of the expectation: element 0 must be entry 18 of the list and element 7
    // entry 25.
    const char* const expanded[] = {"Grip_InputForceGain",    "Grip_ContactThresh",     "Grip_FeedbackThresh",
                                    "Grip_EventForceThresh1", "Grip_EventForceThresh2", "ClasmoInputGain",
                                    "ClasmoUserInputMax",     "ClasmoForceMax"};
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    for (unsigned file : {CL2, K9HW, VAN}) {
        GLBL_HandDevCaps.ConfigBlockDefinitionFileID = FileOf(file);
        for (int mode = 6; mode < 16; ++mode) {
            int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
            ASSERT_NE(NameTbl_NodeCfgRegs(&code, nullptr), nullptr);
            // This product's list is checked at entry 18 alone, where it holds the lock time in
            // place of the eight grip and grasp settings.
            if (file == VAN) {
                int index = 18;
                EXPECT_STREQ(NameTbl_NodeCfgRegs(&index, nullptr), "VantorArmLockTime") << mode;
                continue;
            }
            for (int i = 0; i < 8; ++i) {
                int index = 18 + i;
                EXPECT_STREQ(NameTbl_NodeCfgRegs(&index, nullptr), expanded[i])
                    << FileOf(file) << " " << mode;
            }
        }
    }
}
