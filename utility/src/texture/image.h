// Decoded images for the texture loader: 32-bit ARGB texels in rows from the
// top, whether the source had an alpha channel, and the box-filtered halving
// that makes each mip level from the one above.
#pragma once

#include <d3dx9tex.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace umbra::d3dx {

struct Image {
    UINT width = 0, height = 0;
    bool alpha = false;
    std::vector<uint32_t> argb;  // width * height texels, row 0 at the top
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    D3DFORMAT sourceFormat = D3DFMT_UNKNOWN;
    UINT sourceLevels = 1;
};

// The larger side of an image we accept; beyond it the data is called invalid.
constexpr UINT kMaxImageSide = 16384;

// The most bytes an image file may hold: the largest image accepted at four
// bytes a texel with its whole mip chain (as a DDS stores it), and a header.
constexpr size_t kMaxImageFileBytes = size_t(kMaxImageSide) * kMaxImageSide * 4 / 3 * 4 + (size_t(1) << 16);

// By signature: DDS here, JPEG through libjpeg, the other formats through stb_image.
HRESULT DecodeImage(std::span<const std::byte> file, Image& out);
// The top level of a 2D DDS file; a cube map is refused.
HRESULT DecodeDds(std::span<const std::byte> file, Image& out);

// The surfaces of a DDS file as stored: a 2D texture's levels, or a cube
// map's six faces one after the other (+X, -X, +Y, -Y, +Z, -Z), each with
// its levels. `format` is the format the texels are stored in when the
// loader can keep them (DXT1-DXT5, A16B16G16R16F, R32F), else UNKNOWN: they
// are decoded through the masks.
struct DdsSurfaces {
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    UINT width = 0, height = 0, levels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t flags = 0, masks[4] = {}, texelBytes = 0;
    std::vector<std::span<const std::byte>> surfaces;  // into the file

    // The bytes of a surface of w x h texels.
    size_t Bytes(UINT w, UINT h) const;
    std::span<const std::byte> Surface(UINT face, UINT level) const { return surfaces[size_t(face) * levels + level]; }
};

// Checks that every surface the header names is in the file.
HRESULT ReadDds(std::span<const std::byte> file, DdsSurfaces& out);
// One surface of a file as ARGB texels.
HRESULT DecodeDdsSurface(const DdsSurfaces& dds, UINT face, UINT level, Image& out);
HRESULT DecodeJpeg(std::span<const std::byte> file, Image& out);
HRESULT DecodeWithStb(std::span<const std::byte> file, Image& out);

// The next mip level: half the size (at least 1), each texel the mean of the
// 2x2 (or 2x1) block above it, rounded.
Image Halve(const Image& image);

}  // namespace umbra::d3dx
