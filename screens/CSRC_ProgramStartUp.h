// Program start-up and the connection to the controller.
#pragma once

extern int GLBL_DemoMode;       // 1 when the simulated controller answers instead of hardware
extern int GLBL_FullScreenMode; // 1 after start-up hid the desktop icons and the taskbar

// 0 to go on, -31000 to end the program.
int ProgramStartUp();
