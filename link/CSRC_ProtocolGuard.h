// Guard material of the controller protocol: fixed words and byte groups that the controller checks
// before it obeys commands that change its EEPROM, its modes or its state. The command builders and the
// simulated controller both take them from here, so the two can never disagree.
#pragma once

#include <array>

// Command 71 alone, before commands that change EEPROM or modes.
constexpr std::array<unsigned char, 6> K_GUARD_WORD{'K', 'V', 'G', 'R', 'D', 'Q'};
// The whole data of command 85.
constexpr std::array<unsigned char, 6> K_RESET_WORD{'R', 'S', 'T', 'K', 'V', 'N'};
// Command 59: the combined arm's wrist-scheme operation and its register-322 operation.
constexpr std::array<unsigned char, 4> K_WRIST_SCHEME_WORD{'W', 'S', 'C', 'H'};
constexpr std::array<unsigned char, 4> K_REG322_WORD{'R', 'G', '3', 'T'};
// Command 83: five bytes before a system operation letter, two before a flag operation letter.
constexpr std::array<unsigned char, 5> K_SYSTEM_OP_GROUP{0xA5, 0x5A, 0xC3, 0x3C, 0x96};
constexpr std::array<unsigned char, 2> K_FLAG_OP_GROUP{0x69, 0xB4};
// Command 74: three bytes after the internal-EEPROM offset and value.
constexpr std::array<unsigned char, 3> K_INT_EEPROM_GROUP{0x5C, 0xA3, 0x71};
// Command 77: two bytes before the operation letter.
constexpr std::array<unsigned char, 2> K_CONFIG_GROUP{0xD2, 0x2D};
// Command 58: three bytes before the mode triple.
constexpr std::array<unsigned char, 3> K_MODE_GROUP{0x7B, 0xB7, 0x4E};
// Command 77 'C' (the hand's close current limit): the two bytes after the value.
constexpr std::array<unsigned char, 2> K_CONFIG_C_TRAILER{0x3C, 0xC3};
// Command 77 'R': the last data byte.
constexpr unsigned char K_CONFIG_R_CHECK = 0xE1;
// Command 56 'Z': the five letters after the sub-command letter (checked by the controller; no builder
// sends this command).
constexpr std::array<unsigned char, 5> K_EXT_ZERO_WORD{'Z', 'R', 'W', 'K', 'D'};

// Command bytes.
constexpr int K_CMD_DIAG_SLOT = 53;
constexpr int K_CMD_9S12_EEPROM_LONG = 55;
constexpr int K_CMD_EXTENDED = 56;
constexpr int K_CMD_CTRL_MODE_DEFAULTS = 58;
constexpr int K_CMD_VANTOR_ARM_OP = 59;
constexpr int K_CMD_REPLY_STREAM = 63;
constexpr int K_CMD_LOCK_CFG = 65;
constexpr int K_CMD_EEPROM_CFG_BLOCK = 67;
constexpr int K_CMD_REQUEST_REGS = 68;
constexpr int K_CMD_WRITE_EXT_EEPROM = 69;
constexpr int K_CMD_REG_BIT_OP = 70;
constexpr int K_CMD_GUARD = 71;
constexpr int K_CMD_FEEDBACK_SIGNALS = 72;
constexpr int K_CMD_READ_EXT_EEPROM = 73;
constexpr int K_CMD_WRITE_INT_EEPROM = 74;
constexpr int K_CMD_CONFIG = 77;
constexpr int K_CMD_AUTO_SWITCH_BACK = 80;
constexpr int K_CMD_POWER_LEVEL = 81;
constexpr int K_CMD_WRITE_REG_BYTE = 82;
constexpr int K_CMD_SYSTEM_OP = 83;
constexpr int K_CMD_RESET = 85;
constexpr int K_CMD_WRITE_REG_1 = 87; // 88, 89 and 90 write 2, 3 and 4 bytes

// Last byte of command 74: plain write, or write and echo.
constexpr int K_INT_EEPROM_PLAIN = 4;
constexpr int K_INT_EEPROM_ECHO = 64;
