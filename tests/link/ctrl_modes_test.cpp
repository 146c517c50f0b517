/*
 * Checks how a controller's control mode is classified, chosen, changed and read back. The first
 * tests pin the tables that turn a mode and a user's choice into the next mode. The ModeChange
 * tests then run whole changes against a simulated controller that holds its mode in the low four
 * bits of memory[130], and count the packets it received. The Selections tests record which
 * controller gets selected around a read or a change. The code under test works on globals such as
 * GLBL_LinkCalls, GLBL_ActiveController and GLBL_ExitRequested, so a value left behind by one test
 * is seen by the next.
 */
#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_fpktcomm.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "support/MsgBoxRecorder.h"

#include <gtest/gtest.h>

// The rows for 0 and 5 lie outside the modes 6 to 15: input type and channel count answer -2
// there, while the first-over question answers a plain 0. Modes 10 and 15 are the two first-over
// modes, and both have two channels.
TEST(CtrlModes, ModesAreClassifiedByInputChannelsAndMethod) {
    const struct {
        int mode, input, channels, firstOver;
    } cases[] = {{6, 1, 2, 0},  {7, 0, 1, 0},  {8, 1, 1, 0},  {9, 0, 1, 0},  {10, 1, 2, 1},  {11, 1, 1, 0},
                 {12, 2, 2, 0}, {13, 2, 1, 0}, {14, 0, 2, 0}, {15, 2, 2, 1}, {0, -2, -2, 0}, {5, -2, -2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModeInputType(c.mode), c.input) << c.mode;
        EXPECT_EQ(ModeChannelCount(c.mode), c.channels) << c.mode;
        EXPECT_EQ(ModeIsFirstOver(c.mode), c.firstOver) << c.mode;
    }
}

// The choices 0, 1 and 2 are the input types that ModeInputType reports, and in these rows the
// channel count survives the change: 6 (dual) with choice 0 gives 14 (dual), 8 (single) gives 7
// (single). The support flags pick between modes of the same input type: 15 with choice 1 gives 10
// when s10 is set and 6 when it is not. Choice 7 is no input type and ends at 6.
TEST(CtrlModes, ANewInputTypeGivesTheModeOfTheTable) {
    const struct {
        int mode, choice, s08, s10, next;
    } cases[] = {
        {9, 0, 1, 1, 9},   {8, 0, 1, 1, 7},  {11, 0, 1, 1, 7}, {13, 0, 1, 1, 7},  {6, 0, 1, 1, 14},
        {7, 1, 1, 1, 8},   {9, 1, 0, 1, 11}, {13, 1, 1, 1, 8}, {15, 1, 1, 1, 10}, {15, 1, 1, 0, 6},
        {12, 1, 1, 1, 6},  {7, 2, 1, 1, 13}, {8, 2, 1, 1, 13}, {10, 2, 1, 1, 15}, {6, 2, 1, 1, 12},
        {14, 2, 1, 1, 12}, {14, 7, 1, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForInputType(c.mode, c.choice, c.s08, c.s10), c.next)
            << c.mode << " choice " << c.choice;
}

// Choice 1 turns first-over on and choice 0 turns it off, keeping the input type: 12 becomes 15
// and 15 becomes 12. Without s10, mode 6 stays 6 instead of becoming 10. The single-channel modes
// 7 and 8 and the dual mode 14 stay as they are, and the unknown choice 3 ends at 6.
TEST(CtrlModes, ANewControlMethodGivesTheModeOfTheTable) {
    const struct {
        int mode, choice, s10, next;
    } cases[] = {{15, 0, 1, 12}, {10, 0, 1, 6}, {8, 0, 1, 8},  {12, 1, 1, 15}, {6, 1, 1, 10},
                 {6, 1, 0, 6},   {7, 1, 1, 7},  {12, 3, 1, 6}, {14, 1, 1, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForControlMethod(c.mode, c.choice, c.s10), c.next)
            << c.mode << " choice " << c.choice;
}

// The same mode can lead to different results per controller: 14 made single gives 7 on the elbow
// and 9 on the hand. The hand goes from 6 to 8 even with s08 at 0, where the elbow takes 10 to 11.
// Modes without a place in the table, such as 0 or 3, end at 6.
TEST(CtrlModes, ANewChannelCountGivesTheModeOfTheTablePerController) {
    const int elbow = K_ELBOW_CONTROLLER, hand = K_HAND_WRIST_CONTROLLER;
    const struct {
        int controller, mode, single, s08, next;
    } cases[] = {
        {elbow, 6, 1, 1, 8},  {elbow, 10, 1, 0, 11}, {elbow, 12, 1, 1, 13}, {elbow, 15, 1, 1, 13},
        {elbow, 14, 1, 1, 7}, {elbow, 9, 1, 1, 9},   {elbow, 7, 0, 1, 14},  {elbow, 9, 0, 1, 14},
        {elbow, 8, 0, 1, 6},  {elbow, 11, 0, 1, 6},  {elbow, 13, 0, 1, 12}, {elbow, 15, 0, 1, 15},
        {elbow, 3, 1, 1, 6},  {hand, 6, 1, 0, 8},    {hand, 10, 1, 0, 8},   {hand, 15, 1, 1, 13},
        {hand, 14, 1, 1, 9},  {hand, 13, 1, 1, 13},  {hand, 8, 0, 1, 6},    {hand, 9, 0, 1, 14},
        {hand, 13, 0, 1, 12}, {hand, 14, 0, 1, 14},  {hand, 7, 1, 1, 6},    {hand, 11, 0, 1, 6},
        {hand, 0, 1, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForChannels(c.mode, c.single, c.controller, c.s08), c.next)
            << (c.controller == elbow ? "elbow " : "hand ") << c.mode << (c.single ? " single" : " dual");
}

TEST(CtrlModes, NothingIsChangedWhenTheControllerCannotBeMadeActiveAndTheUserIsToldWhichOneIsLost) {
    // The callers (the wizard's choices) give up on -2 without a word of their own.
    const LINK_CALLS savedCalls = GLBL_LinkCalls;
    // There is no fixture behind this test, so it saves the globals itself and puts them back at
    // its end.
    const int savedActive = GLBL_ActiveController;
    MessageBoxRecorder boxes;
    GLBL_LinkCalls.SelectActiveController = [](int, int) { return -2; };
    // The other controller is made active first, so that the elbow call has to select and runs
    // into the refusal.
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    EXPECT_EQ(SetElbowInputType(0), -2);
    GLBL_ActiveController = K_ELBOW_CONTROLLER;
    EXPECT_EQ(SetHandControlMethod(1), -2);
    EXPECT_EQ(GetControlMode(K_HAND_WRIST_CONTROLLER), -2);
    // The call returns before any selection, which is why the count below is three boxes and not
    // four.
    EXPECT_EQ(SetHandInputType(-2), -2) << "no choice: nothing to select";
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, "(4300) Lost communications with the Elbow controller!");
    EXPECT_EQ(boxes.boxes[1].text, "(4300) Lost communications with the Hand controller!");
    EXPECT_EQ(boxes.boxes[2].text, "(4300) Lost communications with the Hand controller!");
    for (const RecordedBox& box : boxes.boxes)
        EXPECT_EQ(box.caption, "Please check the battery and the serial cable connections...");

    // A selection that said why it failed (a name table that could not be loaded), or a program that is
    // ending, is not followed by a second message.
    GLBL_LinkCalls.SelectActiveController = [](int, int) {
        // The selection shows its own message and then fails. The count therefore rises from three
        // to four, where a second message would make it five.
        AppMessageBox("Check the control mode selection!", "Unable to initialize name table!", 0);
        return -2;
    };
    EXPECT_EQ(SetHandControlMethod(1), -2);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[3].text, "Check the control mode selection!");
    GLBL_LinkCalls.SelectActiveController = [](int, int) { return -2; };
    // With the stop request set, the same failure stays silent and the count remains at four.
    GLBL_ExitRequested = 1;
    EXPECT_EQ(SetHandControlMethod(1), -2);
    EXPECT_EQ(boxes.boxes.size(), 4u);
    GLBL_ExitRequested = 0;
    GLBL_LinkCalls = savedCalls;
    GLBL_ActiveController = savedActive;
}

TEST(CtrlModes, TheMirrorWordIsStoredHighByteFirst) {
    // The two bytes land in neighbouring registers: 0x04 at 1552 and 0x76 at 1553.
    SetMirrorWord(1552, 0x0476);
    EXPECT_EQ(RegisterMirror[1552], 0x04);
    EXPECT_EQ(RegisterMirror[1553], 0x76);
}

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/LinkModelTestSupport.h"
#include "support/LinkFixture.h"

namespace {

// A controller that takes a new control mode from either mode command (the mode is data byte 3).
class ModeTakingController : public FakeController {
public:
    // When false, the controller keeps its old mode although the command reaches it, so success
    // can only be told by reading the mode back.
    bool takesModes = true;
    int Write(int h, const uint8_t* buffer, int length) override {
        // Byte 3 of the packet is the command, and its data starts at byte 4. Command 77 must also
        // carry 'M' as data byte 2. Just the low four bits of register 130 are replaced: 0x27 with
        // mode 6 becomes 0x26. This happens before the base class handles the packet, so the new
        // mode is in place by then.
        if (takesModes && length == 12 && (buffer[3] == 58 || (buffer[3] == 77 && buffer[6] == 'M')))
            memory[130] = uint8_t((memory[130] & 0xF0) | (buffer[7] & 15));
        return FakeController::Write(h, buffer, length);
    }
};

// Runs mode changes on the hand controller, with a selection that succeeds without doing anything
// and both optional control types supported. The tests set up and inspect modeCtl, not the ctl of
// the base fixture.
class ModeChange : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        GLBL_LinkCalls.SelectActiveController = [](int, int) { return 1; };
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        Init_VX_DIVA_DEV_CAPS(&GLBL_HandDevCaps, "TEST");
        GLBL_HandDevCaps.SupportsCtrlType_08 = 1;
        GLBL_HandDevCaps.SupportsCtrlType_10 = 1;
    }
    // Counts the writes to register 129 by any of the commands 87 to 90. The address is in the
    // first two data bytes, high byte first, so 129 arrives as 0 and 129. The tests read from the
    // count whether factory defaults were restored: one write without them, two with them.
    size_t Writes129() const {
        size_t n = 0;
        for (const auto& p : modeCtl.packets)
            if (p.command >= 87 && p.command <= 90 && p.data[0] * 256 + p.data[1] == 129) ++n;
        return n;
    }
    ModeTakingController modeCtl;
};

} // namespace

TEST_F(ModeChange, OldFirmwareChangingBetweenTheDualModesUsesTheKeepingCommandAndRestoresNothing) {
    // The tests use this value for old firmware, which gets command 77, and 20051117 for new
    // firmware, which gets command 58.
    GLBL_HandDevCaps.CommunicationSystemType = 20031120u;
    // Going from 10 to 6 drops first-over but keeps both channels, so the settings stay valid and
    // no defaults are needed.
    modeCtl.memory[130] = 10;
    ASSERT_EQ(SetHandControlMethod(0), 1);
    EXPECT_EQ(modeCtl.memory[130] & 15, 6);
    EXPECT_EQ(modeCtl.Commands(77).size(), 1u);
    EXPECT_TRUE(modeCtl.Commands(58).empty());
    EXPECT_EQ(Writes129(), 1u) << "the factory defaults were not restored";
}

TEST_F(ModeChange, NewFirmwareSendsTheModeWithItsDefaults) {
    GLBL_HandDevCaps.CommunicationSystemType = 20051117u;
    modeCtl.memory[130] = 7;
    // The new mode equals the current one, so the call reports success without sending a mode
    // command.
    ASSERT_EQ(SetHandInputType(0), 1) << "7 stays 7";
    EXPECT_TRUE(modeCtl.Commands(58).empty());
    // A real change from 7 to 6. Command 58 brings the defaults along, so there is no separate
    // restore and register 129 is written once.
    ASSERT_EQ(SetHandInputChannels(2), 1);
    EXPECT_EQ(modeCtl.memory[130] & 15, 6);
    ASSERT_EQ(modeCtl.Commands(58).size(), 1u);
    EXPECT_TRUE(modeCtl.Commands(77).empty());
    EXPECT_EQ(Writes129(), 1u);
}

TEST_F(ModeChange, AModeTheControllerDidNotTakeIsAFailureAndRestoresNoDefaults) {
    GLBL_HandDevCaps.CommunicationSystemType = 20031120u;
    // The command is sent and mode 6 is expected, but register 130 still says 8. That mismatch
    // yields -2, and the change stops before the restore.
    modeCtl.takesModes = false;
    modeCtl.memory[130] = 8;
    EXPECT_EQ(SetHandInputChannels(2), -2);
    EXPECT_EQ(modeCtl.Commands(77).size(), 1u);
    EXPECT_EQ(Writes129(), 1u) << "no factory defaults over the patient's settings";
}

TEST_F(ModeChange, OldFirmwareChangingTheChannelCountRestoresTheFactoryDefaultsOfTheNewMode) {
    DataFolderScope folder;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    // Names the definition file that the restore takes for this controller, looked up in the
    // folder that DataFolderScope sets up.
    GLBL_HandDevCaps.ConfigBlockDefinitionFileID = "CL2BTNS.STG";
    GLBL_HandDevCaps.CommunicationSystemType = 20031120u;
    // Mode 6 has two channels and the new mode 8 has one. On old firmware this change of the count
    // is what brings the factory defaults, unlike the step from 10 to 6 above.
    modeCtl.memory[130] = 6;
    // Both registers start away from their defaults, so a restore that did not happen would show
    // in the last two checks.
    modeCtl.memory[606] = 7;   // input gain, factory default 100
    modeCtl.memory[609] = 200; // midpoint, factory default 128
    ASSERT_EQ(SetHandInputChannels(1), 1);
    EXPECT_EQ(modeCtl.memory[130] & 15, 8);
    EXPECT_EQ(modeCtl.Commands(77).size(), 1u);
    EXPECT_TRUE(modeCtl.Commands(58).empty());
    EXPECT_EQ(Writes129(), 2u) << "once after the change, once before the defaults";
    EXPECT_EQ(modeCtl.memory[606], 100);
    EXPECT_EQ(modeCtl.memory[609], 128);
}

TEST_F(ModeChange, AfterTheChangeEachAutoCalibrationBitGoesOutOnceWhenTheControllerHoldsIt) {
    // Frames that the controller streamed before it took each bit operation reach the program ahead of
    // its answer; they still show the old bits.
    modeCtl.SetFault(FakeController::Fault::StreamInFlight);
    GLBL_HandDevCaps.CommunicationSystemType = 20051117u;
    modeCtl.memory[130] = 7;
    modeCtl.memory[121] = 0x04; // calibration running, not done
    // Six frames with the old value 0x04 are queued ahead of the answers. Code that took them for
    // the result of its bit operation would send the operation again, and the counts below would
    // exceed one.
    for (int i = 0; i < 6; ++i)
        modeCtl.Stream({121});
    ASSERT_EQ(SetHandInputChannels(2), 1);
    int clears = 0, sets = 0;
    // Command 70 carries the address in data bytes 0 and 1, the operator character in byte 2 and
    // the mask in byte 3. Clearing bit 2 is '&' with 0xFB and setting bit 3 is '|' with 0x08, so
    // 0x04 becomes 0 and then 0x08.
    for (const auto& p : modeCtl.Commands(70)) {
        if (p.data[0] * 256 + p.data[1] != 121) continue;
        if (p.data[2] == '&' && p.data[3] == (0xFF & ~0x04)) ++clears;
        if (p.data[2] == '|' && p.data[3] == 0x08) ++sets;
    }
    EXPECT_EQ(clears, 1) << "clear bit 2";
    EXPECT_EQ(sets, 1) << "set bit 3";
    EXPECT_EQ(modeCtl.memory[121], 0x08);
}

// The result tells whether the program goes on, not whether the stream came: a controller that
// stays silent still gives true after the full 1500 rounds, and a stop request gives false.
TEST_F(ModeChange, TheWaitForTheNewModesStreamIsBoundedAndEndsWhenTheUserLeaves) {
    // Rounds of 1 ms, 1500 of them, whether or not register 606 comes; the user's request to leave ends
    // the wait at once.
    struct Case {
        const char* name;
        uint32_t streamsAfterMs; // 0 = never
        uint32_t exitAfterMs;    // 0 = never
        bool result;
        uint32_t minMs, maxMs;
    };
    const Case cases[] = {
        // Beyond the rounds: the wait's own re-requests of the register.
        {"the controller never streams", 0, 0, true, 1500, 1600},
        {"the stream comes back", 300, 0, true, 300, 305},
        {"the program is asked to end", 0, 200, false, 200, 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLBL_ExitRequested = 0;
        // The controller answers no request, so the stream can only come from the hook below.
        modeCtl.SetFault(FakeController::Fault::NeverAnswer);
        const uint32_t t0 = clock.Now();
        bool streamed = false;
        // The hook runs as the fake clock moves during the wait's sleeps, which places the stream
        // or the stop request at an exact time. For the second row the frame is sent once, at the
        // first tick 300 ms or more after t0.
        SysClockSetSleepHook([&](uint32_t tick) {
            if (c.streamsAfterMs != 0 && !streamed && tick - t0 >= c.streamsAfterMs) {
                streamed = true;
                modeCtl.Stream({});
            }
            if (c.exitAfterMs != 0 && tick - t0 >= c.exitAfterMs) GLBL_ExitRequested = 1;
        });
        EXPECT_EQ(WaitForModeStream(), c.result);
        // The hook holds references to locals of this round, so it must be removed before they go
        // out of scope.
        SysClockSetSleepHook(nullptr);
        EXPECT_GE(clock.Now() - t0, c.minMs);
        EXPECT_LE(clock.Now() - t0, c.maxMs);
    }
    GLBL_ExitRequested = 0;
}

namespace {

// Kept outside the fixture because the selection hook captures nothing and could not reach a
// member.
std::vector<int> gSelections; // the controllers selected, in order

// Counts every selection of a controller; the selection itself always succeeds.
class Selections : public LinkFixture {
protected:
    void SetUp() override {
        // Saved before the base set-up and restored after the base tear-down, so the values put
        // back are those from before either of them ran.
        savedCalls_ = GLBL_LinkCalls;
        savedActive_ = GLBL_ActiveController;
        savedCaps_ = GLBL_HandDevCaps;
        LinkFixture::SetUp();
        gSelections.clear();
        // Unlike the hook in ModeChange, this one also updates GLBL_ActiveController, as the code
        // under test looks there to decide whether it has to select.
        GLBL_LinkCalls.SelectActiveController = [](int controller, int) {
            gSelections.push_back(controller);
            GLBL_ActiveController = controller;
            return 1;
        };
        Init_VX_DIVA_DEV_CAPS(&GLBL_HandDevCaps, "TEST");
    }
    void TearDown() override {
        LinkFixture::TearDown();
        GLBL_LinkCalls = savedCalls_;
        GLBL_ActiveController = savedActive_;
        GLBL_HandDevCaps = savedCaps_;
        gSelections.clear();
    }
    ModeTakingController modeCtl;

private:
    LINK_CALLS savedCalls_{};
    int savedActive_ = 0;
    VX_DIVA_DEV_CAPS savedCaps_{};
};

} // namespace

TEST_F(Selections, AStatusReadSelectsTheHandWristControllerOnlyWhenAnotherIsActive) {
    const int hand = K_HAND_WRIST_CONTROLLER, elbow = K_ELBOW_CONTROLLER;
    const struct {
        const char* name;
        // A plain function pointer takes both the functions without arguments and the lambdas that
        // fill in a controller.
        int (*read)();
        int controller; // the controller the read is about
    } reads[] = {
        {"GetControlMode(hand)", [] { return GetControlMode(K_HAND_WRIST_CONTROLLER); }, hand},
        {"GetControlMode(elbow)", [] { return GetControlMode(K_ELBOW_CONTROLLER); }, elbow},
        {"IsFirstOverMode", [] { return IsFirstOverMode(K_HAND_WRIST_CONTROLLER); }, hand},
        {"GetControlInputType", [] { return GetControlInputType(K_ELBOW_CONTROLLER); }, elbow},
        {"GetInputChannelCount", [] { return GetInputChannelCount(K_HAND_WRIST_CONTROLLER); }, hand},
        {"GetSeqOrSimMode", GetSeqOrSimMode, hand},
        {"GetInputsAreSeparate", GetInputsAreSeparate, hand},
        {"GetWristControlScheme", GetWristControlScheme, hand},
        {"GetTermDevStatus", GetTermDevStatus, hand},
        {"GetTermDevStatusLegacy", GetTermDevStatusLegacy, hand},
    };
    // A valid mode, so that the reads have something to report and return 0 or more.
    modeCtl.memory[130] = 7;
    for (const auto& r : reads) {
        const int other = r.controller == hand ? elbow : hand;
        GLBL_ActiveController = r.controller;
        gSelections.clear();
        EXPECT_GE(r.read(), 0) << r.name;
        EXPECT_TRUE(gSelections.empty()) << r.name << " selected the controller that was already active";

        // The second half makes the wrong controller active. The read must then select its own
        // controller, exactly once.
        GLBL_ActiveController = other;
        gSelections.clear();
        EXPECT_GE(r.read(), 0) << r.name;
        EXPECT_EQ(gSelections, std::vector<int>{r.controller}) << r.name;
    }
}

TEST_F(Selections, AModeChangeOfTheActiveControllerSelectsItOnceAfterTheChange) {
    GLBL_HandDevCaps.CommunicationSystemType = 20051117u;
    GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    modeCtl.memory[130] = 7;
    ASSERT_EQ(SetHandInputChannels(2), 1);
    EXPECT_EQ(modeCtl.memory[130] & 15, 6);
    // The controller was active already, so no selection comes before the change, and the one
    // recorded entry is the selection that follows it.
    EXPECT_EQ(gSelections, std::vector<int>{K_HAND_WRIST_CONTROLLER})
        << "the stream restarts with the new mode, so the link is set up again";
}
