// The screen toolkit's scratch program folder with the simulated controller answering (demo mode) on the
// fake clock: widgets and screens run against it and the tests look at what reached its node map and the
// last command packet it executed. Everything the tests change is put back afterwards.
#pragma once

#include "support/ProgramWiring.h"
#include "screenkit/ScreenTestSupport.h"
#include "screenkit/KeptGlobals.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "runtime/CSRC_NameTables.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "support/FakeClock.h"

#include <cstring>
#include <functional>
#include <string>

class DemoWidgetTest : public ScreenkitTest {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    void SetUp() override {
        ScreenkitTest::SetUp();
        kept_.Keep(GLBL_FamilyHeader, FamilySyncSet, GLBL_RegAttrs, GLBL_RegAttrIdx, GLBL_NodeCfgRegs,
                   GLBL_NodeCfgCount, GLBL_HandDevCaps, GLBL_ElbowDevCaps, GLBL_ControlSystem,
                   GLBL_ActiveController, GLBL_CommLostCountdown, GLBL_RptErrX, GLBL_RptErrY,
                   GLBL_ScreenCalls, GLBL_ControllerIsExternal, GLBL_CL2CanDoCtrlModeSwitch,
                   GLBL_AutoCalLeftRunning);

        savedLinkCalls_ = GLBL_LinkCalls;
        // A controller that stops answering brings up the lost-communications dialog: here the user
        // always chooses to go on.
        GLBL_LinkCalls.RunCommLostDialog = [] {
            ++commLostDialogs;
            return 0;
        };
        commLostDialogs = 0;
        GLBL_DemoMode = 1;
        SimNodeResetState();
        SimNodeSeedRandom(7);
        UseProduct(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
        GLBL_HandDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
        GLBL_ElbowDevCaps.CommunicationSystemType = K_COMMSYS_STREAM_165;
        ForgetTheLink();
        clock.Advance(2000);
        SimNodePower(K_SIM_START);
    }
    void TearDown() override {
        // A fatal report on the way would have made every later wait succeed.
        EXPECT_EQ(GLBL_ExitRequested, 0);
        GLBL_DemoMode = 0;
        GLBL_LinkCalls = savedLinkCalls_;
        GLBL_ExitRequested = 0;
        SimNodeResetState();
        kept_.PutBack();
        ForgetTheLink();
        FlushKeyQueue();
        ScreenkitTest::TearDown();
    }

    void UseProduct(int system, int controller) {
        GLBL_ControlSystem = system;
        GLBL_ActiveController = controller;
        SelectFamilyBytes(system == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER : controller);
    }

    // Nothing in the mirror is current and nothing waits in the receive ring, as before a connection.
    static void ForgetTheLink() {
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        ResetRegTimeStamps();
        ClearAllFreshBits();
        GLBL_RxRing = RX_RING{};
    }
    unsigned char& Sim(int address) { return SimNodeMap[size_t(address)]; }
    // What the controller said before a change in its map is not news any more.
    void Quiet() {
        SimReplyLength = 0;
        GLBL_RxRing = RX_RING{};
        ClearAllFreshBits();
        ResetRegTimeStamps();
    }
    // Sets a register of the simulated controller and forgets what the link last read of it.
    void Hold(int address, int value) {
        Sim(address) = static_cast<unsigned char>(value);
        Quiet();
    }
    // The command byte and data bytes of the last packet the simulated controller executed.
    static int LastCommand() { return GLBL_SimNode.command; }
    static int LastData(int i) { return GLBL_SimNode.d[size_t(i)]; }
    // The text of the last timed message, "" when none was shown since the last call.
    static std::string TakeTimedMessage() {
        if (!GLBL_RptErr) return "";
        std::string text = GLBL_RptErr->Text();
        GLBL_RptErr->SetText("");
        return text;
    }

    // Runs `update` every 160 ms (a widget's pace) until `done` holds or `limit` calls were made.
    bool RunUntil(const std::function<void()>& update, const std::function<bool()>& done, int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            clock.Advance(160);
            update();
        }
        return done();
    }

    // One screen step 100 ms after the last.
    int Step(const std::function<int()>& screen) {
        clock.Advance(100);
        return screen();
    }
    // Queues a key and steps until the screen returns something other than `stay` (at most `limit` steps).
    int PressAndLeave(const std::function<int()>& screen, int key, int stay, int limit) {
        QueueKey(key);
        int r = stay;
        for (int i = 0; i < limit && r == stay; ++i)
            r = Step(screen);
        return r;
    }
    // The highlighted one of the first `count` buttons of GLBL_BUTTONS, or -1.
    static int Highlighted(int count) {
        for (int i = 0; i < count; ++i)
            if (GLBL_BUTTONS[i]->Visible && GLBL_BUTTONS[i]->Highlight) return i;
        return -1;
    }
    // The fatal report of a run that stops: its text, with the message boxes taken and the stop request
    // taken back, so the next case starts clean.
    std::string TakeFatal() {
        std::string text;
        for (const auto& b : boxes.boxes)
            if (b.caption == "Shutting Down...") text = b.text;
        boxes.boxes.clear();
        GLBL_ExitRequested = 0;
        return text;
    }

    FakeClockScope clock;
    static inline int commLostDialogs = 0;

private:
    LINK_CALLS savedLinkCalls_{};
    KEPT_GLOBALS kept_;
};
