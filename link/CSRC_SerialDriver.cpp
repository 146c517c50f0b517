// Placeholder until the serial driver is built: no port is ever open.
#include "link/CSRC_SerialDriver.h"

int GLBL_CommPortIdx = -32767;

int CommPortClose(int idx) {
    return -3;
}
int CommPortFlushRx(int idx) {
    return -3;
}
