// DDS files: the top level of a 2D texture, uncompressed (RGB, RGBA,
// luminance or alpha with channel masks of 8 to 32 bits per texel) or DXT1 to
// DXT5 blocks decoded to ARGB. Cube maps and volumes are not read. Further
// levels in the file are ignored; the loader builds its own chain.
#include "texture/image.h"

#include "umbra/block_format.h"

#include <bit>
#include <cstring>
#include <new>

namespace umbra::d3dx {
namespace {

constexpr size_t kHeaderEnd = 128;  // "DDS " and the 124-byte header
constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kCubeMap = 0x200, kVolume = 0x200000;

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

HRESULT DecodeBlocks(std::span<const std::byte> data, uint32_t fourCC, Image& out) {
    const size_t blockBytes = umbra::BlockBytes(D3DFORMAT(fourCC));
    if (!blockBytes) return D3DXERR_INVALIDDATA;
    const bool dxt1 = fourCC == D3DFMT_DXT1;
    const size_t bw = (out.width + 3) / 4, bh = (out.height + 3) / 4;  // the caller checked the data size
    out.alpha = !dxt1;
    for (size_t by = 0; by < bh; ++by)
        for (size_t bx = 0; bx < bw; ++bx) {
            const std::byte* block = data.data() + (by * bw + bx) * blockBytes;
            uint32_t texels[16];
            umbra::DecodeBlock(D3DFORMAT(fourCC), reinterpret_cast<const uint8_t*>(block), texels);
            for (int i = 0; i < 16; ++i) {
                const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= out.width || y >= out.height) continue;
                out.argb[y * out.width + x] = texels[i];
                if (dxt1 && texels[i] >> 24 == 0) out.alpha = true;
            }
        }
    return S_OK;
}

}  // namespace

HRESULT DecodeDds(std::span<const std::byte> file, Image& out) {
    if (file.size() < kHeaderEnd || std::memcmp(file.data(), "DDS ", 4) != 0) return D3DXERR_INVALIDDATA;
    const std::byte* h = file.data() + 4;
    const uint32_t height = Read32(h + 8), width = Read32(h + 12), levels = Read32(h + 24);
    const uint32_t pfFlags = Read32(h + 76), fourCC = Read32(h + 80), bitCount = Read32(h + 84);
    const uint32_t masks[4] = {Read32(h + 88), Read32(h + 92), Read32(h + 96), Read32(h + 100)};
    const uint32_t caps2 = Read32(h + 108);
    if (Read32(h) != 124 || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        (caps2 & (kCubeMap | kVolume)))
        return D3DXERR_INVALIDDATA;
    // The data must be all there before anything is allocated for it.
    const std::span<const std::byte> data = file.subspan(kHeaderEnd);
    const bool blocks = pfFlags & kFourCC;
    const size_t texelBytes = bitCount / 8;
    if (blocks) {
        const size_t blockBytes = fourCC == D3DFMT_DXT1 ? 8 : 16;
        if (data.size() / blockBytes < size_t((width + 3) / 4) * ((height + 3) / 4)) return D3DXERR_INVALIDDATA;
    } else if (!(pfFlags & (kRgb | kLuminance | kAlphaOnly)) ||
               (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) ||
               data.size() / texelBytes / width < height) {
        return D3DXERR_INVALIDDATA;
    }
    try {
        out.argb.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    out.width = width;
    out.height = height;
    out.fileFormat = D3DXIFF_DDS;
    out.sourceLevels = levels ? levels : 1;
    if (blocks) {
        out.sourceFormat = static_cast<D3DFORMAT>(fourCC);
        return DecodeBlocks(data, fourCC, out);
    }
    const bool hasAlpha = (pfFlags & (kAlphaPixels | kAlphaOnly)) && masks[3];
    out.alpha = hasAlpha;
    out.sourceFormat = hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    for (size_t i = 0; i < out.argb.size(); ++i) {
        uint32_t texel = 0;
        std::memcpy(&texel, data.data() + i * texelBytes, texelBytes);
        const uint32_t a = hasAlpha ? Channel(texel, masks[3], 255) : 255;
        uint32_t r, g, b;
        if (pfFlags & kLuminance)
            r = g = b = Channel(texel, masks[0], 0);
        else if (pfFlags & kRgb)
            r = Channel(texel, masks[0], 0), g = Channel(texel, masks[1], 0), b = Channel(texel, masks[2], 0);
        else
            r = g = b = 0;
        out.argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return S_OK;
}

}  // namespace umbra::d3dx
