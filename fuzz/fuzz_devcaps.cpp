// The capability file reader on arbitrary paragraph bodies: whatever the file holds, a read ends with a
// result (fatal reports are answered and the program's stop request is only recorded).
#include "FuzzScratch.h"
#include "link/CSRC_DevCaps.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("DEVCAPS.STG");
    static const bool hooked = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        return true;
    }();
    (void)hooked;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fputs("\r\nFUZZ_FW~VX_DIVA_DEV_CAPS\r\n", f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static VX_DIVA_DEV_CAPS caps; // one identity pack for all runs
    if (Init_VX_DIVA_DEV_CAPS(&caps, "FUZZ_FW") != 1) return 0;
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "fuzz", path.c_str(), "rb");
    RememberObjSettings(&caps, &pack);
    GLBL_ExitRequested = 0;
    return 0;
}
