// The program's own bitmap faces, drawn from the font files it installs and checked against the readable
// glyph source they are built from.
#include "screenkit/CSRC_BitmapFaces.h"
#include "screenkit/CSRC_DrawingLayer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Glyph rows ('#' ink) by character, from the source the font tool builds both faces from.
std::map<char, std::vector<std::string>> GlyphSource() {
    std::ifstream in(std::string(KELVANE_DATA_DIR) + "/../tools/fonts/glyphs5x9.txt");
    std::map<char, std::vector<std::string>> glyphs;
    std::string line;
    char current = 0;
    while (std::getline(in, line)) {
        if (line.rfind("@ ", 0) == 0) {
            current = char(std::stoi(line.substr(2, 2), nullptr, 16));
        } else if (current != 0 && line.size() == 5 && line.find_first_not_of("#.") == std::string::npos) {
            glyphs[current].push_back(line);
        }
    }
    return glyphs;
}

// What a text must look like in a face: each character an 8-pixel cell holding its 5 x 9 glyph `top`
// rows down and one column in, each ink pixel doubled to the right in the bold face.
std::vector<std::string> Expected(const std::string& text, int height, int top, bool doubled) {
    const auto glyphs = GlyphSource();
    std::vector<std::string> rows(size_t(height), std::string(text.size() * 8, '.'));
    for (size_t i = 0; i < text.size(); ++i) {
        const std::vector<std::string>& glyph = glyphs.at(text[i]);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x)
                if (glyph[size_t(y)][size_t(x)] == '#') {
                    rows[size_t(top + y)][i * 8 + 1 + size_t(x)] = '#';
                    if (doubled) rows[size_t(top + y)][i * 8 + 2 + size_t(x)] = '#';
                }
    }
    return rows;
}

std::vector<std::string> Art(const QImage& image, int left, int top, int width, int height, QRgb ink) {
    std::vector<std::string> rows;
    for (int y = top; y < top + height; ++y) {
        std::string row;
        for (int x = left; x < left + width; ++x)
            row += (image.pixel(x, y) | 0xFF000000u) == (ink | 0xFF000000u) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapFaces, TheProgramsOwnFacesDrawTheGlyphsTheyWereBuiltFrom) {
    struct Case {
        const char* name;
        int height;
        int glyphTop;
        bool bold;
    } cases[] = {{"Terminal", 12, 2, false}, {"fixedsys", 15, 3, true}};
    const std::string text = "Hi 9;";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BITMAP_FACE* face = OwnBitmapFace(c.name);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->height, c.height);
        EXPECT_EQ(BitmapFaceTextWidth(*face, text), 8 * int(text.size()));
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        BitmapFaceDrawText(image, *face, 3, 2, text, qRgb(255, 255, 255));
        EXPECT_EQ(Art(image, 3, 2, 8 * int(text.size()), c.height, qRgb(255, 255, 255)),
                  Expected(text, c.height, c.glyphTop, c.bold));
    }
    EXPECT_EQ(OwnBitmapFace("Courier New"), nullptr) << "only the program's own faces";
}

TEST(BitmapFaces, TheTerminalFaceOfTheScreensIsTheProgramsOwnBitmapFont) {
    ImgClearDevice();
    ImgSetOrigin(10, 20);
    GLBL_TextOffset = {0, 0};
    ImgSetFont(5, 6);
    EXPECT_EQ(ImgTextHeight("Hi"), 12);
    EXPECT_EQ(ImgTextWidth("Hi"), 16);
    ImgSetTextColors(15, 4);
    ImgOutTextXY(0, 0, "Hi");
    const QRgb white = QColorFromTColor(ImgPaletteColor(15)).rgb();
    const QRgb red = QColorFromTColor(ImgPaletteColor(4)).rgb();
    EXPECT_EQ(Art(MainPicture(), 10, 20, 16, 12, white), Expected("Hi", 12, 2, false));
    // Drawn opaque: every other pixel of the text's box is the brush colour.
    for (int y = 20; y < 32; ++y)
        for (int x = 10; x < 26; ++x) {
            const QRgb p = MainPicture().pixel(x, y) | 0xFF000000u;
            EXPECT_TRUE(p == (white | 0xFF000000u) || p == (red | 0xFF000000u)) << x << "," << y;
        }
    ImgSetOrigin(80, 60);
}

} // namespace
