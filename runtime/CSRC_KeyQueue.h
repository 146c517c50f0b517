// Key presses as 16-bit key codes in the form of the PC BIOS keyboard service (scan code in the high
// byte, character in the low byte), queued for the drawn screens, and their decoders.
#pragma once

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

// Shift state bits of the window toolkit.
constexpr int K_SHIFT_STATE_SHIFT = 0x1;
constexpr int K_SHIFT_STATE_ALT = 0x2;
constexpr int K_SHIFT_STATE_CTRL = 0x4;

void TranslateKeyToScanCode(int virtualKey, int shiftState);
int GetKeyFromQueue();
int PopKeyQueue();
int KeyQueueHasKey();
int FlushKeyQueue();
int ScanCodeToNavCode(int keyCode);
int ScanCodeToAdjustCode(int keyCode);
int AdjustCodeToStep(int* step, int adjustCode, int small, int medium, int large);
