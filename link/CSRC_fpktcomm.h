// Receive service, register mirror transactions and the link's chief routines.
#pragma once

extern int GLBL_ActiveController; // a controller kind: the controller the link talks to (elbow or hand/wrist)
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
