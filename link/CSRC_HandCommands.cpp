/*
 * Turns a command-terminal line into a packet for the hand and fetches reply registers.
 */
#include "link/CSRC_HandCommands.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_PacketFraming.h"

int SendHandCommandText(const char* text) {
    int command = 0;
    std::array<int, 6> data{};
    const int kind = ParseCmdText(text, &command, &data);
    if (kind < 0) return -2;
    // A failed guard packet stops here, so the guarded command is not sent without it.
    if (kind == 1 && SendGuardPacket() != 1) return -2;
    const int sent =
        SendCmdPacket(command, data[0], data[1], data[2], data[3], data[4], data[5], K_SEND_AWAIT_REPLY);
    return sent >= 0 ? 1 : -2;
}

int ReadHandReply(int* destination, int width, int reg, int polls) {
    if (!destination) return -2;
    // The negated width selects the read-only transaction.
    return WriteRegisterConfirmed(destination, nullptr, -width, reg, polls);
}
