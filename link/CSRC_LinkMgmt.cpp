// Placeholder until link management is built: nothing is sent and no controller answers.
#include "link/CSRC_LinkMgmt.h"

int CmdMuteController(int family) {
    return -2;
}
int CmdUnmuteController(int family) {
    return -2;
}
void ReestablishLink() {}
int ReestablishElbowLink(int mode) {
    return -2;
}
int ReestablishHandWristLink(int mode) {
    return -2;
}
int TestControllerLink() {
    return -2;
}
