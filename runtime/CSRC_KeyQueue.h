// Key presses as 16-bit key codes in the form of the PC BIOS keyboard service (scan code in the high
// byte, character in the low byte), queued for the drawn screens, and their decoders.
#pragma once

#include <array>

constexpr int K_NAV_UP = -8009;
constexpr int K_NAV_DOWN = -8010;
constexpr int K_NAV_LEFT = -8011;
constexpr int K_NAV_RIGHT = -8012;

constexpr int K_ADJ_PLUS = -8001;
constexpr int K_ADJ_MINUS = -8002;
constexpr int K_ADJ_PAGE_UP = -8003;
constexpr int K_ADJ_PAGE_DOWN = -8004;
constexpr int K_ADJ_HOME = -8005;
constexpr int K_ADJ_END = -8006;
constexpr int K_ADJ_ENTER = -8007;
constexpr int K_ADJ_SPACE = -8008;

constexpr int K_KEY_ENTER = 0x1C0D;
constexpr int K_KEY_ESCAPE = 0x011B;
constexpr int K_KEY_TAB = 0x0F09;
constexpr int K_KEY_SHIFT_TAB = 0x0F00;
constexpr int K_KEY_SPACE = 0x3920;
constexpr int K_KEY_F1 = 0x3B00;
constexpr int K_KEY_BACKSPACE = 0x0E08;
constexpr int K_KEY_DELETE = 0x53E0;
constexpr int K_KEY_UP = 0x48E0;
constexpr int K_KEY_DOWN = 0x50E0;
constexpr int K_KEY_LEFT = 0x4BE0;
constexpr int K_KEY_RIGHT = 0x4DE0;
constexpr int K_KEY_PAGE_UP = 0x49E0;
constexpr int K_KEY_PAGE_DOWN = 0x51E0;
constexpr int K_KEY_HOME = 0x47E0;
constexpr int K_KEY_END = 0x4FE0;

// Shift state bits of the window toolkit.
constexpr int K_SHIFT_STATE_SHIFT = 0x1;
constexpr int K_SHIFT_STATE_ALT = 0x2;
constexpr int K_SHIFT_STATE_CTRL = 0x4;

constexpr int K_KEY_QUEUE_SLOTS = 16;

// A ring of key codes; empty when both indices are equal. One slot always stays free, so the ring
// holds at most K_KEY_QUEUE_SLOTS - 1 codes.
struct KEY_QUEUE {
    std::array<int, K_KEY_QUEUE_SLOTS> codes{};
    int writeIdx = 0;
    int readIdx = 0;
};

extern KEY_QUEUE GLBL_KeyQueue;

// Translates a virtual key with the toolkit's shift state into a key code and queues it; Alt+Ctrl+Shift
// with D or E instead silences or revives the simulated controller.
void TranslateKeyToScanCode(int virtualKey, int shiftState);
int GetKeyFromQueue();
int PopKeyQueue();
int KeyQueueHasKey();
int FlushKeyQueue();
int ScanCodeToNavCode(int keyCode);
int ScanCodeToAdjustCode(int keyCode);
int AdjustCodeToStep(int* step, int adjustCode, int small, int medium, int large);
