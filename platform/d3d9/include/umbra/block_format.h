// Decoding of the block-compressed formats DXT1 to DXT5, shared by the
// device's sampler (one texel at a time, straight from its block) and the
// utility library (whole blocks, for files it converts). A block covers 4x4
// texels; its texel (x, y) is index 4y + x of its index bits, lowest first.
//
// Colour: two R5G6B5 end points, each channel widened to 8 bits by
// replicating its high bits. When the first is the larger (as a 16-bit
// number), or always in DXT2-DXT5, the four colours are c0, c1, (2c0 + c1)/3
// and (c0 + 2c1)/3; otherwise (DXT1 only) c0, c1, (c0 + c1)/2 and
// transparent black. Alpha: DXT2/3 keep four bits per texel (times 17);
// DXT4/5 interpolate between two 8-bit end points, eight steps when the
// first is the larger, else six and 0 and 255. Means are truncated to 8 bits.
// DXT2 and DXT4 hold colours premultiplied by alpha and decode as stored.
#pragma once

#include "umbra/pixel_format.h"

#include <cstdint>
#include <cstring>

namespace umbra {

namespace block_detail {

inline uint32_t Widen565(uint32_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// (wa·a + wb·b) / (wa + wb) of each colour channel, truncated.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= ((((a >> s) & 0xFF) * wa + ((b >> s) & 0xFF) * wb) / (wa + wb)) << s;
    return out;
}

// Colour `index` (0..3) of a colour block, with its alpha (0 or 255).
inline uint32_t BlockColor(const uint8_t* p, bool fourColors, unsigned index) {
    const uint32_t c0 = uint32_t(p[0]) | uint32_t(p[1]) << 8, c1 = uint32_t(p[2]) | uint32_t(p[3]) << 8;
    const uint32_t a = Widen565(c0), b = Widen565(c1);
    if (fourColors || c0 > c1) {
        switch (index) {
        case 0: return 0xFF000000u | a;
        case 1: return 0xFF000000u | b;
        case 2: return 0xFF000000u | Mix(a, b, 2, 1);
        default: return 0xFF000000u | Mix(a, b, 1, 2);
        }
    }
    switch (index) {
    case 0: return 0xFF000000u | a;
    case 1: return 0xFF000000u | b;
    case 2: return 0xFF000000u | Mix(a, b, 1, 1);
    default: return 0;
    }
}

// Alpha `index` (0..7) of an interpolated alpha block.
inline uint32_t BlockAlpha(const uint8_t* p, unsigned index) {
    const uint32_t a0 = p[0], a1 = p[1];
    if (index < 2) return index ? a1 : a0;
    if (a0 > a1) return ((8 - index) * a0 + (index - 1) * a1) / 7;
    if (index < 6) return ((6 - index) * a0 + (index - 1) * a1) / 5;
    return index == 6 ? 0 : 255;
}

}  // namespace block_detail

// Texel (x, y) of a block of `format` as 0xAARRGGBB; x and y are 0..3.
inline uint32_t DecodeBlockTexel(D3DFORMAT format, const uint8_t* block, unsigned x, unsigned y) {
    using namespace block_detail;
    const unsigned i = 4 * y + x;
    if (format == D3DFMT_DXT1) return BlockColor(block, false, (pixel_detail::Load32(block + 4) >> (2 * i)) & 3);
    const uint32_t rgb = BlockColor(block + 8, true, (pixel_detail::Load32(block + 12) >> (2 * i)) & 3) & 0xFFFFFF;
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
        return ((uint32_t(block[i / 2]) >> (4 * (i % 2))) & 15) * 17 << 24 | rgb;
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
    return BlockAlpha(block, unsigned(bits >> (3 * i)) & 7) << 24 | rgb;
}

// The sixteen texels of a block, row by row.
inline void DecodeBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]) {
    for (unsigned i = 0; i < 16; ++i) out[i] = DecodeBlockTexel(format, block, i % 4, i / 4);
}

}  // namespace umbra
