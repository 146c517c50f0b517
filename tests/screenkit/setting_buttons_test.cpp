// The setting-button widgets against the simulated controller: what each key sends (seen in the
// simulator's node map and its last command packet) and what the buttons show afterwards.
#include "screenkit/DemoWidgetFixture.h"

#include "runtime/CSRC_NumberUtils.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_SettingButtons.h"
#include "storage/CSRC_MemBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Key codes carry the scan code in the high byte and the character in the low byte: 0x1C0D is scan
// code 1C with a carriage return, and keys without a character, such as Page Up, have 0 there.
constexpr int K_ENTER = 0x1C0D, K_SPACE = 0x3920, K_PLUS = 0x0D2B, K_MINUS = 0x0C2D, K_PG_UP = 0x4900,
              K_PG_DN = 0x5100, K_HOME = 0x4700, K_END = 0x4F00, K_UP = 0x4800, K_LETTER_A = 0x1E61;

// An option or value button at (x, y), on dark grey when off and light green when on.
BUTTON* MakeButton(int slot, const char* text, int x, int y) {
    BUTTON* b = GLBL_BUTTONS[slot];
    InitButtonObject(b, "", x, y, 20, 120, 2);
    ReplaceButtonTextSlot(&b->btext, text);
    b->BackColor0 = LogicalColor(8);
    b->BackColor1 = LogicalColor(10);
    b->BackColor = LogicalColor(7);
    // K_NO_VALUE marks a button that has shown no state yet. The tests wait for it to change to
    // learn that a widget has shown one.
    b->bval = K_NO_VALUE;
    DrawButton(b);
    return b;
}

// --- the wrist switching option pair ---

class OptionPair : public DemoWidgetTest {
protected:
    static constexpr int A = 2, B = 3;
    void SetUp() override {
        DemoWidgetTest::SetUp();
        MakeButton(A, "Option A", 100, 100);
        MakeButton(B, "Option B", 100, 140);
        // By default the pair runs with firmware that has fast wrist switching. The old firmware
        // rows put a lower value here.
        GLBL_HandDevCaps.FastWristSwitchingType = K_FASTWRIST_20051013;
    }
    int Call(int code, int selected = -1) {
        return ManageSwitchOptionPairBtns(GLBL_BUTTONS, A, B, selected, code);
    }
    static int Shown(int slot) { return GLBL_BUTTONS[slot]->bval; }
    // Builds the pair and steps it until a full read cycle has shown both buttons.
    void BuildAndShow() {
        // Both values are cleared first, or a state from an earlier cycle would end the wait at
        // once. The wait looks at A alone, so it relies on B being shown no later than A.
        GLBL_BUTTONS[A]->bval = GLBL_BUTTONS[B]->bval = K_NO_VALUE;
        ASSERT_NE(Call(K_SCRN_BUILD), -2);
        ASSERT_TRUE(RunUntil([this] { Call(K_SCRN_RUNNING); }, [] { return Shown(A) != K_NO_VALUE; }));
    }
    // Shows the two states as a finished read cycle would.
    static void ShowStates(bool bOn, bool aOn) {
        for (const auto& [slot, on] : {std::pair{B, bOn}, std::pair{A, aOn}}) {
            BUTTON* b = GLBL_BUTTONS[slot];
            // The text is copied because it is handed back to the same button while that button is
            // being rewritten.
            const std::string text = ButtonText(b);
            SetButtonTwoState(b, b->BackColor0, b->btext_color, text.c_str(), b->BackColor1, b->btext_color,
                              text.c_str(), on ? 1 : 0);
        }
    }
};

TEST_F(OptionPair, EachPressRowWritesItsModeOrRefusesWithTheMessage) {
    constexpr int MSG = -1;
    // Mode 0 shows only B, mode 1 only A and mode 3 both, while 4 is written when a press leaves
    // both off. In the free column, pressing B with only A on gives 3. Under the restriction, a
    // press goes through only if it turns the pressed option off, and it writes 4. With old
    // firmware, turning off the last option does not write 4: for B it is refused, for A it gives
    // 0.
    const struct {
        bool pressB, bShown, aShown;
        int free;        // not restricted, separate inputs, new fast-wrist firmware
        int restricted;  // Vantor arm with register 396 bit 3 set, new firmware
        int oldFirmware; // not restricted, separate inputs, firmware before fast-wrist switching
    } rows[] = {
        {true, false, false, 0, MSG, 0}, {true, false, true, 3, MSG, 3},   {true, true, false, 4, 4, MSG},
        {true, true, true, 1, 4, 1},     {false, false, false, 1, MSG, 1}, {false, false, true, 4, 4, 0},
        {false, true, false, 3, MSG, 3}, {false, true, true, 0, 4, 0},
    };
    for (const int config : {0, 1, 2}) {
        SCOPED_TRACE(config == 0 ? "free" : config == 1 ? "restricted" : "old firmware");
        UseProduct(config == 1 ? K_CTRL_SYSTEM_VANTOR_ARM : K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
        Sim(K_WRIST_RESTRICTION_REG) = config == 1 ? 0x08 : 0x00;
        GLBL_HandDevCaps.FastWristSwitchingType = config == 2 ? 20051012u : K_FASTWRIST_20051013;
        BuildAndShow();
        // Both buttons show off while the restriction holds.
        if (config == 1) EXPECT_EQ(std::pair(Shown(A), Shown(B)), std::pair(0, 0));
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.pressB ? "B" : "A") + " pressed, B " + (r.bShown ? "on" : "off") +
                         ", A " + (r.aShown ? "on" : "off"));
            const int expected = config == 0 ? r.free : config == 1 ? r.restricted : r.oldFirmware;
            ShowStates(r.bShown, r.aShown);
            // The value 0xEE is no mode of the table, so finding it unchanged proves that nothing
            // was written. It also means that the press has to work from the states the buttons
            // show, not from the register.
            Sim(K_WRIST_SWITCH_MODE_REG) = 0xEE;
            GLBL_SimNode.command = 0;
            // Drops a message left by the row before, so that the next one taken belongs to this
            // press.
            TakeTimedMessage();
            // The key counts as consumed whether the press is written or refused.
            EXPECT_EQ(Call(K_ENTER, r.pressB ? B : A), K_KEY_CONSUMED);
            if (expected == MSG) {
                EXPECT_EQ(TakeTimedMessage(), " Not available in present configuration");
                EXPECT_EQ(Sim(K_WRIST_SWITCH_MODE_REG), 0xEE);
                EXPECT_EQ(LastCommand(), 0);
            } else {
                EXPECT_EQ(TakeTimedMessage(), "");
                // Internal EEPROM offset 136 written with the echo: its register 393 holds the mode.
                EXPECT_EQ(LastCommand(), 'J');
                EXPECT_EQ(LastData(0), 136);
                EXPECT_EQ(LastData(1), expected);
                EXPECT_EQ(Sim(K_WRIST_SWITCH_MODE_REG), expected);
            }
        }
    }
}

TEST_F(OptionPair, PressingBWithBothOffWritesModeZeroAndTheNextUpdateShowsBOn) {
    Sim(K_WRIST_SWITCH_MODE_REG) = 2;
    BuildAndShow();
    EXPECT_EQ(std::pair(Shown(B), Shown(A)), std::pair(0, 0));
    EXPECT_EQ(Call(K_SPACE, B), K_KEY_CONSUMED);
    EXPECT_EQ(Sim(K_WRIST_SWITCH_MODE_REG), 0);
    // This update and the one 160 ms later are enough to read mode 0 back, which shows B on and A
    // off.
    Call(K_SCRN_RUNNING);
    clock.Advance(160);
    Call(K_SCRN_RUNNING);
    EXPECT_EQ(std::pair(Shown(B), Shown(A)), std::pair(1, 0));
}

TEST_F(OptionPair, AWriteTheControllerRefusedIsShownOnceThenTheControllersModeComesBack) {
    Sim(K_WRIST_SWITCH_MODE_REG) = 1;
    BuildAndShow();
    EXPECT_EQ(std::pair(Shown(B), Shown(A)), std::pair(0, 1));
    // The controller keeps mode 1 whatever the write says.
    GLBL_SimNode.hold = 1000;
    EXPECT_EQ(Call(K_ENTER, B), K_KEY_CONSUMED);
    GLBL_SimNode.hold = 0;
    EXPECT_EQ(Sim(K_WRIST_SWITCH_MODE_REG), 1);
    ASSERT_TRUE(RunUntil([this] { Call(K_SCRN_RUNNING); }, [] { return Shown(B) == 1; }, 4));
    // The next read cycles show what the controller holds instead of the mode that was asked for.
    EXPECT_TRUE(
        RunUntil([this] { Call(K_SCRN_RUNNING); }, [] { return Shown(B) == 0 && Shown(A) == 1; }, 12));
}

TEST_F(OptionPair, EitherRestrictionBitOfTheVantorArmShowsBothOptionsOff) {
    Sim(K_WRIST_SWITCH_MODE_REG) = 3; // A and B on when nothing restricts
    // Only bits 1 and 3, the mask 0x0A, restrict the pair. 0xF5 has all the other bits set and
    // these two clear, so both options are shown on, while 0x02 or 0x08 alone turns both off.
    for (const int restriction : {0x00, 0x02, 0x08, 0xF5}) {
        SCOPED_TRACE(restriction);
        UseProduct(K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER);
        Sim(K_WRIST_RESTRICTION_REG) = static_cast<unsigned char>(restriction);
        BuildAndShow();
        const int on = (restriction & 0x0A) == 0 ? 1 : 0;
        EXPECT_EQ(std::pair(Shown(B), Shown(A)), std::pair(on, on));
    }
}

TEST_F(OptionPair, KeysOutsideThePairOrNotActionKeysPassOnAndHiddenButtonsPassEverything) {
    BuildAndShow();
    GLBL_SimNode.command = 0;
    // Slot 7 is neither A nor B, so even Enter is passed on.
    EXPECT_EQ(Call(K_ENTER, 7), K_KEY_PASSED_ON);
    EXPECT_EQ(Call(K_LETTER_A, A), K_KEY_PASSED_ON);
    EXPECT_EQ(Call(K_UP, A), K_KEY_PASSED_ON);
    EXPECT_EQ(LastCommand(), 0);
    // Hiding one of the two is enough: with B hidden, the build and a key on A both pass on.
    GLBL_BUTTONS[B]->Visible = 0;
    EXPECT_EQ(Call(K_SCRN_BUILD), K_KEY_PASSED_ON);
    EXPECT_EQ(Call(K_ENTER, A), K_KEY_PASSED_ON);
    EXPECT_EQ(ManageSwitchOptionPairBtns(GLBL_BUTTONS, -1, B, A, K_SCRN_BUILD), -2);
}

// --- the automatic switch back to the hand ---

class AutoSwitch : public DemoWidgetTest {
protected:
    static constexpr int K_OWN = 4;
    void SetUp() override {
        DemoWidgetTest::SetUp();
        // The toggle is made at (10, 10), away from the place that Call passes, so a build has to
        // move it to (200, 250).
        toggle = MakeButton(K_OWN, "", 10, 10);
        value = MakeButton(5, "00", 400, 300);
    }
    // A key is meant for the toggle only when selected equals K_OWN, its own slot. Another value
    // stands for another button of the screen.
    int Call(int code, int selected = K_OWN) {
        return ManageAutoSwitchToHandBtn(toggle, value, code, selected, K_OWN, 200, 250);
    }
    BUTTON* toggle = nullptr;
    BUTTON* value = nullptr;
};

TEST_F(AutoSwitch, BuildShowsTheStateAtItsPlaceAndActionKeysSendTheOpposite) {
    Sim(K_AUTO_SWITCH_REG) = 0;
    ASSERT_EQ(Call(K_SCRN_BUILD), 1);
    EXPECT_EQ(std::pair(toggle->TLXploc, toggle->TLYploc), std::pair(200, 250));
    EXPECT_STREQ(ButtonText(toggle), "AutoSwitch to Hand-Off");
    EXPECT_EQ(toggle->BackColor, LogicalColor(3));

    GLBL_SimNode.command = 0;
    // A letter on the selected toggle is rejected, while an arrow key, or Enter with another
    // button selected, is passed on. None of them may send a command.
    EXPECT_EQ(Call(K_LETTER_A), K_KEY_REJECTED);
    EXPECT_EQ(Call(K_UP), K_KEY_PASSED_ON);
    EXPECT_EQ(Call(K_ENTER, 9), K_KEY_PASSED_ON);
    EXPECT_EQ(LastCommand(), 0);

    // Command 'P' carries 255 to switch on and 0 to switch off. The second press comes only after
    // the toggle has shown On, so that it acts against the new state and sends 0.
    EXPECT_EQ(Call(K_ENTER), K_KEY_CONSUMED);
    EXPECT_EQ(LastCommand(), 'P');
    EXPECT_EQ(LastData(0), 255);
    EXPECT_NE(Sim(K_AUTO_SWITCH_REG), 0);
    ASSERT_TRUE(RunUntil([this] { Call(K_SCRN_RUNNING); },
                         [this] { return std::string(ButtonText(toggle)) == "AutoSwitch to Hand-On"; }));
    EXPECT_EQ(toggle->BackColor, LogicalColor(15));
    EXPECT_EQ(Call(K_SPACE), K_KEY_CONSUMED);
    EXPECT_EQ(LastData(0), 0);
    EXPECT_EQ(Sim(K_AUTO_SWITCH_REG), 0);
}

TEST_F(AutoSwitch, UpdatesKeepTheHighlightOnTheSelectedToggleAndShowTheTimer) {
    Sim(K_AUTO_SWITCH_REG) = 10;
    Sim(K_AUTO_SWITCH_TIMER_REG) = 10;
    Sim(121) |= 0x10;
    ASSERT_EQ(Call(K_SCRN_BUILD), 1);
    EXPECT_EQ(Call(K_SCRN_RUNNING), 1);
    EXPECT_EQ(toggle->Highlight, 1);
    // Each update sets the highlight anew from the selected slot. Slot 9 is another button, so the
    // highlight goes off.
    EXPECT_EQ(Call(K_SCRN_RUNNING, 9), 1);
    EXPECT_EQ(toggle->Highlight, 0);
    EXPECT_TRUE(RunUntil([this] { Call(K_SCRN_RUNNING); }, [this] { return value->bval == 10; }));
}

// --- power level ---

TEST_F(DemoWidgetTest, PowerLevelButtonsSendEachChoiceAndShowTheLevelTheControllerHolds) {
    BUTTON* buttons[3] = {MakeButton(6, "", 0, 0), MakeButton(7, "", 0, 0), MakeButton(8, "", 0, 0)};
    Sim(K_POWER_LEVEL_REG) = 0x01; // Medium
    ASSERT_EQ(ManagePwrLevelCtrlBtns(buttons, K_SCRN_BUILD, -1, -1), 1);
    for (int i = 0; i < 3; ++i) {
        // The build places the buttons itself, 30 rows apart from (10, 10), although all three
        // were made at (0, 0).
        EXPECT_EQ(std::pair(buttons[i]->TLXploc, buttons[i]->TLYploc), std::pair(10, 10 + 30 * i));
        EXPECT_EQ(buttons[i]->TBhigh, 20);
    }
    EXPECT_EQ(std::vector<int>({buttons[0]->bval, buttons[1]->bval, buttons[2]->bval}),
              std::vector<int>({0, 1, 0}));
    EXPECT_EQ(ManagePwrLevelCtrlBtns(buttons, K_SCRN_RUNNING, -1, -1), 0);

    // The levels run against the button order: code 0 sends 2, code 1 sends 1 and code 2 sends 0.
    // Code 5, beyond the last button, counts as Smooth.
    const struct {
        int code, sentLevel;
        const char* text;
    } cases[] = {{0, 2, "Quick"}, {1, 1, "Medium"}, {2, 0, "Smooth"}, {5, 0, "Smooth"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The low two bits hold the level. Flipping bit 0 starts the register at another level
        // than the one to be sent, for example 3 before 2, so a write that did nothing would be
        // noticed. The six upper bits are set to show that they do not disturb the level.
        Sim(K_POWER_LEVEL_REG) = 0xFC | (c.sentLevel ^ 1);
        ManagePwrLevelCtrlBtns(buttons, c.code, -1, -1);
        EXPECT_EQ(LastCommand(), 'Q');
        EXPECT_EQ(LastData(0), c.sentLevel);
        EXPECT_EQ(Sim(K_POWER_LEVEL_REG) & 3, c.sentLevel);
        for (int i = 0; i < 3; ++i) {
            const bool on = std::string(ButtonText(buttons[i])) == c.text;
            EXPECT_EQ(buttons[i]->bval, on ? 1 : 0) << i;
            EXPECT_EQ(buttons[i]->BackColor, LogicalColor(on ? 15 : 11)) << i;
        }
    }
    // Level 3 counts as Quick.
    Sim(K_POWER_LEVEL_REG) = 3;
    EXPECT_TRUE(RunUntil([&] { ManagePwrLevelCtrlBtns(buttons, K_SCRN_RUNNING, -1, -1); },
                         [&] { return buttons[0]->bval == 1; }, 3));
    // Without buttons the call gives back the level as the register holds it, 3, and not the 2
    // that the Quick button sends.
    EXPECT_EQ(ManagePwrLevelCtrlBtns(nullptr, K_SCRN_RUNNING, -1, -1), 3);
}

// Screens ask on leaving whether the level changed; buttons loaded with their screen in its own colour
// have shown no level yet, and their first showing is no change.
TEST_F(DemoWidgetTest, PowerLevelChangedQueryCountsOnlyALevelThatChangedAfterItWasShown) {
    BUTTON* buttons[3] = {MakeButton(6, "Quick", 0, 0), MakeButton(7, "Medium", 0, 0),
                          MakeButton(8, "Smooth", 0, 0)};
    // Colour 7 is neither 15, used for the chosen level, nor 11, used for the others, so it tells
    // that a button has not shown a level yet.
    for (BUTTON* b : buttons)
        b->BackColor = LogicalColor(7);
    Sim(K_POWER_LEVEL_REG) = 0x01; // Medium
    EXPECT_EQ(ManagePwrLevelCtrlBtns(buttons, K_PWR_LEVEL_CHANGED_QUERY, -1, -1), 0);
    EXPECT_EQ(buttons[1]->BackColor, LogicalColor(15)) << "the level is shown all the same";
    EXPECT_EQ(ManagePwrLevelCtrlBtns(buttons, K_PWR_LEVEL_CHANGED_QUERY, -1, -1), 0);
    Sim(K_POWER_LEVEL_REG) = 0x02; // Quick, set on the controller
    // The change to Quick is picked up by plain updates, so the query below has only the change to
    // Smooth left to report.
    EXPECT_TRUE(RunUntil([&] { ManagePwrLevelCtrlBtns(buttons, K_SCRN_RUNNING, -1, -1); },
                         [&] { return buttons[0]->bval == 1; }, 3));
    Sim(K_POWER_LEVEL_REG) = 0x00; // Smooth
    // Each pass overwrites this, so it ends with the answer of the query that turned the Smooth
    // button on.
    int changed = 0;
    EXPECT_TRUE(
        RunUntil([&] { changed = ManagePwrLevelCtrlBtns(buttons, K_PWR_LEVEL_CHANGED_QUERY, -1, -1); },
                 [&] { return buttons[2]->bval == 1; }, 3));
    EXPECT_EQ(changed, 1);
}

// --- one node-configuration item ---

class CfgItem : public DemoWidgetTest {
protected:
    // Numbering starts at 1 because entry 0 of the list is the one with register -1. COUNT is then
    // 8, the length of the list and the first index outside it.
    enum { ITEM_255 = 1, ITEM_200, ITEM_7, ITEM_WORD, ITEM_BITS, ITEM_FLAG, ITEM_NO_REG, COUNT };
    // The word item takes two registers, 2004 and 2005, so the next address is 2006.
    static constexpr int K_ADDR255 = 2000, K_ADDR200 = 2001, K_ADDR7 = 2002, K_ADDR_WORD = 2004,
                         K_ADDR_BITS = 2006, K_ADDR_FLAG = 2007;
    void SetUp() override {
        DemoWidgetTest::SetUp();
        const REG_ATTR records[] = {
            {-400, 0, 255, 0, 255, 255, 0, 255, 0}, {-400, 0, 200, 0, 100, 200, 0, 200, 0},
            {-400, 0, 7, 0, 7, 7, 0, 7, 0},         {-401, 0, 1000, 0, 1000, 1000, 0, 1000, 0},
            {-400, 0, 255, 0, 255, 255, 0, 255, 1},
        };
        const int addresses[] = {K_ADDR255, K_ADDR200, K_ADDR7, K_ADDR_WORD, K_ADDR_BITS};
        for (int i = 0; i < 5; ++i) {
            // The records take slots 20 to 24, and the index table ties each address to its slot.
            // Its entries are written as single bytes, so a slot number has to stay below 256. The
            // flag's address gets no record here.
            GLBL_RegAttrs[20 + i] = records[i];
            GLBL_RegAttrIdx[addresses[i]] = static_cast<unsigned char>(20 + i);
        }
        // The list of the Corlan 2 hand/wrist controller is bound first; the test's items then take its
        // first entries.
        Spill(Path("CL2BTNS.STG"), Slurp(std::string(KELVANE_DATA_DIR) + "/CL2BTNS.STG"));
        int index = -1;
        NameTbl_NodeCfgRegs(&index, "");
        GLBL_NodeCfgRegs[0] = {-1, 0, 0, 0, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[ITEM_255] = {K_ADDR255, 7, 0, 0, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[ITEM_200] = {K_ADDR200, 7, 0, 0, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[ITEM_7] = {K_ADDR7, 7, 0, 0, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[ITEM_WORD] = {K_ADDR_WORD, 15, 0, 0, K_NODE_CFG_DATA_WORD};
        GLBL_NodeCfgRegs[ITEM_BITS] = {K_ADDR_BITS, 7, 0, 0, K_NODE_CFG_DATA_BYTE};
        GLBL_NodeCfgRegs[ITEM_FLAG] = {K_ADDR_FLAG, 5, 5, 4, K_NODE_CFG_DATA_BIT};
        GLBL_NodeCfgRegs[ITEM_NO_REG] = {5000, 0, 0, 0, K_NODE_CFG_DATA_BYTE};
        // The count is cut to the test's own entries, so that COUNT itself lies outside the list.
        GLBL_NodeCfgCount = COUNT;
        static const std::vector<std::string> names = [] {
            std::vector<std::string> n;
            for (int i = 0; i < K_NODE_CFG_MAX; ++i)
                n.push_back("ITEM_" + std::to_string(i));
            return n;
        }();
        // Both tables are static so that the name pointers given to the memory block stay valid
        // after SetUp. The pointers are taken only once all names are in place, because a growing
        // vector may move its strings.
        static const std::vector<const char*> pointers = [] {
            std::vector<const char*> p;
            for (const auto& n : names)
                p.push_back(n.c_str());
            return p;
        }();
        ASSERT_EQ(ConstructMemBlock(&set, K_NODE_CFG_MAX, pointers.data(), "TEST_ITEM_SET"), 1);
        button = MakeButton(10, "", 200, 200);
        // The legacy reply stream: its roving address carries the register each write reads back.
        GLBL_HandDevCaps.CommunicationSystemType = 0;
    }
    void TearDown() override {
        // Nothing went wrong on the way: a fatal report would have made every later wait succeed.
        EXPECT_EQ(GLBL_ExitRequested, 0);
        EXPECT_TRUE(boxes.boxes.empty());
        DemoWidgetTest::TearDown();
    }
    int Key(int item, int key, int enterFlag = 0) {
        return ManageCfgItemBtn(set, GLBL_BUTTONS, 10, item, key, enterFlag);
    }

    MEMBLK* set = nullptr;
    BUTTON* button = nullptr;
};

TEST_F(CfgItem, EachStepKeyWritesTheValueByTheStepOfItsMaximum) {
    // The page keys and Home or End step by the register's maximum: 16 and 64 for 255, 20 and 50
    // for 200, and 1 for 7. Plus and minus move by 1 in all three.
    const struct {
        int item, address, start;
        int pgUp, pgDn, home, end;
    } cases[] = {
        {ITEM_255, K_ADDR255, 128, 16, -16, 64, -64},
        {ITEM_200, K_ADDR200, 100, 20, -20, 50, -50},
        {ITEM_7, K_ADDR7, 3, 1, -1, 1, -1},
    };
    for (const auto& c : cases) {
        // Each action has more than one code. E0 in the low byte is the extended form of Page Up
        // and its neighbours, 0x0D3D and 0x0C5F are the plus and minus keys giving '=' and '_',
        // and 0x4E2B and 0x4A2D come from the numeric keypad.
        const std::pair<int, int> keys[] = {
            {K_PG_UP, c.pgUp}, {0x49E0, c.pgUp}, {K_PG_DN, c.pgDn}, {0x51E0, c.pgDn}, {K_HOME, c.home},
            {0x47E0, c.home},  {K_END, c.end},   {0x4FE0, c.end},   {K_PLUS, 1},      {0x0D3D, 1},
            {0x4E2B, 1},       {K_MINUS, -1},    {0x0C5F, -1},      {0x4A2D, -1}};
        for (const auto& [key, step] : keys) {
            SCOPED_TRACE("maximum " + std::to_string(GLBL_RegAttrs[GLBL_RegAttrIdx[c.address]].userMax) +
                         ", key " + std::to_string(key));
            // The set and the controller both go back to the start value for each key, or the
            // steps would add up.
            set->mem[c.item] = c.start;
            Sim(c.address) = static_cast<unsigned char>(c.start);
            ASSERT_EQ(Key(c.item, key), 1);
            EXPECT_EQ(Sim(c.address), c.start + step);
            EXPECT_EQ(set->mem[c.item], c.start + step);
            EXPECT_EQ(button->bval, c.start + step);
        }
    }
    // Steps stop at the limits.
    set->mem[ITEM_200] = 190;
    // 190 + 50 would be 240, so the value is cut to the maximum of 200, both in the controller and
    // in the set.
    ASSERT_EQ(Key(ITEM_200, K_HOME), 1);
    EXPECT_EQ(Sim(K_ADDR200), 200);
    EXPECT_EQ(set->mem[ITEM_200], 200);
}

TEST_F(CfgItem, AWordItemKeepsBothBytesInTheSet) {
    set->mem[ITEM_WORD] = 300;
    // 301 is 1 * 256 + 45, with the high byte at the lower address. A set that kept only the low
    // byte would hold 45.
    ASSERT_EQ(Key(ITEM_WORD, K_PLUS), 1);
    EXPECT_EQ(Sim(K_ADDR_WORD) * 256 + Sim(K_ADDR_WORD + 1), 301);
    EXPECT_EQ(set->mem[ITEM_WORD], 301);
}

TEST_F(CfgItem, BitKeysToggleTheirBitAndShowEightBinaryDigits) {

    // Digit keys toggle the bit of their number, F2 and F8 toggle bits 1 and 7, and Space, or
    // Enter with its flag, toggles bit 0.
    const struct {
        int key, enterFlag, bit;
    } cases[] = {{0x0433, 0, 3}, {0x0B30, 0, 0}, {K_SPACE, 0, 0}, {K_ENTER, 1, 0},
                 {0x0231, 0, 1}, {0x0837, 0, 7}, {0x3C00, 0, 1},  {0x4200, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Bit 6 starts set and no case toggles it, so it shows that the other bits are kept: '3'
        // gives 0x40 ^ 0x08 = 0x48.
        set->mem[ITEM_BITS] = 0x40;
        Sim(K_ADDR_BITS) = 0x40;
        ASSERT_EQ(Key(ITEM_BITS, c.key, c.enterFlag), 1);
        const int expected = 0x40 ^ (1 << c.bit);
        EXPECT_EQ(set->mem[ITEM_BITS], expected);
        EXPECT_EQ(Sim(K_ADDR_BITS), expected);
        EXPECT_STREQ(ButtonText(button), Byte8ToBinText(expected));
    }
    // '3' on the byte: bit 3 and "00001000" from 0.
    set->mem[ITEM_BITS] = 0;
    ASSERT_EQ(Key(ITEM_BITS, 0x0433), 1);
    EXPECT_STREQ(ButtonText(button), "00001000");
    EXPECT_EQ(Sim(K_ADDR_BITS), 0x08);

    // F1, and Enter without the flag, are taken and change nothing; other keys are not this widget's.
    GLBL_SimNode.command = 0;
    EXPECT_EQ(Key(ITEM_BITS, 0x3B00), 1);
    EXPECT_EQ(Key(ITEM_BITS, K_ENTER, 0), 1);
    EXPECT_EQ(Key(ITEM_BITS, K_LETTER_A), 0);
    EXPECT_EQ(Key(ITEM_BITS, K_PLUS), 0);
    EXPECT_EQ(set->mem[ITEM_BITS], 0x08);
    EXPECT_EQ(LastCommand(), 0);
    // Numeric items do not take bit keys; items without a register or outside the list are not handled.
    EXPECT_EQ(Key(ITEM_255, 0x0433), 0);
    EXPECT_EQ(Key(ITEM_NO_REG, K_PLUS), 0);
    EXPECT_EQ(Key(COUNT, K_PLUS), 0);
}

TEST_F(CfgItem, AFlagTogglesBetweenZeroAnd255AndColoursItsButton) {
    set->mem[ITEM_FLAG] = 0;
    Sim(K_ADDR_FLAG) = 0;
    // The simulator reports the flag's register as its roving address.
    GLBL_SimNode.rovingAddr = K_ADDR_FLAG;
    // The set holds a flag as 0 or 255, while the controller's register changes only in the flag's
    // own bit: bit 5 set gives 0x20.
    ASSERT_EQ(Key(ITEM_FLAG, K_SPACE), 1);
    EXPECT_EQ(set->mem[ITEM_FLAG], 255);
    EXPECT_EQ(Sim(K_ADDR_FLAG), 0x20);
    EXPECT_EQ(button->BackColor, button->BackColor1);
    EXPECT_STREQ(ButtonText(button), CfgListFlag2Str(set->mem, ITEM_FLAG));
    ASSERT_EQ(Key(ITEM_FLAG, 0x0B30), 1);
    EXPECT_EQ(set->mem[ITEM_FLAG], 0);
    EXPECT_EQ(Sim(K_ADDR_FLAG), 0);
    EXPECT_EQ(button->BackColor, button->BackColor0);
}

TEST_F(CfgItem, AToggleTheControllerDidNotTakeIsUndoneInTheSetAndTheButtonKeepsItsText) {
    for (const int item : {int(ITEM_BITS), int(ITEM_FLAG)}) {
        SCOPED_TRACE(item);
        // 0x10 is neither 0 nor 255, so for the flag item the old value itself has to come back,
        // not just a cleared flag.
        set->mem[item] = 0x10;
        ReplaceButtonTextSlot(&button->btext, "before");
        GLBL_SimNode.hold = 1000;
        // The call still returns 1, because the key was taken even though the write failed.
        EXPECT_EQ(Key(item, 0x0433), 1);
        GLBL_SimNode.hold = 0;
        EXPECT_EQ(set->mem[item], 0x10);
        EXPECT_STREQ(ButtonText(button), "before");
    }
    // A failed numeric write leaves the set as it was.
    set->mem[ITEM_255] = 100;
    GLBL_SimNode.hold = 1000;
    EXPECT_EQ(Key(ITEM_255, K_PLUS), 1);
    GLBL_SimNode.hold = 0;
    EXPECT_EQ(set->mem[ITEM_255], 100);
}

} // namespace
