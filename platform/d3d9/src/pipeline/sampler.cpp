// Texture sampling with a level of detail (see sampler.h).
#include "sampler.h"

namespace umbra::d3d9 {

using namespace sampling;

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
