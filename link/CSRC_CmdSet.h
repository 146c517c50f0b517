// The command builders: one routine per controller command, filling its six data bytes with the checks,
// guard packets and waits the controller needs; and the command terminal's line parsers.
#pragma once

#include <array>
#include <string>

constexpr int K_TACTRA_OPT_B = -100;
constexpr int K_TACTRA_OPT_P = -101;
constexpr int K_TACTRA_OPT_E = -102;
constexpr int K_ALT_DIR_FLAG_A = -23008;
constexpr int K_ALT_DIR_FLAG_B = -23009;

int CmdSetDiagSlotAddr(int slot, int address);
int Cmd9S12EEPROMWrite(int address, int width, int value);
int CmdRequest9S12EEPROMVar(int address);
int CmdSetTactraOptionBit(int selector, int value);
int CmdSetControlModeWithDefaults(int mode);
int CmdVantorArmWristSchemeOp(int op, int flag);
int CmdVantorArmReg322Op(int op, int flag);
int CmdSetLockCfgHighBits(int choice);
int CmdSetElbowLockCfg(int choice);
int CmdSetLockCfgBit0(int set);
int CmdSetLockCfgBit1(int set);
int CmdSetLockCfgBit3(int set);
int RequestEEPROMCfgBlock();
int CmdRequestRegisters(int address, int count);
int CmdWriteExtEEPROMByte(int address, int value);
int CmdRegBitOp(int op, int bit, int address);
int SendGuardPacket();
int CmdSetFeedbackSignals(int flags);
int CmdSetSleepFeedbackBits(int flags, int feedback);
int CmdSetTactraFeedbackBits(int flags, int feedback);
int CmdReadExtEEPROMByte(int address);
int CmdWriteIntEEPROMByte(int offset, int value);
int CmdWriteIntEEPROMByteEcho(int offset, int value);
int CmdSetControlMode(int mode);
int CmdSetWristMotorControlScheme(int scheme);
int CmdSetSequentialOrSimultaneous(int seqSim);
int CmdK9HW_SetSeqModeInputConfig(int config);
int CmdSetTerminalDeviceConfig(int config);
int CmdSetAutoSwitchBackTimer(int on);
int CmdSetPowerLevel(int choice);
int CmdWriteRegByte(int address, int value);
int CmdWriteRegBytes(int value, int width, int address);
int CmdSetAltDirCtrlFlag(int flagId, int on, int current);
int CmdSetAltDirSSWristCtrl(int on);
int CmdSetBlockThresh2MidPointCtrl(int on);
int ResetController();
// Back to the state at program start: the auto-calibration indexes not looked up yet.
void CmdSetResetState();

int GetElbowLockCfgState(int freshness);
int SetWristControlEnabled(int op);
int SetOrGetElbowLockState(int op);
int SetOrGetMotorPowerToWrist(int op);
int SetWristSwitchingMode(int mode);
int DisableAutoCal();
int TriggerAutoCal();
int CmdStoreCfgToEEPROM();

// A typed command line: 1 guarded ("/x ..."), 0 plain, -1 when it does not parse.
int ParseCmdText(const char* line, int* command, std::array<int, 6>* data);
// Runs a named EEPROM write line; the line's result, or 0 when the line names no such write.
int ParseNamedEEPROMCmd(const char* line);
int Write9S12EEPROMCmdLine(const char* args, int width);
int WriteIntEEPROMCmdLine(const char* args);
