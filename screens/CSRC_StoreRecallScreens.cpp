// Placeholder until the store-and-recall screens are built: it takes its target and hands back at once.
#include "screens/CSRC_StoreRecallScreens.h"

int Scrn_SaveRecallSettings(int arg) {
    static int target = -31000;
    if (arg != -32767) {
        target = arg;
        return -31000;
    }
    return target;
}
