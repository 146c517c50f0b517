// The drawing routines of the controller screens: one picture (the main window's IMG_MainScreen shows
// it), a 16-colour palette, coordinates relative to a movable origin, numbered font faces and line
// styles. Pixels follow the Windows rules the screens were laid out for: a line leaves out its end
// point, a filled bar includes both corners, text is drawn opaque on the brush colour.
#pragma once

#include <QColor>
#include <QImage>
#include <functional>
#include <string>

struct IMG_XY {
    int x;
    int y;
};

extern IMG_XY GLBL_DrawOrigin; // added to every coordinate of the drawing routines and mouse tests
extern IMG_XY GLBL_TextOffset; // added, on top of the origin, to text positions only

constexpr int K_MAIN_PICTURE_WIDTH = 793;
constexpr int K_MAIN_PICTURE_HEIGHT = 577;

// What the picture's owner is told after a change: a drawing routine changed pixels (show them at the
// next paint), or the window must be repainted now (ImgClearDevice, ImgRepaint).
constexpr int K_PICTURE_CHANGED = 1;
constexpr int K_PICTURE_REPAINT = 2;

// Line styles of the pen as the canvas keeps them.
constexpr int K_PEN_SOLID = 0;
constexpr int K_PEN_DOT = 1;
constexpr int K_PEN_DASH = 3;

// Colours are kept as Windows colour values 0x00BBGGRR (red in the low byte), as the screens' files
// and tables give them. This is the one place where they become Qt colours and back.
QColor QColorFromTColor(int tcolor);
int TColorFromQColor(const QColor& color);

// The Windows face names the screens ask for, and the installed face that stands in for each.
// Unknown names pass through unchanged.
std::string SubstituteFontFace(const std::string& windowsFace);

// Pen, brush and font live in the canvas and stay as the last call left them.
struct IMG_CANVAS {
    QImage picture;
    int penColor = 0x000000; // Windows colour values
    int penStyle = K_PEN_SOLID;
    int penWidth = 1;
    int brushColor = 0xFFFFFF;
    int fontColor = 0x000000;
    std::string fontName = "MS Sans Serif";
    int fontPoints = 8;
    int fontPixelsPerInch = 96;
    bool fontBold = false;
    IMG_XY penPos{0, 0};
};

// The picture (793 x 577, white until the first clear) and the canvas state around it.
QImage& MainPicture();
IMG_CANVAS& MainCanvas();
// The window that shows the picture installs this; it is called with K_PICTURE_CHANGED or
// K_PICTURE_REPAINT. An empty function removes it.
void SetMainPictureNotify(std::function<void(int)> notify);
// Routines outside this file that change the picture's pixels tell its owner through this.
void MainPictureChanged();
// The font the canvas's text routines use, built from the canvas state.
QFont MainCanvasFont();

int ImgSetOrigin(int x, int y);
int ImgClearDevice();
int ImgRepaint();
int ImgGetHeight();
int ImgSetColor(int index);
int ImgGetColor();
int ImgSetFillColor(int pattern, int index);
int ImgSetTextColors(int textIndex, int backIndex);
int ImgSetLineStyle(int style, int thickness);
int ImgSetFont(int face, int size);
int ImgTextHeight(const char* text);
int ImgTextWidth(const char* text);
int ImgOutTextXY(int x, int y, const char* text);
int ImgLine(int x1, int y1, int x2, int y2);
int ImgRectangle(int x1, int y1, int x2, int y2);
int ImgFillBar(int x1, int y1, int x2, int y2);
int ImgFloodFill(int x, int y, int borderIndex);
int ImgArc(int x, int y, int startAngle, int endAngle, int radius);
int ImgPaletteColor(int index);
int ImgPaletteIndexOf(int tcolor);

// Pen and text colour by colour value rather than palette index (the vector pictures carry their own
// colours).
void ImgSetPenAndTextColorValue(int tcolor);
