// Placeholder until the register model is built.
#include "link/CSRC_RegModel.h"

int InitRegAttrTable(int controlSystem, int controller) {
    return 1;
}
