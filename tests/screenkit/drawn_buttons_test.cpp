/*
 * Exercises drawn buttons from their stored settings to their pixels: reading and writing settings
 * paragraphs, drawing, mouse hits, keyboard navigation and message buttons. The buttons are built
 * one at a time or read as a group from OBJECTS.STG into GLBL_BUTTONS, then drawn into the shared
 * main picture and checked by pixel or by field. Drawing also writes the text's position and size
 * and resets bval, so tests that look at these draw first. The mouse click, the exit request and
 * the sorted navigation lists are global state that one call leaves for the next.
 */
#include "screenkit/ScreenTestSupport.h"

#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_NumberUtils.h"
#include "screenkit/CSRC_DrawnButtons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class DrawnButtons : public ScreenkitTest {
protected:
    // Builds a button with default settings; an empty name makes ConstructButton number one
    // itself. It uses EXPECT because a gtest ASSERT cannot be used in a function that returns a
    // value, so a failed construction hands back whatever the slot then holds.
    BUTTON* NewButton(const char* name) {
        BUTTON* b = nullptr;
        EXPECT_EQ(ConstructButton(&b, name), 1);
        return b;
    }
    // Writes the button into its own paragraph of a fresh file and returns the file's bytes.
    std::string WriteButton(BUTTON* b, const std::string& file) {
        // RememberObjSettings takes its direction from the button itself: 'W' in id->Mode makes it
        // write. The paragraph is named after the button.
        b->id->Mode = 'W';
        TEXT_FILE_PACK pack;
        pack.FileName = file;
        EXPECT_EQ(RememberObjSettings(b, &pack), 1);
        return Slurp(Path(file));
    }
    static std::string Line(const std::string& key, const std::string& value, int width) {
        std::string s = key + "=" + value;
        // Pads the value with ';' up to the field width, so bval with "-00042" and width 8 becomes
        // "bval=-00042;;". The value must not be longer than the width: the unsigned subtraction
        // would wrap to a huge count.
        s.append(key.size() + 1 + size_t(width) - s.size(), ';');
        return s + "\r\n";
    }
};

TEST_F(DrawnButtons, WrittenButtonHasTheThirtyKeysInOrderWithFixedWidthFields) {
    BUTTON* b = NewButton("BTN_Write");
    ReplaceButtonTextSlot(&b->btext, "Back~Menu");
    b->TLXploc = 100;
    b->PressCode = 27;
    b->bval = -42;
    const std::string bytes = WriteButton(b, "w.stg");
    std::string expected = "\r\nBTN_Write~BUTTON\r\n";
    expected += Line("btext", "\"Back~Menu\"", 80);
    // The stored line count does not follow the text: it is 00001 although "Back~Menu" has two
    // lines.
    expected += Line("BT_LineCount", "00001", 8);
    expected += Line("btext2", "\"\"", 80);
    expected += Line("bval", "-00042", 8);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    EXPECT_NE(bytes.find(Line("TLXploc", "00100", 8)), std::string::npos);
    EXPECT_NE(bytes.find(Line("PressCode", "00027", 8)), std::string::npos);
    EXPECT_NE(bytes.find(Line("TLYploc", "00000", 8)), std::string::npos);
    const std::string last = Line("CanClick", "00000", 8);
    ASSERT_GE(bytes.size(), last.size());
    EXPECT_EQ(bytes.substr(bytes.size() - last.size()), last);

    // Read back into another button: every stored field arrives.
    BUTTON* c = NewButton("BTN_Read");
    // The button is called BTN_Read but looks up the paragraph BTN_Write, so the name to search
    // for comes from the argument and not from the button.
    ASSERT_EQ(RecallSingleButton(c, "BTN_Write", "w.stg"), 1);
    EXPECT_STREQ(ButtonText(c), "Back~Menu");
    EXPECT_EQ(c->TLXploc, 100);
    EXPECT_EQ(c->PressCode, 27);
    EXPECT_EQ(c->bval, -42);
    // A single recall gives the button the paragraph's name. RememberButtonsGroup behaves
    // differently and leaves the names of its buttons alone.
    EXPECT_STREQ(c->id->SIDstr, "BTN_Write");
}

TEST_F(DrawnButtons, IntegerValuesMustHaveExactlyFiveDigits) {
    struct Case {
        const char* value;
        int rc;
        int x;
    };
    // The sign does not count as a digit: "-00042" is accepted and "-0042" is not. The x in the
    // rows with -2 is never compared.
    const std::vector<Case> cases = {{"00042", 1, 42}, {"0042", -2, 0},   {"-00042", 1, -42},
                                     {"-0042", -2, 0}, {"000042", -2, 0}, {"0004x", -2, 0}};
    for (const Case& c : cases) {
        Spill(Path("ints.stg"), "\r\nP~BUTTON\r\nTLXploc=" + std::string(c.value) + ";;;\r\n");
        // A new button for each row, so that a value read by an earlier row cannot make a later
        // one pass.
        BUTTON* b = NewButton("");
        EXPECT_EQ(RecallSingleButton(b, "P", "ints.stg"), c.rc) << c.value;
        if (c.rc == 1) {
            EXPECT_EQ(b->TLXploc, c.x) << c.value;
        }
    }
}

TEST_F(DrawnButtons, TextValuesMustBeQuotedAndUnknownKeysFail) {
    // Paragraph A lacks the opening quote, B the closing one, and C holds a key that does not
    // exist. Each paragraph has just one defect, so the message identifies the check that failed.
    Spill(Path("t.stg"),
          "\r\nA~BUTTON\r\nbtext=Plain\"\r\n\r\nB~BUTTON\r\nbtext=\"Open\r\n\r\nC~BUTTON\r\nnokey=00001\r\n");
    BUTTON* b = NewButton("");
    EXPECT_EQ(RecallSingleButton(b, "A", "t.stg"), -2);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Internal Error #34875!\n");
    EXPECT_EQ(RecallSingleButton(b, "B", "t.stg"), -2);
    EXPECT_EQ(boxes.boxes.back().text, "Internal Error #96429!\n");
    // Unlike the two quoting errors, an unknown key fails without a message box, so the count must
    // stay as it was.
    const size_t shown = boxes.boxes.size();
    EXPECT_EQ(RecallSingleButton(b, "C", "t.stg"), -2);
    EXPECT_EQ(boxes.boxes.size(), shown);
}

TEST_F(DrawnButtons, WriterRefusesTextsThatWouldBreakTheParagraph) {
    // Each text would damage the stored form in its own way: a line break ends the entry early,
    // ';' is the padding character, and 79 characters plus two quotes make 81 in a field of 80.
    const std::vector<std::string> bad = {"Two\nLines", std::string(79, 'x'), "semi;colon"};
    for (const std::string& text : bad) {
        // The file already has a paragraph with the button's name, so a successful write would
        // have to replace it. Comparing the bytes shows that a refused write leaves the old
        // settings whole.
        Spill(Path("keep.stg"), "\r\nKEEP~BUTTON\r\nTLXploc=00001;;;\r\n");
        const std::string before = Slurp(Path("keep.stg"));
        BUTTON* b = NewButton("KEEP");
        ReplaceButtonTextSlot(&b->btext, text.c_str());
        b->id->Mode = 'W';
        TEXT_FILE_PACK pack;
        pack.FileName = "keep.stg";
        EXPECT_EQ(RememberObjSettings(b, &pack), -2) << text;
        EXPECT_EQ(Slurp(Path("keep.stg")), before) << text;
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, "200104211400: Error writing to settings storage file!\n\n");
    }
    // The longest text that fits is written and read back whole.
    BUTTON* b = NewButton("FITS");
    // 78 characters and two quotes fill the field of 80 exactly, so the entry has no ';' after it
    // and the reader must manage without padding.
    const std::string longest(78, 'y');
    ReplaceButtonTextSlot(&b->btext, longest.c_str());
    WriteButton(b, "fits.stg");
    BUTTON* c = NewButton("");
    ASSERT_EQ(RecallSingleButton(c, "FITS", "fits.stg"), 1);
    EXPECT_EQ(std::string(ButtonText(c)), longest);
}

TEST_F(DrawnButtons, MissingGroupParagraphIsFatalWithTheCounts) {
    BUTTON** group = nullptr;
    AllocButtonArray(&group, 8, "TEST_GROUP");
    EXPECT_STREQ(group[7]->id->SIDstr, "TEST_GROUP_007");
    // On success the group call returns the number of buttons it read and does not request an
    // exit.
    EXPECT_EQ(RememberButtonsGroup(group, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_STREQ(group[0]->id->SIDstr, "TEST_GROUP_000"); // the buttons keep their names
    EXPECT_EQ(group[5]->TLYploc, 220);

    // Asks for eight buttons where the file has six. The result is 0 and not the partial count;
    // the six that were found appear only in the message, and the program is asked to exit.
    EXPECT_EQ(RememberButtonsGroup(group, 8, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text,
              "RememberButtonsGroup: Cannot find settings paragraph OPBTN_Scrn_TestMenu! (Exp=8; Rec=6)\n");
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(DrawnButtons, ButtonIsDrawnWithFrameFillAndCentredLines) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    BUTTON* b = GLBL_BUTTONS[0];
    DrawButton(b);
    EXPECT_EQ(At(100, 100), Palette(15)); // innermost frame line
    // The frame of three lines grows outwards from the button's corner at (100, 100), so it
    // occupies 98 to 100 and (97, 97) is already outside.
    EXPECT_EQ(At(98, 98), Palette(15));   // outermost of three
    EXPECT_EQ(At(97, 97), Palette(0));
    EXPECT_EQ(At(103, 103), Palette(7)); // filled inside
    EXPECT_EQ(b->bval, K_NO_VALUE);
    const int lineHeight = b->btext_height;
    // The text is centred in the height of 20, starting one pixel above the button's top. With a
    // line height of 14, for example, that is 100 - 1 + 6 / 2 = 102.
    EXPECT_EQ(b->btext_Y, 100 - 1 + RoundedDivInt16(int16_t(20 - lineHeight), 2));

    // Two lines stack about the middle; "A~~B" shows only its first line.
    BUTTON* two = GLBL_BUTTONS[3];
    DrawButton(two);
    // Both lines are centred as one block. The difference turns negative when two lines are taller
    // than the button, which is why it is passed as a signed 16-bit value.
    EXPECT_EQ(two->btext_Y, 160 - 1 + RoundedDivInt16(int16_t(20 - 2 * two->btext_height), 2));
    // Null outputs are accepted when just the number of lines is wanted. An empty line ends the
    // text, so "A~~B" counts as one line.
    EXPECT_EQ(SplitButtonTextLines("A~~B", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(SplitButtonTextLines("One~Three~Fifteen", nullptr, nullptr, nullptr), 3);

    // Highlight draws the frame in the highlight colour.
    DrawButtonFrame(b, 1);
    EXPECT_EQ(At(100, 100), Palette(14));
    EXPECT_EQ(b->Highlight, 1);
}

TEST_F(DrawnButtons, AnUnsetBackgroundLeavesAPlainButtonUnfilledAndFillsARoundedOneWhite) {
    constexpr int K_CLEARED = -1; // the cleared picture shows through
    struct Case {
        int shape;
        int backColor;
        int inside; // palette index found in the middle of the button
    } cases[] = {
        {0, K_NO_VALUE, K_CLEARED},
        {0, 2, 2},
        {1, K_NO_VALUE, 15}, // a colour outside the palette draws white
        {1, 2, 2},
    };
    for (const Case& c : cases) {
        // All cases draw at the same place, so without a clear an unfilled button would show the
        // previous case's fill.
        ImgClearDevice();
        // With the button at 50 and the default frame width of 3, the frame starts at 48. Point 47
        // is therefore the nearest diagonal point outside it and has to keep this colour.
        const QColor cleared = At(47, 47);
        BUTTON* b = NewButton("Fill");
        b->TLXploc = 50;
        b->TLYploc = 50;
        // The frame colour differs from every expected inside colour, so a frame pixel cannot pass
        // for a filled one.
        b->FrameNormColor = 14;
        b->Shape = c.shape;
        b->BackColor = c.backColor;
        DrawButton(b);
        EXPECT_EQ(At(90, 60), c.inside == K_CLEARED ? cleared : Palette(c.inside))
            << "shape " << c.shape << ", background " << c.backColor;
        EXPECT_EQ(At(47, 47), cleared) << "outside the frame, shape " << c.shape;
    }
}

TEST_F(DrawnButtons, RoundedButtonIsFloodFilledInsideItsFrame) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 2, "OPBTN_Scrn_TestSettings", "OBJECTS.STG", 'R'), 2);
    BUTTON* b = GLBL_BUTTONS[1];
    ASSERT_EQ(b->Shape, 1);
    // A null text empties the button, so the point checked inside shows the fill and cannot land
    // on a letter.
    ReplaceButtonTextSlot(&b->btext, nullptr);
    DrawButton(b);
    EXPECT_EQ(At(340, 105), Palette(7));
    // If the arcs and straight edges did not meet, the flood fill would run out through the gap
    // and colour this point too.
    EXPECT_EQ(At(300, 101), Palette(0)); // outside the rounded corner
}

TEST_F(DrawnButtons, SetButtonTextReplacesLongerTextsAndTakesFortyCharacters) {
    BUTTON* b = NewButton("Text");
    ReplaceButtonTextSlot(&b->btext, "ab");
    const std::string longer(60, 'z');
    EXPECT_EQ(SetButtonText(b, longer.c_str()), 1);
    EXPECT_EQ(std::string(ButtonText(b)), std::string(40, 'z'));
    // The same 60 characters are cut to 40 before they are compared with the current text, so the
    // second call sees no change and returns 0.
    EXPECT_EQ(SetButtonText(b, longer.c_str()), 0);
    EXPECT_EQ(SetButtonText(b, nullptr), 1);
    EXPECT_STREQ(ButtonText(b), "");
}

TEST_F(DrawnButtons, FitButtonToTextAddsTwoAverageCharacterWidths) {
    BUTTON* b = NewButton("Fit");
    EXPECT_EQ(FitButtonToText(b), 24);
    ReplaceButtonTextSlot(&b->btext, "OK~Cancel");
    // ImgTextWidth measures in the current font, so the button's own font must be selected before
    // the expected width is taken.
    ImgSetFont(b->btext_font, b->btext_size);
    const int w = ImgTextWidth("Cancel");
    // "Cancel" is the wider line and has six characters, so w / 6 is its average character width
    // in whole pixels. A width of 48 would give 48 + 2 * 8 = 64; the result never goes below 20.
    EXPECT_EQ(FitButtonToText(b), std::max(20, w + 2 * (w / 6)));
    EXPECT_EQ(b->TBhigh, ImgTextHeight("Cancel") * 2 + 4);
}

TEST_F(DrawnButtons, TwoStateButtonRedrawsOnlyOnAChangeAndKeepsTheState) {
    BUTTON* b = NewButton("Flag");
    b->TLXploc = b->TLYploc = 10;
    // The arguments hold one set for off (8, 0, "OFF") and one for on (10, 0, "ON"), and the final
    // flag picks between them. The return value is 1 when the button changed and 0 when it was
    // already in that state.
    EXPECT_EQ(SetButtonTwoState(b, 8, 0, "OFF", 10, 0, "ON", 1), 1);
    EXPECT_EQ(b->BackColor, 10);
    EXPECT_STREQ(ButtonText(b), "ON");
    EXPECT_EQ(b->bval, 1);
    EXPECT_EQ(SetButtonTwoState(b, 8, 0, "OFF", 10, 0, "ON", 1), 0);
    // Flag 0 selects colour 8, and the button still has 10 from the call above, so the first call
    // is a change and the second is not.
    EXPECT_EQ(SetButtonBackColorByFlag(b, 8, 10, 0), 1);
    EXPECT_EQ(SetButtonBackColorByFlag(b, 8, 10, 0), 0);
}

TEST_F(DrawnButtons, RegisterValueOfARecordWithoutUserRangeIsShownUnscaled) {
    BUTTON* b = NewButton("Value");
    b->TLXploc = b->TLYploc = 10;
    ReplaceButtonTextSlot(&b->btext, "000");
    DrawButton(b);
    // The register table is shared by the whole program, so the record is saved here and put back
    // at the end. The checks in between use EXPECT, which does not leave the test before the
    // restore.
    const REG_ATTR saved = GLBL_RegAttrs[GLBL_RegAttrIdx[700]];
    GLBL_RegAttrs[GLBL_RegAttrIdx[700]] = {-401, 0, 0, 0, 0, 0, 0, 0, 0};
    ShowButtonRegValue(b, 42, 700, 0, 1);
    EXPECT_EQ(b->bval, 42);
    ImgSetFont(b->btext_font, b->btext_size);
    // The text width shows what was drawn: it equals that of "42", so the value was neither scaled
    // nor padded to the three digits the button held before.
    EXPECT_EQ(b->btext_width, ImgTextWidth("42"));
    GLBL_RegAttrs[GLBL_RegAttrIdx[700]] = saved;
}

TEST_F(DrawnButtons, MouseRectangleCoversTheFrameAndTheOriginIsAdded) {
    BUTTON* b = NewButton("Mouse");
    b->TLXploc = 100;
    b->TLYploc = 100;
    b->LRwide = 80;
    b->TBhigh = 20;
    b->FrameWidth = 3;
    b->CanClick = 1;
    ASSERT_EQ(SetButtonMouseRectangle(b), 1);
    // The rectangle includes the two frame pixels outside the button on each side: 100 - 2 = 98 on
    // the left and 100 + 80 + 2 = 182 on the right.
    EXPECT_EQ(b->MouseRect->left, 98);
    EXPECT_EQ(b->MouseRect->top, 98);
    EXPECT_EQ(b->MouseRect->right, 182);
    EXPECT_EQ(b->MouseRect->bottom, 122);

    GLBL_MouseClickBtn = 0;
    // Clicks are in picture coordinates and the rectangle is relative to the origin (80, 60), so
    // its left edge is at 98 + 80 = 178 and its top at 98 + 60 = 158. 177 misses by one pixel.
    GLBL_MouseClickX = 177;
    GLBL_MouseClickY = 158;
    EXPECT_EQ(LeftClickInButton(b), 0);
    EXPECT_EQ(GLBL_MouseClickBtn, 0); // a miss stays pending
    GLBL_MouseClickX = 178;
    // The pending click is a left one. Asking for a right click must fail without using it up, or
    // the next call would find nothing.
    EXPECT_EQ(RightClickInButton(b), 0);
    EXPECT_EQ(LeftClickInButton(b), 1);
    // A hit consumes the click, so a second button asked in the same round cannot react to it as
    // well.
    EXPECT_EQ(GLBL_MouseClickBtn, K_NO_VALUE);
}

TEST_F(DrawnButtons, ClickOnTheSelectedButtonStepsItsValue) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    for (int i = 0; i < 6; ++i)
        DrawButton(GLBL_BUTTONS[i]);
    struct Case {
        int button;
        int x, y;
        int selectedBefore;
        int code;
        int key;
        int selectedAfter;
    };
    // (140, 110) lies in button 0, (340, 170) in button 3 and (340, 230) in button 5. The code
    // depends on whether the clicked button was already selected: left gives 8 if it was and 0 if
    // not, right gives 9 or 1.
    const std::vector<Case> cases = {
        {0, 140, 110, 0, 8, 0x0D2B, 0},     // left on the selected one: '+'
        {1, 140, 110, 0, 9, 0x0C2D, 0},     // right on the selected one: '-'
        {0, 340, 230, 0, 0, 0x1C0D, 5},     // left on another: Enter, selection moves
        {1, 340, 170, 5, 1, 0x1C0D, 3},     // right on another: Enter
        {2, 340, 170, 3, K_NO_VALUE, 0, 3}, // a middle click never hits
    };
    for (const Case& c : cases) {
        Click(c.button, c.x, c.y);
        // The code starts at 0, which is itself valid (left click on another button), so the row
        // with the middle click also proves that a miss writes K_NO_VALUE.
        int selected = c.selectedBefore, code = 0, key = 0;
        const int hit = MouseHitButtons(GLBL_BUTTONS, 0, 5, &selected, &code);
        EXPECT_EQ(hit, c.code == K_NO_VALUE ? 0 : 1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(selected, c.selectedAfter);
        MouseCodeToKey(code, &key);
        EXPECT_EQ(key, c.key);
    }
}

TEST_F(DrawnButtons, ListNavigationWrapsOverVisibleButtonsAndStopsWhenNoneIsVisible) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    GLBL_BUTTONS[4]->Visible = 0;
    struct Case {
        int key, current, expected;
    };
    // Button 4 is hidden, so Tab from 3 goes to 5 and Shift-Tab from 5 goes to 3. 0x5032 shares
    // its high byte with Down (0x5000) and moves in the same way despite its different low byte.
    // Keys that do not navigate give K_NO_VALUE rather than the current index.
    const std::vector<Case> cases = {{K_KEY_TAB, 5, 0},       {K_KEY_TAB, 3, 5}, {0x4800, 0, 5},
                                     {K_KEY_SHIFT_TAB, 5, 3}, {0x5032, 2, 3},    {K_NAV_BUILD, 1, K_NO_VALUE},
                                     {0x1C0D, 1, K_NO_VALUE}};
    for (const Case& c : cases)
        EXPECT_EQ(CycleButtonsByKey(c.key, c.current, GLBL_BUTTONS, 6), c.expected)
            << c.key << " " << c.current;

    for (int i = 0; i < 6; ++i)
        GLBL_BUTTONS[i]->Visible = i == 2;
    // With a single visible button the search goes all the way round and comes back to the button
    // it started from.
    EXPECT_EQ(CycleButtonsByKey(K_KEY_TAB, 2, GLBL_BUTTONS, 6), 2);
    EXPECT_EQ(NextVisibleButtonIdx(1, K_NO_VALUE, 2, GLBL_BUTTONS, 0, 5), 2);
    // The first argument is the direction: -1 searches backwards, so from 4 it passes the hidden 3
    // and stops at 2.
    EXPECT_EQ(NextVisibleButtonIdx(-1, K_NO_VALUE, 4, GLBL_BUTTONS, 0, 5), 2);
    EXPECT_EQ(NextVisibleButtonIdx(0, 3, 0, GLBL_BUTTONS, 0, 5), 2);
    GLBL_BUTTONS[2]->Visible = 0;
    // With nothing visible the searches end and keep the current index.
    EXPECT_EQ(NextVisibleButtonIdx(1, K_NO_VALUE, 4, GLBL_BUTTONS, 0, 5), 4);
    // The centre scan must also end when nothing is visible, both when building and when moving,
    // and answers with the current index.
    EXPECT_EQ(NavButtonsByCentreScan(K_NAV_BUILD, 1, GLBL_BUTTONS, 6), 1);
    EXPECT_EQ(NavButtonsByCentreScan(0x4D00, 1, GLBL_BUTTONS, 6), 1);
}

TEST_F(DrawnButtons, SortedCornerNavigationOnAGridOfTwoColumnsAndThreeRows) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    // Buttons 0 2 4 form the left column, 1 3 5 the right one.
    EXPECT_EQ(NavButtonsBySortedXY(K_NAV_BUILD, 0, GLBL_BUTTONS, 6), K_NO_VALUE);
    struct Case {
        int key, current, expected;
    };
    // Leaving the grid does not continue in the neighbouring row or column. Up from either top
    // button gives the last button, 5, and Down from either bottom one gives 0. Right from 1 and
    // from 3 both give 0, while Left from 0 and Shift-Tab from 2 both give 5.
    const std::vector<Case> cases = {
        {0x4800, 0, 5},          {0x4800, 1, 5}, {0x4800, 2, 0},          {0x4800, 5, 3},    // Up
        {0x5000, 4, 0},          {0x5000, 5, 0}, {0x5000, 0, 2},          {0x5000, 1, 3},    // Down
        {0x4D00, 1, 0},          {0x4D00, 3, 0}, {0x4D00, 0, 1},          {K_KEY_TAB, 2, 3}, // Right and Tab
        {0x4B00, 1, 0},          {0x4B00, 0, 5}, {K_KEY_SHIFT_TAB, 2, 5}, // Left and Shift-Tab
        {0x1C0D, 0, K_NO_VALUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavButtonsBySortedXY(c.key, c.current, GLBL_BUTTONS, 6), c.expected)
            << std::hex << c.key << std::dec << " from " << c.current;

    // A screen with more than 64 buttons leaves no lists of the previous screen behind.
    BUTTON** many = nullptr;
    // 65 is one button more than the navigation lists take.
    AllocButtonArray(&many, 65, "MANY");
    EXPECT_EQ(NavButtonsBySortedXY(K_NAV_BUILD, 0, many, 65), K_NO_VALUE);
    // The same key from button 0 gave 2 above. Now that the build for 65 buttons has dropped the
    // lists, the call stays on the current button.
    EXPECT_EQ(NavButtonsBySortedXY(0x5000, 0, GLBL_BUTTONS, 6), 0);
}

TEST_F(DrawnButtons, WrappedDistanceAndCentreScanNavigationMoves) {
    ASSERT_EQ(RememberButtonsGroup(GLBL_BUTTONS, 6, "OPBTN_Scrn_TestMenu", "OBJECTS.STG", 'R'), 6);
    // Both functions get the same key and start, and differ at the edges of the grid. Down from 4
    // returns to the top of the same column (0) in one and goes on to the next column (1) in the
    // other; Right from 1 gives 0 in the same row or 2 in the next row.
    struct Case {
        int key, current, wrap, centre;
    };
    // wrap: NavButtonsByWrapDistance; centre: NavButtonsByCentreScan
    const std::vector<Case> cases = {
        {0x5000, 0, 2, 2}, {0x5000, 4, 0, 1}, {0x4800, 2, 0, 0}, {0x4800, 0, 4, 5},
        {0x4D00, 0, 1, 1}, {0x4D00, 1, 0, 2}, {0x4B00, 0, 1, 5}, {0x1C0D, 3, 3, 3},
    };
    // The build call answers with the current index here, whereas NavButtonsBySortedXY answers it
    // with K_NO_VALUE.
    EXPECT_EQ(NavButtonsByWrapDistance(K_NAV_BUILD, 0, GLBL_BUTTONS, 6), 0);
    for (const Case& c : cases)
        EXPECT_EQ(NavButtonsByWrapDistance(c.key, c.current, GLBL_BUTTONS, 6), c.wrap)
            << std::hex << c.key << std::dec << " from " << c.current;
    EXPECT_EQ(NavButtonsByCentreScan(K_NAV_BUILD, 0, GLBL_BUTTONS, 6), 0);
    for (const Case& c : cases)
        EXPECT_EQ(NavButtonsByCentreScan(c.key, c.current, GLBL_BUTTONS, 6), c.centre)
            << std::hex << c.key << std::dec << " from " << c.current;
    EXPECT_EQ(FindButtonAtCentre(GLBL_BUTTONS, 6, 340, 230), 5);
    // The centre must match exactly: one pixel to the side finds no button and gives -2.
    EXPECT_EQ(FindButtonAtCentre(GLBL_BUTTONS, 6, 341, 230), -2);
}

TEST_F(DrawnButtons, MessageButtonRestoresThePictureUnderIt) {
    BUTTON* b = NewButton("Msg");
    b->TLXploc = b->TLYploc = 200;
    b->FrameNormColor = 15;
    const QColor before = At(220, 210);
    // Hiding a button that is not shown does nothing and returns 0. Each call returns 1 only when
    // it changes whether the button is shown, so a repeated show cannot save the button's own
    // pixels as the picture under it.
    EXPECT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_HIDE), 0);
    EXPECT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_SHOW), 1);
    EXPECT_EQ(At(220, 210), Palette(7));
    EXPECT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_SHOW), 0);
    EXPECT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_HIDE), 1);
    EXPECT_EQ(At(220, 210), before);
}

// A frame wider than one pixel is drawn outwards from the button's rectangle: hiding the button must put
// back the picture under the whole frame too, or an empty frame stays behind.
TEST_F(DrawnButtons, HidingAMessageButtonWithAWideFrameLeavesNothingOfIt) {
    for (const int shape : {0, 1}) {
        SCOPED_TRACE(shape);
        BUTTON* b = NewButton(shape == 0 ? "Plain" : "Rounded");
        b->Shape = shape;
        b->CornerRadius = 10;
        b->FrameWidth = 3;
        b->TLXploc = 150;
        b->TLYploc = 180;
        b->LRwide = 200;
        b->TBhigh = 30;
        b->BackColor = 14;
        b->FrameNormColor = 15;
        // Compares the whole picture, not sample points, so a single frame pixel left behind on
        // any side is found.
        const QImage before = MainPicture().copy();
        ASSERT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_SHOW), 1);
        // Without this check the test would also pass if showing the button drew nothing.
        ASSERT_NE(MainPicture(), before) << "the button is shown";
        ASSERT_EQ(ShowOrHideMsgButton(b, K_MSGBTN_HIDE), 1);
        EXPECT_EQ(MainPicture(), before);
    }
}

TEST_F(DrawnButtons, StartUpBuildsThirtySixNamedButtonsWithTheDefaults) {
    ASSERT_NE(GLBL_BUTTONS, nullptr);
    for (int i = 0; i < K_GLBL_BUTTONS_COUNT; ++i) {
        const BUTTON* b = GLBL_BUTTONS[i];
        ASSERT_NE(b, nullptr) << i;
        char name[32];
        std::snprintf(name, sizeof name, "GLBL_BUTTONS_%03d", i);
        EXPECT_STREQ(b->id->SIDstr, name);
        EXPECT_EQ(b->id->KeyMask, 0x3fffffffu);
        EXPECT_EQ(b->TLXploc, 0);
        EXPECT_EQ(b->TBhigh, 21);
        EXPECT_EQ(b->LRwide, 100);
        EXPECT_EQ(b->FrameWidth, 3);
        EXPECT_EQ(b->CornerRadius, 10);
        EXPECT_EQ(b->bval, K_NO_VALUE);
        EXPECT_EQ(b->PressCode, K_NO_VALUE);
        EXPECT_EQ(b->Visible, 1);
        EXPECT_EQ(b->CanClick, 0);
        EXPECT_EQ(b->BackColor, LogicalColor(7));
        EXPECT_EQ(b->FrameHighColor, LogicalColor(14));
    }
    BUTTON* first = GLBL_BUTTONS[0];
    // A second start-up call must keep the existing buttons: the pointer is unchanged, so pointers
    // held elsewhere stay valid.
    InitScreenToolkitGlobals();
    EXPECT_EQ(GLBL_BUTTONS[0], first);

    // Unnamed buttons and groups get numbered names.
    BUTTON** group = nullptr;
    AllocButtonArray(&group, 2, "");
    // An unnamed group gets a common numbered name, and each member adds its own index, so the
    // second one ends in "__001".
    const std::string member = group[1]->id->SIDstr;
    EXPECT_EQ(member.rfind("BTN_Grp_", 0), 0u) << member;
    EXPECT_EQ(member.substr(member.size() - 5), "__001") << member;
    EXPECT_EQ(std::string(NewButton("")->id->SIDstr).rfind("BTN_NoName_", 0), 0u);

    // Without a slot to store the button in, construction fails with -2 and asks the program to
    // exit.
    EXPECT_EQ(ConstructButton(nullptr, "X"), -2);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST_F(DrawnButtons, RoundedRectangleEdgesStopShortOfTheCornersAndThePenIsKept) {
    // Sets a pen colour different from the edge colour 14, so the check after the call can tell
    // whether the old pen was put back.
    ImgSetColor(4);
    ASSERT_EQ(DrawRoundedRect(50, 50, 60, 30, 10, 14, K_NO_VALUE, K_NO_VALUE), 1);
    EXPECT_EQ(ImgGetColor(), 4);
    const QColor edge = Palette(14);
    // Left edge x 50 from y 58 to 69, top edge y 50 from x 58 to 101, right edge x 109, bottom edge y 79.
    EXPECT_EQ(At(50, 65), edge);
    EXPECT_EQ(At(80, 50), edge);
    // The far edges lie at start plus size minus one: 50 + 60 - 1 = 109 across and 50 + 30 - 1 =
    // 79 down.
    EXPECT_EQ(At(109, 65), edge);
    EXPECT_EQ(At(80, 79), edge);
    EXPECT_EQ(At(101, 50), edge);
    // The square corners stay empty: the arcs round them off.
    for (const auto& [x, y] : {std::pair{50, 50}, std::pair{109, 50}, std::pair{50, 79}, std::pair{109, 79}})
        EXPECT_EQ(At(x, y), Palette(0)) << x << "," << y;
}

TEST_F(DrawnButtons, ErasingTheTextPaintsTheFirstLinesBoxInTheBackground) {
    BUTTON* b = NewButton("Erase");
    b->TLXploc = 40;
    b->TLYploc = 40;
    b->btext_color = 15;
    b->BackColor = 1;
    ReplaceButtonTextSlot(&b->btext, "WWW~Second");
    DrawButton(b);
    // btext_X and the other text fields are filled in by DrawButton, so the loops below have a box
    // to scan only after drawing.
    ASSERT_GE(b->btext_X, 0);
    // Counts text pixels before erasing: if no text had been drawn, finding only background
    // afterwards would prove nothing.
    int textPixels = 0;
    for (int x = b->btext_X; x <= b->btext_X + b->btext_width; ++x)
        for (int y = b->btext_Y; y <= b->btext_Y + b->btext_height; ++y)
            textPixels += At(x, y) == Palette(15) ? 1 : 0;
    EXPECT_GT(textPixels, 0);
    EraseButtonText(b);
    // The box includes its right and bottom ends, so btext_width + 1 columns and btext_height + 1
    // rows must all be in the background colour.
    for (int x = b->btext_X; x <= b->btext_X + b->btext_width; ++x)
        for (int y = b->btext_Y; y <= b->btext_Y + b->btext_height; ++y)
            ASSERT_EQ(At(x, y), Palette(1)) << x << "," << y;
    // Erasing leaves the pen in the button's text colour and not in the background colour it
    // painted with, so text drawn next stays visible.
    EXPECT_EQ(ImgGetColor(), 15);

    // A text that is not empty but starts with an empty line draws no line and still resets the value.
    ReplaceButtonTextSlot(&b->btext, "~Hidden");
    // A marker value that shows whether DrawButton still reaches the reset of bval when there is
    // no line to draw.
    b->bval = 7;
    DrawButton(b);
    EXPECT_EQ(b->bval, K_NO_VALUE);
}

} // namespace
