#include "runtime/CSRC_TimeAndStop.h"

#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_MsgPump.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_Install.h"
#include "runtime/CSRC_RuntimeCalls.h"

#include <QWidget>
#include <algorithm>
#include <string>

uint32_t GLBL_MsTickCount = 0;
int GLBL_ExitRequested = 0;
int GLBL_BackgroundJob = 0;
QWidget* GLBL_KeyPollForm = nullptr;
unsigned char GLBL_PumpMsgsInDelays = 1;

namespace {
constexpr uint32_t K_DELAY_PASS_MS = 3;
uint32_t gPrevSysTick = 0;
bool gHavePrevSysTick = false;
} // namespace

void TimeAndStopResetState() {
    GLBL_MsTickCount = 0;
    GLBL_ExitRequested = 0;
    GLBL_BackgroundJob = 0;
    GLBL_KeyPollForm = nullptr;
    GLBL_PumpMsgsInDelays = 1;
    gPrevSysTick = 0;
    gHavePrevSysTick = false;
}

uint32_t GetMsTickCount() {
    const uint32_t now = SysTickCount();
    if (!gHavePrevSysTick) {
        gPrevSysTick = now;
        gHavePrevSysTick = true;
    }
    // Unsigned subtraction also covers the system count wrapping at 2^32.
    const uint32_t step = now - gPrevSysTick;
    const uint64_t sum = uint64_t(GLBL_MsTickCount) + step;
    GLBL_MsTickCount = sum >= K_MS_CLOCK_RESTART ? 0u : uint32_t(sum);
    gPrevSysTick = now;
    return GLBL_MsTickCount;
}

uint32_t MsElapsed(uint32_t start, uint32_t now) {
    // The clock restarts at 0x20000000, so differences live modulo 2^29: a wait in progress at the
    // restart keeps counting instead of ending at once.
    return (now - start) & (K_MS_CLOCK_RESTART - 1u);
}

int Get50msTickCount() {
    return int(GetMsTickCount() / 50u);
}

void BusyWaitMs(uint32_t n) {
    const uint32_t start = GetMsTickCount();
    while (n > MsElapsed(start, GetMsTickCount())) {
        SysClockYield();
    }
}

int PollFormKey(int virtualKey, QWidget* window) {
    if (!window || window != GetActiveWindow() || !window->isVisible()) return 0;
    // One read: the read that reports a press made since the previous one also forgets it, so a second
    // read would never see a tap that came and went between two polls.
    const short state = GetAsyncKeyStateOn(virtualKey, window);
    if (state & 0x8000) return 2;
    if (state & 0x0001) return 1;
    return 0;
}

bool WaitMustEnd() {
    // Escape and close are ignored while a full-settings job holds the slot, and so is every way of
    // cutting its waits short: the job must finish or be stopped by its own screen.
    if (GLBL_BackgroundJob != 0) {
        // Forget a tap made meanwhile, so that it does not end the first wait after the job.
        (void)PollFormKey(VK_ESCAPE, GLBL_KeyPollForm);
        return false;
    }
    // A tap made just before the wait counts: the user asked to leave, and a wait that forgot it would
    // hold the program for the length of every wait still to come.
    return GLBL_ExitRequested == 1 || PollFormKey(VK_ESCAPE, GLBL_KeyPollForm) != 0;
}

int DelayMs(uint32_t n) {
    int result = 0;
    const uint32_t start = GetMsTickCount();
    for (uint32_t elapsed = 0; n > elapsed; elapsed = MsElapsed(start, GetMsTickCount())) {
        if (WaitMustEnd()) {
            if (GLBL_ExitRequested == 1) {
                RequestProgramShutDown(0);
                return K_ESC_ABORT;
            }
            // With a change not stored, the main window asks first; the wait goes on meanwhile.
            if (StopOnEscape() == 1) return K_ESC_ABORT;
        }
        if (GLBL_PumpMsgsInDelays != 0) ProcessMessages();
        // Never past the end: a 1-ms wait lasts one millisecond, not a whole pass.
        SysSleepMs(std::min<uint32_t>(K_DELAY_PASS_MS, n - elapsed));
        result = GLBL_RuntimeCalls.ReceivePump();
        if (result == K_ESC_ABORT) return result;
    }
    return result;
}

int StopOnEscape() {
    if (GLBL_RuntimeCalls.AsksBeforeEnding() == 1) return 0;
    RequestProgramShutDown(0);
    return 1;
}

void DelaySeconds(uint32_t n) {
    const uint32_t ms = n * 1000u;
    const uint32_t start = GetMsTickCount();
    while (ms > MsElapsed(start, GetMsTickCount())) {
        GLBL_RuntimeCalls.ReceivePump();
        SysClockYield();
    }
}

int ClaimBackgroundJob(int jobCode) {
    if (jobCode == 0) {
        ReleaseBackgroundJob();
        return 0;
    }
    if (GLBL_BackgroundJob != 0) return 0;
    GLBL_BackgroundJob = jobCode;
    return 1;
}

void ReleaseBackgroundJob() {
    GLBL_BackgroundJob = 0;
    // Escape was ignored while the job ran; a press made then must not end the program now.
    (void)GetAsyncKeyState(VK_ESCAPE);
}

void RequestProgramShutDown(int unused) {
    if (GLBL_BackgroundJob != 0) return;
    GLBL_RuntimeCalls.CloseLinkPort();
    RestoreDisplayMode();
    GLBL_ExitRequested = 1;
}

void ShowFatalErrorMessage(const char* text) {
    if (text && *text) {
        const std::string message = std::string(text) + "\n";
        AppMessageBox(message.c_str(), "Shutting Down...", 0);
    }
    GLBL_ExitRequested = 1;
}

int FatalShutDown(const char* text) {
    ShowFatalErrorMessage(text);
    RequestProgramShutDown(0);
    return -2;
}

void NullArgumentError(const char* functionName, const char* argumentName) {
    std::string message;
    if (functionName && *functionName && argumentName && *argumentName)
        message = std::string(functionName) + "(): Argument \"" + argumentName + "\" is NULL";
    else
        message = "Null argument error!";
    AppMessageBox(message.c_str(), "Shutting Down...", 0);
    RequestProgramShutDown(0);
}

int AppMessageBox(const char* text, const char* caption, unsigned flags) {
    const int result = PlatformMessageBox(text, caption, flags);
    // The controller keeps streaming while the box is open; what came meanwhile is stale.
    GLBL_RuntimeCalls.DiscardLinkInput();
    return result;
}

int ShowTimedErrorMessage(const char* text, int x, int y, int durationMs) {
    return GLBL_RuntimeCalls.ShowTimedErrorMessage(text, x, y, durationMs);
}
