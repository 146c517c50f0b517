// The live displays that several controller screens share: the two EMG channels against their
// thresholds, the single-site input and control graphs, the motor power bar with its status flag and the
// animated hand or wrist picture, the hand/wrist indicators, a small pop-up chooser, and the lookup that
// tells whether a node-configuration item exists on the connected controller. Each is called from a
// screen's build step with a build code and from its running steps with K_WIDGET_UPDATE.
#pragma once

#include <string>

struct BUTTON;

constexpr int K_WIDGET_UPDATE = -2000;
constexpr int K_WIDGET_BUILD = -2013;
constexpr int K_NO_SHIFT = -32767;

// Build codes of the signal graphs.
constexpr int K_GRAPHS_MAIN = -2003;        // dual-site: the main boxes; single-site: labels far below
constexpr int K_GRAPHS_ALT = -2004;         // dual-site: the alternate boxes; single-site: labels close
constexpr int K_GRAPHS_SERVO = -2006;       // single-site with the servo position graph, labels far below
constexpr int K_GRAPHS_SERVO_CLOSE = -2036; // the same, labels close

// Parts of the motor power display.
constexpr int K_MOTOR_BAR = 1;
constexpr int K_MOTOR_FLAG_POWER_SAVE = 2;
constexpr int K_MOTOR_PICTURE = 4;
constexpr int K_MOTOR_FLAG_ASLEEP = 8;

constexpr int K_CHOOSER_BUSY = 180; // RunAuxOptionChooser while the user chooses
constexpr int K_LIMB_PICTURE_SIZE = 128;

// What the dual-site input graphs drew last: each channel's signal above its threshold (0 when below),
// and the motor power, negative while the motor runs the other way. The dual-site settings screen
// passes them on.
extern double GLBL_EmgOutputA;
extern double GLBL_EmgOutputB;
extern double GLBL_SignedMotorPower;

// The EMG trace window takes the two input samples of every update of the dual-site graphs; the window
// belongs to a higher layer, which installs its feed here (none: the samples go nowhere).
extern void (*GLBL_EmgTraceFeed)(int sampleA, int sampleB);

int Manage_EMG_OUTPUT_GRAPHS(int code, int dx, int dy);
int Manage_SingleEMGrateCtrlGraphs(int code, int dx, int dy);
int Manage_SingleEMGsigAndThreshGraph(int code, int dx, int dy, int labelShift);
// 1, or -2 when the program settings cannot be read (the program then ends).
int Manage_MotorPowerDisplay(int code, int flags, int dx);
int MngActiveMotorLEDs(int x, int y, int code);
void ShowRegBitOnButton(BUTTON* button, int colourOff, int colourOn, int reg, int bit);
// A register's byte, and whether a bit of it is set, as the mirror holds them (a stale entry is asked for).
int MirrorByteOf(int address);
bool MirrorBitSet(int address, int bit);

// Frames 0..15 are the hand, 16..31 the wrist; the picture's top-left corner is (x, y) plus the drawing
// origin. Each picture file is decoded once and kept. 1, or -2 when the file could not be drawn.
int DrawAnimatedLimbFrame(int frame, int x, int y);
int DrawAnimatedHandFrame(int value, int reversed);
int DrawAnimatedWristFrame(int value, int reversed);
// Draws a 128 x 128 picture file with its top-left corner at (x, y) plus the drawing origin. The file is
// decoded at its first use and the picture kept, so an animation never reads its files again. 1, or -2
// when the file could not be drawn (the program then ends).
int DrawKeptLimbPicture(const std::string& fileName, int x, int y);
// The file name of a limb frame ("handimg00.bmp" ... "wristimg15.bmp"); empty outside 0..31.
std::string LimbFrameFileName(int frame);
// A widget's state back to its start, keeping the buttons it made for the program's life.
template <class STATE, class KEPT> void ResetKeeping(STATE& state, KEPT STATE::*kept) {
    const KEPT keep = state.*kept;
    state = STATE{};
    state.*kept = keep;
}

// Frames of each limb's animation (hand, wrist, elbow).
constexpr int K_LIMB_FRAMES = 16;
// Draws frame NN (0..15) of a limb's animation, the picture file "<prefix>NN.bmp", as DrawKeptLimbPicture
// does. -2 for a frame outside.
int DrawLimbFrame(const char* prefix, int frame, int x, int y);
// The frame (0..15) that shows a motor value, clamped, counted from the other end when the picture's
// polarity is reversed.
int AnimatedFrameOf(int value, int reversed);

// A column of up to four option buttons: K_CHOOSER_BUSY while the user chooses, then the chosen
// index; 27 when there is nothing to choose.
int RunAuxOptionChooser(int x, int y, const char* const* texts, int count, int initial);

// The display-location code of a node-configuration item on the connected controller, the location byte
// read as a signed byte: K_CFG_ITEM_ABSENT (the byte 130) when the item does not exist there; -2 when the
// code cannot be had.
constexpr int K_CFG_ITEM_ABSENT = -126;
int GetCfgItemVariantCode(const char* name);

// Tests and a new program folder: forget the decoded pictures and every widget's state.
void ResetScreenWidgets();
// Back to the state at program start: the above, the widgets' buttons dropped (their tracked blocks go
// with the others), no trace feed.
void ScreenWidgetsResetState();
