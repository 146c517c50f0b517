/*
 * Draws framed bar graphs with labelled ticks and one or two bars, and keeps their settings in
 * text files. ConstructBarGraphBox allocates a box and gives it defaults; DrawBarGraphBox then
 * works out the scale and the inner rectangle, which the bar routines rely on, so it must come
 * before them. The ShowBgb routines scale register values and pass them to DrawBgbSingleBar or
 * DrawBgbDualBars, which repaint just the strip between the old and the new bar end. Each box
 * remembers its last values, its bar ends and, through a mark added to a colour, which of its two
 * frames is on screen.
 */
#include "screenkit/CSRC_BarGraphBoxes.h"

#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>

BAR_GRAPH_BOX* GLBL_BGBS[K_GLBL_BGBS_COUNT] = {};

namespace {

// The position in this list is the key's index everywhere: in the type list below, in IntField and
// FloatField, and as the bit number in KeyMask. A key that is added or moved must change in all of
// them together.
constexpr std::array<const char*, K_BGB_KEY_COUNT> K_BGB_KEY_NAMES{
    "TLXploc",      "TLYploc",       "TBhigh",         "LRwide",          "TLXgs",          "TLYgs",
    "BRXgs",        "BRYgs",         "FrameWidth",     "FrameNormColor",  "FrameHighColor", "TickColor",
    "TickLblColor", "TickLength",    "TickLeftPlaces", "TickRightPlaces", "Orient",         "SigColor",
    "SigColor2",    "BackColor",     "FullScale",      "ZeroScale",       "PixPerInput",    "InpVal1",
    "InpVal2",      "PixDeflection", "PixDeflection2", "TickSpansCount",  "TickLblDivisor"};

// One entry longer than the name list: the last entry holds the type of the box object itself.
constexpr std::array<int, K_BGB_KEY_COUNT + 1> K_BGB_KEY_TYPES{
    KT_INT, KT_INT, KT_INT,   KT_INT,   KT_INT,   KT_INT, KT_INT, KT_INT, KT_INT, KT_INT,
    KT_INT, KT_INT, KT_INT,   KT_INT,   KT_INT,   KT_INT, KT_INT, KT_INT, KT_INT, KT_INT,
    KT_INT, KT_INT, KT_FLOAT, KT_FLOAT, KT_FLOAT, KT_INT, KT_INT, KT_INT, KT_INT, K_OBJTYPE_BAR_GRAPH_BOX};

// Number for the next unnamed box; it runs from 0 to 32700 and then starts again at 0.
int gNoNameCounter = 0;

// Maps a key index to the address of its field. The three floating-point keys, 22 to 24, give null
// here, so callers ask FloatField first and come here when that returns null.
int* IntField(BAR_GRAPH_BOX* b, int k) {
    std::array<int*, K_BGB_KEY_COUNT> f{&b->TLXploc,
                                        &b->TLYploc,
                                        &b->TBhigh,
                                        &b->LRwide,
                                        &b->TLXgs,
                                        &b->TLYgs,
                                        &b->BRXgs,
                                        &b->BRYgs,
                                        &b->FrameWidth,
                                        &b->FrameNormColor,
                                        &b->FrameHighColor,
                                        &b->TickColor,
                                        &b->TickLblColor,
                                        &b->TickLength,
                                        &b->TickLeftPlaces,
                                        &b->TickRightPlaces,
                                        &b->Orient,
                                        &b->SigColor,
                                        &b->SigColor2,
                                        &b->BackColor,
                                        &b->FullScale,
                                        &b->ZeroScale,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        &b->PixDeflection,
                                        &b->PixDeflection2,
                                        &b->TickSpansCount,
                                        &b->TickLblDivisor};
    return (k >= 0 && k < K_BGB_KEY_COUNT) ? f[size_t(k)] : nullptr;
}

// The indices are the places of PixPerInput, InpVal1 and InpVal2 in K_BGB_KEY_NAMES.
double* FloatField(BAR_GRAPH_BOX* b, int k) {
    if (k == 22) return &b->PixPerInput;
    if (k == 23) return &b->InpVal1;
    if (k == 24) return &b->InpVal2;
    return nullptr;
}

// Registers one handler for both reading and writing, since RememberBarGraphBoxObj picks the
// direction from the box's Mode. The static flag makes repeated calls harmless, so every
// initialisation can call this.
void RegisterBgbReaderWriter() {
    static bool done = false;
    if (done) return;
    done = true;
    SetObjTypeReaderWriter(K_OBJTYPE_BAR_GRAPH_BOX, [](void* r, TEXT_FILE_PACK* p) {
        return RememberBarGraphBoxObj(static_cast<BAR_GRAPH_BOX*>(r), p);
    });
}

// Colours of 1000 or more carry the mark of the frame colour that is not on screen.
int Unmarked(int colour) {
    return colour >= K_BGB_FRAME_MARK ? colour - K_BGB_FRAME_MARK : colour;
}
bool Marked(int colour) {
    return colour >= K_BGB_FRAME_MARK;
}

// Draws F nested one-pixel rectangles, leaving an inside of exactly W by H pixels. With L = 0, W =
// 20 and F = 3 the outermost spans columns 0 to 25 and the innermost 2 to 23, so columns 3 to 22
// stay free. The colour may still carry its mark.
void DrawFrameRects(const BAR_GRAPH_BOX* b, int colour) {
    const int L = b->TLXploc, T = b->TLYploc, W = b->LRwide, H = b->TBhigh, F = b->FrameWidth;
    ImgSetLineStyle(0, 1);
    ImgSetColor(Unmarked(colour));
    for (int i = 0; i < F; ++i)
        ImgRectangle(L + i, T + i, L + W + 2 * F - 1 - i, T + H + 2 * F - 1 - i);
}

// Turns a distance from the zero end back into an input value. At 2.5 pixels per unit and a zero
// scale of 0, 125 pixels read 50; a divisor of 10 would label that 5. A divisor of 0 or less is
// ignored.
double TickValue(const BAR_GRAPH_BOX* b, int pixels) {
    double v = b->ZeroScale + (b->PixPerInput != 0.0 ? pixels / b->PixPerInput : 0.0);
    if (b->TickLblDivisor > 0) v /= b->TickLblDivisor;
    return v;
}

// Moves one vertical bar within its columns from its old top to the top of value v.
void MoveVerticalBar(BAR_GRAPH_BOX* b, int left, int right, double v, int* end, int colour) {
    // The end is the topmost filled row, and BRYgs, one row below the inside, means an empty bar.
    // With BRYgs at 253 and 2.5 pixels per unit, the value 40 gives deflection 100 and top 153, so
    // rows 153 to 252 are filled; a drop to 20 moves the top to 203 and clears rows 153 to 202.
    const double d = RoundHalfAwayFromZero((v - b->ZeroScale) * b->PixPerInput);
    // Limited while still a double, because converting a value outside the range of int is
    // undefined.
    const int deflection = int(std::clamp(d, -32767.0, 32767.0));
    // Values off the scale stop at the edge of the inside. With a full scale below the zero scale,
    // PixPerInput is negative, and values below the zero scale then make the bar grow.
    const int y = std::clamp(b->BRYgs - deflection, b->TLYgs, b->BRYgs);
    if (y < *end) {
        ImgSetFillColor(0, colour);
        ImgFillBar(left, y, right, *end - 1);
    } else if (y > *end) {
        ImgSetFillColor(0, b->BackColor);
        ImgFillBar(left, *end, right, y - 1);
    }
    *end = y;
}

// Scales a register value so that userMax corresponds to dispRef: with dispRef 200 and userMax
// 100, the value 50 becomes 100. The value is made a double first, so the division keeps its
// fraction. A userMax of 0 leaves the value unscaled.
double UserValue(int value, int reg) {
    const REG_ATTR& a = RegAttrOf(reg);
    return a.userMax != 0 ? double(value) * a.dispRef / a.userMax : double(value);
}

// The same scaling as UserValue, but against the register's rawMax.
double RawValue(int value, int reg) {
    const REG_ATTR& a = RegAttrOf(reg);
    return a.rawMax != 0 ? double(value) * a.dispRef / a.rawMax : double(value);
}

} // namespace

// Drops the pointers without freeing the boxes; blocks made by ConstructBarGraphBox remain in the
// tracked allocator's table.
void BarGraphBoxesResetState() {
    for (auto& box : GLBL_BGBS)
        box = nullptr;
    gNoNameCounter = 0;
}

// Ties the names, types and key count together for the identity pack and for the key lookup when
// reading.
const OBJ_CFG GLBL_BarGraphBoxObjCfg = {K_OBJTYPE_BAR_GRAPH_BOX, K_BGB_KEY_NAMES.data(),
                                        K_BGB_KEY_TYPES.data(), K_BGB_KEY_COUNT};

int ConstructBarGraphBox(BAR_GRAPH_BOX** holder, const char* name) {
    if (holder == nullptr) {
        NullArgumentError("ConstructBarGraphBox", "bgbpa");
        RequestProgramShutDown(0);
        return -2;
    }
    // A holder that already has a box is a success and the box keeps its settings, so repeated
    // construction is harmless.
    if (*holder != nullptr) return 1;
    if (AllocTrackedObjects(holder, 1, "BAR_GRAPH_BOX", int(sizeof(BAR_GRAPH_BOX)), "ConstructBarGraphBox") ==
        nullptr)
        return -2;
    if (InitBarGraphBoxObject(*holder, name, 0, 0, 10, 10, 3) != 1) return -2;
    (*holder)->id->KeyMask = K_BGB_KEY_MASK;
    return 1;
}

// Fills every setting with a default before the identity pack is made. Negative positions become 0
// and a frame width below 1 becomes 1. The inner rectangle stays at zero until DrawBarGraphBox
// computes it.
int InitBarGraphBoxObject(BAR_GRAPH_BOX* b, const char* name, int x, int y, int height, int width,
                          int frameWidth) {
    if (b == nullptr) {
        NullArgumentError("InitBarGraphBoxObject", "bgbp");
        return -2;
    }
    RegisterBgbReaderWriter();
    std::string n = name ? name : "";
    if (n.empty()) {
        n = "BGB_NoName_" + std::to_string(gNoNameCounter);
        gNoNameCounter = gNoNameCounter >= 32700 ? 0 : gNoNameCounter + 1;
    }
    b->TLXploc = x >= 0 ? x : 0;
    b->TLYploc = y >= 0 ? y : 0;
    b->FrameWidth = frameWidth >= 1 ? frameWidth : 1;
    b->TBhigh = 250;
    b->LRwide = 20;
    b->TLXgs = b->TLYgs = b->BRXgs = b->BRYgs = 0;
    b->FrameNormColor = LogicalColor(15);
    b->FrameHighColor = LogicalColor(14);
    b->TickColor = LogicalColor(0);
    b->TickLblColor = LogicalColor(0);
    b->TickLength = 5;
    b->TickLeftPlaces = 1;
    b->TickRightPlaces = 0;
    b->Orient = K_BGB_ORIENT_VERTICAL;
    b->SigColor = LogicalColor(7);
    b->SigColor2 = LogicalColor(14);
    b->BackColor = LogicalColor(0);
    b->FullScale = 100;
    b->ZeroScale = 0;
    b->PixPerInput = 0.0;
    // DBL_MIN stands for "nothing drawn yet". It differs from 0, so a first value of 0 is still
    // taken as a change.
    b->InpVal1 = b->InpVal2 = DBL_MIN;
    b->PixDeflection = b->PixDeflection2 = 0;
    b->TickSpansCount = 10;
    b->TickLblDivisor = 1;
    if (ConstructObjIdPack(&b->id, &GLBL_BarGraphBoxObjCfg, n.c_str()) != 1) return -2;
    b->id->ocp = &GLBL_BarGraphBoxObjCfg;
    // A name longer than SIDstr is cut to fit and still terminated.
    std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", n.c_str());
    b->id->KeyMask = K_BGB_KEY_MASK;
    return 1;
}

// Writes the keys selected by KeyMask, or reads them back when Mode is 'R'. Both directions return
// 1 on success and -2 on failure. A failed read keeps the fields already stored, so the box may
// then hold a mix of old and new settings.
int RememberBarGraphBoxObj(BAR_GRAPH_BOX* b, TEXT_FILE_PACK* pack) {
    if (b == nullptr || b->id == nullptr) {
        NullArgumentError("RememberBarGraphBoxObj", "bgbp");
        return -2;
    }
    if (pack == nullptr || pack->fp == nullptr) {
        NullArgumentError("RememberBarGraphBoxObj", "tfp");
        return -2;
    }
    if (b->id->Mode != 'R') {
        for (int k = 0; k < K_BGB_KEY_COUNT; ++k) {
            if ((b->id->KeyMask & (1u << k)) == 0) continue;
            // A PixPerInput of 2.5 would be stored as 3. DrawBarGraphBox computes the scale afresh
            // and resets both input values, so the rounding does not reach the drawn bars.
            const double* f = FloatField(b, k);
            // The reader takes integers only, so a floating-point key is stored as its rounded value.
            const int v = f ? int(std::lround(std::clamp(*f, -99999.0, 99999.0))) : *IntField(b, k);
            if (WriteObjKeyLine(K_BGB_KEY_NAMES[size_t(k)], KtIntText(v), K_KT_INT_WIDTH, pack,
                                K_BGB_ERROR_ID, false, true) != 1)
                return -2;
        }
        return 1;
    }
    std::string key, value;
    // The mask sets how many lines are read at most, not which keys they hold: each line is
    // matched by its name, so the order in the file is free.
    for (int k = 0; k < K_BGB_KEY_COUNT; ++k) {
        if ((b->id->KeyMask & (1u << k)) == 0) continue;
        const int n = ReadSettingsKeyName(key, pack);
        // A paragraph that ends early is a success, and the remaining fields keep their values.
        // This test comes before the general test for negative results so that the end is not
        // taken for an error.
        if (n == K_END_OF_PARAGRAPH) return 1;
        if (n < 0 || ReadSettingsKeyValue(value, pack) < 0) return -2;
        const int field = FindObjKeyIndex(&GLBL_BarGraphBoxObjCfg, key);
        int v = 0;
        if (field < 0 || ParseKtInt(value, &v) != 1) return -2;
        if (double* f = FloatField(b, field))
            *f = v;
        else
            *IntField(b, field) = v;
    }
    return 1;
}

int RecallBarGraphBox(BAR_GRAPH_BOX* b, const char* paragraphName, const char* fileName) {
    if (b == nullptr || b->id == nullptr) {
        NullArgumentError("RecallBarGraphBox", "bgbp");
        return -2;
    }
    // Mode 'R' selects the reading branch of RememberBarGraphBoxObj. The paragraph name also
    // replaces the box's own name in SIDstr.
    b->id->Mode = 'R';
    std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", paragraphName ? paragraphName : "");
    TEXT_FILE_PACK pack;
    pack.FileName = fileName ? fileName : "";
    return RememberObjSettings(b, &pack);
}

// Starts with the requested decimals and adds more until the scaled value lies within 0.2 of a
// whole number. For 12.5 with no decimals, 13 is 0.5 away, so one decimal is tried, 125 fits, and
// the label is "12.5" if the cap allows it. The digits are built as a whole number and the point
// is put in last.
std::string FormatBgbTickLabel(double value, int leftPlaces, int rightPlaces) {
    const bool negative = value < 0;
    const double m = std::fabs(value);
    int d = std::max(rightPlaces, 0);
    int z = 0;
    double rounded = 0;
    // A repeating fraction never comes within 0.2 of a whole number: the decimals are capped.
    for (;;) {
        double s = m * std::pow(10.0, d);
        const double unit = std::pow(10.0, d);
        z = 0;
        // A value below 1 is scaled up to find its first digits: 0.5 with d = 0 gives z = 1, s = 5
        // and d = 1, hence "0.5". One that needs more than d + 1 extra places counts as zero: 0.05
        // with d = 0 needs two and becomes "0".
        if (s < unit && s != 0) {
            while (s * std::pow(10.0, z) < unit)
                ++z;
            s *= std::pow(10.0, z);
            if (z > d + 1) s = 0;
            d += z;
        }
        rounded = std::floor(s + 0.5);
        if (std::fabs(rounded - s) <= 0.2) break;
        // At the cap the value is rounded once more with exactly that many decimals. Clearing z
        // keeps the trimming below from removing any of them.
        if (d >= K_BGB_TICK_LABEL_MAX_DECIMALS) {
            d = K_BGB_TICK_LABEL_MAX_DECIMALS;
            z = 0;
            rounded = std::floor(m * std::pow(10.0, d) + 0.5);
            break;
        }
        ++d;
    }
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", rounded);
    std::string text = digits;
    // Pads with zeros on the left to the requested places: 5 with three left places and one
    // decimal has the digits "50", becomes "0050" and ends as "005.0".
    const size_t width = size_t(std::max(leftPlaces, 0) + d);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    // Removes at most the z places added for a small value, so requested decimals stay: 5 with one
    // decimal remains "5.0".
    for (int i = 0; i < z && d > 0 && text.size() > 1 && text.back() == '0'; ++i) {
        text.pop_back();
        --d;
    }
    if (d > 0) {
        // Guarantees a digit before the point when no left places were asked for: "5" with one
        // decimal becomes "05", then "0.5".
        if (text.size() <= size_t(d)) text.insert(0, size_t(d) + 1 - text.size(), '0');
        text.insert(text.size() - size_t(d), ".");
    }
    return negative ? "-" + text : text;
}

// Paints the whole box with an empty inside and prepares the state the bar routines need. The
// normal frame is drawn, so its colour loses the mark and the highlight colour gains it. Call this
// again after changing the position, size or scales, since the derived fields are computed here.
int DrawBarGraphBox(BAR_GRAPH_BOX* b) {
    if (b == nullptr) return 1;
    const int L = b->TLXploc, T = b->TLYploc, W = b->LRwide, H = b->TBhigh, F = b->FrameWidth;
    const bool vertical = b->Orient != K_BGB_ORIENT_HORIZONTAL;
    ImgSetFont(0, 10);
    DrawFrameRects(b, b->FrameNormColor);
    // The normal colour is now on screen.
    b->FrameNormColor = Unmarked(b->FrameNormColor);
    if (!Marked(b->FrameHighColor)) b->FrameHighColor += K_BGB_FRAME_MARK;

    const int span = vertical ? H : W;
    // Equal full and zero scales give no scale: bars stay empty and every tick reads the zero scale.
    b->PixPerInput = b->FullScale != b->ZeroScale ? double(span) / (b->FullScale - b->ZeroScale) : 0.0;
    if (b->TickSpansCount > 0) {
        // At least one pixel, or the loops below would not end when there are more spans than
        // pixels. The division drops the remainder: 250 pixels in 7 spans give a step of 35, so
        // the last tick stands at 245 pixels and, on a scale of 0 to 100, is labelled 98, the
        // value at its true position.
        const int step = std::max(1, span / b->TickSpansCount);
        if (vertical) {
            const int bottom = T + H + F;
            for (int y = bottom; y >= T + F; y -= step) {
                ImgSetColor(b->TickColor);
                ImgLine(L + W + 2 * F, y, L + W + 2 * F + b->TickLength, y);
                const std::string label =
                    FormatBgbTickLabel(TickValue(b, bottom - y), b->TickLeftPlaces, b->TickRightPlaces);
                ImgSetTextColors(b->TickLblColor, GLBL_PaletteMap[0]);
                const int lw = ImgTextWidth(label.c_str()), lh = ImgTextHeight(label.c_str());
                // The last term is half the average character width. The division relies on the
                // label having at least one character, which FormatBgbTickLabel ensures.
                const int x = L + W + 2 * F + b->TickLength - 2 + lw / (2 * int(label.size()));
                ImgOutTextXY(x, y - lh / 2, label.c_str());
            }
        } else {
            // One column left of the inside, the same place as the end of an empty horizontal bar,
            // so ticks and bar ends line up.
            const int first = L + F - 1;
            for (int x = first; x <= L + W + F - 1; x += step) {
                ImgSetColor(b->TickColor);
                ImgLine(x, T + H + 2 * F, x, T + H + 2 * F + b->TickLength);
                const std::string label =
                    FormatBgbTickLabel(TickValue(b, x - first), b->TickLeftPlaces, b->TickRightPlaces);
                ImgSetTextColors(b->TickLblColor, GLBL_PaletteMap[0]);
                const int lw = ImgTextWidth(label.c_str());
                ImgOutTextXY(x + 1 - lw / 2, T + H + 2 * F + b->TickLength + 3, label.c_str());
            }
        }
    }
    // The zero end lies one pixel outside the inside: BRYgs just below it for vertical boxes,
    // TLXgs just left of it for horizontal ones. A deflection of 0 then means that no pixel is
    // filled.
    if (vertical) {
        b->TLXgs = L + F;
        b->TLYgs = T + F;
        b->BRXgs = L + F + W - 1;
        b->BRYgs = T + F + H;
        b->PixDeflection = b->PixDeflection2 = b->BRYgs;
    } else {
        b->TLXgs = L + F - 1;
        b->TLYgs = T + F;
        b->BRXgs = L + F + W - 1;
        b->BRYgs = T + F + H - 1;
        b->PixDeflection = b->PixDeflection2 = b->TLXgs;
    }
    ImgSetFillColor(0, b->BackColor);
    ImgFillBar(L + F, T + F, L + F + W - 1, T + F + H - 1);
    // The inside has just been cleared, so the remembered values must go too; otherwise an
    // unchanged value would be skipped and its bar would stay missing.
    b->InpVal1 = b->InpVal2 = DBL_MIN;
    return 1;
}

// An unchanged value returns before any drawing, which keeps repeated updates cheap.
int DrawBgbSingleBar(BAR_GRAPH_BOX* b, double v) {
    if (b == nullptr || v == b->InpVal1) return 1;
    b->InpVal1 = v;
    if (b->Orient != K_BGB_ORIENT_HORIZONTAL) {
        MoveVerticalBar(b, b->TLXgs, b->BRXgs, v, &b->PixDeflection, b->SigColor);
        return 1;
    }
    const double d = RoundHalfAwayFromZero((v - b->ZeroScale) * b->PixPerInput);
    const int deflection = int(std::clamp(d, -32767.0, 32767.0));
    // Here the end is the last filled column. With TLXgs at 2 and 0.2 pixels per unit, the value
    // 50 gives x = 12 and fills columns 3 to 12; a drop to 25 gives x = 7 and clears columns 8 to
    // 12.
    const int x = std::clamp(b->TLXgs + deflection, b->TLXgs, b->BRXgs);
    if (x < b->PixDeflection) {
        ImgSetFillColor(0, b->BackColor);
        ImgFillBar(x + 1, b->TLYgs, b->PixDeflection, b->BRYgs);
    } else if (x > b->PixDeflection) {
        ImgSetFillColor(0, b->SigColor);
        ImgFillBar(b->PixDeflection + 1, b->TLYgs, x, b->BRYgs);
    }
    b->PixDeflection = x;
    return 1;
}

// Splits the inside into two columns, each with its own value and bar end, so a change in one
// leaves the other untouched. A width of 20 gives 10 and 10; with 21 the right bar gets the extra
// column. Horizontal boxes are refused with -2.
int DrawBgbDualBars(BAR_GRAPH_BOX* b, double a, double c) {
    if (b == nullptr) return -2;
    const int half = (b->BRXgs - b->TLXgs + 1) / 2;
    // A newly initialised box has all its inner corners at 0, which makes half 0, so
    // DrawBarGraphBox must run before the first dual update.
    if (half < 1) {
        return FatalShutDown("Dual channel bar graph is too narrow!");
    }
    if (b->Orient == K_BGB_ORIENT_HORIZONTAL) return -2;
    if (a != b->InpVal1) {
        b->InpVal1 = a;
        MoveVerticalBar(b, b->TLXgs, b->TLXgs + half - 1, a, &b->PixDeflection, b->SigColor);
    }
    if (c != b->InpVal2) {
        b->InpVal2 = c;
        MoveVerticalBar(b, b->TLXgs + half, b->BRXgs, c, &b->PixDeflection2, b->SigColor2);
    }
    return 1;
}

// Switches between the two frames and returns 1 if it drew, 0 if the wanted one was already shown.
// The marked colour is the one not on screen: from 15 and 1014, a highlight request draws with 14
// and leaves 1015 and 14. Any highlight value other than 1 asks for the normal frame.
int DrawBgbFrame(BAR_GRAPH_BOX* b, int highlight) {
    if (b == nullptr) return 0;
    // Restores the rule that exactly one colour is marked. If neither or both are, the normal
    // frame is taken to be the one on screen.
    if (!Marked(b->FrameNormColor) && !Marked(b->FrameHighColor)) b->FrameHighColor += K_BGB_FRAME_MARK;
    if (Marked(b->FrameNormColor) && Marked(b->FrameHighColor)) b->FrameNormColor -= K_BGB_FRAME_MARK;
    int& wanted = highlight == 1 ? b->FrameHighColor : b->FrameNormColor;
    int& other = highlight == 1 ? b->FrameNormColor : b->FrameHighColor;
    if (!Marked(wanted)) return 0;
    wanted -= K_BGB_FRAME_MARK;
    DrawFrameRects(b, wanted);
    if (!Marked(other)) other += K_BGB_FRAME_MARK;
    return 1;
}

int SetBgbFrameColors(BAR_GRAPH_BOX* b, int normColour, int highColour, int highlight) {
    if (b == nullptr) return 0;
    // A new colour keeps the slot's mark, so the box still knows which frame is on screen.
    if (normColour >= 0)
        b->FrameNormColor = Unmarked(normColour) + (Marked(b->FrameNormColor) ? K_BGB_FRAME_MARK : 0);
    // A negative colour leaves its slot alone. Any mark on the argument is removed first, so a
    // colour read from another box's field can be passed as it is.
    if (highColour >= 0)
        b->FrameHighColor = Unmarked(highColour) + (Marked(b->FrameHighColor) ? K_BGB_FRAME_MARK : 0);
    // K_NO_VALUE stores the colours without drawing; otherwise DrawBgbFrame paints just when the
    // shown frame has to change.
    if (highlight == K_NO_VALUE) return 0;
    return DrawBgbFrame(b, highlight == 1 ? 1 : 0);
}

// Scales by the register's userMax; the test for an unchanged value then applies to the scaled
// result.
int ShowBgbRegValue(BAR_GRAPH_BOX* b, int value, int reg) {
    return DrawBgbSingleBar(b, UserValue(value, reg));
}

// Like ShowBgbRegValue, but scaled by the register's rawMax.
int ShowBgbRegValueOfMax(BAR_GRAPH_BOX* b, int value, int reg) {
    return DrawBgbSingleBar(b, RawValue(value, reg));
}

// Both values use the rawMax of one register, so the two bars can be compared directly.
int ShowBgbDualValuesOneReg(BAR_GRAPH_BOX* b, int valueA, int valueB, int reg) {
    return DrawBgbDualBars(b, RawValue(valueA, reg), RawValue(valueB, reg));
}

// In this and the next three routines the suffix gives the scaling of the left and then the right
// bar: M goes through RawValue, S through UserValue.
int ShowBgbDualRegValues_MS(BAR_GRAPH_BOX* b, int valueA, int regA, int valueB, int regB) {
    return DrawBgbDualBars(b, RawValue(valueA, regA), UserValue(valueB, regB));
}

int ShowBgbDualRegValues_SM(BAR_GRAPH_BOX* b, int valueA, int regA, int valueB, int regB) {
    return DrawBgbDualBars(b, UserValue(valueA, regA), RawValue(valueB, regB));
}

int ShowBgbDualRegValues_MM(BAR_GRAPH_BOX* b, int valueA, int regA, int valueB, int regB) {
    return DrawBgbDualBars(b, RawValue(valueA, regA), RawValue(valueB, regB));
}

int ShowBgbDualRegValues_SS(BAR_GRAPH_BOX* b, int valueA, int regA, int valueB, int regB) {
    return DrawBgbDualBars(b, UserValue(valueA, regA), UserValue(valueB, regB));
}
