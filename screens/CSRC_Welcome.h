// The welcome (connection) screen: it shows the welcome picture of the control system and the port in
// use, connects the requested controller, identifies it and checks its control mode, shows the result
// for a moment and hands over to the controller's main menu. Also the main window's title.
#pragma once

constexpr int K_WELCOME_STAY = 100;         // building, connecting or waiting
constexpr int K_WELCOME_HW_MAIN_MENU = 500; // hand/wrist main menu
constexpr int K_WELCOME_ELBOW_MENU = 10060; // elbow main menu
constexpr int K_WELCOME_SYSTEM_SETTINGS = 110;
constexpr unsigned K_WELCOME_HOLD_MS = 1500; // how long the result stays before the hand-over

// One step with the controller to connect: 100 to stay, 500 or 10060 a main menu, 110 the System
// Settings screen (it has been told why), -2 when the controller could not be identified or set up (the
// user sees what failed while the connection is tried again), -31000 to end the program.
int Scrn_Welcome(int controller);
// Back to the state at program start: the screen not built, no welcome picture drawn yet.
void WelcomeResetState();
// Sets the title and draws the welcome picture of the control system with its two lines: 0, or -31000
// when the picture file is missing.
int ShowWelcomeFrame(int controller);
// The main window's caption for the control system, the controller and demo mode.
void SetMainWindowTitle(int controller);
// The caption SetMainWindowTitle gives.
const char* MainWindowTitleText(int controlSystem, int controller, int demoMode);
// The welcome picture file and its two lines for the control system and controller; `first` is whether
// no welcome picture has been drawn since program start.
struct WELCOME_FRAME {
    const char* file;
    const char* line1;
    int x1, y1;
    const char* line2;
    int x2, y2;
};
WELCOME_FRAME WelcomeFrameOf(int controlSystem, int controller, bool first);
