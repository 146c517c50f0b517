// Program start-up and the connection to the controller: the installation run, the preparation of a
// normal run from the command line and "$$UIPGM.SET", opening and probing the serial port, and the
// selected serial port kept in the settings file under a lock shared with the port-scan worker.
#pragma once

#include "link/CSRC_PortIdStore.h"
#include "link/CSRC_SerialDriver.h"

#include <string>
#include <vector>

extern int GLBL_FullScreenMode; // 1 after start-up hid the desktop icons and the taskbar

// Messages the connection step leaves for the System Settings screen.
constexpr int K_SYSSET_MSG_PORT_ABSENT = -2201;
constexpr int K_SYSSET_MSG_NO_ANSWER = -2202;
constexpr int K_SYSSET_MSG_CLEAR = -2203;

constexpr int K_CONNECT_SHOW_SYSTEM_SETTINGS = 110; // ConnectToController: the System Settings screen next
constexpr int K_LINK_OPT_CONNECT = -6001;           // SelectActiveController's option for a new connection
constexpr unsigned K_PROBE_WRITE_LIMIT_MS = 250;    // a port slower than this to take one byte is not used

// 0 to go on, -31000 to end the program. With "PLACE_SHORTCUT" as the first argument it installs the
// fonts and the desktop shortcuts and ends the program.
int ProgramStartUp();
// GLBL_DemoMode := 1 when the first or the second command-line argument is "DEMO" (any case), else 0;
// returns 0.
int CheckDemoCmdLineArg();
// Opens the serial port of the settings (or prepares the simulated controller) and makes the controller
// active: 1 when it is active and answering, 110 when the System Settings screen must be shown (it has
// been given its message).
int ConnectToController(int controller);
// 1 when the port GLBL_CommPortIdx is open and took one byte in time (always in demo mode); 0 otherwise,
// with GLBL_CommPortIdx forgotten, the port closed and the user told.
int OpenAndProbeSerialPort();

// The words after the program name. Tests give their own list; nullptr returns to the real one.
std::vector<std::string> ProgramCmdLineArgs();
void SetCmdLineArgsForTests(const std::vector<std::string>* args);

// Back to the state at program start: not in demo or full-screen mode, the first start-up still to come.
void ProgramStartUpResetState();
