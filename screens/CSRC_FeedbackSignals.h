// The feedback signals screens: which events the prosthesis signals to its wearer by a beep and which by
// a buzz of the motor (end of an auto-calibration, hand/wrist switching or elbow locking, low battery,
// single-channel sleep, grip force sensor calibration, terminal-device detection); the hand/wrist screen
// (410) and the elbow screen (10410).
#pragma once

constexpr int K_SCREEN_ID_FEEDBACK_SIGNALS = 410;
constexpr int K_SCREEN_ID_ELBOW_FEEDBACK_SIGNALS = 10410;
constexpr int K_FEEDBACK_REG = 148;        // bits 2-7: the six selections of command 72
constexpr int K_SLEEP_FEEDBACK_REG = 176;  // bit 0 terminal-device detection, bits 5 and 6 sleep
constexpr int K_TACTRA_FEEDBACK_REG = 188; // bits 0 and 1: grip force sensor calibrated
constexpr unsigned K_FEEDBACK_REREAD_MS = 500;

// -32767: one step (the own id to stay, the chosen target, 200, -2 or -31000); any other value becomes
// the return target, the screen is reset and -31000 comes back.
int Scrn_FeedbackSignalBtns(int arg);
int Scrn_ElbowFeedbackSignalBtns(int arg);

// The user choices and feedback screens' reply stream: stream 1 on controllers without the custom
// stream, else the custom stream with `preset`. 1 or -2.
int SelectReplyStreamOfScreen(int preset);

// The routines the feedback screens read and send with. They start out as the link's routines; tests put
// recorders in their place.
struct FEEDBACK_CALLS {
    int (*ReadRegister)(int address, int polls, int rounds, int cancel, int refTime, int maxAge, int minPump);
    // Register 148 by a confirmed one-byte read: 1 with the byte in *flags, else the read's result.
    int (*ReadFeedbackByte)(int* flags);
    int (*CmdSetFeedbackSignals)(int flags);
    int (*CmdSetSleepFeedbackBits)(int flags, int feedback);
    int (*CmdSetTactraFeedbackBits)(int flags, int feedback);
};
extern FEEDBACK_CALLS GLBL_FeedbackCalls;

// Tests: the screens' static state back to the start of a program run.
void ResetFeedbackSignalScreens();

// Back to the state at program start: the above, the elbow screen's buttons dropped and the real calls in
// the feedback table.
void FeedbackSignalsResetState();
