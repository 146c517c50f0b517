// The command builders' bytes, their firmware and system gates, and the command terminal's parsers.
#include "support/LinkFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_ProtocolGuard.h"

#include <functional>

using Fault = FakeController::Fault;

// Adds nothing to LinkFixture; it only gives the tests a suite name. The fake controller and the
// recorded message boxes used below come from the fixture.
class CmdSet : public LinkFixture {};

namespace {
// One row of the builder table. The call is wrapped so that it runs inside the loop, after the
// packet record is cleared, and not while the table is being built.
struct BuilderCase {
    const char* name;
    std::function<int()> call;
    // What the builder returns, which is separate from whether a packet went out; -2 is a refusal.
    int result;
    int command; // the last packet's command, 0 = nothing sent
    std::array<int, 6> data;
};

// Short names for the fixed words that guarded commands carry, so that the expected bytes below
// follow the constants if these change.
const auto& G = K_GUARD_WORD;
const auto& S = K_SYSTEM_OP_GROUP;
const auto& F = K_FLAG_OP_GROUP;
const auto& C = K_CONFIG_GROUP;
const auto& I = K_INT_EEPROM_GROUP;
const auto& M = K_MODE_GROUP;
} // namespace

// Runs every row against the fake controller and compares only the last packet, so a builder may
// send others before it.
TEST_F(CmdSet, EachBuilderSendsItsCommandAndDataBytes) {
    // The combined-arm system and a late firmware number open the gates that would otherwise
    // refuse some rows, such as the lock high bits and the alternate direction flag.
    GLBL_ControlSystem = K_CTRL_SYSTEM_VANTOR_ARM;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    // Addresses go out high byte first: 0x0130 is 0x01, 0x30. Width 1 keeps the low byte, so 0x1FF
    // becomes 0xFF. Clearing bit 3 sends the mask 0xF7, toggling it sends 0x08. A request for 4
    // registers at 600 sends 2, 88 (2 * 256 + 88) and the count less one, 3, followed by 3 and
    // 252, which add up to 255. Mode 6 is likewise paired with 249.
    const std::vector<BuilderCase> cases{
        {"write word",
         [] { return CmdWriteRegBytes(0x1234, 2, 0x0130); },
         1,
         88,
         {0x01, 0x30, 0x12, 0x34, 0, 0}},
        {"write byte", [] { return CmdWriteRegBytes(0x1FF, 1, 0x0130); }, 1, 87, {0x01, 0x30, 0xFF, 0, 0, 0}},
        {"single byte", [] { return CmdWriteRegBytes(7, -9000, 0x20); }, 1, 82, {0, 0x20, 7, 255, 255, 255}},
        {"bad width", [] { return CmdWriteRegBytes(7, 5, 0x20); }, -2, 0, {}},
        {"clear bit", [] { return CmdRegBitOp(0, 3, 0x85); }, 1, 70, {0, 0x85, '&', 0xF7, 255, 255}},
        {"toggle bit", [] { return CmdRegBitOp('x', 3, 0x85); }, 1, 70, {0, 0x85, '^', 0x08, 255, 255}},
        {"set bit", [] { return CmdRegBitOp(9, 7, 0x85); }, 1, 70, {0, 0x85, '|', 0x80, 255, 255}},
        {"request", [] { return CmdRequestRegisters(600, 4); }, 1, 68, {2, 88, 0, 3, 3, 252}},
        {"power 1", [] { return CmdSetPowerLevel(1); }, 1, 81, {0, 0, 0, 255, 255, 255}},
        {"power 2", [] { return CmdSetPowerLevel(2); }, 1, 81, {1, 0, 0, 255, 255, 255}},
        {"power 3", [] { return CmdSetPowerLevel(3); }, 1, 81, {2, 0, 0, 255, 255, 255}},
        {"lock bit 1", [] { return CmdSetLockCfgBit1(1); }, 1, 65, {'E', 0xAA, 0xAF, 0xAA, 0xAA, 255}},
        {"lock bit 3 off", [] { return CmdSetLockCfgBit3(0); }, 1, 65, {'E', 0xAA, 0xAA, 0xAA, 0xA0, 255}},
        {"lock high bits",
         [] { return CmdSetLockCfgHighBits(1); },
         1,
         65,
         {'E', 0x0A, 0x0A, 0x0A, 0x0A, 255}},
        {"alt dir on",
         [] { return CmdSetAltDirCtrlFlag(-23008, 1, 255); },
         1,
         83,
         {F[0], F[1], 'C', 254, 254, 254}},
        {"alt dir off",
         [] { return CmdSetAltDirCtrlFlag(-23008, 0, 254); },
         1,
         83,
         {F[0], F[1], 'C', 255, 255, 255}},
        {"diag slot", [] { return CmdSetDiagSlotAddr(3, 0x1A4); }, 1, 53, {255, 255, 3, 0x01, 0xA4, 255}},
        {"diag slot 16", [] { return CmdSetDiagSlotAddr(16, 0x1A4); }, -2, 0, {}},
        {"feedback", [] { return CmdSetFeedbackSignals(0x84); }, 1, 72, {255, 0, 0, 0, 0, 255}},
        {"int eeprom", [] { return CmdWriteIntEEPROMByte(5, 9); }, 1, 74, {5, 9, I[0], I[1], I[2], 4}},
        {"int eeprom echo",
         [] { return CmdWriteIntEEPROMByteEcho(136, 2); },
         1,
         74,
         {136, 2, I[0], I[1], I[2], 64}},
        {"control mode", [] { return CmdSetControlMode(6); }, 1, 77, {C[0], C[1], 'M', 6, 249, 6}},
        {"mode defaults",
         [] { return CmdSetControlModeWithDefaults(6); },
         1,
         58,
         {M[0], M[1], M[2], 6, 249, 6}},
        {"terminal device",
         [] { return CmdSetTerminalDeviceConfig(2); },
         1,
         77,
         {C[0], C[1], 'T', 2, 2, 253}},
        {"wrist scheme",
         [] { return CmdSetWristMotorControlScheme(1); },
         1,
         77,
         {C[0], C[1], 'H', 1, 1, 254}},
        {"switch back", [] { return CmdSetAutoSwitchBackTimer(1); }, 0, 80, {255, 0, 0, 255, 255, 255}},
        {"reset",
         [] { return ResetController(); },
         1,
         85,
         {K_RESET_WORD[0], K_RESET_WORD[1], K_RESET_WORD[2], K_RESET_WORD[3], K_RESET_WORD[4],
          K_RESET_WORD[5]}},
        {"guard", [] { return SendGuardPacket(); }, 1, 71, {G[0], G[1], G[2], G[3], G[4], G[5]}},
        {"store", [] { return CmdStoreCfgToEEPROM(); }, 1, 83, {S[0], S[1], S[2], S[3], S[4], 'S'}},
        {"ext eeprom", [] { return CmdWriteExtEEPROMByte(0x123, 0x45); }, 1, 69, {0x01, 0x23, 0x45, 0, 0, 0}},
        {"read ext eeprom", [] { return CmdReadExtEEPROMByte(0x123); }, 1, 73, {0x01, 0x23, 0, 0, 0, 0}},
        {"tactra option", [] { return CmdSetTactraOptionBit(-101, 't'); }, 1, 56, {'P', 'E', 'P', 'T', 0, 0}},
        {"tactra bad", [] { return CmdSetTactraOptionBit(-103, 1); }, -2, 0, {}},
        {"9S12 long",
         [] { return Cmd9S12EEPROMWrite(0x500, 4, 0x01020304); },
         0,
         55,
         {0x05, 0x00, 1, 2, 3, 4}},
        {"9S12 word",
         [] { return Cmd9S12EEPROMWrite(0x500, 2, 0xABCD); },
         0,
         56,
         {'E', 0x05, 0x00, 1, 0xAB, 0xCD}},
        {"9S12 byte",
         [] { return Cmd9S12EEPROMWrite(0x500, 1, 0x7F); },
         0,
         56,
         {'E', 0x05, 0x00, 0, 0x7F, 0}},
        {"seq/sim new",
         [] { return CmdSetSequentialOrSimultaneous(1); },
         1,
         77,
         {C[0], C[1], 'R', 255, 136, K_CONFIG_R_CHECK}},
        {"seq input new",
         [] { return CmdK9HW_SetSeqModeInputConfig(1); },
         1,
         77,
         {C[0], C[1], 'R', 136, 255, K_CONFIG_R_CHECK}},
    };
    for (const auto& c : cases) {
        ctl.packets.clear();
        // A result of 0 does not mean that nothing was sent: the switch-back timer and the three
        // 9S12 writes return 0, and their packets are still expected.
        EXPECT_EQ(c.call(), c.result) << c.name;
        // For a refused call the check is that no packet exists at all; its data column is never
        // compared.
        if (c.command == 0) {
            EXPECT_TRUE(ctl.packets.empty()) << c.name;
            continue;
        }
        // This has to stop the test, since back() on an empty record is undefined.
        ASSERT_FALSE(ctl.packets.empty()) << c.name;
        EXPECT_EQ(ctl.packets.back().command, c.command) << c.name;
        EXPECT_EQ(ctl.packets.back().data, c.data) << c.name;
    }
}

// Each refusal must return -2 and leave the wire quiet, whether the firmware number or the control
// system is the cause.
TEST_F(CmdSet, FirmwareAndSystemGatesRefuseWithoutSending) {
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    // The midpoint command has a limit on both sides: 20030113 is too old and 20030311 already too
    // new. The last three rows use a late number, 20050101, so that the system alone causes the
    // refusal.
    const struct {
        const char* name;
        unsigned singleSite;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"sleep bits too old", 20021211u, [] { return CmdSetSleepFeedbackBits(0x60, 0); }, -2},
        {"alt dir too old", 20030310u, [] { return CmdSetAltDirCtrlFlag(-23008, 1, 0); }, -2},
        {"alt dir wrist too old", 20030310u, [] { return CmdSetAltDirSSWristCtrl(1); }, -2},
        {"midpoint too old", 20030113u, [] { return CmdSetBlockThresh2MidPointCtrl(1); }, -2},
        {"midpoint too new", 20030311u, [] { return CmdSetBlockThresh2MidPointCtrl(1); }, -2},
        {"high bits outside combined arm", 20050101u, [] { return CmdSetLockCfgHighBits(1); }, -2},
        {"lock bit outside arm systems", 20050101u, [] { return CmdSetLockCfgBit0(1); }, -2},
        {"combined-arm op elsewhere", 20050101u, [] { return CmdVantorArmReg322Op('R', 0); }, -2},
    };
    for (const auto& c : cases) {
        // The gate compares this number when the builder is called, so it is set anew for each
        // row.
        GLBL_HandDevCaps.SingleSiteControlModeType = c.singleSite;
        ctl.packets.clear();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_TRUE(ctl.packets.empty()) << c.name;
    }
}

// With firmware 20030505 the sequential setting goes out as 'Q' with 1, 1 and 254 in place of the
// 'R' form, and the input setting moves from the configuration group to the flag group with 'D'.
TEST_F(CmdSet, OlderFirmwareGetsTheOlderFormsOfTheSequentialSettings) {
    GLBL_HandDevCaps.SingleSiteControlModeType = 20030505u;
    EXPECT_EQ(CmdSetSequentialOrSimultaneous(1), 1);
    EXPECT_EQ(ctl.packets.back().data, (std::array<int, 6>{C[0], C[1], 'Q', 1, 1, 254}));
    EXPECT_EQ(CmdK9HW_SetSeqModeInputConfig(1), 1);
    EXPECT_EQ(ctl.packets.back().data, (std::array<int, 6>{F[0], F[1], 'D', 1, 1, 1}));
}

TEST_F(CmdSet, SleepFeedbackBitsFollowTheFlagsThenTheFeedbackWord) {
    // The lowest number that passes here is one above the 20021211 refused in the gate test.
    GLBL_HandDevCaps.SingleSiteControlModeType = 20021212u;
    GLBL_HandDevCaps.TD_InterfaceHardwareType = 20050127u;
    // 0x21 has bits 5 and 0 set and bit 6 clear. That gives three bit operations on register 176
    // in this order: set 0x20, clear with mask 0xBF, set 0x01. The feedback command, 72, follows
    // them.
    EXPECT_EQ(CmdSetSleepFeedbackBits(0x21, 0x04), 1);
    const auto bits = ctl.Commands(70);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_EQ(bits[0].data, (std::array<int, 6>{0, 176, '|', 0x20, 0, 0}));
    EXPECT_EQ(bits[1].data, (std::array<int, 6>{0, 176, '&', 0xBF, 0, 0}));
    EXPECT_EQ(bits[2].data, (std::array<int, 6>{0, 176, '|', 0x01, 0, 0}));
    EXPECT_EQ(ctl.packets.back().command, 72);
}

// Each call uses a value just outside the accepted range, such as 2 or -1. It must show one box
// with the builder's name in the caption and return -2.
TEST_F(CmdSet, EnumeratedArgumentsOutOfRangeAreToldAndRefused) {
    const struct {
        std::function<int()> call;
        const char* text;
        const char* caption;
    } cases[] = {
        {[] { return CmdK9HW_SetSeqModeInputConfig(2); }, "OpCode value is not valid!",
         "CmdK9HW_SetSeqModeInputConfig():"},
        {[] { return CmdSetWristMotorControlScheme(3); }, "WristControlSchemeID value is not valid!",
         "CmdSetWristMotorControlScheme():"},
        {[] { return CmdSetSequentialOrSimultaneous(-1); }, "SeqSimID value is not valid!",
         "CmdSetSequentialOrSimultaneous():"},
        {[] { return CmdSetTerminalDeviceConfig(3); }, "DeviceConfigID value is not valid!",
         "CmdSetTerminalDeviceConfig():"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that exactly one box belongs to the call being checked.
        boxes.boxes.clear();
        EXPECT_EQ(c.call(), -2) << c.text;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    }
    // The packets are not cleared between the cases, so this one check covers all four calls.
    EXPECT_TRUE(ctl.packets.empty());
}

TEST_F(CmdSet, BuildersPassAFailedSendOn) {
    ctl.SetFault(Fault::Unplugged);
    // A closed gate also returns -2, so the system and the firmware number are set to let the
    // calls reach the send; the -2 then comes from the unplugged link.
    GLBL_ControlSystem = K_CTRL_SYSTEM_VANTOR_ARM;
    GLBL_HandDevCaps.SingleSiteControlModeType = 20050101u;
    // The switch-back timer belongs here although it returns 0 on success: a failed send must
    // still come through as -2.
    const std::function<int()> calls[] = {
        [] { return CmdWriteRegBytes(1, 1, 0x100); }, [] { return CmdRegBitOp(1, 1, 0x100); },
        [] { return CmdSetPowerLevel(1); },           [] { return CmdSetAutoSwitchBackTimer(1); },
        [] { return SetWristSwitchingMode(2); },      [] { return CmdSetWristMotorControlScheme(0); },
        [] { return CmdSetAltDirSSWristCtrl(1); },    [] { return CmdVantorArmWristSchemeOp('T', 1); },
        [] { return CmdStoreCfgToEEPROM(); },         [] { return RequestEEPROMCfgBlock(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(calls[i](), -2) << i;
}

TEST_F(CmdSet, DisablingAutoCalibrationWritesBackTheControllersCurrentBits) {
    // The mirror and the controller hold different values on purpose. The byte written back has to
    // come from the controller: 0x13 without bits 0 and 1 is 0x10.
    RegisterMirror[121] = 0xFF; // an old copy
    ctl.memory[121] = 0x13;
    EXPECT_EQ(DisableAutoCal(), 1);
    ASSERT_EQ(ctl.Commands(87).size(), 1u);
    // In a byte write the first two data bytes are the address, so index 2 is the value.
    EXPECT_EQ(ctl.Commands(87)[0].data[2], 0x10);
}

TEST_F(CmdSet, TheElbowLockStateIsReadAndAnUnknownValueRepaired) {
    // The active controller, the fake's family and the family bytes of the packets are set
    // together, so that both ends of the link speak for the elbow.
    GLBL_ActiveController = K_ELBOW_CONTROLLER;
    ctl.family = FakeController::K_ELBOW;
    SelectFamilyBytes(K_ELBOW_CONTROLLER);
    // The register is changed in the controller's memory between calls, and a fresh read must pick
    // up each change: 0x09 reads as 1 and 0x99 as 0. Any other value, such as 0x42, starts a
    // repair.
    ctl.memory[181] = 0x09;
    EXPECT_EQ(GetElbowLockCfgState(K_FRESH_READ), 1);
    ctl.memory[181] = 0x99;
    EXPECT_EQ(GetElbowLockCfgState(K_FRESH_READ), 0);
    ctl.memory[181] = 0x42; // the fake does not apply lock commands, so the repair never takes
    EXPECT_EQ(GetElbowLockCfgState(K_FRESH_READ), -2);
    // Counts the lock commands of the whole test, not only those of the last call.
    EXPECT_EQ(ctl.Commands(65).size(), 5u);
    ASSERT_FALSE(boxes.boxes.empty());
    // The address in the text is hexadecimal: 0B5 is register 181.
    EXPECT_EQ(boxes.boxes.back().text, "(4140) @0B5, Lost communications with the Elbow controller!");
}

TEST_F(CmdSet, AutoCalibrationIsTriggeredOnlyWhenTheConfigurationEnablesIt) {
    // The power-up setting gets index 3 and any other name 4, so the test can tell which setting
    // the trigger obeys.
    GLBL_NodeCfgIdxLookup = [](const char* name) {
        return std::string(name) == "PwrUpAutoCalEnabled" ? 3 : 4;
    };
    GLBL_LinkCalls.AcquireCurNodeCfgSet = [] { return 1; };
    GLBL_LinkCalls.CurNodeCfgValue = [](int) { return 0; };
    // A disabled calibration still returns 1; only the absence of a packet shows that nothing was
    // triggered.
    EXPECT_EQ(TriggerAutoCal(), 1);
    EXPECT_TRUE(ctl.packets.empty());
    // Only index 4 is switched on, so the packet that follows cannot come from the power-up
    // setting at index 3.
    GLBL_LinkCalls.CurNodeCfgValue = [](int i) { return i == 4 ? 1 : 0; };
    EXPECT_EQ(TriggerAutoCal(), 1);
    EXPECT_EQ(ctl.packets.back().data, (std::array<int, 6>{S[0], S[1], S[2], S[3], S[4], 'A'}));
}

// One terminal line with its expected outcome; command and data count only when the result is not
// negative.
struct ParseCase {
    const char* line;
    int result;
    int command;
    std::array<int, 6> data;
};

TEST(CmdTerminal, CommandLinesParseIntoACommandAndSixDataBytes) {
    // The full line gives 1, a shorter one gives 0 with the missing bytes filled with 255, and a
    // bad one gives -1. Commas and backslashes separate values, x or $ marks hexadecimal and a
    // quote takes a character's code. Hexadecimal 1ff is cut to 0xFF, while decimal 256 is
    // refused.
    const ParseCase cases[] = {
        {"/d 0 130 0 0 0 255", 1, 'D', {0, 130, 0, 0, 0, 255}},
        {"D x1ff", 0, 'D', {0xFF, 255, 255, 255, 255, 255}},
        {"w,1\\48 'A $0c", 0, 'W', {1, 48, 'A', 0x0C, 255, 255}},
        {"D", -1, 0, {}},
        {"D 1 2 3 4 5 6 7", -1, 0, {}},
        {"D 256", -1, 0, {}},
        {"D 999", -1, 0, {}},
        {"D 1000", -1, 0, {}},
        {"D xZZ", -1, 0, {}},
        {"D -1", -1, 0, {}},
        {"d1 5", -1, 0, {}},
        {"a 5", 0, 'A', {5, 255, 255, 255, 255, 255}},
        {"~ 5", -1, 0, {}},
        {"", -1, 0, {}},
    };
    for (const auto& c : cases) {
        int command = 0;
        std::array<int, 6> data{};
        EXPECT_EQ(ParseCmdText(c.line, &command, &data), c.result) << c.line;
        // On a rejected line the outputs are not compared, so the parser is free to leave anything
        // in them.
        if (c.result >= 0) {
            EXPECT_EQ(command, c.command) << c.line;
            EXPECT_EQ(data, c.data) << c.line;
        }
    }
}

TEST_F(CmdSet, AnInternalEEPROMLineIsCheckedBeforeAnythingIsSent) {
    // The address is read as hexadecimal without a prefix, and 100 and 1B1 lie one step outside
    // the range at either end. The value is decimal unless marked, so 256 is the first that does
    // not fit a byte; unreadable text gets the same message.
    const struct {
        const char* line;
        int result;
        const char* box;
    } refused[] = {
        {"WriteToInternalEEPROM 100 5", 0,
         "Specified address is not an internal EEPROM address (101 to 1B0)!"},
        {"WriteToInternalEEPROM 1B1 5", 0,
         "Specified address is not an internal EEPROM address (101 to 1B0)!"},
        {"writetointernaleeprom 101 256", 0, "Specified value cannot be stored in one byte!"},
        {"WriteToInternalEEPROM 101 xZ", 0, "Specified value cannot be stored in one byte!"},
    };
    for (const auto& c : refused) {
        boxes.boxes.clear();
        EXPECT_EQ(ParseNamedEEPROMCmd(c.line), c.result) << c.line;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.line;
        EXPECT_EQ(boxes.boxes[0].text, c.box);
        EXPECT_EQ(boxes.boxes[0].caption, "Bad Command...");
    }
    EXPECT_TRUE(ctl.packets.empty());
    // Leading spaces, a comma and the upper end of the range are all accepted.
    EXPECT_EQ(ParseNamedEEPROMCmd("  WriteToInternalEEPROM 1B0, x7F"), 1);
    ASSERT_EQ(ctl.packets.size(), 2u);
    // The guard packet has to go out ahead of the write. The write carries the offset from 101
    // hexadecimal and not the address: 0x1B0 - 0x101 is 175.
    EXPECT_EQ(ctl.packets[0].command, 71);
    EXPECT_EQ(ctl.packets[1].data, (std::array<int, 6>{175, 0x7F, I[0], I[1], I[2], 4}));
}

TEST_F(CmdSet, A9S12LineNeedsAnEEPROMAddressAndAValueThatFits) {
    // 0x3FF is one below the first accepted address and gives -2, while a value too large for its
    // width gives 0; neither sends a packet.
    EXPECT_EQ(ParseNamedEEPROMCmd("WriteByteTo9S12EEPROM 0x3FF 5"), -2);
    EXPECT_EQ(ParseNamedEEPROMCmd("WriteByteTo9S12EEPROM 0x400 300"), 0);
    EXPECT_TRUE(ctl.packets.empty());
    // Both $ and x mark hexadecimal. The address 0x0FEF and the value 0xBEEF are each split high
    // byte first around the width mark 1.
    EXPECT_EQ(ParseNamedEEPROMCmd("WriteWordTo9S12EEPROM $0FEF,xBEEF"), 1);
    EXPECT_EQ(ctl.packets.back().data, (std::array<int, 6>{'E', 0x0F, 0xEF, 1, 0xBE, 0xEF}));
    // Without a prefix these numbers are decimal, unlike the address of the internal EEPROM line:
    // 1024 is 0x0400 and 16909060 is 0x01020304.
    EXPECT_EQ(ParseNamedEEPROMCmd("WriteLongWordTo9S12EEPROM 1024 16909060"), 1);
    EXPECT_EQ(ctl.packets.back().data, (std::array<int, 6>{0x04, 0x00, 1, 2, 3, 4}));
    // An unknown command name returns 0, the same as a refused value.
    EXPECT_EQ(ParseNamedEEPROMCmd("SomethingElse 1 2"), 0);
}
