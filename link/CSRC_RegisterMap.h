// The controller registers that more than one module reads or writes, each under its one name. A register
// that only one module uses keeps its name there.
#pragma once

constexpr int K_CTRL_MODE_REG = 130;      // the control mode: low nibble the mode, high bits its options
constexpr int K_AUTOCAL_STATUS_REG = 121; // calibration status and request bits
constexpr int K_ALT_DIR_FLAGS_REG = 363;  // both alternate-direction flags of the single-site modes
