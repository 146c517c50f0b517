// Transactions, command builders and link routines that the node-configuration, identification and
// control-mode code calls but that arrive with the register transactions and command set. Declared here
// with their final signatures so this code builds; the definitions in CSRC_LinkPending.cpp fail every
// call. This pair goes away when the transactions land.
#pragma once

#include "link/CSRC_PacketFraming.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int K_CTRL_SYSTEM_OSTREL_ARM_3 = -33000;
constexpr int K_CTRL_SYSTEM_CORLAN_2 = -33001;
constexpr int K_CTRL_SYSTEM_VANTOR_ARM = -33002;

extern int GLBL_ActiveController;
extern int GLBL_ControlSystem;
int ReceivePump();
int ReadRegister(int address, int pollsPerRound, int rounds, int cancelFlag, int referenceTime, int maxAgeMs,
                 int minPumpMs);
int ShowLostCommMessage(int code, int address, int widthOrBit);

constexpr int K_FRESH_READ = -2018;
constexpr int K_MIRROR_READ = -2017;

extern int GLBL_CommLostCountdown;

struct LINK_CALLS {
    int (*SelectActiveController)(int controller, int linkOption);
};
extern LINK_CALLS GLBL_LinkCalls;

int WaitFresh(int first, int count, uint16_t* freshBits);
int GetMirrorBytes(int address, const unsigned char* mirror, int count, unsigned char* out);
int TestMirrorBit(int address, int bit, const unsigned char* mirror);
int WriteRegisterConfirmed(int* out, int* value, int width, int address, int polls);
int WriteRegisterVerified(int* out, int value, int width, int address, int polls, int tries);
int SetOrGetRegBit(int op, int bit, int address, int polls, int tries);
std::string LostCommMessageText(int code, int address, int widthOrBit);

int SendGuardPacket();
int CmdSetControlMode(int mode);
int CmdSetControlModeWithDefaults(int mode);
int CmdWriteRegBytes(int value, int width, int address);
int CmdStoreCfgToEEPROM();
int DisableAutoCal();
int RequestEEPROMCfgBlock();
int ParseCmdText(const char* line, int* command, std::array<int, 6>* data);

int ModeIsTactraCapable(int modeByte);
int GetWristAvailability(int modeByte);

extern int GLBL_SnglSiteVariant;
