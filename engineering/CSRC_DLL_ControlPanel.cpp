// Placeholder until the soft-mouse panel is built: the library is never bound.
#include "engineering/CSRC_DLL_ControlPanel.h"

int BindSoftMouseLibrary(int code) {
    return 0;
}
