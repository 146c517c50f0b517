// Placeholder until the welcome screen is built: it stays.
#include "screens/CSRC_Welcome.h"

int Scrn_Welcome(int controller) {
    return 100;
}
