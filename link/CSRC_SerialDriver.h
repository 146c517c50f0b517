// Byte-level access to up to 256 serial ports by index (0 = COM1 .. 255 = COM256).
#pragma once

extern int GLBL_CommPortIdx; // the link's open port, -32767 = none

int CommPortClose(int idx);
int CommPortFlushRx(int idx);
