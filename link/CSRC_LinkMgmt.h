// Link management: which controller family talks, muting the others, the reply stream, re-establishing
// the link, the link checks and the wrist status questions many screens ask.
#pragma once

#include "link/CSRC_DevCaps.h"

constexpr int K_LINK_THOROUGH = -6001; // the link routines repeat their mute and unmute commands
constexpr int K_REPLY_STREAM_RESEND = -30000;
constexpr int K_REPLY_STREAM_CUSTOM = 165;
constexpr int K_STREAM_WATCH_RESTART = -2014;
constexpr int K_STREAM_WATCH_ELAPSED = -2015;
constexpr uint32_t K_COMM_SYSTEM_STREAM_165 = K_COMMSYS_STREAM_165; // the screens' name for it
constexpr int K_STREAM_PROOF_REG = 91;     // in every data packet: its delivery proves a stream flows
constexpr int K_STREAM_WATCHDOG_REG = 118; // the stream watchdog's register
constexpr int K_WRIST_CHECK_TICKS = 19;

struct LAST_REPLY_STREAM {
    int id = -1;         // -1 until the first selection
    int preset = -32767; // -32767 = none
};
extern LAST_REPLY_STREAM GLBL_LastReplyStream;

// Back to the state at program start: no stream selected, no muting or wrist check done.
void LinkMgmtResetState();

// Stream id 0..32 or 165 and a preset (-32767 = none); -30000 re-sends the last selection. 1, or -2 for
// a bad id or a failed send. Callable from the port-scan worker: the send then runs on the GUI thread.
int SelectReplyStream(int id, int preset);
int CmdMuteController(int family);
int CmdUnmuteController(int family);
// Re-establishes the link to the active controller.
void ReestablishLink();
// mode -6001 = thorough with repeats, anything else a single pass; 1 when the stream flows, -2 after 5
// failed attempts. The mirror's time stamps are reset in either case.
int ReestablishVantorArmLink(int mode);
int ReestablishElbowLink(int mode);
int ReestablishHandWristLink(int mode);
// The scheduler's periodic re-assertion of which controllers are muted.
void ReassertControllerMuting();
// 1 when the controller answers for registers 994 and 995, else -2.
int TestControllerLink();
// -2014 restarts the watch (0); -2015 the 50-ms ticks since the last delivery or restart; any other value
// is a limit: 1 when register 118 has not come for more ticks than that (the watch restarts), else 0.
int CheckStreamTimeout(int limit);

int ModeIsTactraCapable(int modeByte);
int GetWristAvailability(int modeByte);
int IsWristControlEnabled(int modeByte);
int IsWristControlActive(int modeByte);
// 1 when it corrected the wrist settings, else 0; -2 on failure.
int EnforceWristSettingsValidity(int force);
void PacingDelay();
