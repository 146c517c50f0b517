// Placeholder until the full-settings transfer is built: no job ever runs.
#include "link/CSRC_FullSettings.h"

int FullSettingsRecallJob(int op, int which, const void* arg) {
    return 0;
}
int FullSettingsStoreJob(int op, int which, const void* arg, int extra1, int extra2) {
    return 0;
}
