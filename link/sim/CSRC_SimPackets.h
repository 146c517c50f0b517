// The simulated controller's side of the byte protocol: the command packets it takes in, and the legacy
// and EEPROM packets it answers with. A node-configuration set is passed as its values and their count
// (values == nullptr: no set).
#pragma once

int UnpackCmdPacket(const unsigned char* packet, int* command, int* data);
int ScanRxCmdPacket(unsigned char byte, unsigned char* outPacket);
int GenSimFastPkt(const unsigned char* map, int rovingAddr, unsigned char* out);
int GenSimEEPROMFastPkt(const int* setValues, int setCount, unsigned char* out);
int GenExpandedEEPROM_FastPkt(const int* setValues, int setCount, unsigned char* out);
int GenExpandedEEPROM_FastPktVantorArm(const int* setValues, int setCount, unsigned char* out);
// Back to the state at program start: the command scanner empty, no roving address, names not looked up.
void SimPacketsResetState();
