// Two node-configuration sets side by side: value texts, the rows of the display locations, the
// captions and the marking of differences on the picture.
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screens/CSRC_MemBlkDisplays.h"
#include "storage/CSRC_MemBlock.h"
#include "support/LinkFixture.h"

#include <QColor>
#include <QImage>

#include <array>
#include <vector>

namespace {

// Draws two sets of five configuration values side by side and checks the outcome three ways: the
// number of differences returned, the texts on the value buttons, and pixels read back from the
// picture. The fixture swaps small test registers into the global tables and builds both sets; a
// test then fills the sets, calls Draw and inspects the buttons. The register tables, their
// attributes and the display-location set are globals, so the fixture saves them before each test
// and puts them back afterwards.
constexpr int K_VALUES = 5;
const char* const K_NAMES[K_VALUES] = {"LockTime", "Grip_ContactThresh", "TactraMode", "ReverseHandPolarity",
                                       "Word_Binary"};

class MemBlkDisplay : public LinkFixture {
protected:
    // The globals are saved before the first write to them, because TearDown copies them back
    // whole. Registers 301 and 302 share attribute row 31, so the byte and the word differ only in
    // their node-configuration entries. Values 0 and 2 are both register 300, and the flag
    // register 303 is given no attribute row here.
    void SetUp() override {
        LinkFixture::SetUp();
        InitScreenToolkitGlobals();
        GLBL_DrawOrigin = {80, 60};
        ImgClearDevice();
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        savedRegs = std::to_array(GLBL_NodeCfgRegs);
        savedCount = GLBL_NodeCfgCount;
        savedAttrs = std::to_array(GLBL_RegAttrs);
        std::copy(std::begin(GLBL_RegAttrIdx), std::end(GLBL_RegAttrIdx), savedAttrIdx.begin());
        savedSet = StoreRecallBtnNamesAndTags;
        // 300: a byte 0..255 shown 0..100; 301 and 302: a byte and a word shown in binary; 303: a flag.
        GLBL_RegAttrs[30] = {-400, 0, 255, 0, 100, 100, 0, 100, 0};
        GLBL_RegAttrs[31] = {-400, 0, 255, 0, 255, 255, 0, 255, KDM_BIN1};
        GLBL_RegAttrIdx[300] = 30;
        GLBL_RegAttrIdx[301] = 31;
        GLBL_RegAttrIdx[302] = 31;
        GLBL_NodeCfgCount = K_VALUES;
        GLBL_NodeCfgRegs[0] = {300, 7, 0, KDM_STD, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[1] = {301, 7, 0, KDM_STD, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[2] = {300, 7, 0, KDM_STD, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[3] = {303, 2, 2, KDM_OFF_ON_1, K_NODE_CFG_DATA_BIT};
        GLBL_NodeCfgRegs[4] = {302, 15, 0, KDM_STD, K_NODE_CFG_DATA_WORD};
        ConstructMemBlock(&left, K_VALUES, K_NAMES, "LEFT_TEST_SET");
        ConstructMemBlock(&right, K_VALUES, K_NAMES, "RIGHT_TEST_SET");
    }
    void TearDown() override {
        std::copy(savedRegs.begin(), savedRegs.end(), GLBL_NodeCfgRegs);
        GLBL_NodeCfgCount = savedCount;
        std::copy(savedAttrs.begin(), savedAttrs.end(), GLBL_RegAttrs);
        std::copy(savedAttrIdx.begin(), savedAttrIdx.end(), GLBL_RegAttrIdx);
        // UseLocations points this global at a member of the fixture, which is gone once the test
        // ends, so the old pointer has to return here.
        StoreRecallBtnNamesAndTags = savedSet;
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        LinkFixture::TearDown();
    }
    void Fill(MEMBLK* set, std::array<int, K_VALUES> values) {
        for (int i = 0; i < K_VALUES; ++i)
            set->mem[i] = values[size_t(i)];
    }
    // The default for rows is not K_ROWS_FROM_DSPLOCS, so a test that wants its rows taken from
    // the display locations must pass that value itself. The result is the number of values that
    // differ.
    int Draw(int rows = K_ROWS_FROM_DSPLOCS + 1, int flags = 0) {
        return DispCompCfgBlkSettings(275, 0, left, right, 0, "PREVIOUS", "ADJUSTED", K_MEMBLK_DRAW, rows,
                                      flags);
    }
    // Button places count from the drawing origin, pixels from the corner of the picture, so the
    // origin is added. With the origin at (80, 60), a button at (275, 15) is sampled at pixel
    // (358, 78), three pixels inside its corner.
    static QColor Inside(const BUTTON* b) {
        return QColor(
            MainPicture().pixel(b->TLXploc + 3 + GLBL_DrawOrigin.x, b->TLYploc + 3 + GLBL_DrawOrigin.y));
    }
    static QColor Colour(int logical) { return QColorFromTColor(ImgPaletteColor(LogicalColor(logical))); }
    // A display-location set in which every location number puts value i in row locations[i].
    void UseLocations(std::vector<unsigned char> locations) {
        // Values beyond the given list get K_DSPLOC_NONE, so a short list is enough to describe
        // the five test values.
        locations.resize(K_NODE_CFG_MAX, K_DSPLOC_NONE);
        arrays.assign(K_DSPLOC_COUNT, locations);
        pointers.clear();
        // The pointers lead into the inner vectors, so they are collected only once arrays has its
        // final contents. Changing arrays afterwards would leave locationSet with dangling
        // pointers.
        for (auto& a : arrays)
            pointers.push_back(a.data());
        locationSet = CFGBTNS_SET{};
        locationSet.NmbrOfDspLocArys = K_DSPLOC_COUNT;
        locationSet.DispLocArrays = pointers.data();
        StoreRecallBtnNamesAndTags = &locationSet;
    }

    MEMBLK* left = nullptr;
    MEMBLK* right = nullptr;
    std::array<NODE_CFG_REG, K_NODE_CFG_MAX> savedRegs{};
    int savedCount = 0;
    std::array<REG_ATTR, K_REG_ATTR_COUNT> savedAttrs{};
    std::array<unsigned char, K_NODE_ADDR_COUNT> savedAttrIdx{};
    CFGBTNS_SET* savedSet = nullptr;
    CFGBTNS_SET locationSet{};
    std::vector<std::vector<unsigned char>> arrays;
    std::vector<unsigned char*> pointers;
};

TEST_F(MemBlkDisplay, UnsetValuesShowDashesAndCountOnlyWhenOneSideIsSet) {
    // Only value 1 varies; the other four are equal on both sides, so the count can be no more
    // than 1. Its register is shown in binary, which turns 5 into 00000101, while an unset value
    // becomes nine dashes. Two unset sides count as equal.
    const struct {
        const char* label;
        int leftValue, rightValue;
        const char* leftText;
        int differences;
    } cases[] = {
        {"both unset", K_NO_VALUE, K_NO_VALUE, "---------", 0},
        {"left unset", K_NO_VALUE, 5, "---------", 1},
        {"right unset", 5, K_NO_VALUE, "00000101", 1},
        {"equal", 5, 5, "00000101", 0},
        {"different", 5, 6, "00000101", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fill(left, {10, c.leftValue, 10, 0, 0});
        Fill(right, {10, c.rightValue, 10, 0, 0});
        EXPECT_EQ(Draw(), c.differences);
        EXPECT_STREQ(ButtonText(MemBlkLeftButtons()[1]), c.leftText);
        // Logical colour 0 marks a differing value on both columns, and colour 3 is the plain
        // background.
        const QColor expected = c.differences ? Colour(0) : Colour(3);
        EXPECT_EQ(Inside(MemBlkLeftButtons()[1]), expected);
        EXPECT_EQ(Inside(MemBlkRightButtons()[1]), expected);
        EXPECT_EQ(Inside(MemBlkLeftButtons()[0]), Colour(3)) << "an equal value keeps the background";
    }
}

TEST_F(MemBlkDisplay, ValueTextsFollowTheKindAndTheDisplayFormatOfTheRegister) {
    // The word 0x0102 shows as sixteen binary digits, 00000001 for the high byte and then 00000010
    // for the low one.
    Fill(left, {255, 5, 0, 4, 0x0102});
    Fill(right, {255, 5, 0, 0, 0x0102});
    EXPECT_EQ(Draw(), 1) << "only the flag differs";
    EXPECT_STREQ(ButtonText(MemBlkLeftButtons()[1]), "00000101");
    EXPECT_STREQ(ButtonText(MemBlkLeftButtons()[4]), "0000000100000010");
    EXPECT_STREQ(ButtonText(MemBlkLeftButtons()[3]), "ON");
    EXPECT_STREQ(ButtonText(MemBlkRightButtons()[3]), "OFF");
    EXPECT_STREQ(ButtonText(MemBlkLeftButtons()[0]), MemBlkValueText(0, 255));
    EXPECT_STRNE(ButtonText(MemBlkLeftButtons()[0]), MemBlkValueText(0, 0));
    // Values that show the same after scaling are the same to the user.
    Fill(left, {254, 5, 0, 4, 0x0102});
    // The flags 4 and 7 both show as ON and so do not count. Scaled to 0..100, 254 comes to about
    // 99.6, which may or may not read like 255 depending on rounding, so the expected count is
    // worked out from the two texts. The std::string makes this a comparison of text, not of
    // pointers.
    Fill(right, {255, 5, 0, 7, 0x0102});
    EXPECT_EQ(Draw(), std::string(MemBlkValueText(0, 254)) == MemBlkValueText(0, 255) ? 0 : 1);
}

TEST_F(MemBlkDisplay, ALocationByteOf130GivesNoButtonNoCaptionAndNoComparison) {
    // Value 2 is hidden, so values 3 and 4 move up to rows 2 and 3.
    UseLocations({0, 1, K_DSPLOC_NONE, 2, 3});
    Fill(left, {10, 5, 100, 0, 0});
    Fill(right, {10, 5, 200, 0, 0});
    EXPECT_EQ(DispCompCfgBlkSettings(275, 0, left, right, 0, "PREVIOUS", "ADJUSTED", K_MEMBLK_DRAW,
                                     K_ROWS_FROM_DSPLOCS, 0),
              0)
        << "the hidden values differ but are not compared";
    // The location byte 130 held in a signed byte is 130 - 256 = -126, which is how a hidden value
    // can be told from its button's tag.
    EXPECT_EQ(MemBlkLeftButtons()[2]->Tag, -126);
    EXPECT_EQ(MemBlkRightButtons()[2]->Tag, -126);
    EXPECT_EQ(MemBlkLeftButtons()[3]->Tag, 2);
    // Rows begin at 15 and are 22 apart, so row 2 lies at 59.
    EXPECT_EQ(MemBlkLeftButtons()[3]->TLYploc, 15 + 2 * 22);
    EXPECT_EQ(Inside(MemBlkLeftButtons()[3]), Colour(3));
    // The row of the hidden value is taken by the next value: its caption is drawn, the hidden one's is not.
    right->mem[3] = 1;
    // The flag is now 0 on the left and 1 on the right, which counts once. The hidden 100 and 200
    // still differ and still add nothing.
    EXPECT_EQ(Draw(K_ROWS_FROM_DSPLOCS), 1);
    EXPECT_EQ(Inside(MemBlkLeftButtons()[3]), Colour(0));
}

TEST_F(MemBlkDisplay, CaptionsAreFoundWithoutCaseAndTheColumnFitsTheCaptionsDrawn) {
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"LockTime", "Lock Time"},
        {"Grip_ContactThresh", "Grip Contact Threshold"},
        {"GRIP_CONTACTTHRESH", "Grip Contact Threshold"},
        {"grip_eventforcethresh1", "Grip Event Thresh 1"},
        {"TactraMode", "Tactra Active"},
        {"Word_Binary", "Word_Binary"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MemBlkItemCaption(c.name), c.caption) << c.name;

    // The widest caption drawn is "Grip Contact Threshold", longer than any name.
    BUTTON* probe = nullptr;
    // The probe measures text widths with the same fitting routine, giving the test a width to
    // compare with instead of a fixed number that would depend on the font.
    ConstructButton(&probe, "CaptionProbe");
    probe->btext_size = 1;
    probe->btext_font = 0;
    probe->FrameWidth = 1;
    probe->Shape = 1;
    probe->CornerRadius = 5;
    ReplaceButtonTextSlot(&probe->btext, "Grip Contact Threshold");
    FitButtonToText(probe);
    const int needed = probe->LRwide;
    ReplaceButtonTextSlot(&probe->btext, "Grip_ContactThresh");
    FitButtonToText(probe);
    // Without this precondition the checks below would pass even if the column were measured from
    // the raw names.
    ASSERT_GT(needed, probe->LRwide);
    SetButtonTagsToIndex(MemBlkLeftButtons());
    EXPECT_GE(DispMemBlkNames(left, 0, 0, 12, K_MEASURE_ONLY), needed);
    Fill(left, {1, 1, 1, 1, 1});
    Fill(right, {1, 1, 1, 1, 1});
    Draw();
    // The right column begins behind the caption column, which the widest caption decides.
    EXPECT_GE(MemBlkRightButtons()[0]->TLXploc, 275 + needed + 100);
}

TEST_F(MemBlkDisplay, DrawFlagsThreeDrawOnlyTheLeftColumn) {
    Fill(left, {10, 5, 10, 0, 0});
    Fill(right, {10, 6, 10, 0, 0});
    ImgClearDevice();
    // The colour of the cleared picture is taken before drawing, so that an untouched right column
    // can be recognised by it.
    const QColor cleared = QColor(MainPicture().pixel(0, 0));
    // The difference is still counted and still marked on the left, although the right column is
    // not drawn.
    EXPECT_EQ(Draw(K_ROWS_FROM_DSPLOCS + 1, K_DRAW_NO_RIGHT | K_DRAW_NO_CAPTIONS), 1);
    EXPECT_EQ(Inside(MemBlkLeftButtons()[1]), Colour(0));
    EXPECT_EQ(Inside(MemBlkRightButtons()[1]), cleared);
    EXPECT_EQ(Inside(MemBlkRightButtons()[0]), cleared);
    // On the elbow's screens the columns take its background.
    GLBL_ActiveController = K_ELBOW_CONTROLLER;
    EXPECT_EQ(Draw(), 1);
    EXPECT_EQ(Inside(MemBlkLeftButtons()[0]), Colour(6));
}

TEST_F(MemBlkDisplay, NullSetsFailAndNullArraysAreFatal) {
    EXPECT_EQ(DispCompCfgBlkSettings(0, 0, nullptr, right, 0, nullptr, nullptr, K_MEMBLK_DRAW, 0, 0), -2);
    EXPECT_EQ(DispCompCfgBlkSettings(0, 0, left, nullptr, 0, nullptr, nullptr, K_MEMBLK_DRAW, 0, 0), -2);
    EXPECT_EQ(SetButtonTagsToIndex(nullptr), -2);
    EXPECT_EQ(SetButtonTagsFromDspLocs(nullptr), -2);
    EXPECT_FALSE(boxes.boxes.empty());
    // The fatal calls above may leave the exit request set, so it is cleared before the next test
    // runs.
    GLBL_ExitRequested = 0;
}

} // namespace
