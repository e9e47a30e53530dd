// JPEG through libjpeg(-turbo), a decoder hardened by years of fuzzing; the
// other stb formats stay with stb_image. Any warning of the decoder (corrupt
// or truncated data) fails the image rather than giving a partial picture.
#include "texture/image.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <new>

namespace umbra::d3dx {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }

void Warn(j_common_ptr info, int level) {
    if (level < 0) Fail(info);
}

void Silence(j_common_ptr) {}

}  // namespace

// Only trivially destructible objects live in this frame after setjmp, so
// the long jump out of the decoder skips no destructor.
HRESULT DecodeJpeg(std::span<const std::byte> file, Image& out) {
    if (file.size() > ULONG_MAX) return D3DXERR_INVALIDDATA;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Fail;
    errors.base.emit_message = Warn;
    errors.base.output_message = Silence;
    volatile HRESULT result = D3DXERR_INVALIDDATA;
    if (setjmp(errors.escape) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
                     static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA;  // little-endian ARGB words
        const uint64_t texels = uint64_t(info.image_width) * info.image_height;
        if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
            info.image_height > kMaxImageSide || texels > uint64_t(file.size()) * 512)
            Fail(reinterpret_cast<j_common_ptr>(&info));
        jpeg_start_decompress(&info);
        out.argb.resize(texels);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.argb[size_t(info.output_scanline) * info.output_width]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        out.width = info.output_width;
        out.height = info.output_height;
        out.alpha = false;
        out.fileFormat = D3DXIFF_JPG;
        out.sourceFormat = D3DFMT_X8R8G8B8;
        out.sourceLevels = 1;
        result = S_OK;
    }
    jpeg_destroy_decompress(&info);
    return result;
}

}  // namespace umbra::d3dx
