// The named pixel stages after rasterisation: texture stages (colour of a
// pixel from its varyings and textures), alpha test, depth and stencil tests
// with their updates, and blending with the colour write mask.
#pragma once

#include "draw_context.h"

namespace umbra::d3d9 {

// Varyings of one pixel, already divided by 1/w (colours too unless flat).
struct PixelInputs {
    float v[kMaxVaryings];
    CoordinateSlopes slopes[D3D_MAX_TEXTURE_STAGES];  // per textured stage, when its sampler needs a level of detail
};

Color4 RunTextureStages(const DrawContext& d, const PixelInputs& in);

// The planes of a triangle along one row: value(x) = a·x + c.
struct RowPlanes {
    float qa, qc;  // 1/w
    float a[kMaxVaryings], c[kMaxVaryings];
    float y;
};

inline void SetRow(const Triangle& t, const DrawContext& d, const Plane* planes, int y, RowPlanes& r) {
    r.y = float(y);
    r.qa = t.invW.a;
    r.qc = t.invW.b * r.y + t.invW.c;
    for (int k = 0; k < d.varyingCount; ++k) {
        r.a[k] = planes[k].a;
        r.c[k] = planes[k].b * r.y + planes[k].c;
    }
}

// The colour of pixel x of a row by the texture stages: its varyings divided
// back by 1/w, with the slopes of each textured stage's coordinates.
Color4 ShadePixel(const Triangle& t, const DrawContext& d, const Plane* planes, const RowPlanes& r, int x);

// Writes a colour to the target pixel at `p` through blending and the write mask.
void WriteColor(const DrawContext& d, uint8_t* p, Color4 c);

inline bool Compare(DWORD func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// New stencil value after `op` (KEEP ... DECR), within the buffer's `max`.
inline uint32_t StencilOp(DWORD op, uint32_t s, uint32_t ref, uint32_t max) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & max;
    case D3DSTENCILOP_INCRSAT: return s < max ? s + 1 : max;
    case D3DSTENCILOP_DECRSAT: return s > 0 ? s - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~s & max;
    case D3DSTENCILOP_INCR: return (s + 1) & max;
    case D3DSTENCILOP_DECR: return (s - 1) & max;
    default: return s;
    }
}

// Blended colour of the source over the destination (both unclamped floats).
Color4 Blend(const DrawContext& d, const Color4& src, const Color4& dst);

// Whether the draw blends for translucency, the common case: source alpha
// over the destination, added, one rule for colour and alpha.
inline bool BlendsSourceAlpha(const DrawContext& d) {
    return d.srcBlend == D3DBLEND_SRCALPHA && d.dstBlend == D3DBLEND_INVSRCALPHA && d.blendOp == D3DBLENDOP_ADD &&
           !d.separateAlpha;
}

// Source-alpha blending as a target of eight-bit channels does it, by
// bytes: each channel of A8R8G8B8 `src` over `dst` is
// (s·a + d·(255 − a)) / 255 rounded to the nearest, a being the source's
// alpha byte (the one the alpha test compares). The span functions do the
// same lane by lane (SourceAlphaBlendLanes).
inline uint32_t BlendSourceAlpha8(uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24, ia = 255 - a;
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const uint32_t v = ((src >> shift) & 0xFF) * a + ((dst >> shift) & 0xFF) * ia + 128;
        out |= ((v + (v >> 8)) >> 8) << shift;
    }
    return out;
}

// Whether a target's channels have at most eight bits, so that blending by
// bytes loses nothing the target keeps.
inline bool BlendsInBytes(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

}  // namespace umbra::d3d9
