/*
 * Decides which controller family talks on the link, keeps its register stream flowing and answers
 * the wrist control questions. Re-establishing a link mutes competing families where there are
 * any, selects the wanted one, re-sends the remembered reply stream and waits for a register as
 * proof. A stream must therefore have been selected once before a re-establishment can re-send it.
 * The wrist questions build on one another: they combine a mode byte with the register mirror, and
 * the correction routine at the end clears the settings that their answers rule out.
 */
#include "link/CSRC_LinkMgmt.h"

#include "link/CSRC_RegisterMap.h"
#include "link/CSRC_CmdSet.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_SimCalls.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QCoreApplication>
#include <QThread>

LAST_REPLY_STREAM GLBL_LastReplyStream;

namespace {

constexpr int K_LINK_ATTEMPTS = 5;
constexpr int K_STREAM_PROOF_POLLS = 31;

// Sends one system operation, told apart by its letter, to a family. Only a send result of 0
// counts as success; any other value becomes -2.
int SystemOp(int family, int letter, int sendMode) {
    const auto& g = K_SYSTEM_OP_GROUP;
    return SendCmdPacketToFamily(family, K_CMD_SYSTEM_OP, g[0], g[1], g[2], g[3], g[4], letter, sendMode) == 0
               ? 1
               : -2;
}

// The last part of every re-establishment: unmute the family, then wait for register 91 to come.
bool UnmuteAndAwaitStream(int family) {
    CmdUnmuteController(family);
    // Clearing after the unmute makes the wait depend on a new delivery; a value that came earlier
    // would otherwise pass as proof.
    ClearFreshBits(K_STREAM_PROOF_REG, 1);
    DelayMs(5);
    for (int i = 0; i < K_STREAM_PROOF_POLLS; ++i) {
        if (WaitFresh(K_STREAM_PROOF_REG, 1, RegFreshBits) == 1) return true;
        DelayMs(K_POLL_PASS_MS);
    }
    return false;
}

// Selecting the family, unmuting it and re-sending the reply stream, then the repeats of thorough mode.
void SelectAndStartStream(int family, bool unmuteFirst, bool thorough) {
    SelectFamilyBytes(family);
    if (unmuteFirst) CmdUnmuteController(family);
    DelayMs(50);
    // The family's stream is restarted from the stored selection, so this sends nothing while no
    // stream has been selected yet.
    SelectReplyStream(K_REPLY_STREAM_RESEND, K_NO_VALUE);
    DelayMs(50);
    if (thorough) {
        for (int i = 0; i < 2; ++i) {
            SelectReplyStream(K_REPLY_STREAM_RESEND, K_NO_VALUE);
            DelayMs(2);
            CmdUnmuteController(family);
            DelayMs(2);
        }
    }
}

// Switches to the hand/wrist controller if another one is active. On failure it has already shown
// the message under the caller's code, so callers just return -2.
bool MakeHandWristActive(int failureCode) {
    if (GLBL_ActiveController == K_HAND_WRIST_CONTROLLER) return true;
    if (GLBL_LinkCalls.SelectActiveController(K_HAND_WRIST_CONTROLLER, K_LINK_THOROUGH) == 1) return true;
    ShowLostCommMessage(failureCode, -1, 0);
    return false;
}

int gStreamWatchStart = 0;
// Counts the calls of the muting routine on the one system that unmutes at every second call.
int gMutingOccasion = 0;
// When the wrist settings were last checked (50-ms ticks).
bool gWristCheckedOnce = false;
int gWristLastCheckTick = 0;

} // namespace

void LinkMgmtResetState() {
    GLBL_LastReplyStream = {};
    gStreamWatchStart = 0;
    gMutingOccasion = 0;
    gWristCheckedOnce = false;
    gWristLastCheckTick = 0;
}

int SelectReplyStream(int id, int preset) {
    // The port-scan worker selects the stream too; the send path belongs to the GUI thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Stays at -2 if the call cannot be delivered. The worker blocks until the GUI thread has
        // run it, so the GUI thread must not be waiting for that worker meanwhile.
        int result = -2;
        QMetaObject::invokeMethod(
            app, [&result, id, preset] { result = SelectReplyStream(id, preset); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    if (id == K_REPLY_STREAM_RESEND) {
        id = GLBL_LastReplyStream.id;
        preset = GLBL_LastReplyStream.preset;
    }
    // Also catches a re-send before the first selection, when the stored id is still -1.
    if (id < 0) return -2;
    // Ids 0 to 2 become presets of the custom stream where the communication system supports it:
    // id 1 goes out as 165, 90, 165, 1, 254, 1. Elsewhere the id is sent plainly and the caller's
    // preset is dropped.
    if (id <= 2) {
        if (GetCommunicationSystemType() >= K_COMMSYS_STREAM_165) {
            preset = id;
            id = K_REPLY_STREAM_CUSTOM;
        } else {
            preset = K_NO_VALUE;
        }
    }
    if (id > 32 && id != K_REPLY_STREAM_CUSTOM) return -2;
    int r;
    if (preset != K_NO_VALUE)
        r = SendCmdPacket(K_CMD_REPLY_STREAM, id, 255 - id, id, preset, 255 - preset, preset,
                          K_SEND_AWAIT_REPLY);
    else
        r = SendCmdPacket(K_CMD_REPLY_STREAM, id, 255 - id, id, 0, 0, 0, K_SEND_AWAIT_REPLY);
    // A selection without a preset keeps the last preset, so that re-establishing the link after a
    // plain re-selection of the custom stream brings back the list the screen chose.
    GLBL_LastReplyStream.id = id;
    if (preset != K_NO_VALUE) GLBL_LastReplyStream.preset = preset;
    // The selection is stored before this test, so a later re-send tries it again even though this
    // send failed.
    if (r < 0) {
        ReceivePump();
        return -2;
    }
    return 1;
}

int CmdMuteController(int family) {
    return SystemOp(family, 'M', K_SEND_NO_REPLY);
}

int CmdUnmuteController(int family) {
    return SystemOp(family, 'X', K_SEND_AWAIT_REPLY);
}

void ReestablishLink() {
    // The active elbow controller is tested first and so takes precedence over the control system.
    if (GLBL_ActiveController == K_ELBOW_CONTROLLER)
        ReestablishElbowLink(K_LINK_THOROUGH);
    else if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM)
        ReestablishVantorArmLink(K_LINK_THOROUGH);
    else
        ReestablishHandWristLink(K_LINK_THOROUGH);
}

namespace {
// Brings one family's stream back in up to K_LINK_ATTEMPTS attempts: mutes the other families (on a
// thorough attempt twice more, 2 ms apart), selects and starts the family's stream, waits for it to flow.
int ReestablishFamilyLink(int family, void (*muteOthers)(), bool unmuteFirst, int mode) {
    const bool thorough = mode == K_LINK_THOROUGH;
    bool flowing = false;
    for (int attempt = 0; attempt < K_LINK_ATTEMPTS && !flowing; ++attempt) {
        if (muteOthers) {
            muteOthers();
            if (thorough) {
                for (int i = 0; i < 2; ++i) {
                    // With the calls before and after this loop, a thorough attempt mutes four
                    // times and a single pass twice.
                    muteOthers();
                    DelayMs(2);
                }
            }
            muteOthers();
        }
        SelectAndStartStream(family, unmuteFirst, thorough);
        flowing = UnmuteAndAwaitStream(family);
    }
    ResetRegTimeStamps();
    return flowing ? 1 : -2;
}
} // namespace

int ReestablishVantorArmLink(int mode) {
    // No other family is muted and the early unmute is left out; the unmute just before the wait
    // for the stream still happens.
    return ReestablishFamilyLink(K_VANTOR_ARM_CONTROLLER, nullptr, false, mode);
}

int ReestablishElbowLink(int mode) {
    return ReestablishFamilyLink(
        K_ELBOW_CONTROLLER, [] { CmdMuteController(K_HAND_WRIST_CONTROLLER); }, true, mode);
}

int ReestablishHandWristLink(int mode) {
    // On this control system the hand/wrist link is the link to the Vantor arm family, so only the
    // elbow controller is muted.
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM)
        return ReestablishFamilyLink(
            K_VANTOR_ARM_CONTROLLER, [] { CmdMuteController(K_ELBOW_CONTROLLER); }, true, mode);
    return ReestablishFamilyLink(
        K_HAND_WRIST_CONTROLLER,
        [] {
            CmdMuteController(K_VANTOR_ARM_CONTROLLER);
            CmdMuteController(K_ELBOW_CONTROLLER);
        },
        true, mode);
}

void ReassertControllerMuting() {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        CmdMuteController(K_VANTOR_ARM_CONTROLLER);
        // The unmute goes out on the second, fourth and later even calls, while the mute goes out
        // each time.
        if (++gMutingOccasion % 2 == 0) CmdUnmuteController(K_CORLAN_2_CONTROLLER);
    } else if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        // Mutes whichever of the two controllers is not active, so that they do not both talk.
        CmdMuteController(GLBL_ActiveController == K_ELBOW_CONTROLLER ? K_HAND_WRIST_CONTROLLER
                                                                      : K_ELBOW_CONTROLLER);
    }
}

int TestControllerLink() {
    // Old deliveries must not pass for answers to the requests below.
    ClearFreshBits(994, 2);
    if (!SimulatorAnswers() && (GLBL_CommPortIdx < 0 || GLBL_CommPortIdx >= K_COMM_PORT_COUNT)) return -2;
    bool answered = false;
    // Up to three requests, each followed by up to 50 polls. An abort by the user ends the test at
    // once with -2.
    for (int round = 0; round < 3 && !answered; ++round) {
        if (GLBL_ZeroWriteCount >= 6) return -2;
        if (CmdRequestRegisters(994, 1) == RC_ESC_ABORT) return -2;
        for (int p = 0; p < 50; ++p) {
            if (GetFreshRegister(994) >= 0 || GLBL_ZeroWriteCount > 10) {
                answered = true;
                break;
            }
            if (DelayMs(K_POLL_PASS_MS) == RC_ESC_ABORT) return -2;
        }
    }
    if (!answered) return -2;
    // The second register is requested only after the first phase has ended, and its arrival alone
    // gives the result 1.
    for (int round = 0; round < 3; ++round) {
        CmdRequestRegisters(995, 1);
        for (int p = 0; p < 50; ++p) {
            if (GetFreshRegister(995) >= 0) return 1;
            if (DelayMs(K_POLL_PASS_MS) == RC_ESC_ABORT) return -2;
        }
    }
    return -2;
}

int CheckStreamTimeout(int limit) {
    const int now = Get50msTickCount();
    if (limit == K_STREAM_WATCH_RESTART) {
        ClearFreshBits(K_STREAM_WATCHDOG_REG, 1);
        gStreamWatchStart = now;
        return 0;
    }
    int elapsed = now - gStreamWatchStart;
    // A tick count lower than the start would give a negative time, so the watch begins again from
    // now.
    if (elapsed < 0) {
        gStreamWatchStart = now;
        elapsed = 0;
    }
    // A pure query: it neither pumps the receiver nor uses up a delivery.
    if (limit == K_STREAM_WATCH_ELAPSED) return elapsed;
    // Data already waiting is taken in before the limit is judged, so a late call does not report
    // a timeout for a register that has arrived.
    ReceivePump();
    if (GetFreshRegister(K_STREAM_WATCHDOG_REG) >= 0) {
        ClearFreshBits(K_STREAM_WATCHDOG_REG, 1);
        gStreamWatchStart = now;
        return 0;
    }
    // The limit itself is still allowed: with limit 20, 20 ticks give 0 and 21 ticks (1050 ms)
    // give 1.
    if (elapsed > limit) {
        ClearFreshBits(K_STREAM_WATCHDOG_REG, 1);
        gStreamWatchStart = now;
        return 1;
    }
    return 0;
}

int ModeIsTactraCapable(int modeByte) {
    return (modeByte & 0x10) ? 1 : 0;
}

int GetWristAvailability(int modeByte) {
    if (!MakeHandWristActive(4020)) return -2;
    // Needs bit 5 of the mode byte and bit 1 of register 96; mode 0x20 with register 96 at 0x02
    // passes.
    if (!(modeByte & 0x20) || !(RegisterMirror[96] & 0x02)) return 0;
    if (GLBL_ControlSystem != K_CTRL_SYSTEM_OSTREL_ARM_3) return 1;
    const int scheme = GLBL_LinkCalls.GetWristControlScheme();
    if (scheme < 0) {
        ShowLostCommMessage(4030, -1, 0);
        return -2;
    }
    // Scheme 0 gives 3, which differs from plain availability: it counts as available for the
    // enabled question, but not for the correction routine.
    return scheme == 0 ? 3 : 1;
}

int IsWristControlEnabled(int modeByte) {
    // Switching here first makes a failure show this routine's code rather than that of the
    // availability question, which then finds the controller active.
    if (!MakeHandWristActive(4050)) return -2;
    const int availability = GetWristAvailability(modeByte);
    if (availability == -2) return -2;
    if (!(RegisterMirror[96] & 0x80)) return 0;
    return availability != 0 ? 1 : 0;
}

int IsWristControlActive(int modeByte) {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        const int scheme = GLBL_LinkCalls.GetWristControlScheme();
        if (scheme == -2) return -2;
        // Scheme 0 settles the answer, whatever the enable bit says.
        if (scheme == 0) return 0;
        if (GLBL_LinkCalls.GetSeqOrSimMode() == -2) {
            ShowLostCommMessage(4040, -1, 0);
            return -2;
        }
    }
    return IsWristControlEnabled(modeByte);
}

int EnforceWristSettingsValidity(int force) {
    bool& checkedOnce = gWristCheckedOnce;
    int& lastCheckTick = gWristLastCheckTick;
    if (GLBL_ActiveController != K_HAND_WRIST_CONTROLLER) return 0;
    const int now = Get50msTickCount();
    // Unforced checks are at least 19 ticks (950 ms) apart. A tick count that has gone backwards
    // does not block the check.
    if (!force && checkedOnce && now - lastCheckTick >= 0 && now - lastCheckTick < K_WRIST_CHECK_TICKS)
        return 0;
    checkedOnce = true;
    // Stamped before the work, so a failed check also waits out the interval before an unforced
    // retry.
    lastCheckTick = now;
    const int mode = RegisterMirror[K_CTRL_MODE_REG];
    int corrected = 0;
    const int enabled = IsWristControlEnabled(mode);
    if (enabled == -2) return -2;
    // Bit 4 of the autocalibration status register may stay set only while wrist control is
    // enabled.
    if (enabled == 0 && (RegisterMirror[K_AUTOCAL_STATUS_REG] & 0x10)) {
        if (SetOrGetRegBit(0, 4, K_AUTOCAL_STATUS_REG, K_TXN_POLLS, K_TXN_TRIES) == -2) {
            ShowLostCommMessage(4060, K_AUTOCAL_STATUS_REG, 4);
            return -2;
        }
        corrected = 1;
    }
    const int availability = GetWristAvailability(mode);
    if (availability == -2) return -2;
    // Availability 3 clears bit 7 as well as 0 does. In that case wrist control still counted as
    // enabled above, so bit 4 is left for a later check, once the mirror shows bit 7 clear.
    if (availability != 1 && (RegisterMirror[96] & 0x80)) {
        if (SetOrGetRegBit(0, 7, 96, K_TXN_POLLS, K_TXN_TRIES) == -2) {
            ShowLostCommMessage(4070, 96, 7);
            return -2;
        }
        corrected = 1;
    }
    return corrected;
}

void PacingDelay() {
    // The slow-pacing flag is never set; the six 24-ms waits it would add stay out.
    static const bool slowPacing = false;
    if (slowPacing)
        for (int i = 0; i < 6; ++i)
            DelayMs(24);
}
