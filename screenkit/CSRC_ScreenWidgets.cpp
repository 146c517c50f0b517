/*
 * Draws and refreshes the live displays that the controller screens share, mostly from the
 * register mirror and partly from registers read on the spot. A display is called first with a
 * build code, which places its boxes and buttons and draws the labels, and then repeatedly with
 * the update code, which fetches values and redraws. What must last between calls sits in gMotor,
 * gLeds and gChooser and in the shared bar-graph entries 4, 5 and 6, so an update relies on an
 * earlier build. Limb pictures go through one cache keyed by file name.
 */
#include "screenkit/CSRC_ScreenWidgets.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenStates.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>

double GLBL_EmgOutputA = 0;
double GLBL_EmgOutputB = 0;
double GLBL_SignedMotorPower = 0;
void (*GLBL_EmgTraceFeed)(int sampleA, int sampleB) = nullptr;

namespace {

constexpr int K_EMG_A = 91, K_EMG_B = 92, K_MOTOR_SCALE_REG = 93, K_MOTOR_POWER = 118, K_STATUS120 = 120;
constexpr int K_OP3_FLAGS = 121, K_CTRL_MODE = 130, K_SLEEP_FLAGS = 138, K_WRIST_POLL = 184;
constexpr int K_THRESH_A = 608, K_THRESH_B = 609;
// Indexes into GLBL_BGBS. The dual-site and single-site graphs both use 4 and 5, so an update must
// follow the build of the same display; the motor power bar has entry 6 to itself.
constexpr int K_ENTRY_A = 4, K_ENTRY_B = 5, K_ENTRY_MOTOR = 6;

// Decoded pictures by file name; each record holds its bitmap for the program's life.
std::map<std::string, SCREEN_RECT*>& KeptPictures() {
    static std::map<std::string, SCREEN_RECT*> kept;
    return kept;
}

void DefaultFontOnBackground(int logical) {
    ImgSetFont(0, 1);
    ImgSetTextColors(LogicalColor(logical), GLBL_PaletteMap[0]);
}

void Label(int x, int y, int logical, const char* text) {
    DefaultFontOnBackground(logical);
    ImgOutTextXY(x, y, text);
}

// Adds to the position already in the box, so it belongs once after each load; K_NO_SHIFT leaves
// that axis where it was.
void ShiftBox(BAR_GRAPH_BOX* box, int dx, int dy) {
    if (dx != K_NO_SHIFT) box->TLXploc += dx;
    if (dy != K_NO_SHIFT) box->TLYploc += dy;
}

int Bottom(const BAR_GRAPH_BOX* box) {
    return box->TLYploc + box->TBhigh;
}

// The two paragraphs that a build loads into entries 4 and 5, shifted; false after the fatal report.
bool LoadSignalBoxes(const char* a, const char* b, int dx, int dy) {
    if (LoadScreenBarGraph(K_ENTRY_A, a) != 1 || LoadScreenBarGraph(K_ENTRY_B, b) != 1) return false;
    ShiftBox(GLBL_BGBS[K_ENTRY_A], dx, dy);
    ShiftBox(GLBL_BGBS[K_ENTRY_B], dx, dy);
    return true;
}

// The rows of labels over the single-site graphs.
void SingleSiteUpperLabels(const BAR_GRAPH_BOX* in, const BAR_GRAPH_BOX* out) {
    Label(in->TLXploc - 8, in->TLYploc - 35, 1, "Input");
    Label(in->TLXploc - 11, in->TLYploc - 20, 1, "Signal");
    if (out == nullptr) return;
    Label(out->TLXploc - 15, out->TLYploc - 35, 1, "Control");
    Label(out->TLXploc - 11, out->TLYploc - 20, 1, "Output");
}

void HomeThresholdLabels(const BAR_GRAPH_BOX* in, int below) {
    Label(in->TLXploc - 1, Bottom(in) + below, 14, "Home");
    Label(in->TLXploc - 20, Bottom(in) + below + 15, 14, "Threshold");
}

void UpdateSingleSiteGraphs() {
    ShowBgbDualRegValues_MM(GLBL_BGBS[K_ENTRY_A], MirrorByteOf(K_THRESH_A), K_THRESH_A, MirrorByteOf(K_EMG_A),
                            K_EMG_A);
    ShowBgbDualRegValues_MM(GLBL_BGBS[K_ENTRY_B], MirrorByteOf(K_THRESH_B), K_THRESH_B, MirrorByteOf(K_EMG_B),
                            K_EMG_B);
}

// The program setting's value, the settings read first when they are not in memory; -2 when they cannot
// be read (the fatal report names the caller).
int ProgramSetting(const char* setting, const char* failureText) {
    // The settings are read only while no copy is in memory. A failed read also asks the program
    // to end, so callers only have to pass the -2 on.
    if (GLBL_UIPgmSettings == nullptr && RememberUIPgmConfigSettings('R') != 1) {
        ShowFatalErrorMessage(failureText);
        RequestProgramShutDown(0);
        return -2;
    }
    int index = -1;
    NameTbl_UIPgmSettings(&index, setting);
    const int value = UIPgmSetting(index);
    return value == K_NO_VALUE ? 0 : value;
}

// The motor power display's flag button, which it builds on its first call.
BUTTON* NewIndicatorButton(const char* name, int width) {
    BUTTON* b = nullptr;
    ConstructButton(&b, name);
    if (b == nullptr) return nullptr;
    b->Shape = 0;
    b->TBhigh = 8;
    if (width > 0) b->LRwide = width;
    b->btext_size = 1;
    b->FrameWidth = 1;
    b->FrameNormColor = LogicalColor(0);
    b->btext_font = 0;
    ReplaceButtonTextSlot(&b->btext, "");
    return b;
}

// Frames and ticks of one animation step by the average motor power.
struct SPEED {
    int ticks;
    int frames;
};

// The limits are exclusive, and the caller steps only when more than the given ticks have passed,
// so ticks 1 means at least two 50-ms ticks. An average of 200 gives 2 frames a step, 201 gives 4,
// and 5 or less gives none.
SPEED SpeedOfPower(int average) {
    if (average > 200) return {1, 4};
    if (average > 150) return {1, 2};
    if (average > 100) return {1, 1};
    if (average > 50) return {2, 1};
    if (average > 10) return {3, 1};
    if (average > 5) return {4, 1};
    return {1, 0};
}

// Kept from call to call. A build refills ring and clears the two shown flags, but leaves
// handFrame and wristFrame alone, so a new screen carries on from the limb position the last one
// reached.
struct MOTOR_DISPLAY {
    BUTTON* flag = nullptr;
    bool flagShown = false; // drawn at the last build: only then may an update recolour it
    bool barShown = false;
    int ring[4] = {};
    int ringIdx = 0;
    int handFrame = 0;
    int wristFrame = 0;
    // Ten ticks before zero is longer than the slowest wait of 4 ticks, so the first step is due
    // even with the tick count at 0.
    int lastStep = -10;
    int lastSelection = -1;
    int pollCount = 0;
    int frozen = 0;
};
MOTOR_DISPLAY gMotor;

struct LEDS {
    BUTTON** buttons = nullptr;
    bool built = false;
    int ctrlMode = 0;
};
LEDS gLeds;

struct CHOOSER {
    BUTTON** buttons = nullptr;
    int state = K_WIDGET_BUILD;
    int count = 0;
    int selected = 0;
    int choice = K_NO_VALUE;
};
CHOOSER gChooser;
constexpr int K_CHOOSER_LEAVING = -5002;
constexpr int K_CHOOSER_MAX = 4;

// The picture file "<prefix>NN.bmp" of a limb's frame NN (0..15); empty outside.
std::string LimbPictureName(const char* prefix, int frame) {
    if (frame < 0 || frame >= K_LIMB_FRAMES) return {};
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d.bmp", prefix, frame);
    return name;
}

} // namespace

int MirrorByteOf(int address) {
    unsigned char b = 0;
    GetMirrorBytes(address, nullptr, 1, &b);
    return b;
}

// TestMirrorBit answers 255 for a set bit; every other answer counts as clear here.
bool MirrorBitSet(int address, int bit) {
    return TestMirrorBit(address, bit, nullptr) == 255;
}

// The first call for a name lets LoadAndDrawBitmapFile decode and draw in one go. Later calls copy
// the kept bitmap to the position asked for this time, whatever position the record was loaded
// with.
int DrawKeptLimbPicture(const std::string& fileName, int x, int y) {
    const int x1 = x + GLBL_DrawOrigin.x;
    const int y1 = y + GLBL_DrawOrigin.y;
    // A reference to the map's own slot: a new name gets a null entry, and BuildScreenRect then
    // fills the slot directly, so nothing has to be stored back.
    SCREEN_RECT*& rect = KeptPictures()[fileName];
    if (rect == nullptr || rect->Bitmap == nullptr) {
        if (BuildScreenRect(&rect) != 1) return -2;
        rect->X1 = x1;
        rect->Y1 = y1;
        rect->X2 = x1 + K_LIMB_PICTURE_SIZE;
        rect->Y2 = y1 + K_LIMB_PICTURE_SIZE;
        if (LoadAndDrawBitmapFile(rect, fileName.c_str()) == 1) return 1;
        // Tried again on the next call, which the ending program will not make.
        delete rect->Bitmap;
        // Nulled so that neither a later call nor ResetScreenWidgets uses the deleted bitmap.
        rect->Bitmap = nullptr;
        return -2;
    }
    {
        // The inner block ends the painter before the change is announced. Source mode replaces
        // the old pixels instead of blending, so the previous frame does not show through
        // transparent parts.
        QPainter p(&MainPicture());
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(x1, y1), *rect->Bitmap, QRect(0, 0, K_LIMB_PICTURE_SIZE, K_LIMB_PICTURE_SIZE));
    }
    MainPictureChanged();
    return 1;
}

std::string LimbFrameFileName(int frame) {
    if (frame < 0 || frame >= 2 * K_LIMB_FRAMES) return {};
    return LimbPictureName(frame < K_LIMB_FRAMES ? "handimg" : "wristimg", frame % K_LIMB_FRAMES);
}

int DrawLimbFrame(const char* prefix, int frame, int x, int y) {
    const std::string name = LimbPictureName(prefix, frame);
    if (name.empty()) return -2;
    return DrawKeptLimbPicture(name, x, y);
}

// A value of 3 gives frame 3, or 12 when reversed; 40 is first cut to 15 and then gives 0 when
// reversed.
int AnimatedFrameOf(int value, int reversed) {
    const int frame = std::clamp(value, 0, K_LIMB_FRAMES - 1);
    return reversed != 0 ? K_LIMB_FRAMES - 1 - frame : frame;
}

int DrawAnimatedLimbFrame(int frame, int x, int y) {
    if (frame < 0 || frame >= 2 * K_LIMB_FRAMES) return -2;
    return DrawLimbFrame(frame < K_LIMB_FRAMES ? "handimg" : "wristimg", frame % K_LIMB_FRAMES, x, y);
}

int DrawAnimatedHandFrame(int value, int reversed) {
    DrawAnimatedLimbFrame(AnimatedFrameOf(value, reversed), 10, 2);
    return 0;
}

int DrawAnimatedWristFrame(int value, int reversed) {
    DrawAnimatedLimbFrame(AnimatedFrameOf(value, reversed) + K_LIMB_FRAMES, 10, 2);
    return 0;
}

// Every code but K_WIDGET_UPDATE builds, and every build code but K_GRAPHS_MAIN takes the
// alternate boxes. The answer is 1 in all cases, failed loads and reads included.
int Manage_EMG_OUTPUT_GRAPHS(int code, int dx, int dy) {
    if (code == K_WIDGET_UPDATE) {
        int signalA = 0;
        // A failed read has no signal to show: the graphs keep what they drew last rather than
        // dropping channel A to zero.
        if (WriteRegisterVerified(&signalA, int(0x80000001u), -1, K_EMG_A, 300, 5) != 1) return 1;
        // Only channel A is read from the controller here; channel B and both thresholds come from
        // the mirror.
        unsigned char b[1] = {};
        GetMirrorBytes(K_EMG_B, nullptr, 1, b);
        const int signalB = b[0];
        const int threshA = MirrorByteOf(K_THRESH_A);
        const int threshB = MirrorByteOf(K_THRESH_B);
        if (GLBL_EmgTraceFeed) GLBL_EmgTraceFeed(signalA, signalB);
        BAR_GRAPH_BOX* a = GLBL_BGBS[K_ENTRY_A];
        BAR_GRAPH_BOX* bb = GLBL_BGBS[K_ENTRY_B];
        ShowBgbDualValuesOneReg(a, threshA, signalA, K_EMG_A);
        ShowBgbDualValuesOneReg(bb, threshB, signalB, K_EMG_B);
        // Taken from the boxes after both graphs were shown, so the difference matches what was
        // drawn. An InpVal2 of 60 against an InpVal1 of 40 gives 20; 30 against 40 gives 0 rather
        // than -10.
        GLBL_EmgOutputA = std::max(a->InpVal2 - a->InpVal1, 0.0);
        GLBL_EmgOutputB = std::max(bb->InpVal2 - bb->InpVal1, 0.0);
        return 1;
    }
    const bool main = code == K_GRAPHS_MAIN;
    if (!LoadSignalBoxes(main ? "BGB_EMG_OUTPUT_A" : "BGB_ALT_EMG_OUTPUT_A",
                         main ? "BGB_EMG_OUTPUT_B" : "BGB_ALT_EMG_OUTPUT_B", dx, dy))
        return 1;
    DefaultFontOnBackground(0);
    const char* letters[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        const BAR_GRAPH_BOX* box = GLBL_BGBS[K_ENTRY_A + i];
        Label(box->TLXploc - 15, box->TLYploc - 35, 0, "Channel");
        Label(box->TLXploc + 9, box->TLYploc - 20, 0, letters[i]);
    }
    const BAR_GRAPH_BOX* a = GLBL_BGBS[K_ENTRY_A];
    const int x0 = a->TLXploc;
    const int y0 = Bottom(a) + (main ? 70 : 17);
    Label(x0 - 8, y0, 14, "Threshold");
    Label(x0 + 65, y0, 0, "/");
    Label(x0 + 73, y0, 1, "Output");
    DrawBarGraphBox(GLBL_BGBS[K_ENTRY_A]);
    DrawBarGraphBox(GLBL_BGBS[K_ENTRY_B]);
    return 1;
}

// Here the update is the default case: every code that is not one of the four build codes just
// refreshes both graphs. All builds load the same input box into entry 4 and differ in whether
// entry 5 shows the control signal or the servo position.
int Manage_SingleEMGrateCtrlGraphs(int code, int dx, int dy) {
    switch (code) {
        case K_GRAPHS_MAIN:
        case K_GRAPHS_ALT: {
            if (!LoadSignalBoxes("BGB_SingleEMGrateCtrlRawEMGsigAndThresh",
                                 "BGB_SingleEMGrateCtrlAdjEMGsigAndMdpt", dx, dy))
                return 1;
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_A]);
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_B]);
            const BAR_GRAPH_BOX* in = GLBL_BGBS[K_ENTRY_A];
            const BAR_GRAPH_BOX* out = GLBL_BGBS[K_ENTRY_B];
            SingleSiteUpperLabels(in, out);
            if (code == K_GRAPHS_ALT) {
                HomeThresholdLabels(in, 10);
                Label(out->TLXploc - 15, Bottom(out) + 10, 14, "MidPoint");
                return 1;
            }
            HomeThresholdLabels(in, 65);
            if (GLBL_SnglSiteVariant == 0) {
                // Controllers below K_SSCM_20030311 get the MidPoint label 65 under the box, the
                // others 20.
                const bool older = GetActiveDevCaps()->SingleSiteControlModeType < K_SSCM_20030311;
                Label(out->TLXploc - 15, Bottom(out) + (older ? 65 : 20), 14, "MidPoint");
            } else {
                Label(out->TLXploc - 15, Bottom(out) + 65, 14, "Relax Rate");
                Label(out->TLXploc - 13, Bottom(out) + 80, 14, "Threshold");
            }
            // Drawn again after the labels, so the boxes end on top wherever a label reaches into
            // them.
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_A]);
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_B]);
            return 1;
        }
        case K_GRAPHS_SERVO:
        case K_GRAPHS_SERVO_CLOSE: {
            if (!LoadSignalBoxes("BGB_SingleEMGrateCtrlRawEMGsigAndThresh", "BGB_ServoCtrlPositionSigs", dx,
                                 dy))
                return 1;
            const BAR_GRAPH_BOX* in = GLBL_BGBS[K_ENTRY_A];
            const BAR_GRAPH_BOX* out = GLBL_BGBS[K_ENTRY_B];
            SingleSiteUpperLabels(in, out);
            HomeThresholdLabels(in, code == K_GRAPHS_SERVO ? 65 : 10);
            Label(out->TLXploc - 15, Bottom(out) + 10, 1, "Desired/");
            Label(out->TLXploc - 7, Bottom(out) + 25, 10, "Actual");
            Label(out->TLXploc - 17, Bottom(out) + 40, 0, "Position");
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_A]);
            DrawBarGraphBox(GLBL_BGBS[K_ENTRY_B]);
            return 1;
        }
        default:
            UpdateSingleSiteGraphs();
            return 1;
    }
}

// Only K_GRAPHS_MAIN builds; every other code refreshes. It works on entry 4 alone. A labelShift
// of 10 puts the Threshold label 25 under the box, where HomeThresholdLabels puts it for the same
// gap.
int Manage_SingleEMGsigAndThreshGraph(int code, int dx, int dy, int labelShift) {
    BAR_GRAPH_BOX* in = GLBL_BGBS[K_ENTRY_A];
    if (code != K_GRAPHS_MAIN) {
        ShowBgbDualRegValues_MM(in, MirrorByteOf(K_THRESH_A), K_THRESH_A, MirrorByteOf(K_EMG_A), K_EMG_A);
        return 1;
    }
    if (LoadScreenBarGraph(K_ENTRY_A, "BGB_SingleEMGrateCtrlRawEMGsigAndThresh") != 1) return 1;
    ShiftBox(in, dx, dy);
    DrawBarGraphBox(in);
    SingleSiteUpperLabels(in, nullptr);
    Label(in->TLXploc - 20, Bottom(in) + labelShift + 15, 14, "Threshold");
    DrawBarGraphBox(in);
    return 1;
}

void ShowRegBitOnButton(BUTTON* button, int colourOff, int colourOn, int reg, int bit) {
    SetButtonBackColorByFlag(button, colourOff, colourOn, TestMirrorBit(reg, bit, nullptr) == 255 ? 1 : 0);
}

// A call runs in a fixed order: settings, build if asked, power average, bar and flag button, then
// the limb picture. A build falls through into the update part, so a new screen shows current
// values at once. The bar and the flag button are refreshed only when flags asks for them and the
// build drew them, so updates should pass the same flags as the build.
int Manage_MotorPowerDisplay(int code, int flags, int dx) {
    MOTOR_DISPLAY& m = gMotor;
    if (m.flag == nullptr) m.flag = NewIndicatorButton("EMG_GRAPHS_Flag_Btn", 0);
    const char* failure = "Manage_MotorPowerDisplay: Cannot access User Interface Configuration file";
    const int handReversed = ProgramSetting("ReverseAnimatedHandPolarity", failure);
    if (handReversed == -2) return -2;
    const int wristReversed = ProgramSetting("ReverseAnimatedWristPolarity", failure);
    if (wristReversed == -2) return -2;

    const bool build = code != K_WIDGET_UPDATE;
    if (build) {
        const int now = MirrorByteOf(K_MOTOR_POWER);
        // All four readings start at the present value; otherwise the average would mix in power
        // from the screen before.
        std::fill(std::begin(m.ring), std::end(m.ring), now);
        m.lastStep = -10;
        m.flagShown = m.barShown = false;
        // The box is loaded even when no bar is wanted, since the flag button takes its place and
        // width from it.
        if (LoadScreenBarGraph(K_ENTRY_MOTOR, "BGB_EMG_DIFF") != 1) return 1;
        BAR_GRAPH_BOX* box = GLBL_BGBS[K_ENTRY_MOTOR];
        ShiftBox(box, dx, K_NO_SHIFT);
        if (flags & K_MOTOR_BAR) {
            DrawBarGraphBox(box);
            m.barShown = true;
            Label(box->TLXploc - 6, box->TLYploc - 35, 4, "Motor");
            Label(box->TLXploc - 6, box->TLYploc - 20, 4, "Power");
        }
        if (m.flag != nullptr) {
            BUTTON* f = m.flag;
            f->TLXploc = box->TLXploc;
            f->TLYploc = Bottom(box) + 10;
            f->LRwide = box->LRwide + 2 * box->FrameWidth;
            f->BackColor = LogicalColor(1);
            const int bx = f->TLXploc, by = f->TLYploc + f->TBhigh;
            // The mask 10 is the two flag bits 2 and 8 together. A flags value of 7 leaves 2
            // (power save) and 13 leaves 8 (asleep); with both bits set the result matches neither
            // and no button is drawn.
            if ((flags & 10) == K_MOTOR_FLAG_POWER_SAVE) {
                DrawButton(f);
                m.flagShown = true;
                Label(bx - 5, by + 2, 0, "Power");
                Label(bx - 3, by + 15, 0, "Save");
                Label(bx - 3, by + 28, 0, "Mode");
            } else if ((flags & 10) == K_MOTOR_FLAG_ASLEEP) {
                DrawButton(f);
                m.flagShown = true;
                Label(bx - 9, by + 2, 0, "Asleep");
            }
        }
    }

    // The newest reading replaces the oldest of four: 100, 100, 100 and 180 average 120, which
    // SpeedOfPower turns into one frame a step.
    m.ring[m.ringIdx] = MirrorByteOf(K_MOTOR_POWER);
    m.ringIdx = (m.ringIdx + 1) % 4;
    const int average = (m.ring[0] + m.ring[1] + m.ring[2] + m.ring[3]) / 4;
    const bool direction = MirrorBitSet(K_SLEEP_FLAGS, 5);

    if ((flags & K_MOTOR_BAR) && m.barShown) {
        const REG_ATTR& attr = RegAttrOf(K_MOTOR_SCALE_REG);
        ShowBgbRegValueOfMax(GLBL_BGBS[K_ENTRY_MOTOR], average, K_MOTOR_SCALE_REG);
        // Scaled by the attributes of register 93: an average of 51 with dispRef 100 and rawMax
        // 255 gives 20, or -20 when the direction bit is set. A rawMax of 0 gives 0 instead of a
        // division by zero.
        const double drawn = attr.rawMax != 0 ? double(average) * attr.dispRef / attr.rawMax : 0.0;
        GLBL_SignedMotorPower = direction ? -drawn : drawn;
    }
    if (m.flagShown && m.flag != nullptr) {
        if ((flags & 10) == K_MOTOR_FLAG_POWER_SAVE)
            ShowRegBitOnButton(m.flag, LogicalColor(8), LogicalColor(10), K_SLEEP_FLAGS, 3);
        else if ((flags & 10) == K_MOTOR_FLAG_ASLEEP)
            ShowRegBitOnButton(m.flag, LogicalColor(8), LogicalColor(10), K_SLEEP_FLAGS, 0);
    }

    const SPEED speed = SpeedOfPower(average);
    if ((flags & K_MOTOR_PICTURE) && GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3 &&
        GLBL_ActiveController == K_HAND_WRIST_CONTROLLER) {
        // The register is asked for at the 12th call and read from the mirror at the 24th, which
        // leaves the reply twelve calls to arrive. Its lowest bit freezes the picture until the
        // next round.
        ++m.pollCount;
        if (m.pollCount == 12) CmdRequestRegisters(K_WRIST_POLL, 1);
        if (m.pollCount >= 24) {
            m.frozen = (RegisterMirror[K_WRIST_POLL] & 1) ? 1 : 0;
            m.pollCount = 0;
        }
    } else {
        m.pollCount = 0;
        m.frozen = 0;
    }

    // While the controller holds the picture still (register 120 bit 5) only the picture waits: the bar,
    // the flag button and the signed motor power above stay live, and a build still draws them, so that
    // a hold seen at the build does not leave the display empty for the rest of the visit.
    if (MirrorBitSet(K_STATUS120, 5)) flags = 0;

    const int wrist = MirrorBitSet(K_OP3_FLAGS, 4) ? 1 : 0;
    // While the picture is held back by flags, the frame numbers below still move on, so it
    // returns at the position reached by then.
    const bool picture = (flags & K_MOTOR_PICTURE) != 0;
    // A change of limb is drawn at once; at an average of 5 or less no step would follow to bring
    // up the new picture.
    if (wrist != m.lastSelection) {
        m.lastSelection = wrist;
        if (picture && !m.frozen) {
            if (wrist)
                DrawAnimatedWristFrame(m.wristFrame, wristReversed);
            else
                DrawAnimatedHandFrame(m.handFrame, handReversed);
        }
    }

    if (!m.frozen) {
        const int now = Get50msTickCount();
        // A restarted clock counts as time passed.
        const bool due = now < m.lastStep || now - m.lastStep > speed.ticks;
        // A build draws even at standstill: the step is then 0 and the present frame is shown
        // again.
        if (due && (speed.frames > 0 || build)) {
            m.lastStep = now;
            int step = speed.frames;
            if (!wrist) {
                // Bit 5 and a clear direction bit each turn the step round, so both together leave
                // it forward. The clamp stops at the ends: frame 14 plus 4 gives 15.
                if (MirrorBitSet(K_OP3_FLAGS, 5)) step = -step;
                if (!direction) step = -step;
                m.handFrame = std::clamp(m.handFrame + step, 0, K_LIMB_FRAMES - 1);
                if (picture) DrawAnimatedHandFrame(m.handFrame, handReversed);
            } else {
                if (MirrorBitSet(K_OP3_FLAGS, 6)) step = -step;
                if (!direction) step = -step;
                m.wristFrame = std::clamp(m.wristFrame + step, 0, K_LIMB_FRAMES - 1);
                if (picture) DrawAnimatedWristFrame(m.wristFrame, wristReversed);
            }
        }
    }
    return 1;
}

int MngActiveMotorLEDs(int x, int y, int code) {
    LEDS& l = gLeds;
    if (l.buttons == nullptr) {
        AllocButtonArray(&l.buttons, 2, "MngActiveMotorLEDs_btn");
        if (l.buttons == nullptr) return -2;
        for (int i = 0; i < 2; ++i) {
            BUTTON* b = l.buttons[i];
            b->Shape = 0;
            b->TBhigh = 8;
            b->LRwide = 20;
            b->btext_size = 1;
            b->FrameWidth = 1;
            b->FrameNormColor = LogicalColor(0);
            b->btext_font = 0;
            ReplaceButtonTextSlot(&b->btext, "");
        }
    }
    if (code == K_WIDGET_BUILD) {
        // Cleared first, so that a build that stops with -2 leaves the updates idle.
        l.built = false;
        const int mode = ReadRegister(K_CTRL_MODE, 300, 5, 0, -1, 1000, 0);
        if (mode < 0 || mode > 255) return -2;
        l.ctrlMode = mode & 15;
        int wrist = IsWristControlEnabled(mode);
        if (wrist == -2) return -2;
        if (wrist != 0) {
            // Availability is asked only when wrist control is enabled. A result of 1 gets the
            // plain label and 3 the manual one; the rest, the 0 of a disabled wrist included, are
            // labelled disabled.
            wrist = GetWristAvailability(mode);
            if (wrist == -2) return -2;
        }
        l.buttons[0]->TLXploc = x;
        l.buttons[0]->TLYploc = y;
        l.buttons[1]->TLXploc = x;
        l.buttons[1]->TLYploc = y + 15;
        DrawButton(l.buttons[0]);
        DrawButton(l.buttons[1]);
        Label(x + 25, y - 4, 0, "Hand Selected");
        if (wrist == 1)
            Label(x + 25, y + 11, 0, "Wrist Selected");
        else if (wrist == 3)
            Label(x + 25, y + 11, 4, "(Wrist Is Manual)");
        else
            Label(x + 25, y + 11, 4, "(Wrist Is Disabled)");
        l.built = true;
    }
    if (!l.built) return 1;
    const bool held = MirrorBitSet(K_STATUS120, 5);
    const int wristSelected = MirrorBitSet(K_OP3_FLAGS, 4) ? 1 : 0;
    // While the controller holds, the selected limb is shown in 14 instead of 10, but not in
    // single-channel modes.
    const int lit = held && !IsSingleChannelCtrlMode(l.ctrlMode) ? 14 : 10;
    // The colour order is swapped between the two calls, so one flag lights exactly one button and
    // gives the other 8.
    SetButtonBackColorByFlag(l.buttons[0], lit, 8, wristSelected);
    SetButtonBackColorByFlag(l.buttons[1], 8, lit, wristSelected);
    return 1;
}

// Meant to be called until the answer is no longer K_CHOOSER_BUSY. The position, texts and count
// matter only on the building call; later calls work from gChooser. One call notes the choice, and
// the next paints over the buttons, returns the index and leaves the chooser ready to build again.
int RunAuxOptionChooser(int x, int y, const char* const* texts, int count, int initial) {
    CHOOSER& c = gChooser;
    switch (c.state) {
        case K_WIDGET_BUILD: {
            count = std::min(count, K_CHOOSER_MAX);
            if (count <= 0) return 27;
            if (c.buttons == nullptr) {
                AllocButtonArray(&c.buttons, K_CHOOSER_MAX, "AuxOption_Btn");
                if (c.buttons == nullptr) return 27;
                for (int i = 0; i < K_CHOOSER_MAX; ++i) {
                    BUTTON* b = c.buttons[i];
                    b->Shape = 1;
                    b->CanClick = 1;
                    b->TBhigh = 20;
                    b->btext_size = 1;
                    b->FrameWidth = 3;
                    b->btext_font = 0;
                }
            }
            c.count = count;
            for (int i = 0; i < K_CHOOSER_MAX; ++i) {
                BUTTON* b = c.buttons[i];
                // Buttons past the options stay out of the drawing, the navigation and the mouse.
                b->Visible = i < count ? 1 : 0;
                if (i >= count) continue;
                b->btext_color = LogicalColor(0);
                b->BackColor = LogicalColor(11);
                b->FrameNormColor = LogicalColor(0);
                ReplaceButtonTextSlot(&b->btext, texts != nullptr && texts[i] != nullptr ? texts[i] : "");
                FitButtonToText(b);
                b->TLXploc = x;
                b->TLYploc = y + 30 * i;
                b->PressCode = i;
                b->Highlight = 0;
                DrawButton(b);
            }
            c.selected = std::clamp(initial, 0, count - 1);
            DrawButtonFrame(c.buttons[c.selected], 1);
            c.choice = K_NO_VALUE;
            // Drops a click made before the buttons were there, which could otherwise be taken as
            // a choice.
            GLBL_MouseClickBtn = K_NO_VALUE;
            c.state = K_WIDGET_UPDATE;
            ImgRepaint();
            return K_CHOOSER_BUSY;
        }
        case K_WIDGET_UPDATE: {
            int code = K_NO_VALUE;
            int key = 0;
            // A click on a button is treated as Enter on the selection, and the key queue is then
            // left for the next call.
            if (MouseHitButtons(c.buttons, 0, c.count - 1, &c.selected, &code) == 1)
                key = K_KEY_ENTER;
            else
                key = GetKeyFromQueue();
            if (key == 0) return K_CHOOSER_BUSY;
            if (IsNavPrevKey(key) || IsNavNextKey(key)) {
                const int next = CycleButtonsByKey(key, c.selected, c.buttons, c.count);
                if (next >= 0 && next != c.selected) {
                    DrawButtonFrame(c.buttons[c.selected], 0);
                    c.selected = next;
                    DrawButtonFrame(c.buttons[c.selected], 1);
                }
            } else if (key != K_KEY_ESCAPE && key != -1) {
                // Every remaining key chooses, not just Enter. Escape and -1 are ignored, so the
                // chooser ends only with a choice.
                c.choice = c.buttons[c.selected]->PressCode;
            }
            if (c.choice != K_NO_VALUE) c.state = K_CHOOSER_LEAVING;
            return K_CHOOSER_BUSY;
        }
        case K_CHOOSER_LEAVING: {
            c.state = K_WIDGET_BUILD;
            const int colour = LogicalColor(GLBL_ActiveController == K_ELBOW_CONTROLLER ? 3 : 6);
            for (int i = 0; i < c.count; ++i) {
                BUTTON* b = c.buttons[i];
                b->btext_color = b->FrameNormColor = b->BackColor = colour;
                b->Highlight = 0;
                DrawButton(b);
            }
            return c.choice;
        }
        default:
            return 27;
    }
}

int GetCfgItemVariantCode(const char* name) {
    const int number = GetNodeCfgDspLocIdx(K_FRESH_READ);
    if (number == -2) return -2;
    const int index = GetNodeCfgIdxByName(name);
    const unsigned char* locations = NodeCfgDspLocArray(number);
    // A negative index, or one at or past NumberOfButtons, must not reach the table, so both are
    // tested before it is read.
    if (index < 0 || locations == nullptr || StoreRecallBtnNamesAndTags == nullptr ||
        index >= StoreRecallBtnNamesAndTags->NumberOfButtons)
        return -2;
    // A byte above 127 turns negative: 130 becomes 130 - 256 = -126.
    return static_cast<signed char>(locations[index]);
}

void ResetScreenWidgets() {
    for (auto& [name, rect] : KeptPictures()) {
        if (rect != nullptr) {
            delete rect->Bitmap;
            rect->Bitmap = nullptr;
        }
    }
    KeptPictures().clear();
    // The button pointers survive, so the next build reuses them instead of making new ones.
    ResetKeeping(gMotor, &MOTOR_DISPLAY::flag);
    ResetKeeping(gLeds, &LEDS::buttons);
    ResetKeeping(gChooser, &CHOOSER::buttons);
    GLBL_EmgOutputA = GLBL_EmgOutputB = GLBL_SignedMotorPower = 0;
}

void ScreenWidgetsResetState() {
    ResetScreenWidgets();
    gMotor = MOTOR_DISPLAY{};
    gLeds = LEDS{};
    gChooser = CHOOSER{};
    GLBL_EmgTraceFeed = nullptr;
}
