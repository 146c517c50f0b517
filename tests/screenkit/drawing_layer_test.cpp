// The drawing routines, checked on the picture's pixels.
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Goes through the TColor value so that tests can name colours by palette index. QColor::rgb()
// returns an alpha of 255, which is what makes the result directly comparable with PixelAt.
QRgb PaletteRgb(int index) {
    return QColorFromTColor(ImgPaletteColor(index)).rgb();
}

// Forces the alpha byte to 255, so a comparison with PaletteRgb depends on red, green and blue
// alone. The coordinates are absolute picture pixels: the drawing origin is not added here, so a
// test that moves the origin has to add it itself.
QRgb PixelAt(int x, int y) {
    return MainPicture().pixel(x, y) | 0xFF000000u;
}

// A block of the picture as text, one character per pixel: the legend maps palette indices to
// characters, anything else shows as '?'.
std::vector<std::string> Art(int x0, int y0, int w, int h, const std::map<int, char>& legend) {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
        std::string row;
        for (int x = x0; x < x0 + w; ++x) {
            char c = '?';
            // The loop runs on after a match, so if two legend indices share a colour the higher
            // one decides the character: std::map walks its keys in ascending order. Indices 15
            // and 16 are both white, for example.
            for (const auto& [index, ch] : legend)
                if (PixelAt(x, y) == PaletteRgb(index)) c = ch;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// Black picture, white pen, red brush, origin at the picture's corner.
void BlankPicture() {
    // Clearing must come first: it leaves the pen and brush in the background colour, so colours
    // set before it would be lost and the drawing would be invisible.
    ImgClearDevice();
    ImgSetOrigin(0, 0);
    ImgSetColor(15);
    ImgSetFillColor(1, 4);
    ImgSetLineStyle(0, 1);
}

// These indices match the colours BlankPicture sets: 0 for the cleared picture, 15 for the pen, 4
// for the brush. A stray colour shows as '?' in the art and fails the comparison.
const std::map<int, char> K_INK{{0, '.'}, {15, '#'}, {4, 'o'}};

} // namespace

TEST(DrawingLayer, AFillBarIncludesBothCornersAndTheOrigin) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::vector<std::string> art; // from (78, 59), 6 x 4
    };
    // The art starts at (78, 59) and the origin is (80, 60), so logical (0, 0) is column 2 of row
    // 1. The bar from (-1, -1) to (0, 0) therefore covers columns 1 and 2 of rows 0 and 1.
    const std::vector<Case> cases{
        {"all four zero: the one pixel at the origin", 0, 0, 0, 0, {"......", "..o...", "......", "......"}},
        {"a 3 x 2 bar", 0, 0, 2, 1, {"......", "..ooo.", "..ooo.", "......"}},
        {"corners given the other way round", 2, 1, 0, 0, {"......", "..ooo.", "..ooo.", "......"}},
        {"negative coordinates reach left of the origin",
         -1,
         -1,
         0,
         0,
         {".oo...", ".oo...", "......", "......"}},
    };
    for (const Case& c : cases) {
        ImgClearDevice();
        ImgSetFillColor(0, 4);
        // This test sets no origin of its own and its expected art is worked out for (80, 60). The
        // origin is global state, so the assertion stops the test early if something has moved it.
        ASSERT_EQ(GLBL_DrawOrigin.x, 80);
        ASSERT_EQ(GLBL_DrawOrigin.y, 60);
        EXPECT_EQ(ImgFillBar(c.x1, c.y1, c.x2, c.y2), 1);
        EXPECT_THAT(Art(78, 59, 6, 4, K_INK), ElementsAreArray(c.art)) << c.what;
    }
}

TEST(DrawingLayer, ALineLeavesOutItsEndPoint) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::vector<std::string> art; // from (0, 0), 7 x 5, origin (1, 1)
    };
    // With the origin at (1, 1), a line from (0, 0) to (4, 0) inks columns 1 to 4 and leaves
    // column 5, its end point, empty. The shallow slope puts x 0 and 1 on the first row and x 2
    // and 3 on the second, and again never reaches (4, 2).
    const std::vector<Case> cases{
        {"left to right", 0, 0, 4, 0, {".......", ".####..", ".......", ".......", "......."}},
        {"right to left", 4, 0, 0, 0, {".......", "..####.", ".......", ".......", "......."}},
        {"downwards", 0, 0, 0, 3, {".......", ".#.....", ".#.....", ".#.....", "......."}},
        {"upwards", 0, 3, 0, 0, {".......", ".......", ".#.....", ".#.....", ".#....."}},
        {"diagonal", 0, 0, 3, 3, {".......", ".#.....", "..#....", "...#...", "......."}},
        {"to its own start: nothing", 2, 2, 2, 2, {".......", ".......", ".......", ".......", "......."}},
        {"a shallow slope", 0, 0, 4, 2, {".......", ".##....", "...##..", ".......", "......."}},
    };
    for (const Case& c : cases) {
        BlankPicture();
        // Must follow BlankPicture, which puts the origin back to (0, 0). The shift by one leaves
        // an empty margin above and to the left, where a pixel drawn too far would show.
        ImgSetOrigin(1, 1);
        ImgLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_THAT(Art(0, 0, 7, 5, K_INK), ElementsAreArray(c.art)) << c.what;
    }
}

TEST(DrawingLayer, ARectangleOutlineClosesAllFourCorners) {
    BlankPicture();
    ImgSetOrigin(1, 1);
    // The second corner belongs to the outline, unlike the end point of ImgLine: (0, 0) to (4, 2)
    // gives 5 x 3 pixels, with the last one at column 5 of row 3.
    ImgRectangle(0, 0, 4, 2);
    EXPECT_THAT(Art(0, 0, 7, 5, K_INK),
                ElementsAreArray({".......", ".#####.", ".#...#.", ".#####.", "......."}));
}

TEST(DrawingLayer, LineStylesAndThicknessShapeThePen) {
    struct Case {
        const char* what;
        int style, thickness;
        std::vector<std::string> art; // line (1, 1) to (25, 1), art from (0, 0), 27 x 3
    };
    // The line inks x 1 to 24, so 24 pixels: four dotted periods of 3 + 3, or exactly one dashed
    // period of 18 + 6. At thickness 3 the round ends add a pixel beyond both given points, so x 0
    // to 26 and all three rows are inked.
    const std::vector<Case> cases{
        {"solid",
         0,
         1,
         {"...........................", ".########################..", "..........................."}},
        {"dotted: three on, three off, the gaps in the brush colour",
         1,
         1,
         {"...........................", ".###ooo###ooo###ooo###ooo..", "..........................."}},
        {"dashed: eighteen on, six off",
         3,
         1,
         {"...........................", ".##################oooooo..", "..........................."}},
        {"an unknown style is solid",
         2,
         1,
         {"...........................", ".########################..", "..........................."}},
        {"thickness 3: three pixels wide with round ends over the end point",
         0,
         3,
         {"###########################", "###########################", "###########################"}},
        {"a wide pen is never styled",
         1,
         3,
         {"###########################", "###########################", "###########################"}},
        {"any other thickness is one pixel",
         0,
         2,
         {"...........................", ".########################..", "..........................."}},
    };
    for (const Case& c : cases) {
        // Also resets the line style, but the next call replaces that. What matters here is the
        // white pen and the red brush, since the gaps of a styled line are painted in the brush
        // colour.
        BlankPicture();
        ImgSetLineStyle(c.style, c.thickness);
        ImgLine(1, 1, 25, 1);
        EXPECT_THAT(Art(0, 0, 27, 3, K_INK), ElementsAreArray(c.art)) << c.what;
    }
}

TEST(DrawingLayer, ArcsDrawTheirQuadrantsCounterClockwise) {
    struct Case {
        const char* what;
        int start, end;
        std::vector<std::string> art; // circle of radius 3 about (10, 10): art from (7, 7), 6 x 6
    };
    // Angles start at 0 on the right and 90 is the top. An arc whose end is smaller than its start
    // runs on through 0, so 270 to 90 covers the lower right and then the upper right quadrant.
    // Angles are snapped before they are compared: 45 to 45 becomes 0 to 0, and equal angles mean
    // the full circle.
    const std::vector<Case> cases{
        {"upper right", 0, 90, {"...##.", ".....#", ".....#", "......", "......", "......"}},
        {"upper left", 90, 180, {".##...", "#.....", "#.....", "......", "......", "......"}},
        {"lower left", 180, 270, {"......", "......", "......", "#.....", "#.....", ".##..."}},
        {"lower right, ending at 0", 270, 0, {"......", "......", "......", ".....#", ".....#", "...##."}},
        {"upper half", 0, 180, {".####.", "#....#", "#....#", "......", "......", "......"}},
        {"right half across 0", 270, 90, {"...##.", ".....#", ".....#", ".....#", ".....#", "...##."}},
        {"equal angles: the full circle",
         90,
         90,
         {".####.", "#....#", "#....#", "#....#", "#....#", ".####."}},
        {"45 counts as 0, so 45 to 45 is the full circle",
         45,
         45,
         {".####.", "#....#", "#....#", "#....#", "#....#", ".####."}},
        {"360 counts as 0: full circle",
         0,
         360,
         {".####.", "#....#", "#....#", "#....#", "#....#", ".####."}},
        {"45 to 90 is 0 to 90", 45, 90, {"...##.", ".....#", ".....#", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        BlankPicture();
        // The radius is the last argument, after both angles. Radius 3 about (10, 10) covers x and
        // y 7 to 12, which is the 6 x 6 block compared below.
        ImgArc(10, 10, c.start, c.end, 3);
        EXPECT_THAT(Art(7, 7, 6, 6, K_INK), ElementsAreArray(c.art)) << c.what;
    }
}

TEST(DrawingLayer, ACircleSpansTwiceItsRadiusLeftAndAboveItsCentre) {
    // A rounded button corner meets the straight edges only if the arc's outermost pixels lie at
    // cx - r and cx + r - 1 (and likewise vertically).
    BlankPicture();
    ImgArc(100, 100, 0, 0, 10);
    const auto inked = [](int x, int y) { return PixelAt(x, y) == PaletteRgb(15); };
    // The starting values lie outside the scanned range of 80 to 119, so a circle that was not
    // drawn at all fails the expectations instead of matching by accident.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x)
            if (inked(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // With centre 100 and radius 10 the extent is 90 to 109: 20 pixels, an even number, so the
    // circle is not symmetrical about pixel 100 itself.
    EXPECT_EQ(left, 90);
    EXPECT_EQ(right, 109);
    EXPECT_EQ(top, 90);
    EXPECT_EQ(bottom, 109);
}

TEST(DrawingLayer, PaletteIndicesGiveTheAdapterColours) {
    struct Entry {
        int index, red, green, blue;
    };
    // Indices just outside 0 to 15 are part of the table: both 16 and -1 must draw white and also
    // return white from ImgPaletteColor.
    const std::vector<Entry> palette{
        {0, 0, 0, 0},        {1, 0, 0, 128},      {2, 0, 128, 0},     {3, 0, 128, 128},   {4, 128, 0, 0},
        {5, 128, 0, 128},    {6, 200, 168, 23},   {7, 191, 191, 191}, {8, 127, 127, 127}, {9, 0, 0, 255},
        {10, 0, 255, 0},     {11, 0, 255, 255},   {12, 255, 0, 0},    {13, 255, 0, 255},  {14, 255, 255, 0},
        {15, 255, 255, 255}, {16, 255, 255, 255}, {-1, 255, 255, 255}};
    for (const Entry& e : palette) {
        ImgSetOrigin(0, 0);
        ImgSetFillColor(0, e.index);
        ImgFillBar(5, 5, 5, 5);
        EXPECT_EQ(PixelAt(5, 5), qRgb(e.red, e.green, e.blue)) << "index " << e.index;
        // A TColor keeps red in the low byte. Index 6 with 200, 168, 23 is therefore 0x17A8C8, the
        // reverse byte order of a QRgb.
        EXPECT_EQ(ImgPaletteColor(e.index), e.red | (e.green << 8) | (e.blue << 16)) << "index " << e.index;
    }
    // Stops at 15 because 16 is white as well: the reverse lookup of white gives 15, so index 16
    // could not survive the round trip.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ImgPaletteIndexOf(ImgPaletteColor(i)), i);
    EXPECT_EQ(ImgPaletteIndexOf(0x123456), 7) << "a colour outside the palette";
    EXPECT_EQ(QColorFromTColor(0xFFCC66), QColor(0x66, 0xCC, 0xFF)) << "blue in the high byte";
    EXPECT_EQ(TColorFromQColor(QColor(0x66, 0xCC, 0xFF)), 0xFFCC66);
}

TEST(DrawingLayer, ClearingFillsWithTheMappedBackgroundAndLeavesPenAndBrushInIt) {
    struct Case {
        int remap; // -1: identity tables
        int background;
    };
    for (const Case& c : std::vector<Case>{{-1, 0}, {3, 3}, {6, 6}}) {
        RemapBackgroundColor(c.remap);
        // Pen and brush get colours that differ from every background in the table, so the checks
        // after the clear can tell that it was the clear that changed them.
        ImgSetColor(15);
        ImgSetFillColor(0, 4);
        EXPECT_EQ(ImgClearDevice(), 1);
        const QImage& pic = MainPicture();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {pic.width() - 1, pic.height() - 1}, {400, 300}, {0, pic.height() - 1}})
            EXPECT_EQ(PixelAt(x, y), PaletteRgb(c.background)) << "remap " << c.remap;
        EXPECT_EQ(MainCanvas().penColor, ImgPaletteColor(c.background));
        EXPECT_EQ(MainCanvas().brushColor, ImgPaletteColor(c.background));
        // ImgGetColor answers with a palette index, while penColor in the canvas holds the TColor
        // value, hence the different expected values for the same state.
        EXPECT_EQ(ImgGetColor(), c.background);

        // Until the next colour call, lines and bars disappear into the background...
        ImgSetOrigin(0, 0);
        ImgLine(10, 10, 20, 10);
        ImgFillBar(30, 30, 40, 40);
        EXPECT_EQ(PixelAt(15, 10), PaletteRgb(c.background));
        EXPECT_EQ(PixelAt(35, 35), PaletteRgb(c.background));
        // ...and the next colour call shows them again.
        ImgSetColor(15);
        ImgLine(10, 10, 20, 10);
        EXPECT_EQ(PixelAt(15, 10), PaletteRgb(15));
    }
}

TEST(DrawingLayer, SetFontPicksFaceStyleAndSize) {
    struct Case {
        int face, size;
        const char* name;
        bool bold;
        int points; // after a previous size of 12
    };
    // Faces 1 to 4 take the requested size, except that 3 is too small and keeps the previous 12
    // while 4 is applied. Faces 0, 5 and 6 ignore the request and get 10, 6 and 8 points. Face
    // numbers outside the table, such as 99 and -3, behave like face 0.
    const std::vector<Case> cases{
        {0, 8, "Courier New", true, 10},      {1, 24, "Times New Roman", false, 24},
        {1, 3, "Times New Roman", false, 12}, {1, 4, "Times New Roman", false, 4},
        {2, 7, "Small Fonts", false, 7},      {3, 14, "MS Sans Serif", false, 14},
        {4, 16, "Century Gothic", false, 16}, {5, 30, "Terminal", false, 6},
        {6, 30, "Courier New", false, 8},     {7, 2, "Arial", false, 6},
        {99, 1, "Courier New", true, 10},     {-3, 20, "Courier New", true, 10},
    };
    for (const Case& c : cases) {
        ImgSetFont(3, 12);
        // A marker value: it survives the next ImgSetFont only if that call applies no size,
        // because applying one sets 96.
        MainCanvas().fontPixelsPerInch = 120;
        EXPECT_EQ(ImgSetFont(c.face, c.size), 1);
        const IMG_CANVAS& canvas = MainCanvas();
        EXPECT_EQ(canvas.fontName, c.name) << "face " << c.face;
        EXPECT_EQ(canvas.fontBold, c.bold) << "face " << c.face;
        EXPECT_EQ(canvas.fontPoints, c.points) << "face " << c.face << " size " << c.size;
        // Uses 12 points as the sign that no size was applied. That works because no row of the
        // table requests an effective size of 12; a new row that did would need a different test
        // here.
        EXPECT_EQ(canvas.fontPixelsPerInch, c.points == 12 ? 120 : 96)
            << "96 pixels per inch whenever a size is applied";
    }
    // At 96 pixels per inch a point is 4/3 of a pixel.
    ImgSetFont(1, 24);
    // 24 points at 96 pixels per inch are 24 * 96 / 72 = 32 pixels.
    EXPECT_EQ(MainCanvasFont().pixelSize(), 32);
    EXPECT_EQ(MainCanvasFont().family().toStdString(), SubstituteFontFace("Times New Roman"));
    const int tall = ImgTextHeight("H");
    ImgSetFont(1, 12);
    EXPECT_LT(ImgTextHeight("H"), tall);
    EXPECT_GT(ImgTextWidth("HHHH"), ImgTextWidth("HH"));
}

TEST(DrawingLayer, TextColoursChangeOnlyWithABackgroundInThePalette) {
    ImgSetColor(2);
    ImgSetFillColor(0, 5);
    // The values 16 and -1 lie just outside the palette at either end. Such a background cancels
    // the whole call, so the text keeps colour 2, which it got from ImgSetColor together with the
    // pen.
    ImgSetTextColors(14, 16);
    EXPECT_EQ(MainCanvas().fontColor, ImgPaletteColor(2)) << "not even the text colour changes";
    EXPECT_EQ(MainCanvas().brushColor, ImgPaletteColor(5));
    ImgSetTextColors(14, -1);
    EXPECT_EQ(MainCanvas().fontColor, ImgPaletteColor(2));
    ImgSetTextColors(14, 1);
    EXPECT_EQ(MainCanvas().fontColor, ImgPaletteColor(14));
    EXPECT_EQ(MainCanvas().brushColor, ImgPaletteColor(1));
    EXPECT_EQ(MainCanvas().penColor, ImgPaletteColor(2)) << "the pen keeps its colour";
}

TEST(DrawingLayer, TextIsDrawnOpaqueOnTheBrushAtOriginPlusTextOffset) {
    BlankPicture();
    ImgSetOrigin(10, 20);
    GLBL_TextOffset = {5, 3};
    ImgSetFont(6, 0);
    ImgSetTextColors(15, 4);
    ImgOutTextXY(0, 0, "Hi");
    // Measured after ImgSetFont because the width and height depend on the current font. The text
    // box starts at origin plus text offset: (10 + 5, 20 + 3) = (15, 23).
    const int w = ImgTextWidth("Hi");
    const int h = ImgTextHeight("Hi");
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    int ink = 0, paper = 0, other = 0;
    for (int y = 23; y < 23 + h; ++y)
        for (int x = 15; x < 15 + w; ++x) {
            const QRgb p = PixelAt(x, y);
            if (p == PaletteRgb(15))
                ++ink;
            else if (p == PaletteRgb(4))
                ++paper;
            else
                ++other;
        }
    EXPECT_GT(ink, 0);
    // The glyph strokes must cover less than half of the box, so swapped text and background
    // colours would fail here even though both counts are above zero.
    EXPECT_GT(paper, ink);
    EXPECT_EQ(other, 0) << "no smoothed pixels: text is drawn in two colours only";
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{14, 23}, {15 + w, 23}, {15, 22}, {15, 23 + h}})
        EXPECT_EQ(PixelAt(x, y), PaletteRgb(0)) << "outside the text box at " << x << "," << y;

    // The text offset moves text only.
    ImgSetColor(15);
    // The end point is left out, so this line inks the single pixel at the origin, (10, 20). Had
    // the text offset been applied, the pixel would be at (15, 23).
    ImgLine(0, 0, 1, 0);
    EXPECT_EQ(PixelAt(10, 20), PaletteRgb(15));
}

TEST(DrawingLayer, FloodFillStopsAtTheBorderColourOnly) {
    BlankPicture();
    ImgSetColor(15);
    ImgRectangle(10, 10, 20, 16);
    ImgSetColor(2);
    ImgLine(12, 13, 18, 13); // another colour inside is filled over
    ImgSetFillColor(0, 4);
    // The last argument is the border colour, not the colour to fill over. The fill starts at (15,
    // 12) and must cross the line in colour 2 at y 13 to reach the rows below it.
    EXPECT_EQ(ImgFloodFill(15, 12, 15), 1);
    const std::map<int, char> legend{{0, '.'}, {15, '#'}, {4, 'o'}, {2, 'g'}};
    EXPECT_THAT(
        Art(9, 9, 13, 9, legend),
        ElementsAreArray({".............", ".###########.", ".#ooooooooo#.", ".#ooooooooo#.", ".#ooooooooo#.",
                          ".#ooooooooo#.", ".#ooooooooo#.", ".###########.", "............."}));

    // Starting on the border colour fills nothing; so does a start outside the picture.
    ImgSetFillColor(0, 2);
    ImgFloodFill(10, 10, 15);
    ImgFloodFill(-50, -50, 15);
    EXPECT_EQ(PixelAt(15, 12), PaletteRgb(4));
    EXPECT_EQ(PixelAt(0, 0), PaletteRgb(0));
}

TEST(DrawingLayer, ShapesReachingFarPastThePictureDrawTheirVisiblePartQuickly) {
    BlankPicture();
    // A walk along every point of these shapes would take minutes; clipped, they take microseconds.
    QElapsedTimer elapsed;
    elapsed.start();
    // The two ends are 4,000,000,000 apart, more than a 32-bit int can hold, so this also covers
    // the arithmetic at extreme coordinates and not just the speed.
    ImgLine(-2000000000, 5, 2000000000, 5);
    EXPECT_EQ(PixelAt(0, 5), PaletteRgb(15));
    EXPECT_EQ(PixelAt(MainPicture().width() - 1, 5), PaletteRgb(15));
    // The line runs through (0, 0) with slope 1, so clipping must keep it exactly on x = y for
    // (300, 300) to be inked.
    ImgLine(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(PixelAt(300, 300), PaletteRgb(15));
    ImgFillBar(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(PixelAt(400, 400), PaletteRgb(4));
    // copy() gives an independent image, so later drawing cannot change it. At this point the bar
    // has painted the picture in the brush colour, and a white arc pixel anywhere would break the
    // equality.
    const QImage before = MainPicture().copy();
    ImgArc(0, 0, 0, 0, 2000000000); // too large to be seen: nothing, and no long walk
    EXPECT_TRUE(MainPicture() == before);
    EXPECT_LT(elapsed.elapsed(), 1000);
}

TEST(DrawingLayer, OnlyClearAndRepaintForceARepaint) {
    std::vector<int> told;
    // The callback holds a reference to the local vector, so it has to be removed before the test
    // returns; otherwise a later drawing call would write to a vector that no longer exists.
    SetMainPictureNotify([&](int what) { told.push_back(what); });
    ImgClearDevice();
    ImgRepaint();
    // The clear has left the pen in the background colour, so this line changes nothing that can
    // be seen, yet it is still reported as K_PICTURE_CHANGED.
    ImgLine(0, 0, 5, 5);
    ImgFillBar(0, 0, 1, 1);
    ImgSetColor(3); // no pixels change
    SetMainPictureNotify({});
    // Drawn after the callback was removed: it must neither fail on the empty function nor add a
    // fifth entry.
    ImgLine(0, 0, 5, 5);
    EXPECT_THAT(
        told, ElementsAreArray({K_PICTURE_REPAINT, K_PICTURE_REPAINT, K_PICTURE_CHANGED, K_PICTURE_CHANGED}));
    EXPECT_EQ(ImgGetHeight(), 577);
    EXPECT_EQ(MainPicture().width(), 793);
}
