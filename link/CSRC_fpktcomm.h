// The receive service, waiting on the register mirror's fresh bits, and the transactions the rest of
// the program reads and writes the controller with: cached and fresh reads, confirmed and verified
// writes, bit operations, scaled register access, and the recovery when the controller stops answering.
#pragma once

#include "link/CSRC_PacketFraming.h"

#include <cstdint>
#include <string>

// Results of the transactions.
constexpr int RC_ESC_ABORT = -2204;       // Escape during a wait, or a receive call over 250 ms
constexpr int RC_USER_CANCEL = 1027;      // a read stopped by Escape
constexpr int RC_COMM_RECOVERED = -2009;  // the link was lost and the lost-communications dialog ran
constexpr int K_RX_NO_PACKET = -32767;    // ReceivePump: no packet completed
constexpr int K_REG_TYPE_BYTE = -400;     // register attribute type, also "byte" in the lost-link texts
constexpr int K_REG_TYPE_WORD = -401;     // two bytes, high first
constexpr int K_WIDTH_SINGLE_CMD = -9000; // one byte, written with the single-byte command 82
constexpr int K_FRESH_READ = -2018;       // status readers: read the controller, not the mirror
constexpr int K_MIRROR_READ = -2017;

constexpr int K_COMM_LOST_COUNTDOWN_START = 20;
constexpr int K_RX_FLUSH_LEVEL = 1024; // waiting bytes that are discarded unread
constexpr uint32_t K_RX_CALL_LIMIT_MS = 250;
constexpr uint32_t K_REREQUEST_MS = 150; // WaitFresh's pace of re-requests
constexpr uint32_t K_STALE_MIRROR_MS = 1500;

extern int GLBL_ActiveController;    // the controller the link talks to (elbow or hand/wrist)
extern int GLBL_RequestedController; // the controller the connection screen is to make active
extern int GLBL_ControlSystem;
extern int GLBL_RovingAddr; // the address last asked for or last seen roving
// 20 at start; lost-link recoveries before the first success count it down, and at 1 the operation
// gives up; the first successful transaction sets it to 0 for good.
extern int GLBL_CommLostCountdown;
// Where the timed messages show (the lost-link messages are the first to use them).
extern int GLBL_RptErrX;
extern int GLBL_RptErrY;

// The routines of modules that the link calls but does not own. They start as the link's own routines
// (SelectActiveController, which belongs to the shell, as one that fails; RunCommLostDialog, which belongs
// to the port scan, as one that answers "Exit Program"); the shell wires the table at start and tests put
// fakes in its place.
struct LINK_CALLS {
    int (*SelectActiveController)(int controller, int linkOption);
    int (*SetOrGetGlobalCommPortID)(int op, int port);
    void (*ResetProgramIdCache)();
    int (*GetWristControlScheme)();
    int (*GetSeqOrSimMode)();
    int (*AcquireCurNodeCfgSet)();
    int (*CurNodeCfgValue)(int index);
    // Shows the lost-communications dialog and waits for the user's choice; 1 when "Exit Program".
    int (*RunCommLostDialog)();
};
extern LINK_CALLS GLBL_LinkCalls;
LINK_CALLS DefaultLinkCalls();

// Back to the state at program start: hand-wrist controller active, the real calls in the table.
void FpktcommResetState();

// Services received bytes until one packet completes: the packet code, -32767 for none, or -2204 when one
// call spent more than 250 ms reading.
int ReceivePump();

// One non-blocking step of waiting for count addresses from first: 1 when all are fresh (their fresh bits
// are then cleared), 0 not yet, -2 when re-selecting the reply stream failed.
int WaitFresh(int first, int count, uint16_t* freshBits);

// The usual pacing of a transaction: rounds (or tries) of 300 polls, about five seconds each.
constexpr int K_TXN_POLLS = 300;
constexpr int K_TXN_TRIES = 5;

// ReadRegister's arguments after the address, named for the reads that many callers make.
struct READ_REGISTER_ARGS {
    int pollsPerRound, rounds, cancelFlag, referenceTime, maxAgeMs, minPumpMs;
};
// A mirror value up to a second old is taken as it is; Escape does not stop the read.
constexpr READ_REGISTER_ARGS K_READ_RECENT{K_TXN_POLLS, K_TXN_TRIES, 0, -1, 1000, 0};
// The same, and Escape stops the read (1027).
constexpr READ_REGISTER_ARGS K_READ_RECENT_CANCELLABLE{K_TXN_POLLS, K_TXN_TRIES, 1, -1, 1000, 0};

// The byte 0..255, -2 on failure or a bad address, or 1027 on Escape.
int ReadRegister(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime, int maxAgeMs,
                 int minPumpMs);
// The same through a hook table's entry that stands for ReadRegister.
using ReadRegisterFn = int (*)(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime,
                               int maxAgeMs, int minPumpMs);
inline int ReadRegisterWith(ReadRegisterFn read, int address, const READ_REGISTER_ARGS& a) {
    return read(address, a.pollsPerRound, a.rounds, a.cancelFlag, a.referenceTime, a.maxAgeMs, a.minPumpMs);
}
inline int ReadRegisterWith(int address, const READ_REGISTER_ARGS& a) {
    return ReadRegisterWith(ReadRegister, address, a);
}
// Bytes read into buffer from first to last (last capped at 3071); stops at the first failed read.
int ReadRegisterRange(unsigned char* buffer, int first, int last, int polls, int rounds, int cancelFlag);
// The mirror byte when it turned fresh in this step, else -2.
int GetFreshRegister(int address);
// Copies count bytes from the mirror (re-requesting stale ones without waiting); the first byte.
int GetMirrorBytes(int address, const unsigned char* mirror, int count, unsigned char* out);
// 255 when the bit is set, else 0.
int TestMirrorBit(int address, int bit, const unsigned char* mirror);

// Writes value (when given) with width 1..4 or -9000, waits for the read-back and stores it in out;
// a negative width reads |width| bytes only. 1, -2, or -2009 after a lost-link recovery.
int WriteRegisterConfirmed(int* out, int* value, int width, int address, int polls);
// Writes until the read-back equals the value written; 1 or -2.
int WriteRegisterVerified(int* out, int value, int width, int address, int polls, int tries);
// op 0 clear, positive set, 'X'/'x' toggle, negative read; the bit 0 or 1, or -2.
int SetOrGetRegBit(int op, int bit, int address, int polls, int tries);
// op 'C' changes the register to the user value (clamped and scaled), anything else reads; result in user
// units. 1, or the last transaction result.
int AccessScaledRegister(int op, int* result, int userValue, int address, int polls, int tries);

// "(%0.2d) ... Lost communications with the %s controller!"; a negative address leaves it out.
std::string LostCommMessageText(int code, int address, int widthOrBit);
// The same text naming the given controller: the one that did not answer need not be the active one.
std::string LostCommMessageTextFor(int controller, int code, int address, int widthOrBit);
// Shows that text in the battery-and-cable message box; 0.
int ShowLostCommMessage(int code, int address, int widthOrBit);
int ShowLostCommMessageFor(int controller, int code, int address, int widthOrBit);
