/*
 * Closes the library handle if there is one and nulls it together with the entry points, so no
 * pointer into a closed library remains and a repeated call skips dlclose.
 */
#include "runtime/CSRC_SoftMouseLibrary.h"

#include <dlfcn.h>

void* GLBL_SoftMouseLibrary = nullptr;
SoftMouseResetFn vxSoftMouse_Reset = nullptr;
SoftMouseEMGDataFn vxSoftMouse_EMG_Data = nullptr;
SoftMouseVersionFn vxSoftMouse_cVersionString = nullptr;

int BindSoftMouseLibrary(int code) {
    if (GLBL_SoftMouseLibrary) {
        ::dlclose(GLBL_SoftMouseLibrary);
        GLBL_SoftMouseLibrary = nullptr;
    }
    vxSoftMouse_Reset = nullptr;
    vxSoftMouse_EMG_Data = nullptr;
    vxSoftMouse_cVersionString = nullptr;
    return 1;
}
