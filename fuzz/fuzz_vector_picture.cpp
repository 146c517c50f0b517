// Vector picture files come from the program folder, where anyone may have replaced them: whatever
// their bytes, reading and drawing one must stay inside the picture and the colour table.
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_ScreenGeometry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes choose the drawing origin and the picture's offset, so lines reach every edge.
    int origin[4] = {80, 60, 0, 0};
    size_t used = 0;
    for (int& v : origin) {
        if (used + 2 > size) break;
        v = static_cast<int16_t>(data[used] | (data[used + 1] << 8));
        used += 2;
    }
    ImgSetOrigin(origin[0], origin[1]);
    std::vector<uint8_t> body(data + used, data + size);
    if (body.empty()) return 0;
    FILE* file = fmemopen(body.data(), body.size(), "rb");
    if (file == nullptr) return 0;
    DrawVectorPictureStream(file, origin[2], origin[3]);
    std::fclose(file);
    return 0;
}
