/*
 * Sends command packets to a simulated controller and checks its register map, reply frames,
 * EEPROM files and return codes. A test normally picks a product, calls Start, presets cells
 * through Map and then sends a packet with Run or Exec. Run gives the reply's size in
 * lastReplyLength; after Exec the reply still waits in SimReplyBuffer, so SimReplyLength must be
 * set to 0 before the next packet. State is global, so a test that loops over cases resets it and
 * starts again for each one. Addresses travel as two bytes, high byte first.
 */
#include "SimNodeFixture.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_ProtocolGuard.h"

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

namespace {

enum ReplyKind { K_FAST_PKT, K_NO_REPLY };

// One map cell and its value, used both to preset the map and to state what a command must leave
// there.
struct MAP_CHANGE {
    int address;
    int value;
};

// One row of the command table. The cells in before are written after Start, so they override what
// Start puts there; only the cells listed in after are checked, so a row names each neighbour that
// must stay untouched.
struct COMMAND_CASE {
    const char* what;
    int command;
    std::array<int, 6> d;
    std::vector<MAP_CHANGE> before; // map set-up
    std::vector<MAP_CHANGE> after;  // expected values afterwards
    // The default lets a row leave the reply out, and it covers ignored commands too: a packet
    // with an illegal address or a wrong guard is still answered.
    ReplyKind reply = K_FAST_PKT;
};

// Short aliases keep guard bytes readable inside the packets: G opens the ':' mode command, Z
// follows the letter 'Z' of command 56.
const auto& G = K_MODE_GROUP;
const auto& Z = K_EXT_ZERO_WORD;

// The number that opens a row's text is the decimal code of the command letter, so 87 is 'W'. The
// first two data bytes are often an address: 0x02, 0x5E is 2 * 256 + 94 = 606. Filler bytes of 9
// show that a short write stops in time, because the cell after the last one written must still be
// 0. The last legal cell is 3071: a four-byte write at 0x0BFE = 3070 stores two bytes and drops
// two.
std::vector<COMMAND_CASE> CommandTable() {
    // For 'J' the first byte is an offset from 257, so 175 reaches cell 432 and 176 is already
    // refused. For '?' the stream number comes as value, complement, value: 5, 250, 5 passes since
    // 5 ^ 255 = 250, while 5, 5, 5 is ignored. For 'F' any operator other than '&' and '|' acts as
    // exclusive-or: 0x3C with 'Q' and 0xFF gives 0xC3.
    return {
        {"87 writes one byte", 'W', {0x02, 0x5E, 0x33, 9, 9, 9}, {}, {{606, 0x33}, {607, 0}}},
        {"88 writes two bytes", 'X', {0x02, 0x5E, 1, 2, 9, 9}, {}, {{606, 1}, {607, 2}, {608, 0}}},
        {"89 writes three bytes", 'Y', {0x02, 0x5E, 1, 2, 3, 9}, {}, {{606, 1}, {608, 3}, {609, 0}}},
        {"90 writes four bytes", 'Z', {0x02, 0x5E, 1, 2, 3, 4}, {}, {{606, 1}, {609, 4}, {610, 0}}},
        {"90 stops at the end of the map", 'Z', {0x0B, 0xFE, 1, 2, 3, 4}, {}, {{3070, 1}, {3071, 2}}},
        {"87 past the map is ignored", 'W', {0x0C, 0x00, 0x33, 0, 0, 0}, {{0, 5}}, {{0, 5}}},
        {"70 '&' ands", 'F', {0, 113, '&', 0x0F, 0, 0}, {{113, 0x3C}}, {{113, 0x0C}}},
        {"70 '|' ors", 'F', {0, 113, '|', 0x03, 0, 0}, {{113, 0x3C}}, {{113, 0x3F}}},
        {"70 '^' exclusive-ors", 'F', {0, 113, '^', 0x0F, 0, 0}, {{113, 0x3C}}, {{113, 0x33}}},
        {"70 with a letter exclusive-ors", 'F', {0, 113, 'Q', 0xFF, 0, 0}, {{113, 0x3C}}, {{113, 0xC3}}},
        {"70 past the map is ignored", 'F', {0x0F, 0xFF, '|', 0xFF, 0, 0}, {{113, 1}}, {{113, 1}}},
        {"82 writes both pairs", 'R', {0, 113, 7, 0, 114, 8}, {}, {{113, 7}, {114, 8}}},
        {"82 with 255 in d0 and d3 writes nothing",
         'R',
         {255, 113, 7, 255, 114, 8},
         {},
         {{113, 0}, {114, 0}}},
        {"82 with an illegal second address writes neither", 'R', {0, 113, 7, 0x0C, 0, 8}, {}, {{113, 0}}},
        {"69 writes the external EEPROM echo", 'E', {1, 2, 3, 0, 0, 0}, {}, {{162, 1}, {163, 2}, {164, 3}}},
        {"73 echoes the address and the external EEPROM's cell",
         'I',
         {4, 5, 0, 0, 0, 0},
         {{164, 9}},
         {{162, 4}, {163, 5}, {164, 0}}},
        {"56 'E' writes the EEPROM write address only",
         '8',
         {'E', 1, 2, 1, 0x77, 0x88},
         {},
         {{1552, 1}, {1553, 2}, {1554, 0}}},
        {"56 'P' 'A' answers in 1544 to 1549",
         '8',
         {'P', 'A', 7, 8, 9, 0},
         {{1544, 5}, {1545, 5}, {1546, 5}},
         {{1544, 0}, {1545, 0}, {1546, 0}, {1547, 7}, {1548, 8}, {1549, 9}, {1550, 'P'}, {1551, 'A'}}},
        {"56 'P' 'G' answers in 1544 to 1547",
         '8',
         {'P', 'G', 7, 8, 0, 0},
         {{1545, 5}, {1546, 5}},
         {{1545, 0}, {1546, 0}, {1547, 7}, {1548, 0}}},
        {"56 'P' 'R' clears 1544", '8', {'P', 'R', 0, 0, 0, 0}, {{1545, 5}}, {{1545, 0}, {1551, 'R'}}},
        {"56 'P' 'C' with 0 answers 'F'", '8', {'P', 'C', 0, 0, 0, 0}, {}, {{1544, 'F'}}},
        {"56 'P' 'E' 'E' clears bit 2",
         '8',
         {'P', 'E', 'E', 0, 0, 0},
         {{323, 0xFF}},
         {{323, 0xFB}, {1545, 2}}},
        {"83 'A' sets 368 to 255",
         'S',
         {K_FLAG_OP_GROUP[0], K_FLAG_OP_GROUP[1], 'A', 255, 255, 255},
         {},
         {{368, 255}}},
        {"83 'A' takes only 0 or 255",
         'S',
         {K_FLAG_OP_GROUP[0], K_FLAG_OP_GROUP[1], 'A', 7, 7, 7},
         {},
         {{368, 0}}},
        {"83 'C' sets 363", 'S', {K_FLAG_OP_GROUP[0], K_FLAG_OP_GROUP[1], 'C', 7, 7, 7}, {}, {{363, 7}}},
        {"83 with unequal values does nothing",
         'S',
         {K_FLAG_OP_GROUP[0], K_FLAG_OP_GROUP[1], 'C', 7, 7, 6},
         {},
         {{363, 0}}},
        {"74 writes the internal EEPROM image",
         'J',
         {175, 0x44, K_INT_EEPROM_GROUP[0], K_INT_EEPROM_GROUP[1], K_INT_EEPROM_GROUP[2], 4},
         {},
         {{432, 0x44}}},
        {"74 beyond the image writes nothing",
         'J',
         {176, 0x44, K_INT_EEPROM_GROUP[0], K_INT_EEPROM_GROUP[1], K_INT_EEPROM_GROUP[2], 4},
         {},
         {{433, 0}}},
        {"74 with a wrong guard writes nothing", 'J', {0, 0x44, 0, 0, 0, 4}, {}, {{257, 0}}},
        {"56 'B' writes 113 and 114", '8', {'B', 5, 6, 0, 0, 0}, {}, {{113, 5}, {114, 6}}},
        {"56 'G' writes the EEPROM read address", '8', {'G', 1, 2, 0, 0, 0}, {}, {{1552, 1}, {1553, 2}}},
        {"56 'G' fetches the hand's open current limit into 1554",
         '8',
         {'G', 0x04, 0x48, 255, 255, 255},
         {{1554, 0}},
         {{1552, 0x04}, {1553, 0x48}, {1554, 120}}},
        {"56 'G' fetches the hand's wrist option byte into 1554",
         '8',
         {'G', 0x04, 0x26, 255, 255, 255},
         {},
         {{1552, 0x04}, {1553, 0x26}, {1554, 0x0A}}},
        {"56 'G' of a hand address that holds nothing gives 0",
         '8',
         {'G', 0x04, 0x00, 255, 255, 255},
         {{1554, 9}},
         {{1554, 0}}},
        {"56 'V' writes 1568 and 1569", '8', {'V', 1, 2, 0, 0, 0}, {}, {{1568, 1}, {1569, 2}}},
        {"56 'P' 'E' 'P' sets bit 1 of 323",
         '8',
         {'P', 'E', 'P', 1, 0, 0},
         {},
         {{323, 2}, {1544, 0}, {1545, 1}}},
        {"56 'P' 'E' 'W' writes 323 whole", '8', {'P', 'E', 'W', 0x81, 0, 0}, {}, {{323, 0x81}, {1545, 255}}},
        {"56 'P' 'E' 'B' 'T' toggles bit 0", '8', {'P', 'E', 'B', 'T', 0, 0}, {{323, 1}}, {{323, 0}}},
        {"56 'P' 'E' 'X' changes nothing", '8', {'P', 'E', 'X', 1, 0, 0}, {{1545, 9}}, {{323, 0}, {1545, 9}}},
        {"56 'P' 'C' answers 'N'", '8', {'P', 'C', 1, 0, 0, 0}, {}, {{1550, 'P'}, {1551, 'C'}, {1544, 'N'}}},
        {"56 'P' 'P' with another letter answers 0xFFFE",
         '8',
         {'P', 'P', 'x', 0, 0, 0},
         {},
         {{1544, 0xFF}, {1545, 0xFE}}},
        {"56 'P' 'P' 'w' leaves 1544", '8', {'P', 'P', 'w', 0, 0, 0}, {{1544, 7}}, {{1544, 7}}},
        {"56 'Z' with its word clears 1544",
         '8',
         {'Z', Z[0], Z[1], Z[2], Z[3], Z[4]},
         {{1544, 7}},
         {{1544, 0}}},
        {"56 'Z' with one letter off leaves 1544",
         '8',
         {'Z', Z[0], Z[1], Z[2], Z[3], Z[4] ^ 0x20},
         {{1544, 7}},
         {{1544, 7}}},
        {"65 sets and clears lock bits on the elbow only",
         'A',
         {'E', 0x0F, 0xF0, 0, 0x55, 0},
         {{181, 0x0C}},
         {{181, 0x0C}}},
        {"59 first word 'C' sets 322",
         ';',
         {K_REG322_WORD[0], K_REG322_WORD[1], K_REG322_WORD[2], K_REG322_WORD[3], 'C', 1},
         {},
         {{322, 255}}},
        {"59 with an unknown word does nothing", ';', {1, 2, 3, 4, 'C', 1}, {}, {{322, 0}}},
        {"63 selects a stream", '?', {5, 250, 5, 0, 0, 0}, {}, {{776, 5}}},
        {"63 with stream 40 selects stream 0", '?', {40, 215, 40, 0, 0, 0}, {{776, 9}}, {{776, 0}}},
        {"63 with bad copies does nothing", '?', {5, 5, 5, 0, 0, 0}, {{776, 9}}, {{776, 9}}},
        {"83 'D' sets 351", 'S', {K_FLAG_OP_GROUP[0], K_FLAG_OP_GROUP[1], 'D', 3, 3, 3}, {}, {{351, 255}}},
        {"85 with a wrong word does nothing", 'U', {'R', 'S', 'T', 0, 0, 0}, {}, {{0, 0}}},
        {"an unused command byte changes nothing", '9', {0, 113, 5, 0, 0, 0}, {}, {{113, 0}}},
        {"58 with a wrong guard does nothing", ':', {0, 0, 0, 3, 252, 3}, {{130, 0x26}}, {{130, 0x26}}},
    };
}

class SimInterpreter : public SimNodeTest {};

// Runs each row on a freshly started controller. The checks are EXPECT, so a failing row doesn't
// hide the later ones, and the trace text tells which row failed.
TEST_F(SimInterpreter, EachCommandChangesTheMapAsItsTableSaysAndIsAnswered) {
    for (const COMMAND_CASE& c : CommandTable()) {
        SCOPED_TRACE(c.what);
        // All rows share one fixture object, so without this reset cells, queued presets and the
        // EEPROM contents could leak from one row into the next.
        SimNodeResetState();
        Start();
        for (const MAP_CHANGE& m : c.before)
            Map(m.address) = static_cast<unsigned char>(m.value);
        const int r = Run(c.command, c.d[0], c.d[1], c.d[2], c.d[3], c.d[4], c.d[5]);
        // A return of 0 means that the packet was taken, not that it changed anything; rows whose
        // command is ignored expect 0 as well.
        EXPECT_EQ(r, 0);
        for (const MAP_CHANGE& m : c.after)
            EXPECT_EQ(Map(m.address), m.value) << "address " << m.address;
        EXPECT_EQ(lastReplyLength, c.reply == K_FAST_PKT ? K_LEGACY_FAST_PKT_SIZE : 0);
    }
    // Checked once after the loop: no row may have raised a message box or asked the program to
    // exit, not even one with an illegal address.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

// Writes with 'E' and reads back with 'I', then turns on one fault after another. The faults stay
// on once set, so later steps use other cells and the order of the blocks matters.
TEST_F(SimInterpreter, TheExternalEEPROMKeepsEachCellAndTheFaultModesMisbehaveAsNamed) {
    Start();
    Run('E', 0x04, 0x10, 0x11, 0, 0, 0);
    Run('E', 0x04, 0x11, 0x22, 0, 0, 0);
    Run('I', 0x04, 0x10, 0, 0, 0, 0);
    EXPECT_EQ(Map(164), 0x11) << "each cell keeps its own value";
    // 'I' leaves the address it was asked for in 162 and 163 and the cell's content in 164, which
    // is what the checks below read.
    Run('I', 0x04, 0x11, 0, 0, 0, 0);
    EXPECT_EQ(Map(164), 0x22);

    GLBL_SimNode.faults.stuckExtCell = 0x0410;
    Run('E', 0x04, 0x10, 0x99, 0, 0, 0);
    Run('I', 0x04, 0x10, 0, 0, 0, 0);
    // The 'E' just above also put 0x99 into the echo, so only the read that follows it shows what
    // the cell really holds.
    EXPECT_EQ(Map(164), 0x11) << "a stuck external cell keeps its value";

    GLBL_SimNode.faults.unansweredExtCell = 0x0411;
    Run('I', 0x04, 0x11, 0, 0, 0, 0);
    // The last answered read was of 0x0410, so 163 holds 0x10 and 164 holds 0x11. An answered read
    // of 0x0411 would have changed them to 0x11 and 0x22.
    EXPECT_EQ(Map(163), 0x10) << "an unanswered read leaves the echo as it was";
    EXPECT_EQ(Map(164), 0x11);

    GLBL_SimNode.faults.stuckCell = 0x110;
    // Writing through Map goes straight to the array and passes by the fault, which acts on
    // commands only.
    Map(0x110) = 5;
    // The offset is 0x110 - 257 = 15, so 'J' aims at the same cell as the 'W' below. Both ways of
    // writing must respect the stuck cell.
    Run('J', 0x110 - 257, 0x77, K_INT_EEPROM_GROUP[0], K_INT_EEPROM_GROUP[1], K_INT_EEPROM_GROUP[2], 4);
    Run('W', 0x01, 0x10, 0x77, 0, 0, 0);
    EXPECT_EQ(Map(0x110), 5) << "no command changes a stuck cell";
    // The neighbour still takes a write, which shows that the fault covers one cell and doesn't
    // block 'W' as a whole.
    Run('W', 0x01, 0x11, 0x77, 0, 0, 0);
    EXPECT_EQ(Map(0x111), 0x77);

    // The count starts here: the first packet is answered and the second is not. The return code
    // stays 0 in both cases, so a caller can tell silence only by the missing reply.
    GLBL_SimNode.faults.silentAfterPackets = 2;
    EXPECT_EQ(Run('W', 0x01, 0x12, 1, 0, 0, 0), 0);
    EXPECT_GT(lastReplyLength, 0);
    EXPECT_EQ(Run('W', 0x01, 0x12, 2, 0, 0, 0), 0);
    EXPECT_EQ(lastReplyLength, 0) << "silent from the second packet on";
    EXPECT_EQ(Map(0x112), 2) << "a silent controller still takes commands";
}

// Two controllers of one system take turns. Each writes different values to the same addresses, so
// a shared array would show up as the other one's value.
TEST_F(SimInterpreter, WithSeparateMapsEachArmControllerKeepsItsOwnMapAndExternalEEPROM) {
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER);
    Start();
    // Called before the first write, so that the hand/wrist values already land in that
    // controller's own arrays.
    SimNodeUseSeparateMaps();
    Run('W', 0x01, 0x20, 0x11, 0, 0, 0);
    Run('E', 0x04, 0x00, 0x12, 0, 0, 0);
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Start();
    EXPECT_EQ(Map(0x120), 0) << "the elbow's map is its own";
    Run('W', 0x01, 0x20, 0x21, 0, 0, 0);
    Run('E', 0x04, 0x00, 0x22, 0, 0, 0);
    // The elbow is active here, so Map would show its cells; the other controller's arrays have to
    // be reached by controller number.
    EXPECT_EQ(SimNodeControllerMap(K_HAND_WRIST_CONTROLLER)[0x120], 0x11);
    EXPECT_EQ(SimNodeControllerExtEEPROM(K_HAND_WRIST_CONTROLLER)[0x400], 0x12);
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER);
    // Starting a controller again must not wipe its own map: 0x11 was written before the switch to
    // the elbow and has to be there still.
    Start();
    EXPECT_EQ(Map(0x120), 0x11);
    Run('I', 0x04, 0x00, 0, 0, 0, 0);
    EXPECT_EQ(Map(164), 0x12);
    EXPECT_EQ(SimNodeControllerMap(K_ELBOW_CONTROLLER)[0x120], 0x21);
    EXPECT_EQ(SimNodeControllerExtEEPROM(K_ELBOW_CONTROLLER)[0x400], 0x22);
}

// Addresses such as 0x0C10 = 3088 and 0x0FFF = 4095 lie beyond the last cell, 3071. The commands
// must neither write outside the array nor leave the host without an answer.
TEST_F(SimInterpreter, IllegalAddressesFromThePortAreIgnoredAndStillAnswered) {
    Start();
    // The copy is taken after Start, which fills in cells of its own. Comparing the whole array
    // later also catches a stray write to a cell that nobody thought of listing.
    const std::array<unsigned char, K_SIM_MAP_SIZE> before = SimNodeMap;
    EXPECT_EQ(Run('D', 0x0C, 0x10, 0, 0, 0, 0), 0);
    EXPECT_EQ(lastReplyLength, K_LEGACY_FAST_PKT_SIZE);
    EXPECT_EQ(Run('R', 0x0F, 0xFF, 1, 255, 0, 0), 0);
    EXPECT_EQ(Run('Z', 0x0F, 0xFF, 1, 2, 3, 4), 0);
    EXPECT_EQ(lastReplyLength, K_LEGACY_FAST_PKT_SIZE);
    EXPECT_EQ(SimNodeMap, before);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

// The mode travels as value, complement, value behind the guard bytes. Mode 16 has correct copies,
// so its refusal can only come from the range check.
TEST_F(SimInterpreter, SettingTheControlModeAcceptsModesZeroToFifteenOnly) {
    Start();
    Map(130) = 0x26;
    EXPECT_EQ(Run(':', G[0], G[1], G[2], 16, 16 ^ 255, 16), 0);
    EXPECT_EQ(Map(130), 0x26);
    EXPECT_EQ(GLBL_SimNode.running, 1);
    EXPECT_EQ(Run(':', G[0], G[1], G[2], 8, 8 ^ 255, 8), 0);
    // Only the low four bits hold the mode. 0x26 becomes 0x28, so the upper half of the cell must
    // survive the change.
    EXPECT_EQ(Map(130), 0x28);
    EXPECT_EQ(Map(131) & 15, 8);
    EXPECT_EQ(Slurp(Path("$$CL2_CTLMOD.SET")), "SINGLE_CHANNEL_RATE_EMG\n");
    EXPECT_EQ(GLBL_SimNode.running, 0); // the host starts it again
    const auto& C = K_CONFIG_GROUP;
    // The 'M' command is a second way to set the same mode and needs the same limit: 200 has
    // matching copies but leaves mode 8 in place.
    EXPECT_EQ(Run('M', C[0], C[1], 'M', 200, 200 ^ 255, 200), 0);
    EXPECT_EQ(Map(130) & 15, 8);
    EXPECT_EQ(Run('M', C[0], C[1], 'M', 5, 5 ^ 255, 5), 0);
    EXPECT_EQ(Map(130) & 15, 5);
}

// The clock is advanced by hand. The steps add up to 1000 + 1400 = 2400, still inside the hold,
// and then to 2550, just past it.
TEST_F(SimInterpreter, AResetHoldsEveryCommandForTwoAndAHalfSeconds) {
    Start();
    const auto& W = K_RESET_WORD;
    EXPECT_EQ(Run('U', W[0], W[1], W[2], W[3], W[4], W[5]), 0);
    EXPECT_EQ(GLBL_SimNode.hold, K_SIM_START_HOLD_TICKS);
    clock.Advance(1000);
    EXPECT_EQ(Run('W', 0, 113, 5, 0, 0, 0), K_SIM_HOLD_RUNNING);
    // A packet refused during the hold is dropped and not kept for later, so the host has to send
    // it again.
    EXPECT_EQ(Map(113), 0);
    // The host's send reports the refusal as a failure.
    EXPECT_EQ(SendCmdPacket('W', 0, 113, 5, 0, 0, 0, K_SEND_AWAIT_REPLY), -2);
    clock.Advance(1400);
    EXPECT_EQ(Run('W', 0, 113, 5, 0, 0, 0), K_SIM_HOLD_RUNNING);
    clock.Advance(150);
    EXPECT_EQ(Run('W', 0, 113, 5, 0, 0, 0), 0);
    EXPECT_EQ(Map(113), 5);
}

// There is room for one reply. A packet that comes before the reply is taken gets refused and must
// change nothing, so 113 keeps the 5 of the first packet.
TEST_F(SimInterpreter, APacketWhileAReplyIsPendingIsRefused) {
    Start();
    ASSERT_EQ(Exec(MakeCmd('W', 0, 113, 5, 0, 0, 0)), 0);
    ASSERT_EQ(SimReplyLength, K_LEGACY_FAST_PKT_SIZE);
    GLBL_DemoMode = 0; // nothing takes the reply during the refusal's wait
    EXPECT_EQ(Exec(MakeCmd('W', 0, 113, 9, 0, 0, 0)), K_SIM_REPLY_PENDING);
    EXPECT_EQ(Map(113), 5);
    EXPECT_EQ(SimReplyLength, K_LEGACY_FAST_PKT_SIZE);
    // In demo mode the wait lets the receive pump take the reply, so the next packet goes through.
    GLBL_DemoMode = 1;
    // The return code is still a refusal, since the reply was pending when the packet came in.
    // Only the next attempt is carried out, which is why 113 is checked after that one.
    EXPECT_EQ(Exec(MakeCmd('W', 0, 113, 9, 0, 0, 0)), K_SIM_REPLY_PENDING);
    EXPECT_EQ(SimReplyLength, 0);
    EXPECT_EQ(Exec(MakeCmd('W', 0, 113, 9, 0, 0, 0)), 0);
    EXPECT_EQ(Map(113), 9);
}

// These texts are as long as a packet, 12 characters, and are acted on without touching the map.
// The first turns replies off and the second turns them on again.
TEST_F(SimInterpreter, PseudoPacketsSwitchRepliesOffAndOnInEitherCase) {
    Start();
    auto pseudo = [&](const char* text) {
        return SimNodeExecutePacket(reinterpret_cast<const unsigned char*>(text));
    };
    EXPECT_EQ(pseudo("~ydhnfgv****"), K_SIM_PSEUDO_PACKET);
    EXPECT_EQ(Run('W', 0, 113, 5, 0, 0, 0), 0);
    // Switching replies off silences the controller but doesn't stop it: the write is still
    // carried out.
    EXPECT_EQ(Map(113), 5);
    EXPECT_EQ(lastReplyLength, 0);
    // A null packet stands for a step in which nothing arrived. With replies off, such a step must
    // not leave a frame either.
    EXPECT_EQ(SimNodeExecutePacket(nullptr), K_SIM_NO_PACKET);
    EXPECT_EQ(SimReplyLength, 0);
    EXPECT_EQ(pseudo("~OGMJRB*****"), K_SIM_PSEUDO_PACKET);
    EXPECT_EQ(Run('W', 0, 113, 6, 0, 0, 0), 0);
    EXPECT_EQ(lastReplyLength, K_LEGACY_FAST_PKT_SIZE);
    // The last character differs from the accepted text, so a match on the letters alone is not
    // enough.
    EXPECT_EQ(SimNodePseudoPacket("~YDHNFGV***X"), -2);
}

// An ordinary packet for this controller also starts with '~', so the first byte can't decide.
// Were it taken for a pseudo packet, the write to 113 would be lost.
TEST_F(SimInterpreter, AHandWristPacketIsNotTakenForAPseudoPacket) {
    Start();
    const CmdBytes p = MakeCmd('W', 0, 113, 5, 0, 0, 0);
    ASSERT_EQ(p[0], '~');
    EXPECT_EQ(Exec(p), 0);
    EXPECT_EQ(Map(113), 5);
}

TEST_F(SimInterpreter, APacketThatDoesNotUnpackIsAnsweredWithoutChange) {
    Start();
    CmdBytes p = MakeCmd('W', 0, 113, 5, 0, 0, 0);
    // Flipping a single bit of the last byte is enough to make the packet fail to unpack.
    p[11] ^= 1;
    // Exec returns the size of the reply here instead of 0, so a caller must not treat each
    // nonzero result as a refusal.
    EXPECT_EQ(Exec(p), K_LEGACY_FAST_PKT_SIZE);
    EXPECT_EQ(Map(113), 0);
}

// 'D' sets the roving address, and each fast reply then carries that address and the cell's
// current value.
TEST_F(SimInterpreter, StreamTwoFiftyFiveStopsRepliesAndTheRovingAddressRidesInEachReply) {
    Start();
    EXPECT_EQ(Run('D', 0x01, 0x30, 0, 0, 0, 0), 0); // roving 304
    Map(304) = 0x5A;
    Exec(MakeCmd('W', 0, 113, 1, 0, 0, 0));
    ASSERT_EQ(SimReplyLength, K_LEGACY_FAST_PKT_SIZE);
    // Bytes 29 and 30 of the reply hold the address, high byte first, and byte 31 holds the value:
    // 0x01, 0x30 is 304, whose cell was set to 0x5A after the 'D' command.
    EXPECT_EQ(SimReplyBuffer[4 + 25], 0x01);
    EXPECT_EQ(SimReplyBuffer[4 + 26], 0x30);
    EXPECT_EQ(SimReplyBuffer[4 + 27], 0x5A);
    // Exec left its reply pending; without this the next Run would be refused.
    SimReplyLength = 0;
    EXPECT_EQ(Run('?', 255, 0, 255, 0, 0, 0), 0);
    EXPECT_EQ(Map(777), 255); // taken into force by the step's stream switch
    EXPECT_EQ(Run('W', 0, 113, 2, 0, 0, 0), 0);
    EXPECT_EQ(lastReplyLength, 0);
}

// Selecting stream 165 with a preset fills the working list at once, but the reply to that same
// step is still a fast packet. Frames built from the list start with the following step.
TEST_F(SimInterpreter, StreamSelectionWithAPresetLoadsItAtTheNextSwitch) {
    Start();
    EXPECT_EQ(Run('?', 165, 90, 165, 17, 17 ^ 255, 17), 0);
    EXPECT_EQ(GLBL_SimNode.workingList.lastIdx, 6);
    EXPECT_EQ(lastReplyLength, K_LEGACY_FAST_PKT_SIZE); // the switch comes with this step's reply
    // Command 68 adds a range while stream 165 is in force.
    EXPECT_EQ(Run('D', 0x03, 0x20, 0, 1, 1, 254), 0);
    EXPECT_EQ(GLBL_SimNode.workingList.lastIdx, 7);
    EXPECT_EQ(GLBL_SimNode.rovingAddr, 0x320);
    // The next frame carries the grown list.
    Exec(MakeCmd('W', 0, 113, 2, 0, 0, 0));
    // A list frame is 6 bytes longer than the frameLength kept with the list.
    EXPECT_EQ(SimReplyLength, GLBL_SimNode.workingList.frameLength + 6);
}

// Sends command ';' with each operation letter for two different guard words. 'C' sets or clears
// by the value, 'F' and 'T' toggle, 'R' only reports, 'W' writes and 'X' does nothing. 'C', 'F'
// and 'R' also move the roving address to the register concerned.
TEST_F(SimInterpreter, TwoWordOperationsSetToggleAndReportByTheirLetter) {
    enum Word { K_REG322, K_SCHEME };
    struct CASE {
        Word word;
        int op;
        int value;
        int before; // register 322, or register 1
        int after;
        int roving; // -1: the roving address stays
        // True where the command must have written the EEPROM file. Of these cases, only scheme
        // operations that write do so; 'W' with 0 stores even though the bit was clear already.
        bool stored;
        int selection; // bit 4 of register 121 afterwards: clearing the scheme drops the selection
    };
    const CASE cases[] = {
        {K_REG322, 'C', 1, 0, 255, 322, false, 0x10},    {K_REG322, 'C', 0, 255, 0, 322, false, 0x10},
        {K_REG322, 'F', 0, 0, 255, 322, false, 0x10},    {K_REG322, 'F', 0, 255, 0, 322, false, 0x10},
        {K_REG322, 'R', 0, 255, 255, 322, false, 0x10},  {K_REG322, 'T', 0, 0, 255, -1, false, 0x10},
        {K_REG322, 'W', 9, 0, 255, -1, false, 0x10},     {K_REG322, 'X', 9, 0, 0, -1, false, 0x10},
        {K_SCHEME, 'C', 1, 0x01, 0x21, 1, true, 0x10},   {K_SCHEME, 'C', 0, 0x21, 0x01, 1, true, 0},
        {K_SCHEME, 'F', 0, 0x21, 0x01, 1, true, 0},      {K_SCHEME, 'R', 0, 0x21, 0x21, 1, false, 0x10},
        {K_SCHEME, 'T', 0, 0x01, 0x21, -1, true, 0x10},  {K_SCHEME, 'W', 0, 0x01, 0x01, -1, true, 0},
        {K_SCHEME, 'X', 1, 0x01, 0x01, -1, false, 0x10},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.word == K_REG322 ? "322 " : "scheme ") + char(c.op));
        SimNodeResetState();
        Start();
        // Start or an earlier case may have left the file behind. It is removed after Start so
        // that its existence at the end proves that this command wrote it.
        std::filesystem::remove(Path("$$EEPROM.SIM"));
        // 700 is neither 322 nor 1, so the reply shows whether the command moved the roving
        // address or left it alone.
        ASSERT_EQ(Run('D', 0x02, 0xBC, 0, 0, 0, 0), 0); // roving 700
        const int target = c.word == K_REG322 ? 322 : 1;
        Map(target) = static_cast<unsigned char>(c.before);
        Map(121) = 0x10;
        const auto& w = c.word == K_REG322 ? K_REG322_WORD : K_WRIST_SCHEME_WORD;
        // Exec is used instead of Run because the checks below read the bytes of this very reply.
        ASSERT_EQ(Exec(MakeCmd(';', w[0], w[1], w[2], w[3], c.op, c.value)), 0);
        EXPECT_EQ(Map(target), c.after);
        // The roving slot of this step's reply names the reported register.
        const int roving = c.roving < 0 ? 700 : c.roving;
        ASSERT_EQ(SimReplyLength, K_LEGACY_FAST_PKT_SIZE);
        EXPECT_EQ(SimReplyBuffer[4 + 25] * 256 + SimReplyBuffer[4 + 26], roving);
        // The value in the reply must equal the cell after the command, so the frame has to be
        // built once the operation is done.
        EXPECT_EQ(SimReplyBuffer[4 + 27], Map(roving));
        EXPECT_EQ(Map(121) & 0x10, c.selection);
        EXPECT_EQ(std::filesystem::exists(Path("$$EEPROM.SIM")), c.stored);
    }
}

// The last data byte selects the form. The plain form stores only; the echo form also points the
// roving address at the cell, for example 257 + 4 = 261, and the same step's reply already shows
// it.
TEST_F(SimInterpreter, InternalEEPROMWriteWithEchoMovesTheRovingAddress) {
    Start();
    const auto& J = K_INT_EEPROM_GROUP;
    EXPECT_EQ(Run('J', 3, 0x44, J[0], J[1], J[2], K_INT_EEPROM_PLAIN), 0);
    EXPECT_EQ(Map(260), 0x44);
    // Still 0 after the plain write, so the 261 seen below can come only from the echo form.
    EXPECT_EQ(GLBL_SimNode.rovingAddr, 0);
    ASSERT_EQ(Exec(MakeCmd('J', 4, 0x55, J[0], J[1], J[2], K_INT_EEPROM_ECHO)), 0);
    EXPECT_EQ(Map(261), 0x55);
    EXPECT_EQ(SimReplyBuffer[4 + 25] * 256 + SimReplyBuffer[4 + 26], 261);
    EXPECT_EQ(SimReplyBuffer[4 + 27], 0x55);
    SimReplyLength = 0;
    EXPECT_EQ(Run('J', 5, 0x66, J[0], J[1], J[2], 5), 0); // neither plain nor echo
    EXPECT_EQ(Map(262), 0);
}

// 'N' takes pairs of count and preset. A queued preset replaces the current list for one frame
// each time it is due, and a count of 0 queues nothing.
TEST_F(SimInterpreter, QueuedPresetsEachRideOneFrameThenTheListReturns) {
    Start();
    EXPECT_EQ(Run('?', 165, 90, 165, 19, 19 ^ 255, 19), 0); // working list: preset 19
    SimNodeExecutePacket(nullptr);                          // this frame takes it into the current list
    SimReplyLength = 0;
    // Preset 17 twice, none of 2, preset 239 once.
    EXPECT_EQ(Run('N', 2, 17, 0, 2, 1, 239), 0);
    // The expected sizes add up to 25, 36 and 58 bytes. They all differ, so the length alone tells
    // which preset a frame carried.
    const int list19 = 6 + 4 + 5 * 3;
    const int list17 = 6 + 4 + 7 * 2 + 1 + 1 + 2 + 2 + 1 + 1 + 4;
    const int list239 = 6 + 4 + 6 * 2 + 8 + 8 + 8 + 2 + 8 + 2;
    // The reply to the 'N' packet itself still uses the old list; the queue takes effect from the
    // next step.
    EXPECT_EQ(lastReplyLength, list19);
    std::vector<int> lengths;
    // Steps without a packet still send stream frames, so they can empty the queue without another
    // command. The reply is cleared each time to make room for the next one.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SimNodeExecutePacket(nullptr), K_SIM_NO_PACKET);
        lengths.push_back(SimReplyLength);
        EXPECT_EQ(SimReplyBuffer[0], 0x5A);
        SimReplyLength = 0;
    }
    EXPECT_EQ(lengths, (std::vector<int>{list17, list17, list239, list19, list19}));
}

// 'H' and 'Q' share register 148. The ones in positions 0, 2 and 5 of 'H' become bits 2, 4 and 7,
// giving 0x94, and 'Q' uses the two lowest bits.
TEST_F(SimInterpreter, FeedbackPowerAndSwitchBackCommandsStoreTheirItems) {
    Start();
    EXPECT_EQ(Run('H', 1, 0, 1, 0, 0, 1), 0);
    EXPECT_EQ(Map(148), 0x04 | 0x10 | 0x80);
    EXPECT_EQ(Run('Q', 2, 0, 0, 255, 255, 255), 0);
    EXPECT_EQ(Map(148) & 3, 2);
    EXPECT_EQ(Run('P', 1, 0, 0, 255, 255, 255), 0);
    EXPECT_EQ(Map(415), 10);
    EXPECT_EQ(Map(134), 10);
    // Same command with 0 in place of the last 255. It is refused by its content, yet the packet
    // still returns 0.
    EXPECT_EQ(Run('P', 1, 0, 0, 255, 255, 0), 0); // layout check fails
    const std::string eeprom = Slurp(Path("$$EEPROM.SIM"));
    EXPECT_THAT(eeprom, ::testing::HasSubstr("SIMULATED_AUX_EEPROM_SETTINGS~MEMBLK"));
    // Values are stored as five digits with leading zeros, so the 10 in registers 415 and 134
    // appears as 00010.
    EXPECT_THAT(eeprom, ::testing::HasSubstr("AutoSwBackDelayDuration=00010;"));
    EXPECT_THAT(eeprom, ::testing::HasSubstr("PowerLevelQ1=00255;"));
    EXPECT_THAT(eeprom, ::testing::HasSubstr("BeepOnLowBatt=00255;"));
}

// The sub-commands 'Q', 'H' and 'T' end with the complement of the value before it, for example 1
// and 254. A wrong complement must leave the option bit as it was.
TEST_F(SimInterpreter, HandWristSubCommandsNeedTheirChecks) {
    Start();
    const auto& C = K_CONFIG_GROUP;
    EXPECT_EQ(Run('M', C[0], C[1], 'Q', 1, 1, 254), 0);
    EXPECT_EQ(Map(1) & 1, 1);
    EXPECT_EQ(Map(184) & 6, 6);
    EXPECT_EQ(Run('M', C[0], C[1], 'H', 1, 1, 0), 0); // bad complement
    EXPECT_EQ(Map(1) & 0x20, 0);
    EXPECT_EQ(Run('M', C[0], C[1], 'H', 1, 1, 254), 0);
    EXPECT_EQ(Map(1) & 0x20, 0x20);
    EXPECT_EQ(Run('M', C[0], C[1], 'R', 0, 136, K_CONFIG_R_CHECK), 0);
    // 'Q' had set both bits, 6, so the remaining 4 shows that 'R' touches only one of them.
    EXPECT_EQ(Map(184) & 6, 4); // bit 1 cleared, bit 2 kept
    // The terminal-device option follows the hand record's date.
    GLBL_HandDevCaps.TD_InterfaceHardwareType = 20020515u;
    EXPECT_EQ(Run('M', C[0], C[1], 'T', 2, 2, 253), 0);
    EXPECT_EQ(Map(0) & 2, 2);
    EXPECT_EQ(Map(4) & 2, 2);
    GLBL_HandDevCaps.TD_InterfaceHardwareType = 20040120u;
    // The value 0 comes with its correct complement, 255, yet bit 1 stays set. With this hand
    // record the option can't be cleared by the command.
    EXPECT_EQ(Run('M', C[0], C[1], 'T', 0, 0, 255), 0);
    EXPECT_EQ(Map(0) & 2, 2);
    // The elbow controller takes none of them but 'M'.
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Start();
    // Cleared after Start, so that a 'Q' wrongly accepted by the elbow would show as a nonzero
    // register.
    Map(1) = 0;
    EXPECT_EQ(Run('M', C[0], C[1], 'Q', 1, 1, 254), 0);
    EXPECT_EQ(Map(1), 0);
}

// Uses the sub-command that changes no register, to show that the presets are queued even then.
// Each call of NextQueuedPreset removes one entry, so the third finds the queue empty.
TEST_F(SimInterpreter, ExtendedCommandsQueuePreset239Twice) {
    Start();
    EXPECT_EQ(Run('8', 'P', 'E', 'X', 1, 0, 0), 0);
    EXPECT_EQ(NextQueuedPreset(), 239);
    EXPECT_EQ(NextQueuedPreset(), 239);
    EXPECT_EQ(NextQueuedPreset(), K_STREAM_QUEUE_EMPTY);
}

// After Start each product must show its own banner from cell 1025 on and its module information
// around 507 to 511.
TEST_F(SimInterpreter, IdentificationGivesEachProductItsBannerAndModuleInformation) {
    struct IDENT {
        SIM_PRODUCT product;
        int serial;
        int revisionCode;
        char family;
        const char* revision;
        const char* date;
        // Offset of the date from the start of the banner, so 15 means cell 1040.
        int dateAt;
        // Length without the closing zero. The test wants a nonzero last character and a zero
        // right behind it.
        size_t length;
    };
    const IDENT cases[] = {
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         49124,
         '|',
         'd',
         "V1.1.0  ",
         "2007-AUG-29-WED @12:10",
         15,
         63},
        {{"arm elbow", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
         49125,
         '}',
         'o',
         "V1.2.0  ",
         "2008-JUL-23-WED @13:30",
         18,
         65},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER},
         49123,
         '{',
         'N',
         "X.87    ",
         "2005-NOV-17-THU @15:20",
         15,
         63},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER},
         49126,
         '~',
         'i',
         "X1.0.1  ",
         "2005-OCT-19-WED @14:30",
         15,
         63},
    };
    for (const IDENT& c : cases) {
        SCOPED_TRACE(c.product.label);
        SimNodeResetState();
        UseProduct(c.product.system, c.product.controller);
        Start();
        EXPECT_EQ(Map(1023), 255);
        EXPECT_EQ(Map(1031), c.family);
        // The revision starts at 1080 = 1025 + 55 for all products, even though the elbow's date
        // begins three characters later.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Map(1080)), 8), c.revision);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Map(1025 + c.dateAt)), 22), c.date);
        EXPECT_NE(Map(1025 + int(c.length) - 1), 0);
        EXPECT_EQ(Map(1025 + int(c.length)), 0);
        EXPECT_EQ(Map(507), 0);
        EXPECT_EQ(Map(508), 15);
        EXPECT_EQ(Map(509), c.revisionCode);
        // The serial number is stored high byte first: 49124 is 191 * 256 + 228.
        EXPECT_EQ(Map(510) * 256 + Map(511), c.serial);
        EXPECT_EQ(Map(120) & 1, 1);
        EXPECT_EQ(Map(138) & 1, 1);
        EXPECT_EQ(Map(130) & 15, 6); // the forced mode file was made with DUAL_EMG_RATE
    }
    // The last case of the loop is still loaded here; its banner begins with two spaces.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Map(1025)), 2), "  ");
}

// The title and the separator together must fill the space before the date: 13 + 2 and 12 + 3 both
// give 15, and 16 + 2 gives 18 for the elbow. A longer title therefore needs a shorter separator
// or a new date position.
TEST_F(SimInterpreter, TheBannersHaveTheirTitlesDatesAndRevisionsAtFixedPlaces) {
    // The arm-system banners are fixed texts; the other two have their own titles in the same layout.
    struct BANNER {
        SIM_PRODUCT product;
        const char* text; // nullptr: only the layout is fixed
        int titleLength;
        const char* afterTitle;
    };
    const BANNER cases[] = {
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         "K9 Hand/Wrist, 2007-AUG-29-WED @12:10, Revision Number V1.1.0  ",
         13,
         ", "},
        {{"arm elbow", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
         "K9 Elbow Control, 2008-JUL-23-WED @13:30 Revision Nmbr V1.2.0    ",
         16,
         ", "},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER}, nullptr, 13, ", "},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER}, nullptr, 12, ",  "},
    };
    for (const BANNER& c : cases) {
        SCOPED_TRACE(c.product.label);
        SimNodeResetState();
        UseProduct(c.product.system, c.product.controller);
        Start();
        const bool elbow = c.product.controller == K_ELBOW_CONTROLLER;
        // Reads a fixed number of bytes instead of stopping at a zero, so that a banner that ends
        // too early is noticed.
        const std::string banner(reinterpret_cast<const char*>(&Map(1025)), elbow ? 65 : 63);
        if (c.text) {
            EXPECT_EQ(banner, c.text);
        }
        const size_t dateAt = elbow ? 18 : 15;
        // The first comma marks the end of the title, so a title must not contain one.
        EXPECT_EQ(banner.find_first_of(",", 0), size_t(c.titleLength));
        EXPECT_EQ(banner.substr(size_t(c.titleLength), dateAt - size_t(c.titleLength)), c.afterTitle);
        // Text between the 22-character date and the revision at 55: 55 - 15 - 22 = 18 characters,
        // or 15 for the elbow. That is why the elbow's wording is shorter.
        EXPECT_EQ(banner.substr(dateAt + 22, 55 - dateAt - 22),
                  elbow ? " Revision Nmbr " : ", Revision Number ");
        EXPECT_EQ(Map(1025 + (elbow ? 65 : 63)), 0);
    }
}

// Calls the update directly. The low half of 130 takes mode 6 while its upper half stays, so 0xF3
// becomes 0xF6.
TEST_F(SimInterpreter, TheControlModeUpdateTakesTheOptionBitsByTheirEnables) {
    Start();
    Map(130) = 0xF0 | 3;
    Map(96) = 0;
    Map(120) = 0;
    SimNodeUpdateControlMode();
    EXPECT_EQ(Map(130), 0xF6);
    // With both enable registers at 0, bits 4 and 5 are dropped on the way from 130 to 131: 0xF6
    // becomes 0xC6. With 0x80 in both registers they pass.
    EXPECT_EQ(Map(131), 0xC6);
    Map(96) = 0x80;
    Map(120) = 0x80;
    SimNodeUpdateControlMode();
    EXPECT_EQ(Map(131), 0xF6);
}

} // namespace

namespace {

// The low nibbles of the four bytes after 'E' control bits 0 to 3, the high nibbles bits 4 to 7. F
// sets a bit, 0 clears it and 5 keeps it. The last byte asks for the result to be stored.
TEST_F(SimInterpreter, LockConfigurationSetsClearsAndKeepsEachBitByItsNibble) {
    UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
    Start();
    Map(181) = 0x0C;
    // bit 0 set, bit 1 cleared, bit 2 kept, bit 3 cleared; bit 4 cleared, bit 5 set, bit 6 kept, bit 7
    // cleared.
    EXPECT_EQ(Run('A', 'E', 0x0F, 0xF0, 0x55, 0x00, 0), 0);
    // Worked through, 0x0C loses bit 3, keeps bit 2 and gains bits 0 and 5, which gives 0x25.
    EXPECT_EQ(Map(181), (0x0C & ~0x02 & ~0x08) | 0x01 | 0x20);
    EXPECT_EQ(Run('A', 'E', 0x00, 0x0F, 0xFF, 0xFF, 1), 0); // stored as well
    EXPECT_THAT(Slurp(Path("$$ELBOW_EEPROM.SIM")), ::testing::HasSubstr("GLBL_UI_LockCfgFlags="));
    // The combined arm writes its own byte only when asked to store.
    SimNodeResetState();
    UseProduct(K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER);
    Start();
    EXPECT_EQ(Run('A', 'E', 0x0F, 0, 0, 0, 0), 0);
    // The command was accepted but not asked to store, so 396 must still be 0; the same command
    // with a final 1 then sets bit 0.
    EXPECT_EQ(Map(396), 0);
    EXPECT_EQ(Run('A', 'E', 0x0F, 0, 0, 0, 1), 0);
    EXPECT_EQ(Map(396), 1);
}

} // namespace
