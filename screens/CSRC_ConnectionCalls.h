// The routines that the start-up, welcome and System Settings screens call in other modules. They start
// as the lower layers' routines (stand-ins for the shell's); the shell wires the table at start and tests
// put fakes in its place.
#pragma once

struct CONNECTION_CALLS {
    int (*ReadRegister)(int address, int polls, int rounds, int cancel, int refTime, int maxAge, int minPump);
    int (*TestControllerLink)();
    int (*EstablishDeviceCapabilities)();
    int (*EnforceControlModeValidity)(int switchAndVerify);
    const char* (*NameTbl_NodeCfgRegs)(int* index, const char* name);
    int (*Scrn_SystemSettings)(int arg);
    // The shell's: makes the controller active (1) or fails (-2); switches the drawn cursor.
    int (*SelectActiveController)(int controller, int linkOption);
    int (*SetDrawnCursorOption)(int mode);
};
extern CONNECTION_CALLS GLBL_ConnectionCalls;
CONNECTION_CALLS DefaultConnectionCalls();
