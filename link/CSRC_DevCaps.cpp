// Placeholder until controller identification is built: no firmware is recognised.
#include "link/CSRC_DevCaps.h"

VX_DIVA_DEV_CAPS GLBL_HandDevCaps;
VX_DIVA_DEV_CAPS GLBL_ElbowDevCaps;

int EstablishDeviceCapabilities() {
    return -2;
}
