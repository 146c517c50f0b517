// The main menus, control-type, user choices and feedback screens against the simulated controller on
// the fake clock, with the shipped screen objects file, and a log of what the control-type and feedback
// screens hand to the controller. Everything the tests change is put back afterwards.
#pragma once

#include "screenkit/DemoWidgetFixture.h"

#include "link/CSRC_CmdSet.h"
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screens/CSRC_FeedbackSignals.h"
#include "screens/CSRC_MainMenus.h"
#include "screens/CSRC_UserChoices.h"

#include <functional>
#include <string>
#include <vector>

class MenuScreensTest : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        CopyShipped({"OBJECTS.STG", "CL2BTNS.STG", "K9HWBTNS.STG", "K9LBWBTN.STG", "VANARMBT.STG"});
        savedCtrlTypeCalls_ = GLBL_CtrlTypeCalls;
        savedFeedbackCalls_ = GLBL_FeedbackCalls;
        GLBL_AutoCalLeftRunning = 0;
        GLBL_ScreenCalls.ShowHelpContext = [](const std::string& file, int context) {
            helpOpened.push_back(context);
            return 1;
        };
        helpOpened.clear();
        log.clear();
        self = this;
        // The controller answers the mode change like a real one: the guard and the new mode reach the
        // simulated controller, re-selecting it succeeds, the factory defaults are only noted.
        GLBL_CtrlTypeCalls.SendGuardPacket = [] {
            const int r = SendGuardPacket();
            self->Note("guard");
            return r;
        };
        GLBL_CtrlTypeCalls.CmdSetControlMode = [](int mode) {
            if (self->ignoreModeChange) {
                self->Note("mode " + std::to_string(mode) + " (ignored)");
                return 1;
            }
            const int r = CmdSetControlMode(mode);
            self->Note("mode " + std::to_string(mode));
            return r;
        };
        GLBL_CtrlTypeCalls.SelectActiveController = [](int controller, int option) {
            self->Note(controller == K_ELBOW_CONTROLLER ? "select elbow" : "select hand/wrist");
            if (self->onSelect)
                self->onSelect();
            else
                SimNodePower(K_SIM_START); // as the real selection does in demo mode
            return 1;
        };
        GLBL_CtrlTypeCalls.RestoreFactoryDefaultSettings = [] {
            self->Note("defaults");
            return 1;
        };
        ResetMainMenuScreens();
        ResetUserChoicesScreens();
        ResetFeedbackSignalScreens();
        GLBL_ControllerIsExternal = 0;
        GLBL_CL2CanDoCtrlModeSwitch = 0;
        SetMode(6);
    }
    void TearDown() override {
        ResetMainMenuScreens();
        ResetUserChoicesScreens();
        ResetFeedbackSignalScreens();
        GLBL_CtrlTypeCalls = savedCtrlTypeCalls_;
        GLBL_FeedbackCalls = savedFeedbackCalls_;
        self = nullptr;
        DemoWidgetTest::TearDown();
    }

public:
    void Note(const std::string& what) { log.push_back(what); }

protected:
    // The controller's control mode (register 130's low four bits) as the simulated controller holds it.
    // The simulated controller takes on the product's identity first, which sets its own mode.
    void SetMode(int mode) {
        SimNodeTick(K_SIM_TICK_STEP);
        SimNodeTick(K_SIM_TICK_STEP);
        GLBL_SimNode.forcedMode = mode;
        // The names of the controller's configuration items, for its control mode.
        VX_DIVA_DEV_CAPS& caps =
            GLBL_ActiveController == K_ELBOW_CONTROLLER ? GLBL_ElbowDevCaps : GLBL_HandDevCaps;
        caps.ConfigBlockDefinitionFileID = GLBL_ControlSystem == K_CTRL_SYSTEM_CORLAN_2     ? "CL2BTNS.STG"
                                           : GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? "VANARMBT.STG"
                                           : GLBL_ActiveController == K_ELBOW_CONTROLLER    ? "K9LBWBTN.STG"
                                                                                            : "K9HWBTNS.STG";
        int reload = K_NAMETBL_RELOAD_MODE_BASE - mode;
        NameTbl_NodeCfgRegs(&reload, nullptr);
        Sim(130) = static_cast<unsigned char>((Sim(130) & 0xF0) | mode);
        Quiet();
    }
    // Whether the control mode carries the grip force sensor (register 130 bit 4): only then does the
    // controller's configuration hold the sensor's items. The mode byte is read as the main menu reads it
    // before it leads on.
    void GripSensor(bool fitted) {
        Sim(130) = static_cast<unsigned char>(fitted ? Sim(130) | 0x10 : Sim(130) & ~0x10);
        ASSERT_EQ(ReadRegister(130, 300, 5, 0, -1, 1000, 0), Sim(130));
    }
    // An item that the controller's configuration lacks: its display location is the byte 130 on every
    // page of the loaded button set.
    static void MarkItemAbsent(const char* name) {
        const int index = GetNodeCfgIdxByName(name);
        ASSERT_GE(index, 0) << name;
        ASSERT_NE(StoreRecallBtnNamesAndTags, nullptr);
        for (int a = 0; a < StoreRecallBtnNamesAndTags->NmbrOfDspLocArys; ++a)
            StoreRecallBtnNamesAndTags->DispLocArrays[a][index] = 130;
    }
    // Every control mode supported by the firmware of both controllers.
    static void SupportAllModes() {
        for (VX_DIVA_DEV_CAPS* caps : {&GLBL_HandDevCaps, &GLBL_ElbowDevCaps})
            for (int m = 0; m < 16; ++m)
                *(&caps->SupportsCtrlType_00 + m) = 1;
    }

    // These screens leave within ten steps of the key.
    int PressAndLeave(const std::function<int()>& screen, int key, int stay, int limit = 10) {
        return DemoWidgetTest::PressAndLeave(screen, key, stay, limit);
    }
    // Moves the highlight with Down until button `index` of GLBL_BUTTONS is selected.
    void Select(const std::function<int()>& screen, int index, int stay, int count) {
        for (int i = 0; i < 40 && Highlighted(count) != index; ++i) {
            QueueKey(K_KEY_DOWN);
            ASSERT_EQ(Step(screen), stay);
        }
        ASSERT_EQ(Highlighted(count), index);
    }

    static int Hw() { return Scrn_EMG_MainMenu(); }
    static int Elbow() { return Scrn_K9_Elbow_MainMenu(); }
    static int HwType() { return Scrn_SelectControlType(K_SCRN_RUN_STEP); }
    static int ElbowType() { return Scrn_SelectElbowControlType(K_SCRN_RUN_STEP); }

    std::vector<std::string> log;
    bool ignoreModeChange = false;
    std::function<void()> onSelect;
    static inline MenuScreensTest* self = nullptr;
    static inline std::vector<int> helpOpened;

private:
    CTRL_TYPE_CALLS savedCtrlTypeCalls_{};
    FEEDBACK_CALLS savedFeedbackCalls_{};
};
