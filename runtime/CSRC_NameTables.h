// Fixed texts for the program's codes (controller kinds, control systems, control modes, battery
// types, serial ports), the constant names written into tagged-values files, the bit-pattern rows
// of the command terminal, and the local-time stamps. Every routine returns a constant or static
// text (the time stamp a scratch text); none allocates.
#pragma once

#include <ctime>

constexpr int K_ELBOW_CONTROLLER = -23000;
constexpr int K_HAND_WRIST_CONTROLLER = -23001;
constexpr int K_CORLAN_2_CONTROLLER = -23002;
constexpr int K_VANTOR_ARM_CONTROLLER = -23006;
constexpr int K_UNKNOWN_CONTROLLER = -23007;

constexpr int K_CTRL_SYSTEM_OSTREL_ARM_3 = -33000;
constexpr int K_CTRL_SYSTEM_CORLAN_2 = -33001;
constexpr int K_CTRL_SYSTEM_VANTOR_ARM = -33002;

const char* ControllerName(int controllerKind);
const char* ControlSystemName(int controlSystem);
// The control-mode code as the controller reports it: bits 0-3 the mode, bit 4 grip force sensor
// capability, bit 5 wrist available. Controllers other than the elbow controller get the two
// capability phrases for a code that is a full code of its mode.
const char* ControlModeName(int controlModeCode, int controllerKind);
const char* BatteryTypeName(int batteryType);
// "COM n" for port index n - 1 (0..255).
const char* ComPortName(int portIndex);
const char* ControllerKindConstName(int controllerKind);
const char* ControlSystemConstName(int controlSystem);
// The row of the value (clamped to 0..255): decimal, hexadecimal, binary and nibble diagrams.
const char* ByteBitPatternText(int value);

// "YYYY-MMM-DD-WWW @hh:mm:ss" (English names) of the local time, with the prefix in front and the
// suffix behind (either may be null); a scratch text.
const char* DateTimeStampText(const char* prefix, const char* suffix);
// The same for a given broken-down time.
const char* DateTimeStampTextAt(const std::tm& time, const char* prefix, const char* suffix);
// YYYYMMDDhhmm of the local time into buffer: 12; no buffer: the time is read, 0.
int DateTimeDigitsText(char* buffer);
int DateTimeDigitsTextAt(const std::tm& time, char* buffer);
