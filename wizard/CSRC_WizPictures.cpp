#include "wizard/CSRC_WizPictures.h"

#include "platform/CSRC_DataFiles.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// decoder, which gives up on the file.
struct JPEG_ERROR {
    jpeg_error_mgr mgr;
    std::jmp_buf back;
};

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEG_ERROR*>(info->err)->back, 1);
}

void JpegNoMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Only trivial objects live across the jump: the picture is reached through a pointer that the error
// path frees.
bool Decode(std::FILE* file, QImage& out) {
    jpeg_decompress_struct info;
    JPEG_ERROR error;
    QImage* volatile image = nullptr;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    error.mgr.output_message = JpegNoMessage;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        delete image;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    if (width <= 0 || height <= 0 || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    image = new QImage(width, height, QImage::Format_RGB888);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        delete image;
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out = *image;
    delete image;
    return true;
}

} // namespace

QImage LoadJpegImage(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    QImage image;
    if (!Decode(file.get(), image)) return {};
    return image;
}

QImage LoadWizPicture(const char* fileName) {
    if (!fileName || !*fileName) return {};
    return LoadJpegImage(ResolveDataFilePath(ProgramFolder() + "/" + fileName));
}
