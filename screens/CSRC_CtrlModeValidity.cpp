/*
 * Checks that the active controller supports the control mode it reports and, if not, moves it to
 * mode 6. The user is told first, then the mode is commanded. When verification is asked for, the
 * controller is selected again, its mode is read back and the factory defaults are restored. Every
 * failure on the way gives -2.
 */
#include "screens/CSRC_CtrlModeValidity.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <string>

namespace {

constexpr int K_DUAL_EMG_RATE_MODE = 6;
const char* const K_ENFORCE_CAPTION = "EnforceControlModeValidity:";

// The names of the system and the active controller, and its mode; -2 after telling the user when the
// system or the controller is not known.
int ReadModeOfActiveController(std::string& system, std::string& controller) {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) {
        system = "Vantor Arm";
        controller = "Vantor Arm Controller";
        return GetControlMode(K_HAND_WRIST_CONTROLLER);
    }
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2) {
        system = "Corlan 2";
        controller = "Corlan 2 Hand/Wrist Controller";
        return GetControlMode(K_HAND_WRIST_CONTROLLER);
    }
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        system = "Ostrel Arm 3";
        if (GLBL_ActiveController == K_ELBOW_CONTROLLER) {
            controller = "K9 Elbow Controller";
            return GetControlMode(K_ELBOW_CONTROLLER);
        }
        if (GLBL_ActiveController == K_HAND_WRIST_CONTROLLER) {
            controller = "K9 Hand/Wrist Controller";
            return GetControlMode(K_HAND_WRIST_CONTROLLER);
        }
        AppMessageBox("Control System: Ostrel Arm 3,\nUnknown controller identity!", K_ENFORCE_CAPTION,
                      MB_OK);
        return -2;
    }
    AppMessageBox("Unknown control system identity,\nUnknown controller identity!", K_ENFORCE_CAPTION, MB_OK);
    return -2;
}

} // namespace

int EnforceControlModeValidity(int switchAndVerify) {
    std::string system, controller;
    int mode = ReadModeOfActiveController(system, controller);
    if (mode == -2) return -2;
    if (GetDevCapsSupportsCtrlType(mode, GLBL_ActiveController)) return 1;

    // The lookup gets the address of a copy, so it cannot change the mode itself. A missing or
    // empty name is replaced in the message below.
    int named = mode;
    const char* modeName = NameTbl_ControlModes(&named, nullptr);
    const std::string text = "Control System: " + system + ",\n\nActive Controller: " + controller +
                             ",\n\nThe controller does not support\n\n" +
                             (modeName && *modeName ? modeName : "Unknown Control Type!") + " mode!";
    AppMessageBox(text.c_str(), "Dual EMG Rate Control mode will be selected automatically...", MB_OK);
    SendGuardPacket();
    // The pauses give the controller time: 100 ms between the guard packet and the command, 500 ms
    // for the mode change.
    DelayMs(100);
    CmdSetControlMode(K_DUAL_EMG_RATE_MODE);
    DelayMs(500);
    // Without verification the command has been sent, but the answer is still -2, as nobody has
    // confirmed the new mode.
    if (switchAndVerify == 0) return -2;

    // Vantor Arm and Corlan 2 are read through the hand/wrist controller alone, so it is the
    // target unless the system is Ostrel Arm 3, which keeps whichever controller is active.
    int target = K_HAND_WRIST_CONTROLLER;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3) {
        if (GLBL_ActiveController != K_ELBOW_CONTROLLER && GLBL_ActiveController != K_HAND_WRIST_CONTROLLER) {
            AppMessageBox("Unknown controller identity!", K_ENFORCE_CAPTION, MB_OK);
            return -2;
        }
        target = GLBL_ActiveController;
    }
    GLBL_LinkCalls.SelectActiveController(target, K_LINK_THOROUGH);
    // The program is ending: no message about a mode it had no time to check.
    if (!WaitForModeStream()) return -2;

    // The mode is read afresh after the new selection, and only mode 6 itself counts as success.
    mode = ReadModeOfActiveController(system, controller);
    if (mode == -2) return -2;
    if (mode != K_DUAL_EMG_RATE_MODE) {
        AppMessageBox("Unable to switch to a valid control mode!", K_ENFORCE_CAPTION, MB_OK);
        return -2;
    }
    // The defaults are restored only once mode 6 is confirmed; a failure here still makes the
    // whole check fail.
    if (RestoreFactoryDefaultSettings() == -2) return -2;
    DelayMs(500);
    return 1;
}
