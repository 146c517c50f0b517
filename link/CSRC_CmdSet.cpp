/*
 * Turns requests for the arm controllers into serial command packets, reads registers back to
 * confirm some of them, and parses typed command lines. The builders split values into bytes and
 * go through Send, so their usual result is 1 for a packet that went out and -2 for a refusal or
 * failure. Writes that need it send the guard packet first and pause before the command itself.
 * Packets go to the active controller, so functions meant for the elbow or the hand/wrist
 * controller switch to it first, and GLBL_WaitForPacket is shared by several of them. The parsers
 * either return a command with its six data bytes or check an EEPROM write completely before
 * sending it.
 */
#include "link/CSRC_CmdSet.h"

#include "platform/CSRC_TextTrim.h"
#include "link/CSRC_RegisterMap.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_SerialDriver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Characters beyond this count are dropped by FirstChars, so a longer line is parsed by its
// beginning instead of being refused.
constexpr size_t K_TERMINAL_LINE_MAX = 72;

// With Lo this splits a 16-bit address for the packet: 0x0142 becomes 0x01 and 0x42. Higher bits
// are cut off, so a caller that must refuse them checks the range itself.
int Hi(int address) {
    return (address >> 8) & 0xFF;
}
int Lo(int address) {
    return address & 0xFF;
}

// Builders report 1 for a packet that went out and pass a failed send on as -2.
int Send(int command, int d0, int d1, int d2, int d3, int d4, int d5, int sendMode = K_SEND_AWAIT_REPLY) {
    // A result of 0 counts as sent too, so callers here need only compare with 1.
    return SendCmdPacket(command, d0, d1, d2, d3, d4, d5, sendMode) >= 0 ? 1 : -2;
}

int SendSystemOp(int letter) {
    const auto& g = K_SYSTEM_OP_GROUP;
    return Send(K_CMD_SYSTEM_OP, g[0], g[1], g[2], g[3], g[4], letter);
}

// The value goes out three times. The result is that of the send, not a confirmation that the flag
// changed.
int SendFlagOp(int letter, int v) {
    const auto& g = K_FLAG_OP_GROUP;
    const int r = Send(K_CMD_SYSTEM_OP, g[0], g[1], letter, v, v, v);
    DelayMs(10);
    ReceivePump();
    return r;
}

// Callers usually pass a value together with its complement to 255; mode 5, for instance, goes out
// as 5, 250, 5.
int SendConfigOp(int letter, int a, int b, int c) {
    return Send(K_CMD_CONFIG, K_CONFIG_GROUP[0], K_CONFIG_GROUP[1], letter, a, b, c);
}

// No reply is awaited, so 1 says only that the packet went out. GetElbowLockCfgState reads
// register 181 to see what the controller holds.
int SendLockCfg(int d1, int d2, int d3, int d4) {
    return Send(K_CMD_LOCK_CFG, 'E', d1, d2, d3, d4, 255, K_SEND_NO_REPLY);
}

// A switch stays in force after the caller returns, so later commands go to the new controller.
// MirrorSeqSettingOnElbow is the helper that switches back.
bool MakeActive(int controller) {
    if (GLBL_ActiveController == controller) return true;
    return GLBL_LinkCalls.SelectActiveController(controller, K_LINK_THOROUGH) == 1;
}

int Rejected(const char* text, const char* caption) {
    AppMessageBox(text, caption, 0);
    return -2;
}

// One bit of a status register by command 70 with the layout the feedback builders use.
void SendStatusBit(int address, int bit, bool set) {
    // For bit 5, setting sends '|' with 0x20 and clearing sends '&' with 0xDF, so the other bits
    // keep their values.
    const int mask = 1 << bit;
    Send(K_CMD_REG_BIT_OP, Hi(address), Lo(address), set ? '|' : '&', set ? mask : (~mask & 0xFF), 0, 0);
    DelayMs(10);
}

// The elbow follows the hand/wrist controller's sequential-mode settings when its firmware knows mode 15.
int MirrorSeqSettingOnElbow(bool setBit) {
    // With nothing to mirror the result is 1, so the caller's own setting still counts as made.
    if (GLBL_ElbowDevCaps.SupportsCtrlType_15 != 1) return 1;
    if (!MakeActive(K_ELBOW_CONTROLLER)) return -2;
    SetOrGetRegBit(setBit ? 1 : 0, 7, 120, K_TXN_POLLS, K_TXN_TRIES);
    CmdStoreCfgToEEPROM();
    // Callers began on the hand/wrist controller, and their next commands would reach the elbow
    // without this switch.
    return MakeActive(K_HAND_WRIST_CONTROLLER) ? 1 : -2;
}

// Letters other than C, F, T and W are sent as 'R'. T and W finish with 1 once the packet is out;
// the others read the register back and return its state, so 0 is a valid answer and not a
// failure.
int VantorArmOp(const std::array<unsigned char, 4>& word, int reg, bool schemeOp, int op, int flag) {
    if (GLBL_ControlSystem != K_CTRL_SYSTEM_VANTOR_ARM || GLBL_ActiveController != K_HAND_WRIST_CONTROLLER)
        return -2;
    const int letter = (op == 'C' || op == 'F' || op == 'T' || op == 'W') ? op : 'R';
    if (Send(K_CMD_VANTOR_ARM_OP, word[0], word[1], word[2], word[3], letter, flag ? 255 : 0) != 1) return -2;
    if (letter == 'T' || letter == 'W') return 1;
    const int v = ReadRegister(reg, K_TXN_POLLS, K_TXN_TRIES, 0, -1, 0, 200);
    if (v < 0 || v > 255) return -2;
    // A register value of 255 comes back as 1 for the wrist scheme and as 255 for register 322.
    return schemeOp ? (v != 0 ? 1 : 0) : v;
}

// A run of separators counts as one and yields no empty tokens, so callers may look at the first
// character of a token without checking its length.
std::vector<std::string> Tokens(const std::string& text, const char* separators) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last token has no separator behind it to push it.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string FirstChars(const char* line) {
    return std::string(line, std::min(std::strlen(line), K_TERMINAL_LINE_MAX));
}

// Empty text gives false, so a prefix with no digits after it is refused. The unsigned char
// parameter keeps isxdigit defined for bytes above 127.
bool AllHex(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A hexadecimal text after "0x", "x", "X" or "$", or a signed decimal integer; false when neither.
bool ParseNumber(const std::string& tok, long long* out, size_t maxHexDigits) {
    std::string t = tok;
    bool hex = false;
    // The size check leaves a bare "0x" to the decimal branch, which refuses it because of the
    // 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t = t.substr(2);
        hex = true;
    } else if (!t.empty() && (t[0] == 'x' || t[0] == 'X' || t[0] == '$')) {
        t = t.substr(1);
        hex = true;
    }
    if (hex) {
        // Leading zeros count towards the limit: with two digits allowed, "0x12" passes and
        // "0x012" does not.
        if (!AllHex(t) || t.size() > maxHexDigits) return false;
        *out = std::strtoll(t.c_str(), nullptr, 16);
        return true;
    }
    const std::string digits = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? t.substr(1) : t;
    // Ten digits cover the whole 32-bit range and cannot overflow strtoll. Up to 9999999999 may
    // still pass, so callers check their own range.
    if (!AllDigits(digits) || digits.size() > 10) return false;
    *out = std::strtoll(t.c_str(), nullptr, 10);
    return true;
}

std::string Trimmed(const std::string& s) {
    return TrimChars(s, K_SPACE_AND_TAB);
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    return EqualsIgnoringCase(a, b);
}

} // namespace

int CmdSetDiagSlotAddr(int slot, int address) {
    if (slot < 0 || slot > 15 || address < 0 || address > 0xFFFF) return -2;
    const int r = Send(K_CMD_DIAG_SLOT, 255, 255, slot, Hi(address), Lo(address), 255);
    ReceivePump();
    return r;
}

// The result is passed on unchanged from SendCmdPacketToFamily and does not follow the 1 or -2 of
// Send; Write9S12EEPROMCmdLine takes 0 as success. Bytes go high first, and widths 1 and 2 share a
// command whose fourth data byte, 0 or 1, tells them apart. The unsigned copy lets negative values
// be split too: -2 at width 2 goes out as 255, 254.
int Cmd9S12EEPROMWrite(int address, int width, int value) {
    const uint32_t v = uint32_t(value);
    if (width == 4)
        return SendCmdPacketToFamily(K_HAND_WRIST_CONTROLLER, K_CMD_9S12_EEPROM_LONG, Hi(address),
                                     Lo(address), int((v >> 24) & 0xFF), int((v >> 16) & 0xFF),
                                     int((v >> 8) & 0xFF), int(v & 0xFF), K_SEND_AWAIT_REPLY);
    if (width == 1)
        return SendCmdPacketToFamily(K_HAND_WRIST_CONTROLLER, K_CMD_EXTENDED, 'E', Hi(address), Lo(address),
                                     0, int(v & 0xFF), 0, K_SEND_AWAIT_REPLY);
    if (width == 2)
        return SendCmdPacketToFamily(K_HAND_WRIST_CONTROLLER, K_CMD_EXTENDED, 'E', Hi(address), Lo(address),
                                     1, int((v >> 8) & 0xFF), int(v & 0xFF), K_SEND_AWAIT_REPLY);
    return -2;
}

// The result tells whether the request went out; the variable's value is not part of it.
int CmdRequest9S12EEPROMVar(int address) {
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    const int r = Send(K_CMD_EXTENDED, 'V', Hi(address), Lo(address), 0, 0, 0);
    ReceivePump();
    return r;
}

// The selector and value are checked before GLBL_WaitForPacket is raised, so a refused call leaves
// that flag as it was. A value may be 0, 1 or the letter T in either case.
int CmdSetTactraOptionBit(int selector, int value) {
    const int letter = selector == K_TACTRA_OPT_B   ? 'B'
                       : selector == K_TACTRA_OPT_P ? 'P'
                       : selector == K_TACTRA_OPT_E ? 'E'
                                                    : 0;
    if (value == 't') value = 'T';
    if (letter == 0 || (value != 0 && value != 1 && value != 'T')) return -2;
    // Stays set until the next configuration-block request or store clears it.
    GLBL_WaitForPacket = 1;
    if (SendGuardPacket() != 1) return -2;
    DelayMs(5);
    const int r = Send(K_CMD_EXTENDED, 'P', 'E', letter, value, 0, 0);
    ReceivePump();
    return r;
}

// Mode 3 goes out as 3, 252, 3. The range check keeps both the mode and its complement within a
// byte.
int CmdSetControlModeWithDefaults(int mode) {
    if (mode < 0 || mode > 255) return -2;
    const auto& g = K_MODE_GROUP;
    return Send(K_CMD_CTRL_MODE_DEFAULTS, g[0], g[1], g[2], mode, 255 - mode, mode);
}

int CmdVantorArmWristSchemeOp(int op, int flag) {
    return VantorArmOp(K_WRIST_SCHEME_WORD, 1, true, op, flag);
}

int CmdVantorArmReg322Op(int op, int flag) {
    return VantorArmOp(K_REG322_WORD, 322, false, op, flag);
}

// The two choices differ only in the high half of each byte; the low half is A in both.
int CmdSetLockCfgHighBits(int choice) {
    if (GLBL_ControlSystem != K_CTRL_SYSTEM_VANTOR_ARM) return -2;
    const int d = choice == 1 ? 0x0A : 0xFA;
    return SendLockCfg(d, d, d, d);
}

int CmdSetElbowLockCfg(int choice) {
    if (!MakeActive(K_ELBOW_CONTROLLER)) return -2;
    return choice == 1 ? SendLockCfg(0x0F, 0x00, 0x00, 0x0F) : SendLockCfg(0xFF, 0x00, 0x00, 0xFF);
}

namespace {
// The bit number is an index into the four data bytes, not a shift, so it must be 0 to 3. Setting
// bit 1 sends AA AF AA AA and clearing it sends AA A0 AA AA. The packet goes to the elbow on the
// Ostrel Arm 3 and to whichever controller is active on the Vantor Arm.
int SetLockCfgBit(int bit, int set) {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        if (!MakeActive(K_ELBOW_CONTROLLER)) return -2;
    } else if (GLBL_ControlSystem != K_CTRL_SYSTEM_VANTOR_ARM) {
        return -2;
    }
    std::array<int, 4> d{0xAA, 0xAA, 0xAA, 0xAA};
    d[size_t(bit)] = set ? 0xAF : 0xA0;
    return SendLockCfg(d[0], d[1], d[2], d[3]);
}
} // namespace

int CmdSetLockCfgBit0(int set) {
    return SetLockCfgBit(0, set);
}
int CmdSetLockCfgBit1(int set) {
    return SetLockCfgBit(1, set);
}
int CmdSetLockCfgBit3(int set) {
    return SetLockCfgBit(3, set);
}

// The flag is up only while the request is sent. Lowering it here also ends the wait that
// CmdSetTactraOptionBit leaves raised.
int RequestEEPROMCfgBlock() {
    GLBL_WaitForPacket = 1;
    const int r = Send(K_CMD_EEPROM_CFG_BLOCK, 255, 255, 255, 255, 255, 255);
    GLBL_WaitForPacket = 0;
    DelayMs(10);
    return r;
}

int CmdRequestRegisters(int address, int count) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE || count < 1 || count > 256) return -2;
    // The count travels less one so that 256 fits in a byte: 256 goes out as 255, 255, 0 and 1 as
    // 0, 0, 255.
    const int n1 = count - 1;
    return Send(K_CMD_REQUEST_REGS, Hi(address), Lo(address), 0, n1, n1, 255 - n1);
}

int CmdWriteExtEEPROMByte(int address, int value) {
    return Send(K_CMD_WRITE_EXT_EEPROM, Hi(address), Lo(address), value & 0xFF, 0, 0, 0);
}

// Op 0 clears, X toggles and any other value sets. For bit 2 the clearing mask is 0xFB and the
// other two use 0x04.
int CmdRegBitOp(int op, int bit, int address) {
    if (bit < 0 || bit > 7) return -2;
    const int mask = 1 << bit;
    if (op == 0) return Send(K_CMD_REG_BIT_OP, Hi(address), Lo(address), '&', ~mask & 0xFF, 255, 255);
    if (op == 'X' || op == 'x') return Send(K_CMD_REG_BIT_OP, Hi(address), Lo(address), '^', mask, 255, 255);
    return Send(K_CMD_REG_BIT_OP, Hi(address), Lo(address), '|', mask, 255, 255);
}

// Callers send this just before a protected command, stop when it does not return 1, and pause 5
// to 100 ms before the command follows.
int SendGuardPacket() {
    const auto& g = K_GUARD_WORD;
    const int r = Send(K_CMD_GUARD, g[0], g[1], g[2], g[3], g[4], g[5]);
    ReceivePump();
    return r;
}

// Bits 2 to 7 of the flags become the six data bytes, 255 for set and 0 for clear. Flags of 0x84
// give 255, 0, 0, 0, 0, 255; bits 0 and 1 are ignored.
int CmdSetFeedbackSignals(int flags) {
    std::array<int, 6> d{};
    for (int i = 0; i < 6; ++i)
        d[size_t(i)] = (flags >> (2 + i)) & 1 ? 255 : 0;
    const int r = Send(K_CMD_FEEDBACK_SIGNALS, d[0], d[1], d[2], d[3], d[4], d[5]);
    DelayMs(50);
    return r;
}

// Bits 5, 6 and 0 of the flags go to the same bits of register 176, bit 0 only when the terminal
// device interface is recent enough. The result is that of the feedback signals packet sent last.
int CmdSetSleepFeedbackBits(int flags, int feedback) {
    const VX_DIVA_DEV_CAPS& caps = *GetActiveDevCaps();
    if (caps.SingleSiteControlModeType < K_SSCM_20021212) return -2;
    SendStatusBit(176, 5, (flags >> 5) & 1);
    SendStatusBit(176, 6, (flags >> 6) & 1);
    if (caps.TD_InterfaceHardwareType >= K_TDIF_20050127) SendStatusBit(176, 0, flags & 1);
    return CmdSetFeedbackSignals(feedback);
}

int CmdSetTactraFeedbackBits(int flags, int feedback) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    if (GLBL_HandDevCaps.SingleSiteControlModeType < K_SSCM_20021212) return -2;
    SendStatusBit(188, 0, flags & 1);
    SendStatusBit(188, 1, (flags >> 1) & 1);
    return CmdSetFeedbackSignals(feedback);
}

int CmdReadExtEEPROMByte(int address) {
    return Send(K_CMD_READ_EXT_EEPROM, Hi(address), Lo(address), 0, 0, 0, 0);
}

namespace {
// The offset counts from K_INT_EEPROM_ADDR_FIRST and is not an address, which lets it travel as
// one byte. The pause after the send is part of every accepted write, so callers need not add one
// before the next.
int WriteIntEEPROM(int offset, int value, int mode) {
    if (offset < 0 || offset > K_INT_EEPROM_ADDR_LAST - K_INT_EEPROM_ADDR_FIRST || value < 0 || value > 255)
        return -2;
    const auto& g = K_INT_EEPROM_GROUP;
    const int r = Send(K_CMD_WRITE_INT_EEPROM, offset, value, g[0], g[1], g[2], mode);
    DelayMs(100);
    return r;
}
} // namespace

int CmdWriteIntEEPROMByte(int offset, int value) {
    return WriteIntEEPROM(offset, value, K_INT_EEPROM_PLAIN);
}

int CmdWriteIntEEPROMByteEcho(int offset, int value) {
    return WriteIntEEPROM(offset, value, K_INT_EEPROM_ECHO);
}

int CmdSetControlMode(int mode) {
    if (mode < 0 || mode > 255) return -2;
    return SendConfigOp('M', mode, 255 - mode, mode);
}

// This does not switch controllers: the packet goes to whichever one is active, so the caller must
// select the right one first.
int CmdSetWristMotorControlScheme(int scheme) {
    if (scheme != 0 && scheme != 1)
        return Rejected("WristControlSchemeID value is not valid!", "CmdSetWristMotorControlScheme():");
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    return SendConfigOp('H', scheme, scheme, 255 - scheme);
}

int CmdSetSequentialOrSimultaneous(int seqSim) {
    if (seqSim != 0 && seqSim != 1)
        return Rejected("SeqSimID value is not valid!", "CmdSetSequentialOrSimultaneous():");
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    if (SendGuardPacket() != 1) return -2;
    DelayMs(50);
    // The newer 'R' packet carries two settings, this one in its first value and the input
    // configuration of CmdK9HW_SetSeqModeInputConfig in its second; each function puts 136 in the
    // place of the setting it is not changing. Older firmware takes 'Q' with 0 or 1 and a
    // complement.
    const int r = GLBL_HandDevCaps.SingleSiteControlModeType >= K_SSCM_20030506
                      ? SendConfigOp('R', seqSim == 1 ? 255 : 0, 136, K_CONFIG_R_CHECK)
                      : SendConfigOp('Q', seqSim, seqSim, 255 - seqSim);
    DelayMs(100);
    // The elbow is left alone unless the hand/wrist packet went out, so the two do not drift apart
    // on a failed send.
    if (r != 1) return r;
    // Sequential (0) sets the elbow's bit, simultaneous (1) clears it.
    return MirrorSeqSettingOnElbow(seqSim == 0);
}

int CmdK9HW_SetSeqModeInputConfig(int config) {
    if (config != 0 && config != 1)
        return Rejected("OpCode value is not valid!", "CmdK9HW_SetSeqModeInputConfig():");
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    int r;
    if (GLBL_HandDevCaps.SingleSiteControlModeType >= K_SSCM_20030506) {
        if (SendGuardPacket() != 1) return -2;
        DelayMs(100);
        r = SendConfigOp('R', 136, config == 1 ? 255 : 0, K_CONFIG_R_CHECK);
        DelayMs(10);
    } else {
        // The older flag command goes out without a guard packet, unlike the 'R' form above.
        r = SendFlagOp('D', config);
    }
    if (r != 1) return r;
    // The elbow's bit is set for either configuration; the choice itself stays with the hand/wrist
    // controller.
    return MirrorSeqSettingOnElbow(true);
}

int CmdSetTerminalDeviceConfig(int config) {
    if (config < 0 || config > 2)
        return Rejected("DeviceConfigID value is not valid!", "CmdSetTerminalDeviceConfig():");
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    return SendConfigOp('T', config, config, 255 - config);
}

// Success is 0 here, as in SetWristSwitchingMode, not the 1 of the other setters.
int CmdSetAutoSwitchBackTimer(int on) {
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    const int r = Send(K_CMD_AUTO_SWITCH_BACK, on ? 255 : 0, 0, 0, 255, 255, 255);
    ReceivePump();
    return r == 1 ? 0 : -2;
}

int CmdSetPowerLevel(int choice) {
    // Choices 1, 2 and 3 become levels 0, 1 and 2, and any other choice falls to the middle level
    // 1.
    const int level = choice == 1 ? 0 : choice == 3 ? 2 : 1;
    const int r = Send(K_CMD_POWER_LEVEL, level, 0, 0, 255, 255, 255);
    DelayMs(10);
    ReceivePump();
    return r;
}

int CmdWriteRegByte(int address, int value) {
    // The second write of the packet stays empty (address high byte 255).
    return Send(K_CMD_WRITE_REG_BYTE, Hi(address), Lo(address), value & 0xFF, 255, 255, 255);
}

// The value is sent high byte first and unused places stay 0: 0x1234 at width 2 gives 0x12, 0x34,
// 0, 0. K_WIDTH_SINGLE_CMD is tested before the range because it selects a different command and
// not a byte count.
int CmdWriteRegBytes(int value, int width, int address) {
    if (width == K_WIDTH_SINGLE_CMD) return CmdWriteRegByte(address, value);
    if (width < 1 || width > 4) return -2;
    const uint32_t v = uint32_t(value);
    std::array<int, 4> bytes{0, 0, 0, 0};
    for (int i = 0; i < width; ++i)
        bytes[size_t(i)] = int((v >> (8 * (width - 1 - i))) & 0xFF);
    // The command is computed from the width, so the codes for one to four bytes must stay
    // consecutive.
    return Send(K_CMD_WRITE_REG_1 + width - 1, Hi(address), Lo(address), bytes[0], bytes[1], bytes[2],
                bytes[3]);
}

// Changes one flag and keeps the other, which is why the present value is needed: with 1 in the
// register, turning the second flag on sends 254. A caller may pass a value it already holds, or
// K_NO_VALUE to have the register read. Firmware older than K_SSCM_20040429 is handled as having
// the second flag only, whatever flagId says.
int CmdSetAltDirCtrlFlag(int flagId, int on, int current) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    const unsigned ss = GLBL_HandDevCaps.SingleSiteControlModeType;
    if (ss < K_SSCM_20030311) return -2;
    if (ss < K_SSCM_20040429) {
        flagId = K_ALT_DIR_FLAG_B;
        current = current != 0 ? 255 : 0;
    } else if (current == K_NO_VALUE) {
        current = ReadRegisterWith(K_ALT_DIR_FLAGS_REG, K_READ_RECENT);
        if (current < 0 || current > 255) return -2;
    }
    // The register holds both flags: 0 none, 1 the first only, 255 the second only, 254 both.
    bool a, b;
    switch (current) {
        case 0:
            a = false, b = false;
            break;
        case 1:
            a = true, b = false;
            break;
        case 255:
            a = false, b = true;
            break;
        case 254:
            a = true, b = true;
            break;
        default:
            return -2;
    }
    (flagId == K_ALT_DIR_FLAG_A ? a : b) = on != 0;
    const int byte = a ? (b ? 254 : 1) : (b ? 255 : 0);
    return SendFlagOp('C', byte);
}

// Only 1 counts as on. The whole flag byte is sent without reading the register;
// CmdSetAltDirCtrlFlag is the function that preserves the other flag.
int CmdSetAltDirSSWristCtrl(int on) {
    if (GetActiveDevCaps()->SingleSiteControlModeType < K_SSCM_20030311) return -2;
    return SendFlagOp('C', on == 1 ? 255 : 0);
}

// Accepted only for the firmware span that ends where the 'C' flag of the alternate direction
// control begins.
int CmdSetBlockThresh2MidPointCtrl(int on) {
    const unsigned ss = GetActiveDevCaps()->SingleSiteControlModeType;
    if (ss < K_SSCM_20030114 || ss >= K_SSCM_20030311) return -2;
    return SendFlagOp('A', on == 1 ? 255 : 0);
}

int ResetController() {
    const auto& w = K_RESET_WORD;
    const int r = Send(K_CMD_RESET, w[0], w[1], w[2], w[3], w[4], w[5]);
    ReceivePump();
    return r;
}

// Gives 1 for 0x09 in register 181 and 0 for 0x99. Any other byte makes it send the configuration
// for choice 0 and look again, up to five times, before it reports lost communication. Asking for
// the state can therefore change it, and the elbow stays active afterwards.
int GetElbowLockCfgState(int freshness) {
    // This must be noted before MakeActive, after which the comparison could no longer show a
    // switch.
    const bool changed = GLBL_ActiveController != K_ELBOW_CONTROLLER;
    if (!MakeActive(K_ELBOW_CONTROLLER)) return -2;
    // A mirrored value from before the switch may not be the elbow's, so a switch forces a real
    // read.
    bool fresh = freshness == K_FRESH_READ || changed;
    for (int attempt = 0;; ++attempt) {
        const int v = fresh ? ReadRegisterWith(181, K_READ_RECENT) : RegisterMirror[181];
        if (v < 0 || v > 255) {
            AppMessageBox(LostCommMessageText(120, 181, K_REG_TYPE_BYTE).c_str(),
                          "Please check the battery and the serial cable connections...", 0);
            return -2;
        }
        if (v == 0x09) return 1;
        if (v == 0x99) return 0;
        if (attempt >= 5) {
            ShowLostCommMessage(4140, 181, K_REG_TYPE_BYTE);
            return -2;
        }
        CmdSetElbowLockCfg(0);
        DelayMs(100);
        // The mirror may still hold the value from before the resend, so from here on the
        // controller is asked.
        fresh = true;
    }
}

namespace {
// Sets, clears or toggles a register bit and gives the bit; when the controller does not confirm it, the
// user is shown the lost-communication message of that number, and -2.
int RegBitOrLostComm(int op, int bit, int address, int message) {
    const int r = SetOrGetRegBit(op, bit, address, K_TXN_POLLS, K_TXN_TRIES);
    if (r == -2) ShowLostCommMessage(message, address, bit);
    return r;
}
} // namespace

int SetWristControlEnabled(int op) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    if (RegBitOrLostComm(op, 7, 96, 4150) == -2) return -2;
    // The change is stored only after the controller has confirmed the bit. The store keeps the
    // caller waiting for about a second.
    CmdStoreCfgToEEPROM();
    return 1;
}

// With K_NO_VALUE the result is the whole of register 133 as read; the other ops work on bit 2 and
// return that bit. Ops other than 0 and 1 toggle it.
int SetOrGetElbowLockState(int op) {
    const int v = ReadRegisterWith(133, K_READ_RECENT);
    if (op == K_NO_VALUE) return v;
    return RegBitOrLostComm(op == 1 ? 1 : op == 0 ? 0 : 'X', 2, 133, 4110);
}

int SetOrGetMotorPowerToWrist(int op) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) {
        ShowLostCommMessage(4120, -1, 0);
        return -2;
    }
    const int enabled = IsWristControlEnabled(RegisterMirror[K_CTRL_MODE_REG]);
    if (enabled == -2) return -2;
    // With wrist control disabled the power bit is cleared whatever op asks for, and a failure
    // shows no message.
    if (enabled == 0) return SetOrGetRegBit(0, 4, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES);
    return RegBitOrLostComm(op, 4, K_AUTOCAL_STATUS_REG, 4130);
}

int SetWristSwitchingMode(int mode) {
    // The mode is first cut to three bits and then capped, so 6 becomes 4 but 9 becomes 1.
    mode &= 7;
    if (mode > 4) mode = 4;
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    const int r = CmdWriteIntEEPROMByteEcho(136, mode);
    DelayMs(100);
    return r == 1 ? 0 : -2;
}

int DisableAutoCal() {
    // Written back whole, so the other bits must be the controller's present ones, not an old copy.
    const int v = ReadRegister(K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES, 0, -1, 0, 0);
    if (v < 0 || v > 255) return -2;
    // Clears the two lowest bits and keeps the rest: 0x17 is written back as 0x14.
    const int r = CmdWriteRegBytes(v & ~0x03, 1, K_AUTOCAL_STATUS_REG);
    for (int i = 0; i < 3; ++i)
        DelayMs(30);
    return r;
}

namespace {
// The auto-calibration flags' indexes per controller kind, looked up on first use.
int gAutoCalPwrUpIdx[2] = {K_NO_VALUE, K_NO_VALUE};
// In both arrays slot 1 is the elbow's and slot 0 serves any other controller. A value below 0
// makes TriggerAutoCal look up both indexes again.
int gAutoCalSwitchIdx[2] = {K_NO_VALUE, K_NO_VALUE};
} // namespace

void CmdSetResetState() {
    gAutoCalPwrUpIdx[0] = gAutoCalPwrUpIdx[1] = K_NO_VALUE;
    gAutoCalSwitchIdx[0] = gAutoCalSwitchIdx[1] = K_NO_VALUE;
}

// Returns 1 without sending anything when both the power-up flag and the switch or lock button
// flag are 0; one of them being on is enough to start the calibration. A failed lookup or
// configuration read gives -2.
int TriggerAutoCal() {
    auto& pwrUpIdx = gAutoCalPwrUpIdx;
    auto& switchIdx = gAutoCalSwitchIdx;
    const bool elbow = GLBL_ActiveController == K_ELBOW_CONTROLLER;
    const size_t k = elbow ? 1 : 0;
    if (pwrUpIdx[k] < 0 || switchIdx[k] < 0) {
        if (!GLBL_NodeCfgIdxLookup) return -2;
        pwrUpIdx[k] = GLBL_NodeCfgIdxLookup("PwrUpAutoCalEnabled");
        switchIdx[k] = GLBL_NodeCfgIdxLookup(elbow ? "LockBtnAutoCalEnabled" : "HandSwAutoCalEnabled");
        if (pwrUpIdx[k] < 0 || switchIdx[k] < 0) return -2;
    }
    if (GLBL_LinkCalls.AcquireCurNodeCfgSet() != 1) return -2;
    if (GLBL_LinkCalls.CurNodeCfgValue(pwrUpIdx[k]) == 0 && GLBL_LinkCalls.CurNodeCfgValue(switchIdx[k]) == 0)
        return 1;
    const int r = SendSystemOp('A');
    ReceivePump();
    return r;
}

// Blocks for 50 rounds of 20 ms, about a second, handling received packets with GLBL_WaitForPacket
// raised throughout. The result is that of the send alone.
int CmdStoreCfgToEEPROM() {
    GLBL_WaitForPacket = 1;
    const int r = SendSystemOp('S');
    for (int i = 0; i < 50; ++i) {
        ReceivePump();
        DelayMs(20);
    }
    GLBL_WaitForPacket = 0;
    return r;
}

// Returns 1 for a command written with a leading '/', 0 for a plain one and -1 for bad text, in
// which case the outputs are untouched. If IsCmdChar accepts E, the line "/e 1 'A x1FF" gives
// command 'E' with data 1, 65, 255, 255, 255, 255 and returns 1.
int ParseCmdText(const char* line, int* command, std::array<int, 6>* data) {
    if (!line) return -1;
    const std::vector<std::string> tokens = Tokens(FirstChars(line), "\t ,\\");
    if (tokens.empty()) return -1;
    std::string head = tokens[0];
    if (head.size() < 1 || head.size() > 2) return -1;
    for (char& c : head)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool guarded = head.size() == 2;
    if (guarded && head[0] != '/') return -1;
    const int cmd = static_cast<unsigned char>(guarded ? head[1] : head[0]);
    if (!IsCmdChar(cmd)) return -1;
    const size_t n = tokens.size() - 1;
    if (n < 1 || n > 6) return -1;
    // Data bytes that the line leaves out are sent as 255.
    std::array<int, 6> values{255, 255, 255, 255, 255, 255};
    for (size_t i = 0; i < n; ++i) {
        const std::string& t = tokens[i + 1];
        // A quoted character keeps its case, unlike the command letter. A quoted space or comma
        // cannot be entered, because the line is already split at those.
        if (t[0] == '\'') {
            if (t.size() < 2) return -1;
            values[i] = static_cast<unsigned char>(t[1]);
        } else if (t[0] == 'x' || t[0] == 'X' || t[0] == '$') {
            const std::string hex = t.substr(1);
            if (!AllHex(hex)) return -1;
            // Only the last two hex digits count, so x1FF gives 255, whereas decimal numbers above
            // 255 are refused.
            values[i] =
                int(std::strtol(hex.substr(hex.size() >= 2 ? hex.size() - 2 : 0).c_str(), nullptr, 16));
        } else {
            // A data byte holds 0..255; a larger number is refused, not cut to its low byte.
            if (t.size() > 3 || !AllDigits(t)) return -1;
            const int v = std::atoi(t.c_str());
            if (v > 255) return -1;
            values[i] = v;
        }
    }
    if (command) *command = cmd;
    if (data) *data = values;
    return guarded ? 1 : 0;
}

// A result of 0 means either that the line names none of these commands or that the command
// refused its value. Otherwise 1 means written and -2 failed.
int ParseNamedEEPROMCmd(const char* line) {
    if (!line) return 0;
    const std::string text = FirstChars(line);
    const std::vector<std::string> tokens = Tokens(text, "\t ,\\");
    if (tokens.empty()) return 0;
    const std::string name = Trimmed(tokens[0]);
    // Only separators can stand before the first token, so the first match is the token itself and
    // the rest begins right after it.
    const size_t at = text.find(tokens[0]) + tokens[0].size();
    const std::string rest = text.substr(at);
    if (SameIgnoringCase(name, "WriteToInternalEEPROM")) return WriteIntEEPROMCmdLine(rest.c_str());
    if (SameIgnoringCase(name, "WriteByteTo9S12EEPROM")) return Write9S12EEPROMCmdLine(rest.c_str(), 1);
    if (SameIgnoringCase(name, "WriteWordTo9S12EEPROM")) return Write9S12EEPROMCmdLine(rest.c_str(), 2);
    if (SameIgnoringCase(name, "WriteLongWordTo9S12EEPROM")) return Write9S12EEPROMCmdLine(rest.c_str(), 4);
    return 0;
}

// The address may be a variable's name or a number; names are tried first. Too few arguments, a
// bad address or a failed send give -2, and a value that does not fit gives 0. All checks precede
// the guard packet.
int Write9S12EEPROMCmdLine(const char* args, int width) {
    if (!args || (width != 1 && width != 2 && width != 4)) return -2;
    const std::vector<std::string> tokens = Tokens(args, " \t,");
    if (tokens.size() < 2) return -2;
    long long address = -1;
    const int named = FindEEPROMVarByName(tokens[0].c_str());
    if (named >= 0)
        address = named + K_EXT_EEPROM_ADDR_FIRST;
    else if (!ParseNumber(tokens[0], &address, 4))
        return -2;
    if (address < K_EXT_EEPROM_ADDR_FIRST || address > K_EXT_EEPROM_ADDR_LAST) return -2;
    long long value = 0;
    if (!ParseNumber(tokens[1], &value, size_t(width) * 2)) return 0;
    if (width == 1 && (value < 0 || value > 255)) return 0;
    // Signed and unsigned readings are both allowed, so -1 and 65535 write the same two bytes, 255
    // and 255.
    if (width == 2 && (value < -32768 || value > 65535)) return 0;
    if (width == 4 && (value < INT32_MIN || value > UINT32_MAX)) return 0;
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    // The writer reports success as 0, which becomes the 1 that callers of the command line
    // functions expect.
    return Cmd9S12EEPROMWrite(int(address), width, int(uint32_t(value))) == 0 ? 1 : -2;
}

int WriteIntEEPROMCmdLine(const char* args) {
    if (!args) return -2;
    const std::vector<std::string> tokens = Tokens(args, " \t,");
    // Both numbers are checked before anything goes to the controller.
    long long address = -1;
    // The address is read as hexadecimal even without a prefix, so "150" means 0x150, while the
    // value after it is decimal unless prefixed. Text that is not hexadecimal leaves the address
    // at -1, which the range check refuses.
    std::string addressText = tokens.empty() ? std::string() : tokens[0];
    if (addressText.size() > 2 && addressText[0] == '0' && (addressText[1] == 'x' || addressText[1] == 'X'))
        addressText = addressText.substr(2);
    else if (!addressText.empty() &&
             (addressText[0] == 'x' || addressText[0] == 'X' || addressText[0] == '$'))
        addressText = addressText.substr(1);
    if (AllHex(addressText) && addressText.size() <= 4)
        address = std::strtoll(addressText.c_str(), nullptr, 16);
    if (address < K_INT_EEPROM_ADDR_FIRST || address > K_INT_EEPROM_ADDR_LAST) {
        AppMessageBox("Specified address is not an internal EEPROM address (101 to 1B0)!", "Bad Command...",
                      0);
        return 0;
    }
    long long value = -1;
    if (tokens.size() < 2 || !ParseNumber(tokens[1], &value, 8) || value < 0 || value > 255) {
        AppMessageBox("Specified value cannot be stored in one byte!", "Bad Command...", 0);
        return 0;
    }
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    // The writer takes an offset, so the first address is subtracted here.
    return CmdWriteIntEEPROMByte(int(address) - K_INT_EEPROM_ADDR_FIRST, int(value)) == 1 ? 1 : -2;
}
