/*
 * Runs the picture shown while an automatic calibration is under way in the active controller, one
 * step per call. A call with a return target stores it and resets the steps; each later run step
 * first reads the calibration status and, once nothing is running, hands back that target whatever
 * the state. Otherwise the state in gCal moves from build to running to leaving, where a wait
 * ended by Escape or by time is reported. Both endings acquire the reference configuration set
 * first, and a failure there gives -2. The control mode read at the build selects the layout for
 * the whole wait.
 */
#include "screens/CSRC_AutoCalScreen.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_ProgramStartUp.h"

#include <cstdint>

namespace {

// After a gap of more than 20 s between two run steps the picture and the wait no longer count as
// current: the screen is built again and its 30 s start anew.
constexpr uint32_t K_STALE_MS = 20000;

// Holds what must last between steps, as each waiting step returns to the caller while the
// calibration goes on.
struct AUTOCAL_SCREEN {
    uint32_t prevCallTime = 0;
    uint32_t callInterval = 0;
    int state = K_SCRN_BUILD;
    // Until a caller has stored a target, handing back means ending the program.
    int returnTarget = K_END_PROGRAM;
    int lastStatus = 1;
    int ctrlMode = 0;
    uint32_t waitStart = 0;
    int result = -2;
    bool timedOut = false; // the wait ended by its limit, not by Escape
    int messageX = 0;
    int messageY = 0;
};
AUTOCAL_SCREEN gCal;

struct LABEL {
    const char* text;
    int x, y, colour;
};

void DrawLabels(std::initializer_list<LABEL> labels) {
    ImgSetFont(0, 1);
    for (const LABEL& l : labels) {
        ImgSetTextColors(LogicalColor(l.colour), GLBL_PaletteMap[0]);
        ImgOutTextXY(l.x, l.y, l.text);
    }
}

void DrawCommonLabels() {
    const char* system = GLBL_ActiveController == K_ELBOW_CONTROLLER      ? "K9 Elbow Automatic"
                         : GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? "Vantor Arm Automatic"
                                                                          : "Corlan Automatic";
    DrawLabels({{"Awaiting completion of", 20, 225, 15},
                {system, 20, 240, 15},
                {"Calibration procedure...", 20, 255, 15}});
}

// A box drawn at the build, the names of its paragraph given.
int LoadBox(int entry, const char* name) {
    // A box whose paragraph does not load is not drawn, and the caller gets 0.
    if (LoadScreenBarGraph(entry, name) != 1) return 0;
    DrawBarGraphBox(GLBL_BGBS[entry]);
    return 1;
}

// The single-site layouts share their bars: gain and output in box 0, the threshold in box 4.
int SingleSiteDisplay(int code, const char* gainBox, const char* threshBox) {
    if (code == K_SCRN_BUILD) {
        LoadBox(0, gainBox);
        LoadBox(4, threshBox);
        return 0;
    }
    const int output = MirrorByteOf(91), gain = MirrorByteOf(606), threshold = MirrorByteOf(608);
    ShowBgbDualRegValues_MM(GLBL_BGBS[0], gain, 606, output, 91);
    ShowBgbRegValueOfMax(GLBL_BGBS[4], threshold, 608);
    return 0;
}

// Build and running step both come through here, so the bars redrawn belong to the boxes that were
// loaded. Modes 8 and 9 have single-site layouts; every other mode is drawn as dual-site.
int RunDisplay(int code) {
    if (gCal.ctrlMode == 8) return AutoCalSingleEMGDisplay(code);
    if (gCal.ctrlMode == 9) return AutoCalSingleForceDisplay(code);
    return AutoCalDualDisplay(code);
}

int BuildStep(uint32_t now) {
    ImgClearDevice();
    const int mode = ReadRegister(130, 300, 5, 0, -1, 1000, 0);
    // A value outside a byte means the read failed. The state is still the build, so a later run
    // step would begin there again.
    if (mode < 0 || mode > 255) {
        ShowLostCommMessage(170, 130, K_REG_TYPE_BYTE);
        return -2;
    }
    // Only the low four bits name the mode: a register value of 24 (0x18) gives 8, the single-site
    // EMG layout.
    gCal.ctrlMode = mode & 15;
    DrawCommonLabels();
    RunDisplay(K_SCRN_BUILD);
    ImgRepaint();
    if (GLBL_DemoMode != 1 && GLBL_CommPortIdx >= 0 && GLBL_CommPortIdx <= 255)
        CommPortFlushRx(GLBL_CommPortIdx);
    // The time was taken at the start of the step, so the status read and the drawing of the build
    // already count towards the wait.
    gCal.waitStart = now;
    gCal.lastStatus = 0;
    gCal.timedOut = false;
    gCal.state = K_SCRN_RUNNING;
    return K_AUTOCAL_SCREEN_ID;
}

int RunningStep(uint32_t now) {
    // The caller has just read the status too. If the calibration ends between the two reads, this
    // step only changes the state; the next one finds status 1 before it looks at the state and
    // hands back without the failure message.
    const int status = ReadAutoCalStatus(K_FRESH_READ);
    if (status < 0) return -2;
    gCal.lastStatus = status;
    if (status == 1) {
        gCal.state = K_SCRN_LEAVING;
        return K_AUTOCAL_SCREEN_ID;
    }
    RunDisplay(K_SCRN_RUNNING);
    // The limit must be passed, not just reached: with a wait begun at 1000 ms, 31000 still goes
    // on and 31001 leaves. The test stands before the key, so a step that meets both counts as
    // timed out.
    if (MsElapsed(gCal.waitStart, now) > K_AUTOCAL_WAIT_MS) {
        gCal.timedOut = true;
        gCal.state = K_SCRN_LEAVING;
        return K_AUTOCAL_SCREEN_ID;
    }
    if (GetKeyFromQueue() == K_KEY_ESCAPE) gCal.state = K_SCRN_LEAVING;
    return K_AUTOCAL_SCREEN_ID;
}

// The calibration did not end: after its time or after Escape.
int NotCompletedStep() {
    // The state goes back to the build first, so the next call starts a new picture whatever this
    // step returns.
    gCal.state = K_SCRN_BUILD;
    ImgClearDevice();
    gCal.messageX = 0;
    gCal.messageY = ImgGetHeight() / 2;
    ImgSetFont(1, 4);
    ImgSetTextColors(LogicalColor(15), GLBL_PaletteMap[0]);
    CanvasPrintfLine(gCal.messageX, &gCal.messageY, " Corlan Auto-Calibration procedure");
    CanvasPrintfLine(gCal.messageX, &gCal.messageY, " was NOT completed!");
    ImgRepaint();
    // The step blocks here so that the message can be read before the picture is cleared.
    DelayMs(K_AUTOCAL_FAILURE_SHOWN_MS);
    gCal.result = -2;
    // The elbow's dispatchers end the program on a -2 as if the cable were out. A calibration that simply
    // takes too long is no reason for that: the user goes back to the screen that asked, and that screen
    // does not send them here again while the same calibration runs.
    if (gCal.timedOut && GLBL_ActiveController == K_ELBOW_CONTROLLER) {
        GLBL_AutoCalLeftRunning = 1;
        gCal.result = gCal.returnTarget;
    }
    // This overrides the result chosen above: without the reference set, even a timed-out elbow
    // calibration gives -2 and not the return target.
    if (AcquireRefNodeCfgSet() != 1) return -2;
    ImgClearDevice();
    return gCal.result;
}

} // namespace

int AutoCalSingleEMGDisplay(int code) {
    if (code == K_SCRN_BUILD)
        DrawLabels({{"EMG", 192, 365, 0},
                    {"GAIN", 222, 365, 14},
                    {"/", 256, 365, 0},
                    {"OUTPUT", 266, 365, 1},
                    {"Value", 230, 380, 0},
                    {"EMG Threshold", 362, 365, 0}});
    return SingleSiteDisplay(code, "BGB_AUTOCAL_GAIN_MODE_8", "BGB_AUTOCAL_THRESH_MODE_8");
}

int AutoCalSingleForceDisplay(int code) {
    if (code == K_SCRN_BUILD)
        DrawLabels({{"INPUT", 186, 365, 0},
                    {"GAIN", 232, 365, 14},
                    {"/", 266, 365, 0},
                    {"OUTPUT", 276, 365, 1},
                    {"Value", 240, 380, 0},
                    {"Home Threshold", 356, 365, 0}});
    return SingleSiteDisplay(code, "BGB_AUTOCAL_GAIN_MODE_9", "BGB_AUTOCAL_THRESH_MODE_9");
}

int AutoCalDualDisplay(int code) {
    if (code == K_SCRN_BUILD) {
        DrawLabels({{"EMG Threshold", 402, 365, 0},
                    {"Values", 429, 380, 0},
                    {"Channel", 385, 65, 0},
                    {"A", 409, 80, 0},
                    {"Channel", 465, 65, 0},
                    {"B", 489, 80, 0},
                    {"EMG", 232, 365, 0},
                    {"GAIN", 262, 365, 14},
                    {"/", 296, 365, 0},
                    {"OUTPUT", 306, 365, 1},
                    {"Values", 270, 380, 0},
                    {"Channel", 226, 65, 0},
                    {"A", 250, 80, 0},
                    {"Channel", 306, 65, 0},
                    {"B", 330, 80, 0}});
        LoadBox(0, "BGB_AUTOCAL_MAX_A");
        LoadBox(1, "BGB_AUTOCAL_MAX_B");
        LoadBox(4, "BGB_AUTOCAL_MIN_A");
        LoadBox(5, "BGB_AUTOCAL_MIN_B");
        return 0;
    }
    // Registers 606 to 609 are fetched together: the first two bytes are the gains of channels A
    // and B, the last two their thresholds.
    unsigned char gains[4] = {};
    unsigned char outputs[2] = {};
    GetMirrorBytes(606, RegisterMirror, 4, gains);
    GetMirrorBytes(91, RegisterMirror, 2, outputs);
    ShowBgbDualRegValues_MM(GLBL_BGBS[0], gains[0], 606, outputs[0], 91);
    ShowBgbDualRegValues_MM(GLBL_BGBS[1], gains[1], 607, outputs[1], 92);
    ShowBgbRegValueOfMax(GLBL_BGBS[4], gains[2], 608);
    ShowBgbRegValueOfMax(GLBL_BGBS[5], gains[3], 609);
    return 0;
}

int EstablishGlobalAutoCalRefCfg(int arg) {
    // Every value but the run-step code is taken as a target, so no target may equal that code.
    if (arg != K_SCRN_RUN_STEP) {
        gCal.returnTarget = arg;
        gCal.state = K_SCRN_BUILD;
        return K_END_PROGRAM;
    }
    const uint32_t now = GetMsTickCount();
    // On the very first call the interval counts from 0 and may look stale, which changes nothing
    // as the state is the build already.
    gCal.callInterval = MsElapsed(gCal.prevCallTime, now);
    gCal.prevCallTime = now;
    if (gCal.callInterval > K_STALE_MS && gCal.state != K_SCRN_BUILD) gCal.state = K_SCRN_BUILD;

    GLBL_RptErrX = 50;
    GLBL_RptErrY = 5;
    const int status = ReadAutoCalStatus(K_FRESH_READ);
    if (status < 0) return -2;
    if (status == 1) {
        // Nothing enabled is running: hand back within this step, drawing nothing.
        GLBL_AutoCalLeftRunning = 0;
        gCal.state = K_SCRN_BUILD;
        if (AcquireRefNodeCfgSet() != 1) return -2;
        return gCal.returnTarget;
    }
    switch (gCal.state) {
        case K_SCRN_BUILD:
            return BuildStep(now);
        case K_SCRN_RUNNING:
            return RunningStep(now);
        case K_SCRN_LEAVING:
            return NotCompletedStep();
        default:
            return -2;
    }
}

void AutoCalScreenResetState() {
    // This drops the stored return target as well, so a target must be stored again before the
    // next run step.
    gCal = AUTOCAL_SCREEN{};
}
