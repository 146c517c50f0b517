// The program clock, the waits that keep the link and the message queue alive, the one-slot
// background-job register and the fatal-error path.
#pragma once

#include <cstdint>

class QWidget;

constexpr int K_ESC_ABORT = -2204;                 // a wait ended by Escape (RC_ESC_ABORT)
constexpr int K_END_PROGRAM = -31000;              // end the program
constexpr int K_NO_VALUE = -32767;                 // no value / not set / run one step
constexpr int K_JOB_FULL_SETTINGS_STORE = -32000;  // full-settings reading into a file
constexpr int K_JOB_FULL_SETTINGS_RECALL = -32010; // full-settings programming from a file
constexpr uint32_t K_MS_CLOCK_RESTART = 0x20000000u;
// Waits bounded by a count of passes were tuned to passes of one 16-ms system tick; each pass lasts at
// least that long, so that "300 polls" still means about five seconds.
constexpr uint32_t K_POLL_PASS_MS = 16;

extern uint32_t GLBL_MsTickCount;
extern int GLBL_ExitRequested;
extern int GLBL_BackgroundJob;
extern QWidget* GLBL_KeyPollForm;
extern unsigned char GLBL_PumpMsgsInDelays;

// Back to the state at program start: the clock at 0, no stop asked for, no job running.
void TimeAndStopResetState();
uint32_t GetMsTickCount();
// Milliseconds from `start` to `now` on the program clock, safe across its restart at 0x20000000.
uint32_t MsElapsed(uint32_t start, uint32_t now);
int Get50msTickCount();
void BusyWaitMs(uint32_t n);
// Waits n ms servicing the link and the window messages; K_ESC_ABORT at once when Escape is pressed (also
// just before the wait) on the key-poll window or the program is to end, unless a background job runs.
int DelayMs(uint32_t n);
// True when a wait must end now because the user asked to leave (the exit request, or Escape pressed on
// the key-poll window since the last poll); false while a background job runs.
bool WaitMustEnd();
void DelaySeconds(uint32_t n);
int PollFormKey(int virtualKey, QWidget* window);
int ClaimBackgroundJob(int jobCode);
void ReleaseBackgroundJob();
void RequestProgramShutDown(int unused);
// An Escape that a wait saw: requests the stop (RequestProgramShutDown) and returns 1, unless the main
// window is to ask the user first, which it does when the key's own event arrives: then 0.
int StopOnEscape();
void ShowFatalErrorMessage(const char* text);
// The fatal path in one call: the message, the request to stop the program, and -2 for the caller to
// return.
int FatalShutDown(const char* text);
void NullArgumentError(const char* functionName, const char* argumentName);
int AppMessageBox(const char* text, const char* caption, unsigned flags);
int ShowTimedErrorMessage(const char* text, int x, int y, int durationMs);
