// The byte-level protocol with the active controller: command packets out, framed and legacy packets in,
// the receive ring, and the decoders that deliver into the register mirror.
#pragma once

#include "link/CSRC_RegMirror.h"
#include "runtime/CSRC_NameTables.h"

#include <array>

#include <cstdint>

// Controller kinds (runtime/CSRC_NameTables.h) name the families: every kind but the elbow and the
// combined arm belongs to the hand/wrist family.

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

// The addresses of the 25 data bytes of a legacy fast packet, in packet order; the roving triple follows.
constexpr std::array<int, 25> K_LEGACY_PKT_MAP{606, 607, 123, 608, 609, 125, 91,  92,  138,
                                               148, 93,  610, 611, 612, 613, 116, 127, 117,
                                               128, 118, 120, 121, 96,  104, 105};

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
// 165, -2 when the frame does not check, -3 for an invalid entry. DecodeCustomStreamFrame from the start;
// none installed: such frames are ignored.
using CustomStreamDecoderFn = int (*)(const unsigned char* ring, int lengthIdx, int check, int fill);
extern CustomStreamDecoderFn GLBL_CustomStreamDecoder;
// Copier of EEPROM packet data into the EEPROM node-configuration set: data, code (2000 legacy,
// 4253 framed); 1 when it took the data. None installed: a frame that checks is accepted as it is.
using EEPROMSetCopierFn = int (*)(const unsigned char* data, int code);
extern EEPROMSetCopierFn GLBL_EEPROMSetCopier;
// Index of a node-configuration value by name, -32767 when unknown. None installed: every name is unknown.
using NodeCfgIdxLookupFn = int (*)(const char* name);
extern NodeCfgIdxLookupFn GLBL_NodeCfgIdxLookup;

int SelectFamilyBytes(int family);

int SendCmdPacket(int command, int d0, int d1, int d2, int d3, int d4, int d5, int sendMode);
int SendCmdPacketToFamily(int family, int command, int d0, int d1, int d2, int d3, int d4, int d5,
                          int sendMode);
int SerialSendPacket(const unsigned char* buffer, int length);

// The ring byte at index i, wrapping.
inline unsigned char RxRingAt(const unsigned char* ring, int i) {
    return ring[i & (K_RX_RING_SIZE - 1)];
}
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
// Back to the state at program start: empty ring, hand-wrist family, no decoder and no hooks.
void PacketFramingResetState();

// A command character: A-Z, 0-9, 0x3A-0x40 or '.'.
int IsCmdChar(int c);
