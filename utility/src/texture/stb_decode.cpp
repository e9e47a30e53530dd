// PNG, BMP, TGA and PPM/PGM through stb_image, a maintained decoder of those
// formats; limited to the formats the texture loader offers (JPEG has its own).
#include "texture/image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNM
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <new>

namespace umbra::d3dx {
namespace {

D3DXIMAGE_FILEFORMAT FormatBySignature(std::span<const std::byte> f) {
    auto starts = [&](const char* sig, size_t n) { return f.size() >= n && std::memcmp(f.data(), sig, n) == 0; };
    if (starts("\x89PNG", 4)) return D3DXIFF_PNG;
    if (starts("BM", 2)) return D3DXIFF_BMP;
    if (starts("P5", 2) || starts("P6", 2)) return D3DXIFF_PPM;
    return D3DXIFF_TGA;
}

// The decoder's PNM header reader overflows a signed int on long numbers;
// such headers are refused before it sees them. The walk follows the
// decoder's own: white space, comments from '#' to a line end, three numbers.
bool PnmHeaderInRange(std::span<const std::byte> f) {
    size_t at = 2;
    const uint32_t limits[3] = {kMaxImageSide, kMaxImageSide, 65535};
    for (uint32_t limit : limits) {
        for (;;) {
            while (at < f.size() && std::strchr(" \t\r\n\v\f", char(f[at])) && f[at] != std::byte{0}) ++at;
            if (at >= f.size() || f[at] != std::byte{'#'}) break;
            while (at < f.size() && f[at] != std::byte{'\n'} && f[at] != std::byte{'\r'}) ++at;
        }
        uint64_t value = 0;
        size_t digits = 0;
        for (; at < f.size() && f[at] >= std::byte{'0'} && f[at] <= std::byte{'9'}; ++at, ++digits) {
            value = value * 10 + uint32_t(f[at]) - '0';
            if (value > limit) return false;
        }
        if (digits == 0) return false;
    }
    return true;
}

// The decoder grows its buffer to a chunk's declared length before reading
// it; a chunk that claims more bytes than the file holds is refused first.
bool PngChunksInFile(std::span<const std::byte> f) {
    for (size_t at = 8; at + 8 <= f.size();) {
        const uint32_t length =
            uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | uint32_t(f[at + 3]);
        if (length > f.size() - at - 8) return false;
        if (std::memcmp(f.data() + at + 4, "IEND", 4) == 0) return true;
        at += size_t(length) + 12;
    }
    return true;
}

}  // namespace

HRESULT DecodeWithStb(std::span<const std::byte> file, Image& out) {
    if (file.empty() || file.size() > INT32_MAX) return D3DXERR_INVALIDDATA;
    const D3DXIMAGE_FILEFORMAT format = FormatBySignature(file);
    if ((format == D3DXIFF_PPM && !PnmHeaderInRange(file)) || (format == D3DXIFF_PNG && !PngChunksInFile(file)))
        return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, channels = 0;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    // No format here packs texels tighter than deflate's limit of about 1032
    // to 1; a header claiming far more than that is corrupt, and decoding it
    // would cost a huge allocation and pass.
    constexpr uint64_t kMaxExpansion = 2048;
    if (!stbi_info_from_memory(bytes, static_cast<int>(file.size()), &w, &h, &channels) ||
        uint64_t(w) * uint64_t(h) * 4 > uint64_t(file.size()) * kMaxExpansion)
        return D3DXERR_INVALIDDATA;
    // The image's own channel count is asked for and expanded here: the
    // decoder's own conversion overruns its buffer on 16-bit PNM files.
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(file.size()), &w, &h, &channels, 0);
    if (!pixels) return D3DXERR_INVALIDDATA;
    if (channels < 1 || channels > 4) {
        stbi_image_free(pixels);
        return D3DXERR_INVALIDDATA;
    }
    if (w <= 0 || h <= 0 || UINT(w) > kMaxImageSide || UINT(h) > kMaxImageSide) {
        stbi_image_free(pixels);
        return D3DXERR_INVALIDDATA;
    }
    try {
        out.argb.resize(size_t(w) * h);
    } catch (const std::bad_alloc&) {
        stbi_image_free(pixels);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < out.argb.size(); ++i) {
        const stbi_uc* p = pixels + i * channels;
        const bool grey = channels < 3;
        const uint32_t r = p[0], g = grey ? p[0] : p[1], b = grey ? p[0] : p[2];
        const uint32_t a = channels == 2 ? p[1] : channels == 4 ? p[3] : 255;
        out.argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
    stbi_image_free(pixels);
    out.width = UINT(w);
    out.height = UINT(h);
    out.alpha = channels == 2 || channels == 4;
    out.fileFormat = format;
    out.sourceFormat = out.alpha ? D3DFMT_A8R8G8B8 : channels == 1 ? D3DFMT_L8 : D3DFMT_R8G8B8;
    out.sourceLevels = 1;
    return S_OK;
}

}  // namespace umbra::d3dx
