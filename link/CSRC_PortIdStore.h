// The selected serial port, kept in "$$UIPGM.SET" under a lock that the port-scan worker shares with the
// GUI thread.
#pragma once

constexpr int K_SET_COMM_PORT = -2008; // SetOrGetGlobalCommPortID: store the port given
constexpr int K_GET_COMM_PORT = -2025; // SetOrGetGlobalCommPortID: read the stored port

// The selected serial port index 0..255 under the port lock. With op -2008 stores `port` in "$$UIPGM.SET"
// and makes it GLBL_CommPortIdx; with any other op makes the stored port GLBL_CommPortIdx. Returns the port
// index, or -2 after a fatal message (shown on the GUI thread whichever thread called).
int SetOrGetGlobalCommPortID(int op, int port);

// The index of the serial port's entry ("RS232CommPort") among the program settings.
int CommPortSettingIdx();
