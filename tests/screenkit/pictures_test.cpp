// Geometry records, colour remap, vector and bitmap pictures, saved screen areas, the text-line
// printer and the bit routines.
#include "screenkit/CSRC_ScreenGeometry.h"

#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "support/MsgBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Taken from the path the compiler was given for this source, so the fixtures are read from the
// source tree and must stay in a folder beside this file.
const std::string K_FIXTURES = (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();

// Expected colours go through the program's own palette, so these tests check which entry was used
// and not what that entry looks like. QColor::rgb() gives an opaque value, which matches what
// PixelAt returns.
QRgb PaletteRgb(int index) {
    return QColorFromTColor(ImgPaletteColor(index)).rgb();
}
// Forces the alpha byte to 0xFF. qRgb() builds opaque values, so a pixel whose alpha byte held
// something else would compare unequal even with the right colour. Coordinates are those of the
// whole picture and take no account of the drawing origin.
QRgb PixelAt(int x, int y) {
    return MainPicture().pixel(x, y) | 0xFF000000u;
}

// Every pixel of the picture that is not the black background, with its colour.
std::map<std::pair<int, int>, QRgb> InkedPixels() {
    std::map<std::pair<int, int>, QRgb> inked;
    // Scans the whole picture, so a comparison with the result also catches stray pixels.
    // Something drawn in black cannot be told from the background here.
    const QImage& pic = MainPicture();
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (PixelAt(x, y) != qRgb(0, 0, 0)) inked[{x, y}] = PixelAt(x, y);
    return inked;
}

// One record of a picture file. In the palette part w0 is the entry's own number; after it, w0 is
// the line colour or command code and w1 to w4 are its arguments, for a line x1, y1, x2, y2.
struct Record {
    int w0, w1, w2, w3, w4;
};

// Writes ten bytes per record, each word low byte first and cut to 16 bits: 0x00FF becomes FF 00,
// and -1 becomes FF FF, which is how the 0xFFFF fillers of a palette record are made. The stream
// closes on return, so the caller can open the path at once.
std::string WritePicture(const QTemporaryDir& dir, const char* name, const std::vector<Record>& records) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (const Record& r : records)
        for (int w : {r.w0, r.w1, r.w2, r.w3, r.w4}) {
            out.put(static_cast<char>(w & 0xFF));
            out.put(static_cast<char>((w >> 8) & 0xFF));
        }
    return path;
}

// The 16 records that must open a picture file, each numbered by its position and giving no colour
// of its own. Tests append drawing records to this or spoil one entry.
std::vector<Record> DefaultPalette() {
    std::vector<Record> records;
    for (int i = 0; i < 16; ++i)
        records.push_back({i, -1, -1, -1, -1});
    return records;
}

// Turns null entries into -1, the same mark the sorting test uses for an empty point, so that
// expected orders can be written as plain tag lists.
std::vector<int> Tags(TAGGED_XY_LOC** locs, int n) {
    std::vector<int> tags;
    for (int i = 0; i < n; ++i)
        tags.push_back(locs[i] != nullptr ? locs[i]->Tag : -1);
    return tags;
}

} // namespace

TEST(GeometryRecords, BuildersFillEmptyHoldersWithNoValueAndLeaveFilledOnesAlone) {
    TAGGED_XY_LOC* loc = nullptr;
    ASSERT_EQ(BuildTaggedXY_locObj(&loc), 1);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->Tag, -32767);
    EXPECT_EQ(loc->X, -32767);
    EXPECT_EQ(loc->Y, -32767);
    loc->X = 5;
    // The second call must neither allocate again nor reset the fields, so both the pointer and
    // the changed X are compared.
    TAGGED_XY_LOC* same = loc;
    EXPECT_EQ(BuildTaggedXY_locObj(&loc), 1);
    EXPECT_EQ(loc, same);
    EXPECT_EQ(loc->X, 5);

    MOUSE_HIT_RECT* hit = nullptr;
    ASSERT_EQ(BuildMouseHitRectangle(&hit), 1);
    EXPECT_EQ(hit->left, -32767);
    EXPECT_EQ(hit->top, -32767);
    EXPECT_EQ(hit->right, -32767);
    EXPECT_EQ(hit->bottom, -32767);

    SCREEN_RECT* rect = nullptr;
    ASSERT_EQ(BuildScreenRect(&rect), 1);
    EXPECT_EQ(rect->X1, -32767);
    EXPECT_EQ(rect->Y2, -32767);
    EXPECT_EQ(rect->State, -32767);
    EXPECT_EQ(rect->Bitmap, nullptr);

    // The array builder makes the pointer array and also a record for each entry, so callers can
    // write to locs[i] without building it first.
    TAGGED_XY_LOC** locs = nullptr;
    AllocTaggedXYLocsArray(&locs, 3);
    ASSERT_NE(locs, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(locs[i], nullptr);
        EXPECT_EQ(locs[i]->Tag, -32767);
    }
}

// Each case must do three things: return -2, show exactly one message box that names the function
// and its argument, and set GLBL_ExitRequested. The call does come back to its caller, so code
// after it still runs.
TEST(GeometryRecords, ANullHolderIsReportedAndStopsTheProgram) {
    struct Case {
        const char* message;
        std::function<int()> call;
    };
    const std::vector<Case> cases{
        {"BuildTaggedXY_locObj(): Argument \"txylpa\" is NULL", [] { return BuildTaggedXY_locObj(nullptr); }},
        {"BuildMouseHitRectangle(): Argument \"mhrpa\" is NULL",
         [] { return BuildMouseHitRectangle(nullptr); }},
        {"BuildScreenRect(): Argument \"srpa\" is NULL", [] { return BuildScreenRect(nullptr); }},
        {"AllocTaggedXYLocsArray(): Argument \"LocsArray\" is NULL",
         [] {
             // This call's result is not used; the lambda returns -2 itself to fit the table, so
             // this case rests on the message and the exit flag.
             AllocTaggedXYLocsArray(nullptr, 4);
             return -2;
         }},
        {"SaveOrRecallScreenRect(): Argument",
         [] { return SaveOrRecallScreenRect(0, 0, 1, 1, nullptr, 'W'); }},
    };
    for (const Case& c : cases) {
        // A new recorder and a cleared flag for each case, so that the box count and the 1 in
        // GLBL_ExitRequested belong to this call and not to the one before.
        MessageBoxRecorder boxes;
        GLBL_ExitRequested = 0;
        EXPECT_EQ(c.call(), -2) << c.message;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr(c.message));
        EXPECT_EQ(GLBL_ExitRequested, 1) << c.message;
    }
}

// The result decides a comparison only when a pointer is null: a set pointer goes before a null
// one, and two nulls are equal. With both set, -260 tells the caller that the contents still have
// to be compared.
TEST(GeometryRecords, NullPointersCompareAsATable) {
    int a = 0, b = 0;
    struct Case {
        const void* p;
        const void* q;
        int result;
    };
    for (const Case& c :
         std::vector<Case>{{&a, &b, -260}, {&a, nullptr, -1}, {nullptr, &b, 1}, {nullptr, nullptr, 0}})
        EXPECT_EQ(CompareNullPtrs(c.p, c.q), c.result);
}

TEST(GeometryRecords, TaggedPointsSortByXThenYOrByYThenXWithEmptyEntriesLast) {
    // The points share coordinates on purpose. By x, tags 2, 1 and 5 all have x 10 and are split
    // by y 5 against 20; by y, tags 2 and 3 both have y 5 and are split by x 10 against 20.
    struct Point {
        int tag, x, y;
    };
    // Tag -1 marks an empty entry.
    const std::vector<Point> points{{0, 30, 10}, {1, 10, 20}, {-1, 0, 0}, {2, 10, 5},
                                    {3, 20, 5},  {-1, 0, 0},  {4, 30, 0}, {5, 10, 20}};
    struct Case {
        const char* what;
        int (*compare)(const void*, const void*);
        std::vector<int> tags;
    };
    const std::vector<Case> cases{
        {"by x, then y", CompareTaggedXYLocsByX, {2, 1, 5, 3, 4, 0, -1, -1}},
        {"by y, then x", CompareTaggedXYLocsByY, {4, 2, 3, 0, 1, 5, -1, -1}},
    };
    for (const Case& c : cases) {
        // Sized once before any address is taken, because locs points into it and a later
        // reallocation would leave those pointers dangling.
        std::vector<TAGGED_XY_LOC> storage(points.size());
        std::vector<TAGGED_XY_LOC*> locs;
        for (size_t i = 0; i < points.size(); ++i) {
            storage[i] = {points[i].tag, points[i].x, points[i].y};
            locs.push_back(points[i].tag < 0 ? nullptr : &storage[i]);
        }
        // qsort hands the comparator the addresses of the array elements, and the elements are
        // pointers themselves, so the comparators receive pointers to TAGGED_XY_LOC pointers.
        // Passing the records' own addresses would be wrong.
        std::qsort(locs.data(), locs.size(), sizeof(TAGGED_XY_LOC*), c.compare);
        std::vector<int> tags = Tags(locs.data(), static_cast<int>(locs.size()));
        // Points 1 and 5 are equal; their order among themselves is the sort's.
        for (int& t : tags)
            if (t == 5) t = 1;
        // The expected list gets the same folding of 5 into 1 as the result, since qsort promises
        // no order between equal elements.
        std::vector<int> expected = c.tags;
        for (int& t : expected)
            if (t == 5) t = 1;
        EXPECT_THAT(tags, ElementsAreArray(expected)) << c.what;
    }
    TAGGED_XY_LOC p{0, 1, 1}, q{1, 1, 1};
    // Calls the comparators as qsort would, through the address of a pointer. The tags differ
    // while the coordinates match, so a result of 0 shows that the tag takes no part in the order.
    TAGGED_XY_LOC* pp = &p;
    TAGGED_XY_LOC* qq = &q;
    EXPECT_EQ(CompareTaggedXYLocsByX(&pp, &qq), 0);
    EXPECT_EQ(CompareTaggedXYLocsByY(&pp, nullptr), -1) << "a set element pointer before a null one";
}

TEST(ColourRemap, TheBackgroundSwapsWithColourZeroInBothTables) {
    struct Case {
        int n;
        int result;
        int swapped; // -1: identity
    };
    // Values above 15 are held to 15, so 20 swaps like 15. Zero swaps with itself and still counts
    // as done, while a negative value returns 0 and leaves both tables in plain order.
    const std::vector<Case> cases{{3, 1, 3}, {6, 1, 6}, {20, 1, 15}, {15, 1, 15}, {0, 1, 0}, {-1, 0, -1}};
    for (const Case& c : cases) {
        RemapBackgroundColor(9); // some earlier swap, undone by every call
        EXPECT_EQ(RemapBackgroundColor(c.n), c.result) << c.n;
        // Starts from the plain order for each case, since a call does not build on the swap
        // before it. For 3 the expected table begins 3, 1, 2, 0, 4.
        std::array<int, 16> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        if (c.swapped >= 0) std::swap(expected[0], expected[static_cast<size_t>(c.swapped)]);
        EXPECT_EQ(GLBL_ColorIdx, expected) << c.n;
        EXPECT_EQ(GLBL_PaletteMap, expected) << c.n;
    }
    // The two swaps cancel for a screen's logical colours (map entry at the index entry), so colour 0
    // still draws black and 3 teal; the background, entry 0 of the map, becomes colour 3.
    RemapBackgroundColor(3);
    // For k = 3 the index table gives 0 and the map's entry 0 gives 3 again; for k = 0 the way is
    // 3 and then 0.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(GLBL_PaletteMap[static_cast<size_t>(GLBL_ColorIdx[static_cast<size_t>(k)])], k);
    EXPECT_EQ(GLBL_PaletteMap[0], 3);
}

TEST(VectorPicture, TheFixtureDrawsToExactPixels) {
    ImgClearDevice(); // black, origin (80, 60)
    EXPECT_EQ(DrawVectorPictureFile((K_FIXTURES + "/small_picture.stg").c_str(), 100, 50), 1);
    // The device origin and the position passed to the call add up, so the picture's point (0, 0)
    // lands on (180, 110).
    const int ox = 80 + 100;
    const int oy = 60 + 50;
    // Built by hand as the complete set of inked pixels, so a missing pixel, an extra one or a
    // wrong colour each fails the comparison. On the slanted line (t + 1) / 3 is t / 3 rounded to
    // the nearest row: t = 1 gives 0, t = 2 gives 1 and t = 29 gives 10.
    std::map<std::pair<int, int>, QRgb> expected;
    // (2, 10, 20, 10, 5): vertical, x 10, y 5 to 20, in the picture's own red for entry 2.
    for (int y = 5; y <= 20; ++y)
        expected[{ox + 10, oy + y}] = qRgb(255, 0, 0);
    // (4, 30, 0, 0, 10): from (0, 0) towards (30, 10), one pixel per column, end point left out.
    for (int t = 0; t < 30; ++t)
        expected[{ox + t, oy + (t + 1) / 3}] = PaletteRgb(4);
    // (14, 0, 30, 5, 30): horizontal, x 0 to 5.
    for (int x = 0; x <= 5; ++x)
        expected[{ox + x, oy + 30}] = PaletteRgb(14);
    // (16, ...): skipped. (-24001, 50, 0): the offset moves; (15, 0, 0, 0, 0): one white pixel.
    expected[{80 + 50, 60 + 0}] = PaletteRgb(15);
    // The last pixel is at (130, 60) and not at (230, 110): the offset command replaces the
    // position given to the call, while the device origin still applies.
    EXPECT_EQ(InkedPixels(), expected);
}

TEST(VectorPicture, APictureColourLastsForThatPictureOnly) {
    QTemporaryDir dir;
    std::vector<Record> records = DefaultPalette();
    // The two words form one colour, high word first, with red in the lowest byte: 0x0000 and
    // 0x00FF make 0x0000FF, which is red.
    records[2] = {2, 0x0000, 0x00FF, -1, -1};
    records.push_back({2, 0, 0, 3, 0});
    const std::string red = WritePicture(dir, "red.stg", records);
    records = DefaultPalette();
    records.push_back({2, 0, 0, 3, 0});
    const std::string plain = WritePicture(dir, "plain.stg", records);

    ImgClearDevice();
    // Has to follow ImgClearDevice, which moves the origin to (80, 60). With the origin at zero,
    // picture coordinates and PixelAt coordinates are the same.
    ImgSetOrigin(0, 0);
    ASSERT_EQ(DrawVectorPictureFile(red.c_str(), 0, 0), 1);
    // Drawn second and one row lower, so both lines stay visible and the red entry would show here
    // if it had outlived its picture.
    ASSERT_EQ(DrawVectorPictureFile(plain.c_str(), 0, 1), 1);
    EXPECT_EQ(PixelAt(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(3, 0), qRgb(255, 0, 0)) << "a horizontal line keeps its end";
    EXPECT_EQ(PixelAt(0, 1), PaletteRgb(2)) << "the next picture starts from the default palette";
}

TEST(VectorPicture, AMissingFileOrABrokenPaletteDrawsNothing) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::vector<Record> records;
    };
    std::vector<Record> wrongTail = DefaultPalette();
    // Each broken palette differs from a good one in a single place, so a failure points at the
    // one check that did not hold.
    wrongTail[5].w3 = 0xFFFE;
    std::vector<Record> wrongNumber = DefaultPalette();
    wrongNumber[7].w0 = 8;
    std::vector<Record> badW4 = DefaultPalette();
    badW4[15].w4 = 0;
    std::vector<Record> shortPalette = DefaultPalette();
    // With the line appended below, the file has 16 records again. That line sits in position 15
    // and carries the number 15, so only its w3 and w4 of 10 show that it is no palette record.
    shortPalette.resize(15);
    std::vector<Case> cases{{"w3 not 0xFFFF", wrongTail},
                            {"record number differs", wrongNumber},
                            {"w4 not 0xFFFF", badW4},
                            {"fewer than 16 palette records", shortPalette}};
    for (Case& c : cases) {
        // A good palette would let this white line through, so an empty picture shows that the
        // whole file was refused before any drawing.
        c.records.push_back({15, 0, 0, 10, 10});
        const std::string path = WritePicture(dir, "broken.stg", c.records);
        ImgClearDevice();
        EXPECT_EQ(DrawVectorPictureFile(path.c_str(), 0, 0), 0) << c.what;
        EXPECT_TRUE(InkedPixels().empty()) << c.what;
    }
    // A missing picture file gives the same result 0 as a broken one, unlike the bitmap loader,
    // which stops the program.
    EXPECT_EQ(DrawVectorPictureFile(dir.filePath("none.stg").toStdString().c_str(), 0, 0), 0);
}

TEST(VectorPicture, CommandsSortTheEndsAndExtendStraightLines) {
    struct Case {
        const char* what;
        Record record;
        // Left empty for the long lines, which are then checked by pixel count and end points
        // instead of a full list.
        std::vector<std::pair<int, int>> pixels;
    };
    const std::vector<Case> cases{
        {"vertical, given bottom first: y 5 to 21 less the end", {2, 10, 20, 10, 5}, {}},
        {"both axes sorted", {2, 30, 0, 0, 10}, {}},
        {"a single point", {2, 7, 7, 7, 7}, {{7, 7}}},
        {"horizontal, given right first", {2, 4, 1, 1, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        ImgClearDevice();
        ImgSetOrigin(0, 0);
        // The colour table and the offset stay set from one command to the next, so both are put
        // back before each case. Otherwise the result would depend on what was drawn earlier.
        VectorPictureCommand(K_VPIC_RESET_COLORS, 0, 0, 0, 0);
        VectorPictureCommand(K_VPIC_SET_OFFSET, 0, 0, 0, 0);
        VectorPictureCommand(c.record.w0, c.record.w1, c.record.w2, c.record.w3, c.record.w4);
        // The colour is checked on the way in, which leaves only positions to compare.
        std::set<std::pair<int, int>> inked;
        for (const auto& [p, rgb] : InkedPixels()) {
            EXPECT_EQ(rgb, PaletteRgb(2)) << c.what;
            inked.insert(p);
        }
        const std::set<std::pair<int, int>> wanted(c.pixels.begin(), c.pixels.end());
        if (!c.pixels.empty()) {
            EXPECT_EQ(inked, wanted) << c.what;
        } else if (c.record.w1 == c.record.w3) {
            // Sorting gives y 5 to 20, and the end moves on to 21 because the line leaves out its
            // last point. That keeps 20 and makes 16 pixels.
            EXPECT_EQ(inked.size(), 16u) << c.what;
            EXPECT_TRUE(inked.count({10, 5}) && inked.count({10, 20}) && !inked.count({10, 21})) << c.what;
        } else {
            // Each axis is sorted by itself, so (30, 0)-(0, 10) becomes (0, 0)-(30, 10) and slopes
            // the other way. A slanted line is not extended, so (30, 10) stays empty and 30 pixels
            // remain.
            EXPECT_EQ(inked.size(), 30u) << c.what;
            EXPECT_TRUE(inked.count({0, 0}) && inked.count({29, 10}) && !inked.count({30, 10})) << c.what;
        }
    }
}

// Codes 0 to 15 draw lines, so 16 is the first past the table. The negative codes tried here must
// not be taken for lines or change the picture either.
TEST(VectorPicture, ColoursPastTheTableAndUnknownCodesDrawNothing) {
    ImgClearDevice();
    ImgSetOrigin(0, 0);
    for (int code : {16, 255, 32767, -1, -24000, -24004, -32768})
        VectorPictureCommand(code, 0, 0, 10, 10);
    EXPECT_TRUE(InkedPixels().empty());

    // Set-colour commands outside their ranges leave the table alone.
    VectorPictureCommand(K_VPIC_RESET_COLORS, 0, 0, 0, 0);
    // The limits tried are entry 16, a colour wider than 24 bits and a negative colour. The line
    // drawn after them in entry 3 must still have the default colour.
    VectorPictureCommand(K_VPIC_SET_COLOR, 16, 0x0000FF, 0, 0);
    VectorPictureCommand(K_VPIC_SET_COLOR, 3, 0x1000000, 0, 0);
    VectorPictureCommand(K_VPIC_SET_COLOR, 3, -1, 0, 0);
    VectorPictureCommand(3, 0, 0, 0, 0);
    EXPECT_EQ(PixelAt(0, 0), PaletteRgb(3));
    // A valid command on the same entry shows that the ones before were refused for their values.
    // The next line uses another pixel so that the earlier one cannot hide it.
    VectorPictureCommand(K_VPIC_SET_COLOR, 3, 0x00FF00, 0, 0);
    VectorPictureCommand(3, 1, 0, 1, 0);
    EXPECT_EQ(PixelAt(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(MainCanvas().fontColor, 0x00FF00) << "pen and font colour both follow the line colour";
}

TEST(ScreenArea, ASavedAreaIsRecalledOnceExactlyInPlace) {
    ImgClearDevice();
    ImgSetOrigin(0, 0);
    ImgSetFillColor(0, 4);
    ImgFillBar(10, 10, 19, 19);
    SCREEN_RECT* rect = nullptr;
    BuildScreenRect(&rect);
    // 'W' saves the area into the record. The bar reaches past the saved area, so the edges of the
    // copy can be checked against pixels of the same colour.
    ASSERT_EQ(SaveOrRecallScreenRect(10, 10, 15, 15, rect, 'W'), 1);
    EXPECT_EQ(rect->State, 'W');
    ASSERT_NE(rect->Bitmap, nullptr);
    // The bitmap has a fixed size and is not cut to the 5 by 5 pixel area that was saved.
    EXPECT_EQ(rect->Bitmap->size(), QSize(1000, 1000));
    EXPECT_EQ(rect->X1, 10);
    EXPECT_EQ(rect->Y2, 15);

    ImgSetFillColor(0, 14);
    ImgFillBar(0, 0, 30, 30); // a pop-up over the area
    EXPECT_EQ(SaveOrRecallScreenRect(0, 0, 0, 0, rect, 'R'), 1) << "the stored coordinates are used";
    EXPECT_EQ(rect->State, 'R');
    EXPECT_EQ(rect->Bitmap, nullptr);
    for (int y = 8; y < 18; ++y)
        for (int x = 8; x < 18; ++x) {
            // The right and bottom edges are left out: columns and rows 10 to 14 come back, while
            // 15 keeps the colour of the pop-up although X2 and Y2 are 15.
            const bool inside = x >= 10 && x < 15 && y >= 10 && y < 15;
            EXPECT_EQ(PixelAt(x, y), PaletteRgb(inside ? 4 : 14)) << x << "," << y;
        }

    // The first recall gave up the bitmap, so a second one has nothing to copy. It returns -2 and
    // puts State back to the no-value mark, even though valid coordinates are passed.
    EXPECT_EQ(SaveOrRecallScreenRect(10, 10, 15, 15, rect, 'R'), -2) << "nothing left to recall";
    EXPECT_EQ(rect->State, -32767);
    SCREEN_RECT* fresh = nullptr;
    BuildScreenRect(&fresh);
    EXPECT_EQ(SaveOrRecallScreenRect(10, 10, 15, 15, fresh, 'R'), -2) << "never saved";
}

TEST(BitmapFile, APictureFileIsCopiedIntoItsRectangleOfThePicture) {
    QTemporaryDir dir;
    // Red grows with x and green with y, so each pixel has its own colour and a shifted, flipped
    // or scaled copy would show.
    QImage frame(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            frame.setPixel(x, y, qRgb(10 * x, 20 * y, 200));
    ASSERT_TRUE(frame.save(dir.filePath("frame.bmp"), "BMP"));
    // The loader is given a bare file name and looks for it in the program folder, so that folder
    // has to be set before the first load.
    SetProgramFolderForTests(dir.path().toStdString());

    ImgClearDevice();
    SCREEN_RECT* rect = nullptr;
    BuildScreenRect(&rect);
    *rect = {100, 50, 103, 52, rect->State, rect->Bitmap};
    ASSERT_EQ(LoadAndDrawBitmapFile(rect, "frame.bmp"), 1);
    ASSERT_NE(rect->Bitmap, nullptr);
    // (100, 50)-(103, 52) leaves out its right and bottom edges: 3 x 2 pixels from the file's corner.
    for (int y = 49; y <= 52; ++y)
        for (int x = 99; x <= 103; ++x) {
            // The rectangle is placed in whole-picture coordinates: it lands at (100, 50) although
            // ImgClearDevice has moved the origin to (80, 60). The one-pixel rim around it must
            // stay black.
            const bool inside = x >= 100 && x < 103 && y >= 50 && y < 52;
            EXPECT_EQ(PixelAt(x, y), inside ? qRgb(10 * (x - 100), 20 * (y - 50), 200) : qRgb(0, 0, 0))
                << x << "," << y;
        }

    // A negative X1 draws into the previous call's rectangle.
    ImgClearDevice();
    // Its coordinates are still the builder's -32767, which makes X1 negative. The rectangle used
    // is the one remembered from the first load, so this part depends on that call having come
    // before.
    SCREEN_RECT* again = nullptr;
    BuildScreenRect(&again);
    ASSERT_EQ(LoadAndDrawBitmapFile(again, "FRAME.BMP"), 1) << "found whatever the case of its name";
    EXPECT_EQ(PixelAt(102, 51), qRgb(20, 20, 200));
    EXPECT_EQ(PixelAt(103, 51), qRgb(0, 0, 0));
    SetProgramFolderForTests("");
}

TEST(BitmapFile, AFileThatCannotBeLoadedIsFatal) {
    QTemporaryDir dir;
    {
        // The inner block closes the stream, so the bytes are on disk before the loader opens the
        // file.
        std::ofstream junk(dir.filePath("junk.bmp").toStdString(), std::ios::binary);
        junk << "not a picture";
    }
    SetProgramFolderForTests(dir.path().toStdString());
    for (const char* name : {"missing.bmp", "junk.bmp"}) {
        MessageBoxRecorder boxes;
        GLBL_ExitRequested = 0;
        SCREEN_RECT* rect = nullptr;
        BuildScreenRect(&rect);
        // Coordinates from zero up keep this case away from the remembered rectangle of an earlier
        // load, so only the file itself can make it fail.
        rect->X1 = rect->Y1 = 0;
        rect->X2 = rect->Y2 = 4;
        EXPECT_EQ(LoadAndDrawBitmapFile(rect, name), -2) << name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << name;
        // The mask picks out the icon bits, so the buttons chosen for the box do not matter here.
        EXPECT_EQ(boxes.boxes[0].flags & MB_ICONMASK, MB_ICONSTOP) << name;
        EXPECT_EQ(GLBL_ExitRequested, 1) << name;
    }
    SetProgramFolderForTests("");
}

TEST(CanvasPrintf, LinesAdvanceByTheTextHeightPlusTwoAndWrapToTheTop) {
    ImgClearDevice();
    ImgSetFont(1, 12);
    ImgSetColor(15);
    // Measured after the font is set, because the height depends on it. The printer must work with
    // the same font or the steps would differ.
    const int step = ImgTextHeight("H") + 2;
    int y = 0;
    // The result is the length of the formatted text: " Value 42 of six" has 16 characters,
    // counting the leading space.
    EXPECT_EQ(CanvasPrintfLine(0, &y, " Value %d of %s", 42, "six"), 16);
    EXPECT_EQ(y, step);
    EXPECT_NE(InkedPixels().size(), 0u) << "the line is drawn";

    // Starts one step above the bottom, so the first line moves y exactly to the height, which
    // does not wrap. Only the next step goes past the height and sends y back to 0.
    y = ImgGetHeight() - step;
    CanvasPrintfLine(0, &y, "%s", "last");
    EXPECT_EQ(y, ImgGetHeight()) << "exactly the height is not past it";
    CanvasPrintfLine(0, &y, "%s", "over");
    EXPECT_EQ(y, 0);
}

TEST(BitRoutines, BytesAndWordsChangeOneBitAtATime) {
    struct ByteCase {
        const char* what;
        std::function<void(unsigned char*)> op;
        unsigned char before, after;
    };
    // The argument order varies: the set and clear routines take the bit number first, the put
    // routines take the target first. Starting values are all ones or all zeros, so a change to
    // the wrong bit shows. Bit numbers wrap at 32, not at 8: 33 becomes 1, but 9 gives the mask
    // 0x200, which has no bit inside a byte. A put value such as 5 sets the bit, as would 1.
    const std::vector<ByteCase> bytes{
        {"clear bit 3", [](unsigned char* b) { ClearByteBit(3, b); }, 0xFF, 0xF7},
        {"clear, no result", [](unsigned char* b) { ClearByteBitNoResult(0, b); }, 0x01, 0x00},
        {"set bit 7", [](unsigned char* b) { SetByteBit(7, b); }, 0x00, 0x80},
        {"bit 33 is bit 1", [](unsigned char* b) { SetByteBit(33, b); }, 0x00, 0x02},
        {"bit 9 is past a byte", [](unsigned char* b) { SetByteBit(9, b); }, 0x00, 0x00},
        {"put 1", [](unsigned char* b) { PutByteBit(b, 2, 5); }, 0x00, 0x04},
        {"put 0", [](unsigned char* b) { PutByteBit(b, 2, 0); }, 0xFF, 0xFB},
        {"copy a set mask bit", [](unsigned char* b) { CopyMaskBitToByteBit(20, 0x100000, 1, b); }, 0x00,
         0x02},
        {"copy a clear mask bit", [](unsigned char* b) { CopyMaskBitToByteBit(20, 0x0FFFFF, 1, b); }, 0xFF,
         0xFD},
    };
    for (const ByteCase& c : bytes) {
        unsigned char b = c.before;
        c.op(&b);
        EXPECT_EQ(b, c.after) << c.what;
    }
    unsigned char b = 0xFF;
    EXPECT_EQ(ClearByteBit(4, &b), 0x10u) << "the mask used";

    // One word is carried through the calls, so each expected value builds on the last:
    // 0x80000000, then 0x80000001, 1, 0x10001, 0x10000 and 0x40010000. Moving or dropping a call
    // changes the ones after it.
    uint32_t w = 0;
    SetLongBit(31, &w);
    EXPECT_EQ(w, 0x80000000u);
    SetLongBit(32, &w);
    EXPECT_EQ(w, 0x80000001u) << "bit 32 is bit 0";
    ClearLongBit(31, &w);
    EXPECT_EQ(w, 1u);
    PutLongBit(&w, 16, 1);
    EXPECT_EQ(w, 0x10001u);
    PutLongBit(&w, 0, 0);
    EXPECT_EQ(w, 0x10000u);
    // Bit 0 of the mask 1 is set, so bit 30 of the word is set and bit 16 stays as it was.
    CopyMaskBitToLongBit(0, 1, 30, &w);
    EXPECT_EQ(w, 0x40010000u);
}

TEST(BitRoutines, NibblesOfAllOnesOrAllZerosSetOrClearABit) {
    struct Case {
        bool high;
        int value;
        unsigned char before;
        int result;
        unsigned char after;
    };
    // The target is bit 2, mask 0x04. A nibble of F sets it and returns 1, a nibble of 0 clears it
    // and returns 0, and a mixed one such as 5 returns -2 and leaves the byte alone. The other
    // nibble differs from the tested one, so reading the wrong half gives a wrong result.
    const std::vector<Case> cases{
        {false, 0x3F, 0x00, 1, 0x04}, {false, 0x35, 0x00, -2, 0x00}, {false, 0xF0, 0xFF, 0, 0xFB},
        {true, 0xF3, 0x00, 1, 0x04},  {true, 0x0F, 0xFF, 0, 0xFB},   {true, 0x5F, 0x00, -2, 0x00},
    };
    for (const Case& c : cases) {
        unsigned char b = c.before;
        const int r =
            c.high ? SetByteBitFromHighNibble(c.value, 2, &b) : SetByteBitFromLowNibble(c.value, 2, &b);
        EXPECT_EQ(r, c.result) << std::hex << c.value;
        EXPECT_EQ(b, c.after) << std::hex << c.value;
    }
}
