// Link management: which controller family talks, muting the others, and the link checks.
#pragma once

constexpr int K_LINK_THOROUGH = -6001; // the link routines repeat their mute and unmute commands

int CmdMuteController(int family);
int CmdUnmuteController(int family);
void ReestablishLink();
int ReestablishElbowLink(int mode);
int ReestablishHandWristLink(int mode);
// 1 when the controller answers for registers 994 and 995, else -2.
int TestControllerLink();
