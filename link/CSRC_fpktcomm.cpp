// Placeholder until the register transactions are built: nothing ever arrives.
#include "link/CSRC_fpktcomm.h"

int ReceivePump() {
    return -32767;
}
