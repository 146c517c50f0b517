// Arbitrary bytes through the receive path: no crash, no delivery outside the mirror, and a byte that
// completes no framed packet changes nothing but addresses 600/601. A frame rejected for its roving
// address has delivered those two already, and the same byte may still complete a legacy packet.
#include "link/CSRC_PacketFraming.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<int> gDelivered;

void RecordDelivery(int address) {
    if (address < 0 || address >= K_REG_MIRROR_SIZE) std::abort();
    gDelivered.push_back(address);
}

int AcceptingStreamDecoder(const unsigned char* ring, int p, int s, int fill) {
    // Reads as a real decoder would: only the ring, never past it.
    if (p < 0 || p >= K_RX_RING_SIZE) std::abort();
    return (ring[p] ^ s) & 1 ? K_FRAME_CUSTOM_STREAM : (fill & 1 ? K_PKT_BAD_STREAM_ENTRY : K_PKT_NONE);
}

// What a rejected framed packet may have delivered.
void OnlyRovingAddress() {
    for (int a : gDelivered)
        if (a != K_ROVING_ADDR_HI && a != K_ROVING_ADDR_LO) std::abort();
}

int Copier(const unsigned char* data, int code) {
    return data[0] & 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(&GLBL_RxRing, 0, sizeof GLBL_RxRing);
    GLBL_MirrorWriteHook = RecordDelivery;
    GLBL_EEPROMSetCopier = Copier;
    // The first byte picks the family and whether a custom-stream decoder is installed.
    const uint8_t control = size > 0 ? data[0] : 0;
    static const int families[4] = {K_HAND_WRIST_CONTROLLER, K_ELBOW_CONTROLLER, K_VANTOR_ARM_CONTROLLER,
                                    K_CORLAN_2_CONTROLLER};
    SelectFamilyBytes(families[control & 3]);
    GLBL_CustomStreamDecoder = (control & 4) ? AcceptingStreamDecoder : nullptr;

    unsigned char packet[K_RX_PACKET_BUFFER_SIZE];
    for (size_t i = size > 0 ? 1 : 0; i < size; ++i) {
        gDelivered.clear();
        const int result = FeedRxByte(data[i], packet);
        if (GLBL_RxRing.fill < 0 || GLBL_RxRing.fill > K_RX_FILL_CAP) std::abort();
        if (GLBL_RxRing.writeIdx < 0 || GLBL_RxRing.writeIdx >= K_RX_RING_SIZE) std::abort();
        switch (result) {
            case K_PKT_NONE:
                OnlyRovingAddress();
                break;
            case K_PKT_LEGACY_DATA:
                OnlyRovingAddress();
                CopyFastPktToMirror(packet); // as the receive service does
                break;
            case K_PKT_LEGACY_EEPROM:
                OnlyRovingAddress();
                break;
            case K_FRAME_EEPROM:
            case K_FRAME_CUSTOM_STREAM:
            case K_PKT_BAD_STREAM_ENTRY:
                if (!gDelivered.empty()) std::abort();
                break;
            case K_FRAME_REG_MAP:
            case K_FRAME_EXT_REG_MAP:
            case K_FRAME_REG_LIST:
                break;
            default:
                std::abort();
        }
    }
    GLBL_MirrorWriteHook = nullptr;
    return 0;
}
