// Texture sampling with a level of detail (see sampler.h).
#include "sampler.h"

namespace umbra::d3d9 {

using namespace sampling;

namespace {

// The level or two levels the level of detail picks, each sampled by
// `sample(level, filter)`: the first level (MAXMIPLEVEL) when magnified,
// the nearest level or a blend of two with a mip filter.
template <class Sample>
Color4 Mipmapped(const SamplerSetup& sm, float lod, Sample&& sample) {
    const size_t levels = sm.texture->LevelCount();
    const size_t first = std::min<size_t>(sm.maxMipLevel, levels - 1);
    if (!sm.needsLod) return sample(first, sm.magFilter);
    lod += sm.lodBias;
    if (!(lod > 0.0f)) return sample(first, sm.magFilter);
    if (sm.mipFilter == D3DTEXF_NONE || levels == 1) return sample(first, sm.minFilter);
    const float last = float(levels - 1);
    const float level = std::min(float(first) + lod, last);
    if (sm.mipFilter == D3DTEXF_POINT) return sample(size_t(std::min(std::floor(level + 0.5f), last)), sm.minFilter);
    const size_t i0 = size_t(std::floor(level));
    const size_t i1 = std::min(i0 + 1, levels - 1);
    const float f = level - float(i0);
    const Color4 a = sample(i0, sm.minFilter);
    if (f <= 0.0f || i1 == i0) return a;
    const Color4 b = sample(i1, sm.minFilter);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

float Finite(float f) { return std::isfinite(f) ? f : 0.0f; }

// A 2D level (of a face) at (u, v).
Color4 SampleFace(const SamplerSetup& sm, size_t face, float u, float v, float lod) {
    return Mipmapped(sm, lod,
                     [&](size_t i, DWORD filter) { return SampleLevel(sm, LevelOf(sm, i, face), filter, u, v); });
}

// log2 of the texels per pixel along the longer of the footprint's two
// axes, given in texels of level 0; far below every level when it is empty.
float LodOf(float dudx, float dvdx, float dudy, float dvdy) {
    const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
}

// The 2D footprint of (u, v) whose slopes (in the face's own coordinates,
// 0..1) are du/dx, dv/dx, du/dy, dv/dy: sampled once at the level of its
// longer axis or, minified with the anisotropic filter, as up to
// MaxAnisotropy samples spread along the longer axis at the level of the
// shorter one (its length over the samples' count).
Color4 SampleFootprint(const SamplerSetup& sm, size_t face, float u, float v, float dudx, float dvdx, float dudy,
                       float dvdy) {
    const SurfaceStorage& top = *sm.texture->Level(face, 0);
    const float tw = float(top.width), th = float(top.height);
    const float lod = LodOf(dudx * tw, dvdx * th, dudy * tw, dvdy * th);
    if (sm.minFilter != D3DTEXF_ANISOTROPIC || sm.maxAnisotropy <= 1 || !(lod + sm.lodBias > 0.0f))
        return SampleFace(sm, face, u, v, lod);
    const float x2 = dudx * tw * dudx * tw + dvdx * th * dvdx * th, y2 = dudy * tw * dudy * tw + dvdy * th * dvdy * th;
    const bool alongX = x2 >= y2;
    const float major = std::sqrt(alongX ? x2 : y2), minor = std::sqrt(alongX ? y2 : x2);
    const float ratio = minor > 0.0f ? major / minor : float(sm.maxAnisotropy);
    const unsigned n = unsigned(std::min(std::ceil(ratio), float(sm.maxAnisotropy)));
    if (n <= 1) return SampleFace(sm, face, u, v, lod);
    const float au = alongX ? dudx : dudy, av = alongX ? dvdx : dvdy;
    const float levelLod = std::log2(major / float(n));
    Color4 sum{0, 0, 0, 0};
    for (unsigned k = 0; k < n; ++k) {
        const float t = (float(k) + 0.5f) / float(n) - 0.5f;
        const Color4 c = SampleFace(sm, face, u + t * au, v + t * av, levelLod);
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
    }
    const float k = 1.0f / float(n);
    return {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

// The face a direction points at, by its largest component (z before y
// before x where they tie), and where on that face: sc and tc over the
// major component's size, mapped from -1..1 to 0..1, each face seen from
// the cube's inside with u rightwards and v downwards.
struct CubePoint {
    size_t face;
    int s, t, m;  // which of the direction's components give sc, tc and the major axis
    float sSign, tSign, mSign;
    float sc, tc, ma;
};

CubePoint CubePointOf(const float* d) {
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    CubePoint p;
    if (az >= ax && az >= ay) {
        const bool pos = d[2] >= 0;
        p = {pos ? 4u : 5u, 0, 1, 2, pos ? 1.0f : -1.0f, -1.0f, pos ? 1.0f : -1.0f, 0, 0, 0};
    } else if (ay >= ax) {
        const bool pos = d[1] >= 0;
        p = {pos ? 2u : 3u, 0, 2, 1, 1.0f, pos ? 1.0f : -1.0f, pos ? 1.0f : -1.0f, 0, 0, 0};
    } else {
        const bool pos = d[0] >= 0;
        p = {pos ? 0u : 1u, 2, 1, 0, pos ? -1.0f : 1.0f, -1.0f, pos ? 1.0f : -1.0f, 0, 0, 0};
    }
    p.sc = p.sSign * d[p.s];
    p.tc = p.tSign * d[p.t];
    p.ma = p.mSign * d[p.m];
    return p;
}

Color4 SampleCube(const SamplerSetup& sm, const float* coords, const CoordinateSlopes* slopes, float lod) {
    const float d[3] = {Finite(coords[0]), Finite(coords[1]), Finite(coords[2])};
    const CubePoint p = CubePointOf(d);
    if (!(p.ma > 0.0f)) return SampleFace(sm, p.face, 0.5f, 0.5f, lod);
    const float u = (p.sc / p.ma + 1.0f) * 0.5f, v = (p.tc / p.ma + 1.0f) * 0.5f;
    if (!slopes || !sm.needsLod) return SampleFace(sm, p.face, u, v, lod);
    // d(sc / ma) = (dsc · ma - sc · dma) / ma², halved into 0..1.
    auto slope = [&](const float* dd, int axis, float sign, float value) {
        return 0.5f * (sign * dd[axis] * p.ma - value * p.mSign * dd[p.m]) / (p.ma * p.ma);
    };
    return SampleFootprint(sm, p.face, u, v, slope(slopes->dx, p.s, p.sSign, p.sc),
                           slope(slopes->dx, p.t, p.tSign, p.tc), slope(slopes->dy, p.s, p.sSign, p.sc),
                           slope(slopes->dy, p.t, p.tSign, p.tc));
}

// One volume level at (u, v, w): the nearest texel or a blend of eight.
Color4 SampleVolumeLevel(const SamplerSetup& sm, const Level& l, DWORD filter, float u, float v, float w) {
    float x = u * float(l.s->width), y = v * float(l.s->height), z = w * float(l.s->depth);
    if (!IsLinear(filter)) return Texel3(sm, l, FloorInt(x), FloorInt(y), FloorInt(z));
    x -= 0.5f;
    y -= 0.5f;
    z -= 0.5f;
    const int x0 = FloorInt(x), y0 = FloorInt(y), z0 = FloorInt(z);
    const float f[3] = {std::clamp(x - float(x0), 0.0f, 1.0f), std::clamp(y - float(y0), 0.0f, 1.0f),
                        std::clamp(z - float(z0), 0.0f, 1.0f)};
    Color4 out{0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const int dx = corner & 1, dy = (corner >> 1) & 1, dz = corner >> 2;
        const float weight = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
        const Color4 c = Texel3(sm, l, x0 + dx, y0 + dy, z0 + dz);
        out = {out.r + c.r * weight, out.g + c.g * weight, out.b + c.b * weight, out.a + c.a * weight};
    }
    return out;
}

Color4 SampleVolume(const SamplerSetup& sm, const float* coords, float lod) {
    const float u = Finite(coords[0]), v = Finite(coords[1]), w = Finite(coords[2]);
    return Mipmapped(sm, lod,
                     [&](size_t i, DWORD filter) { return SampleVolumeLevel(sm, LevelOf(sm, i), filter, u, v, w); });
}

}  // namespace

Color4 SampleTexture(const SamplerSetup& sm, const float* c, const CoordinateSlopes& d) {
    switch (sm.type) {
    case D3DRTYPE_CUBETEXTURE: return SampleCube(sm, c, &d, 0.0f);
    case D3DRTYPE_VOLUMETEXTURE: {
        if (!sm.needsLod) return SampleVolume(sm, c, 0.0f);
        const SurfaceStorage& top = *sm.texture->levels[0];
        const float sx[3] = {float(top.width), float(top.height), float(top.depth)};
        float x2 = 0, y2 = 0;
        for (int k = 0; k < 3; ++k) x2 += d.dx[k] * sx[k] * d.dx[k] * sx[k], y2 += d.dy[k] * sx[k] * d.dy[k] * sx[k];
        const float rho2 = std::max(x2, y2);
        return SampleVolume(sm, c, rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f);
    }
    default: {
        const float u = Finite(c[0]), v = Finite(c[1]);
        if (!sm.needsLod) return SampleFace(sm, 0, u, v, 0.0f);
        return SampleFootprint(sm, 0, u, v, d.dx[0], d.dx[1], d.dy[0], d.dy[1]);
    }
    }
}

Color4 SampleTextureAtLod(const SamplerSetup& sm, const float* c, float lod) {
    switch (sm.type) {
    case D3DRTYPE_CUBETEXTURE: return SampleCube(sm, c, nullptr, lod);
    case D3DRTYPE_VOLUMETEXTURE: return SampleVolume(sm, c, lod);
    default: return SampleFace(sm, 0, Finite(c[0]), Finite(c[1]), lod);
    }
}

}  // namespace umbra::d3d9
