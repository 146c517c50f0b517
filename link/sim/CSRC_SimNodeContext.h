// What the simulator's parts share besides the public interface: the link state it follows (control
// system, active controller, from the link), the control-mode names of its forced-mode file, and the
// capability dates of the hand record it consults.
#pragma once

#include "link/CSRC_fpktcomm.h"

#include <cstdint>

// Mode 0..15 to its name ("NOT_ESTABLISHED" for 16 or more); a name (case ignored) to its mode, or -32767.
const char* SimControlModeName(int mode);
int SimControlModeByName(const char* name);
// "CONFIG_SET_%0.2d_%s" of mode AND 15, mode 10 taking the paragraph of mode 6.
void SimCfgSetParagraphName(char* buffer, int bufferSize, int mode);

// Capability dates of the hand record (YYYYMMDD).
uint32_t SimHandSingleSiteControlModeType();
uint32_t SimHandTactraControlType();
uint32_t SimHandTDInterfaceHardwareType();

// The configuration block of the current mode as read from the simulated EEPROM file: its values
// into values (up to capacity), their count; -2 when it could not be read.
int SimNodeCfgBlockValues(int* values, int capacity);

// Shows a fatal message and requests the program stop (the interpreter then ends its step).
void SimFatal(const char* text);
