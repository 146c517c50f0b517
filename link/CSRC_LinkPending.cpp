// Stand-ins that fail every call until the register transactions and command set land.
#include "link/CSRC_LinkPending.h"

// Answers link-level callers with fixed results, without using any argument or contacting the
// controller: commands and register transactions return -2, text parsing returns -1, and
// freshness, mirror-bit and capability queries return 0. Output parameters are left unwritten, so
// a caller must initialise its own and test the result before using them.
int GLBL_CommLostCountdown = 20;
// A captureless lambda converts to the plain function pointer the table holds.
LINK_CALLS GLBL_LinkCalls = {[](int, int) { return -2; }};
int GLBL_SnglSiteVariant = 0;

int WaitFresh(int, int, uint16_t*) {
    return 0;
}
int GetMirrorBytes(int, const unsigned char*, int, unsigned char*) {
    return -2;
}
int TestMirrorBit(int, int, const unsigned char*) {
    return 0;
}
int WriteRegisterConfirmed(int*, int*, int, int, int) {
    return -2;
}
int WriteRegisterVerified(int*, int, int, int, int, int) {
    return -2;
}
int SetOrGetRegBit(int, int, int, int, int) {
    return -2;
}
std::string LostCommMessageText(int, int, int) {
    return {};
}
int SendGuardPacket() {
    return -2;
}
int CmdSetControlMode(int) {
    return -2;
}
int CmdSetControlModeWithDefaults(int) {
    return -2;
}
int CmdWriteRegBytes(int, int, int) {
    return -2;
}
int CmdStoreCfgToEEPROM() {
    return -2;
}
int DisableAutoCal() {
    return -2;
}
int RequestEEPROMCfgBlock() {
    return -2;
}
int ParseCmdText(const char*, int*, std::array<int, 6>*) {
    return -1;
}
int ModeIsTactraCapable(int) {
    return 0;
}
int GetWristAvailability(int) {
    return 0;
}
