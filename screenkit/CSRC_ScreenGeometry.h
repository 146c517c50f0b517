// Pictures and geometry records of the screen toolkit: tagged points and their sorts, mouse rectangles,
// saved screen areas, the background-colour remap of the palette, vector pictures, bitmap files drawn
// into the main picture, a text-line printer, and bit routines for bytes and 32-bit words.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

class QImage;

struct TAGGED_XY_LOC {
    int Tag; // for example a button index
    int X;
    int Y;
};

struct MOUSE_HIT_RECT {
    int left;
    int top;
    int right;
    int bottom;
};

constexpr int K_SCREEN_RECT_BITMAP_SIZE = 1000;

struct SCREEN_RECT {
    int X1;
    int Y1;
    int X2;
    int Y2;
    int State;      // 'W' area saved, 'R' area restored, -32767 none
    QImage* Bitmap; // 1000 x 1000 off-screen bitmap, or none
};

// Logical colours of the screens and the palette index each drawing colour stands for; identity but
// for the background swap.
extern std::array<int, 16> GLBL_ColorIdx;
// Back to the state at program start: identity colour maps, the vector picture's state cleared.
void ScreenGeometryResetState();
extern std::array<int, 16> GLBL_PaletteMap;

// Vector picture commands besides the colours 0 to 15.
constexpr int K_VPIC_SET_OFFSET = -24001;
constexpr int K_VPIC_SET_COLOR = -24002;
constexpr int K_VPIC_RESET_COLORS = -24003;

int BuildTaggedXY_locObj(TAGGED_XY_LOC** holder);
int BuildMouseHitRectangle(MOUSE_HIT_RECT** holder);
int BuildScreenRect(SCREEN_RECT** holder);
void AllocTaggedXYLocsArray(TAGGED_XY_LOC*** holder, int n);

// qsort comparators over arrays of TAGGED_XY_LOC pointers.
int CompareTaggedXYLocsByX(const void* a, const void* b);
int CompareTaggedXYLocsByY(const void* a, const void* b);
int CompareNullPtrs(const void* a, const void* b);

int DrawVectorPictureFile(const char* fileName, int x, int y);
// The same reader over an open stream (the file routine opens the file and hands it here).
int DrawVectorPictureStream(FILE* file, int x, int y);
void VectorPictureCommand(int command, int a, int b, int c, int d);

int LoadAndDrawBitmapFile(SCREEN_RECT* rect, const char* fileName);
int SaveOrRecallScreenRect(int x1, int y1, int x2, int y2, SCREEN_RECT* rect, int mode);
int RemapBackgroundColor(int n);
int CanvasPrintfLine(int x, int* y, const char* format, ...) __attribute__((format(printf, 3, 4)));

unsigned ClearByteBit(int n, unsigned char* byte);
void ClearByteBitNoResult(int n, unsigned char* byte);
void SetByteBit(int n, unsigned char* byte);
void ClearLongBit(int n, uint32_t* word);
void SetLongBit(int n, uint32_t* word);
void CopyMaskBitToByteBit(int i, uint32_t mask, int j, unsigned char* byte);
void CopyMaskBitToLongBit(int i, uint32_t mask, int j, uint32_t* word);
void PutByteBit(unsigned char* byte, int n, int flag);
void PutLongBit(uint32_t* word, int n, int flag);
int SetByteBitFromLowNibble(int value, int n, unsigned char* byte);
int SetByteBitFromHighNibble(int value, int n, unsigned char* byte);
