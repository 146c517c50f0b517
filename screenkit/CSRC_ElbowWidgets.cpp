/*
 * Draws the elbow's motor power display, its lock indicators and its signal-sum bar, and keeps
 * them current from register readings. Each display keeps its state in a file-level object that
 * lasts between calls; its buttons or box are made on first use and then reused. A build call
 * places and draws the parts and, for the motor and lock displays, records which ones reached the
 * screen; updates touch only those, so a build has to come first. Motor and lock builds run
 * straight on into the update code, while the signal-sum build returns before any level is read.
 */
#include "screenkit/CSRC_ElbowWidgets.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Register numbers. K_POSITION_REF and K_CTRL_MODE are read with ReadRegister during a build; the
// others in this group are taken from the mirror functions on each pass.
constexpr int K_ELBOW_POSITION = 105, K_MOTOR_POWER = 118, K_STATUS120 = 120, K_OP3_FLAGS = 121,
              K_CTRL_MODE = 130;
constexpr int K_SLEEP_FLAGS = 138, K_BRAKE = 186, K_POSITION_REF = 392, K_MOTOR_SCALE_REG = 93;
// Slot of GLBL_BGBS that the motor build loads and later updates draw into.
constexpr int K_ENTRY_MOTOR = 6;

// Sets font and colours on each call, so no label depends on what was written before it. The text
// colour is used as given while the background goes through the palette map; a caller wanting a
// logical colour converts it first with LogicalColor.
void Label(int x, int y, int colour, const char* text) {
    ImgSetFont(0, 1);
    ImgSetTextColors(colour, GLBL_PaletteMap[0]);
    ImgOutTextXY(x, y, text);
}

// Only reports and requests the shutdown. Control comes back here, so each caller must still
// return its own error code straight afterwards.
void Fatal(const std::string& text) {
    ShowFatalErrorMessage(text.c_str());
    RequestProgramShutDown(0);
}

// Gives a freshly allocated button the look of a small text-free lamp, 20 wide and 8 high. It runs
// once per allocation; position is left to the build, which for the motor flag also replaces the
// width.
BUTTON* NewIndicator(BUTTON* b) {
    b->Shape = 0;
    b->TBhigh = 8;
    b->LRwide = 20;
    b->btext_size = 1;
    b->btext_font = 0;
    b->FrameWidth = 1;
    b->FrameNormColor = 0;
    ReplaceButtonTextSlot(&b->btext, "");
    return b;
}

// Recolours an indicator that stands on the screen; one that is hidden or was not drawn at the build
// keeps its place empty.
void ShowIndicator(BUTTON* b, bool drawn, int colourOff, int colourOn, int flag) {
    if (b == nullptr || !drawn || b->Visible == 0) return;
    SetButtonBackColorByFlag(b, colourOff, colourOn, flag);
}

// Motor display state. span and scale belong together: scale is 255 / span, so whoever changes one
// must recompute the other. flagShown and barShown become true only after the part was really
// drawn, and updates test them before drawing.
struct ELBOW_MOTOR {
    BUTTON** flag = nullptr;
    bool flagShown = false;
    bool barShown = false;
    // The flag bits chosen at the build. Updates pick the status bit from this and not from their
    // own parts argument, so the lamp keeps matching the caption written under it.
    int flagPart = 0;
    int history[4] = {};
    int historyIdx = 0;
    int reference = 0;
    int span = K_ELBOW_SPAN_MIN;
    float scale = 255.0f / K_ELBOW_SPAN_MIN;
    int frame = 0;
};
ELBOW_MOTOR gMotor;

// drawn[i] records whether lamp i was put on the screen by the last build. threeState is settled
// at the build and decides both the layout and whether the brake bit counts.
struct LOCK_LEDS {
    BUTTON** buttons = nullptr;
    bool drawn[3] = {};
    bool threeState = false;
};
LOCK_LEDS gLock;

} // namespace

int DrawElbowLimbFrame(int frame, int x, int y) {
    return DrawLimbFrame("elbowimg", frame, x, y);
}

// Maps the value to a frame through AnimatedFrameOf, with the picture fixed at (10, 2). The result
// of the drawing is dropped, so a missing picture goes unnoticed by the caller and 0 is returned
// regardless.
int DrawAnimatedElbowFrame(int value, int reversed) {
    DrawElbowLimbFrame(AnimatedFrameOf(value, reversed), 10, 2);
    return 0;
}

int Manage_ElbowMotorPowerDisplay(int code, int parts) {
    ELBOW_MOTOR& m = gMotor;
    if (m.flag == nullptr) {
        AllocButtonArray(&m.flag, 1, "EMG_GRAPHS_Flag_Btn");
        if (m.flag == nullptr) return -2;
        NewIndicator(m.flag[0]);
    }
    // The settings are read only while none are loaded; a failed read ends the display before
    // anything is drawn.
    if (GLBL_UIPgmSettings == nullptr && RememberUIPgmConfigSettings('R') != 1) {
        Fatal("Manage_ElbowMotorPowerDisplay: Cannot access User Interface Configuration file");
        return -2;
    }
    int index = -1;
    NameTbl_UIPgmSettings(&index, "ReverseAnimatedElbowPolarity");
    // A setting that has no value counts as 0, meaning not reversed.
    const int reversedSetting = UIPgmSetting(index);
    const int reversed = reversedSetting == K_NO_VALUE ? 0 : reversedSetting;

    if (code != K_WIDGET_UPDATE) {
        // Filling all four places with the present reading makes the average start at the true
        // value instead of climbing from 0. historyIdx can stay where it is because the places are
        // equal.
        std::fill(std::begin(m.history), std::end(m.history), MirrorByteOf(K_MOTOR_POWER));
        // Cleared before the register read, so a build that fails below leaves nothing marked as
        // drawn.
        m.flagShown = m.barShown = false;
        const int reference = ReadRegister(K_POSITION_REF, 300, 5, 1, -1, 1000, 0);
        if (reference < 0 || reference > 255) {
            Fatal(LostCommMessageText(320, K_POSITION_REF, K_REG_TYPE_BYTE));
            return -2;
        }
        m.reference = reference;
        // The span starts at twice the reference, held within 64..255. A reference of 20 gives 40,
        // raised to 64, and a scale of 255 / 64 = 3.984375.
        m.span = std::clamp(2 * reference, K_ELBOW_SPAN_MIN, K_ELBOW_SPAN_MAX);
        m.scale = 255.0f / float(m.span);
        if (LoadScreenBarGraph(K_ENTRY_MOTOR, "BGB_EMG_DIFF") != 1) return -2;
        BAR_GRAPH_BOX* box = GLBL_BGBS[K_ENTRY_MOTOR];
        if (parts & K_ELBOW_MOTOR_BAR) {
            DrawBarGraphBox(box);
            m.barShown = true;
            Label(box->TLXploc - 6, box->TLYploc - 35, 4, "Motor");
            Label(box->TLXploc - 6, box->TLYploc - 20, 4, "Power");
        }
        // The lamp goes 10 below the bar and is as wide as the bar with both its frame sides.
        BUTTON* f = m.flag[0];
        f->TLXploc = box->TLXploc;
        f->TLYploc = box->TLYploc + box->TBhigh + 10;
        f->LRwide = box->LRwide + 2 * box->FrameWidth;
        f->BackColor = 1;
        m.flagPart = parts & (K_ELBOW_FLAG_POWER_SAVE | K_ELBOW_FLAG_ASLEEP | K_ELBOW_FLAG_RELAXED);
        const int left = f->TLXploc, bottom = f->TLYploc + f->TBhigh;
        // Compares the whole masked value, so exactly one flag bit must be set; with none or with
        // several, no lamp is drawn.
        switch (m.flagPart) {
            case K_ELBOW_FLAG_POWER_SAVE:
                DrawButton(f);
                Label(left - 5, bottom + 2, 0, "Power");
                Label(left - 3, bottom + 15, 0, "Save");
                Label(left - 3, bottom + 28, 0, "Mode");
                m.flagShown = true;
                break;
            case K_ELBOW_FLAG_ASLEEP:
                DrawButton(f);
                Label(left - 9, bottom + 2, 0, "Asleep");
                m.flagShown = true;
                break;
            case K_ELBOW_FLAG_RELAXED:
                DrawButton(f);
                Label(left - 14, bottom + 2, 0, "Relaxed");
                m.flagShown = true;
                break;
            default:
                break;
        }
    }

    // Ring of the last four readings: the new one overwrites the oldest. The average is an integer
    // division, so 10, 10, 10 and 13 show as 10.
    m.history[m.historyIdx] = MirrorByteOf(K_MOTOR_POWER);
    m.historyIdx = (m.historyIdx + 1) % 4;
    const int average = (m.history[0] + m.history[1] + m.history[2] + m.history[3]) / 4;
    if ((parts & K_ELBOW_MOTOR_BAR) && m.barShown)
        ShowBgbRegValueOfMax(GLBL_BGBS[K_ENTRY_MOTOR], average, K_MOTOR_SCALE_REG);
    switch (m.flagPart) {
        case K_ELBOW_FLAG_POWER_SAVE:
            ShowIndicator(m.flag[0], m.flagShown, 8, 10, MirrorBitSet(K_SLEEP_FLAGS, 3));
            break;
        case K_ELBOW_FLAG_ASLEEP:
            ShowIndicator(m.flag[0], m.flagShown, 8, 10, MirrorBitSet(K_SLEEP_FLAGS, 0));
            break;
        case K_ELBOW_FLAG_RELAXED:
            ShowIndicator(m.flag[0], m.flagShown, 8, 10, MirrorBitSet(K_STATUS120, 0));
            break;
        default:
            break;
    }

    // Travel is measured from the reference, and positions below it count as 0. Travel beyond the
    // span widens the span until the next build, so the farthest position seen maps to the last
    // frame.
    const int position = std::max(MirrorByteOf(K_ELBOW_POSITION) - m.reference, 0);
    if (position > m.span) {
        m.span = position;
        m.scale = 255.0f / float(m.span);
    }
    // With reference 20 and position byte 52, travel is 32, the product 127.5 and scaled 127,
    // which is frame 7. The cap at 255 keeps the frame number within 0..15.
    const float product = float(position) * m.scale;
    const int scaled = product > 255.0f ? 255 : int(product);
    // d is the distance from the top of the current frame's 16-step range. Frame 7 covers 112..127
    // but is kept for 108..130; only 107 or less, or 131 or more, selects a new frame.
    const int d = scaled - (16 * m.frame + 15);
    // A noisy position must not flicker between neighbouring frames.
    if (d <= -20 || d >= 4) m.frame = scaled >> 4;
    // The frame number is tracked even while status bit 5 holds the drawing back, so the picture
    // is right as soon as the bit clears.
    if (!MirrorBitSet(K_STATUS120, 5) && (parts & K_ELBOW_PICTURE)) DrawAnimatedElbowFrame(m.frame, reversed);
    return 1;
}

// Lamps 0, 1 and 2 stand for unlocked, brake and locked. A build draws lamps and captions, then
// falls through to the colouring below, so the lamps show the present state at once.
int ManageLockStateLEDs(int x, int y, int code) {
    LOCK_LEDS& l = gLock;
    if (l.buttons == nullptr) {
        AllocButtonArray(&l.buttons, 3, "ManageLockStateLEDs_btn");
        if (l.buttons == nullptr) return K_END_PROGRAM;
        for (int i = 0; i < 3; ++i)
            NewIndicator(l.buttons[i]);
    }
    if (code == K_WIDGET_BUILD) {
        std::fill(std::begin(l.drawn), std::end(l.drawn), false);
        // The value serves only as a range test: a reading outside 0..255 is reported as lost
        // communication before any lamp is drawn.
        const int mode = ReadRegister(K_CTRL_MODE, 300, 5, 1, -1, 1000, 0);
        if (mode < 0 || mode > 255) {
            Fatal(LostCommMessageText(330, K_CTRL_MODE, K_REG_TYPE_BYTE));
            return K_END_PROGRAM;
        }
        l.threeState = GLBL_ElbowDevCaps.SupportsCtrlType_15 == 1 && GLBL_ElbowOldLockScheme == 0;
        BUTTON** b = l.buttons;
        b[0]->TLXploc = b[1]->TLXploc = b[2]->TLXploc = x;
        b[0]->TLYploc = y;
        b[1]->TLYploc = y + 15;
        // With y = 100 the three-state lamps stand at 100, 115 and 130. In the two-state layout
        // lamp 2 moves up to 115, the place of lamp 1, which is why the loop below must skip lamp
        // 1.
        b[2]->TLYploc = l.threeState ? y + 30 : y + 15;
        b[1]->Visible = GLBL_ElbowOldLockScheme != 0 ? 0 : 1;
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && !l.threeState) continue;
            DrawButton(b[i]);
            l.drawn[i] = b[i]->Visible != 0;
        }
        Label(x + 25, b[0]->TLYploc - 4, 0, "Unlocked");
        if (l.threeState) {
            Label(x + 25, b[1]->TLYploc - 4, 0, "Brake On");
            Label(x + 25, b[2]->TLYploc - 4, 0, "Lock On");
        } else {
            Label(x + 25, b[2]->TLYploc - 4, 0, "Locked");
        }
    }
    const bool locked = MirrorBitSet(K_OP3_FLAGS, 4);
    // The brake bit is ignored in the two-state scheme; otherwise it could darken the unlocked
    // lamp with no brake lamp to explain it.
    const bool brake = l.threeState && MirrorBitSet(K_BRAKE, 7);
    BUTTON** b = l.buttons;
    // With status bit 5 clear, a lit lamp is colour 10 and unlocked needs both lock and brake off.
    // With the bit set, the lit colour is 14, the lock bit alone decides, and the brake lamp keeps
    // its last colour.
    if (!MirrorBitSet(K_STATUS120, 5)) {
        ShowIndicator(b[0], l.drawn[0], 8, 10, !locked && !brake);
        if (GLBL_ElbowDevCaps.SupportsCtrlType_15 == 1) ShowIndicator(b[1], l.drawn[1], 8, 10, brake);
        ShowIndicator(b[2], l.drawn[2], 8, 10, locked);
    } else {
        ShowIndicator(b[0], l.drawn[0], 8, 14, !locked);
        ShowIndicator(b[2], l.drawn[2], 8, 14, locked);
    }
    return 1;
}

namespace {

// The input sum against the freeswing level: a box of its own, made once, and the level read last.
struct SIG_SUM_DISPLAY {
    BAR_GRAPH_BOX* box = nullptr;
    int level = 0;
};
SIG_SUM_DISPLAY gSigSum;

constexpr int K_FREESWING_LEVEL = 125, K_SIGNAL_SUM = 104;

// Takes the pointer by reference so that the constructed box lands in gSigSum. If it stays null,
// the caller returns -2 and the next call tries again.
void MakeSigSumBox(BAR_GRAPH_BOX*& box) {
    if (ConstructBarGraphBox(&box, "BGB_ElbowCtrlSigSumDisplay") != 1 || box == nullptr) return;
    box->TLXploc = 380;
    box->TLYploc = 100;
    box->TBhigh = 250;
    box->LRwide = 20;
    box->FrameWidth = 3;
    box->FrameNormColor = 15;
    box->FrameHighColor = 14;
    box->TickColor = 0;
    box->TickLblColor = 0;
    box->TickLength = 5;
    box->TickLeftPlaces = 1;
    box->TickRightPlaces = 0;
    box->Orient = K_BGB_ORIENT_VERTICAL;
    box->SigColor = 14;
    box->SigColor2 = 9;
    box->BackColor = 0;
    box->FullScale = 20;
    box->ZeroScale = 0;
    box->TickSpansCount = 10;
    box->TickLblDivisor = 1;
}

} // namespace

// Both buttons are checked before the code is looked at, so even a call that only wants the last
// level must pass them.
int Manage_ElbowCtrlSigSumDisplay(int code, int labelKind, BUTTON* adjust, BUTTON* display) {
    if (adjust == nullptr || display == nullptr) {
        NullArgumentError("Manage_ElbowCtrlSigSumDisplay",
                          adjust == nullptr ? "BTN_ThreshAdjust" : "BTN_DisplayField");
        RequestProgramShutDown(0);
        return -2;
    }
    SIG_SUM_DISPLAY& w = gSigSum;
    if (w.box == nullptr) MakeSigSumBox(w.box);
    if (w.box == nullptr) return -2;
    BAR_GRAPH_BOX* b = w.box;
    if (code == K_WIDGET_BUILD) {
        // The stored records are recalled first and the positions set afterwards, so the places
        // below follow the box: with its top at 100 and height 250, the value text is at y 360 and
        // the adjustment button at 390.
        if (RecallSingleButton(display, "DSPBTN_ElbowFreeSwingGateThresh", K_SCREEN_OBJECTS_FILE) != 1 ||
            RecallSingleButton(adjust, "ADJBTN_ElbowFreeSwingGateThresh", K_SCREEN_OBJECTS_FILE) != 1)
            return -2;
        adjust->TLXploc = b->TLXploc - 5;
        adjust->TLYploc = b->TLYploc + b->TBhigh + 40;
        display->TLXploc = b->TLXploc - 14;
        display->TLYploc = b->TLYploc + b->TBhigh + 10;
        DrawBarGraphBox(b);
        // Only the adjustment button is drawn here; the value field is first filled by an update,
        // once a level has been read.
        DrawButton(adjust);
        if (labelKind == 2) {
            Label(b->TLXploc - 7, b->TLYploc - 20, LogicalColor(1), "A + B");
        } else {
            Label(b->TLXploc, b->TLYploc - 35, LogicalColor(1), "Raw");
            Label(b->TLXploc - 7, b->TLYploc - 20, LogicalColor(1), "Input");
        }
        Label(adjust->TLXploc - 15, adjust->TLYploc + 25, LogicalColor(14), "Freeswing");
        Label(adjust->TLXploc + 2, adjust->TLYploc + 40, LogicalColor(14), "Level");
        return 1;
    }
    // Any other code answers from the remembered level without touching the register.
    if (code != K_WIDGET_UPDATE) return w.level;
    int level = 0;
    // An unreadable level is a failed read like any other: the screen builds again rather than
    // adjusting from the level of an earlier read.
    if (GLBL_ScreenCalls.AccessScaledRegister('R', &level, 0, K_FREESWING_LEVEL, K_SCREEN_WRITE_POLLS,
                                              K_SCREEN_WRITE_TRIES) != 1)
        return -2;
    // Stored only after a successful read, so a failed one leaves the remembered level as it was.
    w.level = level;
    ShowBgbDualRegValues_SM(b, level, K_FREESWING_LEVEL, MirrorByteOf(K_SIGNAL_SUM), K_SIGNAL_SUM);
    ShowButtonRegValue(display, level, K_FREESWING_LEVEL, 2, 2);
    return level;
}

// Keeps the allocated buttons and the signal-sum box for reuse. The drawn marks are forgotten, so
// motor and lock updates leave bar and lamps alone until the next build.
void ResetElbowWidgets() {
    gSigSum.level = 0;
    ResetKeeping(gMotor, &ELBOW_MOTOR::flag);
    ResetKeeping(gLock, &LOCK_LEDS::buttons);
}

// Clears the pointers as well, so the next call to each display allocates and sets up its buttons
// or box again.
void ElbowWidgetsResetState() {
    gSigSum = SIG_SUM_DISPLAY{};
    gMotor = ELBOW_MOTOR{};
    gLock = LOCK_LEDS{};
}
