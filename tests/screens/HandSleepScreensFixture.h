// The hand feature and sleep timer screens against the simulated controller on the fake clock, with the
// shipped screen objects file and button-names files. The screens' calls to the calibration and the
// store-and-recall screens are noted instead of run; everything the tests change is put back afterwards.
#pragma once

#include "screenkit/DemoWidgetFixture.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_HandToggles.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_HandFeatures.h"
#include "screens/CSRC_SleepTimers.h"
#include "storage/CSRC_MemBlock.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class HandSleepScreensTest : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        CopyShipped({"OBJECTS.STG", "CL2BTNS.STG", "K9HWBTNS.STG", "K9LBWBTN.STG", "VANARMBT.STG"});
        // The animated limb pictures of the motor displays.
        for (const auto& entry : std::filesystem::directory_iterator(KELVANE_DATA_DIR))
            if (entry.path().extension() == ".bmp")
                Spill(Path(entry.path().filename().string()), Slurp(entry.path().string()));
        savedWaitForPacket_ = GLBL_WaitForPacket;
        GLBL_AutoCalLeftRunning = 0;
        GLBL_ControllerIsExternal = 0;
        GLBL_CL2CanDoCtrlModeSwitch = 0;
        autoCalTargets.clear();
        saveRecallTargets.clear();
        helpOpened.clear();
        GLBL_ScreenCalls.AutoCalScreen = [](int target) {
            autoCalTargets.push_back(target);
            return 0;
        };
        GLBL_ScreenCalls.SaveRecallScreen = [](int target) {
            saveRecallTargets.push_back(target);
            return 0;
        };
        GLBL_ScreenCalls.ShowHelpContext = [](const std::string&, int context) {
            helpOpened.push_back(context);
            return 1;
        };
        ResetHandFeatureScreens();
        ResetSleepTimerScreens();
        ResetHandToggles();
        ResetScreenWidgets();
        OwnReferenceSet();
    }
    void TearDown() override {
        // A message that no test took was not expected.
        for (const auto& b : boxes.boxes)
            ADD_FAILURE() << "message box " << b.caption << ": " << b.text;
        ResetHandFeatureScreens();
        ResetSleepTimerScreens();
        ResetHandToggles();
        ResetScreenWidgets();
        GLBL_WaitForPacket = savedWaitForPacket_;
        DemoWidgetTest::TearDown();
    }

    // The reference set belongs to the active controller and control system, as after a calibration.
    static void OwnReferenceSet() {
        InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
        GLBL_RefNodeCfgSet->ControllerContext = GLBL_ActiveController;
        GLBL_RefNodeCfgSet->SystemContext = GLBL_ControlSystem;
        // The settings list of the controller's mode, as a connection loads it.
        int reload = K_NAMETBL_RELOAD_FROM_MODE;
        ASSERT_NE(NameTbl_NodeCfgRegs(&reload, nullptr), nullptr);
    }

    // The elbow controller's side of the simulated controller.
    void UseElbow() {
        UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER);
        SimNodeResetState();
        SimNodePower(K_SIM_START);
        OwnReferenceSet();
    }

    // The control mode (register 130's low four bits) as the simulated controller holds it.
    void SetMode(int mode) {
        SimNodeTick(K_SIM_TICK_STEP);
        SimNodeTick(K_SIM_TICK_STEP);
        GLBL_SimNode.forcedMode = mode;
        Sim(130) = static_cast<unsigned char>((Sim(130) & 0xF0) | mode);
        Quiet();
        int reload = K_NAMETBL_RELOAD_FROM_MODE;
        ASSERT_NE(NameTbl_NodeCfgRegs(&reload, nullptr), nullptr);
    }
    void SetWord(int address, int value) {
        Sim(address) = static_cast<unsigned char>((value >> 8) & 0xFF);
        Sim(address + 1) = static_cast<unsigned char>(value & 0xFF);
    }
    int Word(int address) { return (Sim(address) << 8) | Sim(address + 1); }

    // A register in user units as the controller holds it now.
    static int UserValue(int reg) {
        int v = K_NO_VALUE;
        EXPECT_EQ(AccessScaledRegister('R', &v, 0, reg, 300, 5), 1);
        return v;
    }

    // Steps until the screen is built and has run once; the last result.
    int BuildAndRun(const std::function<int()>& screen, int id) {
        int r = id;
        for (int i = 0; i < 3 && r == id; ++i)
            r = Step(screen);
        if (r == K_END_PROGRAM) ADD_FAILURE() << "stopped: " << TakeFatal();
        return r;
    }
    // These screens leave within six steps of the key.
    int PressAndLeave(const std::function<int()>& screen, int key, int stay, int limit = 6) {
        return DemoWidgetTest::PressAndLeave(screen, key, stay, limit);
    }
    // Moves the highlight with the arrow keys and Tab until operation button `index` is selected (a click
    // would press it).
    void Select(const std::function<int()>& screen, int index, int id) {
        for (const int key : {K_KEY_DOWN, K_KEY_TAB, K_KEY_UP, K_KEY_SHIFT_TAB})
            for (int i = 0; i < 12 && Highlighted(K_GLBL_BUTTONS_COUNT) != index; ++i) {
                QueueKey(key);
                ASSERT_EQ(Step(screen), id);
            }
        ASSERT_EQ(Highlighted(K_GLBL_BUTTONS_COUNT), index);
    }
    static int Tactra() { return Scrn_TactraAdjustments(); }
    static int Clasmo() { return Scrn_ClasmoAdjustments(); }
    static int Sleep() { return Scrn_SnglChanSleepTimerCtrl(); }
    static int ElbowSleep() { return Scrn_ElbowSnglChanSleepTimerCtrl(); }

    static inline std::vector<int> autoCalTargets, saveRecallTargets, helpOpened;

private:
    int savedWaitForPacket_ = 0;
};
