// A fresh simulated controller in a scratch program folder, on the fake clock, for one product.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "support/FakeClock.h"
#include "support/ProgramWiring.h"
#include "support/MsgBoxRecorder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using CmdBytes = std::array<unsigned char, 12>;

// A command packet with the current family's header and correct check bytes.
inline CmdBytes MakeCmd(int command, int d0, int d1, int d2, int d3, int d4, int d5) {
    CmdBytes p{};
    for (int i = 0; i < 3; ++i)
        p[size_t(i)] = GLBL_FamilyHeader[i];
    p[3] = static_cast<unsigned char>(command);
    const int d[6] = {d0, d1, d2, d3, d4, d5};
    unsigned sum = p[3];
    for (int i = 0; i < 6; ++i) {
        p[size_t(4 + i)] = static_cast<unsigned char>(d[i]);
        sum += p[size_t(4 + i)];
    }
    p[11] = static_cast<unsigned char>(sum);
    p[10] = static_cast<unsigned char>(255 - p[11]);
    return p;
}

struct SIM_PRODUCT {
    const char* label;
    int system;
    int controller;
};

class SimNodeTest : public ::testing::Test {
protected:
    // The hooks wired as the program wires them, and put back when the test ends.
    ScopedProgramWiring wiring_;

    void SetUp() override {
        SetProgramFolderForTests(dir);
        GLBL_ExitRequested = 0;
        GLBL_DemoMode = 1;
        SimNodeResetState();
        SimNodeSeedRandom(7);
        UseProduct(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    }
    void TearDown() override {
        GLBL_DemoMode = 0;
        SetProgramFolderForTests("");
    }
    void UseProduct(int system, int controller) {
        GLBL_ControlSystem = system;
        GLBL_ActiveController = controller;
        SelectFamilyBytes(system == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER : controller);
    }
    // The host with nothing received yet: no value in the register mirror, no time stamp, an empty receive
    // ring, and the program clock started.
    static void HostReceivedNothing() {
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        std::memset(RegTimeStamps, 0, sizeof RegTimeStamps);
        GLBL_RxRing = RX_RING{};
        GetMsTickCount();
    }
    // Starts the simulator and lets it identify itself; the reply of that step is taken away.
    void Start() {
        SimNodePower(K_SIM_START);
        SimNodeExecutePacket(nullptr);
        SimNodeExecutePacket(nullptr);
        SimReplyLength = 0;
    }
    int Exec(const CmdBytes& p) { return SimNodeExecutePacket(p.data()); }
    // Executes a command and takes its reply away as the receive pump would.
    int Run(int command, int d0, int d1, int d2, int d3, int d4, int d5) {
        const int r = Exec(MakeCmd(command, d0, d1, d2, d3, d4, d5));
        lastReplyLength = SimReplyLength;
        SimReplyLength = 0;
        return r;
    }
    // Moves the clock on by whole 50-ms ticks and lets the simulator see each.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(50);
            SimNodeTick(K_SIM_TICK_STEP);
        }
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    unsigned char& Map(int address) { return SimNodeMap[size_t(address)]; }

    FakeClockScope clock;
    MessageBoxRecorder boxes;
    ScratchFolder scratch{"kelvane-sim"};
    std::string dir = scratch.Str();
    int lastReplyLength = 0;
};
