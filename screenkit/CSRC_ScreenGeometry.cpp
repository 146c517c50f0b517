/*
 * Holds the screen toolkit's records, picture copying and bit helpers. Records are built into a
 * caller's holder only while it is empty, and start out filled with K_NO_VALUE. A SCREEN_RECT
 * carries an off-screen bitmap that both the save/recall routine and the bitmap loader create on
 * demand and copy to the main picture. Vector pictures run through one command routine whose
 * colours and offset outlast the call, so the stream reader resets the colours before and after
 * each picture. The two palette arrays are changed together.
 */
#include "screenkit/CSRC_ScreenGeometry.h"

#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "screenkit/CSRC_DrawingLayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstdarg>
#include <string>

std::array<int, 16> GLBL_ColorIdx{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
std::array<int, 16> GLBL_PaletteMap{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// Every stored record comes from the tracked allocator and lives until the program ends.
template <typename T> T* NewTrackedRecord(T** holder, const char* typeName, const char* caller) {
    return AllocTrackedObjects(holder, 1, typeName, static_cast<int>(sizeof(T)), caller);
}

// Windows rectangles leave out their right and bottom edges.
QRect WindowsRect(int x1, int y1, int x2, int y2) {
    // QRect built from two points includes the second one, hence the minus 1: (0, 0, 10, 5)
    // becomes 10 wide and 5 high, and equal edges give an empty rectangle.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

void CopyArea(QImage& target, const QRect& to, const QImage& source, const QRect& from) {
    // An empty rectangle copies nothing; LoadAndDrawBitmapFile relies on this while no placed
    // rectangle has been seen.
    if (to.isEmpty() || from.isEmpty()) return;
    QPainter p(&target);
    // Source mode replaces the target's pixels instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(to, source, from);
}

int LittleEndianWord(const unsigned char* b) {
    // The cast to 16 bits brings back the sign: the bytes 3F A2 make 0xA23F, which is -24001, the
    // set-offset command.
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

QImage* NewScreenRectBitmap() {
    auto* bitmap = new QImage(K_SCREEN_RECT_BITMAP_SIZE, K_SCREEN_RECT_BITMAP_SIZE, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    bitmap->fill(Qt::white);
    return bitmap;
}

constexpr size_t K_VPIC_RECORD_SIZE = 10;

// Reads five 16-bit words. A short read returns false and leaves the words unchanged, so an
// incomplete record at the end of a file is dropped.
bool ReadRecord(FILE* file, std::array<int, 5>& w) {
    unsigned char raw[K_VPIC_RECORD_SIZE];
    if (std::fread(raw, 1, K_VPIC_RECORD_SIZE, file) != K_VPIC_RECORD_SIZE) return false;
    for (size_t i = 0; i < 5; ++i)
        w[i] = LittleEndianWord(raw + 2 * i);
    return true;
}

void ShowLoadException(const std::string& message) {
    // The application's own exception box: its title as caption, a stop sign, one OK button.
    std::string caption = QCoreApplication::applicationName().toStdString();
    if (caption.empty()) caption = "Kelvane";
    AppMessageBox(message.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

} // namespace

int BuildTaggedXY_locObj(TAGGED_XY_LOC** holder) {
    if (holder == nullptr) {
        NullArgumentError("BuildTaggedXY_locObj", "txylpa");
        return -2;
    }
    // An occupied holder counts as built: its record keeps its values, and the call may be
    // repeated.
    if (*holder != nullptr) return 1;
    TAGGED_XY_LOC* loc = NewTrackedRecord(holder, "TAGGED_XY_LOC", "BuildTaggedXY_locObj");
    if (loc == nullptr) return -2;
    *loc = {K_NO_VALUE, K_NO_VALUE, K_NO_VALUE};
    return 1;
}

int BuildMouseHitRectangle(MOUSE_HIT_RECT** holder) {
    if (holder == nullptr) {
        NullArgumentError("BuildMouseHitRectangle", "mhrpa");
        return -2;
    }
    if (*holder != nullptr) return 1;
    MOUSE_HIT_RECT* rect = NewTrackedRecord(holder, "MOUSE_HIT_RECT", "BuildMouseHitRectangle");
    if (rect == nullptr) return -2;
    *rect = {K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE};
    return 1;
}

// A new record has no bitmap and no 'W' state, so recalling it before a save fails with -2.
int BuildScreenRect(SCREEN_RECT** holder) {
    if (holder == nullptr) {
        NullArgumentError("BuildScreenRect", "srpa");
        return -2;
    }
    if (*holder != nullptr) return 1;
    SCREEN_RECT* rect = NewTrackedRecord(holder, "SCREEN_RECT", "BuildScreenRect");
    if (rect == nullptr) return -2;
    *rect = {K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, nullptr};
    return 1;
}

// Allocates an array of pointers and one record for each, so that sorting moves the pointers while
// the records stay where they are.
void AllocTaggedXYLocsArray(TAGGED_XY_LOC*** holder, int n) {
    if (holder == nullptr) {
        NullArgumentError("AllocTaggedXYLocsArray", "LocsArray");
        return;
    }
    // An existing array is kept as it is, even when n is larger than its length.
    if (*holder != nullptr || n <= 0) return;
    if (AllocTrackedObjects(holder, static_cast<unsigned long>(n), "TAGGED_XY_LOC_PTR",
                            static_cast<int>(sizeof(TAGGED_XY_LOC*)), "AllocTaggedXYLocsArray") == nullptr)
        return;
    // BuildTaggedXY_locObj fills only a null slot, so this loop relies on the allocator handing
    // out the pointers zeroed.
    for (int i = 0; i < n; ++i)
        BuildTaggedXY_locObj(&(*holder)[i]);
}

// Puts null pointers after the others in a sort. The result -260 means that neither is null and
// the caller has to compare the contents.
int CompareNullPtrs(const void* a, const void* b) {
    if (a != nullptr && b != nullptr) return -260;
    if (a != nullptr) return -1;
    if (b != nullptr) return 1;
    return 0;
}

namespace {

// qsort passes the addresses of array elements, and the elements are pointers themselves, so nulls
// are checked at both levels. The other coordinate breaks ties: by X, (10, 40) comes before (10,
// 55) and then (20, 5); by Y, (20, 5) comes first.
int CompareTaggedXYLocs(const void* a, const void* b, bool xFirst) {
    int r = CompareNullPtrs(a, b);
    if (r != -260) return r;
    const TAGGED_XY_LOC* p = *static_cast<TAGGED_XY_LOC* const*>(a);
    const TAGGED_XY_LOC* q = *static_cast<TAGGED_XY_LOC* const*>(b);
    r = CompareNullPtrs(p, q);
    if (r != -260) return r;
    const int p1 = xFirst ? p->X : p->Y;
    const int q1 = xFirst ? q->X : q->Y;
    // Compared rather than subtracted, since a difference of two ints can overflow and turn the
    // order around.
    if (p1 != q1) return p1 < q1 ? -1 : 1;
    const int p2 = xFirst ? p->Y : p->X;
    const int q2 = xFirst ? q->Y : q->X;
    if (p2 != q2) return p2 < q2 ? -1 : 1;
    return 0;
}

} // namespace

int CompareTaggedXYLocsByX(const void* a, const void* b) {
    return CompareTaggedXYLocs(a, b, true);
}

int CompareTaggedXYLocsByY(const void* a, const void* b) {
    return CompareTaggedXYLocs(a, b, false);
}

namespace {
// The vector picture's fill switch, colours and offset, kept from one command to the next.
struct VECTOR_PICTURE_STATE {
    // False until the first command, which then fetches the sixteen palette colours.
    bool filled = false;
    std::array<int, 16> colors{};
    int xOffset = 0;
    int yOffset = 0;
};
VECTOR_PICTURE_STATE gVector;
} // namespace

void ScreenGeometryResetState() {
    for (int i = 0; i < 16; ++i)
        GLBL_ColorIdx[size_t(i)] = GLBL_PaletteMap[size_t(i)] = i;
    // Clearing the fill switch too makes the next command fetch the palette colours again.
    gVector = {};
}

// The arguments depend on the command: an offset in a and b, a colour index in a with its value in
// b, or, for a command of 0 to 15, a line between (a, b) and (c, d) in that colour.
void VectorPictureCommand(int command, int a, int b, int c, int d) {
    bool& filled = gVector.filled;
    auto& colors = gVector.colors;
    int& xOffset = gVector.xOffset;
    int& yOffset = gVector.yOffset;
    auto fill = [&colors] {
        for (int i = 0; i < 16; ++i)
            colors[static_cast<size_t>(i)] = ImgPaletteColor(i);
    };
    if (!filled) {
        fill();
        filled = true;
    }
    switch (command) {
        case K_VPIC_SET_OFFSET:
            xOffset = a;
            yOffset = b;
            return;
        case K_VPIC_SET_COLOR:
            // An index or value out of range is ignored and the colour before it stays.
            if (a >= 0 && a <= 15 && b >= 0 && b <= 0xFFFFFF) colors[static_cast<size_t>(a)] = b;
            return;
        case K_VPIC_RESET_COLORS:
            fill();
            return;
        default:
            break;
    }
    // Only the sixteen colours draw; anything else (a negative code of no command, or a colour past
    // the table) is skipped rather than read from beyond the table.
    if (command < 0 || command > 15) return;
    ImgSetPenAndTextColorValue(colors[static_cast<size_t>(command)]);
    int x1 = std::min(a, c);
    int x2 = std::max(a, c);
    int y1 = std::min(b, d);
    int y2 = std::max(b, d);
    // The line routine leaves out the end point; the pictures were drawn with their ends included.
    if (x1 == x2) ++y2;
    // Tested after y2 may have grown, so a single point is lengthened once: (4, 4) becomes a line
    // to (4, 5), which draws one pixel. A horizontal line from 5 to 9 runs to 10 and so includes
    // 9.
    if (y1 == y2) ++x2;
    ImgLine(x1 + xOffset, y1 + yOffset, x2 + xOffset, y2 + yOffset);
}

// The stream opens with sixteen colour records, numbered 0 to 15 in order and each ending in two
// words of -1; the records after them are commands.
int DrawVectorPictureStream(FILE* file, int x, int y) {
    if (file == nullptr) return 0;
    VectorPictureCommand(K_VPIC_RESET_COLORS, 0, 0, 0, 0);
    VectorPictureCommand(K_VPIC_SET_OFFSET, x, y, 0, 0);
    std::array<int, 5> w{};
    for (int i = 0; i < 16; ++i) {
        // A header that is cut short or out of order draws nothing. Colours from the records
        // already read are undone before returning.
        if (!ReadRecord(file, w) || w[0] != i || w[3] != -1 || w[4] != -1) {
            VectorPictureCommand(K_VPIC_RESET_COLORS, 0, 0, 0, 0);
            return 0;
        }
        // The words were read as signed, so each goes back through uint16_t: 255 and -1 give 255 *
        // 65536 + 65535 = 0xFFFFFF. The wide type holds the largest high word without overflow,
        // and a value above 0xFFFFFF leaves the palette colour in place.
        const long long value =
            static_cast<long long>(static_cast<uint16_t>(w[1])) * 65536 + static_cast<uint16_t>(w[2]);
        if (value <= 0xFFFFFF) VectorPictureCommand(K_VPIC_SET_COLOR, i, static_cast<int>(value), 0, 0);
    }
    // Runs until a record cannot be read whole. An offset command inside the picture replaces the
    // x and y given by the caller.
    while (ReadRecord(file, w))
        VectorPictureCommand(w[0], w[1], w[2], w[3], w[4]);
    VectorPictureCommand(K_VPIC_RESET_COLORS, 0, 0, 0, 0);
    return 1;
}

int DrawVectorPictureFile(const char* fileName, int x, int y) {
    if (fileName == nullptr) return 0;
    // Opened in binary mode, so that record bytes which look like line ends are not translated.
    FILE* file = std::fopen(ResolveDataFilePath(fileName).c_str(), "rb");
    if (file == nullptr) return 0;
    const int result = DrawVectorPictureStream(file, x, y);
    std::fclose(file);
    return result;
}

int LoadAndDrawBitmapFile(SCREEN_RECT* rect, const char* fileName) {
    // Kept between calls: a rectangle with a negative X1 is drawn where the last placed one was,
    // and before there was one nothing is copied.
    static QRect destination;
    static QRect source;
    if (rect == nullptr) {
        NullArgumentError("LoadAndDrawBitmapFile", "rect");
        return -2;
    }
    if (rect->Bitmap == nullptr) rect->Bitmap = NewScreenRectBitmap();

    const std::string path =
        ResolveDataFilePath(ProgramFolder() + "/" + std::string(fileName != nullptr ? fileName : ""));
    if (!QFile::exists(QString::fromStdString(path))) {
        ShowLoadException("Cannot open file \"" + path + "\". No such file or directory.");
        // A missing or unreadable picture ends the program: the user sees a message, shutdown is
        // requested and nothing is drawn.
        RequestProgramShutDown(0);
        return -2;
    }
    QImageReader reader(QString::fromStdString(path));
    QImage loaded = reader.read();
    if (loaded.isNull()) {
        ShowLoadException("Bitmap image is not valid");
        RequestProgramShutDown(0);
        return -2;
    }
    *rect->Bitmap = loaded.convertToFormat(QImage::Format_RGB32);

    if (rect->X1 >= 0) {
        destination = WindowsRect(rect->X1, rect->Y1, rect->X2, rect->Y2);
        // The source has the same size as the destination, so the picture is cut off rather than
        // scaled: a rectangle from (100, 50) to (300, 150) shows the file's top left 200 x 100
        // pixels.
        source = WindowsRect(0, 0, rect->X2 - rect->X1, rect->Y2 - rect->Y1);
    }
    CopyArea(MainPicture(), destination, *rect->Bitmap, source);
    MainPictureChanged();
    return 1;
}

// Mode 'W' saves an area of the main picture and 'R' puts it back. A recall uses the corners
// stored by the save and ignores those passed in; another mode does nothing and returns 1.
int SaveOrRecallScreenRect(int x1, int y1, int x2, int y2, SCREEN_RECT* rect, int mode) {
    if (rect == nullptr) {
        NullArgumentError("SaveOrRecallScreenRect", "rect");
        return -2;
    }
    if (mode == 'W') {
        if (rect->Bitmap == nullptr) rect->Bitmap = NewScreenRectBitmap();
        // The area sits at the same coordinates in the bitmap as on the screen, so the part beyond
        // the bitmap's edge is not saved.
        const QRect area = WindowsRect(x1, y1, x2, y2);
        CopyArea(*rect->Bitmap, area, MainPicture(), area);
        rect->X1 = x1;
        rect->Y1 = y1;
        rect->X2 = x2;
        rect->Y2 = y2;
        rect->State = 'W';
        return 1;
    }
    if (mode == 'R') {
        if (rect->State != 'W' || rect->Bitmap == nullptr) {
            rect->State = K_NO_VALUE;
            return -2;
        }
        const QRect area = WindowsRect(rect->X1, rect->Y1, rect->X2, rect->Y2);
        CopyArea(MainPicture(), area, *rect->Bitmap, area);
        // The recall uses up the save: with the bitmap gone and the state at 'R', a second recall
        // returns -2 until the area is saved again.
        delete rect->Bitmap;
        rect->Bitmap = nullptr;
        rect->State = 'R';
        MainPictureChanged();
        return 1;
    }
    return 1;
}

// Swaps colour 0 with colour n. Both maps start again from identity, so repeated calls do not pile
// up: n = 4 leaves entry 0 at 4 and entry 4 at 0 in each map. A negative n only restores identity
// and returns 0; one above 15 is taken as 15.
int RemapBackgroundColor(int n) {
    for (int k = 0; k < 16; ++k) {
        GLBL_ColorIdx[static_cast<size_t>(k)] = k;
        GLBL_PaletteMap[static_cast<size_t>(k)] = k;
    }
    if (n < 0) return 0;
    const size_t m = static_cast<size_t>(std::min(n, 15));
    GLBL_ColorIdx[0] = static_cast<int>(m);
    GLBL_ColorIdx[m] = 0;
    GLBL_PaletteMap[m] = 0;
    GLBL_PaletteMap[0] = static_cast<int>(m);
    return 1;
}

// Prints one line and moves *y below it, back to 0 once it passes the picture's bottom. Returns
// the text length, which is negative after a formatting error; a null format still uses up an
// empty line.
int CanvasPrintfLine(int x, int* y, const char* format, ...) {
    if (y == nullptr) {
        NullArgumentError("CanvasPrintfLine", "y");
        return 0;
    }
    std::string text;
    int length = 0;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        va_list again;
        // Measuring the text consumes the first argument list, so the real print needs a copy made
        // beforehand.
        va_copy(again, args);
        length = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (length > 0) {
            // vsnprintf writes a closing zero as well; the extra place is cut off again
            // afterwards.
            text.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(text.data(), text.size(), format, again);
            text.resize(static_cast<size_t>(length));
        }
        va_end(again);
    }
    ImgOutTextXY(x, *y, text.c_str());
    *y += ImgTextHeight("H") + 2;
    if (*y > ImgGetHeight()) *y = 0;
    return length;
}

// Returns the mask of the bit, not the changed byte, and does so for a null byte too. The bit
// number is reduced to 0 to 31 to keep the shift defined; bits 8 to 31 leave the byte as it was.
// Bit 3 gives mask 8 and turns 0xFF into 0xF7.
unsigned ClearByteBit(int n, unsigned char* byte) {
    const unsigned mask = 1u << (static_cast<unsigned>(n) & 31u);
    if (byte != nullptr) *byte = static_cast<unsigned char>(*byte & ~mask);
    return mask;
}

void ClearByteBitNoResult(int n, unsigned char* byte) {
    ClearByteBit(n, byte);
}

void SetByteBit(int n, unsigned char* byte) {
    if (byte != nullptr) *byte = static_cast<unsigned char>(*byte | (1u << (static_cast<unsigned>(n) & 31u)));
}

void ClearLongBit(int n, uint32_t* word) {
    if (word != nullptr) *word &= ~(1u << (static_cast<unsigned>(n) & 31u));
}

void SetLongBit(int n, uint32_t* word) {
    if (word != nullptr) *word |= 1u << (static_cast<unsigned>(n) & 31u);
}

void PutByteBit(unsigned char* byte, int n, int flag) {
    if (flag != 0)
        SetByteBit(n, byte);
    else
        ClearByteBit(n, byte);
}

void PutLongBit(uint32_t* word, int n, int flag) {
    if (flag != 0)
        SetLongBit(n, word);
    else
        ClearLongBit(n, word);
}

// Moves one bit to another place: with i = 5 and j = 0, a mask of 0x20 sets bit 0 of the byte and
// a mask of 0 clears it.
void CopyMaskBitToByteBit(int i, uint32_t mask, int j, unsigned char* byte) {
    PutByteBit(byte, j, static_cast<int>((mask >> (static_cast<unsigned>(i) & 31u)) & 1u));
}

void CopyMaskBitToLongBit(int i, uint32_t mask, int j, uint32_t* word) {
    PutLongBit(word, j, static_cast<int>((mask >> (static_cast<unsigned>(i) & 31u)) & 1u));
}

// The nibble must be all ones or all zeros: 0x3F sets the bit, 0x30 clears it, and a mixture such
// as 0x37 returns -2 and leaves the byte alone.
int SetByteBitFromLowNibble(int value, int n, unsigned char* byte) {
    switch (value & 0x0F) {
        case 0x00:
            ClearByteBit(n, byte);
            return 0;
        case 0x0F:
            SetByteBit(n, byte);
            return 1;
        default:
            return -2;
    }
}

// Same rule on the upper four bits: 0xF3 sets the bit, 0x03 clears it and 0x33 returns -2.
int SetByteBitFromHighNibble(int value, int n, unsigned char* byte) {
    switch (value & 0xF0) {
        case 0x00:
            ClearByteBit(n, byte);
            return 0;
        case 0xF0:
            SetByteBit(n, byte);
            return 1;
        default:
            return -2;
    }
}
