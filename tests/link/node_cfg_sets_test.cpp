/*
 * Checks how a list of configuration entries is loaded from a button-names file and how sets of
 * values for those entries move between memory, settings files and a scripted controller. Loading
 * fills GLBL_NodeCfgRegs and GLBL_NodeCfgCount, and the value at one index of a set belongs to the
 * list entry at that same index. The list is global and depends on the control system and the
 * mode, so the control system is set before a list is loaded. The write and recall tests use a
 * small list written on the spot, which fixes the address, width and visibility of its entries.
 * The last tests compare the pictures of flag buttons pixel by pixel.
 */
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramWiring.h"
#include "link/LinkModelTestSupport.h"
#include "link/CSRC_ProtocolGuard.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/ScreenTestSupport.h"
#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace {

// The name lookup doubles as the loader: an index of K_NAMETBL_RELOAD_MODE_BASE minus the mode
// asks it to load that mode's list. It answers with the text FILE_LOADED on success; a null
// pointer or another text becomes -2.
int LoadListOfMode(int mode) {
    int code = K_NAMETBL_RELOAD_MODE_BASE - mode;
    const char* r = NameTbl_NodeCfgRegs(&code, nullptr);
    return r && std::string(r) == "FILE_LOADED" ? 1 : -2;
}

// A button-names file of one paragraph (mode 6) with the given targets, named in place of the shipped one.
// Every display-location number gets the same array: one location per entry, "82" hides it.
void WriteButtonNames(const DataFolderScope& folder, const std::vector<std::string>& targets,
                      const std::string& locations = "") {
    // Each entry is closed by a brace, so two titles read Value_0}Value_1} after the opening
    // quote. The closing quote is added when the file is written.
    std::string titles = "\"", list = "\"";
    for (size_t i = 0; i < targets.size(); ++i) {
        titles += "Value_" + std::to_string(i) + "}";
        list += targets[i] + "}";
    }
    std::string arrays = "\"";
    // The first array follows the opening quote directly, and later ones are introduced by a
    // marker with their 1-based number, so the second starts with >p002<. Without locations the
    // whole field is just a pair of quotes.
    for (int a = 0; !locations.empty() && a < K_DSPLOC_COUNT; ++a) {
        char mark[16];
        std::snprintf(mark, sizeof mark, ">p%03d<", a + 1);
        arrays += (a > 0 ? std::string(mark) : std::string()) + locations;
    }
    arrays += locations.empty() ? "\"" : "}#\"";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens it. Binary mode keeps the \r\n pairs as written on every platform.
    std::ofstream(folder.Path("TESTBTNS.STG"), std::ios::binary)
        << "\r\nCFGBTNS_SET_06_DUAL_EMG_RATE~CFGBTNS_SET\r\nFullTitles=" << titles
        << "\";\r\nShortTitles=" << titles << "\";\r\nDefaultSettings=\"\";\r\nTargets=" << list
        << "\";\r\nDispLocArrays=" << arrays << ";\r\n"
        << "NumberOfActiveButtons=00000;\r\n";
    GLBL_HandDevCaps.ConfigBlockDefinitionFileID = "TESTBTNS.STG";
}

// The Corlan 2 hand/wrist controller as the active one, with the program's wiring, a data folder of
// its own and the message boxes recorded.
struct CORLAN2_HAND {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    // The members are built before this body runs, so the two globals are set after the wiring is
    // in place.
    CORLAN2_HAND() {
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    }
};

} // namespace

TEST(NodeCfgSets, TheListOfEveryModeLoadsFromTheShippedFiles) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    const struct {
        int system, controller, mode, count;
        const char* name;
        int index;
    } cases[] = {
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 6, 27, "THRESH_EMG_B", 3},
        {K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 9, 26, "FORCE_GAIN", 0},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, 14, 27, "THRESH_FORCE_A", 2},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 8, 18, "THRESH_EMG", 2},
        {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 7, 18, "HomeThreshold", 2},
        {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 10, 27, "VantorArmLockTime", 18},
    };
    // The list of the last case stays loaded and is the one the name lookup after the loop
    // searches, so the order of the cases matters.
    for (const auto& c : cases) {
        GLBL_ControlSystem = c.system;
        GLBL_ActiveController = c.controller;
        ASSERT_EQ(LoadListOfMode(c.mode), 1) << c.name;
        EXPECT_EQ(GLBL_NodeCfgCount, c.count) << c.name;
        EXPECT_EQ(GetNodeCfgIdxByName(c.name), c.index);
        // Adding K_SHORT_NAME_OFFSET to an entry's index asks the same table for its short title.
        int index = c.index + K_SHORT_NAME_OFFSET;
        EXPECT_NE(NameTbl_NodeCfgRegs(&index, nullptr), nullptr);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // Given a name, the lookup ignores case, returns the spelling from the list and writes the
    // index it found over the -1.
    int lookup = -1;
    EXPECT_STREQ(NameTbl_NodeCfgRegs(&lookup, "pwrupautocalenabled"), "PwrUpAutoCalEnabled");
    EXPECT_EQ(lookup, 13);
    EXPECT_EQ(GLBL_NodeCfgRegs[lookup].dataType, K_NODE_CFG_DATA_BIT);
}

TEST(NodeCfgSets, AListOfSeventeenEntriesDoesNotLoad) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    // A target is a hexadecimal register address, the highest and lowest bit, and a display mode,
    // so this one is a whole byte at 0x25E. Seventeen of them fall one short of the 18 that the
    // next test shows to be enough.
    WriteButtonNames(folder, std::vector<std::string>(17, "25E:7,0,KDM_STD"));
    EXPECT_EQ(LoadListOfMode(6), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // A list cut short is a damaged file: the message names the file and the paragraph.
    EXPECT_EQ(boxes.boxes[0].text, "Unable to re-load the node configuration map index\n\nfrom the paragraph "
                                   "\"CFGBTNS_SET_06_DUAL_EMG_RATE\"\n\nof the file named \"TESTBTNS.STG\"");
    EXPECT_EQ(boxes.boxes[0].caption, "NameTbl_NodeCfgRegs():");
}

TEST(NodeCfgSets, ABitTargetAboveBitSevenEndsTheList) {
    CORLAN2_HAND hand;
    std::vector<std::string> targets(20, "25E:7,0,KDM_STD");
    // Bit 9 does not exist in a byte register. Entry 19 is valid again on purpose: a count of 18
    // shows that the list stops at the bad entry instead of skipping it.
    targets[18] = "79:9,9,KDM_OFF_ON_1";
    targets[19] = "79:3,3,KDM_OFF_ON_1";
    WriteButtonNames(hand.folder, targets);
    ASSERT_EQ(LoadListOfMode(6), 1);
    EXPECT_EQ(GLBL_NodeCfgCount, 18);
}

TEST(NodeCfgSets, AMissingParagraphIsNamedWithItsFile) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    WriteButtonNames(folder, std::vector<std::string>(20, "25E:7,0,KDM_STD"));
    // The file holds a paragraph for mode 6 only, so asking for mode 7 opens the file but finds no
    // matching paragraph.
    EXPECT_EQ(LoadListOfMode(7), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Unable to find a paragraph named\n\n\"CFGBTNS_SET_07_FORCE_SINGLE_CHANNEL_SERVO\"\n\n"
              "within the file named \"TESTBTNS.STG\"");
}

TEST(NodeCfgSets, AnEEPROMFrameOfAnUnknownExpansionKindIsRefusedAndTheProgramGoesOn) {
    CORLAN2_HAND hand;
    ASSERT_EQ(LoadListOfMode(6), 1);
    unsigned char payload[256] = {};
    // The 18 basic values sit at offsets 37 to 54. Behind them come the expansion's length in
    // bytes at 55, its kind at 56, and its data from 57 on.
    for (int i = 0; i < 18; ++i)
        payload[37 + i] = static_cast<unsigned char>(i + 1);
    payload[55] = 16;
    payload[56] = 2;
    // Cleared first, so that the check after the refused frame proves that an unknown kind does
    // not ask the program to exit.
    GLBL_ExitRequested = 0;
    EXPECT_EQ(CopyEEPROM_FastPktDataToCfgBlk(payload, K_EEPROM_COPY_FRAMED, &GLBL_EEPROMNodeCfgSet), 0);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_TRUE(hand.boxes.boxes.empty());
    // With kind 1 the same frame is accepted. The data are two-byte values, high byte first: 0x01
    // and 0x2C give 300 for entry 18. Sixteen bytes make eight values, entries 18 to 25, so entry
    // 26 is the first to stay at the unset value -32767.
    payload[56] = 1;
    payload[57] = 0x01;
    payload[58] = 0x2C;
    ASSERT_EQ(CopyEEPROM_FastPktDataToCfgBlk(payload, K_EEPROM_COPY_FRAMED, &GLBL_EEPROMNodeCfgSet), 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[0], 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[17], 18);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[18], 300);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[26], -32767) << "past the expansion";
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->Flag, 255);
}

TEST(NodeCfgSets, TheLegacyEEPROMPacketFillsTheFirstEighteenValues) {
    CORLAN2_HAND hand;
    ASSERT_EQ(LoadListOfMode(6), 1);
    // The packet ends with the 18th value, 37 + 18 = 55 bytes, so there is no expansion and entry
    // 18 stays unset. Values from 200 to 217 also show that the bytes are read as unsigned.
    unsigned char data[55] = {};
    for (int i = 0; i < 18; ++i)
        data[37 + i] = static_cast<unsigned char>(200 + i);
    ASSERT_EQ(CopyEEPROM_FastPktDataToCfgBlk(data, K_EEPROM_COPY_LEGACY, &GLBL_EEPROMNodeCfgSet), 1);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[17], 217);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[18], -32767);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->ControllerContext, K_HAND_WRIST_CONTROLLER);
}

TEST(NodeCfgSets, AMissingProgramSettingsFileIsCreatedWithItsDefaults) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    // The file has to be absent for reading to take the path that creates it.
    std::remove(folder.Path(K_UIPGM_SETTINGS_FILE).c_str());
    ASSERT_EQ(RememberUIPgmConfigSettings('R'), 1);
    std::ifstream in(folder.Path(K_UIPGM_SETTINGS_FILE), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\r\nUI_PROGRAM_CONFIG_SETTINGS~MEMBLK\r\n"
                    "ReverseAnimatedHandPolarity=00000;;;\r\n"
                    "ReverseAnimatedWristPolarity=00000;;;\r\n"
                    "MotorControllerType=-23001;;\r\n"
                    "ControlSystemType=-33001;;\r\n"
                    "ReverseAnimatedElbowPolarity=00000;;;\r\n"
                    "RS232CommPort=00000;;;\r\n");
    EXPECT_EQ(UIPgmSetting(3), -33001);
    // The setting is zeroed between saving and reading, so the 4 can come only from the file.
    // Index 5 is RS232CommPort, the sixth line of the text above.
    GLBL_UIPgmSettings->mem[5] = 4;
    ASSERT_EQ(RememberUIPgmConfigSettings('W'), 1);
    GLBL_UIPgmSettings->mem[5] = 0;
    ASSERT_EQ(RememberUIPgmConfigSettings('R'), 1);
    EXPECT_EQ(UIPgmSetting(5), 4);
}

TEST(NodeCfgSets, RangesAndTheFlagButtonCaption) {
    GLBL_NodeCfgCount = 20;
    for (int i = 0; i < 20; ++i)
        GLBL_NodeCfgRegs[i] = {121, 0, 0, KDM_NO_YES_1, K_NODE_CFG_DATA_BIT};
    MEMBLK* set = nullptr;
    static const char* const names[48] = {"A"};
    ConstructMemBlock(&set, 48, names, "RANGE_TEST");
    // The block has room for 48 values, but the range follows the list: 20 entries, with 19 as the
    // last index. A single index gives a range of one.
    EXPECT_EQ(SetCfgMemBlkIdxRange(set, K_CFG_RANGE_WHOLE_LIST), 20);
    EXPECT_EQ(set->srjdx, 19);
    EXPECT_EQ(SetCfgMemBlkIdxRange(set, 5), 1);
    EXPECT_EQ(set->sridx, 5);
    const int flags[20] = {0, 255};
    // Without a caption of its own for the set state, the button takes the word from the entry's
    // display mode, here "Yes". A caption that is passed in wins over it.
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 1, "Off", nullptr), "Yes");
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 1, "Off", "On"), "On");
    EXPECT_STREQ(CfgFlagBtnCaption(flags, 0, "Off", "On"), "Off");
}

// Writing a set into the controller, and recalling one from a settings file, against the scripted
// controller: which registers are written, in what order, with what bytes, and when the configuration is
// made permanent.
namespace {

// The byte entries end at 0x311, so they share no register with the word at 0x320 and 0x321 or the
// bit at 0x330.
constexpr int K_ENTRIES = 20;
constexpr int K_BYTE_BASE = 0x300; // entries 0..17: one byte each at 0x300 + index
constexpr int K_WORD_ADDR = 0x320; // entry 18: a word
constexpr int K_BIT_ADDR = 0x330;  // entry 19: bit 3
constexpr int K_HIDDEN = 3;        // shown nowhere: never written

// The bit range decides the data type: 7 to 0 is a byte, 15 to 0 a word and 3 to 3 a single bit.
// Addresses are printed in hexadecimal without a prefix, so entry 17 becomes 311:7,0,KDM_STD.
std::vector<std::string> WritePathTargets() {
    std::vector<std::string> t;
    char text[32];
    for (int i = 0; i < 18; ++i) {
        std::snprintf(text, sizeof text, "%X:7,0,KDM_STD", K_BYTE_BASE + i);
        t.push_back(text);
    }
    t.push_back("320:15,0,KDM_STD");
    t.push_back("330:3,3,KDM_OFF_ON_1");
    return t;
}

// Each entry takes two hexadecimal digits and uses its own index as its location. Only entry 3
// gets the code that hides it, which lets the tests tell hidden entries from shown ones.
std::string WritePathLocations() {
    std::string a;
    char hex[4];
    for (int i = 0; i < K_ENTRIES; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", i == K_HIDDEN ? K_DSPLOC_NONE : i);
        a += hex;
    }
    return a;
}

// A write packet as the controller saw it: command and the six data bytes.
struct Wire {
    int command;
    std::array<int, 6> data;
    bool operator==(const Wire&) const = default;
};

// GoogleTest uses this operator to print a mismatch in readable form. It has to stay in the
// namespace of Wire to be found.
std::ostream& operator<<(std::ostream& os, const Wire& w) {
    os << w.command << " {";
    for (int d : w.data)
        os << ' ' << d;
    return os << " }";
}

// Command 87 carries the address with its high byte first, then the value: entry 17 with 27 is {3,
// 17, 27, 0, 0, 0}.
Wire ByteWrite(int index, int value) {
    const int a = K_BYTE_BASE + index;
    return {87, {a >> 8, a & 0xFF, value, 0, 0, 0}};
}

// Gives each test a freshly loaded list of 20 entries, an unset value block that covers all of
// them, and a controller with known contents. Tests put values into the block or the controller's
// memory, run a transfer, and then compare both the packets and the resulting memory.
class NodeCfgWrite : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        // The file has to exist before the list is loaded, and the list before the range is set,
        // because the range takes its length from the list. A failed ASSERT here keeps the test
        // body from running.
        WriteButtonNames(folder, WritePathTargets(), WritePathLocations());
        ASSERT_EQ(LoadListOfMode(6), 1);
        ASSERT_EQ(GLBL_NodeCfgCount, K_ENTRIES);
        ASSERT_EQ(GLBL_NodeCfgRegs[18].dataType, K_NODE_CFG_DATA_WORD);
        ASSERT_EQ(GLBL_NodeCfgRegs[19].dataType, K_NODE_CFG_DATA_BIT);
        ASSERT_EQ(NullifyNodeCfgSet(&set), 1);
        ASSERT_EQ(SetCfgMemBlkIdxRange(set, K_CFG_RANGE_WHOLE_LIST), K_ENTRIES);
        // What the controller holds before: a register that is not written keeps it.
        for (int a = K_BYTE_BASE; a <= K_BIT_ADDR; ++a)
            ctl.memory[size_t(a)] = 0xAA;
    }
    // The values differ from the controller's 0xAA, so a missed write shows. The word has two
    // different bytes to reveal a swapped order, and 255 stands for a set flag.
    void FillSet() {
        for (int i = 0; i < 18; ++i)
            set->mem[i] = 10 + i;
        set->mem[18] = 0x1234;
        set->mem[19] = 255;
    }
    // The write and bit commands the controller received, in order.
    std::vector<Wire> Writes() const {
        std::vector<Wire> out;
        for (const auto& p : ctl.packets) {
            // Reads and other traffic are dropped. What stays are the bit command 70 and the write
            // commands 87 to 90.
            if (p.command != 70 && (p.command < 87 || p.command > 90)) continue;
            EXPECT_EQ(p.header, FakeController::K_HAND_WRIST);
            out.push_back({p.command, p.data});
        }
        return out;
    }
    // Command 83 serves other purposes too, so the letter alone is not enough: the leading bytes
    // must also match the system operation group.
    size_t StoreCommands() const {
        size_t n = 0;
        for (const auto& p : ctl.Commands(83))
            if (p.data[5] == 'S' &&
                std::equal(K_SYSTEM_OP_GROUP.begin(), K_SYSTEM_OP_GROUP.end(), p.data.begin()))
                ++n;
        return n;
    }

    DataFolderScope folder;
    MEMBLK* set = nullptr;
};

} // namespace

TEST_F(NodeCfgWrite, ASetIsWrittenLastToFirstSkippingHiddenAndUnsetEntries) {
    FillSet();
    set->mem[5] = K_NO_VALUE;
    ASSERT_EQ(ConnectNodeCfgToMemBlk(set, K_CFG_WRITE_TO_CONTROLLER), 1);
    // A flag is changed by an operator and a mask instead of a whole byte, so the register's other
    // bits survive. Bit 3 is set with '|' and 0x08, and cleared with '&' and 0xF7.
    std::vector<Wire> expected{{70, {K_BIT_ADDR >> 8, K_BIT_ADDR & 0xFF, '|', 0x08, 255, 255}},
                               {88, {K_WORD_ADDR >> 8, K_WORD_ADDR & 0xFF, 0x12, 0x34, 0, 0}}};
    for (int i = 17; i >= 0; --i)
        if (i != K_HIDDEN && i != 5) expected.push_back(ByteWrite(i, 10 + i));
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(ctl.memory[K_BYTE_BASE + K_HIDDEN], 0xAA) << "a hidden entry is left as it was";
    EXPECT_EQ(ctl.memory[K_BYTE_BASE + 5], 0xAA) << "an unset value is not a 0";
    EXPECT_EQ(ctl.memory[K_BYTE_BASE + 17], 27);
    EXPECT_EQ(ctl.memory[K_WORD_ADDR] * 256 + ctl.memory[K_WORD_ADDR + 1], 0x1234);
    EXPECT_EQ(ctl.memory[K_BIT_ADDR], 0xAA | 0x08);
    EXPECT_EQ(StoreCommands(), 0u) << "writing alone makes nothing permanent";

    // A clear flag clears its bit.
    ctl.packets.clear();
    // 0xAA already has bit 3 set, so only clearing it changes the memory, to 0xA2. Limiting the
    // range to entry 19 leaves a single packet to expect.
    set->mem[19] = 0;
    ASSERT_EQ(SetCfgMemBlkIdxRange(set, 19), 1);
    ASSERT_EQ(ConnectNodeCfgToMemBlk(set, K_CFG_WRITE_TO_CONTROLLER), 1);
    EXPECT_EQ(Writes(), (std::vector<Wire>{{70, {K_BIT_ADDR >> 8, K_BIT_ADDR & 0xFF, '&', 0xF7, 255, 255}}}));
    EXPECT_EQ(ctl.memory[K_BIT_ADDR], 0xAA & 0xF7);
}

TEST_F(NodeCfgWrite, AWriteTheControllerKeepsRefusingIsRetriedToItsBoundThenTheSetFails) {
    const struct {
        const char* what;
        int index, address, kept;
        size_t attempts; // packets to that register: attempts x 5 tries
    } cases[] = {
        {"byte", 10, K_BYTE_BASE + 10, 5, 8 * 5},
        {"word", 18, K_WORD_ADDR, 0x100, 1 * 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ctl.packets.clear();
        // The register keeps no more than the given value, so what is read back never matches.
        // Entry 10 is written as 20 but holds 5, which costs 8 x 5 = 40 packets; the word 0x1234
        // is held at 0x100 and given up after 5.
        ctl.clampMax = {{c.address, c.kept}};
        FillSet();
        EXPECT_EQ(ConnectNodeCfgToMemBlk(set, K_CFG_WRITE_TO_CONTROLLER), -2);
        size_t toIt = 0;
        std::set<int> others;
        for (const Wire& w : Writes()) {
            const int a = w.data[0] * 256 + w.data[1];
            if (a == c.address)
                ++toIt;
            else
                others.insert(a);
        }
        EXPECT_EQ(toIt, c.attempts);
        // Entries after the failing one (in writing order) are not touched.
        for (int i = 0; i < c.index && i < 18; ++i)
            EXPECT_EQ(others.count(K_BYTE_BASE + i), 0u) << i;
        EXPECT_EQ(StoreCommands(), 0u);
    }
}

TEST_F(NodeCfgWrite, ARecalledSetReachesTheControllerAndIsThenMadePermanentFromEitherFileFormat) {
    // A file without a header holds the paragraph format; one whose serial number is 20050922 or later
    // holds tagged values. Both are written by the program's own store from what the controller holds.
    std::ofstream(folder.Path("TAGGED.SET"), std::ios::binary)
        << "[FILE_VERSION_INFO]\r\nVERSION_SERIAL_NUMBER=20050922\r\n";
    const struct {
        const char* file;
        const char* mark; // how the file names the set
    } cases[] = {
        {"PARAGRAPH.SET", "\r\nCONFIG_SET_06_DUAL_EMG_RATE~MEMBLK\r\n"},
        {"TAGGED.SET", "[CONFIG_SET_06_DUAL_EMG_RATE~MEMBLK]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TEXT_FILE_PACK pack;
        InitTextFilePack(&pack, "settings", c.file, "rb+");
        ConstructObjIdPack(&set->id, nullptr, "CONFIG_SET_06_DUAL_EMG_RATE");
        ASSERT_EQ(SetCfgMemBlkIdxRange(set, K_CFG_RANGE_WHOLE_LIST), K_ENTRIES);
        // Storing reads the controller, so the values are planted in its memory and not in the
        // set. The word is 0x029A with its high byte first, and 0x08 has just bit 3 set, the flag
        // of entry 19.
        for (int i = 0; i < 18; ++i)
            ctl.memory[size_t(K_BYTE_BASE + i)] = uint8_t(40 + i);
        ctl.memory[K_WORD_ADDR] = 0x02;
        ctl.memory[K_WORD_ADDR + 1] = 0x9A;
        ctl.memory[K_BIT_ADDR] = 0x08;
        set->id->Mode = 'W';
        ASSERT_EQ(StoreOrRecallNodeCfgSet(set, &pack), 1);
        std::ifstream in(folder.Path(c.file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.mark), std::string::npos) << text;

        // The controller forgets; the recall brings every shown value back, then stores the configuration.
        for (int a = K_BYTE_BASE; a <= K_BIT_ADDR; ++a)
            ctl.memory[size_t(a)] = 0;
        NullifyMemBlockValues(set);
        ctl.packets.clear();
        set->id->Mode = 'R';
        ASSERT_EQ(StoreOrRecallNodeCfgSet(set, &pack), 1);
        std::vector<Wire> expected{{70, {K_BIT_ADDR >> 8, K_BIT_ADDR & 0xFF, '|', 0x08, 255, 255}},
                                   {88, {K_WORD_ADDR >> 8, K_WORD_ADDR & 0xFF, 0x02, 0x9A, 0, 0}}};
        for (int i = 17; i >= 0; --i)
            if (i != K_HIDDEN) expected.push_back(ByteWrite(i, 40 + i));
        EXPECT_EQ(Writes(), expected);
        EXPECT_EQ(StoreCommands(), 1u);
        ASSERT_FALSE(ctl.packets.empty());
        EXPECT_EQ(ctl.packets.back().command, 83) << "the store comes after the last write";
        EXPECT_EQ(ctl.packets.back().data[5], 'S');
        EXPECT_EQ(ctl.memory[K_BYTE_BASE + K_HIDDEN], 0) << "hidden entries are not recalled";
    }
}

TEST_F(NodeCfgWrite, ARecallTheControllerRefusesFailsWithoutMakingAnythingPermanent) {
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "settings", "PARAGRAPH.SET", "rb+");
    ConstructObjIdPack(&set->id, nullptr, "CONFIG_SET_06_DUAL_EMG_RATE");
    FillSet();
    set->id->Mode = 'W';
    ASSERT_EQ(StoreOrRecallNodeCfgSet(set, &pack), 1);
    // The limit is imposed only after the file has been stored, so the file holds a value for
    // entry 12 that the controller will no longer keep. Entries 19 to 13 go out before it, which
    // leaves the set partly written.
    ctl.clampMax = {{K_BYTE_BASE + 12, 0}};
    ctl.memory[K_BYTE_BASE + 12] = 0;
    ctl.packets.clear();
    set->id->Mode = 'R';
    EXPECT_EQ(StoreOrRecallNodeCfgSet(set, &pack), -2);
    EXPECT_FALSE(Writes().empty());
    EXPECT_EQ(StoreCommands(), 0u) << "a partly written set is not made permanent";
}

TEST_F(NodeCfgWrite, AnUnsetValueInATaggedFileIsNotWritten) {
    std::ofstream(folder.Path("TAGGED.SET"), std::ios::binary)
        << "[FILE_VERSION_INFO]\r\nVERSION_SERIAL_NUMBER=20050922\r\n[CONFIG_SET_06_DUAL_EMG_RATE~MEMBLK]\r\n"
        << "Value_19=255\r\nValue_18=-32767\r\nValue_17=7\r\n";
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "settings", "TAGGED.SET", "rb+");
    ConstructObjIdPack(&set->id, nullptr, "CONFIG_SET_06_DUAL_EMG_RATE");
    // Selecting entry 17 makes a range of one, and moving its end to 19 widens it to the three
    // values in the file. Entry 18 holds the unset mark -32767, so its register keeps 0xAA, yet
    // the recall succeeds and the store command still follows.
    ASSERT_EQ(SetCfgMemBlkIdxRange(set, 17), 1);
    set->srjdx = 19;
    set->id->Mode = 'R';
    ASSERT_EQ(StoreOrRecallNodeCfgSet(set, &pack), 1);
    EXPECT_EQ(Writes(), (std::vector<Wire>{{70, {K_BIT_ADDR >> 8, K_BIT_ADDR & 0xFF, '|', 0x08, 255, 255}},
                                           ByteWrite(17, 7)}));
    EXPECT_EQ(ctl.memory[K_WORD_ADDR], 0xAA);
    EXPECT_EQ(StoreCommands(), 1u);
}

// The flag buttons of the choice screens.
// A set is read whole from either kind of controller. One that streams custom frames is asked for the
// set's registers up front, in ranges of at most the eight bytes one stream entry carries; one that
// reports a single asked-for address per packet is never asked for a range.
TEST_F(NodeCfgWrite, ASetIsReadWholeFromAControllerWithOrWithoutCustomStreams) {
    const VX_DIVA_DEV_CAPS saved = GLBL_HandDevCaps;
    for (const bool customStreams : {false, true}) {
        SCOPED_TRACE(customStreams ? "custom streams" : "roving slot only");
        GLBL_HandDevCaps.CommunicationSystemType = customStreams ? 20051117u : 20050301u;
        for (int i = 0; i < 18; ++i)
            ctl.memory[size_t(K_BYTE_BASE + i)] = uint8_t(40 + i);
        ctl.memory[0x320] = 0x12;
        ctl.memory[0x321] = 0x34;
        ctl.memory[K_BIT_ADDR] = 0x08;
        ctl.packets.clear();
        // Emptied in each round, so that values read in the first round cannot pass for those of
        // the second.
        NullifyNodeCfgSet(&set);
        ASSERT_EQ(ConnectNodeCfgToMemBlk(set, K_CFG_FILL_FROM_CONTROLLER), 1);
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(set->mem[i], 40 + i) << i;
        EXPECT_EQ(set->mem[18], 0x1234);
        EXPECT_EQ(set->mem[19], 255);

        std::set<int> asked;
        for (const auto& p : ctl.Commands(68)) {
            // The fourth data byte holds the count less one: a 7 behind address 0x300 asks for
            // 0x300 to 0x307. The 18 byte entries therefore need at least three ranges.
            const int n = p.data[3] + 1;
            const int first = p.data[0] * 256 + p.data[1];
            if (customStreams) {
                EXPECT_LE(n, 8) << "at " << first;
            } else {
                EXPECT_EQ(n, 1) << "at " << first;
            }
            for (int a = first; a < first + n; ++a)
                asked.insert(a);
        }
        // The first and last byte entry, both halves of the word and the bit register must all
        // have been asked for; a range that stops one short would miss one of them.
        if (customStreams)
            for (int a : {K_BYTE_BASE, K_BYTE_BASE + 17, 0x320, 0x321, K_BIT_ADDR})
                EXPECT_TRUE(asked.count(a)) << a;
    }
    GLBL_HandDevCaps = saved;
}

namespace {

// Keeps two buttons of the same place and size: one is updated by the code under test, the other
// is drawn with a known caption and colour. Equal pictures mean that the update showed exactly
// that caption on that colour.
class CfgFlagButton : public ScreenkitTest {
protected:
    void SetUp() override {
        ScreenkitTest::SetUp();
        GLBL_NodeCfgCount = 20;
        for (int i = 0; i < 20; ++i)
            GLBL_NodeCfgRegs[i] = {121, 0, 0, KDM_NO_YES_1, K_NODE_CFG_DATA_BIT};
        button = NewAt("FlagButton");
        reference = NewAt("Reference");
    }
    BUTTON* NewAt(const char* name) {
        BUTTON* b = nullptr;
        EXPECT_EQ(ConstructButton(&b, name), 1);
        b->TLXploc = 40;
        b->TLYploc = 30;
        b->LRwide = 90;
        b->TBhigh = 22;
        b->BackColor = 7;
        ReplaceButtonTextSlot(&b->btext, "Own text");
        return b;
    }
    // Copies the button with a margin of 4 pixels on each side: from 40 - 4 = 36 and 30 - 4 = 26,
    // with a width of 90 + 8 = 98 and a height of 22 + 8 = 30.
    static QImage Area() {
        return MainPicture().copy(GLBL_DrawOrigin.x + 36, GLBL_DrawOrigin.y + 26, 98, 30);
    }
    // The picture of a button showing this caption on this background.
    QImage Expected(const char* caption, int background) {
        ImgClearDevice();
        ReplaceButtonTextSlot(&reference->btext, caption);
        reference->BackColor = background;
        DrawButton(reference);
        return Area();
    }
    // Clears the picture, updates the button and gives what it shows.
    int Update(int flagIndex, QImage* shown) {
        ImgClearDevice();
        const int r = UpdateCfgFlagBtnCaption(button, 8, 10, flags, flagIndex);
        *shown = Area();
        return r;
    }

    BUTTON* button = nullptr;
    BUTTON* reference = nullptr;
    int flags[20] = {};
};

} // namespace

TEST_F(CfgFlagButton, TheFlagTextIsShownOnTheStateColourAndRedrawnOnlyWhenTheStateChanges) {
    flags[1] = 255;
    QImage shown;
    ASSERT_EQ(Update(1, &shown), 1);
    EXPECT_EQ(button->BackColor, 10);
    EXPECT_STREQ(ButtonText(button), "Yes");
    EXPECT_EQ(shown, Expected("Yes", 10));
    EXPECT_EQ(At(45, 35), Palette(10));

    EXPECT_EQ(Update(1, &shown), 0) << "the same state draws nothing";
    EXPECT_EQ(At(45, 35), Palette(0));

    flags[1] = 0;
    ASSERT_EQ(Update(1, &shown), 1);
    EXPECT_STREQ(ButtonText(button), "No");
    EXPECT_EQ(shown, Expected("No", 8));

    // A screen that draws the button itself gets the caption drawn again on the next update.
    DrawButton(button);
    EXPECT_EQ(Update(1, &shown), 1);
    EXPECT_EQ(shown, Expected("No", 8));

    // An index outside the list shows entry 0.
    GLBL_NodeCfgRegs[0].dspMode = KDM_A_B_1;
    // Index 45 is past the 20 entries. Entry 0 gets its own display mode, so the "B" proves which
    // entry was used, and a flag of 1 counts as set just as 255 does.
    flags[0] = 1;
    ASSERT_EQ(Update(45, &shown), 1);
    EXPECT_EQ(shown, Expected("B", 10));
}

// The second text takes the place of the list's "Yes", and the button's own text that of "No".
// Showing the second text must not overwrite the first, or the clear state would have nothing to
// go back to.
TEST_F(CfgFlagButton, AButtonWithASecondTextShowsItWhileTheFlagIsSetAndKeepsItsOwn) {
    ReplaceButtonTextSlot(&button->btext2, "Wrist");
    flags[4] = 1;
    QImage shown;
    ASSERT_EQ(Update(4, &shown), 1);
    EXPECT_EQ(shown, Expected("Wrist", 10));
    EXPECT_STREQ(ButtonText(button), "Own text");
    flags[4] = 0;
    ASSERT_EQ(Update(4, &shown), 1);
    EXPECT_EQ(shown, Expected("Own text", 8));
}
