// The byte-level protocol with the active controller: command packets out, framed and legacy packets in,
// the receive ring, the register mirror the decoders fill, and the packet builders and checkers of the
// simulated controller.
#pragma once

#include "runtime/CSRC_NameTables.h"

#include <cstdint>

// Controller kinds (runtime/CSRC_NameTables.h) name the families: every kind but the elbow and the
// combined arm belongs to the hand/wrist family.

constexpr int K_REG_MIRROR_SIZE = 3072;
constexpr int K_REG_FRESH_WORDS = 192;
constexpr int K_ROVING_ADDR_HI = 600; // the last roving address, high byte
constexpr int K_ROVING_ADDR_LO = 601;
constexpr int K_CMD_PACKET_SIZE = 12;
constexpr int K_RX_RING_SIZE = 512;
constexpr int K_RX_FILL_CAP = 300;
constexpr int K_RX_PACKET_BUFFER_SIZE = 256;
constexpr int K_LEGACY_FAST_PKT_SIZE = 34;
constexpr int K_LEGACY_EEPROM_PKT_SIZE = 61;

// Send modes; both are sent the same way.
constexpr int K_SEND_AWAIT_REPLY = -6001;
constexpr int K_SEND_NO_REPLY = -6000;

// Framed packet types and the receive results of FeedRxByte.
constexpr int K_FRAME_REG_MAP = 0x01;
constexpr int K_FRAME_EXT_REG_MAP = 0x02;
constexpr int K_FRAME_REG_LIST = 0x20;
constexpr int K_FRAME_CUSTOM_STREAM = 0xA5;
constexpr int K_FRAME_EEPROM = 0xFD;
constexpr int K_PKT_NONE = -2;             // no packet ends at this byte
constexpr int K_PKT_BAD_STREAM_ENTRY = -3; // a custom stream frame ended here but an entry was invalid
constexpr int K_PKT_LEGACY_DATA = 1000;    // LegacyFastPkt, 28 data bytes in the packet buffer
constexpr int K_PKT_LEGACY_EEPROM = 2000;  // LegacyEEPROMFastPkt, 55 data bytes in the packet buffer
constexpr int K_EEPROM_COPY_FRAMED = 4253; // copier code for an EEPROM frame's payload
constexpr int K_EEPROM_COPY_LEGACY = 2000; // copier code for a legacy EEPROM packet's data

// The register mirror: addresses 0..3071, multi-byte registers high byte first.
extern unsigned char RegisterMirror[K_REG_MIRROR_SIZE];
extern uint16_t RegFreshBits[K_REG_FRESH_WORDS];
extern int32_t RegTimeStamps[K_REG_MIRROR_SIZE]; // 0 or less = not received since the last reset
extern uint32_t RegRxCounts[K_REG_MIRROR_SIZE];

// The current family: three command-header bytes, then FamilySyncSet (4 data-sync, 4 EEPROM-sync bytes).
extern unsigned char GLBL_FamilyHeader[3];
extern unsigned char FamilySyncSet[8];

struct RX_RING {
    unsigned char bytes[K_RX_RING_SIZE];
    int writeIdx; // where the next byte goes
    int fill;     // bytes since the last recognised packet, capped at 300
};
extern RX_RING GLBL_RxRing;

extern int32_t GLBL_LastPacketTime; // -1 until a packet has come
extern int32_t GLBL_PrevPacketTime;
extern int GLBL_RxPacketCount; // packets completed by the receive service
extern int GLBL_WaitForPacket; // 1: every send first waits up to 200 ms for the next packet
extern int32_t GLBL_LastSendTime;

// Decoder of custom stream frames (type 0xA5): ring, index of the length byte, check byte, fill count;
// 165, -2 when the frame does not check, -3 for an invalid entry. None installed: such frames are ignored.
using CustomStreamDecoderFn = int (*)(const unsigned char* ring, int lengthIdx, int check, int fill);
extern CustomStreamDecoderFn GLBL_CustomStreamDecoder;
// Copier of EEPROM packet data into the EEPROM node-configuration set: data, code (2000 legacy,
// 4253 framed); 1 when it took the data. None installed: a frame that checks is accepted as it is.
using EEPROMSetCopierFn = int (*)(const unsigned char* data, int code);
extern EEPROMSetCopierFn GLBL_EEPROMSetCopier;
// Index of a node-configuration value by name, -32767 when unknown. None installed: every name is unknown.
using NodeCfgIdxLookupFn = int (*)(const char* name);
extern NodeCfgIdxLookupFn GLBL_NodeCfgIdxLookup;
// Called with the address of every byte a decoder delivers into the mirror (diagnostics and checks).
using MirrorWriteHookFn = void (*)(int address);
extern MirrorWriteHookFn GLBL_MirrorWriteHook;

int SelectFamilyBytes(int family);

int SendCmdPacket(int command, int d0, int d1, int d2, int d3, int d4, int d5, int sendMode);
int SendCmdPacketToFamily(int family, int command, int d0, int d1, int d2, int d3, int d4, int d5,
                          int sendMode);
int SerialSendPacket(const unsigned char* buffer, int length);

// The ring byte at index i, wrapping.
inline unsigned char RxRingAt(const unsigned char* ring, int i) {
    return ring[i & (K_RX_RING_SIZE - 1)];
}
// Every value that reaches the mirror passes here: value, time stamp, fresh bit, count, write hook. The
// controller names the addresses, so one past the mirror is dropped instead of written.
void DeliverToMirror(int address, unsigned char value, int32_t stamp);
// The envelope that every framed type shares around the payload ring[p-L .. p-1]: the two leading bytes
// 255-T and 255-L, and the check byte s over them, the payload, L and T.
bool FrameEnvelopeChecks(const unsigned char* ring, int p, int L, int T, int s);

int FeedRxByte(unsigned char byte, unsigned char* packetBuffer);
int FrameRecognise(const unsigned char* ring, int newestIdx, int fill);
int DecodeRegMapFrame(const unsigned char* ring, int lengthIdx, int check, int fill);
int DecodeExtRegMapFrame(const unsigned char* ring, int lengthIdx, int check, int fill);
int DecodeRegListFrame(const unsigned char* ring, int lengthIdx, int check, int fill);
int DecodeEEPROMFrame(const unsigned char* ring, int lengthIdx, int check, int fill);
int CheckLegacyFastPkt(const unsigned char* ring, int newestIdx, unsigned char* out, int fill);
int CheckLegacyEEPROMFastPkt(const unsigned char* ring, int newestIdx, unsigned char* out, int fill);
void CopyFastPktToMirror(const unsigned char* data);

void ClearFreshBits(int first, int count);
void SetFreshBit(int address);
void ClearAllFreshBits();
void ResetRegTimeStamps();
// Back to the state at program start: empty mirror and ring, hand-wrist family, no hooks.
void PacketFramingResetState();

// The simulated controller's side. A node-configuration set is passed as its values and their count
// (values == nullptr: no set).
int IsCmdChar(int c);
int UnpackCmdPacket(const unsigned char* packet, int* command, int* data);
int ScanRxCmdPacket(unsigned char byte, unsigned char* outPacket);
int GenSimFastPkt(const unsigned char* map, int rovingAddr, unsigned char* out);
int GenSimEEPROMFastPkt(const int* setValues, int setCount, unsigned char* out);
int GenExpandedEEPROM_FastPkt(const int* setValues, int setCount, unsigned char* out);
int GenExpandedEEPROM_FastPktVantorArm(const int* setValues, int setCount, unsigned char* out);
