// Placeholder until the System Settings screen is built: it hands back to the connection screen.
#include "screens/CSRC_SystemSettings.h"

int Scrn_SystemSettings(int arg) {
    return 100;
}
