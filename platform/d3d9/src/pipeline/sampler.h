// Texture sampling: addressing modes, point, linear and anisotropic
// filters, mip level selection from the level of detail, 2D, cube (the face
// of the direction's largest component) and volume textures, sRGB texels
// read as linear. Texel centres lie at (i + 0.5) / size.
#pragma once

#include "draw_context.h"

#include "umbra/block_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace umbra::d3d9 {

// The texture at `coords` (two of them, three for a cube direction or a
// volume), the level of detail from the coordinates' slopes when the
// sampler needs one.
Color4 SampleTexture(const SamplerSetup& sampler, const float* coords, const CoordinateSlopes& slopes);

// The same at `lod`, log2 of the texels covered per pixel (ignored unless
// the sampler needs a level of detail): a vertex program's texldl.
Color4 SampleTextureAtLod(const SamplerSetup& sampler, const float* coords, float lod);

// The steps of sampling, shared by SampleTexture and the block sampler of
// the span functions (sampler_lanes.h).
namespace sampling {

// Maps a texel index onto the level; false when it falls on the border.
// Always inlined: the block sampler calls it four times a texel.
[[gnu::always_inline]] inline bool Address(DWORD mode, int size, int& i) {
    if (i >= 0 && i < size) return true;
    switch (mode) {
    case D3DTADDRESS_WRAP:
        i %= size;
        if (i < 0) i += size;
        return true;
    case D3DTADDRESS_MIRROR: {
        int period = 2 * size;
        int k = i % period;
        if (k < 0) k += period;
        i = k < size ? k : period - 1 - k;
        return true;
    }
    case D3DTADDRESS_MIRRORONCE:
        if (i < 0) i = -i - 1;
        i = std::min(i, size - 1);
        return true;
    case D3DTADDRESS_BORDER: return false;
    default:  // clamp
        i = std::clamp(i, 0, size - 1);
        return true;
    }
}

using Packer = uint32_t (*)(const uint8_t*);  // a texel as A8R8G8B8

inline uint32_t PackArgb(const uint8_t* p) { return *reinterpret_cast<const uint32_t*>(p); }
inline uint32_t PackXrgb(const uint8_t* p) { return *reinterpret_cast<const uint32_t*>(p) | 0xFF000000u; }
inline uint32_t PackArgb4(const uint8_t* p) {
    uint32_t v = *reinterpret_cast<const uint16_t*>(p);
    uint32_t x = ((v & 0xF000) << 16) | ((v & 0x0F00) << 12) | ((v & 0x00F0) << 8) | ((v & 0x000F) << 4);
    return x | (x >> 4);
}

// Linear blend of two A8R8G8B8 texels, two channels per multiply; f in [0, 256].
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    uint32_t ag = ((((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

// Bilinear blend of the texels at offsets o0, o1 of rows r0, r1.
template <Packer pack>
inline uint32_t Bilinear8(const uint8_t* r0, const uint8_t* r1, size_t o0, size_t o1, uint32_t wx, uint32_t wy) {
    uint32_t top = Lerp8(pack(r0 + o0), pack(r0 + o1), wx);
    uint32_t bottom = Lerp8(pack(r1 + o0), pack(r1 + o1), wx);
    return Lerp8(top, bottom, wy);
}

inline Color4 DecodeArgb(const uint8_t* p) { return ColorFromArgb(*reinterpret_cast<const uint32_t*>(p)); }
inline Color4 DecodeXrgb(const uint8_t* p) {
    return ColorFromArgb(*reinterpret_cast<const uint32_t*>(p) | 0xFF000000u);
}
// The sixteen levels of a four-bit channel, n · (1/15), looked up rather than
// converted per texel.
constexpr std::array<float, 16> kNibbleLevels = [] {
    std::array<float, 16> t{};
    for (int n = 0; n < 16; ++n) t[size_t(n)] = float(n) * (1.0f / 15.0f);
    return t;
}();

inline Color4 DecodeArgb4(const uint8_t* p) {
    uint32_t v = *reinterpret_cast<const uint16_t*>(p);
    return {kNibbleLevels[(v >> 8) & 15], kNibbleLevels[(v >> 4) & 15], kNibbleLevels[v & 15], kNibbleLevels[v >> 12]};
}

struct Level {
    const SurfaceStorage* s;
    unsigned bpp;
    bool packed;         // A8R8G8B8, X8R8G8B8 or A4R4G4B4 read as stored: decoded inline, blended in fixed point
    unsigned block = 0;  // bytes of a 4x4 block of a compressed format, which is decoded texel by texel
};

// An sRGB channel as linear, and back: the curve of the sRGB standard.
inline float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float LinearToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// A texel of a level that is not packed, at (x, y) of slice z, already addressed.
inline Color4 DecodeAt(const SamplerSetup& sm, const Level& l, int x, int y, int z) {
    Color4 c;
    if (l.block) {
        const uint8_t* b = l.s->Row(UINT(y >> 2)) + size_t(x >> 2) * l.block;
        c = ColorFromArgb(umbra::DecodeBlockTexel(l.s->format, b, unsigned(x & 3), unsigned(y & 3)));
    } else {
        c = DecodeTexel(l.s->format, l.s->Row(UINT(y), UINT(z)) + size_t(x) * l.bpp);
    }
    if (sm.srgb) c = {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a};
    return c;
}

inline Color4 Texel(const SamplerSetup& sm, const Level& l, int x, int y) {
    if (!Address(sm.addressU, int(l.s->width), x) || !Address(sm.addressV, int(l.s->height), y)) return sm.border;
    if (!l.packed) return DecodeAt(sm, l, x, y, 0);
    const uint8_t* p = l.s->Row(UINT(y)) + size_t(x) * l.bpp;
    switch (l.s->format) {
    case D3DFMT_A8R8G8B8: return DecodeArgb(p);
    case D3DFMT_X8R8G8B8: return DecodeXrgb(p);
    default: return DecodeArgb4(p);
    }
}

// A texel of a volume level, addressed in all three directions.
inline Color4 Texel3(const SamplerSetup& sm, const Level& l, int x, int y, int z) {
    if (!Address(sm.addressU, int(l.s->width), x) || !Address(sm.addressV, int(l.s->height), y) ||
        !Address(sm.addressW, int(l.s->depth), z))
        return sm.border;
    return DecodeAt(sm, l, x, y, z);
}

// Floor of a float as an int, kept in range for huge coordinates; without a
// library call, which the baseline instruction set would need for floor().
inline int FloorInt(float f) {
    f = f > -1.0e8f ? (f < 1.0e8f ? f : 1.0e8f) : -1.0e8f;
    int i = int(f);
    return f < float(i) ? i - 1 : i;
}

// The bilinear blend of packed texels at columns ax0, ax1 of rows ay0, ay1,
// already addressed onto the level.
template <Packer pack>
inline uint32_t BilinearPacked(const Level& l, int ax0, int ax1, int ay0, int ay1, uint32_t wx, uint32_t wy) {
    const uint8_t* r0 = l.s->Row(UINT(ay0));
    const uint8_t* r1 = l.s->Row(UINT(ay1));
    return Bilinear8<pack>(r0, r1, size_t(ax0) * l.bpp, size_t(ax1) * l.bpp, wx, wy);
}

// The bilinear blend in floats of the four texels from (x0, y0), each
// addressed on its own, for the borders and the formats that are not packed.
inline Color4 BilinearTexels(const SamplerSetup& sm, const Level& l, int x0, int y0, float fx, float fy) {
    Color4 a = Texel(sm, l, x0, y0);
    Color4 b = Texel(sm, l, x0 + 1, y0);
    Color4 c = Texel(sm, l, x0, y0 + 1);
    Color4 d = Texel(sm, l, x0 + 1, y0 + 1);
    auto lerp2 = [&](float p, float q, float r, float s) {
        float top = p + (q - p) * fx, bottom = r + (s - r) * fx;
        return top + (bottom - top) * fy;
    };
    return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b), lerp2(a.a, b.a, c.a, d.a)};
}

inline bool IsLinear(DWORD filter) { return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC; }

inline Color4 SampleLevel(const SamplerSetup& sm, const Level& l, DWORD filter, float u, float v) {
    const int w = int(l.s->width), h = int(l.s->height);
    float x = u * float(w), y = v * float(h);
    if (!IsLinear(filter)) return Texel(sm, l, FloorInt(x), FloorInt(y));
    x -= 0.5f;
    y -= 0.5f;
    int x0 = FloorInt(x), y0 = FloorInt(y);
    float fx = std::clamp(x - float(x0), 0.0f, 1.0f), fy = std::clamp(y - float(y0), 0.0f, 1.0f);
    int ax0 = x0, ax1 = x0 + 1, ay0 = y0, ay1 = y0 + 1;
    bool inside = Address(sm.addressU, w, ax0) && Address(sm.addressU, w, ax1) && Address(sm.addressV, h, ay0) &&
                  Address(sm.addressV, h, ay1);
    if (inside && l.packed) {
        // Eight-bit fixed-point weights, as texture units blend.
        uint32_t wx = uint32_t(fx * 256.0f + 0.5f), wy = uint32_t(fy * 256.0f + 0.5f);
        // One dispatch on the format, so that the packer inlines for all four texels.
        switch (l.s->format) {
        case D3DFMT_A8R8G8B8: return ColorFromArgb(BilinearPacked<PackArgb>(l, ax0, ax1, ay0, ay1, wx, wy));
        case D3DFMT_X8R8G8B8: return ColorFromArgb(BilinearPacked<PackXrgb>(l, ax0, ax1, ay0, ay1, wx, wy));
        default: return ColorFromArgb(BilinearPacked<PackArgb4>(l, ax0, ax1, ay0, ay1, wx, wy));
        }
    }
    return BilinearTexels(sm, l, x0, y0, fx, fy);
}

// Level `index` of face `face` (0 but for a cube texture).
inline Level LevelOf(const SamplerSetup& sm, size_t index, size_t face = 0) {
    const SurfaceStorage* s = sm.texture->Level(face, index);
    if (!sm.srgb) {
        switch (s->format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return {s, 4, true};
        case D3DFMT_A4R4G4B4: return {s, 2, true};
        default: break;
        }
    }
    return {s, BytesPerPixel(s->format), false, BlockBytes(s->format)};
}

}  // namespace sampling

}  // namespace umbra::d3d9
