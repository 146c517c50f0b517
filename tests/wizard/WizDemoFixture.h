// The set-up wizard in demo mode: the program's windows over the simulated controllers, a fake clock
// that the timer ticks move on, and helpers that press keys and click controls as a user does. Each
// writing routine of the set-up pages is recorded on its way to the simulated controller.
#pragma once

#include "screens/ConnectionScreensFixture.h"

#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_KeyState.h"
#include "shell/CSRC_ScreenDispatch.h"
#include "support/FakeClock.h"
#include "wizard/CSRC_CfgWizConnecting.h"
#include "wizard/CSRC_CfgWizNavigator.h"
#include "wizard/CSRC_CfgWizPg0100.h"
#include "wizard/CSRC_CfgWizPg0200.h"
#include "wizard/CSRC_CfgWizPg0300.h"
#include "wizard/CSRC_CfgWizPg0400.h"
#include "wizard/CSRC_CfgWizPg0500.h"
#include "wizard/CSRC_CfgWizSummary.h"
#include "wizard/CSRC_CfgWizWindows.h"
#include "wizard/WizUserInput.h"

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

// One call of a writing routine: its name and argument.
struct WIZ_WRITE {
    std::string name;
    int value;
    bool operator==(const WIZ_WRITE& other) const { return name == other.name && value == other.value; }
};
inline std::ostream& operator<<(std::ostream& out, const WIZ_WRITE& w) {
    return out << w.name << "(" << w.value << ")";
}
inline std::vector<WIZ_WRITE> gWizWrites;

class WizDemoTest : public ConnectionScreensTest {
protected:
    void SetUp() override {
        ConnectionScreensTest::SetUp();
        // The simulated controllers start as on a first demo run, whatever an earlier test left.
        SimNodeResetState();
        ResetCfgWizNavigatorState();
        WriteUIPgmFile(K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 4);
        Args({"DEMO"});
        CreateWizardWindows();
        page0100 = static_cast<TFRM_CfgWizPg0100*>(FRM_CfgWizPg0100);
        page0200 = static_cast<TFRM_CfgWizPg0200*>(FRM_CfgWizPg0200);
        page0300 = static_cast<TFRM_CfgWizPg0300*>(FRM_CfgWizPg0300);
        page0400 = static_cast<TFRM_CfgWizPg0400*>(FRM_CfgWizPg0400);
        page0420 = static_cast<TFRM_CfgWizPg0420*>(FRM_CfgWizPg0420);
        page0500 = static_cast<TFRM_CfgWizPg0500*>(FRM_CfgWizPg0500);
        page0600 = static_cast<TFRM_CfgWizPg0600*>(FRM_CfgWizPg0600);
        page0700 = static_cast<TFRM_CfgWizPg0700*>(FRM_CfgWizPg0700);
        summary = static_cast<TFRM_CfgWizSummary*>(FRM_CfgWizSummary);
        GLBL_SchedState = K_SCHED_START;
        schedCalls = GLBL_SchedCalls;
        gWizWrites.clear();
        Record();
    }
    void TearDown() override {
        GLBL_WizWrites = WizLinkWrites();
        gWizWrites.clear();
        // No key stays down, or counts as pressed, for the next test.
        KeyStateInjectForTests(VK_ESCAPE, false);
        GetAsyncKeyState(VK_ESCAPE);
        GLBL_SchedCalls = schedCalls;
        DeleteWizardWindows();
        ResetCfgWizNavigatorState();
        GLBL_ExitRequested = 0;
        GLBL_NavRequest = K_NO_VALUE;
        GLBL_PumpMsgsInDelays = 1;
        GLBL_SchedState = K_SCHED_START;
        GLBL_DemoMode = demo;
        GLBL_ControlSystem = system;
        GLBL_ActiveController = active;
        GLBL_RequestedController = requested;
        SimNodeResetState();
        ConnectionScreensTest::TearDown();
    }

    // Every writing routine of the pages records its call and then runs the link's own.
    static void Record() {
        static WIZ_WRITE_CALLS link;
        link = WizLinkWrites();
#define KELVANE_RECORD(routine)                                                                              \
    GLBL_WizWrites.routine = [](int v) {                                                                     \
        gWizWrites.push_back({#routine, v});                                                                 \
        return link.routine(v);                                                                              \
    }
        KELVANE_RECORD(CmdSetSequentialOrSimultaneous);
        KELVANE_RECORD(CmdK9HW_SetSeqModeInputConfig);
        KELVANE_RECORD(SetElbowInputType);
        KELVANE_RECORD(SetElbowInputChannels);
        KELVANE_RECORD(SetElbowControlMethod);
        KELVANE_RECORD(SetHandInputType);
        KELVANE_RECORD(SetHandInputChannels);
        KELVANE_RECORD(SetHandControlMethod);
        KELVANE_RECORD(SetWristControlEnabled);
        KELVANE_RECORD(CmdSetWristMotorControlScheme);
        KELVANE_RECORD(CmdSetTerminalDeviceConfig);
#undef KELVANE_RECORD
    }
    static std::vector<WIZ_WRITE> TakeWrites() {
        std::vector<WIZ_WRITE> taken;
        taken.swap(gWizWrites);
        return taken;
    }

    // One timer tick: the clock moves on, the wizard's click timing hears of it, the scheduler steps.
    int Tick() {
        clock.Advance(16);
        WizClickDebounce(K_WIZCLICK_TICK);
        return RunMainScheduler();
    }
    bool TickUntil(const std::function<bool()>& done, int limit = 400) {
        for (int i = 0; i < limit && !done(); ++i)
            if (Tick() == K_END_PROGRAM) return done();
        return done();
    }
    // Long enough for the next click to be taken.
    void Wait(uint32_t ms = 300) {
        clock.Advance(ms);
        WizClickDebounce(K_WIZCLICK_TICK);
    }
    static void Key(QWidget* page, int qtKey) {
        WizPressKey(page, qtKey);
    }
    static void Click(QWidget* widget) {
        WizClick(widget);
    }
    // Waits out the debounce, then clicks.
    void UserClick(QWidget* widget) {
        Wait();
        Click(widget);
    }
    void UserKey(QWidget* page, int qtKey) {
        Wait();
        Key(page, qtKey);
    }
    static bool Shows(QWidget* w) {
        return w && w->isVisible();
    }
    void ReachPage0100() {
        ASSERT_TRUE(TickUntil([this] { return Shows(page0100); }, 20));
    }
    void ReachPage0200() {
        ReachPage0100();
        Key(page0100, Qt::Key_O);
        Key(page0100, Qt::Key_Return);
        ASSERT_TRUE(Shows(FRM_CfgWizConnecting));
        ASSERT_TRUE(TickUntil([this] { return Shows(page0200); }, 50));
    }
    void ReachPage0300() {
        ReachPage0200();
        UserKey(page0200, Qt::Key_W);
        ASSERT_TRUE(Shows(page0300));
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].caption << ": " << boxes.boxes[0].text;
    }

    FakeClockScope clock;
    SCHED_CALLS schedCalls;
    int demo = GLBL_DemoMode, system = GLBL_ControlSystem, active = GLBL_ActiveController,
        requested = GLBL_RequestedController;
    TFRM_CfgWizPg0100* page0100 = nullptr;
    TFRM_CfgWizPg0200* page0200 = nullptr;
    TFRM_CfgWizPg0300* page0300 = nullptr;
    TFRM_CfgWizPg0400* page0400 = nullptr;
    TFRM_CfgWizPg0420* page0420 = nullptr;
    TFRM_CfgWizPg0500* page0500 = nullptr;
    TFRM_CfgWizPg0600* page0600 = nullptr;
    TFRM_CfgWizPg0700* page0700 = nullptr;
    TFRM_CfgWizSummary* summary = nullptr;
};
