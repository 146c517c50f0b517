// Placeholder until the key queue is built.
#include "runtime/CSRC_KeyQueue.h"

int FlushKeyQueue() {
    return -32767;
}
