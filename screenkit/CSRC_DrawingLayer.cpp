/*
 * Draws lines, boxes, arcs, fills and text into one shared picture, in the manner of a classic PC
 * graphics library. The Img setters change the pen, brush and font kept in the canvas, and later
 * drawing calls use whatever was set last. Drawing coordinates are shifted by GLBL_DrawOrigin
 * before they reach the picture. Lines and arcs are rasterised here pixel by pixel, while text
 * goes through either a bitmap face or QPainter. Changes are announced through the callback given
 * to SetMainPictureNotify. Colours travel as integers with red in the low byte.
 */
#include "screenkit/CSRC_DrawingLayer.h"

#include "screenkit/CSRC_BitmapFaces.h"
#include "screenkit/CSRC_ScreenGeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Added to the coordinates of lines, boxes, arcs, fills and text alike, so moving it shifts what
// is drawn next but not what is already in the picture.
IMG_XY GLBL_DrawOrigin{80, 60};
// A further shift that applies to text alone, on top of the origin.
IMG_XY GLBL_TextOffset{0, 0};

namespace {

struct PALETTE_ENTRY {
    int red;
    int green;
    int blue;
};

// Numbered like the classic PC graphics adapters; 6 is the gold of the elbow screens.
constexpr std::array<PALETTE_ENTRY, 16> K_PALETTE{{{0, 0, 0},
                                                   {0, 0, 128},
                                                   {0, 128, 0},
                                                   {0, 128, 128},
                                                   {128, 0, 0},
                                                   {128, 0, 128},
                                                   {200, 168, 23},
                                                   {191, 191, 191},
                                                   {127, 127, 127},
                                                   {0, 0, 255},
                                                   {0, 255, 0},
                                                   {0, 255, 255},
                                                   {255, 0, 0},
                                                   {255, 0, 255},
                                                   {255, 255, 0},
                                                   {255, 255, 255}}};

constexpr int K_WHITE = 0xFFFFFF;

// A font choice as ImgSetFont sees it. A fixedPoints other than 0 overrides the size the caller
// passes.
struct FONT_FACE {
    const char* name;
    bool bold;
    int fixedPoints; // 0: the caller's size
};

// Numbers outside 1 to 7, 0 included, give entry 0, the bold 10-point Courier New.
const FONT_FACE& FontFaceFor(int face) {
    static const std::array<FONT_FACE, 8> faces{{{"Courier New", true, 10},
                                                 {"Times New Roman", false, 0},
                                                 {"Small Fonts", false, 0},
                                                 {"MS Sans Serif", false, 0},
                                                 {"Century Gothic", false, 0},
                                                 {"Terminal", false, 6},
                                                 {"Courier New", false, 8},
                                                 {"Arial", false, 6}}};
    return (face >= 1 && face <= 7) ? faces[static_cast<size_t>(face)] : faces[0];
}

// Null until MainCanvas first runs, so the canvas has to be reached through that function and not
// through this pointer.
IMG_CANVAS* gCanvas = nullptr;
std::function<void(int)> gNotify;

// Calling an empty std::function throws, so drawing before a callback is set depends on this test.
void Notify(int what) {
    if (gNotify) gNotify(what);
}

// Windows MulDiv: the product over the divisor, rounded half away from zero.
int MulDivRounded(int value, int numerator, int divisor) {
    const long long p = static_cast<long long>(value) * numerator;
    const long long r = p >= 0 ? (p + divisor / 2) / divisor : -((-p + divisor / 2) / divisor);
    return static_cast<int>(r);
}

QRgb RgbOf(int tcolor) {
    return QColorFromTColor(tcolor).rgb();
}

// Takes 64-bit coordinates so that a point far outside is rejected before PutPixel narrows it to
// int.
bool Inside(const QImage& img, long long x, long long y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height();
}

void PutPixel(QImage& img, long long x, long long y, QRgb rgb) {
    if (Inside(img, x, y)) img.setPixel(static_cast<int>(x), static_cast<int>(y), rgb);
}

// Cosmetic styled pens repeat 3 on / 3 off (dot) and 18 on / 6 off (dash); the gaps are painted in
// the background colour, which the canvas keeps equal to the brush colour (opaque background).
bool PatternOn(int style, long long step) {
    // The step is the distance along the path, so a dotted line draws steps 0 to 2, leaves 3 to 5
    // as gaps and starts again at 6.
    switch (style) {
        case K_PEN_DOT:
            return step % 6 < 3;
        case K_PEN_DASH:
            return step % 24 < 18;
        default:
            return true;
    }
}

// One pixel of the pen's path: a 1-pixel pen with its style, or a 3-pixel pen (always solid, as wide
// styled pens are) as a 3 x 3 block.
void PenPixel(IMG_CANVAS& c, long long x, long long y, long long step) {
    if (c.penWidth == 3) {
        const QRgb rgb = RgbOf(c.penColor);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                PutPixel(c.picture, x + dx, y + dy, rgb);
        return;
    }
    PutPixel(c.picture, x, y, RgbOf(PatternOn(c.penStyle, step) ? c.penColor : c.brushColor));
}

// A line from (x1, y1) towards (x2, y2) in picture coordinates. A 1-pixel pen leaves out the end
// point; the wide pen has round ends and so covers it. Each pixel lies on the line rounded to the
// nearest grid point of the minor axis, a tie going back towards the start.
void RasterLine(IMG_CANVAS& c, long long x1, long long y1, long long x2, long long y2) {
    const long long dx = x2 - x1;
    const long long dy = y2 - y1;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;
    const long long sx = dx < 0 ? -1 : 1;
    const long long sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const long long major = xMajor ? adx : ady;
    const long long minor = xMajor ? ady : adx;
    // The last step to draw. A line of no length gives -1 with the thin pen and draws nothing,
    // while the wide pen still draws one block.
    const long long last = c.penWidth == 3 ? major : major - 1;
    if (last < 0) return;

    // Only the steps whose major coordinate can touch the picture are walked.
    const long long start = xMajor ? x1 : y1;
    const long long step = xMajor ? sx : sy;
    const long long limit = xMajor ? c.picture.width() : c.picture.height();
    long long tFirst = 0;
    long long tLast = last;
    // The range reaches one pixel beyond either edge, because the 3-pixel pen centred there still
    // touches the picture. Starting at -100 in a picture 640 wide, going right, t runs from 99 to
    // at most 740. The minor axis is not clipped here; PutPixel drops what falls outside.
    if (step > 0) {
        tFirst = std::max(tFirst, -1 - start);
        tLast = std::min(tLast, limit - start);
    } else {
        tFirst = std::max(tFirst, start - limit);
        tLast = std::min(tLast, start + 1);
    }
    // t counts from the line's true start even when the first steps are skipped, so clipping does
    // not shift the dash pattern.
    for (long long t = tFirst; t <= tLast; ++t) {
        // Adding major - 1 instead of major makes ties round down. With major 4 and minor 2, steps
        // 1, 2 and 3 have exact offsets 0.5, 1 and 1.5 and give 0, 1 and 1. The 128-bit product is
        // needed because t and minor can each reach about 2^32.
        const long long along =
            (major == 0)
                ? 0
                : static_cast<long long>((static_cast<__int128>(2) * t * minor + major - 1) / (2 * major));
        if (xMajor)
            PenPixel(c, x1 + sx * t, y1 + sy * along, t);
        else
            PenPixel(c, x1 + sx * along, y1 + sy * t, t);
    }
}

// The square root rounded down, or 0 for anything not positive. The floating-point root is only an
// estimate; the two loops correct it so that r * r <= n < (r + 1) * (r + 1).
long long ISqrt(long long n) {
    if (n <= 0) return 0;
    long long r = static_cast<long long>(std::sqrt(static_cast<long double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The pixels of one quarter of the circle inscribed in a box 2r pixels wide, in counter-clockwise
// order from the horizontal axis to the vertical one, as (a, b): a pixels out along the axis at the
// quarter's start, b along the other. The box leaves out its right and bottom edges, as the
// platform's ellipse box does, so the circle's centre lies on a pixel corner.
std::vector<std::pair<long long, long long>> QuarterCircle(long long r) {
    // Pixel centres lie at odd half-pixel distances from the centre, hence u = 2 * i + 1. For r =
    // 5, d is 9, and i = 0, 1, 2 give j = 4, 4, 3; at i = 3 j would be 2, past the diagonal, so
    // the loop stops.
    const long long d = 2 * r - 1;                       // diameter in half pixels
    std::vector<std::pair<long long, long long>> octant; // (i, j) with i <= j: near the vertical
    for (long long i = 0;; ++i) {
        const long long u = 2 * i + 1;
        // Keeps d * d - u * u from going negative, which matters for the smallest circles: with r
        // = 1 only the pixel (0, 0) is produced.
        if (u > d) break;
        const long long j = ISqrt(d * d - u * u) / 2;
        if (i > j) break;
        octant.emplace_back(i, j);
    }
    std::vector<std::pair<long long, long long>> quarter;
    // The swapped octant runs from the horizontal axis to the diagonal, then the original is
    // walked backwards up to the vertical. For r = 5 this gives (4,0), (4,1), (3,2), (2,3), (1,4),
    // (0,4).
    for (const auto& [i, j] : octant)
        quarter.emplace_back(j, i);
    for (auto it = octant.rbegin(); it != octant.rend(); ++it)
        if (it->first != it->second) quarter.emplace_back(it->first, it->second);
    return quarter;
}

// Arcs are made of whole quarters. Angles other than 90, 180 and 270 count as 0, so 360 does too.
int QuadrantOfAngle(int angle) {
    switch (angle) {
        case 90:
            return 1;
        case 180:
            return 2;
        case 270:
            return 3;
        default:
            return 0;
    }
}

// The largest radius walked; a larger circle could not be seen whole on any screen and would only
// cost time.
constexpr long long K_MAX_ARC_RADIUS = 1 << 20;

} // namespace

// Red is in the low byte, then green, then blue, the reverse of QRgb, so the two kinds of integer
// must not be mixed. 0x17A8C8 is red 200, green 168, blue 23. The top byte is ignored.
QColor QColorFromTColor(int tcolor) {
    const unsigned v = static_cast<unsigned>(tcolor);
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu),
                  static_cast<int>((v >> 16) & 0xFFu));
}

int TColorFromQColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// Gives the font to ask Qt for, ignoring case; a name not in the table comes back unchanged. The
// canvas keeps the Windows name, because OwnBitmapFace must still recognise "Terminal" there.
std::string SubstituteFontFace(const std::string& windowsFace) {
    static const std::array<std::pair<const char*, const char*>, 7> table{{
        {"Times New Roman", "Liberation Serif"},
        {"Small Fonts", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Century Gothic", "URW Gothic"},
        {"Terminal", "Liberation Mono"}, // text routines draw it with the program's own bitmap face
        {"Courier New", "Liberation Mono"},
        {"Arial", "Liberation Sans"},
    }};
    for (const auto& [windows, here] : table)
        if (QString::fromStdString(windowsFace).compare(QLatin1String(windows), Qt::CaseInsensitive) == 0)
            return here;
    return windowsFace;
}

// Creates the canvas on first use with a white picture. In RGB32 format pixels read back fully
// opaque, which lets ImgFloodFill compare them directly with RgbOf values.
IMG_CANVAS& MainCanvas() {
    if (gCanvas == nullptr) {
        gCanvas = new IMG_CANVAS;
        gCanvas->picture = QImage(K_MAIN_PICTURE_WIDTH, K_MAIN_PICTURE_HEIGHT, QImage::Format_RGB32);
        gCanvas->picture.fill(Qt::white);
    }
    return *gCanvas;
}

QImage& MainPicture() {
    return MainCanvas().picture;
}

// Replaces the earlier callback; an empty function turns notices off.
void SetMainPictureNotify(std::function<void(int)> notify) {
    gNotify = std::move(notify);
}

// Announces pixels written directly through MainPicture, which gives no notice by itself.
void MainPictureChanged() {
    Notify(K_PICTURE_CHANGED);
}

// Built anew from the canvas on each call, so it follows the latest ImgSetFont. Measuring and
// drawing both use it and therefore agree on the text's size.
QFont MainCanvasFont() {
    const IMG_CANVAS& c = MainCanvas();
    QFont font(QString::fromStdString(SubstituteFontFace(c.fontName)));
    // The size is set in pixels so that the display's own resolution has no influence. Qt needs a
    // size above 0, hence the lower limit of 1.
    font.setPixelSize(std::max(1, MulDivRounded(c.fontPoints, c.fontPixelsPerInch, 72)));
    font.setBold(c.fontBold);
    // The screens were laid out for the crisp, unsmoothed text of the original display.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

int ImgSetOrigin(int x, int y) {
    GLBL_DrawOrigin = {x, y};
    return 1;
}

// Besides filling the picture, this sets both pen and brush to the background colour, so lines
// drawn next are invisible until a colour is set. The text colour is kept.
int ImgClearDevice() {
    IMG_CANVAS& c = MainCanvas();
    const int back = ImgPaletteColor(GLBL_PaletteMap[0]);
    c.brushColor = back;
    c.penColor = back;
    c.picture.fill(QColorFromTColor(back));
    Notify(K_PICTURE_REPAINT);
    return 1;
}

// Sends the repaint notice, which is separate from the change notice of the drawing calls, without
// touching a pixel.
int ImgRepaint() {
    Notify(K_PICTURE_REPAINT);
    return 1;
}

int ImgGetHeight() {
    return MainPicture().height();
}

int ImgSetColor(int index) {
    ImgSetPenAndTextColorValue(ImgPaletteColor(index));
    return 1;
}

// Takes a colour value, not a palette index. Pen and text colour change together; to give text its
// own colour, call ImgSetTextColors afterwards.
void ImgSetPenAndTextColorValue(int tcolor) {
    IMG_CANVAS& c = MainCanvas();
    c.penColor = tcolor;
    c.fontColor = tcolor;
}

// The palette index of the pen; a colour set by value that is not in the palette reads back as 7.
int ImgGetColor() {
    return ImgPaletteIndexOf(MainCanvas().penColor);
}

// The brush fills bars and areas, and it also paints the paper behind text and the gaps of dotted
// and dashed lines.
int ImgSetFillColor(int pattern, int index) {
    MainCanvas().brushColor = ImgPaletteColor(index);
    return 1;
}

int ImgSetTextColors(int textIndex, int backIndex) {
    // A background index outside the palette leaves both colours as they were, the text colour
    // included.
    if (backIndex < 0 || backIndex > 15) return 1;
    IMG_CANVAS& c = MainCanvas();
    c.fontColor = ImgPaletteColor(textIndex);
    c.brushColor = ImgPaletteColor(backIndex);
    return 1;
}

// Reduces the request to what PenPixel can draw: unknown styles become solid, and a thickness
// other than 3 becomes 1.
int ImgSetLineStyle(int style, int thickness) {
    IMG_CANVAS& c = MainCanvas();
    c.penStyle = (style == K_PEN_DOT || style == K_PEN_DASH) ? style : K_PEN_SOLID;
    c.penWidth = thickness == 3 ? 3 : 1;
    return 1;
}

int ImgSetFont(int face, int size) {
    IMG_CANVAS& c = MainCanvas();
    const FONT_FACE& f = FontFaceFor(face);
    c.fontName = f.name;
    c.fontBold = f.bold;
    const int points = f.fixedPoints != 0 ? f.fixedPoints : size;
    // A size below 4 keeps the previous size, though the face and weight have already changed.
    // Face 1 at 12 points is 12 * 96 / 72 = 16 pixels high; face 7 uses its fixed 6 points, 8
    // pixels, whatever size is passed.
    if (points >= 4) {
        c.fontPoints = points;
        c.fontPixelsPerInch = 96;
    }
    return 1;
}

// The height of a line in the current font, whatever the text. A bitmap face has a single height,
// so the canvas's point size plays no part there.
int ImgTextHeight(const char* text) {
    if (const BITMAP_FACE* own = OwnBitmapFace(MainCanvas().fontName)) return own->height;
    QFontMetrics fm(MainCanvasFont());
    return fm.height();
}

int ImgTextWidth(const char* text) {
    // The choice between bitmap face and Qt font has to be the same as in ImgOutTextXY, or text
    // aligned by this width would be misplaced. Null counts as empty text.
    if (const BITMAP_FACE* own = OwnBitmapFace(MainCanvas().fontName))
        return BitmapFaceTextWidth(*own, text != nullptr ? text : "");
    QFontMetrics fm(MainCanvasFont());
    return fm.horizontalAdvance(QString::fromLatin1(text != nullptr ? text : ""));
}

int ImgOutTextXY(int x, int y, const char* text) {
    IMG_CANVAS& c = MainCanvas();
    // The bitmap faces the program installs are drawn from their own glyphs, at their one size, as a
    // raster font is.
    if (const BITMAP_FACE* own = OwnBitmapFace(c.fontName)) {
        const std::string s = text != nullptr ? text : "";
        const int left = x + GLBL_DrawOrigin.x + GLBL_TextOffset.x;
        const int top = y + GLBL_DrawOrigin.y + GLBL_TextOffset.y;
        QPainter p(&c.picture);
        p.fillRect(QRect(left, top, BitmapFaceTextWidth(*own, s), own->height),
                   QColorFromTColor(c.brushColor));
        // The painter has to let go of the picture before BitmapFaceDrawText changes its pixels
        // directly.
        p.end();
        BitmapFaceDrawText(c.picture, *own, left, top, s, RgbOf(c.fontColor));
        Notify(K_PICTURE_CHANGED);
        return 1;
    }
    const QString s = QString::fromLatin1(text != nullptr ? text : "");
    const QFont font = MainCanvasFont();
    const QFontMetrics fm(font);
    const int left = x + GLBL_DrawOrigin.x + GLBL_TextOffset.x;
    const int top = y + GLBL_DrawOrigin.y + GLBL_TextOffset.y;
    QPainter p(&c.picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // The paper is painted first over the full text cell, so new text replaces old text of the
    // same width without a separate erase.
    p.fillRect(QRect(left, top, fm.horizontalAdvance(s), fm.height()), QColorFromTColor(c.brushColor));
    p.setFont(font);
    p.setPen(QColorFromTColor(c.fontColor));
    // Qt places text by its baseline, while callers give the top edge, so the ascent is added.
    p.drawText(QPoint(left, top + fm.ascent()), s);
    p.end();
    Notify(K_PICTURE_CHANGED);
    return 1;
}

int ImgLine(int x1, int y1, int x2, int y2) {
    IMG_CANVAS& c = MainCanvas();
    // Widened before adding, since a coordinate near the int limit plus the origin would overflow.
    const long long ax = static_cast<long long>(x1) + GLBL_DrawOrigin.x;
    const long long ay = static_cast<long long>(y1) + GLBL_DrawOrigin.y;
    const long long bx = static_cast<long long>(x2) + GLBL_DrawOrigin.x;
    const long long by = static_cast<long long>(y2) + GLBL_DrawOrigin.y;
    RasterLine(c, ax, ay, bx, by);
    // The pen position is kept in picture coordinates, with the origin already added, and is the
    // line's end point even though a thin pen leaves that pixel undrawn.
    c.penPos = {static_cast<int>(bx), static_cast<int>(by)};
    Notify(K_PICTURE_CHANGED);
    return 1;
}

int ImgRectangle(int x1, int y1, int x2, int y2) {
    IMG_CANVAS& c = MainCanvas();
    const long long ox = GLBL_DrawOrigin.x;
    const long long oy = GLBL_DrawOrigin.y;
    const std::array<std::pair<long long, long long>, 5> corners{
        {{x1 + ox, y1 + oy}, {x2 + ox, y1 + oy}, {x2 + ox, y2 + oy}, {x1 + ox, y2 + oy}, {x1 + ox, y1 + oy}}};
    // Each side leaves out its end point with the thin pen, and the next side begins there, so
    // every corner is drawn once and the outline closes. A box from (0, 0) to (4, 3) takes 4 + 3 +
    // 4 + 3 = 14 pixels. The dash pattern restarts on each side.
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        RasterLine(c, corners[i].first, corners[i].second, corners[i + 1].first, corners[i + 1].second);
    c.penPos = {static_cast<int>(corners[4].first), static_cast<int>(corners[4].second)};
    Notify(K_PICTURE_CHANGED);
    return 1;
}

int ImgFillBar(int x1, int y1, int x2, int y2) {
    IMG_CANVAS& c = MainCanvas();
    const long long w = c.picture.width();
    const long long h = c.picture.height();
    // The corners may come in any order and both edges are included: x from 2 to 5 fills four
    // columns.
    long long left = std::min(x1, x2) + static_cast<long long>(GLBL_DrawOrigin.x);
    long long right = std::max(x1, x2) + static_cast<long long>(GLBL_DrawOrigin.x);
    long long top = std::min(y1, y2) + static_cast<long long>(GLBL_DrawOrigin.y);
    long long bottom = std::max(y1, y2) + static_cast<long long>(GLBL_DrawOrigin.y);
    // Clipping first lets the loops write without a test for each pixel. A bar wholly outside ends
    // up with left > right or top > bottom and paints nothing.
    left = std::max(left, 0LL);
    top = std::max(top, 0LL);
    right = std::min(right, w - 1);
    bottom = std::min(bottom, h - 1);
    const QRgb rgb = RgbOf(c.brushColor);
    for (long long y = top; y <= bottom; ++y)
        for (long long x = left; x <= right; ++x)
            c.picture.setPixel(static_cast<int>(x), static_cast<int>(y), rgb);
    Notify(K_PICTURE_CHANGED);
    return 1;
}

int ImgFloodFill(int x, int y, int borderIndex) {
    IMG_CANVAS& c = MainCanvas();
    QImage& img = c.picture;
    const long long sx = static_cast<long long>(x) + GLBL_DrawOrigin.x;
    const long long sy = static_cast<long long>(y) + GLBL_DrawOrigin.y;
    const QRgb border = RgbOf(ImgPaletteColor(borderIndex));
    // A start outside the picture or on the border colour fills nothing and sends no notice.
    if (!Inside(img, sx, sy) || img.pixel(static_cast<int>(sx), static_cast<int>(sy)) == border) return 1;

    // Four-connected span fill over every pixel that is not the border colour; the visited map lets it
    // end even when the brush colour is found inside the area.
    const int w = img.width();
    const int h = img.height();
    const QRgb fill = RgbOf(c.brushColor);
    std::vector<unsigned char> done(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto open = [&](int px, int py) {
        return !done[static_cast<size_t>(py) * w + px] && img.pixel(px, py) != border;
    };
    std::vector<std::pair<int, int>> stack{{static_cast<int>(sx), static_cast<int>(sy)}};
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        // A seed may have been filled by another span since it was pushed, so it is tested again
        // here.
        if (!open(px, py)) continue;
        int l = px;
        while (l > 0 && open(l - 1, py))
            --l;
        int r = px;
        while (r + 1 < w && open(r + 1, py))
            ++r;
        for (int i = l; i <= r; ++i) {
            done[static_cast<size_t>(py) * w + i] = 1;
            img.setPixel(i, py, fill);
        }
        // The rows above and below get one seed for each unbroken run of open pixels. If the span
        // covers 2 to 9 and the next row has a border at 5, the seeds are 2 and 6. A run reaching
        // past the span is widened when its seed is taken.
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int i = l; i <= r; ++i) {
                const bool o = open(i, ny);
                if (o && !inRun) stack.emplace_back(i, ny);
                inRun = o;
            }
        }
    }
    Notify(K_PICTURE_CHANGED);
    return 1;
}

// Draws counter-clockwise from the start angle to the end angle in whole quarters. A radius of 0
// or less, or above the limit, draws nothing, but the notice is still sent.
int ImgArc(int x, int y, int startAngle, int endAngle, int radius) {
    IMG_CANVAS& c = MainCanvas();
    const long long cx = static_cast<long long>(x) + GLBL_DrawOrigin.x;
    const long long cy = static_cast<long long>(y) + GLBL_DrawOrigin.y;
    const long long r = radius;
    if (r > 0 && r <= K_MAX_ARC_RADIUS) {
        const int first = QuadrantOfAngle(startAngle);
        // Adding 4 keeps the difference from going negative when the arc passes angle 0: from 270
        // to 90 gives (1 - 3 + 4) % 4 = 2, quarters 3 and 0.
        int count = (QuadrantOfAngle(endAngle) - first + 4) % 4;
        if (count == 0) count = 4; // equal angles: the whole circle
        const auto quarter = QuarterCircle(r);
        // Counted on across the quarters, so a dotted arc does not restart its pattern at each
        // axis.
        long long step = 0;
        for (int k = 0; k < count; ++k) {
            const int q = (first + k) % 4;
            for (const auto& [a, b] : quarter) {
                long long px = 0;
                long long py = 0;
                // Each case turns the same quarter by another 90 degrees, with y growing
                // downwards. The extra -1 on the left and upper sides puts the centre on a pixel
                // corner: radius 5 covers cx - 5 to cx + 4.
                switch (q) {
                    case 0:
                        px = cx + a, py = cy - 1 - b;
                        break;
                    case 1:
                        px = cx - 1 - b, py = cy - 1 - a;
                        break;
                    case 2:
                        px = cx - 1 - a, py = cy + b;
                        break;
                    default:
                        px = cx + b, py = cy + a;
                        break;
                }
                PenPixel(c, px, py, step++);
            }
        }
    }
    Notify(K_PICTURE_CHANGED);
    return 1;
}

// Packs an entry with red in the low byte, so index 6 gives 0x17A8C8. An index outside 0 to 15
// gives white.
int ImgPaletteColor(int index) {
    if (index < 0 || index > 15) return K_WHITE;
    const PALETTE_ENTRY& e = K_PALETTE[static_cast<size_t>(index)];
    return e.red | (e.green << 8) | (e.blue << 16);
}

// Finds an exact match only, and gives 7, the light grey, for other colours. The sixteen entries
// all differ, so an index from 0 to 15 survives the trip through ImgPaletteColor and back.
int ImgPaletteIndexOf(int tcolor) {
    for (int i = 0; i < 16; ++i)
        if (ImgPaletteColor(i) == tcolor) return i;
    return 7;
}
