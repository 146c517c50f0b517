// Controller identification and the capability records of the attached firmware.
#pragma once

// Capability record of one firmware program identifier.
struct VX_DIVA_DEV_CAPS {
    int SupportsCtrlType_10 = 0;
    int SupportsCtrlType_12 = 0;
    int SupportsCtrlType_13 = 0;
    int SupportsCtrlType_15 = 0;
};

extern VX_DIVA_DEV_CAPS GLBL_HandDevCaps;  // hand/wrist controller, also the combined arm
extern VX_DIVA_DEV_CAPS GLBL_ElbowDevCaps; // elbow controller

// 1 when the attached controller belongs to the current control system and its record was read, else -2.
int EstablishDeviceCapabilities();
