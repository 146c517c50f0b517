// The elbow controller's counterparts of the shared displays: the animated elbow picture, the motor power
// bar with one status flag and the picture (which follows the elbow's measured position), and the lock
// indicators in the two-state or three-state scheme of the elbow's firmware.
#pragma once

// Parts of the elbow's motor power display.
constexpr int K_ELBOW_MOTOR_BAR = 1;
constexpr int K_ELBOW_FLAG_POWER_SAVE = 2;
constexpr int K_ELBOW_PICTURE = 4;
constexpr int K_ELBOW_FLAG_ASLEEP = 8;
constexpr int K_ELBOW_FLAG_RELAXED = 16;

constexpr int K_ELBOW_SPAN_MIN = 64;
constexpr int K_ELBOW_SPAN_MAX = 255;

// Frame 0..15 of "elbowimg00.bmp" ...; 1, or -2 when the file could not be drawn.
int DrawElbowLimbFrame(int frame, int x, int y);
int DrawAnimatedElbowFrame(int value, int reversed);
// Code -2000 updates, any other code builds. 1, or -2 after a fatal failure.
int Manage_ElbowMotorPowerDisplay(int code, int parts);
// Code -2013 builds at (x, y), any other code updates. 1, or -31000 after a fatal failure.
int ManageLockStateLEDs(int x, int y, int code);

struct BUTTON;
// The sum of inputs A and B against the freeswing level (register 125) in a box of its own, with the
// level's adjustment button and value text, which it reads from the screen objects file at its build.
// Label kind 2 writes "A + B" above the box, any other kind "Raw" and "Input". -2013 builds (1), -2000
// reads and shows the level (the level, or -2 when it cannot be read), any other code gives the level
// read last. A null button is fatal: -2.
int Manage_ElbowCtrlSigSumDisplay(int code, int labelKind, BUTTON* adjust, BUTTON* display);

// Tests and a new program folder: forget every widget's state.
void ResetElbowWidgets();
// Back to the state at program start: the above, and the widgets' buttons dropped.
void ElbowWidgetsResetState();
