// Placeholder until the register model is built: every record is a plain byte, raw 0..255 shown and
// edited as 0..255, and no EEPROM variable has a name.
#include "link/CSRC_RegModel.h"

REG_ATTR GLBL_RegAttrs[K_REG_ATTR_COUNT] = {
#define K_PLAIN_BYTE_ATTR                                                                                    \
    { -400, 0, 255, 0, 255, 255, 0, 255, 0 }
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
    K_PLAIN_BYTE_ATTR, K_PLAIN_BYTE_ATTR,
#undef K_PLAIN_BYTE_ATTR
};
unsigned char GLBL_RegAttrIdx[3072] = {};

int InitRegAttrTable(int controlSystem, int controller) {
    return 1;
}

int FindEEPROMVarByName(const char* name) {
    return -1;
}
