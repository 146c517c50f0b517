// Controller identification and the capability records of the attached firmware.
#pragma once

#include <cstdint>

// Capability record of one firmware program identifier.
struct VX_DIVA_DEV_CAPS {
    int SupportsCtrlType_10 = 0;
    int SupportsCtrlType_12 = 0;
    int SupportsCtrlType_13 = 0;
    int SupportsCtrlType_15 = 0;
    // Date codes (YYYYMMDD) of feature levels, compared unsigned with fixed dates; the values are the
    // defaults of a freshly initialised record.
    uint32_t SingleSiteControlModeType = 20000803u;
    uint32_t TactraControlType = 0;
    uint32_t ClasmoControlType = 0;
    uint32_t TD_InterfaceHardwareType = 20020515u;
    uint32_t CommunicationSystemType = 0;
    uint32_t FastWristSwitchingType = 0;
};

extern VX_DIVA_DEV_CAPS GLBL_HandDevCaps;  // hand/wrist controller, also the combined arm
extern VX_DIVA_DEV_CAPS GLBL_ElbowDevCaps; // elbow controller

// 1 when the attached controller belongs to the current control system and its record was read, else -2.
int EstablishDeviceCapabilities();
