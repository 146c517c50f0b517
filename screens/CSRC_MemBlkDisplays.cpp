/*
 * Shows two configuration sets side by side, one row per value, with captions between the two
 * columns and the rows that differ set off by colour. The button columns and one reusable caption
 * button are built on first use and then kept, so positions and row numbers survive from one call
 * to the next. Each button's Tag holds its row, and it has to be set before captions or values are
 * placed. A full draw sets the tags, measures the captions, places everything and then compares;
 * any other operation compares and redraws at the places left by the last full draw.
 */
#include "screens/CSRC_MemBlkDisplays.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screens/CSRC_SingleSiteScreens.h"
#include "storage/CSRC_MemBlock.h"

#include <algorithm>
#include <string>
#include <strings.h>

namespace {

constexpr int K_ROW_HIDDEN_BYTE = -126; // the location byte 130 read as a signed byte
// Equals the caption height of 21 plus the 1 pixel gap that DispMemBlkNames adds, so captions and
// value buttons stay level. Change them together.
constexpr int K_ROW_HEIGHT = 22;
// Written into a set's info field only during a full draw, so that ArrayOfSet can tell which
// column's tags give the rows.
constexpr int K_SET_INFO_LEFT = 1;
constexpr int K_SET_INFO_RIGHT = 2;

BUTTON** gLeft = nullptr;
BUTTON** gRight = nullptr;
BUTTON* gCaption = nullptr;
const char* gLeftValue7Name = nullptr; // a name that value 7 of the left set goes by while drawing
// Compared by address in ValueName, and set only for the duration of a full draw.
MEMBLK* gLeftSet = nullptr;

struct CAPTION {
    const char* name;
    const char* caption;
};
constexpr CAPTION K_CAPTIONS[] = {
    {"EMG_GAIN_A", "Input Gain A"},
    {"EMG_GAIN_B", "Input Gain B"},
    {"FORCE_GAIN", "Input Gain"},
    {"HomeThreshold", "Home Threshold"},
    {"OUTPUT_GAIN", "Output Gain"},
    {"TactraMode", "Tactra Active"},
    {"SleepTimer", "Sleep Timer"},
    {"THRESH_EMG_A", "Threshold A"},
    {"THRESH_EMG_B", "Threshold B"},
    {"TargetRate", "Target Rate"},
    {"TargetRate_A", "Target Rate A"},
    {"TargetRate_B", "Target Rate B"},
    {"SwitchWindowDuration", "Switch Window"},
    {"RelaxTimer", "Relax Timer"},
    {"LockTime", "Lock Time"},
    {"Freeswing_Level", "Freeswing Level"},
    {"ReverseElbowPolarity", "Elbow Polarity"},
    {"ReverseHandPolarity", "Hand Polarity"},
    {"ReverseWristPolarity", "Wrist Polarity"},
    {"GRIP_InputForceGain", "Grip Input Force Gain"},
    {"GRIP_ContactThresh", "Grip Contact Threshold"},
    {"GRIP_FeedbackThresh", "Grip Feedback Thresh"},
    {"GRIP_EventForceThresh1", "Grip Event Thresh 1"},
    {"GRIP_EventForceThresh2", "Grip Event Thresh 2"},
    {"ClasmoInputGain", "Clasmo Input Gain"},
    {"ClasmoUserInputMax", "Clasmo User Input Max"},
    {"ClasmoForceMax", "Clasmo Force Max"},
};

int BackgroundColor() {
    return LogicalColor(GLBL_ActiveController == K_ELBOW_CONTROLLER ? 6 : 3);
}

// Safe to call repeatedly: whatever already exists is kept, and a pointer that is still null is
// tried again on the next call.
void BuildArrays() {
    const auto build = [](BUTTON*** holder, const char* group) {
        if (*holder) return;
        AllocButtonArray(holder, K_MEMBLK_COLUMN_ROWS, group);
        if (!*holder) return;
        for (int i = 0; i < K_MEMBLK_COLUMN_ROWS; ++i) {
            BUTTON* b = (*holder)[i];
            ReplaceButtonTextSlot(&b->btext, "?????????");
            b->Shape = 0;
            b->TBhigh = 20;
            b->LRwide = 80;
            b->btext_size = 1;
            b->FrameWidth = 1;
            b->btext_font = 0;
            b->FrameNormColor = LogicalColor(0);
            b->FrameHighColor = LogicalColor(15);
            // The background for a row whose two values differ; the comparison pairs it with text
            // colour 15.
            b->BackColor1 = LogicalColor(0);
            b->btext_color = LogicalColor(0);
            b->btext_color2 = LogicalColor(11);
        }
    };
    build(&gLeft, "LeftCfgDISPLAY_Btn");
    build(&gRight, "RightCfgDISPLAY_Btn");
    if (!gCaption && ConstructButton(&gCaption, "MBnameBtn") == 1 && gCaption) {
        gCaption->Shape = 1;
        gCaption->CornerRadius = 5;
        gCaption->btext_size = 1;
        gCaption->FrameWidth = 1;
        gCaption->FrameNormColor = LogicalColor(0);
        gCaption->btext_font = 0;
    }
}

// The number of values that may be indexed: the register count, held within the column length and,
// when a set is given, within that set's size.
int ValueCount(const MEMBLK* set) {
    int n = std::clamp(GLBL_NodeCfgCount, 0, K_MEMBLK_COLUMN_ROWS);
    if (set) n = std::min(n, set->size);
    return n;
}

// A tag can be a marker instead of a row number; both markers mean that the value is neither drawn
// nor compared.
bool RowShown(int row) {
    return row != K_ROW_HIDDEN_BYTE && row != K_NO_VALUE;
}

BUTTON** ArrayOfSet(const MEMBLK* set) {
    if (!set) return nullptr;
    if (set->info == K_SET_INFO_LEFT) return gLeft;
    if (set->info == K_SET_INFO_RIGHT) return gRight;
    return nullptr;
}

const char* ValueName(const MEMBLK* set, int i) {
    if (set == gLeftSet && i == 7 && gLeftValue7Name) return gLeftValue7Name;
    if (!set || !set->ValNames || !set->ValNames[i]) return "";
    return set->ValNames[i];
}

// What a value shows and what is compared: the text, and the quantity behind it.
struct SHOWN {
    std::string text;
    long long quantity;
};

// Picks the display form from the register's type and display mode. Two values count as equal when
// their quantities match, so the quantity follows what the form expresses and not always the raw
// number.
SHOWN ShownValue(int i, int v) {
    // Tested first, since the marker is not a real reading. The quantity lies far outside the
    // range of an int, so an unset value equals another unset one and nothing else.
    if (v == K_NO_VALUE) return {K_UNSET_VALUE_TEXT, -(1LL << 40)};
    const NODE_CFG_REG& r = GLBL_NodeCfgRegs[i];
    const REG_ATTR& attr = RegAttrOf(r.address);
    const bool byte = r.dataType == K_NODE_CFG_DATA_BYTE;
    const bool word = r.dataType == K_NODE_CFG_DATA_WORD;
    if (!byte && !word) {
        int flags[K_NODE_CFG_MAX] = {};
        // For a type that is neither byte nor word only zero or non-zero matters: 1 and 5 show the
        // same text and compare as equal.
        flags[i] = v != 0 ? 1 : 0;
        return {CfgListFlag2Str(flags, i), v != 0 ? 1 : 0};
    }
    if (attr.dispMode == KDM_BIN1) {
        const int bits = byte ? 8 : 16;
        std::string text;
        // Highest bit first, with leading zeros: a byte value of 5 gives 00000101.
        for (int b = bits - 1; b >= 0; --b)
            text += (v >> b) & 1 ? '1' : '0';
        return {text, v};
    }
    const int scaled = ScaleIntoRange(0, attr.userMax, v, 0, attr.rawMax);
    const int step = attr.dispMode == KDM_CENTI ? 100 : 1;
    // The scaled number is the quantity, so raw values that scale to the same number are not
    // reported as different.
    return {ScaledValueText(scaled, attr.userMax, attr.dispRef, step, 2, 2), scaled};
}

void SetButtonTextQuietly(BUTTON* b, const std::string& text) {
    ReplaceButtonTextSlot(&b->btext, text.c_str());
}

} // namespace

void MemBlkDisplaysResetState() {
    gLeft = nullptr;
    gRight = nullptr;
    gCaption = nullptr;
    gLeftValue7Name = nullptr;
    gLeftSet = nullptr;
}

BUTTON** MemBlkLeftButtons() {
    BuildArrays();
    return gLeft;
}

BUTTON** MemBlkRightButtons() {
    BuildArrays();
    return gRight;
}

// Falls back to the name itself when the table has no caption for it, and to an empty text for
// null. The result may therefore be the caller's own pointer.
const char* MemBlkItemCaption(const char* name) {
    if (!name) return "";
    // The table spells some names in capitals that the lists spell otherwise ("Grip_..."): case does not
    // count.
    for (const CAPTION& c : K_CAPTIONS)
        if (strcasecmp(c.name, name) == 0 && c.caption[0] != '\0') return c.caption;
    return name;
}

// The text lives in a static string, so the returned pointer holds only until the next call; copy
// it to keep it. An index outside the register table is moved to the nearest end.
const char* MemBlkValueText(int index, int value) {
    static std::string text;
    text = ShownValue(std::clamp(index, 0, K_NODE_CFG_MAX - 1), value).text;
    return text.c_str();
}

// Puts each value on the row of its own index. Returns the number of values covered, or -2 for a
// null array.
int SetButtonTagsToIndex(BUTTON** buttons) {
    if (!buttons) {
        ShowFatalErrorMessage("Value is null!");
        return -2;
    }
    const int n = ValueCount(nullptr);
    for (int i = 0; i < n; ++i)
        if (buttons[i]) buttons[i]->Tag = i;
    return n;
}

// Takes the rows from the display location table instead of the index. Every failure returns -2
// before any tag is changed.
int SetButtonTagsFromDspLocs(BUTTON** buttons) {
    if (!buttons) {
        ShowFatalErrorMessage("Value is null!");
        return -2;
    }
    const int number = GetNodeCfgDspLocIdx(K_FRESH_READ);
    if (number == -2) return -2;
    const unsigned char* locations = NodeCfgDspLocArray(number);
    if (!locations) {
        ShowFatalErrorMessage("Value is null!");
        return -2;
    }
    const int n = ValueCount(nullptr);
    for (int i = 0; i < n; ++i)
        if (buttons[i]) buttons[i]->Tag = static_cast<signed char>(locations[i]);
    return n;
}

// Works in two passes chosen by width: K_MEASURE_ONLY draws nothing and returns the widest
// caption, at least 1; any other width draws the captions and is returned unchanged. A null set or
// a missing caption button gives 1.
int DispMemBlkNames(MEMBLK* set, int x, int y, int rowHeight, int width) {
    if (!set) {
        ShowFatalErrorMessage("DispMemBlkNames: NULL POINTER!");
        return 1;
    }
    BuildArrays();
    if (!gCaption) return 1;
    BUTTON** rows = ArrayOfSet(set);
    const int n = ValueCount(set);
    // Without a marked column the rows follow the list order.
    const auto rowOf = [&](int i) { return rows && rows[i] ? rows[i]->Tag : i; };
    if (width == K_MEASURE_ONLY) {
        // Measured on the captions that are drawn, so that none overflows its button.
        int widest = 1;
        for (int i = 0; i < n; ++i) {
            const char* name = ValueName(set, i);
            if (!RowShown(rowOf(i)) || name[0] == '\0') continue;
            ReplaceButtonTextSlot(&gCaption->btext, MemBlkItemCaption(name));
            FitButtonToText(gCaption);
            widest = std::max(widest, gCaption->LRwide);
        }
        return widest;
    }
    const int background = BackgroundColor();
    for (int i = 0; i < n; ++i) {
        const int row = rowOf(i);
        if (!RowShown(row)) continue;
        ReplaceButtonTextSlot(&gCaption->btext, MemBlkItemCaption(ValueName(set, i)));
        FitButtonToText(gCaption);
        // Place and size are set after the fit, so that all captions end up with the common width
        // and height. With a row height of 21, row 3 starts 66 pixels below y.
        gCaption->TLXploc = x;
        gCaption->TLYploc = y + (rowHeight + 1) * row;
        gCaption->TBhigh = rowHeight;
        gCaption->LRwide = width;
        gCaption->FrameWidth = 1;
        gCaption->FrameNormColor = LogicalColor(0);
        gCaption->BackColor = gCaption->BackColor0 = background;
        gCaption->btext_color = LogicalColor(0);
        DrawButton(gCaption);
    }
    return width;
}

// Returns how many shown values differ, or -2 on failure. An op other than K_MEMBLK_DRAW relies on
// the tags and positions of an earlier full draw. The flags only suppress drawing: a column that
// is not drawn is still compared and counted.
int DispCompCfgBlkSettings(int x, int y, MEMBLK* left, MEMBLK* right, int headingOffset,
                           const char* leftHeading, const char* rightHeading, int op, int rows, int flags) {
    if (!left || !right) {
        NullArgumentError("DispCompCfgBlkSettings", !left ? "LeftMemBlk" : "RightMemBlk");
        return -2;
    }
    const int background = BackgroundColor();
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(0), background);
    BuildArrays();
    if (!gLeft || !gRight) return -2;
    for (int i = 0; i < K_MEMBLK_COLUMN_ROWS; ++i)
        for (BUTTON* b : {gLeft[i], gRight[i]})
            b->BackColor = b->BackColor0 = background;

    const int leftInfo = left->info, rightInfo = right->info;
    if (op == K_MEMBLK_DRAW) {
        if (rows == K_ROWS_FROM_DSPLOCS) {
            // Done before the info fields are overwritten, so this early return leaves both sets
            // as they were.
            if (SetButtonTagsFromDspLocs(gLeft) == -2 || SetButtonTagsFromDspLocs(gRight) == -2) return -2;
        } else {
            SetButtonTagsToIndex(gLeft);
            SetButtonTagsToIndex(gRight);
        }
        left->info = K_SET_INFO_LEFT;
        right->info = K_SET_INFO_RIGHT;
        gLeftSet = left;
        gLeftValue7Name = GLBL_ActiveController != K_ELBOW_CONTROLLER && SnglSiteScreenFirstFlagSet()
                              ? "Relax Rate Threshold"
                              : nullptr;
        // Needs the tags and markers set above. The width also places the right column: with x 10
        // and w 120, the left values start at 10, the captions at 100 and the right values at 230.
        const int w = DispMemBlkNames(left, 0, 0, 12, K_MEASURE_ONLY);
        if (!(flags & K_DRAW_NO_CAPTIONS)) DispMemBlkNames(left, x + 90, y + 15, 21, w);
        const int n = ValueCount(nullptr);
        for (int i = 0; i < n; ++i) {
            gLeft[i]->TLXploc = x;
            // A hidden row gets a meaningless position here, which does no harm because the loop
            // below skips it.
            gLeft[i]->TLYploc = y + 15 + K_ROW_HEIGHT * gLeft[i]->Tag;
            gRight[i]->TLXploc = x + w + 100;
            gRight[i]->TLYploc = y + 15 + K_ROW_HEIGHT * gRight[i]->Tag;
        }
        ImgSetColor(15);
        ImgSetTextColors(LogicalColor(15), background);
        if (leftHeading) ImgOutTextXY(x + headingOffset + 10, y, leftHeading);
        if (rightHeading) ImgOutTextXY(x + w + headingOffset + 110, y, rightHeading);
    }

    int differences = 0;
    // The smaller count keeps the index inside both sets when their sizes differ.
    const int n = std::min({ValueCount(left), ValueCount(right)});
    for (int i = 0; i < n; ++i) {
        // Entries without a node address are left out of both the drawing and the count.
        if (!IsNodeAddr(GLBL_NodeCfgRegs[i].address)) continue;
        if (!RowShown(gLeft[i]->Tag) || !RowShown(gRight[i]->Tag)) continue;
        const SHOWN l = ShownValue(i, left->mem[i]);
        const SHOWN r = ShownValue(i, right->mem[i]);
        SetButtonTextQuietly(gLeft[i], l.text);
        SetButtonTextQuietly(gRight[i], r.text);
        for (BUTTON* b : {gLeft[i], gRight[i]}) {
            if (l.quantity == r.quantity) {
                b->BackColor = b->BackColor0;
                b->btext_color = LogicalColor(0);
            } else {
                b->BackColor = b->BackColor1;
                b->btext_color = LogicalColor(15);
            }
        }
        if (l.quantity != r.quantity) ++differences;
        if (!(flags & K_DRAW_NO_LEFT)) DrawButton(gLeft[i]);
        if (!(flags & K_DRAW_NO_RIGHT)) DrawButton(gRight[i]);
    }
    // The markers and the substitute name serve only this draw; the callers' sets get their own
    // info values back.
    if (op == K_MEMBLK_DRAW) {
        left->info = leftInfo;
        right->info = rightInfo;
        gLeftValue7Name = nullptr;
        gLeftSet = nullptr;
    }
    return differences;
}
