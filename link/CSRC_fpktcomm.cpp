#include "link/CSRC_fpktcomm.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_PortIdStore.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

int GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
int GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
int GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
int GLBL_RovingAddr = 0;
int GLBL_CommLostCountdown = K_COMM_LOST_COUNTDOWN_START;
int GLBL_RptErrX = 5;
int GLBL_RptErrY = 50;

namespace {

int CurNodeCfgValue(int index) {
    return GLBL_CurNodeCfgSet && index >= 0 && index < GLBL_CurNodeCfgSet->size
               ? GLBL_CurNodeCfgSet->mem[index]
               : K_NO_VALUE;
}

constexpr uint32_t K_HALF_CLOCK = K_MS_CLOCK_RESTART / 2;
constexpr int K_DRAIN_BEFORE_WRITE = 64; // packets taken at most before a write goes out

uint32_t Now() {
    return GetMsTickCount();
}

// Signed milliseconds from `from` to `to` on the restarting clock: negative when `to` lies before `from`.
int32_t SignedMs(uint32_t from, uint32_t to) {
    const uint32_t d = MsElapsed(from, to);
    return d >= K_HALF_CLOCK ? int32_t(d) - int32_t(K_MS_CLOCK_RESTART) : int32_t(d);
}

bool EscapePressed() {
    return PollFormKey(VK_ESCAPE, GLBL_KeyPollForm) != 0;
}

void CountDownLostLink() {
    if (GLBL_CommLostCountdown > 0) --GLBL_CommLostCountdown;
}

bool IsFresh(const uint16_t* bits, int address) {
    return (bits[address >> 4] >> (address & 15)) & 1u;
}

void ClearFresh(uint16_t* bits, int first, int count) {
    for (int a = first; a < first + count && a < K_REG_MIRROR_SIZE; ++a)
        bits[a >> 4] &= uint16_t(~(1u << (a & 15)));
}

bool IsPacketCode(int code) {
    return code == K_PKT_LEGACY_DATA || code == K_PKT_LEGACY_EEPROM || (code >= 1 && code <= 255);
}

int PollPass() {
    return DelayMs(K_POLL_PASS_MS);
}

int ShowTimedText(const std::string& text, int ms) {
    return ShowTimedErrorMessage(text.c_str(), GLBL_RptErrX, GLBL_RptErrY, ms);
}

// The controller stopped answering: tell the user, close the ports, let the user choose in the
// lost-communications dialog, reopen and re-link. True when Escape cut the message short.
bool CommLostRecovery(int code, int address, int messageMs) {
    DelayMs(10);
    const bool cutShort = ShowTimedText(LostCommMessageText(code, address, K_REG_TYPE_BYTE), messageMs) != 0;
    if (GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx < K_COMM_PORT_COUNT) CommPortClose(GLBL_CommPortIdx);
    const int configured = GLBL_LinkCalls.SetOrGetGlobalCommPortID(K_NO_VALUE, 0);
    if (configured >= 0 && configured < K_COMM_PORT_COUNT) CommPortClose(configured);
    SysSleepMs(100);
    GLBL_LinkCalls.ResetProgramIdCache();
    if (GLBL_LinkCalls.RunCommLostDialog() == 1)
        GLBL_ExitRequested = 1;
    else if (GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx < K_COMM_PORT_COUNT)
        CommPortOpen(GLBL_CommPortIdx, 1024, 512);
    ReestablishLink();
    return cutShort;
}

int AssembleHighFirst(const unsigned char* bytes, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | bytes[i];
    return int(v);
}

struct WAIT_FRESH_STATE {
    int first = -1;
    int count = -1;
    uint32_t rerequestTime = 0;
    int position = 0;
};
WAIT_FRESH_STATE gWait;

} // namespace

namespace {
// Making a controller active is the shell's; until the shell wires it, re-linking fails.
int NoActiveController(int, int) {
    return -2;
}
// The lost-communications dialog belongs to the port scan; until the shell wires it there is nobody to
// ask whether to go on, and a lost link ends the program rather than retrying unseen.
int NoCommLostDialog() {
    return 1;
}
} // namespace

LINK_CALLS DefaultLinkCalls() {
    return {
        NoActiveController, SetOrGetGlobalCommPortID, ResetProgramIdCache, GetWristControlScheme,
        GetSeqOrSimMode,    AcquireCurNodeCfgSet,     CurNodeCfgValue,     NoCommLostDialog,
    };
}

LINK_CALLS GLBL_LinkCalls = DefaultLinkCalls();

void FpktcommResetState() {
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    GLBL_RequestedController = K_HAND_WRIST_CONTROLLER;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    GLBL_RovingAddr = 0;
    GLBL_CommLostCountdown = K_COMM_LOST_COUNTDOWN_START;
    GLBL_RptErrX = 5;
    GLBL_RptErrY = 50;
    GLBL_LinkCalls = DefaultLinkCalls();
    gWait = {};
}

int ReceivePump() {
    int result = K_RX_NO_PACKET;
    if (GLBL_ExitRequested == 1) return result;
    if (PollFormKey(VK_ESCAPE, GLBL_KeyPollForm) == 2 && StopOnEscape() == 1) return result;
    const bool demo = SimulatorAnswers();
    const int port = GLBL_CommPortIdx;
    if (!demo) {
        if (port < 0) return result;
        CommPortLineErrors(port, 255);
    }
    static unsigned char packetBuffer[K_RX_PACKET_BUFFER_SIZE];
    const uint32_t start = Now();
    int simPos = 0;
    for (;;) {
        int byte = 0;
        if (!demo) {
            const int waiting = CommPortRxCount(port);
            if (waiting <= 0) return result;
            if (waiting >= K_RX_FLUSH_LEVEL) {
                CommPortFlushRx(port);
                return result;
            }
            if (MsElapsed(start, Now()) > K_RX_CALL_LIMIT_MS) return RC_ESC_ABORT;
            byte = CommPortGetByte(port);
            if (byte == COMM_NO_DATA) return result;
            if (byte < 0) {
                BusyWaitMs(2);
                return result;
            }
        } else {
            byte = GLBL_SimCalls.ReplyByte(simPos++);
            if (byte < 0) break;
        }
        const int code = FeedRxByte(static_cast<unsigned char>(byte), packetBuffer);
        if (code == K_PKT_LEGACY_DATA)
            CopyFastPktToMirror(packetBuffer);
        else if (code == K_PKT_LEGACY_EEPROM && GLBL_EEPROMSetCopier)
            GLBL_EEPROMSetCopier(packetBuffer, K_EEPROM_COPY_LEGACY);
        if (IsPacketCode(code)) {
            ++GLBL_RxPacketCount;
            if (!demo) {
                if (CommPortLineErrors(port, int(K_SERIAL_ERR_RX_OVERFLOW)) > 0) CommPortFlushRx(port);
                CommPortLineErrors(port, 255);
            }
            // One packet per call: what the simulator composed behind it is dropped.
            if (GLBL_SimCalls.DropReply) GLBL_SimCalls.DropReply();
            return code;
        }
    }
    GLBL_SimCalls.DropReply();
    // A peer on the port may send command packets; in demo mode the simulator answers them.
    if (port >= 0 && port < K_COMM_PORT_COUNT) {
        const int byte = CommPortGetByte(port);
        unsigned char packet[K_CMD_PACKET_SIZE];
        if (byte >= 0 && GLBL_SimCalls.ScanCmdByte(static_cast<unsigned char>(byte), packet) == 0) {
            BusyWaitMs(1);
            GLBL_SimCalls.ExecutePacket(packet);
        }
    }
    return result;
}

int WaitFresh(int first, int count, uint16_t* freshBits) {
    if (GLBL_ExitRequested == 1) return 1;
    if (!freshBits) freshBits = RegFreshBits;
    if (first < 0 || first >= K_REG_MIRROR_SIZE || count < 1) return -2;
    count = std::min(count, K_REG_MIRROR_SIZE - first);
    if (first != gWait.first || count != gWait.count) {
        gWait = {first, count, Now(), 0};
    }
    ReceivePump();
    bool allFresh = true;
    for (int a = first; a < first + count; ++a)
        allFresh = allFresh && IsFresh(freshBits, a);
    int result = 0;
    if (allFresh) {
        gWait.rerequestTime = Now();
        gWait.position = 0;
        ClearFresh(freshBits, first, count);
        result = 1;
    } else {
        const uint32_t now = Now();
        if (MsElapsed(gWait.rerequestTime, now) > K_REREQUEST_MS) {
            gWait.rerequestTime = now;
            if (gWait.position == 0) {
                // Newer firmware keeps its custom stream: selecting 165 without a preset leaves the list
                // a screen chose in force, where stream 0 would replace it with preset 0.
                const int stream =
                    GetCommunicationSystemType() >= K_COMMSYS_STREAM_165 ? K_REPLY_STREAM_CUSTOM : 0;
                if (SelectReplyStream(stream, K_NO_VALUE) != 1) return -2;
                CmdRequestRegisters(first, count);
            } else {
                CmdRequestRegisters(first + gWait.position, 1);
            }
            gWait.position = (gWait.position + 1) % count;
        }
        SimStep();
    }
    ReceivePump();
    return result;
}

int ReadRegister(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime, int maxAgeMs,
                 int minPumpMs) {
    const int polls = std::max(pollsPerRound, 1);
    rounds = std::max(rounds, 1);
    const int resendPeriod = std::max((polls - 10) / 5, 300);
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return -2;
    ClearFreshBits(address, 1);
    const uint32_t ref = referenceTime < 0 ? Now() : uint32_t(referenceTime);

    if (RegTimeStamps[address] < 0) {
        // Not received since the link was re-established: let the stream settle before trusting it.
        const uint32_t resetTime = uint32_t(-RegTimeStamps[address]);
        ReceivePump();
        if (MsElapsed(resetTime, Now()) < 500) minPumpMs = 500;
    }
    const int32_t stamp = RegTimeStamps[address];
    if (stamp <= 0 || SignedMs(uint32_t(stamp), uint32_t(GLBL_LastSendTime)) >= 0) {
        // The value may predate the last command, which could have changed it.
        maxAgeMs = 0;
        minPumpMs = SimulatorAnswers() ? 0 : std::max(minPumpMs, 100);
    }

    const uint32_t t0 = Now();
    do {
        ReceivePump();
        const int32_t s = RegTimeStamps[address];
        const int32_t age = s <= 0 ? maxAgeMs + 1 : SignedMs(uint32_t(s), ref);
        if (age < maxAgeMs) {
            GLBL_CommLostCountdown = 0;
            return GetMirrorBytes(address, RegisterMirror, 1, nullptr);
        }
        // The program is ending: the settling time is of no use to anyone (the rounds below end at once).
        if (GLBL_ExitRequested == 1) break;
        // The phase is bounded by time, not passes: a short sleep keeps it from spinning a core.
        SysSleepMs(1);
    } while (MsElapsed(t0, Now()) < uint32_t(std::max(minPumpMs, 0)));

    GLBL_RovingAddr = RegisterMirror[K_ROVING_ADDR_HI] * 256 + RegisterMirror[K_ROVING_ADDR_LO];
    if (GLBL_RovingAddr != address) {
        GLBL_RovingAddr = address;
        CmdRequestRegisters(address, 1);
        ReceivePump();
    } else {
        for (int p = 0; p < polls; ++p) {
            if (EscapePressed()) return RC_USER_CANCEL;
            SimStep();
            if (WaitFresh(address, 1, RegFreshBits) == 1) {
                GLBL_CommLostCountdown = 0;
                return RegisterMirror[address];
            }
            PollPass();
        }
    }

    for (int round = 0; round < rounds; ++round) {
        if (EscapePressed()) return RC_USER_CANCEL;
        CmdRequestRegisters(address, 1);
        ReceivePump();
        for (int p = 1; p <= polls; ++p) {
            if (EscapePressed()) return RC_USER_CANCEL;
            SimStep();
            if (WaitFresh(address, 1, RegFreshBits) == 1) {
                GLBL_CommLostCountdown = 0;
                return RegisterMirror[address];
            }
            if (p % resendPeriod == 0) CmdRequestRegisters(address, 1);
            PollPass();
        }
        const bool cutShort = CommLostRecovery(86, address, 500);
        CountDownLostLink();
        if (cutShort && cancelFlag) return RC_USER_CANCEL;
        if (GLBL_CommLostCountdown == 1) {
            ShowLostCommMessage(4080, address, K_REG_TYPE_BYTE);
            return -2;
        }
    }
    return -2;
}

int ReadRegisterRange(unsigned char* buffer, int first, int last, int polls, int rounds, int cancelFlag) {
    if (!buffer || first < 0 || first >= K_REG_MIRROR_SIZE) return -2;
    last = std::min(last, K_REG_MIRROR_SIZE - 1);
    if (first > last) return 0;
    polls = std::max(polls, 1);
    rounds = std::max(rounds, 1);
    int n = 0;
    for (int a = first; a <= last; ++a) {
        const int r = ReadRegister(a, polls, rounds, cancelFlag, -1, 1000, 0);
        if (r < 0 || r > 255) break;
        buffer[n++] = static_cast<unsigned char>(r);
    }
    return n;
}

int GetFreshRegister(int address) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return -2;
    return WaitFresh(address, 1, RegFreshBits) == 1 ? RegisterMirror[address] : -2;
}

int GetMirrorBytes(int address, const unsigned char* mirror, int count, unsigned char* out) {
    address = std::clamp(address, 0, K_REG_MIRROR_SIZE - 1);
    if (!mirror) mirror = RegisterMirror;
    // The count never runs past the mirror.
    count = std::clamp(count, 0, K_REG_MIRROR_SIZE - address);
    for (int i = 0; i < count; ++i)
        if (GetMirrorAgeMsWrapped(address + i) > int(K_STALE_MIRROR_MS)) CmdRequestRegisters(address + i, 1);
    if (out)
        for (int i = 0; i < count; ++i)
            out[i] = mirror[address + i];
    return mirror[address];
}

int TestMirrorBit(int address, int bit, const unsigned char* mirror) {
    if (bit < 0 || bit > 7) return -2;
    address = std::clamp(address, 0, K_REG_MIRROR_SIZE - 1);
    if (!mirror) mirror = RegisterMirror;
    if (GetMirrorAgeMsWrapped(address) > int(K_STALE_MIRROR_MS)) CmdRequestRegisters(address, 1);
    return (mirror[address] >> bit) & 1 ? 255 : 0;
}

int WriteRegisterConfirmed(int* out, int* value, int width, int address, int polls) {
    if (!out) return 1;
    if (width == 0) width = 1;
    const bool singleCmd = width == K_WIDTH_SINGLE_CMD;
    const int w = singleCmd ? 1 : std::min(std::abs(width), 4);
    const bool write = value != nullptr && (singleCmd || width > 0);
    polls = std::max(polls, 1);
    // Past the mirror there is nothing to read back, so nothing could be confirmed.
    if (address < 0 || address + w > K_REG_MIRROR_SIZE) return -2;

    if (write) {
        if (w <= 3) {
            const int limit = w == 1 ? 255 : w == 2 ? 65535 : 16777215;
            *value = std::clamp(*value, 0, limit);
        }
        const int r = CmdWriteRegBytes(*value, singleCmd ? K_WIDTH_SINGLE_CMD : w, address);
        if (r != 1) return r;
        ClearFreshBits(address, w);
    } else {
        SimStep();
    }
    for (int n = 0; WaitFresh(address, w, RegFreshBits) != 1; ++n) {
        if (EscapePressed()) return -2;
        if (n >= polls) {
            CommLostRecovery(110, address, 1000);
            return RC_COMM_RECOVERED;
        }
        PollPass();
    }
    std::array<unsigned char, 4> bytes{};
    GetMirrorBytes(address, RegisterMirror, w, bytes.data());
    *out = AssembleHighFirst(bytes.data(), w);
    return 1;
}

int WriteRegisterVerified(int* out, int value, int width, int address, int polls, int tries) {
    if (width == 0) width = 1;
    tries = std::max(tries, 1);
    // A single-byte write is a write too: its read-back is compared like any other.
    const bool compare = out != nullptr && (width >= 1 || width == K_WIDTH_SINGLE_CMD);
    int misses = 0;
    for (int t = 0; t < tries; ++t) {
        // The comparison is with the value the controller was sent, after clamping to the width.
        int written = value;
        const int r = WriteRegisterConfirmed(out, &written, width, address, polls);
        if (r == -2) return -2;
        if (r == RC_COMM_RECOVERED) {
            CountDownLostLink();
            if (GLBL_CommLostCountdown == 1) {
                return FatalShutDown("Please connect the communications cable.");
            }
        } else if (r == 1) {
            if (!compare || *out == written) {
                GLBL_CommLostCountdown = 0;
                return 1;
            }
            if (misses >= 16) {
                misses = 0;
                DelayMs(10);
                ShowTimedText("(1) Unable to write new values into the controller", 1000);
                ReestablishLink();
            }
        }
        ++misses;
    }
    return -2;
}

int SetOrGetRegBit(int op, int bit, int address, int polls, int tries) {
    const bool toggle = op == 'X' || op == 'x';
    if (!toggle && op > 0) op = 1;
    tries = std::max(tries, 1);
    polls = std::max(polls, 1);
    if (bit < 0 || bit > 7 || address < 0 || address >= K_REG_MIRROR_SIZE) return -2;
    // Frames already waiting left the controller before the bit operation; taken first, none of them
    // can pass for its read-back.
    if (op >= 0)
        for (int n = 0; n < K_DRAIN_BEFORE_WRITE && IsPacketCode(ReceivePump()); ++n) {
        }
    const auto awaitDelivery = [&] {
        ClearFreshBits(address, 1);
        bool fresh = false;
        for (int p = 0; p < polls && !fresh; ++p) {
            fresh = WaitFresh(address, 1, RegFreshBits) == 1;
            if (!fresh) PollPass();
        }
        return fresh;
    };
    int misses = 0;
    for (int t = 0; t < tries; ++t) {
        if (op >= 0)
            CmdRegBitOp(toggle ? 'X' : op, bit, address);
        else
            SimStep();
        bool fresh = awaitDelivery();
        // A streaming controller may have sent the register while the operation was on its way: only the
        // next delivery tells whether the bit differs, and only then does it go out again.
        if (fresh && !toggle && op >= 0 && ((RegisterMirror[address] >> bit) & 1) != op)
            fresh = awaitDelivery();
        if (!fresh) {
            DelayMs(10);
            ShowTimedText(LostCommMessageText(80, address, bit), 1000);
            ReestablishLink();
            CountDownLostLink();
            if (GLBL_CommLostCountdown == 1) {
                ShowLostCommMessage(4010, address, bit);
                return -2;
            }
        } else {
            const int v = (RegisterMirror[address] >> bit) & 1;
            if (toggle || op < 0 || v == op) {
                GLBL_CommLostCountdown = 0;
                return v;
            }
        }
        if (++misses % 16 == 0) {
            DelayMs(10);
            ShowTimedText(LostCommMessageText(85, address, bit), 1000);
            ReestablishLink();
        }
    }
    return -2;
}

int AccessScaledRegister(int op, int* result, int userValue, int address, int polls, int tries) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) return -2;
    const REG_ATTR& R = GLBL_RegAttrs[GLBL_RegAttrIdx[address] % K_REG_ATTR_COUNT];
    const int width = R.type == K_REG_TYPE_WORD ? 2 : 1;
    tries = std::max(tries, 1);
    const bool change = op == 'C';
    int raw = 0;
    if (change) {
        const int user =
            std::clamp(userValue, std::min(R.limitMin, R.limitMax), std::max(R.limitMin, R.limitMax));
        raw = ScaleIntoRange(R.rawMin, R.rawMax, user, R.userMin, R.userMax);
        raw = std::clamp(raw, std::min(R.rawMin, R.rawMax), std::max(R.rawMin, R.rawMax));
    }
    const auto toUser = [&](int back) {
        return ScaleIntoRange(R.userMin, R.userMax, back, R.rawMin, R.rawMax);
    };
    // The packets already waiting left the controller before the write: taking them now keeps them from
    // passing for its read-back (a full receive queue holds about thirty).
    if (change)
        for (int n = 0; n < K_DRAIN_BEFORE_WRITE && IsPacketCode(ReceivePump()); ++n) {
        }
    int r = -2;
    int misses = 0;
    int heldBack = -1;
    for (int t = 0; t < tries; ++t) {
        int back = 0;
        int toWrite = raw;
        r = WriteRegisterConfirmed(&back, change ? &toWrite : nullptr, width, address, polls);
        // Some callers allow thousands of tries; once the user has chosen to end the program (Escape, or
        // "Exit Program" in the lost-communications dialog) none of them may keep the program waiting.
        if (GLBL_ExitRequested == 1) break;
        if (r != 1) continue;
        int held = width == 1 ? (back & 0xFF) : back;
        if (change && held != raw) {
            // A controller that streams may have sent the value before it took the write: only the next
            // delivery tells whether it holds something else, and only then is the value written again.
            ClearFreshBits(address, width);
            if (WriteRegisterConfirmed(&back, nullptr, -width, address, polls) == 1)
                held = width == 1 ? (back & 0xFF) : back;
            if (GLBL_ExitRequested == 1) break;
        }
        if (!change || held == raw) {
            if (result) *result = toUser(held);
            return 1;
        }
        heldBack = held;
        if (++misses % 16 == 0) {
            DelayMs(10);
            ShowTimedText("(2) Unable to write new values into the controller", 1000);
            ReestablishLink();
        }
    }
    // The controller holds something other than what was asked for: never report that as done.
    if (r == 1) {
        if (result) *result = toUser(heldBack);
        return -2;
    }
    return r;
}

std::string LostCommMessageText(int code, int address, int widthOrBit) {
    return LostCommMessageTextFor(GLBL_ActiveController, code, address, widthOrBit);
}

std::string LostCommMessageTextFor(int controller, int code, int address, int widthOrBit) {
    const char* word = controller == K_ELBOW_CONTROLLER ? "Elbow" : "Hand";
    std::array<char, 160> text{};
    if (address < 0)
        std::snprintf(text.data(), text.size(), "(%.2d) Lost communications with the %s controller!", code,
                      word);
    else if (widthOrBit == K_REG_TYPE_BYTE)
        std::snprintf(text.data(), text.size(), "(%.2d) @%.3X, Lost communications with the %s controller!",
                      code, unsigned(address), word);
    else
        std::snprintf(text.data(), text.size(),
                      "(%.2d) @%.3X,Q%d, Lost communications with the %s controller!", code,
                      unsigned(address), widthOrBit, word);
    return text.data();
}

int ShowLostCommMessage(int code, int address, int widthOrBit) {
    return ShowLostCommMessageFor(GLBL_ActiveController, code, address, widthOrBit);
}

int ShowLostCommMessageFor(int controller, int code, int address, int widthOrBit) {
    AppMessageBox(LostCommMessageTextFor(controller, code, address, widthOrBit).c_str(),
                  "Please check the battery and the serial cable connections...", 0);
    return 0;
}
