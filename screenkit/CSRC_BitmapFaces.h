// The program's own bitmap faces, "Terminal" and "Fixedsys": the fonts it installs, read from the same
// font files the installer writes and drawn pixel for pixel, as the screens were laid out for them.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

struct BITMAP_FACE {
    int height = 0; // every glyph's rows
    int ascent = 0; // rows above the baseline
    int firstChar = 0;
    int lastChar = -1;
    int defaultChar = 0;                    // drawn for characters outside first..last
    std::vector<int> widths;                // per character from firstChar
    std::vector<std::vector<uint8_t>> bits; // per character: byte columns of `height` rows, bit 7 left
};

// The face of that name (case ignored), or nullptr for a face that is not one of the program's own.
const BITMAP_FACE* OwnBitmapFace(const std::string& faceName);

// Reads the raster font resource of a Windows bitmap font file; false when the bytes hold none.
bool ReadBitmapFontFile(const std::vector<uint8_t>& file, BITMAP_FACE* face);

int BitmapFaceTextWidth(const BITMAP_FACE& face, const std::string& text);
// Draws the ink of the text with its top-left corner at (left, top); the paper is left as it is.
void BitmapFaceDrawText(QImage& image, const BITMAP_FACE& face, int left, int top, const std::string& text,
                        QRgb ink);
