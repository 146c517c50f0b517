// Feeds arbitrary bytes to the full-settings reader as a ".fsgf" file: every section it finds and every
// entry it hands out, as the recall job reads them. An entry handed out must be one the write-enabled
// lists allow, with a byte value and a mask that is not 0.
#include "FuzzScratch.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "platform/CSRC_MsgBox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        SetMessageBoxHook([](const std::string&, const std::string&, unsigned) { return IDOK; });
        // The address lists are read anew for every input, so their file is served from memory, as is
        // the full-settings file that holds the input.
        const std::string addresses = FuzzMemoryPath("fsgf.ini");
        PutMemoryFile(addresses, "[INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\nIEEWEA_KEY_SEARCH_LIMIT=3\n"
                                 "IEEWEA_00000000=0x0101\nIEEWEA_00000001=0x0150\nIEEWEA_00000002=0x01B0\n"
                                 "[EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\nXEEWEA_KEY_SEARCH_LIMIT=2\n"
                                 "XEEWEA_00000000=0x0400\nXEEWEA_00000001=0x04FF\n");
        FsgfDevCaps()->FFS_AddressesFileID = addresses;
        return true;
    }();
    (void)once;
    const std::string file = FuzzMemoryPath("fsgf.fsgf");
    PutMemoryFile(file, std::string(reinterpret_cast<const char*>(data), size));
    if (EEPROMWriteEnabledAddrs(K_FSOP_START) != 1) std::abort();
    int kind = 0;
    const char* name = file.c_str();
    for (int section = 0; section < 2 && FsgfReader(K_FSOP_START, name, &kind) == 1; ++section) {
        name = nullptr;
        int group = 0, address = 0, value = 0, mask = 0;
        int r = 1;
        for (int n = 0; n < 100000 && (r = FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &group, &address,
                                                      &value, &mask)) == 1;
             ++n) {
            if (value < 0 || value > 255 || mask < 1 || mask > 255) std::abort();
            if (EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, group, address) < 0) std::abort();
        }
        if (r == 1) std::abort();
        if (r != K_FSGF_END_OF_GROUP) break;
    }
    FsgfReader(K_FSOP_DONE);
    EEPROMWriteEnabledAddrs(K_FSOP_FREE);
    RemoveMemoryFile(file);
    return 0;
}
