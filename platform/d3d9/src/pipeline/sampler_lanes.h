// The block sampler of the span functions: SampleTexture for N lanes at once
// for a sampler that needs no level of detail, the level and the filter chosen
// once for the block and the coordinates worked out for all lanes together.
#pragma once

#include "pixel_block.h"
#include "sampler.h"

#ifndef UMBRA_LANES_ISA
#define UMBRA_LANES_ISA baseline
#endif

namespace umbra::d3d9 {
// One namespace per instruction set that includes this, so that the
// functions compiled for one never stand in for those of another.
inline namespace UMBRA_LANES_ISA {

// The texel-space coordinate of a block of lanes on a level `size` texels
// wide, as SampleLevel's linear filter works it out: the texel before it
// (FloorInt of c · size - 1/2) and the clamped fraction, also as an
// eight-bit weight.
template <size_t N>
struct LinearLanes {
    Lanes<int32_t, N> whole;
    Lanes<float, N> fraction;
    Mask<N> weight;

    LinearLanes(Lanes<float, N> c, int size) {
        using F = Lanes<float, N>;
        const F x = c * float(size) - 0.5f;
        // FloorInt, its clamp as two selects.
        F t = Select<N>(BitsAs<Mask<N>>(x < 1.0e8f), x, Splat<float, N>(1.0e8f));
        t = Select<N>(BitsAs<Mask<N>>(x > -1.0e8f), t, Splat<float, N>(-1.0e8f));
        whole = __builtin_convertvector(t, Lanes<int32_t, N>);
        whole += BitsAs<Lanes<int32_t, N>>(t < __builtin_convertvector(whole, F));  // -1 where truncation rounded up
        fraction = ClampUnitLanes<N>(x - __builtin_convertvector(whole, F));
        weight = BitsAs<Mask<N>>(__builtin_convertvector(fraction * 256.0f + 0.5f, Lanes<int32_t, N>));
    }
};

// SampleLevel's linear filter for the lanes of `lanes` of a packed level.
template <sampling::Packer pack, size_t N>
void SampleLinearLanes(const SamplerSetup& sm, const sampling::Level& l, const LinearLanes<N>& x,
                       const LinearLanes<N>& y, Mask<N> lanes, ColorLanes<N>& out) {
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
void SampleTextureLanes(const SamplerSetup& sm, Lanes<float, N> u, Lanes<float, N> v, Mask<N> lanes,
                        ColorLanes<N>& out) {
    using namespace sampling;
    // Infinities and NaN read as 0, as in SampleTexture; by the bits.
    auto finite = [](Lanes<float, N> c) {
        const Mask<N> bits = BitsAs<Mask<N>>(c);
        return BitsAs<Lanes<float, N>>(bits & BitsAs<Mask<N>>((bits & 0x7F800000u) != 0x7F800000u));
    };
    const Lanes<float, N> fu = finite(u), fv = finite(v);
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

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
