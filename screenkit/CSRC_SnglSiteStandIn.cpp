// Stand-in until the single-site input settings screen is built (see the header).
#include "screenkit/CSRC_SnglSiteStandIn.h"

int SnglSiteScreenFirstFlagSet() {
    return 0;
}
