// Drawn buttons of the controller screens: stored records (type -20001) read by name from the screen
// objects file, drawn on the main picture as framed rectangles or rounded rectangles with up to ten
// centred text lines, hit by the mouse, and walked by one of four keyboard navigation routines.
#pragma once

#include "screenkit/CSRC_ScreenGeometry.h"
#include "storage/CSRC_SettingsStorage.h"

#include <cstdint>
#include <string>

constexpr int K_BUTTON_KEY_COUNT = 30;
constexpr uint32_t K_BUTTON_KEY_MASK = 0x3fffffff;
constexpr int K_BUTTON_TEXT_MAX_CHARS = 40; // what SetButtonText takes of a new text
constexpr int K_BUTTON_MAX_LINES = 10;
constexpr int K_GLBL_BUTTONS_COUNT = 36;
constexpr int K_NAV_SORTED_XY_MAX = 64;
constexpr const char* K_BUTTON_ERROR_ID = "20010421";
constexpr const char* K_SCREEN_OBJECTS_FILE = "OBJECTS.STG";

// Mouse-hit codes beyond the pending click's button number.
constexpr int K_MOUSE_LEFT = 0;
constexpr int K_MOUSE_RIGHT = 1;
constexpr int K_MOUSE_MIDDLE = 2;
constexpr int K_MOUSE_LEFT_ON_SELECTED = 8;
constexpr int K_MOUSE_RIGHT_ON_SELECTED = 9;

// ShowOrHideMsgButton operations.
constexpr int K_MSGBTN_SHOW = -2019;
constexpr int K_MSGBTN_HIDE = -126;

// The navigation routines' build code.
constexpr int K_NAV_BUILD = -2013;

// Texts are owned by the button and sized to what they hold; the setters reallocate them.
struct BUTTON {
    OBJ_ID* id;
    char* btext;
    int BT_LineCount;
    char* btext2;
    int bval;
    int btext_color;
    int btext_color2;
    int btext_font;
    int btext_dir;
    int btext_size;
    int btext_height;
    int btext_width;
    int btext_X;
    int btext_Y;
    int TLXploc;
    int TLYploc;
    int TBhigh;
    int LRwide;
    int CornerRadius;
    int BackColor;
    int BackColor0;
    int BackColor1;
    int FrameNormColor;
    int FrameHighColor;
    int FrameWidth;
    int Shape;
    int Highlight;
    int PressCode;
    int Tag;
    int Visible;
    int CanClick;
    SCREEN_RECT* ScrnRect;
    MOUSE_HIT_RECT* MouseRect;
};

extern const OBJ_CFG GLBL_ButtonObjCfg;
extern BUTTON** GLBL_BUTTONS; // 36 buttons, built once at start-up
// Back to the state at program start: no buttons, no navigation lists, counters from 0.
void DrawnButtonsResetState();

// The palette index of logical colour k (through GLBL_ColorIdx and GLBL_PaletteMap); k outside 0..15
// passes through.
int LogicalColor(int k);

// Construction and storage.
int ConstructButton(BUTTON** holder, const char* name);
int InitButtonObject(BUTTON* button, const char* name, int x, int y, int height, int width, int frameWidth);
void AllocButtonArray(BUTTON*** holder, int count, const char* groupName);
// The number of buttons read or written; 0 after the fatal "Cannot find settings paragraph" report.
int RememberButtonsGroup(BUTTON** buttons, int count, const char* groupName, const char* fileName, int mode);
int RecallSingleButton(BUTTON* button, const char* paragraphName, const char* fileName);
// The record's reader and writer, which the settings storage engine calls for type -20001.
int RememberButtonObj(BUTTON* button, TEXT_FILE_PACK* pack);

// Text of a button; the empty text when it has none.
const char* ButtonText(const BUTTON* button);
// Replaces a stored text (no text stores none); 1, or -2 for a null slot.
int ReplaceButtonTextSlot(char** slot, const char* text);

// Drawing.
int DrawButton(BUTTON* button);
int DrawButtonFrame(BUTTON* button, int highlight);
void MoveButtonHighlight(BUTTON* from, BUTTON* to);
int DrawRoundedRect(int x, int y, int width, int height, int radius, int colour, int lineStyle,
                    int thickness);
void EraseButtonText(BUTTON* button);
// Line count (at most 10, ending at an empty line); the first widest line, its index and length.
int SplitButtonTextLines(const char* text, std::string* widestLine, int* widestIndex, int* widestLength);
int FitButtonToText(BUTTON* button);
int SetButtonText(BUTTON* button, const char* text);
int SetButtonBackColorByFlag(BUTTON* button, int colourOff, int colourOn, int flag);
int SetButtonTwoState(BUTTON* button, int backOff, int textColourOff, const char* textOff, int backOn,
                      int textColourOn, const char* textOn, int state);
void ShowButtonRegValue(BUTTON* button, int value, int reg, int decimals, int integerDigits);
int ShowOrHideMsgButton(BUTTON* button, int op);

// Mouse.
int SetButtonMouseRectangle(BUTTON* button);
int LeftClickInButton(BUTTON* button);
int RightClickInButton(BUTTON* button);
int FindLeftClickedButton(BUTTON** buttons, int lo, int hi);
int FindRightClickedButton(BUTTON** buttons, int lo, int hi);
int MouseHitButtons(BUTTON** buttons, int lo, int hi, int* selected, int* code);
int MouseCodeToKey(int code, int* key);

// Navigation: each returns the new selected index.
int NextVisibleButtonIdx(int direction, int start, int selected, BUTTON** buttons, int lo, int hi);
int CycleButtonsByKey(int key, int current, BUTTON** buttons, int count);
int NavButtonsBySortedXY(int code, int current, BUTTON** buttons, int count);
int NavButtonsByWrapDistance(int code, int current, BUTTON** buttons, int count);
int NavButtonsByCentreScan(int code, int current, BUTTON** buttons, int count);
int FindButtonAtCentre(BUTTON** buttons, int count, int x, int y);
int ButtonCentreX(const BUTTON* button);
int ButtonCentreY(const BUTTON* button);

// Key classes shared by the navigation routines and the screens.
int IsNavPrevKey(int key); // Up, Left (all three codes each) and Shift-Tab
int IsNavNextKey(int key); // Down, Right (all three codes each) and Tab
int IsUpKey(int key);
int IsDownKey(int key);
int IsLeftKey(int key);  // Shift-Tab included
int IsRightKey(int key); // Tab included

// Shows a flag entry's caption on its button: the state is stateOn while flags[index] is set, else
// stateOff, and becomes the button's background. Nothing is drawn while the state is the one last shown
// (0); otherwise the caption of CfgFlagBtnCaption is drawn (1). A button with a second text shows it while
// the flag is set and keeps its own text for the clear flag.
int UpdateCfgFlagBtnCaption(BUTTON* button, int stateOff, int stateOn, const int* flags, int index);
