// Texture sampling.
#include "sampler.h"

#include <algorithm>
#include <cmath>

namespace umbra::d3d9 {

namespace {

// Maps a texel index onto the level; false when it falls on the border.
bool Address(DWORD mode, int size, int& i) {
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
    case D3DTADDRESS_BORDER:
        return false;
    default:  // clamp
        i = std::clamp(i, 0, size - 1);
        return true;
    }
}

struct Level {
    const SurfaceStorage* s;
    unsigned bpp;
};

Color4 Texel(const SamplerSetup& sm, const Level& l, int x, int y) {
    if (!Address(sm.addressU, int(l.s->width), x) || !Address(sm.addressV, int(l.s->height), y)) return sm.border;
    return DecodeTexel(l.s->format, l.s->Row(UINT(y)) + size_t(x) * l.bpp);
}

// Floor of a float as an int, kept in range for huge coordinates.
int FloorInt(float f) {
    f = std::clamp(f, -1.0e8f, 1.0e8f);
    return int(std::floor(f));
}

Color4 SampleLevel(const SamplerSetup& sm, const Level& l, DWORD filter, float u, float v) {
    float x = u * float(l.s->width), y = v * float(l.s->height);
    if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) return Texel(sm, l, FloorInt(x), FloorInt(y));
    x -= 0.5f;
    y -= 0.5f;
    int x0 = FloorInt(x), y0 = FloorInt(y);
    float fx = x - float(x0), fy = y - float(y0);
    fx = std::clamp(fx, 0.0f, 1.0f);
    fy = std::clamp(fy, 0.0f, 1.0f);
    Color4 a = Texel(sm, l, x0, y0), b = Texel(sm, l, x0 + 1, y0);
    Color4 c = Texel(sm, l, x0, y0 + 1), d = Texel(sm, l, x0 + 1, y0 + 1);
    auto lerp2 = [&](float p, float q, float r, float s) {
        float top = p + (q - p) * fx, bottom = r + (s - r) * fx;
        return top + (bottom - top) * fy;
    };
    return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b),
            lerp2(a.a, b.a, c.a, d.a)};
}

Level LevelOf(const SamplerSetup& sm, size_t index) {
    const SurfaceStorage* s = sm.texture->levels[index].get();
    return {s, BytesPerPixel(s->format)};
}

}  // namespace

Color4 SampleTexture(const SamplerSetup& sm, float u, float v, float lod) {
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    size_t levels = sm.texture->levels.size();
    size_t first = std::min<size_t>(sm.maxMipLevel, levels - 1);
    if (!sm.needsLod) return SampleLevel(sm, LevelOf(sm, first), sm.magFilter, u, v);
    lod += sm.lodBias;
    if (!(lod > 0.0f)) return SampleLevel(sm, LevelOf(sm, first), sm.magFilter, u, v);
    if (sm.mipFilter == D3DTEXF_NONE || levels == 1) return SampleLevel(sm, LevelOf(sm, first), sm.minFilter, u, v);
    float last = float(levels - 1);
    float level = std::min(float(first) + lod, last);
    if (sm.mipFilter == D3DTEXF_POINT) {
        size_t i = size_t(std::min(std::floor(level + 0.5f), last));
        return SampleLevel(sm, LevelOf(sm, i), sm.minFilter, u, v);
    }
    size_t i0 = size_t(std::floor(level));
    size_t i1 = std::min(i0 + 1, levels - 1);
    float f = level - float(i0);
    Color4 a = SampleLevel(sm, LevelOf(sm, i0), sm.minFilter, u, v);
    if (f <= 0.0f || i1 == i0) return a;
    Color4 b = SampleLevel(sm, LevelOf(sm, i1), sm.minFilter, u, v);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

}  // namespace umbra::d3d9
