// DDS files: 2D textures and cube maps (all six faces), each face with the
// mip levels the file holds; texels uncompressed with channel masks (RGB,
// RGBA, luminance or alpha of 8 to 32 bits), as DXT1-DXT5 blocks, or in the
// float formats A16B16G16R16F and R32F named by their format number. Blocks
// and float texels are kept as stored for a texture of their own format,
// and any surface decodes to ARGB. Volumes are not read.
#include "texture/image.h"

#include "umbra/block_format.h"

#include <bit>
#include <cstring>
#include <new>

namespace umbra::d3dx {
namespace {

constexpr size_t kHeaderEnd = 128;  // "DDS " and the 124-byte header
constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kCubeMap = 0x200, kAllFaces = 0xFC00, kVolume = 0x200000;

uint32_t Read32(const std::byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The masked bits of a texel scaled to 0..255; `missing` when the mask is empty.
uint32_t Channel(uint32_t texel, uint32_t mask, uint32_t missing) {
    if (!mask) return missing;
    const int shift = std::countr_zero(mask);
    const uint64_t max = mask >> shift;
    return static_cast<uint32_t>(((texel & mask) >> shift) * 255 / max);
}

// Formats a file names by number and the loader keeps as they are; compared
// as numbers, since the file's code need not be a D3DFORMAT at all.
bool IsStoredFormat(uint32_t fourCC) {
    for (D3DFORMAT f :
         {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5, D3DFMT_A16B16G16R16F, D3DFMT_R32F})
        if (fourCC == uint32_t(f)) return true;
    return false;
}

}  // namespace

size_t DdsSurfaces::Bytes(UINT w, UINT h) const {
    if (umbra::IsBlockFormat(format)) return size_t(umbra::RowPitch(format, w)) * umbra::RowCount(format, h);
    return size_t(w) * h * (format != D3DFMT_UNKNOWN ? umbra::BytesPerPixel(format) : texelBytes);
}

HRESULT ReadDds(std::span<const std::byte> file, DdsSurfaces& out) {
    out = DdsSurfaces{};
    if (file.size() < kHeaderEnd || std::memcmp(file.data(), "DDS ", 4) != 0) return D3DXERR_INVALIDDATA;
    const std::byte* h = file.data() + 4;
    const uint32_t height = Read32(h + 8), width = Read32(h + 12), levels = Read32(h + 24);
    const uint32_t pfFlags = Read32(h + 76), fourCC = Read32(h + 80), bitCount = Read32(h + 84);
    const uint32_t caps2 = Read32(h + 108);
    if (Read32(h) != 124 || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        (caps2 & kVolume))
        return D3DXERR_INVALIDDATA;
    const bool cube = caps2 & kCubeMap;
    if (cube && ((caps2 & kAllFaces) != kAllFaces || width != height)) return D3DXERR_INVALIDDATA;
    out.type = cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    out.width = width;
    out.height = height;
    out.levels = levels ? std::min<uint32_t>(levels, 32) : 1;
    out.flags = pfFlags;
    for (int i = 0; i < 4; ++i) out.masks[i] = Read32(h + 88 + 4 * i);
    if (pfFlags & kFourCC) {
        if (!IsStoredFormat(fourCC)) return D3DXERR_INVALIDDATA;
        out.format = D3DFORMAT(fourCC);
    } else if (!(pfFlags & (kRgb | kLuminance | kAlphaOnly)) ||
               (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)) {
        return D3DXERR_INVALIDDATA;
    } else {
        out.texelBytes = bitCount / 8;
    }
    // Every surface the header names must be there, face after face, each
    // with its levels; the sizes are counted so that none can overflow.
    std::span<const std::byte> data = file.subspan(kHeaderEnd);
    for (UINT face = 0; face < (cube ? 6u : 1u); ++face) {
        for (UINT level = 0; level < out.levels; ++level) {
            const size_t bytes = out.Bytes(std::max(1u, width >> level), std::max(1u, height >> level));
            if (data.size() < bytes) return D3DXERR_INVALIDDATA;
            out.surfaces.push_back(data.first(bytes));
            data = data.subspan(bytes);
        }
    }
    return S_OK;
}

HRESULT DecodeDdsSurface(const DdsSurfaces& dds, UINT face, UINT level, Image& out) {
    const UINT width = std::max(1u, dds.width >> level), height = std::max(1u, dds.height >> level);
    const std::span<const std::byte> data = dds.Surface(face, level);
    try {
        out.argb.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    out.width = width;
    out.height = height;
    out.fileFormat = D3DXIFF_DDS;
    out.sourceLevels = dds.levels;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (const UINT blockBytes = umbra::BlockBytes(dds.format)) {
        out.sourceFormat = dds.format;
        out.alpha = dds.format != D3DFMT_DXT1;
        const UINT across = (width + 3) / 4;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                const uint8_t* block = bytes + (size_t(y / 4) * across + x / 4) * blockBytes;
                const uint32_t texel = umbra::DecodeBlockTexel(dds.format, block, x % 4, y % 4);
                out.argb[size_t(y) * width + x] = texel;
                if (texel >> 24 == 0) out.alpha = true;
            }
        return S_OK;
    }
    if (dds.format != D3DFMT_UNKNOWN) {
        out.sourceFormat = dds.format;
        out.alpha = dds.format == D3DFMT_A16B16G16R16F;
        const UINT texelBytes = umbra::BytesPerPixel(dds.format);
        for (size_t i = 0; i < out.argb.size(); ++i) out.argb[i] = umbra::ReadColor(dds.format, bytes + i * texelBytes);
        return S_OK;
    }
    const bool hasAlpha = (dds.flags & (kAlphaPixels | kAlphaOnly)) && dds.masks[3];
    out.alpha = hasAlpha;
    out.sourceFormat = hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    for (size_t i = 0; i < out.argb.size(); ++i) {
        uint32_t texel = 0;
        std::memcpy(&texel, bytes + i * dds.texelBytes, dds.texelBytes);
        const uint32_t a = hasAlpha ? Channel(texel, dds.masks[3], 255) : 255;
        uint32_t r, g, b;
        if (dds.flags & kLuminance)
            r = g = b = Channel(texel, dds.masks[0], 0);
        else if (dds.flags & kRgb)
            r = Channel(texel, dds.masks[0], 0), g = Channel(texel, dds.masks[1], 0),
            b = Channel(texel, dds.masks[2], 0);
        else
            r = g = b = 0;
        out.argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return S_OK;
}

HRESULT DecodeDds(std::span<const std::byte> file, Image& out) {
    DdsSurfaces dds;
    if (HRESULT hr = ReadDds(file, dds); FAILED(hr)) return hr;
    if (dds.type != D3DRTYPE_TEXTURE) return D3DXERR_INVALIDDATA;
    return DecodeDdsSurface(dds, 0, 0, out);
}

}  // namespace umbra::d3dx
