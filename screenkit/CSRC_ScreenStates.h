// The screen states and navigation results that the screen skeleton, the screens and the scheduler share,
// and the polled mouse press that the drawn buttons consume.
#pragma once

constexpr int K_LINK_STALE = -3006;
constexpr int K_GOTO_SETUP_WIZARD = 106;
constexpr int K_GOTO_ELBOW_CTRL = 10051;
constexpr int K_GOTO_HAND_WRIST_CTRL = 10052;
constexpr int K_NAV_RESTART_WIZARD = -11100;
constexpr int K_SCRN_RUN_STEP = -32767;
constexpr int K_SCRN_BUILD = -2013;
constexpr int K_SCRN_RUNNING = -2000;

extern int GLBL_NavRequest; // -11100 asks for the wizard to start again; -32767 when none

// The last press on the picture: button 0 left, 1 right, 2 middle, at picture coordinates; -32767 when
// none or consumed. The main window sets it.
extern int GLBL_MouseClickBtn;
extern int GLBL_MouseClickX;
extern int GLBL_MouseClickY;
