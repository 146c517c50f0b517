// Program start-up and the connection to the controller.
#pragma once

extern int GLBL_DemoMode;       // 1 when the simulated controller answers instead of hardware
extern int GLBL_FullScreenMode; // 1 after start-up hid the desktop icons and the taskbar

// 0 to go on, -31000 to end the program.
int ProgramStartUp();

constexpr int K_SET_COMM_PORT = -2008; // SetOrGetGlobalCommPortID: store the port given
constexpr int K_GET_COMM_PORT = -2025; // SetOrGetGlobalCommPortID: read the stored port

// The selected serial port index 0..255 under the port lock, which the port-scan worker shares. With op
// -2008 stores `port` and makes it GLBL_CommPortIdx; with any other op makes the stored port
// GLBL_CommPortIdx. Returns the port index, or -2 for a port outside 0..255.
int SetOrGetGlobalCommPortID(int op, int port);
