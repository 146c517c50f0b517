/*
 * Keeps the screens' push buttons as records and carries each one from settings paragraph to
 * picture to mouse click or arrow key. A button is built with defaults and can be read or written
 * through one table of keys that ties paragraph names to record fields. DrawButton paints it and
 * at the same time stores its mouse rectangle and text position, which the click tests, the
 * erasing and the number display depend on. Mouse routines share one global click, which the first
 * button hit uses up. Three of the navigation routines work from file-level lists or bounds and
 * need a K_NAV_BUILD call after the buttons are placed.
 */
#include "screenkit/CSRC_DrawnButtons.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "runtime/CSRC_TrackedAlloc.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenStates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

BUTTON** GLBL_BUTTONS = nullptr;

namespace {

// The stored keys of a button in file order: name, value type, and the field that holds the value.
struct BUTTON_FIELD {
    const char* name;
    int type;
    // Exactly one of number and text is set in a row of the table, matching the type; IntField and
    // TextField tell the two kinds apart by the null member.
    int BUTTON::*number;
    char* BUTTON::*text;
};
// A row's position is also its bit number in KeyMask and its place in a written paragraph, so
// inserting or moving a row changes what existing masks select. The masks are tested with 1u << k,
// which leaves room for 32 keys; 30 are in use.
constexpr std::array<BUTTON_FIELD, K_BUTTON_KEY_COUNT> K_BUTTON_FIELDS{{
    {"btext", KT_QSTRING, nullptr, &BUTTON::btext},
    {"BT_LineCount", KT_INT, &BUTTON::BT_LineCount, nullptr},
    {"btext2", KT_QSTRING, nullptr, &BUTTON::btext2},
    {"bval", KT_INT, &BUTTON::bval, nullptr},
    {"btext_color", KT_INT, &BUTTON::btext_color, nullptr},
    {"btext_color2", KT_INT, &BUTTON::btext_color2, nullptr},
    {"btext_font", KT_INT, &BUTTON::btext_font, nullptr},
    {"btext_dir", KT_INT, &BUTTON::btext_dir, nullptr},
    {"btext_size", KT_INT, &BUTTON::btext_size, nullptr},
    {"btext_height", KT_INT, &BUTTON::btext_height, nullptr},
    {"btext_width", KT_INT, &BUTTON::btext_width, nullptr},
    {"btext_X", KT_INT, &BUTTON::btext_X, nullptr},
    {"btext_Y", KT_INT, &BUTTON::btext_Y, nullptr},
    {"TLXploc", KT_INT, &BUTTON::TLXploc, nullptr},
    {"TLYploc", KT_INT, &BUTTON::TLYploc, nullptr},
    {"TBhigh", KT_INT, &BUTTON::TBhigh, nullptr},
    {"LRwide", KT_INT, &BUTTON::LRwide, nullptr},
    {"CornerRadius", KT_INT, &BUTTON::CornerRadius, nullptr},
    {"BackColor", KT_INT, &BUTTON::BackColor, nullptr},
    {"BackColor0", KT_INT, &BUTTON::BackColor0, nullptr},
    {"BackColor1", KT_INT, &BUTTON::BackColor1, nullptr},
    {"FrameNormColor", KT_INT, &BUTTON::FrameNormColor, nullptr},
    {"FrameHighColor", KT_INT, &BUTTON::FrameHighColor, nullptr},
    {"FrameWidth", KT_INT, &BUTTON::FrameWidth, nullptr},
    {"Shape", KT_INT, &BUTTON::Shape, nullptr},
    {"Highlight", KT_INT, &BUTTON::Highlight, nullptr},
    {"PressCode", KT_INT, &BUTTON::PressCode, nullptr},
    {"Tag", KT_INT, &BUTTON::Tag, nullptr},
    {"Visible", KT_INT, &BUTTON::Visible, nullptr},
    {"CanClick", KT_INT, &BUTTON::CanClick, nullptr},
}};

// Derived from the table at compile time, so names, types and fields cannot drift apart when a row
// is added. It has to live as long as the program because GLBL_ButtonObjCfg keeps a pointer to it.
constexpr std::array<const char*, K_BUTTON_KEY_COUNT> K_BUTTON_KEY_NAMES = [] {
    std::array<const char*, K_BUTTON_KEY_COUNT> names{};
    for (size_t k = 0; k < names.size(); ++k)
        names[k] = K_BUTTON_FIELDS[k].name;
    return names;
}();

// The key types, closed by the object type as the settings files expect.
constexpr std::array<int, K_BUTTON_KEY_COUNT + 1> K_BUTTON_KEY_TYPES = [] {
    std::array<int, K_BUTTON_KEY_COUNT + 1> types{};
    for (size_t k = 0; k < K_BUTTON_FIELDS.size(); ++k)
        types[k] = K_BUTTON_FIELDS[k].type;
    types[K_BUTTON_KEY_COUNT] = K_OBJTYPE_BUTTON;
    return types;
}();

int gNoNameCounter = 0;
int gGroupCounter = 0;

// Returns the value before advancing. The counter runs from 0 to 32700 and then starts again at 0,
// so generated names repeat after 32701 calls.
int NextCounter(int& counter) {
    const int value = counter;
    counter = counter >= 32700 ? 0 : counter + 1;
    return value;
}

// The integer field of key k (every key but the two texts), or null.
int* IntField(BUTTON* b, int k) {
    if (k < 0 || k >= K_BUTTON_KEY_COUNT || !K_BUTTON_FIELDS[size_t(k)].number) return nullptr;
    return &(b->*K_BUTTON_FIELDS[size_t(k)].number);
}

// The text field of key k (the two texts), or null.
char** TextField(BUTTON* b, int k) {
    if (k < 0 || k >= K_BUTTON_KEY_COUNT || !K_BUTTON_FIELDS[size_t(k)].text) return nullptr;
    return &(b->*K_BUTTON_FIELDS[size_t(k)].text);
}

int Fatal(const char* text) {
    return FatalShutDown(text);
}

// A text is stored as one quoted value of a fixed-width field on one line; anything else would break the
// paragraph for every later reader.
bool TextFitsField(const char* text) {
    // A null text counts as empty and fits.
    const std::string t = text ? text : "";
    // The two extra characters are the quotes WriteButton puts around the text.
    if (t.size() + 2 > size_t(K_BUTTON_QSTRING_WIDTH)) return false;
    return t.find_first_of(";=\r\n") == std::string::npos;
}

// Reads one name and value pair for each bit set in KeyMask. The name found in the file picks the
// field, so the pairs may come in another order than the table. Fields read before an error keep
// their new values.
int ReadButton(BUTTON* b, TEXT_FILE_PACK* pack) {
    std::string key, value;
    for (int k = 0; k < K_BUTTON_KEY_COUNT; ++k) {
        if ((b->id->KeyMask & (1u << k)) == 0) continue;
        const int n = ReadSettingsKeyName(key, pack);
        // A paragraph that ends early is accepted; the fields it does not mention keep what they
        // held, normally the defaults from InitButtonObject.
        if (n == K_END_OF_PARAGRAPH) return 1;
        if (n < 0) return -2;
        if (ReadSettingsKeyValue(value, pack) < 0) return -2;
        const int field = FindObjKeyIndex(&GLBL_ButtonObjCfg, key);
        if (field < 0) return -2;
        // Blanks and tabs outside the quotes are dropped, while those inside belong to the text
        // and are kept.
        if (char** slot = TextField(b, field)) {
            size_t s = 0, e = value.size();
            while (s < e && (value[s] == ' ' || value[s] == '\t'))
                ++s;
            while (e > s && (value[e - 1] == ' ' || value[e - 1] == '\t'))
                --e;
            const std::string t = value.substr(s, e - s);
            if (t.empty() || t.front() != '"') return Fatal("Internal Error #34875!");
            // The length test catches a lone quote, which is both first and last character and
            // would otherwise pass as an empty text.
            if (t.size() < 2 || t.back() != '"') return Fatal("Internal Error #96429!");
            ReplaceButtonTextSlot(slot, t.substr(1, t.size() - 2).c_str());
        } else {
            int v = 0;
            if (ParseKtInt(value, &v) != 1) return -2;
            *IntField(b, field) = v;
        }
    }
    return 1;
}

// Checks the selected texts before writing the first line, so a text that does not fit stops the
// write before half a paragraph is in the file.
int WriteButton(BUTTON* b, TEXT_FILE_PACK* pack) {
    for (int k = 0; k < K_BUTTON_KEY_COUNT; ++k) {
        if ((b->id->KeyMask & (1u << k)) == 0) continue;
        if (K_BUTTON_KEY_TYPES[size_t(k)] == KT_QSTRING && !TextFitsField(*TextField(b, k)))
            return Fatal(SettingsWriteErrorText(K_BUTTON_ERROR_ID, 1400, true).c_str());
    }
    for (int k = 0; k < K_BUTTON_KEY_COUNT; ++k) {
        if ((b->id->KeyMask & (1u << k)) == 0) continue;
        std::string value;
        int width = 0;
        if (K_BUTTON_KEY_TYPES[size_t(k)] == KT_INT) {
            value = KtIntText(*IntField(b, k));
            width = K_KT_INT_WIDTH;
        } else if (K_BUTTON_KEY_TYPES[size_t(k)] == KT_QSTRING) {
            const char* t = *TextField(b, k);
            // A null text is written as an empty pair of quotes and therefore comes back as an
            // allocated empty string, not as null. ButtonText and DrawButton treat the two alike.
            value = std::string("\"") + (t ? t : "") + "\"";
            width = K_BUTTON_QSTRING_WIDTH;
        } else {
            return Fatal("Internal Error #85391!");
        }
        if (WriteObjKeyLine(K_BUTTON_KEY_NAMES[size_t(k)], value, width, pack, K_BUTTON_ERROR_ID, false,
                            true) != 1)
            return -2;
    }
    return 1;
}

// Called from InitButtonObject, so the handler is known before an initialised button can reach
// RememberObjSettings. The handler casts the bare pointer to BUTTON, so only BUTTON records may
// carry this object type.
void RegisterButtonReaderWriter() {
    static bool done = false;
    if (done) return;
    done = true;
    SetObjTypeReaderWriter(K_OBJTYPE_BUTTON, [](void* r, TEXT_FILE_PACK* p) {
        return RememberButtonObj(static_cast<BUTTON*>(r), p);
    });
}

bool IsVisible(const BUTTON* b) {
    return b != nullptr && b->Visible != 0;
}

// Click searches and the sorted, distance and centre navigation ask for this stricter test;
// NextVisibleButtonIdx and CycleButtonsByKey are content with a visible button.
bool IsNavigable(const BUTTON* b) {
    return IsVisible(b) && b->CanClick != 0;
}

// The lines of a button text: split at '~' or a newline, at most ten, ending at the first empty line.
std::vector<std::string> ButtonLines(const char* text) {
    std::vector<std::string> lines;
    if (text == nullptr) return lines;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '~' || *p == '\n' || *p == '\0') {
            // The empty-line test also covers a trailing separator. "A~B~~C" gives A and B, "A~"
            // gives just A, and a text that starts with '~' gives no lines at all.
            if (line.empty() || lines.size() == size_t(K_BUTTON_MAX_LINES)) break;
            lines.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line += *p;
        }
    }
    return lines;
}

// Clamped before the narrowing cast, so 40000 is halved as 32767 rather than wrapping round to
// -25536.
int RoundedHalf(int value) {
    return RoundedDivInt16(int16_t(std::clamp(value, -32768, 32767)), 2);
}

} // namespace

const OBJ_CFG GLBL_ButtonObjCfg = {K_OBJTYPE_BUTTON, K_BUTTON_KEY_NAMES.data(), K_BUTTON_KEY_TYPES.data(),
                                   K_BUTTON_KEY_COUNT};

// Turns a colour number 0 to 15 into a palette entry through two tables: GLBL_ColorIdx first, then
// GLBL_PaletteMap. Numbers outside that range, at either step, pass through unchanged.
int LogicalColor(int k) {
    if (k < 0 || k > 15) return k;
    const int idx = GLBL_ColorIdx[size_t(k)];
    return (idx >= 0 && idx <= 15) ? GLBL_PaletteMap[size_t(idx)] : idx;
}

const char* ButtonText(const BUTTON* button) {
    return (button && button->btext) ? button->btext : "";
}

// The slot owns its text: it must hold null or an array made with new[]. The old text is freed
// before the new one is copied, so text must not point into the slot's own string. A null text
// leaves the slot null.
int ReplaceButtonTextSlot(char** slot, const char* text) {
    if (slot == nullptr) return -2;
    delete[] * slot;
    *slot = nullptr;
    if (text == nullptr) return 1;
    const size_t n = std::strlen(text);
    *slot = new char[n + 1];
    std::memcpy(*slot, text, n + 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Construction and storage

int ConstructButton(BUTTON** holder, const char* name) {
    if (holder == nullptr) {
        NullArgumentError("ConstructButton", "bpa");
        RequestProgramShutDown(0);
        return -2;
    }
    // A holder that already has a button counts as success and the button is left untouched, so
    // repeated calls do not reset it.
    if (*holder != nullptr) return 1;
    if (AllocTrackedObjects(holder, 1, "BUTTON", int(sizeof(BUTTON)), "ConstructButton") == nullptr)
        return -2;
    if (InitButtonObject(*holder, name, 0, 0, 21, 100, 3) != 1) return -2;
    (*holder)->id->KeyMask = K_BUTTON_KEY_MASK;
    return 1;
}

// Sets each field to its default, then builds the screen rectangle, the mouse rectangle and the id
// pack. The result is visible but not clickable and has no caption; the screen or a settings
// paragraph supplies the rest.
int InitButtonObject(BUTTON* b, const char* name, int x, int y, int height, int width, int frameWidth) {
    if (b == nullptr) {
        NullArgumentError("InitButtonObject", "bp");
        return -2;
    }
    RegisterButtonReaderWriter();
    std::string n = name ? name : "";
    if (n.empty()) n = "BTN_NoName_" + std::to_string(NextCounter(gNoNameCounter));
    // This frees whatever the two text slots hold, so a fresh record must arrive with both of them
    // null.
    ReplaceButtonTextSlot(&b->btext, nullptr);
    ReplaceButtonTextSlot(&b->btext2, nullptr);
    b->BT_LineCount = 1;
    b->bval = K_NO_VALUE;
    b->btext_color = LogicalColor(0);
    b->btext_color2 = K_NO_VALUE;
    b->btext_font = 0;
    b->btext_dir = 0;
    b->btext_size = 1;
    // Text position and size stay unset until DrawButton lays out a caption or a paragraph
    // supplies them.
    b->btext_height = K_NO_VALUE;
    b->btext_width = K_NO_VALUE;
    b->btext_X = K_NO_VALUE;
    b->btext_Y = K_NO_VALUE;
    b->TLXploc = x < 0 ? K_NO_VALUE : x;
    b->TLYploc = y < 0 ? K_NO_VALUE : y;
    // Sizes below 1 fall back to 21 high and 100 wide, and the frame to one pixel, so drawing
    // starts from a real rectangle.
    b->TBhigh = height < 1 ? 21 : height;
    b->LRwide = width < 1 ? 100 : width;
    b->CornerRadius = 10;
    b->BackColor = LogicalColor(7);
    b->BackColor0 = LogicalColor(0);
    b->BackColor1 = LogicalColor(15);
    b->FrameNormColor = LogicalColor(0);
    b->FrameHighColor = LogicalColor(14);
    b->FrameWidth = frameWidth < 1 ? 1 : frameWidth;
    b->Shape = 0;
    b->Highlight = 0;
    b->PressCode = K_NO_VALUE;
    b->Tag = K_NO_VALUE;
    b->Visible = 1;
    b->CanClick = 0;
    // The unset left edge makes ClickInButton ignore the button until SetButtonMouseRectangle has
    // filled the rectangle, which happens at the first DrawButton.
    if (BuildScreenRect(&b->ScrnRect) != 1 || BuildMouseHitRectangle(&b->MouseRect) != 1) return -2;
    *b->MouseRect = {K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE};
    if (ConstructObjIdPack(&b->id, &GLBL_ButtonObjCfg, n.c_str()) != 1) return -2;
    b->id->ocp = &GLBL_ButtonObjCfg;
    std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", n.c_str());
    b->id->KeyMask = K_BUTTON_KEY_MASK;
    return 1;
}

// Makes the pointer array and one default button for each slot. An array that already exists, or a
// count below 1, is left alone.
void AllocButtonArray(BUTTON*** holder, int count, const char* groupName) {
    if (holder == nullptr) {
        NullArgumentError("AllocButtonArray", "BtnArray");
        RequestProgramShutDown(0);
        return;
    }
    if (*holder != nullptr || count < 1) return;
    if (AllocTrackedObjects(holder, unsigned(count), "BUTTON_PTR", int(sizeof(BUTTON*)),
                            "AllocButtonArray") == nullptr)
        return;
    std::string group = groupName ? groupName : "";
    // A nameless group gets a numbered prefix that already ends in an underscore, so group 5 names
    // its button 7 "BTN_Grp_005__007". A named group "Main" gives "Main_007", the same form
    // RememberButtonsGroup uses for paragraph names.
    if (group.empty()) {
        char g[32];
        std::snprintf(g, sizeof g, "BTN_Grp_%.3d_", NextCounter(gGroupCounter));
        group = g;
    }
    for (int i = 0; i < count; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.3d", i);
        ConstructButton(&(*holder)[i], (group + suffix).c_str());
    }
}

// Reads or writes a row of buttons as paragraphs group_000, group_001 and so on. Mode 'R' reads
// and any other value writes. It returns count when all went through; a failed button ends the
// loop and shuts the program down with the expected and reached numbers.
int RememberButtonsGroup(BUTTON** buttons, int count, const char* groupName, const char* fileName, int mode) {
    int done = 0;
    for (int i = 0; i < count; ++i) {
        if (buttons == nullptr || buttons[i] == nullptr || buttons[i]->id == nullptr) {
            NullArgumentError("RememberButtonsGroup", "btn[idx]");
            return 0;
        }
        BUTTON* b = buttons[i];
        const std::string ownName = b->id->SIDstr;
        b->id->Mode = mode == 'R' ? 'R' : 'W';
        // The paragraph is found by the button's id string, so the group name is lent to it for
        // this one call.
        std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s_%.3d", groupName ? groupName : "", i);
        TEXT_FILE_PACK pack;
        pack.FileName = fileName ? fileName : "";
        const int rc = RememberObjSettings(b, &pack);
        // Put back before the result is looked at, so a failed button keeps its own name too.
        std::snprintf(b->id->SIDstr, sizeof b->id->SIDstr, "%s", ownName.c_str());
        if (rc != 1) break;
        ++done;
    }
    if (done < count) {
        char text[512];
        std::snprintf(text, sizeof text, "%s: Cannot find settings paragraph %s! (Exp=%d; Rec=%d)",
                      "RememberButtonsGroup", groupName ? groupName : "", count, done);
        FatalShutDown(text);
        return 0;
    }
    return done;
}

// Unlike the group routine, this leaves the paragraph name in place as the button's name, and
// hands the result of the read back to the caller.
int RecallSingleButton(BUTTON* button, const char* paragraphName, const char* fileName) {
    if (button == nullptr) {
        NullArgumentError("RecallSingleButton", "btn");
        return -2;
    }
    if (button->id == nullptr) {
        NullArgumentError("RecallSingleButton", "btn->id");
        return -2;
    }
    if (fileName == nullptr) {
        NullArgumentError("RecallSingleButton", "fileName");
        return -2;
    }
    button->id->Mode = 'R';
    std::snprintf(button->id->SIDstr, sizeof button->id->SIDstr, "%s", paragraphName ? paragraphName : "");
    TEXT_FILE_PACK pack;
    pack.FileName = fileName;
    return RememberObjSettings(button, &pack);
}

// The handler RememberObjSettings reaches through the registered object type. It needs an open
// file in the pack, and the Mode left in the id pack by the callers above decides the direction.
int RememberButtonObj(BUTTON* button, TEXT_FILE_PACK* pack) {
    if (button == nullptr || button->id == nullptr) {
        NullArgumentError("RememberButtonObj", "bp");
        return -2;
    }
    if (pack == nullptr || pack->fp == nullptr) {
        NullArgumentError("RememberButtonObj", "tfp");
        return -2;
    }
    return button->id->Mode == 'R' ? ReadButton(button, pack) : WriteButton(button, pack);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

int DrawRoundedRect(int x, int y, int w, int h, int r, int colour, int lineStyle, int thickness) {
    const int saved = ImgGetColor();
    if (colour != K_NO_VALUE) ImgSetColor(colour);
    ImgSetLineStyle(lineStyle == K_NO_VALUE ? 0 : lineStyle, thickness == K_NO_VALUE ? 1 : thickness);
    // Lines leave out their end point, so the ends reach past the joints to meet the arcs. With y
    // 0, h 21 and r 10 this runs from 10 to 8 and paints rows 10 and 9.
    ImgLine(x, y + h - r - 1, x, y + r - 2);
    ImgArc(x + r, y + r, 90, 180, r);
    ImgLine(x + r - 2, y, x + w - r + 1, y);
    ImgArc(x + w - r, y + r, 0, 90, r);
    ImgLine(x + w - 1, y + r - 1, x + w - 1, y + h - r + 1);
    ImgArc(x + w - r, y + h - r, 270, 0, r);
    ImgLine(x + w - r + 1, y + h - 1, x + r - 2, y + h - 1);
    ImgArc(x + r, y + h - r, 180, 270, r);
    ImgSetColor(saved);
    return 1;
}

namespace {

// Draws FrameWidth one-pixel rings, each one further out; width 3 at x 50 puts left edges at 50,
// 49 and 48. For the rounded shape the radius grows with the ring, which keeps the arc centres
// fixed and the rings parallel. Other shapes get no frame.
void DrawFrames(const BUTTON* b, int colour) {
    const int x = b->TLXploc, y = b->TLYploc;
    if (b->Shape == 0) {
        ImgSetColor(colour);
        ImgSetLineStyle(0, 1);
        for (int i = 0; i < b->FrameWidth; ++i)
            ImgRectangle(x - i, y - i, x + b->LRwide + i, y + b->TBhigh + i);
    } else if (b->Shape == 1) {
        for (int i = 0; i < b->FrameWidth; ++i)
            DrawRoundedRect(x - i, y - i, b->LRwide + 2 * i, b->TBhigh + 2 * i, b->CornerRadius + i, colour,
                            0, 1);
    }
}

} // namespace

// The state is stored as well as drawn, so a later DrawButton brings back the same frame. Only the
// value 1 highlights. A hidden button is skipped and its stored state stays as it was.
int DrawButtonFrame(BUTTON* b, int highlight) {
    if (!IsVisible(b)) return 1;
    b->Highlight = highlight == 1 ? 1 : 0;
    DrawFrames(b, b->Highlight ? b->FrameHighColor : b->FrameNormColor);
    return 1;
}

// The old frame is drawn first, so a call with the same button twice leaves it highlighted, and
// where frames overlap the new highlight lies on top.
void MoveButtonHighlight(BUTTON* from, BUTTON* to) {
    if (IsVisible(from)) DrawButtonFrame(from, 0);
    if (IsVisible(to)) DrawButtonFrame(to, 1);
}

// Paints from back to front: frame, background, text, frame again. The mouse rectangle is
// refreshed here too, so a button that was moved or resized has to be redrawn before clicks match
// it.
int DrawButton(BUTTON* b) {
    if (!IsVisible(b)) return 1;
    const int x = b->TLXploc, y = b->TLYploc;
    SetButtonMouseRectangle(b);
    // The normal colour comes first even on a highlighted button, because the flood fill of the
    // rounded shape stops at FrameNormColor. The highlight is painted by the last call.
    DrawFrames(b, b->FrameNormColor);
    if (b->Shape == 0) {
        if (b->BackColor != K_NO_VALUE) {
            ImgSetFillColor(0, b->BackColor);
            // A bar includes both corners, so it stays one pixel inside the frame: with LRwide 100
            // it fills x + 1 to x + 99.
            ImgFillBar(x + 1, y + 1, x + b->LRwide - 1, y + b->TBhigh - 1);
        }
    } else if (b->Shape == 1) {
        // Unlike the plain shape, the rounded one is always filled: an unset background fills white.
        ImgSetFillColor(0, b->BackColor);
        ImgFloodFill(x + b->LRwide / 2, y + b->TBhigh / 2, b->FrameNormColor);
    }
    if (b->btext != nullptr && b->btext[0] != '\0') {
        const std::vector<std::string> lines = ButtonLines(b->btext);
        ImgSetFont(b->btext_font, b->btext_size);
        ImgSetTextColors(b->btext_color, b->BackColor);
        const int n = int(lines.size());
        for (int i = 0; i < n; ++i) {
            const char* line = lines[size_t(i)].c_str();
            const int w = ImgTextWidth(line);
            const int h = ImgTextHeight(line);
            const int left = x + RoundedHalf(b->LRwide - w);
            const int top = y - 1 + RoundedHalf(b->TBhigh - h * n) + h * i;
            // The first line's box is kept: EraseButtonText clears it and ShowButtonRegValue
            // writes its number there.
            if (i == 0) {
                b->btext_X = left;
                b->btext_Y = top;
                b->btext_width = w;
                b->btext_height = h;
            }
            ImgOutTextXY(left, top, line);
        }
        // The caption has replaced whatever value was on show, so the next value or flag update
        // must not be skipped as unchanged.
        b->bval = K_NO_VALUE;
    }
    DrawFrames(b, b->Highlight ? b->FrameHighColor : b->FrameNormColor);
    return 1;
}

// Works on the box left by the last drawing, so it has to run before the text, its position or the
// background colour changes. It does nothing until a position is known. The pen is left in the
// text colour.
void EraseButtonText(BUTTON* b) {
    if (!IsVisible(b) || b->btext == nullptr || b->btext_X < 0 || b->btext_Y < 0) return;
    ImgSetFillColor(0, b->BackColor);
    ImgFillBar(b->btext_X, b->btext_Y, b->btext_X + b->btext_width, b->btext_Y + b->btext_height);
    ImgSetColor(b->btext_color);
}

// Widest means most characters, not most pixels, and the first of equals wins: "AB~WWW~iii"
// returns 3 with index 1 and length 3. Each output pointer may be null. Without lines the outputs
// are an empty string, 0 and 0.
int SplitButtonTextLines(const char* text, std::string* widestLine, int* widestIndex, int* widestLength) {
    const std::vector<std::string> lines = ButtonLines(text);
    int best = -1;
    for (size_t i = 0; i < lines.size(); ++i)
        if (best < 0 || lines[i].size() > lines[size_t(best)].size()) best = int(i);
    if (widestLine) *widestLine = best < 0 ? std::string() : lines[size_t(best)];
    if (widestIndex) *widestIndex = best < 0 ? 0 : best;
    if (widestLength) *widestLength = best < 0 ? 0 : int(lines[size_t(best)].size());
    return int(lines.size());
}

// Sets the size without redrawing, so it belongs before DrawButton. An empty caption gives width
// 24 and leaves the height.
int FitButtonToText(BUTTON* b) {
    if (b == nullptr) return 0;
    ImgSetFont(b->btext_font, b->btext_size);
    std::string widest;
    const int n = SplitButtonTextLines(b->btext, &widest, nullptr, nullptr);
    if (n == 0) {
        b->LRwide = 8 + 2 * 8;
        return b->LRwide;
    }
    const int w = ImgTextWidth(widest.c_str());
    const int c = int(widest.size());
    // Adds one average character on each side: 10 characters in 73 pixels give 73 + 2 * 7 = 87.
    // The division is sound because a line from ButtonLines has at least one character.
    b->LRwide = std::max(20, w + 2 * (w / c));
    // The height follows the text only for several lines: two lines of 13 give 30.
    if (n > 1) b->TBhigh = ImgTextHeight(widest.c_str()) * n + 4;
    return b->LRwide;
}

int SetButtonText(BUTTON* b, const char* text) {
    if (b == nullptr) return 0;
    // Cut to the limit before comparing; otherwise an overlong text would differ from the stored
    // one at each call and redraw the button every time.
    const std::string wanted = std::string(text ? text : "").substr(0, size_t(K_BUTTON_TEXT_MAX_CHARS));
    if (wanted == ButtonText(b)) return 0;
    EraseButtonText(b);
    ReplaceButtonTextSlot(&b->btext, wanted.c_str());
    DrawButton(b);
    return 1;
}

int SetButtonBackColorByFlag(BUTTON* b, int colourOff, int colourOn, int flag) {
    if (b == nullptr) return 0;
    const int wanted = flag != 0 ? colourOn : colourOff;
    if (wanted == b->BackColor) return 0;
    b->BackColor = wanted;
    DrawButton(b);
    return 1;
}

// With both colours given, the colours decide whether the state has changed, so the two states
// must differ in at least one of them for the caption to switch. If either colour is negative, the
// colours stay and only the caption is compared and replaced.
int SetButtonTwoState(BUTTON* b, int backOff, int textColourOff, const char* textOff, int backOn,
                      int textColourOn, const char* textOn, int state) {
    if (b == nullptr) return 0;
    const int back = state != 0 ? backOn : backOff;
    const int colour = state != 0 ? textColourOn : textColourOff;
    const char* text = state != 0 ? textOn : textOff;
    int redrawn = 0;
    if (back >= 0 && colour >= 0) {
        if (back != b->BackColor || colour != b->btext_color) {
            EraseButtonText(b);
            b->BackColor = back;
            b->btext_color = colour;
            // The shortened copy is complete before the old caption is freed, so the caller may
            // pass the button's present text.
            ReplaceButtonTextSlot(
                &b->btext, std::string(text ? text : "").substr(0, size_t(K_BUTTON_TEXT_MAX_CHARS)).c_str());
            DrawButton(b);
            redrawn = 1;
        }
    } else {
        redrawn = SetButtonText(b, text);
    }
    // Stored after the drawing, because DrawButton clears bval whenever it draws a caption.
    b->bval = state;
    return redrawn;
}

// Writes a scaled number where the caption's first line began, without repainting the whole
// button. An unchanged value returns at once, so it can be called on each screen refresh.
void ShowButtonRegValue(BUTTON* b, int value, int reg, int decimals, int integerDigits) {
    if (b == nullptr || value == b->bval) return;
    b->bval = value;
    // Clears the width of the previous text, since the new number may be shorter, as when 100
    // becomes 99.
    EraseButtonText(b);
    if (!IsVisible(b) || b->btext_X < 0 || b->btext_Y < 0) return;
    const REG_ATTR& attr = RegAttrOf(reg);
    // A record without a user range (the reserves) shows the value unscaled rather than dividing by 0.
    const int divisor = attr.userMax != 0 ? attr.userMax : 1;
    const int multiplier = attr.userMax != 0 ? attr.dispRef : 1;
    const int step = attr.dispMode == 4 ? 100 : 1;
    const std::string text = ScaledValueText(value, divisor, multiplier, step, decimals, integerDigits);
    ImgSetFont(b->btext_font, b->btext_size);
    ImgSetTextColors(b->btext_color, b->BackColor);
    ImgOutTextXY(b->btext_X, b->btext_Y, text.c_str());
    // Remembers the new width so that the next erase covers this number; the height stays that of
    // the caption.
    b->btext_width = ImgTextWidth(text.c_str());
}

// Shows a button over the picture and later puts the covered pixels back. The area is worked out
// again on hiding, so position, size, frame width and origin must not change in between. It
// returns 1 only when something was shown or hidden.
int ShowOrHideMsgButton(BUTTON* b, int op) {
    if (b == nullptr || b->ScrnRect == nullptr) return 0;
    // Frames wider than a pixel lie outside the button's rectangle (DrawFrames): the saved area takes them
    // in, or hiding the button leaves them behind.
    const int frame = std::max(0, b->FrameWidth - 1);
    // The drawing routines add the origin themselves; here it is added by hand. At x 50 with width
    // 100, frame 3 and origin 0 the area runs from 48 to 153, and the outermost frame line is at
    // 152.
    const int x1 = b->TLXploc + GLBL_DrawOrigin.x - frame, y1 = b->TLYploc + GLBL_DrawOrigin.y - frame;
    const int x2 = x1 + b->LRwide + 1 + 2 * frame, y2 = y1 + b->TBhigh + 1 + 2 * frame;
    if (op == K_MSGBTN_SHOW) {
        // State 'W' means the background is already held; saving again would store the button
        // itself as its background.
        if (b->ScrnRect->State == 'W') return 0;
        if (SaveOrRecallScreenRect(x1, y1, x2, y2, b->ScrnRect, 'W') != 1) {
            Fatal("Internal program failure!");
            return 0;
        }
        DrawButton(b);
        ImgRepaint();
        return 1;
    }
    if (op == K_MSGBTN_HIDE) {
        if (b->ScrnRect->State != 'W') return 0;
        if (SaveOrRecallScreenRect(x1, y1, x2, y2, b->ScrnRect, 'R') != 1) {
            Fatal("Internal program failure!");
            return 0;
        }
        ImgRepaint();
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

int SetButtonMouseRectangle(BUTTON* b) {
    if (b == nullptr || b->MouseRect == nullptr) {
        NullArgumentError("SetButtonMouseRectangle", "bp->MouseRect");
        return -2;
    }
    if (b->FrameWidth < 0 || b->TLXploc < 0 || b->TLYploc < 0 || b->LRwide < 0 || b->TBhigh < 0) return -2;
    const int f = b->FrameWidth - 1;
    *b->MouseRect = {b->TLXploc - f, b->TLYploc - f, b->TLXploc + b->LRwide + f, b->TLYploc + b->TBhigh + f};
    return 1;
}

namespace {

// Tests the pending click against the rectangle, edges included. A miss leaves the click for the
// next button.
int ClickInButton(BUTTON* b, int which) {
    if (b == nullptr || b->MouseRect == nullptr || GLBL_MouseClickBtn != which) return 0;
    const MOUSE_HIT_RECT& r = *b->MouseRect;
    if (r.left == K_NO_VALUE) return 0;
    const int x = GLBL_MouseClickX - GLBL_DrawOrigin.x, y = GLBL_MouseClickY - GLBL_DrawOrigin.y;
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) return 0;
    // A hit uses up the click, so the same click cannot trigger a second button or a second pass
    // of the caller's loop.
    GLBL_MouseClickBtn = GLBL_MouseClickX = GLBL_MouseClickY = K_NO_VALUE;
    return 1;
}

// Searches lo to hi, both included, and returns the index in the whole array. Where buttons
// overlap the lower index wins.
int FindClicked(BUTTON** buttons, int lo, int hi, int which) {
    if (buttons == nullptr || GLBL_MouseClickBtn != which || hi < lo) return K_NO_VALUE;
    for (int i = lo; i <= hi; ++i)
        if (IsNavigable(buttons[i]) && ClickInButton(buttons[i], which)) return i;
    return K_NO_VALUE;
}

} // namespace

int LeftClickInButton(BUTTON* b) {
    return ClickInButton(b, K_MOUSE_LEFT);
}

int RightClickInButton(BUTTON* b) {
    return ClickInButton(b, K_MOUSE_RIGHT);
}

int FindLeftClickedButton(BUTTON** buttons, int lo, int hi) {
    return FindClicked(buttons, lo, hi, K_MOUSE_LEFT);
}

int FindRightClickedButton(BUTTON** buttons, int lo, int hi) {
    return FindClicked(buttons, lo, hi, K_MOUSE_RIGHT);
}

// Turns a click into a new selection. When it returns 1, code holds the mouse button, raised by 8
// if the click fell on the button that was already selected; MouseCodeToKey gives the raised codes
// keys of their own.
int MouseHitButtons(BUTTON** buttons, int lo, int hi, int* selected, int* code) {
    // Saved first, because a successful search resets the global click.
    const int click = GLBL_MouseClickBtn;
    if (code) *code = click;
    int hit = K_NO_VALUE;
    if (click == K_MOUSE_LEFT) hit = FindLeftClickedButton(buttons, lo, hi);
    if (click == K_MOUSE_RIGHT) hit = FindRightClickedButton(buttons, lo, hi);
    const int current = selected ? *selected : -1;
    if (hit >= 0 && current >= 0) {
        DrawButtonFrame(buttons[current], 0);
        DrawButtonFrame(buttons[hit], 1);
        if (hit != current) {
            *selected = hit;
            // Brings the new highlight to the window and holds it for a moment before the caller
            // acts on the selection.
            ImgRepaint();
            DelayMs(100);
        } else if (code) {
            *code += 8;
        }
        return 1;
    }
    if (code) *code = K_NO_VALUE;
    return 0;
}

int MouseCodeToKey(int code, int* key) {
    if (key == nullptr) return 0;
    switch (code) {
        case 0:
        case 1:
            *key = K_KEY_ENTER;
            return 1;
        case 8:
            *key = 0x0D2B;
            return 1;
        case 9:
            *key = 0x0C2D;
            return 1;
        // No click counts as success and leaves key alone, so a key the caller already holds
        // survives. An unknown code clears it and returns 0.
        case K_NO_VALUE:
            return 1;
        default:
            *key = 0;
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

int IsUpKey(int key) {
    return key == 0x4800 || key == 0x48E0 || key == 0x4838;
}
int IsDownKey(int key) {
    return key == 0x5000 || key == 0x50E0 || key == 0x5032;
}
// Shift+Tab counts as left here and Tab as right below, so the navigation routines that use these
// tests follow the Tab key as well.
int IsLeftKey(int key) {
    return key == 0x4B00 || key == 0x4BE0 || key == 0x4B34 || key == K_KEY_SHIFT_TAB;
}
int IsRightKey(int key) {
    return key == 0x4D00 || key == 0x4DE0 || key == 0x4D36 || key == K_KEY_TAB;
}
int IsNavPrevKey(int key) {
    return IsUpKey(key) || IsLeftKey(key);
}
int IsNavNextKey(int key) {
    return IsDownKey(key) || IsRightKey(key);
}

// Has two modes. With a start index it looks forward from there, start included, and ignores
// direction. Without one it steps from selected in the given direction. If nothing in the range is
// visible, selected comes back.
int NextVisibleButtonIdx(int direction, int start, int selected, BUTTON** buttons, int lo, int hi) {
    if (buttons == nullptr || hi < lo) return selected;
    const int n = hi - lo + 1;
    // Brings an index back into lo to hi. The second addition is needed because the remainder of a
    // negative number is negative in C++: for lo 2 and hi 5, index 6 becomes 2 and index 1 becomes
    // 5.
    auto wrap = [&](int i) { return lo + (((i - lo) % n) + n) % n; };
    if (start != K_NO_VALUE) {
        for (int k = 0; k < n; ++k) {
            const int i = wrap(start + k);
            if (IsVisible(buttons[i])) return i;
        }
        return selected;
    }
    const int step = direction < 0 ? -1 : 1;
    int i = selected;
    for (int k = 0; k < n; ++k) {
        i = wrap(i + step);
        if (IsVisible(buttons[i])) return i;
    }
    return selected;
}

// Treats the buttons as one ring: up and left go back, down and right go forward. K_NO_VALUE says
// the key was not a navigation key, while current says it was but no other visible button exists.
int CycleButtonsByKey(int key, int current, BUTTON** buttons, int count) {
    if (key == K_NAV_BUILD) return K_NO_VALUE;
    int step = 0;
    if (IsNavPrevKey(key)) step = -1;
    if (IsNavNextKey(key)) step = 1;
    if (step == 0) return K_NO_VALUE;
    if (buttons == nullptr || count < 1) return current;
    int i = current;
    for (int k = 1; k < count; ++k) {
        i = ((i + step) % count + count) % count;
        if (i != current && IsVisible(buttons[i])) return i;
    }
    return current;
}

namespace {

struct SORTED_XY_NAV {
    std::vector<TAGGED_XY_LOC> byX; // column by column
    std::vector<TAGGED_XY_LOC> byY; // row by row
    // Positions in the sorted lists, not button numbers. topFirst and bottomLast index byX;
    // leftFirst and rightLast index byY.
    int topFirst = 0, bottomLast = 0, leftFirst = 0, rightLast = 0;
};
// Holds the lists of one screen at a time, so each screen has to build again before its first key.
SORTED_XY_NAV gSortedXY;

std::vector<TAGGED_XY_LOC> SortedLocs(const std::vector<TAGGED_XY_LOC>& locs,
                                      int (*compare)(const void*, const void*)) {
    std::vector<TAGGED_XY_LOC> copy = locs;
    std::vector<TAGGED_XY_LOC*> ptrs;
    for (auto& l : copy)
        ptrs.push_back(&l);
    // The sort runs over pointers, so the compare function receives pointers to pointers. The
    // entries are copied out afterwards because the pointers refer to the local copy.
    std::qsort(ptrs.data(), ptrs.size(), sizeof(TAGGED_XY_LOC*), compare);
    std::vector<TAGGED_XY_LOC> out;
    for (auto* p : ptrs)
        out.push_back(*p);
    return out;
}

// Walks a sorted list from the current entry, one way, for the first entry beyond it on the axis.
int ScanSorted(const std::vector<TAGGED_XY_LOC>& list, int pos, int step, bool useX, int pastEntry,
               int wrapTo) {
    // Take a list whose Y values are 0, 50, 0, 50, walked downwards. From position 0 the next
    // entry, 50, lies beyond and is taken. From position 1 neither later entry is below 50;
    // position 3 is bottomLast, so the walk jumps to topFirst, position 0.
    const int n = int(list.size());
    const TAGGED_XY_LOC& cur = list[size_t(pos)];
    int j = pos;
    for (;;) {
        j = ((j + step) % n + n) % n;
        // Back at the start without a match: the plain neighbour in the list is taken, which for a
        // single button is the button itself. This also guarantees that the loop ends.
        if (j == pos) return list[size_t(((pos + step) % n + n) % n)].Tag;
        const TAGGED_XY_LOC& e = list[size_t(j)];
        const int a = useX ? e.X : e.Y, c = useX ? cur.X : cur.Y;
        if (step < 0 ? a < c : a > c) return e.Tag;
        if (j == pastEntry) return list[size_t(wrapTo)].Tag;
    }
}

int PositionOf(const std::vector<TAGGED_XY_LOC>& list, int tag) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Tag == tag) return int(i);
    return -1;
}

} // namespace

// Build the lists with K_NAV_BUILD, then pass key codes. Up and down walk the column list, left
// and right the row list. Buttons that are moved, shown or hidden later are not noticed until the
// next build.
int NavButtonsBySortedXY(int code, int current, BUTTON** buttons, int count) {
    SORTED_XY_NAV& nav = gSortedXY;
    if (code == K_NAV_BUILD) {
        // A screen with too many buttons must not walk the previous screen's lists.
        nav = SORTED_XY_NAV{};
        if (count > K_NAV_SORTED_XY_MAX || buttons == nullptr) return K_NO_VALUE;
        std::vector<TAGGED_XY_LOC> locs;
        for (int i = 0; i < count; ++i)
            if (IsNavigable(buttons[i])) locs.push_back({i, buttons[i]->TLXploc, buttons[i]->TLYploc});
        if (locs.empty()) return K_NO_VALUE;
        nav.byX = SortedLocs(locs, CompareTaggedXYLocsByX);
        nav.byY = SortedLocs(locs, CompareTaggedXYLocsByY);
        int minX = locs[0].X, maxX = locs[0].X, minY = locs[0].Y, maxY = locs[0].Y;
        for (const auto& l : locs) {
            minX = std::min(minX, l.X);
            maxX = std::max(maxX, l.X);
            minY = std::min(minY, l.Y);
            maxY = std::max(maxY, l.Y);
        }
        const int n = int(locs.size());
        // Runs downwards so that the last assignment is the lowest matching position; the loops
        // for bottomLast and rightLast run upwards to end on the highest.
        for (int i = n - 1; i >= 0; --i)
            if (nav.byX[size_t(i)].Y == minY) nav.topFirst = i;
        for (int i = 0; i < n; ++i)
            if (nav.byX[size_t(i)].Y == maxY) nav.bottomLast = i;
        for (int i = n - 1; i >= 0; --i)
            if (nav.byY[size_t(i)].X == minX) nav.leftFirst = i;
        for (int i = 0; i < n; ++i)
            if (nav.byY[size_t(i)].X == maxX) nav.rightLast = i;
        return K_NO_VALUE;
    }
    // With no lists built, any code selects button 0.
    if (nav.byX.empty()) return 0;
    const bool vertical = IsUpKey(code) || IsDownKey(code);
    const bool horizontal = IsLeftKey(code) || IsRightKey(code);
    if (!vertical && !horizontal) return K_NO_VALUE;
    const std::vector<TAGGED_XY_LOC>& list = vertical ? nav.byX : nav.byY;
    const int pos = PositionOf(list, current);
    // The current button was not visible and clickable at build time, so there is no place to walk
    // from.
    if (pos < 0) return K_NO_VALUE;
    if (IsUpKey(code)) return ScanSorted(list, pos, -1, false, nav.topFirst, nav.bottomLast);
    if (IsDownKey(code)) return ScanSorted(list, pos, 1, false, nav.bottomLast, nav.topFirst);
    if (IsLeftKey(code)) return ScanSorted(list, pos, -1, true, nav.leftFirst, nav.rightLast);
    return ScanSorted(list, pos, 1, true, nav.rightLast, nav.leftFirst);
}

namespace {
// Twice the span of the button positions, set by the build call of NavButtonsByWrapDistance.
int gWrapSx = 0, gWrapSy = 0;
// Bounds of the button centres, set by the build call of NavButtonsByCentreScan.
int gCentreMinX = 0, gCentreMaxX = 0, gCentreMinY = 0, gCentreMaxY = 0;
} // namespace

void DrawnButtonsResetState() {
    GLBL_BUTTONS = nullptr;
    gNoNameCounter = 0;
    gGroupCounter = 0;
    gSortedXY = {};
    gWrapSx = gWrapSy = 0;
    gCentreMinX = gCentreMaxX = gCentreMinY = gCentreMaxY = 0;
}

// Picks the button with the smallest distance in the key's direction, where distances behind the
// current button wrap round. Up and down stay in the column as long as it has another button, left
// and right in the row.
int NavButtonsByWrapDistance(int code, int current, BUTTON** buttons, int count) {
    if (buttons == nullptr || count < 1) return current;
    if (code == K_NAV_BUILD) {
        bool any = false;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < count; ++i) {
            if (!IsNavigable(buttons[i])) continue;
            const int x = buttons[i]->TLXploc, y = buttons[i]->TLYploc;
            minX = any ? std::min(minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
        // Twice the span, so that a wrapped distance is at least the full span and a button ahead
        // is not beaten by one behind on that axis.
        gWrapSx = 2 * (maxX - minX);
        gWrapSy = 2 * (maxY - minY);
        return current;
    }
    const bool up = IsUpKey(code), down = IsDownKey(code), left = IsLeftKey(code), right = IsRightKey(code);
    if (!(up || down || left || right) || current < 0 || current >= count || buttons[current] == nullptr)
        return current;
    const BUTTON* c = buttons[current];
    int best = current;
    long long bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const BUTTON* b = buttons[i];
        if (!IsNavigable(b)) continue;
        long long dx = (up || left) ? c->TLXploc - b->TLXploc : b->TLXploc - c->TLXploc;
        long long dy = (up || left) ? c->TLYploc - b->TLYploc : b->TLYploc - c->TLYploc;
        if (dx < 0) dx += gWrapSx;
        if (dy < 0) dy += gWrapSy;
        // The cross axis is scaled so that one pixel sideways outweighs any distance along the
        // key's direction. With positions 0 and 100 across and 0 and 50 down, the factors are 200
        // and 100. Down from (0,0) gives 50 for (0,50) but 10000 for (100,0).
        const long long d = (up || down) ? dx * gWrapSy + dy : dy * gWrapSx + dx;
        // Zero means the current button or one at the same place. While best is still current
        // nothing has been found, so the first candidate is taken; of equals the lower index
        // stays.
        if (d != 0 && (best == current || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Moves a point pixel by pixel from the current centre until it meets the centre of a visible,
// clickable button. Running off a column continues in the neighbouring column, and off a row in
// the neighbouring row, so the walk covers the whole area within the bounds.
int NavButtonsByCentreScan(int code, int current, BUTTON** buttons, int count) {
    if (buttons == nullptr || count < 1) return current;
    if (code == K_NAV_BUILD) {
        bool any = false;
        // The bounds take in hidden buttons as well, so the walk can also start from one of them.
        for (int i = 0; i < count; ++i) {
            if (buttons[i] == nullptr) continue;
            const int x = ButtonCentreX(buttons[i]), y = ButtonCentreY(buttons[i]);
            gCentreMinX = any ? std::min(gCentreMinX, x) : x;
            gCentreMaxX = any ? std::max(gCentreMaxX, x) : x;
            gCentreMinY = any ? std::min(gCentreMinY, y) : y;
            gCentreMaxY = any ? std::max(gCentreMaxY, y) : y;
            any = true;
        }
    }
    const bool up = IsUpKey(code), down = IsDownKey(code), left = IsLeftKey(code), right = IsRightKey(code);
    if (!(up || down || left || right) || current < 0 || current >= count || buttons[current] == nullptr)
        return current;
    // Collected once so that each pixel step costs a set lookup instead of a pass over all the
    // buttons.
    std::set<std::pair<int, int>> centres;
    for (int i = 0; i < count; ++i)
        if (IsNavigable(buttons[i])) centres.insert({ButtonCentreX(buttons[i]), ButtonCentreY(buttons[i])});
    // Without a visible, clickable button the scan would never end; the selection stays.
    if (centres.empty()) return current;
    int px = ButtonCentreX(buttons[current]), py = ButtonCentreY(buttons[current]);
    // Caps the walk at more than a full round of the area, with extra steps if the current centre
    // lies outside the bounds. An area of 101 by 51 has 5151 cells, which gives 10304 steps from a
    // start inside it.
    const long long cells = (long long)(gCentreMaxX - gCentreMinX + 1) * (gCentreMaxY - gCentreMinY + 1);
    const long long outside = std::abs(px - std::clamp(px, gCentreMinX, gCentreMaxX)) +
                              std::abs(py - std::clamp(py, gCentreMinY, gCentreMaxY));
    const long long limit = (cells + 1) * (outside + 2);
    for (long long k = 0; k < limit; ++k) {
        if (up) {
            if (--py < gCentreMinY) {
                py = gCentreMaxY;
                if (--px < gCentreMinX) px = gCentreMaxX;
            }
        } else if (down) {
            // With centres (50,10), (50,40) and (150,10), down from (50,40) passes the lower
            // bound, restarts at row 10 of column 51 and goes on until it meets (150,10).
            if (++py > gCentreMaxY) {
                py = gCentreMinY;
                if (++px > gCentreMaxX) px = gCentreMinX;
            }
        } else if (left) {
            if (--px < gCentreMinX) {
                px = gCentreMaxX;
                if (--py < gCentreMinY) py = gCentreMaxY;
            }
        } else {
            if (++px > gCentreMaxX) {
                px = gCentreMinX;
                if (++py > gCentreMaxY) py = gCentreMinY;
            }
        }
        if (centres.count({px, py}) != 0) {
            const int hit = FindButtonAtCentre(buttons, count, px, py);
            if (hit >= 0) return hit;
        }
    }
    return current;
}

// Returns the lowest index when several buttons share a centre, and -2 when none matches.
int FindButtonAtCentre(BUTTON** buttons, int count, int x, int y) {
    if (buttons == nullptr) return -2;
    for (int i = 0; i < count; ++i)
        if (IsNavigable(buttons[i]) && ButtonCentreX(buttons[i]) == x && ButtonCentreY(buttons[i]) == y)
            return i;
    return -2;
}

// The half width is rounded down, so 10 with width 21 gives 20. The scan and FindButtonAtCentre
// compare exact pixels and must both take their centres from here. A button without a valid
// position or size gives 0.
int ButtonCentreX(const BUTTON* b) {
    if (b == nullptr || b->TLXploc < 0 || b->LRwide < 0) return 0;
    return b->TLXploc + b->LRwide / 2;
}

int ButtonCentreY(const BUTTON* b) {
    if (b == nullptr || b->TLYploc < 0 || b->TBhigh < 0) return 0;
    return b->TLYploc + b->TBhigh / 2;
}

int UpdateCfgFlagBtnCaption(BUTTON* button, int stateOff, int stateOn, const int* flags, int index) {
    if (!flags) {
        CfgListFlag2Str(flags, index);
        return 0;
    }
    if (!button) return 0;
    // An index that is not a node configuration index falls back to entry 0.
    const int i = IsNodeCfgIdx(index) ? index : 0;
    // The chosen value serves both as background colour and as the mark in bval, so the two states
    // must have different values for a change to be noticed.
    const int state = flags[i] ? stateOn : stateOff;
    // bval is what the button shows now; any other drawing of its text resets it, so the caption is
    // drawn again after the screen has drawn the button itself.
    if (state == button->bval) return 0;
    button->BackColor = state;
    const char* alternate = button->btext2;
    if (alternate && *alternate) {
        // The second text is drawn in place of the button's own, which stays for the clear flag.
        char* own = button->btext;
        // Only the pointer is exchanged while drawing, and it is put back straight after, so each
        // slot goes on owning its own text.
        if (flags[i]) button->btext = button->btext2;
        DrawButton(button);
        button->btext = own;
    } else {
        ReplaceButtonTextSlot(&button->btext, CfgFlagBtnCaption(flags, i, nullptr, nullptr));
        DrawButton(button);
    }
    // Set last because DrawButton resets bval when it draws a caption; set earlier, the button
    // would be redrawn at each call.
    button->bval = state;
    return 1;
}
