/*
 * Checks the way from a key press to the code the program acts on. A virtual key and its modifiers
 * are translated to a 16-bit code, which goes into a global ring queue and comes out in the same
 * order; decoders then turn codes into navigation, adjustment and step values. The queue is shared
 * by all tests here, so they flush or drain it to keep codes from reaching the next test. One key
 * combination is not queued at all but switches the simulated controller's replies.
 */
#include "runtime/CSRC_KeyQueue.h"

#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "support/KeyInjector.h"
#include "support/ProgramWiring.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int PLAIN = 0;
constexpr int SHIFT = K_SHIFT_STATE_SHIFT;
constexpr int ALT = K_SHIFT_STATE_ALT;
constexpr int CTRL = K_SHIFT_STATE_CTRL;

std::vector<int> DrainQueue() {
    std::vector<int> codes;
    // Ends when the queue reports empty, not at a code of 0, so a zero that was wrongly queued
    // would still show up in the list.
    while (KeyQueueHasKey())
        codes.push_back(GetKeyFromQueue());
    return codes;
}

// What one key press queues: the code, or 0 when it queues nothing.
int CodeQueuedFor(int virtualKey, int shiftState) {
    // Codes left over from earlier keys would otherwise be taken for the result of this one.
    FlushKeyQueue();
    TranslateKeyToScanCode(virtualKey, shiftState);
    const std::vector<int> codes = DrainQueue();
    if (codes.size() > 1) ADD_FAILURE() << "one key press queued " << codes.size() << " codes";
    return codes.empty() ? 0 : codes.front();
}

struct TranslationCase {
    int virtualKey;
    int shiftState;
    int code; // 0 = nothing queued
};

void ExpectTranslations(const std::vector<TranslationCase>& cases) {
    // The failure text names key and modifiers in hexadecimal, since the cases come from loops and
    // have no names of their own.
    for (const TranslationCase& c : cases)
        EXPECT_EQ(CodeQueuedFor(c.virtualKey, c.shiftState), c.code)
            << std::hex << "virtual key 0x" << c.virtualKey << " shift state 0x" << c.shiftState;
}

TEST(KeyTranslation, NonLetterKeysGiveTheirCodeInEachModifierTable) {
    // Per key: plain, Shift, Ctrl, Alt; 0 = not in that table.
    struct Row {
        int virtualKey;
        int plain, shift, ctrl, alt;
    };
    const Row rows[] = {
        {8, 0x0E08, 0, 0, 0},
        {9, 0x0F09, 0, 0, 0},
        {13, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
        {27, 0x011B, 0, 0, 0x0100},
        {32, 0x3920, 0, 0, 0},
        {33, 0x49E0, 0, 0x84E0, 0x49E0},
        {34, 0x51E0, 0, 0x76E0, 0x51E0},
        {35, 0x4FE0, 0, 0x75E0, 0x4FE0},
        {36, 0x47E0, 0, 0x77E0, 0x47E0},
        {37, 0x4BE0, 0, 0x73E0, 0x9B00},
        {38, 0x48E0, 0, 0x8DE0, 0x9800},
        {39, 0x4DE0, 0, 0x74E0, 0x9D00},
        {40, 0x50E0, 0, 0x91E0, 0xA000},
        {46, 0x53E0, 0, 0, 0},
        {187, 0x0D3D, 0x0D2B, 0, 0x0D2B},
        {189, 0x0C2D, 0x0C5F, 0, 0x0C2D},
        {245, 0x0F00, 0, 0, 0},
    };
    std::vector<TranslationCase> cases;
    // Each row becomes four cases, so an empty cell is tested as well: Shift with key 9 must queue
    // nothing.
    for (const Row& r : rows) {
        cases.push_back({r.virtualKey, PLAIN, r.plain});
        cases.push_back({r.virtualKey, SHIFT, r.shift});
        cases.push_back({r.virtualKey, CTRL, r.ctrl});
        cases.push_back({r.virtualKey, ALT, r.alt});
    }
    ExpectTranslations(cases);
}

TEST(KeyTranslation, LettersCarryTheirScanCodeWithLowerUpperControlOrNoCharacter) {
    // The high byte is the scan code, the low byte the character. 'A' gives 0x1E61, where 0x61 is
    // 'a'; Shift makes the low byte 0x41, Ctrl 0x01 and Alt 0. The order follows the alphabet,
    // while the scan codes follow the keyboard rows.
    const int plainCodes[26] = {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769,
                                0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F, 0x1970, 0x1071, 0x1372,
                                0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177, 0x2D78, 0x1579, 0x2C7A};
    std::vector<TranslationCase> cases;
    for (int i = 0; i < 26; ++i)
        cases.push_back({'A' + i, PLAIN, plainCodes[i]});
    const std::vector<TranslationCase> modified = {
        {'A', SHIFT, 0x1E41}, {'A', CTRL, 0x1E01}, {'A', ALT, 0x1E00},   {'Z', SHIFT, 0x2C5A},
        {'Z', CTRL, 0x2C1A},  {'Z', ALT, 0x2C00},  {'W', CTRL, 0x1117},  {'H', ALT, 0x2300},
        {'W', ALT, 0x1100},   {'E', ALT, 0x1200},  {'M', SHIFT, 0x324D}, {'Q', CTRL, 0x1011},
    };
    cases.insert(cases.end(), modified.begin(), modified.end());
    ExpectTranslations(cases);
}

TEST(KeyTranslation, DigitsArePlainOrAltOnly) {
    // With Alt the codes rise by 0x100 in keyboard order: '1' is 0x7800, '9' is 0x8000, and '0'
    // comes last with 0x8100.
    ExpectTranslations({
        {'1', PLAIN, 0x0231},
        {'2', PLAIN, 0x0332},
        {'5', PLAIN, 0x0635},
        {'9', PLAIN, 0x0A39},
        {'0', PLAIN, 0x0B30},
        {'1', ALT, 0x7800},
        {'2', ALT, 0x7900},
        {'3', ALT, 0x7A00},
        {'9', ALT, 0x8000},
        {'0', ALT, 0x8100},
        {'1', SHIFT, 0},
        {'0', SHIFT, 0},
        {'1', CTRL, 0},
        {'9', CTRL, 0},
    });
}

TEST(KeyTranslation, FunctionKeysGiveOneScanCodeRangePerModifier) {
    // Keys 112 to 121 run on without gaps within a modifier, from 0x3B00 to 0x4400 when plain.
    // Keys 122 and 123 have a range of their own, where each modifier adds 0x0200: 0x8500, 0x8700,
    // 0x8900, 0x8B00.
    ExpectTranslations({
        {112, PLAIN, 0x3B00},
        {112, SHIFT, 0x5400},
        {112, CTRL, 0x5E00},
        {112, ALT, 0x6800},
        {121, PLAIN, 0x4400},
        {121, SHIFT, 0x5D00},
        {121, CTRL, 0x6700},
        {121, ALT, 0x7100},
        {122, PLAIN, 0x8500},
        {122, SHIFT, 0x8700},
        {122, CTRL, 0x8900},
        {122, ALT, 0x8B00},
        {123, PLAIN, 0x8600},
        {123, SHIFT, 0x8800},
        {123, CTRL, 0x8A00},
        {123, ALT, 0x8C00},
    });
}

TEST(KeyTranslation, CombinationsOutsideTheTablesQueueNothing) {
    // D and E with all three modifiers queue nothing because they operate the simulator's reply
    // switch. D silences it and E comes after it, so the simulator is answering again when this
    // test ends.
    std::vector<TranslationCase> cases = {
        {'A', CTRL | SHIFT, 0},
        {'A', ALT | CTRL, 0},
        {'A', ALT | SHIFT, 0},
        {13, CTRL | SHIFT, 0},
        {9, SHIFT, 0},
        {27, SHIFT, 0},
        {'D', ALT | CTRL | SHIFT, 0},
        {'E', ALT | CTRL | SHIFT, 0},
        {'A', ALT | CTRL | SHIFT, 0},
        {0, PLAIN, 0},
        {124, PLAIN, 0},
        {20, PLAIN, 0},
    };
    // The numeric keypad's own keys are in no table.
    for (int vk = VK_NUMPAD0; vk <= VK_DIVIDE; ++vk)
        for (int state : {PLAIN, SHIFT, CTRL, ALT})
            cases.push_back({vk, state, 0});
    ExpectTranslations(cases);
}

TEST(KeyTranslation, AltCtrlShiftDSilencesTheSimulatedControllerAndEMakesItAnswerAgain) {
    ScopedProgramWiring wiring;
    // Starts from a known state, since the reply switch is global and other tests change it.
    SimNodeResetState();
    ASSERT_EQ(GLBL_DemoMode, 0); // the switch works outside demo mode too
    FlushKeyQueue();
    TranslateKeyToScanCode('D', ALT | CTRL | SHIFT);
    EXPECT_EQ(GLBL_SimNode.repliesDisabled, 1);
    // Another letter with the same modifiers must leave the switch as it is.
    TranslateKeyToScanCode('A', ALT | CTRL | SHIFT);
    EXPECT_EQ(GLBL_SimNode.repliesDisabled, 1);
    TranslateKeyToScanCode('E', ALT | CTRL | SHIFT);
    EXPECT_EQ(GLBL_SimNode.repliesDisabled, 0);
    // Without all three modifiers D is an ordinary key.
    TranslateKeyToScanCode('D', ALT | CTRL);
    EXPECT_EQ(GLBL_SimNode.repliesDisabled, 0);
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

TEST(KeyTranslation, OnlyTheLow16BitsOfTheVirtualKeyCount) {
    // 0x10041 is cut to 0x41, the key 'A'. The higher bits must neither change the code nor make
    // the key unknown.
    EXPECT_EQ(CodeQueuedFor(0x10000 | 'A', PLAIN), 0x1E61);
    EXPECT_EQ(CodeQueuedFor(0x7FFF0000 | 27, PLAIN), 0x011B);
}

TEST(KeyTranslation, ShiftTabThroughTheSchedulersTabPollQueuesThePlainTabCode) {
    QWidget window;
    ShowAndActivate(window);
    KeyInjector keys(&window);
    keys.Press(Qt::Key_Shift, Qt::ShiftModifier);
    keys.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    // Drops whatever the injected presses queued, so that the checks below count only the direct
    // calls.
    FlushKeyQueue();

    // The window's own key-down handler gets Tab with Shift: no code.
    TranslateKeyToScanCode(VK_TAB, SHIFT);
    EXPECT_EQ(KeyQueueHasKey(), 0);
    // The scheduler polls the Tab key and translates it without modifiers.
    ASSERT_NE(PollFormKey(VK_TAB, &window), 0);
    TranslateKeyToScanCode(VK_TAB, PLAIN);
    EXPECT_EQ(DrainQueue(), std::vector<int>{K_KEY_TAB});
    // The back-tab key itself queues the Shift-Tab code.
    EXPECT_EQ(CodeQueuedFor(VK_BACKTAB, PLAIN), K_KEY_SHIFT_TAB);
}

TEST(KeyQueue, CodesComeOutInTheOrderTheyWereQueued) {
    EXPECT_EQ(KeyQueueHasKey(), 0);
    TranslateKeyToScanCode(13, PLAIN);
    TranslateKeyToScanCode('A', ALT);
    TranslateKeyToScanCode(38, PLAIN);
    EXPECT_EQ(KeyQueueHasKey(), 1);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_ENTER);
    // Both read functions take from the same queue, so they can be mixed without losing or
    // repeating a code.
    EXPECT_EQ(PopKeyQueue(), 0x1E00);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_UP);
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

TEST(KeyQueue, ReadingAnEmptyQueueGivesZeroAndLeavesTheIndices) {
    TranslateKeyToScanCode(13, PLAIN);
    GetKeyFromQueue();
    // The queue is empty here but has been used, so the indices need not be at their starting
    // values.
    const int writeIdx = GLBL_KeyQueue.writeIdx;
    const int readIdx = GLBL_KeyQueue.readIdx;
    EXPECT_EQ(GetKeyFromQueue(), 0);
    EXPECT_EQ(PopKeyQueue(), 0);
    EXPECT_EQ(GLBL_KeyQueue.writeIdx, writeIdx);
    EXPECT_EQ(GLBL_KeyQueue.readIdx, readIdx);
}

TEST(KeyQueue, FlushingDropsEveryQueuedCode) {
    TranslateKeyToScanCode(13, PLAIN);
    TranslateKeyToScanCode(27, PLAIN);
    EXPECT_EQ(FlushKeyQueue(), -32767);
    EXPECT_EQ(KeyQueueHasKey(), 0);
    EXPECT_EQ(GetKeyFromQueue(), 0);
    // A flushed queue must still accept and return new keys.
    TranslateKeyToScanCode(32, PLAIN);
    EXPECT_EQ(GetKeyFromQueue(), K_KEY_SPACE);
}

TEST(KeyQueue, OrderHoldsAcrossTheEndOfTheRing) {
    std::vector<int> read;
    for (int round = 0; round < 5; ++round) {
        // Seven codes per round stay below the capacity, while the 35 in total carry the indices
        // past the end of the ring. The letters start again after 26: round 3 with i = 5 gives 26
        // % 26 = 0, which is 'A'.
        for (int i = 0; i < 7; ++i)
            TranslateKeyToScanCode('A' + (round * 7 + i) % 26, PLAIN);
        for (int i = 0; i < 7; ++i)
            read.push_back(GetKeyFromQueue() & 0xFF);
    }
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], 'a' + int(i % 26)) << "code " << i;
}

TEST(KeyQueue, ABurstBeyondFifteenKeysDropsTheNewestAndKeepsTheQueuedOnes) {
    // Start mid-ring so the full queue wraps around the end of the slots.
    for (int i = 0; i < 9; ++i) {
        // Each pass queues one code and reads it again, which moves both indices forward and
        // leaves the queue empty.
        TranslateKeyToScanCode(32, PLAIN);
        GetKeyFromQueue();
    }
    for (int i = 0; i < 20; ++i)
        TranslateKeyToScanCode('A' + i, PLAIN);
    const std::vector<int> kept = DrainQueue();
    // One slot always stays unused, so a full queue holds one code fewer than it has slots.
    ASSERT_EQ(kept.size(), size_t(K_KEY_QUEUE_SLOTS - 1));
    // The kept codes must begin with 'a': the burst lost its end, not its beginning.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i] & 0xFF, 'a' + int(i)) << "code " << i;

    // Once a code is read there is room again.
    for (int i = 0; i < 20; ++i)
        TranslateKeyToScanCode(27, PLAIN);
    // Frees exactly one place in the full queue. Enter must take it and come out last, behind the
    // remaining codes of key 27.
    GetKeyFromQueue();
    TranslateKeyToScanCode(13, PLAIN);
    const std::vector<int> codes = DrainQueue();
    ASSERT_EQ(codes.size(), size_t(K_KEY_QUEUE_SLOTS - 1));
    EXPECT_EQ(codes.back(), K_KEY_ENTER);
}

TEST(KeyDecoders, ArrowsTabAndShiftTabDecodeToNavigationCodes) {
    // An arrow is accepted with low byte 0, with its keypad digit or with 0xE0, but not with
    // another such as 0xE1. Tab and Shift-Tab share a scan code and differ only in the low byte:
    // 0x0F09 goes right, 0x0F00 left. K_NAV_UP is a result, not a key code, and so gives 0.
    const std::pair<int, int> cases[] = {
        {0x4800, K_NAV_UP},    {0x4838, K_NAV_UP},    {0x48E0, K_NAV_UP},
        {0x5000, K_NAV_DOWN},  {0x5032, K_NAV_DOWN},  {0x50E0, K_NAV_DOWN},
        {0x4B00, K_NAV_LEFT},  {0x4B34, K_NAV_LEFT},  {0x4BE0, K_NAV_LEFT},
        {0x0F00, K_NAV_LEFT},  {0x4D00, K_NAV_RIGHT}, {0x4D36, K_NAV_RIGHT},
        {0x4DE0, K_NAV_RIGHT}, {0x0F09, K_NAV_RIGHT}, {0x9800, 0},
        {0x8DE0, 0},           {0x1C0D, 0},           {0, 0},
        {0x48E1, 0},           {K_NAV_UP, 0},
    };
    for (const auto& [code, nav] : cases)
        EXPECT_EQ(ScanCodeToNavCode(code), nav) << std::hex << code;
}

TEST(KeyDecoders, PlusMinusPageHomeEndEnterAndSpaceDecodeToAdjustmentCodes) {
    // Plus and minus are accepted with either character of their key, so 0x0D3D ('=') counts as
    // plus and 0x0C5F ('_') as minus. A Ctrl combination is a different code: 0x1C0A is not Enter.
    const std::pair<int, int> cases[] = {
        {0x0D2B, K_ADJ_PLUS},
        {0x0D3D, K_ADJ_PLUS},
        {0x4E2B, K_ADJ_PLUS},
        {0x0C2D, K_ADJ_MINUS},
        {0x0C5F, K_ADJ_MINUS},
        {0x4A2D, K_ADJ_MINUS},
        {0x4900, K_ADJ_PAGE_UP},
        {0x49E0, K_ADJ_PAGE_UP},
        {0x5100, K_ADJ_PAGE_DOWN},
        {0x51E0, K_ADJ_PAGE_DOWN},
        {0x4700, K_ADJ_HOME},
        {0x47E0, K_ADJ_HOME},
        {0x4F00, K_ADJ_END},
        {0x4FE0, K_ADJ_END},
        {0x1C0D, K_ADJ_ENTER},
        {0x3920, K_ADJ_SPACE},
        {0x1C0A, 0},
        {0x84E0, 0},
        {0x011B, 0},
        {0x48E0, 0},
        {0, 0},
    };
    for (const auto& [code, adjust] : cases)
        EXPECT_EQ(ScanCodeToAdjustCode(code), adjust) << std::hex << code;
}

TEST(KeyDecoders, AdjustmentCodesBecomeSignedSteps) {
    const std::pair<int, int> cases[] = {
        {K_ADJ_PLUS, 1},    {K_ADJ_MINUS, -1}, {K_ADJ_PAGE_UP, 10},   {K_ADJ_PAGE_DOWN, -10},
        {K_ADJ_HOME, 20},   {K_ADJ_END, -20},  {K_ADJ_ENTER, -32767}, {K_ADJ_SPACE, -32767},
        {K_NAV_UP, -32767}, {0, -32767},
    };
    for (const auto& [adjust, expected] : cases) {
        // A value that no case expects, so a step left unwritten is noticed, also for codes that
        // are not steps.
        int step = 12345;
        // The three sizes serve plus and minus, the page keys, and Home and End, in that order.
        // The result is 1 even when the code has no step; the caller recognises that by -32767.
        EXPECT_EQ(AdjustCodeToStep(&step, adjust, 1, 10, 20), 1);
        EXPECT_EQ(step, expected) << adjust;
    }
    // Without a place for the step the call reports -2 instead of writing.
    EXPECT_EQ(AdjustCodeToStep(nullptr, K_ADJ_PLUS, 1, 10, 20), -2);
}

} // namespace
