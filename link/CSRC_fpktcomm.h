// Receive service, register mirror transactions and the link's chief routines.
#pragma once

// Controller kinds; also the family codes of the packets.
constexpr int K_ELBOW_CONTROLLER = -23000;
constexpr int K_HAND_WRIST_CONTROLLER = -23001;
constexpr int K_CORLAN_2_CONTROLLER = -23002;
constexpr int K_VANTOR_ARM_CONTROLLER = -23006;
constexpr int K_UNKNOWN_CONTROLLER = -23007;

// Control systems.
constexpr int K_CTRL_SYSTEM_OSTREL_ARM_3 = -33000;
constexpr int K_CTRL_SYSTEM_CORLAN_2 = -33001;
constexpr int K_CTRL_SYSTEM_VANTOR_ARM = -33002;

extern int GLBL_ActiveController;    // the controller the link talks to (elbow or hand/wrist)
extern int GLBL_RequestedController; // the controller the connection screen is to make active
extern int GLBL_ControlSystem;

// Services received bytes until one packet completes: the packet code, -32767 for none,
// or -2204 when one call spent more than 250 ms reading.
int ReceivePump();

// The byte 0..255, -2 on failure or a bad address, or 1027 on Escape.
int ReadRegister(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime, int maxAgeMs,
                 int minPumpMs);
// Shows the numbered lost-communication message in a modal box; 0.
int ShowLostCommMessage(int code, int address, int widthOrBit);

// Mirror fresh bits and time stamps.
void ClearAllFreshBits();
void ResetRegTimeStamps();
// Selects the command header and sync bytes of a controller family; 1.
int SelectFamilyBytes(int family);
