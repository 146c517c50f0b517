// The screen dispatchers, one per control type: each keeps its current screen id, runs that screen once
// per call and keeps the id the screen returns as the next one.
#pragma once

constexpr int K_HW_FALLBACK_SCREEN = 500;
constexpr int K_ELBOW_FALLBACK_SCREEN = 10060;
constexpr int K_SCREEN_MAIN_MENU = 100;

// A screen routine: step screens take -32767 (run one step), the others no argument.
struct SCREEN_ROUTINE {
    int id;
    const char* name;
    int (*step)(int arg);
    int (*plain)();
};

// The screens by id, one table per controller side. A routine that is not there (both null) is treated
// as an id the dispatchers do not know.
constexpr int K_HW_SCREEN_COUNT = 19;
constexpr int K_ELBOW_SCREEN_COUNT = 19;
extern SCREEN_ROUTINE GLBL_HwScreens[K_HW_SCREEN_COUNT];
extern SCREEN_ROUTINE GLBL_ElbowScreens[K_ELBOW_SCREEN_COUNT];

// Back to the state at program start: every dispatcher on its fallback screen.
void ScreenDispatchResetState();
int RunHwDualEMGRateScreens();
int RunHwSingleEMGRateScreens();
int RunHwSingleForceRateScreens();
int RunHwDualEMGFirstOverScreens();
int RunHwCtrlType1512Screens();
int RunHwDualForceRateScreens();
int RunElbowDualEMGRateScreens();
int RunElbowForceServoScreens();
int RunElbowSingleEMGRateScreens();
int RunElbowSingleForceRateScreens();
int RunElbowEMGServoScreens();
int RunElbowDualForceRateScreens();

// The dispatcher of a control-type code, or null for a code without one.
using DISPATCHER = int (*)();
DISPATCHER DispatcherOfCtrlType(int ctrlTypeCode);
