/*
 * Decodes raster fonts held as lines of hexadecimal text and draws their glyphs into an image
 * pixel by pixel. The text becomes bytes, the bytes are walked as a "new executable" file down to
 * its first font resource, and the metrics and glyph bits are copied into a BITMAP_FACE.
 * OwnBitmapFace does this once for two faces and then only looks them up by name. Measuring and
 * drawing pick glyphs through the same GlyphIndex, so a measured width matches what is drawn.
 */
#include "screenkit/CSRC_BitmapFaces.h"

#include "runtime/CSRC_FontTables.h"

#include <QString>
#include <array>
#include <cctype>

namespace {

// The bytes of a font table: hexadecimal pairs, blanks between them, up to the line that begins with 'Z'.
std::vector<uint8_t> TableBytes(const char* const* lines, int lineCount) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < lineCount && lines[i] != nullptr && lines[i][0] != 'Z'; ++i) {
        // Starting afresh on each line means a pair cannot span two lines; a single digit left at
        // a line's end is dropped.
        int high = -1;
        for (const char* p = lines[i]; *p; ++p) {
            if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
            // One bad character empties the whole result, which ReadBitmapFontFile then rejects
            // because the "MZ" mark cannot be read.
            if (!std::isxdigit(static_cast<unsigned char>(*p))) return {};
            const int digit =
                std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::toupper(*p) - 'A' + 10;
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(uint8_t(high * 16 + digit));
                high = -1;
            }
        }
    }
    return bytes;
}

// Little-endian reads that give -1 past the end of the data, so a cut-off file shows up as a
// negative value. Has subtracts instead of adding at + n, which could wrap around. The vector is
// only referenced and must outlive the reader.
struct Reader {
    const std::vector<uint8_t>& data;
    bool Has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
    int U8(size_t at) const { return Has(at, 1) ? data[at] : -1; }
    long U16(size_t at) const { return Has(at, 2) ? long(data[at] | (data[at + 1] << 8)) : -1; }
    long U32(size_t at) const {
        return Has(at, 4) ? long(uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) |
                                 (uint32_t(data[at + 2]) << 16) | (uint32_t(data[at + 3]) << 24))
                          : -1;
    }
};

constexpr long K_RT_FONT = 0x8008;
constexpr size_t K_FNT_CHAR_TABLE_V2 = 118; // the character table follows the header of version 2

// Where the first font resource of a "new executable" font file starts, or 0 when there is none.
size_t FontResourceOffset(const Reader& r) {
    if (r.U16(0) != 0x5A4D) return 0; // "MZ"
    const long ne = r.U32(0x3C);
    if (ne <= 0 || r.U16(size_t(ne)) != 0x454E) return 0; // "NE"
    const long table = r.U16(size_t(ne) + 0x24);
    if (table < 0) return 0;
    size_t at = size_t(ne) + size_t(table);
    // Resource offsets are stored in units of 1 << shift bytes: with shift 4, a stored 0x20 means
    // byte 512.
    const long shift = r.U16(at);
    if (shift < 0 || shift > 16) return 0;
    at += 2;
    for (;;) {
        const long type = r.U16(at);
        // Type 0 ends the table and -1 means the data ran out. Each round moves on by at least 8
        // bytes, so the loop ends even on damaged data.
        if (type <= 0) return 0;
        const long count = r.U16(at + 2);
        if (count < 0) return 0;
        if (type == K_RT_FONT && count > 0) {
            const long offset = r.U16(at + 8);
            return offset > 0 ? size_t(offset) << shift : 0;
        }
        at += 8 + size_t(count) * 12;
    }
}

} // namespace

bool ReadBitmapFontFile(const std::vector<uint8_t>& file, BITMAP_FACE* face) {
    const Reader r{file};
    const size_t fnt = FontResourceOffset(r);
    if (fnt == 0 || !face) return false;
    const long version = r.U16(fnt);
    const long height = r.U16(fnt + 88);
    const long ascent = r.U16(fnt + 74);
    const int first = r.U8(fnt + 95), last = r.U8(fnt + 96), fallback = r.U8(fnt + 97);
    if (version != 0x0200 || height <= 0 || height > 64 || ascent < 0 || first < 0 || last < first)
        return false;
    // Filled apart from the caller's face, which stays untouched when a later glyph turns out to
    // be bad.
    BITMAP_FACE result;
    result.height = int(height);
    result.ascent = int(ascent);
    result.firstChar = first;
    result.lastChar = last;
    // The file stores the default character relative to the first one: first 32 with 14 stored
    // gives 46.
    result.defaultChar = first + fallback;
    for (int c = first; c <= last; ++c) {
        const size_t entry = fnt + K_FNT_CHAR_TABLE_V2 + size_t(c - first) * 4;
        const long width = r.U16(entry);
        const long offset = r.U16(entry + 2);
        // Rows are padded to whole bytes, so a glyph 8 pixels wide has one byte column and one 9
        // wide has two.
        const size_t columns = size_t(width + 7) / 8;
        if (width < 0 || width > 64 || offset < 0 || !r.Has(fnt + size_t(offset), columns * size_t(height)))
            return false;
        result.widths.push_back(int(width));
        const auto begin = file.begin() + long(fnt) + offset;
        result.bits.emplace_back(begin, begin + long(columns * size_t(height)));
    }
    *face = std::move(result);
    return true;
}

const BITMAP_FACE* OwnBitmapFace(const std::string& faceName) {
    struct Own {
        const char* name;
        BITMAP_FACE face;
        bool read = false;
    };
    // Parsed on the first call and kept until the program ends, so returned pointers stay valid. A
    // table that fails to parse leaves read false, and its name then gives nullptr.
    static const std::array<Own, 2> own = [] {
        std::array<Own, 2> faces{{{"Terminal", {}}, {"Fixedsys", {}}}};
        faces[0].read =
            ReadBitmapFontFile(TableBytes(K_VGAOEM_FONT_TABLE, K_VGAOEM_FONT_TABLE_LINES), &faces[0].face);
        faces[1].read =
            ReadBitmapFontFile(TableBytes(K_VGAFIX_FONT_TABLE, K_VGAFIX_FONT_TABLE_LINES), &faces[1].face);
        return faces;
    }();
    for (const Own& o : own)
        if (o.read &&
            QString::fromStdString(faceName).compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
            return &o.face;
    return nullptr;
}

namespace {
// Index into widths and bits, or -1 when even the default character lies outside the face; such
// characters are neither drawn nor given any width.
int GlyphIndex(const BITMAP_FACE& face, unsigned char c) {
    const int code = (c >= face.firstChar && c <= face.lastChar) ? c : face.defaultChar;
    const int index = code - face.firstChar;
    return index >= 0 && index < int(face.widths.size()) ? index : -1;
}
} // namespace

int BitmapFaceTextWidth(const BITMAP_FACE& face, const std::string& text) {
    int width = 0;
    for (const char c : text) {
        const int index = GlyphIndex(face, static_cast<unsigned char>(c));
        if (index >= 0) width += face.widths[size_t(index)];
    }
    return width;
}

void BitmapFaceDrawText(QImage& image, const BITMAP_FACE& face, int left, int top, const std::string& text,
                        QRgb ink) {
    int x0 = left;
    for (const char c : text) {
        const int index = GlyphIndex(face, static_cast<unsigned char>(c));
        if (index < 0) continue;
        const std::vector<uint8_t>& bits = face.bits[size_t(index)];
        const int width = face.widths[size_t(index)];
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < face.height; ++y) {
                // Bytes run down one column before the next begins. With height 12, pixel (9, 3)
                // is in byte 1 * 12 + 3 = 15, under mask 0x80 >> 1 = 0x40.
                const uint8_t byte = bits[size_t(x / 8) * size_t(face.height) + size_t(y)];
                const int px = x0 + x, py = top + y;
                if ((byte & (0x80 >> (x % 8))) && px >= 0 && py >= 0 && px < image.width() &&
                    py < image.height())
                    image.setPixel(px, py, ink);
            }
        x0 += width;
    }
}
