// Program start-up and the connection to the controller.
#pragma once

extern int GLBL_DemoMode; // 1 when the simulated controller answers instead of hardware
