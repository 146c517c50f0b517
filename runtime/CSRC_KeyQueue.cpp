/*
 * Turns toolkit key presses into BIOS-style key codes, holds them in a ring, and decodes them into
 * navigation, adjustment and step values. TranslateKeyToScanCode picks one of four modifier
 * tables, looks the code up and appends it to GLBL_KeyQueue; GetKeyFromQueue takes codes out in
 * the order they went in. The writing side moves only writeIdx, while reading and flushing move
 * only readIdx. The decoders at the end work on a code passed to them and never touch the queue,
 * so a code must be fetched first and can then be offered to several decoders.
 */
#include "runtime/CSRC_KeyQueue.h"

#include "runtime/CSRC_RuntimeCalls.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <cstddef>

KEY_QUEUE GLBL_KeyQueue;

namespace {

// The values index KeyRow::codes and the function-key scan arrays, so their order must match the
// column order there.
enum ModifierTable { K_TABLE_PLAIN, K_TABLE_SHIFT, K_TABLE_CTRL, K_TABLE_ALT, K_TABLE_COUNT };

// Keys other than letters, digits and function keys; 0 = not in that table.
struct KeyRow {
    int virtualKey;
    std::array<int, K_TABLE_COUNT> codes; // plain, Shift, Ctrl, Alt
};

// A zero makes the press vanish instead of queueing an empty code. Tab with Shift is such a case:
// the back-tab code 0x0F00 comes only from key 245 without a modifier.
constexpr KeyRow K_OTHER_KEYS[] = {
    {8, {0x0E08, 0, 0, 0}},                 // Backspace
    {9, {0x0F09, 0, 0, 0}},                 // Tab
    {13, {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}}, // Enter
    {27, {0x011B, 0, 0, 0x0100}},           // Escape
    {32, {0x3920, 0, 0, 0}},                // Space
    {33, {0x49E0, 0, 0x84E0, 0x49E0}},      // Page Up
    {34, {0x51E0, 0, 0x76E0, 0x51E0}},      // Page Down
    {35, {0x4FE0, 0, 0x75E0, 0x4FE0}},      // End
    {36, {0x47E0, 0, 0x77E0, 0x47E0}},      // Home
    {37, {0x4BE0, 0, 0x73E0, 0x9B00}},      // Left
    {38, {0x48E0, 0, 0x8DE0, 0x9800}},      // Up
    {39, {0x4DE0, 0, 0x74E0, 0x9D00}},      // Right
    {40, {0x50E0, 0, 0x91E0, 0xA000}},      // Down
    {46, {0x53E0, 0, 0, 0}},                // Delete
    {187, {0x0D3D, 0x0D2B, 0, 0x0D2B}},     // = and +
    {189, {0x0C2D, 0x0C5F, 0, 0x0C2D}},     // - and _
    {245, {0x0F00, 0, 0, 0}},               // back-tab
};

// Scan codes of the letters A to Z.
constexpr std::array<int, 26> K_LETTER_SCAN = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Needs a virtual key from 'A' to 'Z', since the scan table is indexed without a check. For A the
// four tables give 0x1E61, 0x1E41, 0x1E01 (Ctrl numbers the letters from 1) and 0x1E00.
int LetterCode(int virtualKey, int table) {
    const int index = virtualKey - 'A';
    const int scan = K_LETTER_SCAN[std::size_t(index)] << 8;
    switch (table) {
        case K_TABLE_PLAIN:
            return scan | ('a' + index);
        case K_TABLE_SHIFT:
            return scan | ('A' + index);
        case K_TABLE_CTRL:
            return scan | (1 + index);
        default:
            return scan;
    }
}

int DigitCode(int virtualKey, int table) {
    // Scan codes run 1 = 0x02 .. 9 = 0x0A, 0 = 0x0B; the Alt codes 1 = 0x78 .. 9 = 0x80, 0 = 0x81.
    const int position = virtualKey == '0' ? 10 : virtualKey - '0';
    // The virtual key of a digit equals its character, so it serves directly as the low byte: '0'
    // has position 10 and gives 0x0B30. Shift and Ctrl with a digit fall through to 0 and queue
    // nothing.
    if (table == K_TABLE_PLAIN) return ((position + 1) << 8) | virtualKey;
    if (table == K_TABLE_ALT) return (0x77 + position) << 8;
    return 0;
}

int FunctionKeyCode(int virtualKey, int table) {
    const int number = virtualKey - 112; // F1 = 0
    // F11 and F12 need their own start values because their scan codes do not follow on from F10.
    // Plain F10 is 0x3B + 9, giving 0x4400, while plain F11 starts again at 0x85, giving 0x8500.
    if (number < 10) {
        constexpr std::array<int, K_TABLE_COUNT> K_F1_SCAN = {0x3B, 0x54, 0x5E, 0x68};
        return (K_F1_SCAN[std::size_t(table)] + number) << 8;
    }
    constexpr std::array<int, K_TABLE_COUNT> K_F11_SCAN = {0x85, 0x87, 0x89, 0x8B};
    return (K_F11_SCAN[std::size_t(table)] + number - 10) << 8;
}

// The three computed ranges do not overlap the listed keys, so the order of the tests does not
// matter. A key found nowhere yields 0, which the caller takes as nothing to queue.
int LookUpKeyCode(int virtualKey, int table) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return LetterCode(virtualKey, table);
    if (virtualKey >= '0' && virtualKey <= '9') return DigitCode(virtualKey, table);
    if (virtualKey >= 112 && virtualKey <= 123) return FunctionKeyCode(virtualKey, table);
    for (const KeyRow& row : K_OTHER_KEYS)
        if (row.virtualKey == virtualKey) return row.codes[std::size_t(table)];
    return 0;
}

void QueueKeyCode(int code) {
    // Wraps from slot 15 to 0. With readIdx 0 and writeIdx 15, next is 0 and the code is dropped,
    // although slot 15 is still unused.
    const int next = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    // A full ring would read as empty and lose every code in it: the newest code goes instead.
    if (next == GLBL_KeyQueue.readIdx) return;
    GLBL_KeyQueue.codes[std::size_t(GLBL_KeyQueue.writeIdx)] = code;
    GLBL_KeyQueue.writeIdx = next;
}

} // namespace

void TranslateKeyToScanCode(int virtualKey, int shiftState) {
    virtualKey &= 0xFFFF;
    // Other bits of the shift state are masked off; left in, they would match no case below and
    // the key would be lost.
    const int modifiers = shiftState & (K_SHIFT_STATE_SHIFT | K_SHIFT_STATE_ALT | K_SHIFT_STATE_CTRL);
    int table = 0;
    switch (modifiers) {
        case 0:
            table = K_TABLE_PLAIN;
            break;
        case K_SHIFT_STATE_SHIFT:
            table = K_TABLE_SHIFT;
            break;
        case K_SHIFT_STATE_CTRL:
            table = K_TABLE_CTRL;
            break;
        case K_SHIFT_STATE_ALT:
            table = K_TABLE_ALT;
            break;
        case K_SHIFT_STATE_SHIFT | K_SHIFT_STATE_ALT | K_SHIFT_STATE_CTRL:
            // A tester's switch, also outside demo mode: the simulated controller stops or resumes answering.
            if (virtualKey == 'D')
                GLBL_RuntimeCalls.SilenceSimulator(1);
            else if (virtualKey == 'E')
                GLBL_RuntimeCalls.SilenceSimulator(0);
            return;
        // Two modifiers held together have no table, so such a press is ignored.
        default:
            return;
    }
    const int code = LookUpKeyCode(virtualKey, table);
    // Keeping 0 out of the ring lets GetKeyFromQueue use 0 to mean that the queue is empty.
    if (code != 0) QueueKeyCode(code);
}

int GetKeyFromQueue() {
    if (GLBL_KeyQueue.readIdx == GLBL_KeyQueue.writeIdx) return 0;
    const int code = GLBL_KeyQueue.codes[std::size_t(GLBL_KeyQueue.readIdx)];
    GLBL_KeyQueue.readIdx = (GLBL_KeyQueue.readIdx + 1) % K_KEY_QUEUE_SLOTS;
    return code;
}

int PopKeyQueue() {
    return GetKeyFromQueue();
}

int KeyQueueHasKey() {
    return GLBL_KeyQueue.readIdx != GLBL_KeyQueue.writeIdx ? 1 : 0;
}

// Empties the ring by moving the read index up to the write index; the old codes stay in their
// slots until overwritten, but can no longer be read.
int FlushKeyQueue() {
    GLBL_KeyQueue.readIdx = GLBL_KeyQueue.writeIdx;
    return K_NO_VALUE;
}

// Each arrow is accepted with low byte 0, with a digit character (0x4838 carries '8') or with
// 0xE0, the form queued here for a plain arrow. Arrows with Ctrl or Alt have other scan codes,
// such as 0x73E0 for Ctrl+Left, and give 0.
int ScanCodeToNavCode(int keyCode) {
    switch (keyCode) {
        case 0x4800:
        case 0x4838:
        case 0x48E0:
            return K_NAV_UP;
        case 0x5000:
        case 0x5032:
        case 0x50E0:
            return K_NAV_DOWN;
        case 0x4B00:
        case 0x4B34:
        case 0x4BE0:
        case 0x0F00: // Shift-Tab moves back like Left
            return K_NAV_LEFT;
        case 0x4D00:
        case 0x4D36:
        case 0x4DE0:
        case 0x0F09: // Tab moves on like Right
            return K_NAV_RIGHT;
        default:
            return 0;
    }
}

// Both characters of the = and - keys count, so plus and minus work with or without Shift. Enter
// and Space get codes as well, though AdjustCodeToStep has no step for them.
int ScanCodeToAdjustCode(int keyCode) {
    switch (keyCode) {
        case 0x0D2B:
        case 0x0D3D:
        case 0x4E2B:
            return K_ADJ_PLUS;
        case 0x0C2D:
        case 0x0C5F:
        case 0x4A2D:
            return K_ADJ_MINUS;
        case 0x4900:
        case 0x49E0:
            return K_ADJ_PAGE_UP;
        case 0x5100:
        case 0x51E0:
            return K_ADJ_PAGE_DOWN;
        case 0x4700:
        case 0x47E0:
            return K_ADJ_HOME;
        case 0x4F00:
        case 0x4FE0:
            return K_ADJ_END;
        case 0x1C0D:
            return K_ADJ_ENTER;
        case 0x3920:
            return K_ADJ_SPACE;
        default:
            return 0;
    }
}

// Converts an adjustment code to a signed step: with medium 10, Page Down stores -10. The result
// is 1 even for a code without a step, so the caller has to compare *step with K_NO_VALUE; -2
// means that step was null and nothing was stored.
int AdjustCodeToStep(int* step, int adjustCode, int small, int medium, int large) {
    if (!step) return -2;
    switch (adjustCode) {
        case K_ADJ_PLUS:
            *step = small;
            break;
        case K_ADJ_MINUS:
            *step = -small;
            break;
        case K_ADJ_PAGE_UP:
            *step = medium;
            break;
        case K_ADJ_PAGE_DOWN:
            *step = -medium;
            break;
        case K_ADJ_HOME:
            *step = large;
            break;
        case K_ADJ_END:
            *step = -large;
            break;
        default:
            *step = K_NO_VALUE;
            break;
    }
    return 1;
}
