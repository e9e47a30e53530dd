// The block sampler of the span functions: SampleTexture for N lanes at once
// for a sampler that needs no level of detail, the level and the filter chosen
// once for the block and the coordinates worked out for all lanes together.
#pragma once

#include "pixel_block.h"
#include "sampler.h"

#include <bit>

namespace umbra::d3d9 {

// The texel-space coordinate of a block of lanes on a level `size` texels
// wide, as SampleLevel's linear filter works it out: the texel before it
// (FloorInt of c · size - 1/2) and the clamped fraction, also as an
// eight-bit weight.
template <size_t N>
struct LinearLanes {
    Lanes<int32_t, N> whole;
    Lanes<float, N> fraction;
    Lanes<uint32_t, N> weight;

    LinearLanes(const Lanes<float, N>& c, int size) {
        Lanes<float, N> x, t;
        ForLanes<N>([&](size_t i) { x[i] = c[i] * float(size); });
        ForLanes<N>([&](size_t i) { x[i] -= 0.5f; });
        // FloorInt, its clamp as two selects.
        ForLanes<N>([&](size_t i) {
            float c = x[i] < 1.0e8f ? x[i] : 1.0e8f;
            t[i] = x[i] > -1.0e8f ? c : -1.0e8f;
        });
        ForLanes<N>([&](size_t i) { whole[i] = int32_t(t[i]); });
        ForLanes<N>([&](size_t i) { whole[i] -= int32_t(t[i] < float(whole[i])); });
        ForLanes<N>([&](size_t i) { fraction[i] = x[i] - float(whole[i]); });
        ClampUnitLanes<N>(fraction);
        ForLanes<N>([&](size_t i) { weight[i] = uint32_t(int32_t(fraction[i] * 256.0f + 0.5f)); });
    }
};

// SampleLevel's linear filter for the lanes of `lanes` of a packed level.
template <sampling::Packer pack, size_t N>
void SampleLinearLanes(const SamplerSetup& sm, const sampling::Level& l, const LinearLanes<N>& x,
                       const LinearLanes<N>& y, const Lanes<uint32_t, N>& lanes, ColorLanes<N>& out) {
    using namespace sampling;
    const int w = int(l.s->width), h = int(l.s->height);
    for (size_t i = 0; i < N; ++i) {
        if (!lanes[i]) continue;
        int ax0 = x.whole[i], ax1 = x.whole[i] + 1, ay0 = y.whole[i], ay1 = y.whole[i] + 1;
        bool inside = Address(sm.addressU, w, ax0) && Address(sm.addressU, w, ax1) && Address(sm.addressV, h, ay0) &&
                      Address(sm.addressV, h, ay1);
        out.Set(i, inside ? ColorFromArgb(BilinearPacked<pack>(l, ax0, ax1, ay0, ay1, x.weight[i], y.weight[i]))
                          : BilinearTexels(sm, l, x.whole[i], y.whole[i], x.fraction[i], y.fraction[i]));
    }
}

// SampleTexture(sampler, u[i], v[i], 0) into `out` for the lanes of `lanes`
// (a mask), the others left as they are.
template <size_t N>
void SampleTextureLanes(const SamplerSetup& sm, const Lanes<float, N>& u, const Lanes<float, N>& v,
                        const Lanes<uint32_t, N>& lanes, ColorLanes<N>& out) {
    using namespace sampling;
    // Infinities and NaN read as 0, as in SampleTexture; by the bits, so that the step vectorises.
    auto finite = [](const Lanes<float, N>& c, Lanes<float, N>& f) {
        Lanes<uint32_t, N> bits;
        ForLanes<N>([&](size_t i) { bits[i] = std::bit_cast<uint32_t>(c[i]); });
        ForLanes<N>([&](size_t i) { bits[i] = (bits[i] & 0x7F800000u) != 0x7F800000u ? bits[i] : 0u; });
        ForLanes<N>([&](size_t i) { f[i] = std::bit_cast<float>(bits[i]); });
    };
    Lanes<float, N> fu, fv;
    finite(u, fu);
    finite(v, fv);
    const Level l = LevelOf(sm, std::min<size_t>(sm.maxMipLevel, sm.texture->levels.size() - 1));
    if (!l.packed || !IsLinear(sm.magFilter)) {
        for (size_t i = 0; i < N; ++i) {
            if (!lanes[i]) continue;
            out.Set(i, SampleLevel(sm, l, sm.magFilter, fu[i], fv[i]));
        }
        return;
    }
    const LinearLanes<N> x(fu, int(l.s->width)), y(fv, int(l.s->height));
    switch (l.s->format) {
    case D3DFMT_A8R8G8B8: SampleLinearLanes<PackArgb>(sm, l, x, y, lanes, out); break;
    case D3DFMT_X8R8G8B8: SampleLinearLanes<PackXrgb>(sm, l, x, y, lanes, out); break;
    default: SampleLinearLanes<PackArgb4>(sm, l, x, y, lanes, out); break;
    }
}

}  // namespace umbra::d3d9
