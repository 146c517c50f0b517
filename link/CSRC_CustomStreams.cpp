/*
 * Finds a stream frame's entries by stepping back from its length byte, then copies their values
 * into the register mirror under one time stamp.
 */
#include "link/CSRC_CustomStreams.h"

#include "link/CSRC_PacketFraming.h"
#include "runtime/CSRC_TimeAndStop.h"

int DecodeCustomStreamFrame(const unsigned char* ring, int p, int check, int fill) {
    if (!ring) return K_PKT_NONE;
    const int L = RxRingAt(ring, p);
    // L counts the entries and the four sync bytes, so less than 4 cannot occur; two head bytes
    // and four trailing ones make the whole frame L + 6.
    if (L < 4 || L + 6 > fill) return K_PKT_NONE;
    for (int i = 0; i < 4; ++i)
        if (RxRingAt(ring, p - 4 + i) != K_STREAM_FRAME_SYNC[i]) return K_PKT_NONE;
    if (!FrameEnvelopeChecks(ring, p, L, K_FRAME_CUSTOM_STREAM, check)) return K_PKT_NONE;
    const int start = p - L;

    const int32_t stamp = int32_t(GetMsTickCount());
    const int syncAt = p - 4;
    int i = start;
    while (i < syncAt) {
        const int header = RxRingAt(ring, i++);
        // Header 0x13 followed by 0x20 means two value bytes, for addresses 800 and 801.
        const int n = (header >> 4) + 1;
        if (n > 8) return K_PKT_BAD_STREAM_ENTRY;
        if (i >= syncAt) break;
        // An entry header names addresses up to 4095; the mirror drops those past its end.
        const int address = (header & 15) * 256 + RxRingAt(ring, i++);
        for (int k = 0; k < n && i < syncAt; ++k, ++i)
            DeliverToMirror(address + k, RxRingAt(ring, i), stamp);
    }
    GLBL_PrevPacketTime = GLBL_LastPacketTime;
    GLBL_LastPacketTime = int32_t(GetMsTickCount());
    return K_FRAME_CUSTOM_STREAM;
}

void InstallCustomStreamDecoder() {
    GLBL_CustomStreamDecoder = DecodeCustomStreamFrame;
}
