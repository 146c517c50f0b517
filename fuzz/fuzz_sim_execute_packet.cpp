// Arbitrary 12-byte packets (as a peer on the serial port may send in demo mode) fed to the simulated
// controller one after another: it must never touch memory outside its map and buffers, never end the
// program, and every reply it composes must fit its buffer.
#include "FuzzMaxLen.h"
#include "FuzzScratch.h"
#include "link/CSRC_PacketFraming.h"
#include "link/sim/CSRC_SimPackets.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    // The simulated controller's files are made, read and replaced in memory, so no input costs a disk
    // write.
    SetProgramFolderForTests(FuzzMemoryFolder());
    SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
}

} // namespace

// The first byte picks the product; 64 packets follow at most. Every input starts the simulator afresh,
// and the longest chain of state that packets build in it is the custom stream list: 25 ranges, one a
// packet, and a 26th that pushes the first one out (the preset queue of 32 fills from a single packet).
// 64 packets reach all of that with the commands around it to spare; libFuzzer's own limit of 4096 bytes
// (341 packets) makes an input cost five times as much and reaches nothing more.
constexpr size_t K_MAX_PACKETS = 64;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    DefaultFuzzMaxLen(argc, argv, 1 + 12 * K_MAX_PACKETS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    GLBL_ExitRequested = 0;
    SimNodeResetState();
    const int products[4][2] = {{K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER},
                                {K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
                                {K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
                                {K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER}};
    const int which = size > 0 ? data[0] & 3 : 0;
    GLBL_ControlSystem = products[which][0];
    GLBL_ActiveController = products[which][1];
    SelectFamilyBytes(GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER
                                                                     : GLBL_ActiveController);
    SimNodePower(K_SIM_START);
    SimNodeExecutePacket(nullptr);
    for (size_t at = 1; at + 12 <= size; at += 12) {
        unsigned char packet[12];
        for (int i = 0; i < 12; ++i)
            packet[i] = data[at + size_t(i)];
        // Half the packets get a correct header and check bytes so that commands are executed.
        if (packet[0] & 1) {
            for (int i = 0; i < 3; ++i)
                packet[i] = GLBL_FamilyHeader[i];
            unsigned sum = 0;
            for (int i = 3; i < 10; ++i)
                sum += packet[i];
            packet[11] = static_cast<unsigned char>(sum);
            packet[10] = static_cast<unsigned char>(255 - packet[11]);
        }
        SimReplyLength = 0;
        GLBL_SimNode.hold = 0;
        SimNodeExecutePacket(packet);
        Require(SimReplyLength >= 0 && SimReplyLength <= K_SIM_REPLY_BUFFER_SIZE, "reply fits its buffer");
        // Only a failing settings file may end the program; packets alone never do.
        Require(GLBL_ExitRequested == 0, "no packet ends the program");
    }
    return 0;
}
