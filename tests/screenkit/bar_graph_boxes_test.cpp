/*
 * Checks the bar graph boxes by drawing them into the picture and counting pixels of the bar,
 * frame and tick colours, and by writing and reading their stored settings. Most drawing cases
 * take the box from slot 4, change its fields, call DrawBarGraphBox to work out the graph area and
 * scale, and then draw values and sample columns or rows. That order matters, because the build
 * derives PixPerInput and the area's corners and makes the box forget the last value drawn. Boxes,
 * register records and the stop flag are program globals, so what one step leaves in them is seen
 * by the next.
 */
#include "screenkit/ScreenTestSupport.h"

#include "link/CSRC_RegModel.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_ScreenProtocol.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

namespace {

class BarGraphBoxes : public ScreenkitTest {
protected:
    // Reads the box's settings from the objects file into the shared slot 4 and returns that same
    // object, not a copy. As the tests use it, the box has a scale of 0 to 100 over 250 rows. A
    // change to its fields needs a DrawBarGraphBox call before its effect on the layout can be
    // measured.
    BAR_GRAPH_BOX* Loaded() {
        EXPECT_EQ(LoadScreenBarGraph(4, "BGB_TEST_VERTICAL"), 1);
        return GLBL_BGBS[4];
    }
    // Rows of the graph area's first column in the colour, from the top of the area.
    static int RowsIn(const BAR_GRAPH_BOX* b, int column, const QColor& colour) {
        // Counts matching rows wherever they lie in the given column, so the result tells how much
        // of the bar is filled but not where the filled part begins.
        int n = 0;
        for (int y = b->TLYgs; y < b->TLYgs + b->TBhigh; ++y)
            n += At(column, y) == colour ? 1 : 0;
        return n;
    }
};

TEST_F(BarGraphBoxes, WrittenBoxHoldsTheTwentyStoredKeysAndReadsBack) {
    BAR_GRAPH_BOX* b = nullptr;
    ASSERT_EQ(ConstructBarGraphBox(&b, "BGB_W"), 1);
    b->TLXploc = 12;
    b->ZeroScale = -50;
    b->id->Mode = 'W';
    TEXT_FILE_PACK pack;
    pack.FileName = "w.stg";
    ASSERT_EQ(RememberObjSettings(b, &pack), 1);
    const std::string bytes = Slurp(Path("w.stg"));
    const std::string head =
        "\r\nBGB_W~BAR_GRAPH_BOX\r\nTLXploc=00012;;;\r\nTLYploc=00000;;;\r\nTBhigh=00250;;;\r\n"
        "LRwide=00020;;;\r\nFrameWidth=00003;;;\r\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // A value takes eight characters, padded with semicolons. The minus sign stands in front of
    // the five digits, so -50 leaves room for two semicolons where 12 leaves three.
    EXPECT_NE(bytes.find("ZeroScale=-00050;;\r\n"), std::string::npos);
    // The orientation is a character stored as its number: 'V' is 86.
    EXPECT_NE(bytes.find("Orient=00086;;;\r\n"), std::string::npos);
    // PixPerInput and TLXgs are worked out when the box is drawn, so they must stay out of the
    // file.
    EXPECT_EQ(bytes.find("PixPerInput"), std::string::npos);
    EXPECT_EQ(bytes.find("TLXgs"), std::string::npos);
    // Stepping by 2 moves past the line end just found. The leading blank line and the header give
    // two line ends and the twenty keys one each, 22 in all.
    size_t lines = 0;
    for (size_t p = 0; (p = bytes.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    EXPECT_EQ(lines, 2u + 20u);

    BAR_GRAPH_BOX* c = nullptr;
    ConstructBarGraphBox(&c, "");
    ASSERT_EQ(RecallBarGraphBox(c, "BGB_W", "w.stg"), 1);
    EXPECT_EQ(c->TLXploc, 12);
    EXPECT_EQ(c->ZeroScale, -50);
}

TEST_F(BarGraphBoxes, ValuesMustHaveExactlyFiveDigits) {
    // The sign is not counted as a digit: "-0042" has five characters but four digits and is
    // refused, while "-00042" is read as -42. "4.500" fails because the point is not a digit.
    const std::vector<std::pair<std::string, int>> cases = {
        {"00042", 1}, {"0042", -2}, {"-00042", 1}, {"-0042", -2}, {"4.500", -2}};
    for (const auto& [value, rc] : cases) {
        Spill(Path("v.stg"), "\r\nV~BAR_GRAPH_BOX\r\nFullScale=" + value + ";;;\r\n");
        BAR_GRAPH_BOX* b = nullptr;
        ConstructBarGraphBox(&b, "");
        EXPECT_EQ(RecallBarGraphBox(b, "V", "v.stg"), rc) << value;
        if (rc == 1) {
            EXPECT_EQ(b->FullScale, value[0] == '-' ? -42 : 42);
        }
    }
}

TEST_F(BarGraphBoxes, VerticalBarFillsInProportionToTheScale) {
    BAR_GRAPH_BOX* b = Loaded();
    DrawBarGraphBox(b);
    // 250 rows over a span of 100 give 2.5 rows for each unit.
    EXPECT_DOUBLE_EQ(b->PixPerInput, 2.5);
    // In a vertical box BRYgs is one past the last bar row: 250 rows starting at 53 end at 302,
    // and BRYgs is 303.
    EXPECT_EQ(b->BRYgs, 50 + 3 + 250);
    const int column = b->TLXgs;
    const QColor signal = Palette(10);
    struct Case {
        double value;
        int rows;
    };
    // Values outside the scale are held at its ends, so 150 fills 250 rows and -10 none. Halves
    // round up: 0.2 gives 0.5 and so 1 row, 62.2 gives 155.5 and so 156. The box is not rebuilt
    // between cases, so the bar must also shrink correctly from the value before.
    const std::vector<Case> cases = {{40, 100}, {150, 250}, {-10, 0},   {100, 250},
                                     {0.2, 1},  {0, 0},     {62.2, 156}};
    for (const Case& c : cases) {
        DrawBgbSingleBar(b, c.value);
        EXPECT_EQ(RowsIn(b, column, signal), c.rows) << c.value;
        EXPECT_EQ(RowsIn(b, b->BRXgs, signal), c.rows) << c.value;
    }
    // The frame and the area's edges are untouched.
    EXPECT_EQ(At(20, 50), Palette(15));
}

TEST_F(BarGraphBoxes, EqualValueDrawsOnceAndTheFirstValueAfterABuildAlwaysDraws) {
    BAR_GRAPH_BOX* b = Loaded();
    DrawBarGraphBox(b);
    DrawBgbSingleBar(b, 40);
    // Paints over the bar behind the box's back. If the second 40 were drawn again the signal
    // colour would return, so zero rows prove that an equal value is skipped.
    ImgSetFillColor(0, 0);
    ImgFillBar(b->TLXgs, b->TLYgs, b->BRXgs, b->BRYgs - 1);
    DrawBgbSingleBar(b, 40);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), 0);
    // A rebuild drops the remembered value, so the new colour is used from the next draw on: 4
    // times 2.5 gives 10 rows.
    DrawBarGraphBox(b);
    b->SigColor = 12;
    DrawBgbSingleBar(b, 0);
    DrawBgbSingleBar(b, 4);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(12)), 10);
}

TEST_F(BarGraphBoxes, HorizontalBarFillsColumnsFromTheLeft) {
    BAR_GRAPH_BOX* b = Loaded();
    b->Orient = K_BGB_ORIENT_HORIZONTAL;
    // The scale now runs along the width, so 250 columns keep 2.5 pixels per unit and 40 fills 100
    // columns.
    b->LRwide = 250;
    b->TBhigh = 20;
    DrawBarGraphBox(b);
    DrawBgbSingleBar(b, 40);
    int columns = 0;
    // The 260 columns reach past the box, which is 250 wide plus two frames of 3, so signal colour
    // spilling over the right frame would be counted too.
    for (int x = b->TLXploc; x < b->TLXploc + 260; ++x)
        columns += At(x, b->TLYgs) == Palette(10) ? 1 : 0;
    EXPECT_EQ(columns, 100);
    EXPECT_EQ(At(b->TLXgs + 1, b->BRYgs), Palette(10));
}

TEST_F(BarGraphBoxes, EqualFullAndZeroScalesLeaveTheBarEmpty) {
    BAR_GRAPH_BOX* b = Loaded();
    // A span of zero would mean dividing by zero. The build sets PixPerInput to 0 instead, and any
    // value then gives an empty bar.
    b->FullScale = b->ZeroScale = 30;
    DrawBarGraphBox(b);
    EXPECT_EQ(b->PixPerInput, 0.0);
    DrawBgbSingleBar(b, 80);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), 0);
}

TEST_F(BarGraphBoxes, TickLabelsAreFormattedWithTheDecimalsTheyNeed) {
    struct Case {
        double value;
        int left, right;
        const char* text;
    };
    // The second number is the least count of digits before the point and the third the least
    // count after it: 7 with 2 gives "07", and 10 with 1 decimal gives "10.0". Further decimals
    // appear when the value has them, rounded to six places for a third.
    const std::vector<Case> cases = {
        {100, 1, 0, "100"},
        {2.5, 1, 0, "2.5"},
        {0.5, 1, 0, "0.5"},
        {0.05, 1, 0, "0"},
        {0, 1, 0, "0"},
        {7, 2, 0, "07"},
        {-2.5, 1, 0, "-2.5"},
        {10, 1, 1, "10.0"},
        {0.5, 1, 1, "0.5"},
        {12.25, 1, 0, "12.25"},
        {1.0 / 3.0, 1, 0, "0.333333"},
        {2.0 / 3.0, 1, 0, "0.666667"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBgbTickLabel(c.value, c.left, c.right), c.text) << c.value;
}

TEST_F(BarGraphBoxes, TicksLieEveryTwentyFiveRowsFromTheBottom) {
    BAR_GRAPH_BOX* b = Loaded();
    DrawBarGraphBox(b);
    // One column right of the frame's edge, where the tick lines pass but the labels, which begin
    // further right, do not. Label pixels share the colour and would otherwise be counted as
    // ticks.
    const int tickX = b->TLXploc + b->LRwide + 2 * b->FrameWidth + 1;
    std::vector<int> rows;
    for (int y = b->TLYploc; y <= b->TLYploc + b->TBhigh + 2 * b->FrameWidth; ++y)
        if (At(tickX, y) == Palette(15)) rows.push_back(y);
    // Ten spans need eleven ticks, and 250 rows over ten spans put them 25 apart.
    ASSERT_EQ(rows.size(), 11u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], b->TLYploc + 3 + int(i) * 25);
}

TEST_F(BarGraphBoxes, DualBarsSplitTheAreaAndATooNarrowBoxIsFatal) {
    BAR_GRAPH_BOX* b = Loaded();
    // Two columns is the narrowest box that can hold both channels, one column each. At a width of
    // 1 the call returns -2, reports the error and asks the program to stop.
    b->LRwide = 2;
    DrawBarGraphBox(b);
    EXPECT_EQ(DrawBgbDualBars(b, 40, 80), 1);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), 100);
    EXPECT_EQ(RowsIn(b, b->TLXgs + 1, Palette(12)), 200);

    b->LRwide = 1;
    DrawBarGraphBox(b);
    EXPECT_EQ(DrawBgbDualBars(b, 40, 80), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Dual channel bar graph is too narrow!\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(BarGraphBoxes, FrameIsRedrawnOnlyWhenItsStateChanges) {
    BAR_GRAPH_BOX* b = Loaded();
    DrawBarGraphBox(b);
    // A colour of -1 keeps the stored one. The result is 1 when the frame was redrawn and 0 when
    // it already showed the wanted state.
    EXPECT_EQ(SetBgbFrameColors(b, -1, -1, 0), 0);
    EXPECT_EQ(SetBgbFrameColors(b, -1, -1, 1), 1);
    EXPECT_EQ(At(20, 50), Palette(14));
    // The colour not on show is held with 1000 added, which records the state drawn: 15 becomes
    // 1015 while the high colour shows, and 14 becomes 1014 once the normal one is back.
    EXPECT_EQ(b->FrameNormColor, 1015);
    EXPECT_EQ(SetBgbFrameColors(b, 15, 14, 1), 0);
    EXPECT_EQ(DrawBgbFrame(b, 0), 1);
    EXPECT_EQ(At(20, 50), Palette(15));
    EXPECT_EQ(b->FrameHighColor, 1014);
}

TEST_F(BarGraphBoxes, StartUpBuildsEightUnnamedBoxesWithTheDefaults) {
    for (int i = 0; i < K_GLBL_BGBS_COUNT; ++i) {
        BAR_GRAPH_BOX* b = GLBL_BGBS[i];
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(std::string(b->id->SIDstr).rfind("BGB_NoName_", 0), 0u) << b->id->SIDstr;
        // The mask has twenty bits set, as many as the keys a written box holds.
        EXPECT_EQ(b->id->KeyMask, 0x183fff0fu);
        // Height and width are the defaults, whatever the constructor passed.
        EXPECT_EQ(b->TBhigh, 250);
        EXPECT_EQ(b->LRwide, 20);
        EXPECT_EQ(b->FrameWidth, 3);
        EXPECT_EQ(b->Orient, 'V');
        EXPECT_EQ(b->TickSpansCount, 10);
    }
    EXPECT_STRNE(GLBL_BGBS[0]->id->SIDstr, GLBL_BGBS[1]->id->SIDstr);
    // A second start-up must keep the existing boxes, since pointers already taken from the table
    // would otherwise no longer match it.
    BAR_GRAPH_BOX* first = GLBL_BGBS[0];
    InitScreenToolkitGlobals();
    EXPECT_EQ(GLBL_BGBS[0], first);

    EXPECT_EQ(ConstructBarGraphBox(nullptr, "X"), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes.back().text.find("ConstructBarGraphBox"), std::string::npos);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(BarGraphBoxes, HorizontalTicksLieEveryTwentyFiveColumnsUnderTheBox) {
    BAR_GRAPH_BOX* b = Loaded();
    b->Orient = K_BGB_ORIENT_HORIZONTAL;
    b->LRwide = 250;
    b->TBhigh = 20;
    DrawBarGraphBox(b);
    const int tickY = b->TLYploc + b->TBhigh + 2 * b->FrameWidth + 1;
    std::vector<int> columns;
    for (int x = b->TLXploc - 5; x <= b->TLXploc + b->LRwide + 10; ++x)
        if (At(x, tickY) == Palette(15)) columns.push_back(x);
    ASSERT_EQ(columns.size(), 11u);
    // The first tick stands on the area's first column, TLXploc + 2, one less than the frame
    // width. The last is 250 columns further on.
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i], b->TLXploc + 3 - 1 + int(i) * 25);
    EXPECT_EQ(b->TLXgs, b->TLXploc + 2);
    EXPECT_EQ(b->BRYgs, b->TLYploc + 3 + 20 - 1);
}

// The picture of one tick row of a vertical box: from the frame's right edge, as high as the label.
QImage TickRowPicture(const BAR_GRAPH_BOX* b, int row, const char* label) {
    const int x0 = b->TLXploc + b->LRwide + 2 * b->FrameWidth;
    // The height depends on the selected font, so the label font has to be set before measuring.
    ImgSetFont(0, 10);
    const int lh = ImgTextHeight(label);
    return MainPicture().copy(QRect(x0 + GLBL_DrawOrigin.x, row - lh / 2 + GLBL_DrawOrigin.y, 60, lh));
}

TEST_F(BarGraphBoxes, TickLabelsStandBesideTheirRowsDividedByTheLabelDivisor) {
    struct Case {
        int divisor;
        const char* top;
        const char* bottom;
    };
    // A divisor of 10 turns the top label 100 into 10. A divisor of 0 must act like 1 and not
    // divide.
    const std::vector<Case> cases = {{1, "100", "0"}, {10, "10", "0"}, {0, "100", "0"}};
    for (const Case& c : cases) {
        BAR_GRAPH_BOX* b = Loaded();
        b->TickLblDivisor = c.divisor;
        ImgClearDevice();
        DrawBarGraphBox(b);
        const int x0 = b->TLXploc + b->LRwide + 2 * b->FrameWidth;
        const int topRow = b->TLYploc + b->FrameWidth, bottomRow = topRow + b->TBhigh;
        // These are copies of the picture, so they outlast the clearing before the rows are drawn
        // by hand.
        const QImage drawnTop = TickRowPicture(b, topRow, c.top);
        const QImage drawnBottom = TickRowPicture(b, bottomRow, c.bottom);

        // The same rows drawn by hand: the line, then the label at the tick's end less 2 plus half an
        // average character width, centred on the row.
        ImgClearDevice();
        for (const auto& [row, label] : {std::pair{topRow, c.top}, std::pair{bottomRow, c.bottom}}) {
            ImgSetColor(15);
            ImgLine(x0, row, x0 + 5, row);
            ImgSetFont(0, 10);
            ImgSetTextColors(15, GLBL_PaletteMap[0]);
            const int lw = ImgTextWidth(label), lh = ImgTextHeight(label);
            ImgOutTextXY(x0 + 5 - 2 + lw / (2 * int(std::string(label).size())), row - lh / 2, label);
        }
        EXPECT_TRUE(TickRowPicture(b, topRow, c.top) == drawnTop) << c.divisor;
        EXPECT_TRUE(TickRowPicture(b, bottomRow, c.bottom) == drawnBottom) << c.divisor;
    }
}

TEST_F(BarGraphBoxes, ValueWrappersScaleThroughTheRegisterRecords) {
    // Register A: raw 0..200 and user 0..50 both shown as 0..100; register B: raw 0..100, user 0..25.
    const int regA = 700, regB = 701;
    // The last two register records are borrowed, and the old contents are kept here because the
    // fixture does not restore them.
    const auto savedIdx = std::pair{GLBL_RegAttrIdx[regA], GLBL_RegAttrIdx[regB]};
    const REG_ATTR savedA = GLBL_RegAttrs[K_REG_ATTR_COUNT - 1], savedB = GLBL_RegAttrs[K_REG_ATTR_COUNT - 2];
    GLBL_RegAttrIdx[regA] = K_REG_ATTR_COUNT - 1;
    GLBL_RegAttrIdx[regB] = K_REG_ATTR_COUNT - 2;
    GLBL_RegAttrs[K_REG_ATTR_COUNT - 1] = {-400, 0, 200, 0, 100, 50, 0, 50, 0};
    GLBL_RegAttrs[K_REG_ATTR_COUNT - 2] = {-400, 0, 100, 0, 100, 25, 0, 25, 0};
    // With the value 20: A raw 10 (25 rows), A user 40 (100 rows), B raw 20 (50 rows), B user 80 (200 rows).
    struct Case {
        const char* name;
        int (*dual)(BAR_GRAPH_BOX*, int, int, int, int);
        int rowsA, rowsB;
    };
    // The first letter picks the scale for register A and the second for register B: M is the raw
    // range, S the user range. "MS" thus gives 25 rows for A and 200 for B.
    const std::vector<Case> cases = {{"MS", ShowBgbDualRegValues_MS, 25, 200},
                                     {"SM", ShowBgbDualRegValues_SM, 100, 50},
                                     {"MM", ShowBgbDualRegValues_MM, 25, 50},
                                     {"SS", ShowBgbDualRegValues_SS, 100, 200}};
    BAR_GRAPH_BOX* b = Loaded();
    for (const Case& c : cases) {
        DrawBarGraphBox(b);
        EXPECT_EQ(c.dual(b, 20, regA, 20, regB), 1) << c.name;
        EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), c.rowsA) << c.name;
        // The 20 columns are split evenly, so offsets 9 and 10 are the two sides of the border
        // between the channels.
        EXPECT_EQ(RowsIn(b, b->TLXgs + 9, Palette(10)), c.rowsA) << c.name;
        EXPECT_EQ(RowsIn(b, b->TLXgs + 10, Palette(12)), c.rowsB) << c.name;
        EXPECT_EQ(RowsIn(b, b->BRXgs, Palette(12)), c.rowsB) << c.name;
    }
    DrawBarGraphBox(b);
    ShowBgbDualValuesOneReg(b, 20, 40, regB);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), 50);
    EXPECT_EQ(RowsIn(b, b->BRXgs, Palette(12)), 100);
    DrawBarGraphBox(b);
    ShowBgbRegValue(b, 20, regA);
    EXPECT_EQ(RowsIn(b, b->BRXgs, Palette(10)), 100);
    ShowBgbRegValueOfMax(b, 20, regA);
    EXPECT_EQ(RowsIn(b, b->BRXgs, Palette(10)), 25);

    // The checks above are EXPECTs, which do not leave the test on failure, so these lines still
    // run and later tests find the records unchanged.
    GLBL_RegAttrs[K_REG_ATTR_COUNT - 1] = savedA;
    GLBL_RegAttrs[K_REG_ATTR_COUNT - 2] = savedB;
    GLBL_RegAttrIdx[regA] = savedIdx.first;
    GLBL_RegAttrIdx[regB] = savedIdx.second;
}

TEST_F(BarGraphBoxes, DualChannelsMoveSeparatelyAndAHorizontalBoxDrawsNone) {
    BAR_GRAPH_BOX* b = Loaded();
    DrawBarGraphBox(b);
    DrawBgbDualBars(b, 40, 80);
    // Only the left value changes, so its bar shrinks to 50 rows while the right one must keep its
    // 200.
    DrawBgbDualBars(b, 20, 80);
    EXPECT_EQ(RowsIn(b, b->TLXgs, Palette(10)), 50);
    EXPECT_EQ(RowsIn(b, b->BRXgs, Palette(12)), 200);
    DrawBgbDualBars(b, 20, 100);
    EXPECT_EQ(RowsIn(b, b->TLXgs + 9, Palette(10)), 50);
    EXPECT_EQ(RowsIn(b, b->TLXgs + 10, Palette(12)), 250);

    b->Orient = K_BGB_ORIENT_HORIZONTAL;
    DrawBarGraphBox(b);
    // A horizontal box refuses two channels with the same -2 as a too narrow one, but without
    // asking the program to stop.
    EXPECT_EQ(DrawBgbDualBars(b, 40, 80), -2);
    EXPECT_EQ(RowsIn(b, b->TLXgs + 1, Palette(10)), 0);
    EXPECT_EQ(GLBL_ExitRequested, 0);
}

} // namespace
