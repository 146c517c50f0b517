/*
 * Checks how the simulated controller keeps its state in files: the jumpers, the configuration
 * block and auxiliary settings of its EEPROM, and the forced control mode. The names and registers
 * of the configuration block come through GLBL_SimNodeCfgRegs, filled either by a three-entry stub
 * or by a list loaded from copies of the data files. Tests of stored settings first run the steps
 * of a controller selection, then change SimNodeMap directly or by commands and look at the files
 * or load them again. Failures show up in the recorded message boxes and in GLBL_ExitRequested.
 */
#include "SimNodeFixture.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_ProtocolGuard.h"
#include "platform/CSRC_AtomicFile.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

// A small node-configuration list: two byte registers and one bit.
int ThreeRegs(int index, SIM_NODE_CFG_REG* out) {
    // The return value is the number of entries whatever the index, so (-1, nullptr) just asks for
    // the count, and an index out of range leaves *out as it was. In the third field 7 takes a
    // whole byte register, and 0 takes only bit 0 of register 121.
    static const SIM_NODE_CFG_REG regs[3] = {
        {"EMG_A_Gain", 606, 7, -400}, {"EMG_B_Gain", 607, 7, -400}, {"HandSwAutoCalEnabled", 121, 0, -414}};
    if (out && index >= 0 && index < 3) *out = regs[index];
    return 3;
}

class SimFiles : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        GLBL_SimNodeCfgRegs = ThreeRegs;
    }
    void TearDown() override {
        // The pointer is global, and the test of the loaded list expects it to be null before that
        // list is used.
        GLBL_SimNodeCfgRegs = nullptr;
        SimNodeTest::TearDown();
    }
    // What the controller selection does in demo mode.
    void SelectController() {
        Start();
        // The map is filled from the files while the simulator is stopped. Tests that go on to run
        // commands start it again themselves.
        SimNodePower(K_SIM_STOP);
        ASSERT_EQ(SimNodeLoadCfgJumpers(SimNodeMap.data()), 1);
        ASSERT_EQ(SimNodeRememberCfgBlock(SimNodeMap.data(), 'R'), 1);
        ASSERT_EQ(SimNodeRememberAuxEEPROM(SimNodeMap.data(), 'R'), 1);
        SimNodeUpdateControlMode();
    }
};

TEST_F(SimFiles, TheFirstStartCreatesEveryFileOfEachProduct) {
    const struct {
        SIM_PRODUCT product;
        const char* jumpers;
        const char* eeprom;
        const char* mode;
    } cases[] = {
        {{"arm elbow", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
         "$$ELBOW_CFGJMP.SIM",
         "$$ELBOW_EEPROM.SIM",
         "$$K9_ELBOW_CTLMOD.SET"},
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         "$$CFGJMP.SIM",
         "$$K9HW_EEPROM.SIM",
         "$$K9_HW_CTLMOD.SET"},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER},
         "$$CFGJMP.SIM",
         "$$EEPROM.SIM",
         "$$CL2_CTLMOD.SET"},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER},
         "$$VANTOR_ARM_CFGJMP.SIM",
         "$$VANTOR_ARM_EEPROM.SIM",
         "$$VANTOR_ARM_CTLMOD.SET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.label);
        // The arm hand/wrist and Corlan 2 share this jumper file. Without the removal the later
        // case would find the earlier one's file and prove nothing about creating it.
        std::filesystem::remove(Path("$$CFGJMP.SIM"));
        SimNodeResetState();
        UseProduct(c.product.system, c.product.controller);
        SelectController();
        EXPECT_EQ(Slurp(Path(c.mode)), "DUAL_EMG_RATE\n");
        const std::string jumpers = Slurp(Path(c.jumpers));
        EXPECT_THAT(jumpers, HasSubstr("SIMULATED_CFG_JUMPER_SETTINGS~MEMBLK"));
        EXPECT_THAT(jumpers, HasSubstr("JMPR_ControllerIsExternal=00000;"));
        EXPECT_THAT(jumpers, HasSubstr("JMPR_HC_Bit_SensorsSwapped=00000;"));
        const std::string eeprom = Slurp(Path(c.eeprom));
        EXPECT_THAT(eeprom, HasSubstr("CONFIG_SET_06_DUAL_EMG_RATE~MEMBLK"));
        EXPECT_THAT(eeprom, HasSubstr("EMG_A_Gain=00000;"));
        EXPECT_THAT(eeprom, HasSubstr("SIMULATED_AUX_EEPROM_SETTINGS~MEMBLK"));
        EXPECT_THAT(eeprom, HasSubstr("PwrLvlQ0=00000;"));
        // The low four bits of register 130 hold the control mode. 6 is dual EMG rate, the same
        // number as in the block name CONFIG_SET_06_DUAL_EMG_RATE.
        EXPECT_EQ(SimNodeMap[130] & 15, 6);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SimFiles, JumpersSetAndClearTheirBits) {
    SelectController();
    std::string jumpers = Slurp(Path("$$CFGJMP.SIM"));
    const std::string key = "JMPR_HC_Bit_EMGB_Present=00000";
    jumpers.replace(jumpers.find(key), key.size(), "JMPR_HC_Bit_EMGB_Present=00001");
    Spill(Path("$$CFGJMP.SIM"), jumpers);
    // 0x41 has bits 0 and 6 set. Loading clears both, as their jumpers are 0 in the file, and sets
    // bit 5 for the EMGB jumper just edited, which leaves 0x20.
    Map(96) = 0x41;
    ASSERT_EQ(SimNodeLoadCfgJumpers(SimNodeMap.data()), 1);
    EXPECT_EQ(Map(96), 0x20);
    int index = -1;
    // With a name given, the lookup ignores letter case and stores the index it found. With a null
    // name, as below, the index is the input and the name is the result.
    EXPECT_STREQ(SimNodeJumperName(&index, "jmpr_cm_tactraactive"), "JMPR_CM_TactraActive");
    EXPECT_EQ(index, 2);
    index = 21;
    EXPECT_STREQ(SimNodeAuxItemName(&index, nullptr), "PwrLvlQ0");
}

TEST_F(SimFiles, TheConfigurationBlockIsStoredAndRecalledByCommand83) {
    SelectController();
    SimNodePower(K_SIM_START);
    Map(606) = 40;
    Map(121) |= 1;
    const auto& S = K_SYSTEM_OP_GROUP;
    // 'S' is character code 83, the command. The group bytes pick the operation, and the last
    // argument chooses between storing ('S') and recalling ('R').
    EXPECT_EQ(Run('S', S[0], S[1], S[2], S[3], S[4], 'S'), 0);
    EXPECT_THAT(Slurp(Path("$$EEPROM.SIM")), HasSubstr("EMG_A_Gain=00040;"));
    // A single bit is stored as 255 when set, not as 1. Recalling it must change that bit alone in
    // the register.
    EXPECT_THAT(Slurp(Path("$$EEPROM.SIM")), HasSubstr("HandSwAutoCalEnabled=00255;"));
    Map(606) = 1;
    Map(121) &= ~1;
    EXPECT_EQ(Run('S', S[0], S[1], S[2], S[3], S[4], 'R'), 0);
    EXPECT_EQ(Map(606), 40);
    EXPECT_EQ(Map(121) & 1, 1);
    // Command 67 answers with the block as an EEPROM packet: values from the file.
    Map(606) = 1;
    EXPECT_EQ(Exec(MakeCmd('C', 0, 0, 0, 0, 0, 0)), 0);
    // The values start at byte 4 + 37 = 41, one for each of the three list entries, and two bytes
    // follow, 46 in all. The first value is the stored 40 although the map now holds 1.
    ASSERT_EQ(SimReplyLength, 4 + 37 + 3 + 2);
    EXPECT_EQ(SimReplyBuffer[4 + 37], 40);
}

TEST_F(SimFiles, ABadForcedModeFileEndsTheProgramAndTheNextStartRunsDualEmgRate) {
    Spill(Path("$$CL2_CTLMOD.SET"), "NOT_A_MODE\n");
    // A name that is not recognized gives 0, asks the program to end and rewrites the file with
    // DUAL_EMG_RATE, so the next read finds a valid mode and returns 6.
    EXPECT_EQ(RememberSimForcedControlMode('R', nullptr), 0);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("\"NOT_A_MODE\""));
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("DUAL EMG RATE mode will be selected automatically!"));
    EXPECT_EQ(Slurp(Path("$$CL2_CTLMOD.SET")), "DUAL_EMG_RATE\n");
    GLBL_ExitRequested = 0;
    EXPECT_EQ(RememberSimForcedControlMode('R', nullptr), 6);

    Spill(Path("$$CL2_CTLMOD.SET"), "");
    EXPECT_EQ(RememberSimForcedControlMode('R', nullptr), 0);
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("Cannot read from the input file!"));
    // A file with only blanks can be read but holds no name, so it gets a different message from a
    // file of no length.
    Spill(Path("$$CL2_CTLMOD.SET"), "  \n");
    EXPECT_EQ(RememberSimForcedControlMode('R', nullptr), 0);
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("!EMPTY_FILE!"));
    // Blanks around the name, a carriage return and lower case are all accepted; mode 8 is the
    // single channel rate mode.
    Spill(Path("$$CL2_CTLMOD.SET"), "  single_channel_rate_emg \r\n");
    EXPECT_EQ(RememberSimForcedControlMode('R', nullptr), 8);
}

TEST_F(SimFiles, WritingAnUnknownModeNameIsFatal) {
    EXPECT_EQ(RememberSimForcedControlMode('W', "FAST"), 0);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("Control Mode name \"FAST\" is not recognized (a)"));
}

// The forced mode survives a write that cannot be finished: the old mode stays, and each way of failing
// has its own message.
TEST_F(SimFiles, AForcedModeWriteThatFailsKeepsTheOldModeAndSaysHowItFailed) {
    ASSERT_EQ(RememberSimForcedControlMode('W', "SINGLE_CHANNEL_RATE_EMG"), 8);
    // The fault hits the replacing of the file, after which the old text must still be there. The
    // missing folder further down fails at another point and gives message (a), with an extra
    // "Output File:" box before it.
    SetFileReplaceFault(1, FileReplaceFault::Fail);
    EXPECT_EQ(RememberSimForcedControlMode('W', "DUAL_EMG_RATE"), 0);
    EXPECT_EQ(GLBL_ExitRequested, 1);
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("Cannot write to output file (b)"));
    EXPECT_EQ(Slurp(Path("$$CL2_CTLMOD.SET")), "SINGLE_CHANNEL_RATE_EMG\n");

    GLBL_ExitRequested = 0;
    SetProgramFolderForTests(Path("no such folder"));
    EXPECT_EQ(RememberSimForcedControlMode('W', "DUAL_EMG_RATE"), 0);
    ASSERT_GE(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[boxes.boxes.size() - 2].caption, "Output File:");
    EXPECT_THAT(boxes.boxes.back().text, HasSubstr("Cannot write to output file (a)"));
}

TEST_F(SimFiles, AControlSystemWithoutAnEEPROMFileEndsTheProgram) {
    // A value that belongs to no product, so no EEPROM file name can be chosen. The call returns
    // -2 and asks the program to end.
    GLBL_ControlSystem = -33077;
    EXPECT_EQ(SimNodeRememberAuxEEPROM(SimNodeMap.data(), 'W'), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Cannot load simulated EEPROM settings");
    EXPECT_EQ(boxes.boxes.back().caption, "Internal Program Error...");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(SimFiles, SettingsMadeOnTheScreensSurviveARestart) {
    SelectController();
    SimNodePower(K_SIM_START);
    EXPECT_EQ(Run('Q', 1, 0, 0, 255, 255, 255), 0);
    EXPECT_EQ(Run('P', 1, 0, 0, 255, 255, 255), 0);
    // The reset takes the place of a restart, so the values found afterwards come from the files.
    // No store command was sent: 'Q' and 'P' save their settings themselves.
    SimNodeResetState();
    SelectController();
    EXPECT_EQ(Map(148) & 3, 1);
    EXPECT_EQ(Map(415), 10);
}

// The configuration block of the simulated controller follows the node-configuration list the host
// loaded: the list's names are its keys, the list's registers its values.
class SimCfgFromList : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        for (const auto& f : std::filesystem::directory_iterator(KELVANE_DATA_DIR))
            if (f.is_regular_file()) std::filesystem::copy_file(f.path(), Path(f.path().filename().string()));
        previous_ = std::filesystem::current_path();
        // The working directory belongs to the whole process. It is changed before
        // InitProgramFolder runs, so that the copied files are the ones used, and TearDown puts it
        // back for later tests.
        std::filesystem::current_path(dir);
        GLBL_AppEnvMgr.InitProgramFolder();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        SimNodeTest::TearDown();
    }

private:
    std::filesystem::path previous_;
};

TEST_F(SimCfgFromList, TheSimulatedConfigurationBlockCarriesTheLoadedListsValues) {
    EXPECT_EQ(GLBL_SimNodeCfgRegs, nullptr) << "nothing is installed before the list is used";
    // Asks for the list of mode 6 to be loaded again, written as the base less the mode number.
    // This must be the mode the simulator runs in, which the check of register 130 confirms below.
    int code = K_NAMETBL_RELOAD_MODE_BASE - 6;
    ASSERT_STREQ(NameTbl_NodeCfgRegs(&code, nullptr), "FILE_LOADED");
    ASSERT_NE(GLBL_SimNodeCfgRegs, nullptr);
    ASSERT_EQ(GLBL_SimNodeCfgRegs(-1, nullptr), GLBL_NodeCfgCount);
    SIM_NODE_CFG_REG reg{};
    GLBL_SimNodeCfgRegs(10, &reg);
    EXPECT_STREQ(reg.name, "ReverseHandPolarity");
    EXPECT_EQ(reg.address, 0x79);
    EXPECT_EQ(reg.highBit, 5);

    // What the controller selection does in demo mode, then settings changed on the controller.
    Start();
    SimNodePower(K_SIM_STOP);
    ASSERT_EQ(SimNodeLoadCfgJumpers(SimNodeMap.data()), 1);
    ASSERT_EQ(SimNodeRememberCfgBlock(SimNodeMap.data(), 'R'), 1);
    ASSERT_EQ(Map(130) & 15, 6);
    SimNodePower(K_SIM_START);
    // 0x25E is 606, the register that the stub list calls EMG_A_Gain. The key in the file follows
    // whichever list is installed.
    Map(0x25E) = 77;    // EMG_GAIN_A, entry 0
    Map(0x261) = 33;    // THRESH_EMG_B, entry 3
    Map(0x79) |= 0x20;  // ReverseHandPolarity, entry 10
    Map(0x79) &= ~0x01; // HandSwAutoCalEnabled, entry 12
    const auto& S = K_SYSTEM_OP_GROUP;
    EXPECT_EQ(Run('S', S[0], S[1], S[2], S[3], S[4], 'S'), 0);
    const std::string file = Slurp(Path("$$EEPROM.SIM"));
    const size_t block = file.find("CONFIG_SET_06_DUAL_EMG_RATE~MEMBLK");
    ASSERT_NE(block, std::string::npos) << file;
    for (const char* line : {"EMG_GAIN_A=00077;", "THRESH_EMG_B=00033;", "ReverseHandPolarity=00255;",
                             "HandSwAutoCalEnabled=00000;"})
        EXPECT_NE(file.find(line, block), std::string::npos) << line;

    // The host reads the block back through the controller's EEPROM packet.
    Map(0x25E) = 1;
    ASSERT_EQ(AcquireEEPROMNodeCfgSet(), 1);
    // `mem` is indexed by list entry, not by register address. The map now holds 1 at this
    // register, so 77 can only come from the stored block.
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[0], 77);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[3], 33);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[10], 255);
    EXPECT_EQ(GLBL_EEPROMNodeCfgSet->mem[12], 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
