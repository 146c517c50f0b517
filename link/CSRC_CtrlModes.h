// Control modes: classifying the current mode of a controller by input, control method and channel count,
// the new mode for a changed answer, performing the change on the controller and waiting for it to stream
// again, and the small status reads the screens use.
#pragma once

#include "link/CSRC_RegisterMap.h"

constexpr int K_MODE_STREAM_PROOF_REG = 606;
constexpr int K_MODE_STREAM_ROUNDS = 1500;

constexpr int K_INPUT_ALTERNATE = 0;
constexpr int K_INPUT_PREAMPLIFIED = 1;
constexpr int K_INPUT_FILTERED = 2;
constexpr int K_METHOD_DIFFERENTIAL = 0;
constexpr int K_METHOD_FIRST_OVER = 1;

extern int GLBL_ControllerIsExternal;

// The classes of a mode (the table of the control modes); -2 for modes 0-5.
int ModeInputType(int mode);
int ModeChannelCount(int mode);
int ModeIsFirstOver(int mode);
// The new mode for a changed answer; supports08 and supports10 are the capability flags of the controller.
int NewModeForInputType(int mode, int choice, int supports08, int supports10);
int NewModeForControlMethod(int mode, int choice, int supports10);
int NewModeForChannels(int mode, int singleChannel, int controller, int supports08);

int GetControlMode(int controller);
int IsFirstOverMode(int controller);
int GetControlInputType(int controller);
int GetInputChannelCount(int controller);
int SetElbowInputType(int choice);
int SetHandInputType(int choice);
int SetElbowControlMethod(int choice);
int SetHandControlMethod(int choice);
int SetElbowInputChannels(int choice);
int SetHandInputChannels(int choice);
int ResetAfterModeChange();
// After a mode command the controller restarts its stream: waits until register 606 is delivered again,
// in rounds of 1 ms, so a controller that never streams holds the program for about a second and a half.
// False when the wait ended because the user asked to leave (the exit request or Escape).
bool WaitForModeStream();

int GetSeqOrSimMode();
int GetInputsAreSeparate();
int GetWristControlScheme();
int GetTermDevStatus();
int GetTermDevStatusLegacy();
int AcquireControllerIsExternal();
// -2018 reads register 121 from the controller, any other value uses the mirror.
int GetAutoCalEnabled(int freshness);
int ReadAutoCalStatus(int freshness);
// Stores a 16-bit value high byte first at address and address + 1 of the mirror; nothing is sent.
void SetMirrorWord(int address, int value);
