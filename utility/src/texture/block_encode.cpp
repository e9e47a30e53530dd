// DXT block compression (see block_encode.h).
#include "texture/block_encode.h"

#include "umbra/block_format.h"

#include <algorithm>

namespace umbra::d3dx {

namespace {

// Adding 127 rounds to nearest: 128 becomes 16 of 31. 255 gives exactly 31 or 63, so no field
// spills into the next.
uint16_t To565(uint32_t r, uint32_t g, uint32_t b) {
    return uint16_t((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

// Squared distance over the three colour bytes; alpha is left out.
int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
        const int e = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        d += e * e;
    }
    return d;
}

// The colour block at `p` (8 bytes): the end points are the two texels
// farthest apart. In DXT1, texels of alpha below 128 read transparent
// black, which takes the three-colour mode.
void EncodeColors(const uint32_t texels[16], bool dxt1, uint8_t* p) {
    bool transparent = false;
    int first = -1, second = -1, farthest = -1;
    for (int i = 0; i < 16; ++i) {
        if (dxt1 && texels[i] >> 24 < 128) {
            transparent = true;
            continue;
        }
        // A lone opaque texel serves as both end points. If all are transparent, both stay -1 and
        // pack as black.
        if (first < 0) first = second = i;
        for (int j = 0; j < i; ++j) {
            if (dxt1 && texels[j] >> 24 < 128) continue;
            if (const int d = Distance(texels[i], texels[j]); d > farthest) farthest = d, first = i, second = j;
        }
    }
    auto pack = [&](int i) {
        const uint32_t t = i < 0 ? 0 : texels[i];
        return To565((t >> 16) & 0xFF, (t >> 8) & 0xFF, t & 0xFF);
    };
    uint16_t c0 = pack(first), c1 = pack(second);
    // Four colours need c0 > c1, three (with transparency) c0 <= c1.
    if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    p[0] = uint8_t(c0), p[1] = uint8_t(c0 >> 8), p[2] = uint8_t(c1), p[3] = uint8_t(c1 >> 8);
    // Equal end points in DXT1 also mean three colours, where index 3 reads transparent; opaque
    // texels must then choose among 0 to 2.
    const bool four = !dxt1 || c0 > c1;
    uint32_t palette[4];
    // The palette is read back from the packed bytes, so p[0] to p[3] must be written first, and
    // distances include the 565 rounding.
    for (unsigned i = 0; i < 4; ++i) palette[i] = block_detail::BlockColor(p, !dxt1, i);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned best = 0;
        if (dxt1 && texels[i] >> 24 < 128) {
            best = 3;
        } else {
            const unsigned choices = four ? 4 : 3;
            for (unsigned k = 1; k < choices; ++k)
                if (Distance(texels[i], palette[k]) < Distance(texels[i], palette[best])) best = k;
        }
        // Two bits per texel, the first texel lowest.
        indices |= uint32_t(best) << (2 * i);
    }
    for (int i = 0; i < 4; ++i) p[4 + i] = uint8_t(indices >> (8 * i));
}

// Eight interpolated alphas from the largest to the smallest of the block.
void EncodeAlphas(const uint32_t texels[16], uint8_t* p) {
    uint32_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = std::min(lo, texels[i] >> 24);
        hi = std::max(hi, texels[i] >> 24);
    }
    // The larger alpha first selects the eight-value mode. When both are equal, index 0 already
    // matches exactly and the strict comparison below keeps it.
    p[0] = uint8_t(hi), p[1] = uint8_t(lo);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = int(texels[i] >> 24);
        unsigned best = 0;
        for (unsigned k = 1; k < 8; ++k)
            if (std::abs(a - int(block_detail::BlockAlpha(p, k))) <
                std::abs(a - int(block_detail::BlockAlpha(p, best))))
                best = k;
        // Sixteen indices of three bits fill 48 bits, hence the 64-bit integer and six bytes.
        bits |= uint64_t(best) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) p[2 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

void EncodeBlock(D3DFORMAT format, const uint32_t texels[16], uint8_t* block) {
    uint32_t t[16];
    const bool premultiplied = format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
    for (int i = 0; i < 16; ++i) {
        t[i] = texels[i];
        if (!premultiplied) continue;
        const uint32_t a = t[i] >> 24;
        uint32_t c = t[i] & 0xFF000000u;
        // Rounded like the 565 fields: a channel of 200 at alpha 128 becomes 100.
        for (int s = 0; s < 24; s += 8) c |= (((t[i] >> s) & 0xFF) * a + 127) / 255 << s;
        t[i] = c;
    }
    switch (format) {
    case D3DFMT_DXT1: EncodeColors(t, true, block); break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        // Explicit alpha of four bits, the even texel in the low half: 128 becomes 8. The colour
        // block follows these 8 bytes.
        for (int i = 0; i < 8; ++i)
            block[i] = uint8_t(((t[2 * i] >> 24) * 15 + 127) / 255 | (((t[2 * i + 1] >> 24) * 15 + 127) / 255) << 4);
        EncodeColors(t, false, block + 8);
        break;
    // DXT4, already multiplied above, and DXT5 come here.
    default:
        EncodeAlphas(t, block);
        EncodeColors(t, false, block + 8);
        break;
    }
}

}  // namespace umbra::d3dx
