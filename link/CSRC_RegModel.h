// The register model: attribute records per register address.
#pragma once

#include <cstdint>

constexpr int K_REG_ATTR_COUNT = 32;

// How a register's raw value maps to the number the user sees and edits.
struct REG_ATTR {
    int32_t type; // -400 one byte, -401 two bytes (high byte first)
    int32_t rawMin;
    int32_t rawMax;
    int32_t userMin;
    int32_t dispRef; // the number shown for the user maximum
    int32_t userMax;
    int32_t limitMin; // edits are clamped to the limits
    int32_t limitMax;
    int32_t dispMode;
};

extern REG_ATTR GLBL_RegAttrs[K_REG_ATTR_COUNT];
extern unsigned char GLBL_RegAttrIdx[3072]; // record number per node address

// Fills the attribute table for a control system and controller.
int InitRegAttrTable(int controlSystem, int controller);
// The index of the HC9S12 EEPROM variable with that name (address - 1024), -1 when none.
int FindEEPROMVarByName(const char* name);
