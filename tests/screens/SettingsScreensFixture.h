// The settings screens of the dual-site and force controls against the simulated controller on the fake
// clock, with the shipped screen objects file, the button-name files and a user-interface settings file
// in the scratch program folder. The help viewer and the store-and-recall screen are recorders; every
// screen, widget and hook starts afresh and is put back afterwards.
#pragma once

#include "screenkit/DemoWidgetFixture.h"
#include "screenkit/WidgetTestSupport.h"

#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "screens/CSRC_ForceInputScreens.h"
#include "screens/CSRC_RelaxTimerScreens.h"
#include "screens/CSRC_SwitchWindowScreens.h"
#include "storage/CSRC_TextFilePack.h"
#include "support/UIPgmSettingsText.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class SettingsScreensTest : public DemoWidgetTest {
protected:
    void SetUp() override {
        DemoWidgetTest::SetUp();
        CopyShipped(
            {"OBJECTS.STG", "CL2BTNS.STG", "K9HWBTNS.STG", "K9LBWBTN.STG", "VANARMBT.STG", "DEVCAPS.STG"});
        CopyShippedPictures();
        Spill(Path("$$UIPGM.SET"), UIPgmSettingsText());
        settings_.SetAside();
        GLBL_AutoCalLeftRunning = 0;
        savedOldLock_ = GLBL_ElbowOldLockScheme;
        helpTopics.clear();
        storeTargets.clear();
        GLBL_ScreenCalls.ShowHelpContext = [](const std::string&, int context) {
            helpTopics.push_back(context);
            return 1;
        };
        GLBL_ScreenCalls.SaveRecallScreen = [](int arg) {
            storeTargets.push_back(arg);
            return K_END_PROGRAM;
        };
        ResetScreens();
    }
    void TearDown() override {
        ResetScreens();
        GLBL_ElbowOldLockScheme = savedOldLock_;
        settings_.PutBack();
        RemapBackgroundColor(-1);
        DemoWidgetTest::TearDown();
    }
    static void ResetScreens() {
        ResetForceInputScreens();
        ResetSwitchWindowScreens();
        ResetRelaxTimerScreens();
        ResetScreenWidgets();
        ResetElbowWidgets();
    }

    // The product, its register records and the control mode of the simulated controller; auto-cal off.
    void Product(int system, int controller, int mode) {
        UseProduct(system, controller);
        InitRegAttrTable(system, controller);
        RemapBackgroundColor(controller == K_ELBOW_CONTROLLER ? 6 : 3);
        // The simulated controller keeps its mode in its forced-mode file, which it reads again whenever it
        // identifies itself.
        int m = mode;
        RememberSimForcedControlMode('W', NameTbl_ControlModes(&m, nullptr));
        RememberSimForcedControlMode('R', nullptr);
        Sim(130) = static_cast<unsigned char>((Sim(130) & 0xF0) | mode);
        Sim(121) = 0;
        GLBL_SimNode.autoCalCounter = 100;
        // The program loads the register list of a control mode when the mode changes.
        int reload = K_NAMETBL_RELOAD_FROM_MODE;
        ASSERT_NE(NameTbl_NodeCfgRegs(&reload, nullptr), nullptr);
        // The reference set of this controller and system: the screens then do not ask for a calibration.
        ASSERT_EQ(AcquireRefNodeCfgSet(), 1);
    }

    // Steps the screen every 160 ms until it has run (three steps that stay: the re-read, the build and a
    // running step), at most `limit` steps; the last result.
    int Enter(const std::function<int()>& screen, int ownId, int limit = 12) {
        int r = 0, staying = 0;
        for (int i = 0; i < limit && staying < 3; ++i) {
            clock.Advance(160);
            r = screen();
            staying = r == ownId ? staying + 1 : 0;
        }
        return r;
    }
    // A key, then steps until the screen has taken it; the result of the step that took it.
    int Key(const std::function<int()>& screen, int key) {
        QueueKey(key);
        int r = 0;
        for (int i = 0; i < 4 && KeyQueueHasKey(); ++i) {
            clock.Advance(160);
            r = screen();
        }
        return r;
    }
    // The screen a test runs, and a key to it.
    using SCREEN = int (*)();
    SCREEN screen_ = nullptr;
    int id_ = 0;
    int Press(int key) { return Key(screen_, key); }
    // After a value the screen reads at every step was changed under it: a step with the old reading
    // too old to count.
    void Settle() {
        clock.Advance(2000);
        Press(-1);
    }
    // Steps until the result is not `ownId` (the leave step), at most `limit` steps.
    int Leave(const std::function<int()>& screen, int ownId, int limit = 4) {
        int r = ownId;
        for (int i = 0; i < limit && r == ownId; ++i) {
            clock.Advance(160);
            r = screen();
        }
        return r;
    }
    // The selected button: the highlighted one among the first `count` of `buttons`.
    static int Selected(BUTTON** buttons, int count) {
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (buttons[i]->Highlight != 0) found = found == -1 ? i : -2;
        return found;
    }
    // A register in user units as the screens see it, and the raw byte of a user value.
    static int UserOf(int reg, int raw) { return RegAttrRawToUser(RegAttrOf(reg), raw); }
    static int RawOf(int reg, int user) { return RegAttrUserToRaw(RegAttrOf(reg), user); }
    void SetUser(int reg, int user) { Sim(reg) = static_cast<unsigned char>(RawOf(reg, user)); }
    int UserNow(int reg) { return UserOf(reg, Sim(reg)); }
    // Command packets the simulated controller executed since `from`.
    static size_t RequestCount() { return GLBL_SimNode.requests.size(); }

    static inline std::vector<int> helpTopics;
    static inline std::vector<int> storeTargets;

private:
    FreshUIPgmSettings settings_;
    int savedOldLock_ = 0;
};
