// The System Settings screen (id 110): the program's version, the electronics module's serial number,
// revision, program identifier, battery type and control mode, a packet indicator, and the port-scan
// frame of the main window with which the user finds the controller's serial port. "Exit this screen"
// reconnects, "Set Up Wizard" starts the wizard.
#pragma once

constexpr int K_SYSSET_ID = 110;
constexpr int K_SYSSET_BUTTON_COUNT = 18;
constexpr int K_SYSSET_EXIT_BUTTON = 0;
constexpr int K_SYSSET_WIZARD_BUTTON = 17;

// -2203 clears the pending connection message, -2201 (port not available) and -2202 (controller not
// answering) leave it for the next build; each returns 110. -32767 runs one step: 110 to stay, -3006 to
// reconnect, 106 to start the set-up wizard, -31000 to end the program.
int Scrn_SystemSettings(int op);
// Back to the state at program start: no buttons, the screen not built.
void SystemSettingsResetState();

// The operation buttons (18, two of them shown), once the screen has built.
struct BUTTON;
BUTTON** SystemSettingsButtons();
// The text of the packet indicator for a packet count.
const char* PacketIndicatorText(int packetCount);
// The first address and the end (exclusive) of the program-identifier dump for an address layout.
void IdentifierDumpRange(int layoutBits, int* first, int* end);
