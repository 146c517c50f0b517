/*
 * Zeroes the tick and the probe buffer and forgets the log ring, leaving the log file alone.
 */
#include "link/scan/CSRC_ScanState.h"

#include "link/scan/CSRC_PortDiscovery.h"
#include "link/scan/CSRC_ScanLog.h"

void ScanResetState() {
    GLBL_ScanTick = 0;
    GLBL_ProbeBuffer = {};
    GLBL_ProbeCount = 0;
    ScanLogResetState();
}
