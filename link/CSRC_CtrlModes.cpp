/*
 * Reads a controller's mode register, classifies the mode through fixed tables and moves the
 * controller to another mode when an answer changes. The public setters feed ChangeMode, which
 * picks the next mode with a NewModeFor routine, sends it, selects the controller again and
 * confirms the mode by reading it back. Register access goes to whichever controller is active, so
 * a routine meant for a particular controller selects it first. Failures come back as -2, which
 * callers must test before using a result as a mode or flag.
 */
#include "link/CSRC_CtrlModes.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_CmdSet.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_SimCalls.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_SerialDriver.h"
#include "platform/CSRC_MsgBox.h"

int GLBL_ControllerIsExternal = 0;

namespace {

enum CHANGE_KIND { CHANGE_INPUT, CHANGE_METHOD, CHANGE_CHANNELS };

// A selection that fails because the controller does not answer says nothing itself; the callers of
// these routines (the wizard's choices among them) give up on -2 and rely on the user having been told.
constexpr int K_SELECT_LOST_CODE = 4300;

// The message count taken before the attempt shows whether the selection has already told the user
// something, so one failure does not raise two boxes.
bool Select(int controller) {
    const unsigned long told = MessageBoxesShown();
    if (GLBL_LinkCalls.SelectActiveController(controller, K_LINK_THOROUGH) == 1) return true;
    // A selection that failed with a message of its own, or a program that is ending, needs no other.
    if (GLBL_ExitRequested != 1 && MessageBoxesShown() == told)
        ShowLostCommMessageFor(controller, K_SELECT_LOST_CODE, -1, 0);
    return false;
}

// Selecting a controller re-links, beeps and forgets every time stamp: only a controller that is not
// already active is selected.
bool MakeActive(int controller) {
    if (GLBL_ActiveController == controller) return true;
    return Select(controller);
}

// A mode change restarts the controller's stream, so the link is set up again even for the active one.
bool MakeActiveAgain(int controller) {
    return Select(controller);
}

// Folds every result outside 0 to 255 into -2, so callers need only test for a negative. It reads
// the active controller; select first.
int ReadStatus(int address) {
    const int r = ReadRegisterWith(address, K_READ_RECENT_CANCELLABLE);
    return r >= 0 && r <= 255 ? r : -2;
}

int ReadHandStatus(int address) {
    if (!MakeActive(K_HAND_WRIST_CONTROLLER)) return -2;
    return ReadStatus(address);
}

const VX_DIVA_DEV_CAPS& CapsOf(int controller) {
    return controller == K_ELBOW_CONTROLLER ? GLBL_ElbowDevCaps : GLBL_HandDevCaps;
}

// These pairs share input type and channel count and differ only in control method, so the
// settings can stay when switching between them.
bool KeepsSettings(int from, int to) {
    return (from == 10 && to == 6) || (from == 6 && to == 10) || (from == 12 && to == 15) ||
           (from == 15 && to == 12);
}

// Returns 1 when the controller confirms the new mode or already has it, and -2 otherwise. A -2
// choice, as a failed getter returns, is refused for input and method changes; for channels, 1
// means one channel and other values mean two.
int ChangeMode(int controller, CHANGE_KIND kind, int choice) {
    if (kind != CHANGE_CHANNELS && choice == -2) return -2;
    // This also makes the controller active, which the guard packet and mode command below depend
    // on.
    const int mode = GetControlMode(controller);
    if (mode < 0) return -2;
    const VX_DIVA_DEV_CAPS& caps = CapsOf(controller);
    int next = mode;
    switch (kind) {
        case CHANGE_INPUT:
            next = NewModeForInputType(mode, choice, caps.SupportsCtrlType_08, caps.SupportsCtrlType_10);
            break;
        case CHANGE_METHOD:
            next = NewModeForControlMethod(mode, choice, caps.SupportsCtrlType_10);
            break;
        case CHANGE_CHANNELS:
            next = NewModeForChannels(mode, choice == 1, controller, caps.SupportsCtrlType_08);
            break;
    }
    // Leaving here avoids a needless restart of the stream: an elbow in mode 7 asked for a single
    // channel gets 7 back and nothing is sent.
    if (next == mode) return 1;
    const bool oldFirmware = caps.CommunicationSystemType < K_COMMSYS_MODES_WITH_DEFAULTS;
    const bool keeps = kind != CHANGE_CHANNELS && KeepsSettings(mode, next);
    if (SendGuardPacket() != 1) return -2;
    DelayMs(100);
    // Old firmware gets the plain mode command, with its defaults restored as a separate step at
    // the end. Newer firmware gets the plain command only for a change that keeps settings, such
    // as 12 to 15.
    const int sent = keeps || oldFirmware ? CmdSetControlMode(next) : CmdSetControlModeWithDefaults(next);
    if (sent != 1) return -2;
    DelayMs(500);
    if (!MakeActiveAgain(controller)) return -2;
    const int32_t changedAt = int32_t(GetMsTickCount());
    ResetAfterModeChange();
    // The program is ending: the mode read below would only report a failure nobody waits for.
    if (!WaitForModeStream()) return -2;
    // The stream may not have come back: only a mode byte delivered after the change shows that the
    // controller took the new mode. Without it nothing was changed, and certainly no defaults are due.
    const int now = ReadRegister(K_CTRL_MODE_REG, K_TXN_POLLS, K_TXN_TRIES, 1, changedAt, 1, 0);
    // Only the low four bits hold the mode: a register value of 0x2A confirms mode 10 whatever the
    // upper bits say.
    if (now < 0 || now > 255 || (now & 15) != next) return -2;
    if (!oldFirmware) return 1;
    if (kind != CHANGE_CHANNELS && ((mode == 10 && next == 6) || (mode == 6 && next == 10))) return 1;
    if (RestoreFactoryDefaultSettings() != 1) return -2;
    DelayMs(500);
    return 1;
}

int AutoCalRegister(int freshness) {
    if (freshness != K_FRESH_READ) return RegisterMirror[K_AUTOCAL_STATUS_REG];
    int value = 0;
    if (WriteRegisterVerified(&value, 0, -1, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES) != 1) return -2;
    return value & 0xFF;
}

} // namespace

bool WaitForModeStream() {
    // Clearing the mark first means that a delivery from before the mode change cannot end the
    // wait.
    ClearFreshBits(K_MODE_STREAM_PROOF_REG, 1);
    for (int round = 0; round < K_MODE_STREAM_ROUNDS; ++round) {
        if (GLBL_ExitRequested == 1) return false;
        if (WaitFresh(K_MODE_STREAM_PROOF_REG, 1, RegFreshBits) == 1) return GLBL_ExitRequested != 1;
        SimStep();
        ReceivePump();
        if (DelayMs(1) == K_ESC_ABORT) return false;
    }
    // Running out of rounds also gives true, so true does not prove that the stream is back;
    // ChangeMode relies on its own mode read for that.
    return true;
}

int ModeInputType(int mode) {
    switch (mode) {
        case 7:
        case 9:
        case 14:
            return K_INPUT_ALTERNATE;
        case 6:
        case 8:
        case 10:
        case 11:
            return K_INPUT_PREAMPLIFIED;
        case 12:
        case 13:
        case 15:
            return K_INPUT_FILTERED;
        default:
            return -2;
    }
}

// Values above 15 give -2 as well as modes 0 to 5.
int ModeChannelCount(int mode) {
    switch (mode) {
        case 7:
        case 8:
        case 9:
        case 11:
        case 13:
            return 1;
        case 6:
        case 10:
        case 12:
        case 14:
        case 15:
            return 2;
        default:
            return -2;
    }
}

int ModeIsFirstOver(int mode) {
    return mode == 10 || mode == 15 ? 1 : 0;
}

// Modes not named in a branch fall to 14, 6 or 12, depending on the input chosen; an unknown
// choice gives 6. Mode 13 to alternate gives 7.
int NewModeForInputType(int mode, int choice, int supports08, int supports10) {
    int next = 6;
    switch (choice) {
        case K_INPUT_ALTERNATE:
            next = mode == 7 || mode == 9 || mode == 14    ? mode
                   : mode == 8 || mode == 11 || mode == 13 ? 7
                                                           : 14;
            break;
        case K_INPUT_PREAMPLIFIED:
            next = mode == 7 || mode == 9 || mode == 13 ? (supports08 == 1 ? 8 : 11) : mode == 15 ? 10 : 6;
            break;
        case K_INPUT_FILTERED:
            next = mode == 7 || mode == 8 ? 13 : mode == 10 ? 15 : 12;
            break;
        default:
            break;
    }
    // Mode 10 needs its capability flag: mode 15 changed to preamplified gives 10, but 6 where
    // supports10 is 0.
    return next == 10 && supports10 == 0 ? 6 : next;
}

// Swaps 12 with 15 and 6 with 10; other modes have no counterpart and stay, so 8 remains 8.
int NewModeForControlMethod(int mode, int choice, int supports10) {
    int next = 6;
    if (choice == K_METHOD_DIFFERENTIAL)
        next = mode == 15 ? 12 : mode == 10 ? 6 : mode;
    else if (choice == K_METHOD_FIRST_OVER)
        next = mode == 12 ? 15 : mode == 6 ? 10 : mode;
    // Without support for mode 10, asking mode 6 for first-over yields 6 again, and ChangeMode
    // then returns 1 without sending anything.
    return next == 10 && supports10 == 0 ? 6 : next;
}

// The way back does not restore first-over: an elbow in 15 goes to 13 for one channel and returns
// to 12 for two.
int NewModeForChannels(int mode, int singleChannel, int controller, int supports08) {
    if (mode < 6 || mode > 15) return 6;
    if (controller == K_ELBOW_CONTROLLER) {
        if (singleChannel) {
            if (mode == 6 || mode == 10) return supports08 == 1 ? 8 : 11;
            if (mode == 12 || mode == 15) return 13;
            if (mode == 14) return 7;
            return mode;
        }
        if (mode == 7 || mode == 9) return 14;
        if (mode == 8 || mode == 11) return 6;
        if (mode == 13) return 12;
        return mode;
    }
    // This test precedes the channel choice, so a hand controller in 7 or 11 goes to 6 for either
    // answer. Its single-channel modes here are 8, 9 and 13.
    if (mode == 7 || mode == 11) return 6;
    if (singleChannel) {
        if (mode == 6 || mode == 10) return 8;
        if (mode == 12 || mode == 15) return 13;
        if (mode == 14) return 9;
        return mode;
    }
    if (mode == 8) return 6;
    if (mode == 9) return 14;
    if (mode == 13) return 12;
    return mode;
}

// May change the active controller as a side effect, and stays on the one asked for.
int GetControlMode(int controller) {
    if (!MakeActive(controller)) return -2;
    const int r = ReadStatus(K_CTRL_MODE_REG);
    return r < 0 ? -2 : r & 15;
}

int IsFirstOverMode(int controller) {
    const int mode = GetControlMode(controller);
    return mode < 0 ? -2 : ModeIsFirstOver(mode);
}

int GetControlInputType(int controller) {
    const int mode = GetControlMode(controller);
    return mode < 0 ? -2 : ModeInputType(mode);
}

int GetInputChannelCount(int controller) {
    const int mode = GetControlMode(controller);
    return mode < 0 ? -2 : ModeChannelCount(mode);
}

int SetElbowInputType(int choice) {
    return ChangeMode(K_ELBOW_CONTROLLER, CHANGE_INPUT, choice);
}
int SetHandInputType(int choice) {
    return ChangeMode(K_HAND_WRIST_CONTROLLER, CHANGE_INPUT, choice);
}
int SetElbowControlMethod(int choice) {
    return ChangeMode(K_ELBOW_CONTROLLER, CHANGE_METHOD, choice);
}
int SetHandControlMethod(int choice) {
    return ChangeMode(K_HAND_WRIST_CONTROLLER, CHANGE_METHOD, choice);
}
int SetElbowInputChannels(int choice) {
    return ChangeMode(K_ELBOW_CONTROLLER, CHANGE_CHANNELS, choice);
}
int SetHandInputChannels(int choice) {
    return ChangeMode(K_HAND_WRIST_CONTROLLER, CHANGE_CHANNELS, choice);
}

// Works on the active controller. Bit 2 of the auto-calibration status must read back as 0 before
// bit 3 is set; with bit 2 clear, ReadAutoCalStatus returns 1.
int ResetAfterModeChange() {
    if (CmdWriteRegBytes(0, 1, 129) != 1) return -2;
    const int inProgress = SetOrGetRegBit(0, 2, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES);
    if (inProgress != 0) return -2;
    return SetOrGetRegBit(1, 3, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES) < 0 ? -2 : 1;
}

// The capability decides where the answer lives: bit 1 of register 184 on newer hardware, bit 0 of
// register 1 otherwise.
int GetSeqOrSimMode() {
    if (GLBL_HandDevCaps.SingleSiteControlModeType >= K_SSCM_20030506) {
        const int r = ReadHandStatus(184);
        return r < 0 ? -2 : (r >> 1) & 1;
    }
    const int r = ReadHandStatus(1);
    return r < 0 ? -2 : r & 1;
}

int GetInputsAreSeparate() {
    if (GLBL_HandDevCaps.SingleSiteControlModeType >= K_SSCM_20030506) {
        const int r = ReadHandStatus(184);
        return r < 0 ? -2 : (r >> 2) & 1;
    }
    // Here the whole byte is the flag, so any nonzero value counts as 1.
    const int r = ReadHandStatus(351);
    return r < 0 ? -2 : r != 0 ? 1 : 0;
}

int GetWristControlScheme() {
    const int r = ReadHandStatus(1);
    return r < 0 ? -2 : (r >> 5) & 1;
}

// This routine and the legacy one forward to each other on opposite tests of the same capability,
// so a call crosses over at most once. Keep both tests on the same limit, or they could call each
// other endlessly.
int GetTermDevStatus() {
    if (GLBL_HandDevCaps.TD_InterfaceHardwareType < K_TDIF_20040120) return GetTermDevStatusLegacy();
    const int flags = ReadHandStatus(184);
    if (flags < 0) return -2;
    // Bit 3 wins over bit 4: flags of 0x18 return 3.
    if (flags & 0x08) return 3;
    if (flags & 0x10) return 4;
    return ReadStatus(674);
}

int GetTermDevStatusLegacy() {
    if (GLBL_HandDevCaps.TD_InterfaceHardwareType >= K_TDIF_20040120) return GetTermDevStatus();
    const int enable = ReadHandStatus(4);
    if (enable < 0) return -2;
    // With the enable bit off the result is 1 and register 0 is not read; with it on, bit 1 of
    // register 0 selects 2 or 0.
    if (!(enable & 0x02)) return 1;
    const int driver = ReadStatus(0);
    if (driver < 0) return -2;
    return driver & 0x02 ? 2 : 0;
}

// Returns whether the answer was obtained, not the answer itself, which goes to the global. A
// failed read leaves the previous value there.
int AcquireControllerIsExternal() {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        GLBL_ControllerIsExternal = 1;
        return 1;
    }
    const int r = ReadRegister(0, 3000, 5, 0, -1, 1000, 0);
    if (r < 0 || r > 255) return -2;
    GLBL_ControllerIsExternal = r & 0x08 ? 1 : 0;
    return 1;
}

// Bit 0 counts only on the hand/wrist controller, bit 1 on either: flags of 1 give 1 there but 0
// on the elbow, where the bit is also cleared and the configuration stored.
int GetAutoCalEnabled(int freshness) {
    int flags = AutoCalRegister(freshness);
    if (flags < 0) {
        ShowLostCommMessage(4100, K_AUTOCAL_STATUS_REG, -400);
        return -2;
    }
    const bool hand = GLBL_ActiveController == K_HAND_WRIST_CONTROLLER;
    if (!hand && (flags & 1)) {
        // The hand-switch start belongs to the hand/wrist controller; another controller must not keep it.
        if (SetOrGetRegBit(0, 0, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES) < 0) return -2;
        CmdStoreCfgToEEPROM();
        flags &= ~1;
    }
    return (hand && (flags & 1)) || (flags & 2) ? 1 : 0;
}

// Gives 0 only while an enable bit and bit 2 are both set: 5 gives 0, while 4 and 1 give 1. Unlike
// GetAutoCalEnabled it shows no message on failure.
int ReadAutoCalStatus(int freshness) {
    const int flags = AutoCalRegister(freshness);
    if (flags < 0) return -2;
    return (flags & 3) == 0 || (flags & 4) == 0 ? 1 : 0;
}

void SetMirrorWord(int address, int value) {
    // Both bytes must fit, so the last mirror address is refused too, and nothing is half written.
    // At a valid address 0x1234 is stored as 0x12, then 0x34.
    if (address < 0 || address + 1 >= K_REG_MIRROR_SIZE) return;
    RegisterMirror[address] = static_cast<unsigned char>((value >> 8) & 0xFF);
    RegisterMirror[address + 1] = static_cast<unsigned char>(value & 0xFF);
}
