/*
 * Simulates the controller at the far end of the link: it applies command packets to a register
 * map and composes the bytes the link reads back. SimNodeExecutePacket is the centre. It turns
 * packets away while a hold runs or a reply waits, unpacks the rest into GLBL_SimNode, lets
 * ExecuteCommand change the map and has ComposeReply fill the reply buffer. The reader fetches
 * that through SimNodeReplyByte and must call SimNodeDropReply before another packet is accepted.
 * The steps share GLBL_SimNode, including the fatal flag that SimFatal raises and later steps
 * test. The first SimNodePower call clears the map.
 */
#include "link/sim/CSRC_SimNode.h"
#include "link/sim/CSRC_SimPackets.h"

#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNodeContext.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

SIM_NODE GLBL_SimNode;
// These names are references into GLBL_SimNode, not copies. They stay valid through
// SimNodeResetState, which assigns over the object in place, and through SimNodeFollowController,
// which swaps the contents of the maps.
std::array<unsigned char, K_SIM_MAP_SIZE>& SimNodeMap = GLBL_SimNode.map;
unsigned char (&SimReplyBuffer)[K_SIM_REPLY_BUFFER_SIZE] = GLBL_SimNode.reply;
int& SimReplyLength = GLBL_SimNode.replyLength;
SimNodeCfgRegsFn GLBL_SimNodeCfgRegs = nullptr;

namespace {

// N comes from the type of the group, so the caller must leave at least N readable values from d
// onward, also when it passes an offset such as d + 2. Only the low byte of each value counts.
template <size_t N> bool DataMatch(const int* d, const std::array<unsigned char, N>& group) {
    for (size_t i = 0; i < N; ++i)
        if ((d[i] & 0xFF) != group[i]) return false;
    return true;
}

bool IsHandWrist() {
    return GLBL_ActiveController != K_ELBOW_CONTROLLER;
}

// Stores the auxiliary items; false (after the fatal path) when the store failed.
bool StoreAux(const char* failureText) {
    if (SimNodeRememberAuxEEPROM(GLBL_SimNode.map.data(), 'W') == 1) return true;
    // With a null text a failed store raises no fatal flag. OptionsCommand stores this way and
    // carries on to its reply.
    if (failureText) SimFatal(failureText);
    return false;
}

// Sets the control mode of commands 58 and 77 'M'. Only modes 0..15 exist.
void SetControlMode(int mode) {
    if (mode < 0 || mode > 15) return;
    int m = mode;
    RememberSimForcedControlMode('W', NameTbl_ControlModes(&m, nullptr));
    if (GLBL_SimNode.fatal) return;
    RememberSimForcedControlMode('R', nullptr);
    // Only the low four bits are the mode: 0x52 with mode 3 becomes 0x53. SimNodeUpdateControlMode
    // then sets the same four bits from forcedMode and derives register 131.
    SimReg(130) = static_cast<unsigned char>((SimReg(130) & 0xF0) | mode);
    SimNodeUpdateControlMode();
    // A mode change leaves the node stopped, so it takes another start, for example command 'U',
    // to get it running again.
    SimNodePower(K_SIM_STOP);
}

// Command 59. True on success; false when a store failed (the step then ends).
bool TwoWordCommand(const int* d) {
    SIM_NODE& s = GLBL_SimNode;
    const int op = d[4];
    const int v = d[5];
    if (DataMatch(d, K_REG322_WORD)) {
        // 'C' and 'W' set the value from v, 'F' and 'T' toggle it. 'C', 'F' and 'R' also move
        // rovingAddr, the address ComposeReply packs from, so the next plain reply shows this
        // register; 'T' and 'W' leave it where it was.
        switch (op) {
            case 'C':
                SimReg(322) = v ? 255 : 0;
                s.rovingAddr = 322;
                break;
            case 'F':
                SimReg(322) = SimReg(322) ? 0 : 255;
                s.rovingAddr = 322;
                break;
            case 'R':
                s.rovingAddr = 322;
                break;
            case 'T':
                SimReg(322) = SimReg(322) ? 0 : 255;
                break;
            case 'W':
                SimReg(322) = v ? 255 : 0;
                break;
            default:
                break;
        }
        return true;
    }
    if (!DataMatch(d, K_WRIST_SCHEME_WORD)) return true;
    // Switching the scheme off also clears bit 4 of register 121, but switching it on does not
    // bring that bit back. Sub-command 'H' of HandWristCommand follows the same rule, so change
    // both together.
    auto setScheme = [](bool on) {
        SimSetBit(1, 5, on);
        if (!on) SimSetBit(121, 4, false);
    };
    switch (op) {
        case 'C':
            setScheme(v != 0);
            s.rovingAddr = 1;
            break;
        case 'F':
            setScheme(!SimBit(1, 5));
            s.rovingAddr = 1;
            break;
        case 'R':
            s.rovingAddr = 1;
            return true;
        case 'T':
            setScheme(!SimBit(1, 5));
            break;
        case 'W':
            setScheme(v != 0);
            break;
        default:
            return true;
    }
    // Only a changed scheme gets here. Register 322 is never stored by this command, and 'R' and
    // unknown operations have already returned.
    return StoreAux("Unable to store Hand/Wrist configuration!");
}

// Command 77. False when a store failed.
bool HandWristCommand(const int* d) {
    if (!DataMatch(d, K_CONFIG_GROUP)) return true;
    const int sub = d[2];
    if (sub == 'M') {
        // The mode travels as value, complement, value: mode 5 needs 5, 250, 5 in d[3] to d[5].
        // This comes before the hand/wrist test, so an elbow controller accepts it too.
        if (d[5] == d[3] && (d[3] ^ d[4]) == 255) SetControlMode(d[3]);
        return true;
    }
    if (!IsHandWrist()) return true;
    constexpr char K_MESSAGE[] = "Unable to store K9 Hand/Wrist configuration!";
    if (sub == 'R') {
        if (d[5] != K_CONFIG_R_CHECK) return true;
        // 136 leaves a bit as it is, zero clears it and other values set it.
        if (d[3] != 136) SimSetBit(184, 1, d[3] != 0);
        if (d[4] != 136) SimSetBit(184, 2, d[4] != 0);
        // Bit 1 implies bit 2: d[3] = 1 with d[4] = 0 ends with both set.
        if (SimBit(184, 1)) SimSetBit(184, 2, true);
        return StoreAux(K_MESSAGE);
    }
    // The remaining sub-commands use a different layout from 'M': value, value, complement, as in
    // 1, 1, 254. A packet that fails the check changes nothing but still gets its reply.
    if (d[4] != d[3] || (d[3] ^ d[5]) != 255) return true;
    switch (sub) {
        case 'H':
            if (d[3] == 0) {
                SimSetBit(1, 5, false);
                SimSetBit(121, 4, false);
            } else {
                SimSetBit(1, 5, true);
            }
            return StoreAux(K_MESSAGE);
        case 'Q':
            SimSetBit(1, 0, d[3] != 0);
            SimSetBit(184, 1, d[3] != 0);
            SimSetBit(184, 2, d[3] != 0);
            return StoreAux(K_MESSAGE);
        case 'T':
            // Hardware types from this one upward ignore the command. Below it, 0 clears bit 1 of
            // register 0 and sets bit 1 of register 4, 1 only clears the latter, and 2 sets both.
            // Other values change no bit, yet the store still runs.
            if (SimHandTDInterfaceHardwareType() >= K_TDIF_20040120) return true;
            if (d[3] == 0) {
                SimSetBit(0, 1, false);
                SimSetBit(4, 1, true);
            } else if (d[3] == 1) {
                SimSetBit(4, 1, false);
            } else if (d[3] == 2) {
                SimSetBit(0, 1, true);
                SimSetBit(4, 1, true);
            }
            return StoreAux(K_MESSAGE);
        default:
            return true;
    }
}

// Command 83. False when the step must end.
bool OptionsCommand(const int* d) {
    // The value must arrive three times over, in d[3], d[4] and d[5], or this group is skipped.
    // 'A' and 'C' store the change, while 'D' alters only the map.
    if (DataMatch(d, K_FLAG_OP_GROUP) && d[3] == d[4] && d[4] == d[5]) {
        const int v = d[3];
        switch (d[2]) {
            case 'A':
                if (v == 255 || v == 0) {
                    SimReg(368) = static_cast<unsigned char>(v);
                    StoreAux(nullptr);
                }
                break;
            case 'C':
                SimReg(363) = static_cast<unsigned char>(v);
                StoreAux(nullptr);
                break;
            case 'D':
                SimReg(351) = v ? 255 : 0;
                break;
            default:
                break;
        }
    }
    // Tested in addition to the flag group, not instead of it.
    if (DataMatch(d, K_SYSTEM_OP_GROUP)) {
        switch (d[5]) {
            case 'A':
                SimNodeAutoCal(-1);
                break;
            case 'R':
                SimNodeRememberCfgBlock(GLBL_SimNode.map.data(), 'R');
                // The block call reports failure through the flag. Returning false makes
                // ExecuteCommand give 0, which ends the step without a reply.
                if (GLBL_SimNode.fatal) return false;
                SimNodeUpdateControlMode();
                break;
            case 'S':
                SimNodeRememberCfgBlock(GLBL_SimNode.map.data(), 'W');
                if (GLBL_SimNode.fatal) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

// Command 67: the configuration block of the current mode as an EEPROM reply. 1, or -8.
int CfgBlockReply() {
    SIM_NODE& s = GLBL_SimNode;
    if (s.repliesDisabled) return 1;
    std::array<int, 48> values{};
    const int count = SimNodeCfgBlockValues(values.data(), int(values.size()));
    const bool combined = GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM;
    int length = 0;
    // A negative count still goes to a packet builder, with no values, so the length it returns
    // decides between a reply and K_SIM_CFG_REPLY_FAILED.
    if (count < 0) {
        length = combined ? GenExpandedEEPROM_FastPktVantorArm(nullptr, 0, s.reply)
                          : GenSimEEPROMFastPkt(nullptr, 0, s.reply);
    } else if (combined) {
        length = GenExpandedEEPROM_FastPktVantorArm(values.data(), count, s.reply);
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2 &&
               SimHandTactraControlType() >= K_TACTRA_20050927) {
        length = GenExpandedEEPROM_FastPkt(values.data(), count, s.reply);
    } else {
        length = GenSimEEPROMFastPkt(values.data(), count, s.reply);
    }
    if (length < 1) return K_SIM_CFG_REPLY_FAILED;
    // A length of 1 or more makes the later ComposeReply leave this buffer alone.
    s.replyLength = length;
    return 1;
}

// Applies the command in GLBL_SimNode.command / d: 1 to go on to the reply, 0 when the step ends
// without one (the fatal path ran), -8 when the configuration-block reply failed.
int ExecuteCommand() {
    SIM_NODE& s = GLBL_SimNode;
    const int* d = s.d.data();
    // High byte first: 3 and 8 give 776. It is worked out for every command, although several give
    // d[0] and d[1] another meaning, so it counts only in the cases that use it.
    const int addr = d[0] * 256 + d[1];
    // Cases that return a bool yield 1 or 0. Unknown commands and those with wrong check bytes
    // return true, so they change nothing and still get the ordinary reply.
    switch (s.command) {
        case '8':
            SimNodeExtendedCommand(d);
            QueueStreamPresets(2, 239);
            return true;
        case ':':
            if (DataMatch(d, K_MODE_GROUP) && (d[3] ^ d[4]) == 255 && d[5] == d[3]) SetControlMode(d[3]);
            return !s.fatal;
        case ';':
            return TwoWordCommand(d);
        case '?': {
            const int stream = d[0];
            // The stream number must come as value, complement, value: 165, 90, 165 passes.
            if (d[1] != (stream ^ 255) || d[2] != stream) return true;
            // Register 776 holds only the request. SimNodeStreamSwitch copies it to 777, the
            // register ComposeReply obeys. Numbers from 33 up, other than 165 and 255, are stored
            // as 0.
            SimReg(776) =
                (stream < 33 || stream == 165 || stream == 255) ? static_cast<unsigned char>(stream) : 0;
            // The preset has its own check, for example 2, 253, 2, and waits in pendingPreset
            // until SimNodeStreamSwitch makes stream 165 live.
            if (stream == 165 && d[3] == d[5] && d[4] == (d[3] ^ 255)) s.pendingPreset = d[3];
            return true;
        }
        case 'A':
            if (d[0] == 'E' && (GLBL_ActiveController == K_ELBOW_CONTROLLER ||
                                GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM))
                SimNodeLockConfig(s.command, d);
            return !s.fatal;
        case 'C':
            return CfgBlockReply();
        case 'D':
            // An address past the map cannot come from the program; one from the serial port is ignored.
            if (addr >= K_SIM_MAP_SIZE) return true;
            s.rovingAddr = addr;
            // While stream 165 is live, the same packet can also add a range. Its index, 0 to 7,
            // comes twice and then as complement: 3, 3, 252.
            if (SimReg(777) == 165 && d[3] == d[4] && d[5] == 255 - d[3] && d[3] <= 7)
                AddStreamRange(d[3], addr);
            return true;
        case 'E':
            SimReg(162) = static_cast<unsigned char>(d[0]);
            SimReg(163) = static_cast<unsigned char>(d[1]);
            SimReg(164) = static_cast<unsigned char>(d[2]);
            // The simulated stuck cell keeps its old content, while registers 162 to 164 still
            // show the write as sent. Only a later read with 'I' reveals the difference.
            if (addr != s.faults.stuckExtCell) s.extEEPROM[size_t(addr)] = static_cast<unsigned char>(d[2]);
            return true;
        case 'F':
            if (addr >= K_SIM_MAP_SIZE) return true;
            if (d[2] == '&')
                SimReg(addr) &= static_cast<unsigned char>(d[3]);
            else if (d[2] == '|')
                SimReg(addr) |= static_cast<unsigned char>(d[3]);
            else
                SimReg(addr) ^= static_cast<unsigned char>(d[3]);
            // The mask may have hit register 96, 120 or 130, from which the mode bits in 131 are
            // derived.
            SimNodeUpdateControlMode();
            return true;
        case 'H':
            // The six flags fill bits 2 to 7 of register 148. Bits 0 and 1 belong to command 'Q'
            // and are left alone.
            for (int i = 0; i < 6; ++i)
                SimSetBit(148, 2 + i, d[i] != 0);
            return StoreAux("Unable to store user feedback signals selections!");
        case 'I':
            // Registers 162 to 164 keep their earlier contents, so the program does not see the
            // requested address come back. The step itself still gets a reply.
            if (addr == s.faults.unansweredExtCell) return true;
            SimReg(162) = static_cast<unsigned char>(d[0]);
            SimReg(163) = static_cast<unsigned char>(d[1]);
            SimReg(164) = s.extEEPROM[size_t(addr)];
            return true;
        case 'J': {
            const int a = d[0] + K_INT_EEPROM_ADDR_FIRST;
            if (!DataMatch(d + 2, K_INT_EEPROM_GROUP) ||
                (d[5] != K_INT_EEPROM_PLAIN && d[5] != K_INT_EEPROM_ECHO))
                return true;
            // Only addresses that IsIntEEPROMAddr accepts are written. The echo variant also
            // points the next plain reply at the cell.
            if (IsIntEEPROMAddr(a)) {
                SimReg(a) = static_cast<unsigned char>(d[1]);
                if (d[5] == K_INT_EEPROM_ECHO) s.rovingAddr = a;
            }
            return true;
        }
        case 'M':
            return HandWristCommand(d) && !s.fatal;
        case 'N':
            QueueStreamPresets(d[0], d[1]);
            QueueStreamPresets(d[2], d[3]);
            QueueStreamPresets(d[4], d[5]);
            return true;
        case 'P':
            if (d[1] != 0 || d[2] != 0 || d[3] != 255 || d[4] != 255 || d[5] != 255) return true;
            SimReg(415) = SimReg(134) = d[0] ? 10 : 0;
            return StoreAux("Unable to store auto-switch-back timer operating status!");
        case 'Q':
            if (d[1] != 0 || d[2] != 0 || d[3] != 255 || d[4] != 255 || d[5] != 255) return true;
            // Three cases share the two bits: 0 clears both, 1 sets only bit 0, and other values
            // set only bit 1.
            SimSetBit(148, 0, d[0] == 1);
            SimSetBit(148, 1, d[0] != 0 && d[0] != 1);
            return StoreAux("Unable to store power level setting!");
        case 'R': {
            const int first = addr;
            const int second = d[3] * 256 + d[4];
            // A high byte of 255 marks a half of the packet as unused. Both addresses are checked
            // before either is written, so a bad second address also cancels the first write.
            if ((d[0] != 255 && first >= K_SIM_MAP_SIZE) || (d[3] != 255 && second >= K_SIM_MAP_SIZE))
                return true;
            if (d[0] != 255) SimReg(first) = static_cast<unsigned char>(d[2]);
            if (d[3] != 255) SimReg(second) = static_cast<unsigned char>(d[5]);
            return true;
        }
        case 'S':
            return OptionsCommand(d);
        case 'U':
            for (int i = 0; i < 6; ++i)
                if (d[i] != K_RESET_WORD[size_t(i)]) return true;
            // The stop must come first, because SimNodePower ignores a start while the node is
            // running and no hold would begin.
            SimNodePower(K_SIM_STOP);
            SimNodePower(K_SIM_START_WITH_HOLD);
            return true;
        case 'W':
        case 'X':
        case 'Y':
        case 'Z': {
            if (addr >= K_SIM_MAP_SIZE) return true;
            // The letter gives the number of bytes: 'W' writes one and 'Z' four. 'Y' takes d[2] to
            // d[4]. A run that reaches the end of the map is cut short there.
            const int count = s.command - 'W' + 1;
            for (int i = 0; i < count && addr + i < K_SIM_MAP_SIZE; ++i)
                SimReg(addr + i) = static_cast<unsigned char>(d[2 + i]);
            return true;
        }
        default:
            return true;
    }
}

// Step 8: the reply of this step, when none is pending and replies are on.
void ComposeReply() {
    SIM_NODE& s = GLBL_SimNode;
    if (s.replyLength >= 1 || s.repliesDisabled) return;
    const int stream = SimReg(777);
    // Stream 255 sends nothing, but the switch is still made here; without it a request for
    // another stream would never be taken up in this state.
    if (stream == 255) {
        SimNodeStreamSwitch();
        return;
    }
    int length = 0;
    if (stream == 165) {
        length = SimNodeStreamStep(s.reply);
    } else {
        // The stream number was read before this switch. When the switch makes 165 live, this step
        // still sends a plain packet and the first stream packet comes with the next step.
        SimNodeStreamSwitch();
        length = GenSimFastPkt(s.map.data(), s.rovingAddr < K_SIM_MAP_SIZE ? s.rovingAddr : 0, s.reply);
    }
    s.replyLength = length;
}

// Compares twelve characters and ignores the case of ASCII letters. It stops at the first
// difference, so a shorter string fails at its terminator and is not read beyond it, as long as
// the other text has all twelve.
bool IsPseudoPacketText(const unsigned char* p, const char* text) {
    for (int i = 0; i < 12; ++i) {
        const unsigned char a = p[i];
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const unsigned char la = (a >= 'A' && a <= 'Z') ? a + 32 : a;
        const unsigned char lb = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        if (la != lb) return false;
    }
    return true;
}

} // namespace

void SimNodeResetState() {
    // The file packs and blocks are made once per program; a fresh simulator keeps using them.
    SIM_NODE& s = GLBL_SimNode;
    TEXT_FILE_PACK* jumperFile = s.jumperFile;
    TEXT_FILE_PACK* eepromFile = s.eepromFile;
    MEMBLK* jumperBlock = s.jumperBlock;
    MEMBLK* auxBlock = s.auxBlock;
    MEMBLK* cfgBlock = s.cfgBlock;
    // s refers to this same object, so the assignment wipes the five pointers as well. They have
    // to be saved before it and put back after it.
    GLBL_SimNode = SIM_NODE{};
    s.jumperFile = jumperFile;
    s.eepromFile = eepromFile;
    s.jumperBlock = jumperBlock;
    s.auxBlock = auxBlock;
    s.cfgBlock = cfgBlock;
    ClearStreamList(&GLBL_SimNode.workingList);
    ClearStreamList(&GLBL_SimNode.currentList);
}

void SimNodeSeedRandom(unsigned seed) {
    // The generator is part of GLBL_SimNode, so SimNodeResetState replaces it. For a repeatable
    // run, seed after the reset.
    GLBL_SimNode.rng.seed(seed);
}

int SimNodeReplyByte(int position) {
    const int length = std::min(SimReplyLength, K_SIM_REPLY_BUFFER_SIZE);
    // Reading does not consume anything. With a length of 5, positions 0 to 4 give bytes and all
    // others give -1.
    return position >= 0 && position < length ? SimReplyBuffer[position] : -1;
}

void SimNodeDropReply() {
    // Only the length is cleared; the old bytes stay in the buffer but can no longer be read
    // through SimNodeReplyByte. SimNodeExecutePacket then accepts packets again.
    SimReplyLength = 0;
}

SIM_CALLS SimNodeLinkCalls() {
    // The order has to match the members of SIM_CALLS. The last entry lets the link install
    // GLBL_SimNodeCfgRegs.
    return {SimNodeExecutePacket, SimNodeReplyByte, SimNodeDropReply, ScanRxCmdPacket,
            [](SimNodeCfgRegsFn regs) { GLBL_SimNodeCfgRegs = regs; }};
}

int SimNodePseudoPacket(const char* text) {
    if (!text) return -2;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // A hand/wrist command packet also begins with '~': only all twelve characters tell them apart.
    if (IsPseudoPacketText(p, K_SIM_REPLIES_OFF_TEXT)) return K_SIM_REPLIES_OFF;
    if (IsPseudoPacketText(p, K_SIM_REPLIES_ON_TEXT)) return K_SIM_REPLIES_ON;
    return -2;
}

int SimNodeExecutePacket(const unsigned char* packet) {
    SIM_NODE& s = GLBL_SimNode;
    SimNodeTick(K_SIM_TICK_STEP);
    // A packet that arrives during the hold is dropped, not queued, so the sender has to repeat
    // it.
    if (s.hold > 0) return K_SIM_HOLD_RUNNING;
    if (s.replyLength >= 1) {
        // The pause slows a caller that polls in a loop until it has read and dropped the reply.
        DelayMs(10);
        return K_SIM_REPLY_PENDING;
    }
    if (packet) {
        const int pseudo = SimNodePseudoPacket(reinterpret_cast<const char*>(packet));
        if (pseudo == K_SIM_REPLIES_ON) s.repliesDisabled = 0;
        if (pseudo == K_SIM_REPLIES_OFF) s.repliesDisabled = 1;
        // Pseudo packets end here: they are not logged, do not reach ExecuteCommand and produce no
        // reply.
        if (pseudo != -2) return K_SIM_PSEUDO_PACKET;
    }
    if (!packet) {
        // A call without a packet still moves the simulator on, which is how streamed replies
        // continue between commands.
        ComposeReply();
        SimNodeTick(K_SIM_TICK_STEP);
        return K_SIM_NO_PACKET;
    }
    int command = 0;
    int data[6] = {};
    // A packet that cannot be unpacked is neither logged nor executed, but the node still answers
    // with its ordinary reply. The return value is then the length of that reply.
    if (UnpackCmdPacket(packet, &command, data) != 0) {
        if (s.repliesDisabled) return K_SIM_NO_PACKET;
        ComposeReply();
        return s.replyLength;
    }
    s.command = command;
    for (int i = 0; i < 6; ++i)
        s.d[size_t(i)] = data[i];
    SIM_REQUEST request;
    std::copy(packet, packet + 3, request.header.begin());
    request.command = command;
    std::copy(data, data + 6, request.d.begin());
    // The log keeps the latest K_SIM_REQUEST_LOG_SIZE requests; the oldest makes room.
    if (s.requests.size() >= K_SIM_REQUEST_LOG_SIZE) s.requests.erase(s.requests.begin());
    s.requests.push_back(request);
    // Cleared for each packet, so that an earlier failure does not end this step.
    s.fatal = false;
    const int stuck = s.faults.stuckCell;
    // The stuck map cell is saved here and put back after the command. The command can write to it
    // and read it meanwhile, but the reply composed afterwards shows the old value.
    const unsigned char stuckValue = stuck >= 0 && stuck < K_SIM_MAP_SIZE ? SimReg(stuck) : 0;
    const int executed = ExecuteCommand();
    if (stuck >= 0 && stuck < K_SIM_MAP_SIZE) SimReg(stuck) = stuckValue;
    // Zero means no countdown. With 3, the third executed packet still takes effect, but replies
    // are already off when ComposeReply runs for it.
    if (s.faults.silentAfterPackets > 0 && --s.faults.silentAfterPackets == 0) s.repliesDisabled = 1;
    if (s.fatal || executed == 0) return 0;
    if (executed == K_SIM_CFG_REPLY_FAILED) return K_SIM_CFG_REPLY_FAILED;
    ComposeReply();
    SimNodeTick(K_SIM_TICK_STEP);
    return 0;
}

int SimNodePower(int op) {
    SIM_NODE& s = GLBL_SimNode;
    // The first call powers the node up whatever op is, even K_SIM_STOP. The map is cleared before
    // the grip settings are seeded, or they would be lost.
    if (!s.powered) {
        s.powered = true;
        s.map.fill(0);
        // A packet that came before power-on may have written the identity into the map just cleared.
        s.identityDone = 0;
        SimNodeSeedGripSettings();
        ResetStreamList();
    }
    switch (op) {
        case K_SIM_START:
        case K_SIM_START_WITH_HOLD:
            // A start while running changes nothing, so it neither restarts a hold nor calibrates
            // again.
            if (!s.running) {
                s.hold = op == K_SIM_START_WITH_HOLD ? K_SIM_START_HOLD_TICKS : 0;
                s.running = 1;
                SimNodeTick(K_SIM_TICK_RESET);
                SimNodeAutoCal(-1);
                ResetStreamList();
            }
            break;
        case K_SIM_STOP:
            // A stop leaves the map and the powered flag alone, so the next start finds the
            // registers as they were.
            s.running = 0;
            break;
        default:
            break;
    }
    return 1;
}

namespace {

struct SIM_IDENTITY {
    int serialNumber;
    char revisionCode;
    const char* banner;
};

// Product title from position 0 with the family letter at 6; the firmware date from 15 (elbow: 18);
// the revision from 55, padded with blanks to 63 characters (elbow: 65).
constexpr SIM_IDENTITY K_ARM_HAND_WRIST{49124, '|',
                                        "K9 Hand/Wrist, 2007-AUG-29-WED @12:10, Revision Number V1.1.0  "};
constexpr SIM_IDENTITY K_ARM_ELBOW{49125, '}',
                                   "K9 Elbow Control, 2008-JUL-23-WED @13:30 Revision Nmbr V1.2.0    "};
constexpr SIM_IDENTITY K_CORLAN2{49123, '{',
                                 "CL2 - NSeries, 2005-NOV-17-THU @15:20, Revision Number X.87    "};
constexpr SIM_IDENTITY K_VANTOR_ARM{49126, '~',
                                    "  VAN iArm X,  2005-OCT-19-WED @14:30, Revision Number X1.0.1  "};

} // namespace

int SimNodeIdentify() {
    SIM_NODE& s = GLBL_SimNode;
    // Without a known controller and system no identity can be chosen, so nothing is written. The
    // caller gets 0, the same result as when the remembered mode is 0.
    if (GLBL_ActiveController == K_NO_VALUE || GLBL_ControlSystem == K_NO_VALUE) return 0;
    SimSetBit(120, 0, true);
    SimSetBit(138, 0, true);
    // Used for every control system that the two tests below do not name.
    const SIM_IDENTITY* id = &K_CORLAN2;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3)
        id = GLBL_ActiveController == K_ELBOW_CONTROLLER ? &K_ARM_ELBOW : &K_ARM_HAND_WRIST;
    else if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM)
        id = &K_VANTOR_ARM;
    SimReg(1023) = 255;
    const size_t n = std::strlen(id->banner);
    for (size_t i = 0; i < n; ++i)
        SimReg(1025 + int(i)) = static_cast<unsigned char>(id->banner[i]);
    SimReg(507) = 0;
    SimReg(508) = 15;
    SimReg(509) = static_cast<unsigned char>(id->revisionCode);
    // The serial number is split high byte first: 49124 becomes 191 and 228.
    SimReg(510) = static_cast<unsigned char>(id->serialNumber >> 8);
    SimReg(511) = static_cast<unsigned char>(id->serialNumber & 0xFF);
    const int mode = RememberSimForcedControlMode('R', nullptr);
    SimReg(130) = static_cast<unsigned char>(SimReg(130) | mode);
    SimNodeUpdateControlMode();
    SimReg(674) = 0;
    // A reply already waiting was packed from the map before the identity was written. It is
    // packed again so that the reader does not get outdated registers.
    if (s.replyLength >= 1) {
        s.replyLength =
            GenSimFastPkt(s.map.data(), s.rovingAddr < K_SIM_MAP_SIZE ? s.rovingAddr : 0, s.reply);
    }
    return mode != 0 ? 1 : 0;
}

void SimNodeUpdateControlMode() {
    const int m = GLBL_SimNode.forcedMode;
    // Only the low four bits of this value survive, since the calls below set bits 4 to 7 one by
    // one. Bits 6 and 7 are copied from register 130; bit 5 also needs register 96 at 128 or more,
    // and bit 4 needs the same of register 120. With mode 3, register 130 at 0x70, 96 at 200 and
    // 120 at 0, register 131 becomes 0x63.
    SimReg(131) = static_cast<unsigned char>(m);
    SimReg(130) = static_cast<unsigned char>((m & 15) | (SimReg(130) & 0xF0));
    SimSetBit(131, 5, SimReg(96) >= 128 && SimBit(130, 5));
    SimSetBit(131, 6, SimBit(130, 6));
    SimSetBit(131, 4, SimReg(120) >= 128 && SimBit(130, 4));
    SimSetBit(131, 7, SimBit(130, 7));
}

int SimNodeLockConfig(int command, const int* d) {
    if (command != 'A' || !d || d[0] != 'E') return -2;
    const bool elbow = GLBL_ActiveController == K_ELBOW_CONTROLLER;
    if (!elbow && GLBL_ControlSystem != K_CTRL_SYSTEM_VANTOR_ARM) return -2;
    const int address = elbow ? 181 : 396;
    int value = SimReg(address);
    // Each of d[1] to d[4] steers two bits: its low half bit i, its high half bit i + 4. A half of
    // 15 sets the bit, 0 clears it and other values leave it. 0xF0 in d[1] sets bit 4 and clears
    // bit 0.
    for (int i = 0; i < 4; ++i) {
        const int low = d[i + 1] & 0x0F;
        const int high = (d[i + 1] >> 4) & 0x0F;
        if (low == 0x0F) value |= 1 << i;
        if (low == 0) value &= ~(1 << i);
        if (high == 0x0F) value |= 1 << (i + 4);
        if (high == 0) value &= ~(1 << (i + 4));
    }
    // For the elbow the map changes at once and d[5] decides only whether it is also stored. For
    // the other system a zero d[5] means that nothing changes at all.
    if (elbow) {
        SimReg(181) = static_cast<unsigned char>(value);
        if (d[5] != 0 && !StoreAux("Unable to store Lock configuration data!")) return -2;
    } else if (d[5] != 0) {
        SimReg(396) = static_cast<unsigned char>(value);
    }
    return 1;
}

void SimNodeStoreWord(int address, int value) {
    // Both bytes must fit in the map, or neither is written. The high byte goes first: 0xFFFE is
    // stored as 255, 254.
    if (address < 0 || address + 1 >= K_SIM_MAP_SIZE) return;
    SimReg(address) = static_cast<unsigned char>((value >> 8) & 0xFF);
    SimReg(address + 1) = static_cast<unsigned char>(value & 0xFF);
}

int SimHandByte(int handAddress) {
    // The simulated hand: a fitted wrist, moderate limits, and the device byte of a hand that cannot switch
    // between hand and wrist control (a demonstration keeps the plain control modes).
    switch (handAddress) {
        case 0x0426:
            return 0x0A;
        case 0x0448:
            return 120;
        case 0x0470:
            return 4;
        case 0x0472:
            return 60;
        case 0x0474:
            return 100;
        case 0x0476:
            return 16;
        default:
            return 0;
    }
}

int SimNodeExtendedCommand(const int* d) {
    if (!d) return -2;
    SIM_NODE& s = GLBL_SimNode;
    switch (d[0]) {
        case 'B':
            SimReg(113) = static_cast<unsigned char>(d[1]);
            SimReg(114) = static_cast<unsigned char>(d[2]);
            break;
        case 'E':
            SimReg(1552) = static_cast<unsigned char>(d[1]);
            SimReg(1553) = static_cast<unsigned char>(d[2]);
            // With d[3] at zero only the address registers change, and the earlier write value
            // stays.
            if (d[3] != 0) {
                s.eepromWriteValueHi = d[4];
                s.eepromWriteValueLo = d[5];
            }
            break;
        case 'G':
            SimReg(1552) = static_cast<unsigned char>(d[1]);
            SimReg(1553) = static_cast<unsigned char>(d[2]);
            // The address is two bytes, high first: 0x04 and 0x70 ask for 0x0470, which reads 4.
            // SimHandByte gives 0 for addresses it does not list.
            SimReg(1554) = static_cast<unsigned char>(SimHandByte(d[1] * 256 + d[2]));
            break;
        case 'P':
            // Group and sub-command are noted first, even for an unknown sub-command. Most results
            // then go to the word at 1544.
            SimReg(1550) = 'P';
            SimReg(1551) = static_cast<unsigned char>(d[1]);
            switch (d[1]) {
                case 'A':
                    SimNodeStoreWord(1544, 0);
                    SimReg(1546) = 0;
                    SimReg(1547) = static_cast<unsigned char>(d[2]);
                    SimReg(1548) = static_cast<unsigned char>(d[3]);
                    SimReg(1549) = static_cast<unsigned char>(d[4]);
                    break;
                case 'C':
                    SimReg(1544) = d[2] ? 'N' : 'F';
                    break;
                case 'E': {
                    int bit = -1;
                    if (d[2] == 'B') bit = 0;
                    if (d[2] == 'P') bit = 1;
                    if (d[2] == 'E') bit = 2;
                    // 'W' replaces the whole register and reports 255. 'B', 'P' and 'E' act on bit
                    // 0, 1 or 2 and report that number; a d[3] of 'T' toggles the bit. Other
                    // letters change neither the register nor the result.
                    if (d[2] == 'W') {
                        SimReg(323) = static_cast<unsigned char>(d[3]);
                        SimNodeStoreWord(1544, 255);
                    } else if (bit >= 0) {
                        if (d[3] == 'T')
                            SimSetBit(323, bit, !SimBit(323, bit));
                        else
                            SimSetBit(323, bit, d[3] != 0);
                        SimNodeStoreWord(1544, bit);
                    }
                    break;
                }
                case 'G':
                    SimNodeStoreWord(1544, 0);
                    SimReg(1546) = 0;
                    SimReg(1547) = static_cast<unsigned char>(d[2]);
                    break;
                case 'P': {
                    // toupper is defined only for unsigned char values and EOF, hence the mask.
                    const int c = std::toupper(d[2] & 0xFF);
                    if (c != 'W' && c != 'R') SimNodeStoreWord(1544, 0xFFFE);
                    break;
                }
                case 'R':
                case 'S':
                    SimNodeStoreWord(1544, 0);
                    break;
                default:
                    break;
            }
            break;
        case 'V':
            SimReg(1568) = static_cast<unsigned char>(d[1]);
            SimReg(1569) = static_cast<unsigned char>(d[2]);
            break;
        case 'Z':
            if (DataMatch(d + 1, K_EXT_ZERO_WORD)) SimNodeStoreWord(1544, 0);
            break;
        default:
            break;
    }
    return 1;
}

void SimNodeStreamSwitch() {
    SIM_NODE& s = GLBL_SimNode;
    SimReg(600) = SimReg(616);
    SimReg(601) = SimReg(617);
    SimReg(777) = SimReg(776);
    // A preset that arrived with the request is loaded once, when stream 165 is live, and then
    // forgotten. Under another stream it stays pending.
    if (SimReg(777) == 165 && s.pendingPreset != K_NO_VALUE) {
        LoadPresetStreamList(s.pendingPreset, &s.workingList);
        s.pendingPreset = K_NO_VALUE;
    }
}

void SimFatal(const char* text) {
    // Set before the shutdown call, so that callers see the failure if control comes back to them.
    GLBL_SimNode.fatal = true;
    FatalShutDown(text);
}

uint32_t SimHandSingleSiteControlModeType() {
    return GLBL_HandDevCaps.SingleSiteControlModeType;
}

uint32_t SimHandTactraControlType() {
    return GLBL_HandDevCaps.TactraControlType;
}

uint32_t SimHandTDInterfaceHardwareType() {
    return GLBL_HandDevCaps.TD_InterfaceHardwareType;
}

void SimNodeUseSeparateMaps() {
    GLBL_SimNode.separateMaps = true;
    // The live map now counts as that of the active controller; the other one waits in otherMap.
    GLBL_SimNode.mapOwner = GLBL_ActiveController;
}

void SimNodeFollowController() {
    SIM_NODE& s = GLBL_SimNode;
    if (!s.separateMaps || GLBL_ControlSystem != K_CTRL_SYSTEM_OSTREL_ARM_3 ||
        s.mapOwner == GLBL_ActiveController)
        return;
    // The contents are exchanged, so s.map and SimNodeMap always mean the live side. The owner
    // must be updated along with them, or the next call would swap them back.
    std::swap(s.map, s.otherMap);
    std::swap(s.extEEPROM, s.otherExtEEPROM);
    s.mapOwner = GLBL_ActiveController;
}

std::array<unsigned char, K_SIM_MAP_SIZE>& SimNodeControllerMap(int controller) {
    SIM_NODE& s = GLBL_SimNode;
    // The live map is the answer unless separate maps are in use, an owner is set and another
    // controller is asked for. The reference returned follows the live or waiting side, not the
    // controller, so fetch it again after SimNodeFollowController has swapped.
    const bool other = s.separateMaps && s.mapOwner != -32767 && controller != s.mapOwner;
    return other ? s.otherMap : s.map;
}

std::vector<unsigned char>& SimNodeControllerExtEEPROM(int controller) {
    SIM_NODE& s = GLBL_SimNode;
    const bool other = s.separateMaps && s.mapOwner != -32767 && controller != s.mapOwner;
    return other ? s.otherExtEEPROM : s.extEEPROM;
}

void SimNodeSilence(int silent) {
    static constexpr char K_SIM_SILENCE_PACKET[] = "~YDHNFGV****";
    static constexpr char K_SIM_REVIVE_PACKET[] = "~OGMJRB*****";
    // Sent down the normal packet path, so it is turned away like other packets while a hold runs
    // or a reply waits.
    SimNodeExecutePacket(
        reinterpret_cast<const unsigned char*>(silent ? K_SIM_SILENCE_PACKET : K_SIM_REVIVE_PACKET));
}
