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

// FloorInt of each lane.
template <size_t N>
inline Lanes<int32_t, N> FloorLanes(Lanes<float, N> x) {
    Lanes<float, N> t = Select<N>(BitsAs<Mask<N>>(x < 1.0e8f), x, Splat<float, N>(1.0e8f));
    t = Select<N>(BitsAs<Mask<N>>(x > -1.0e8f), t, Splat<float, N>(-1.0e8f));
    const Lanes<int32_t, N> whole = __builtin_convertvector(t, Lanes<int32_t, N>);
    return whole + BitsAs<Lanes<int32_t, N>>(t < __builtin_convertvector(whole, Lanes<float, N>));
}

// Address of each lane for the modes that need no division: WRAP on a size
// that is a power of two, and CLAMP. False for any other mode.
template <size_t N>
inline bool AddressLanes(DWORD mode, int size, Lanes<int32_t, N>& i) {
    if (mode == D3DTADDRESS_WRAP && (size & (size - 1)) == 0) {
        i &= size - 1;
        return true;
    }
    if (mode == D3DTADDRESS_CLAMP) {
        const Mask<N> at = BitsAs<Mask<N>>(i), last = Splat<uint32_t, N>(uint32_t(size - 1));
        const Mask<N> low = Select<N>(BitsAs<Mask<N>>(i < 0), Mask<N>{}, at);
        i = BitsAs<Lanes<int32_t, N>>(Select<N>(BitsAs<Mask<N>>(i > size - 1), last, low));
        return true;
    }
    return false;
}

// The texels of a packed level (four or two bytes each) at byte offsets
// `at`, one a lane, for the lanes of `lanes` (the others may read other
// texels). The offsets of every lane, live or not, are on the level
// (addressing keeps them there), so a gather needs no mask; two-byte texels
// are gathered as the four bytes that end with them, or for the level's first
// texel begin with it, so that nothing outside the level is read.
template <size_t N>
inline Mask<N> GatherTexels(const sampling::Level& l, Lanes<int32_t, N> at, Mask<N> lanes = ~Mask<N>{}) {
    const uint8_t* base = l.s->bits.data();
    // Texels one after the other in a row (a texture drawn texel for pixel:
    // text, sprites) in the lanes asked for: one load where it stays inside
    // the level. The lanes past a short row, which may wrap to the row's
    // start, do not count.
    if (!AnyLane<N>(lanes & BitsAs<Mask<N>>(at != at[0] + LaneIndex<N>() * int(l.bpp))) &&
        size_t(at[0]) + N * l.bpp <= l.s->bits.size()) {
        if (l.bpp == 4) return Load<N>(reinterpret_cast<const uint32_t*>(base + at[0]));
        return Load<N>(reinterpret_cast<const uint16_t*>(base + at[0]));
    }
    const bool pairs = l.bpp == 2 && l.s->bits.size() >= 4;
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16) {
        // The masked form with every lane on: GCC 12 warns of an uninitialised value in the plain one.
        auto gather = [&](Lanes<int32_t, N> from) {
            return Mask<N>(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, __m512i(from), base, 1));
        };
        if (l.bpp == 4) return gather(at);
        if (pairs) {
            const Mask<N> first = BitsAs<Mask<N>>(at < 2);
            const Mask<N> v = gather(at - 2 + BitsAs<Lanes<int32_t, N>>(first & 2u));
            return Select<N>(first, v & 0xFFFFu, v >> 16);
        }
    }
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) {
        auto gather = [&](Lanes<int32_t, N> from) {
            return Mask<N>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), __m256i(from), 1));
        };
        if (l.bpp == 4) return gather(at);
        if (pairs) {
            const Mask<N> first = BitsAs<Mask<N>>(at < 2);
            const Mask<N> v = gather(at - 2 + BitsAs<Lanes<int32_t, N>>(first & 2u));
            return Select<N>(first, v & 0xFFFFu, v >> 16);
        }
    }
#endif
    (void)pairs;
    Mask<N> texels;
    for (size_t i = 0; i < N; ++i) {
        const uint8_t* p = base + at[i];
        if (l.bpp == 4) {
            uint32_t t;
            std::memcpy(&t, p, 4);
            texels[i] = t;
        } else {
            uint16_t t;
            std::memcpy(&t, p, 2);
            texels[i] = t;
        }
    }
    return texels;
}

// The texels the point filter reads for the lanes of `lanes` from a packed
// level, as stored, when both address modes have a vector form; false when
// not.
template <size_t N>
inline bool PointTexelsLanes(const SamplerSetup& sm, const sampling::Level& l, Lanes<float, N> u, Lanes<float, N> v,
                             Mask<N> lanes, Mask<N>& texels) {
    const int w = int(l.s->width), h = int(l.s->height);
    Lanes<int32_t, N> x = FloorLanes<N>(u * float(w)), y = FloorLanes<N>(v * float(h));
    if (!AddressLanes<N>(sm.addressU, w, x) || !AddressLanes<N>(sm.addressV, h, y)) return false;
    texels = GatherTexels<N>(l, y * int(l.s->pitch) + x * int(l.bpp), lanes);
    return true;
}

// Infinities and NaN read as 0, as in SampleTexture; by the bits.
template <size_t N>
inline Lanes<float, N> FiniteLanes(Lanes<float, N> c) {
    const Mask<N> bits = BitsAs<Mask<N>>(c);
    return BitsAs<Lanes<float, N>>(bits & BitsAs<Mask<N>>((bits & 0x7F800000u) != 0x7F800000u));
}

// The level SampleTextureLanes reads.
inline sampling::Level LevelOfLanes(const SamplerSetup& sm) {
    return sampling::LevelOf(sm, std::min<size_t>(sm.maxMipLevel, sm.texture->LevelCount() - 1));
}

// A four-bit texture modulating one colour (text): every channel of the
// result is one of sixteen bytes, one for each level the texel's channel has,
// looked up instead of worked out, and so is the alpha test's verdict.
// `channel[k]` holds the bytes of A8R8G8B8 byte k (blue, green, red, alpha);
// `alphaPasses` 0x80 for the levels of alpha that pass the alpha test.
struct NibbleTables {
    alignas(16) uint8_t channel[4][16];
    alignas(16) uint8_t alphaPasses[16];
};

// What the tables are made for: the colour, the alpha rule, and the alpha
// test (D3DCMP_ALWAYS without one).
struct NibbleSource {
    Color4 color;
    AlphaSource alphaSource;
    bool alpha;
    DWORD alphaFunc;
    uint32_t alphaRef;

    bool operator==(const NibbleSource& o) const {
        return std::memcmp(&color, &o.color, sizeof color) == 0 && alphaSource == o.alphaSource && alpha == o.alpha &&
               alphaFunc == o.alphaFunc && alphaRef == o.alphaRef;
    }
};

// UnitToByte(level · colour) of each four-bit level of each channel, the
// levels n · (1/15) as the block sampler decodes them; alpha by the modulate
// combiner's source, and 0 where nothing reads it.
inline void MakeNibbleTables(const NibbleSource& s, NibbleTables& t) {
    const float c[4] = {s.color.b, s.color.g, s.color.r, s.color.a};
    for (int n = 0; n < 16; ++n) {
        const float level = float(n) * (1.0f / 15.0f);
        for (int k = 0; k < 3; ++k) t.channel[k][n] = uint8_t(UnitToByte(level * c[k]));
        const float a = s.alphaSource == AlphaSource::kTexture   ? level
                        : s.alphaSource == AlphaSource::kDiffuse ? c[3]
                                                                 : level * c[3];
        t.channel[3][n] = s.alpha ? uint8_t(UnitToByte(a)) : 0;
        t.alphaPasses[n] = Compare(s.alphaFunc, t.channel[3][n], s.alphaRef) ? 0x80 : 0;
    }
}

// The tables of the last source this thread asked for, made again when it
// changes (the colour by its bits): text is mostly one colour.
inline const NibbleTables& NibbleTablesFor(const NibbleSource& source) {
    thread_local struct {
        NibbleSource source;
        bool made;
        NibbleTables tables;
    } last{};
    if (!last.made || !(last.source == source)) {
        MakeNibbleTables(source, last.tables);
        last.source = source, last.made = true;
    }
    return last.tables;
}

// table[byte k of the lane's index] in byte k of each lane, the other bytes
// 0; the index's bytes are below 16. A byte shuffle where the width has one.
template <size_t N>
inline Mask<N> LookUpByte(const uint8_t (&table)[16], Mask<N> index, int k) {
    [[maybe_unused]] const uint32_t byte = 0xFFu << (8 * k);
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16) {
        // The masked form with every lane on: GCC 12 warns of an uninitialised value in the plain one.
        const __m512i t = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
        return Mask<N>(_mm512_shuffle_epi8(t, __m512i(index))) & byte;
    }
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) {
        const __m256i t = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
        return Mask<N>(_mm256_shuffle_epi8(t, __m256i(index))) & byte;
    }
#endif
    Mask<N> out;
    for (size_t i = 0; i < N; ++i) out[i] = uint32_t(table[(index[i] >> (8 * k)) & 15]) << (8 * k);
    return out;
}

// The bytes of A4R4G4B4 texels through the tables, and the lanes whose
// alpha passes the alpha test.
template <size_t N>
inline Mask<N> NibbleArgbLanes(Mask<N> texels, const NibbleTables& t, Mask<N>& alphaPasses) {
    // Each channel's nibble in the byte of the channel it makes.
    const Mask<N> index =
        (texels & 0xFu) | ((texels & 0xF0u) << 4) | ((texels & 0xF00u) << 8) | ((texels & 0xF000u) << 12);
    alphaPasses = BitsAs<Mask<N>>(BitsAs<Lanes<int32_t, N>>(LookUpByte<N>(t.alphaPasses, index, 3)) >> 31);
    return LookUpByte<N>(t.channel[0], index, 0) | LookUpByte<N>(t.channel[1], index, 1) |
           LookUpByte<N>(t.channel[2], index, 2) | LookUpByte<N>(t.channel[3], index, 3);
}

// SampleLevel's point filter for the lanes of `lanes` of a packed level, when
// both address modes have a vector form; false, with nothing done, when not.
template <size_t N>
bool SamplePointLanes(const SamplerSetup& sm, const sampling::Level& l, Lanes<float, N> u, Lanes<float, N> v,
                      Mask<N> lanes, ColorLanes<N>& out) {
    Mask<N> texels;
    if (!PointTexelsLanes<N>(sm, l, u, v, lanes, texels)) return false;
    const Mask<N> live = lanes;
    auto keep = [&](const ColorLanes<N>& c) {
        out = {Select<N>(live, c.r, out.r), Select<N>(live, c.g, out.g), Select<N>(live, c.b, out.b),
               Select<N>(live, c.a, out.a)};
    };
    switch (l.s->format) {
    case D3DFMT_A8R8G8B8: keep(ColorFromArgbLanes<N>(texels)); break;
    case D3DFMT_X8R8G8B8: keep(ColorFromArgbLanes<N>(texels | 0xFF000000u)); break;
    default: {  // A4R4G4B4: the sixteen levels n · (1/15) of DecodeArgb4
        auto level = [&](unsigned shift) {
            return __builtin_convertvector(BitsAs<Lanes<int32_t, N>>((texels >> shift) & 15u), Lanes<float, N>) *
                   (1.0f / 15.0f);
        };
        keep({level(8), level(4), level(0), level(12)});
        break;
    }
    }
    return true;
}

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
    const Lanes<float, N> fu = FiniteLanes<N>(u), fv = FiniteLanes<N>(v);
    const Level l = LevelOfLanes(sm);
    if (l.packed && !IsLinear(sm.magFilter) && SamplePointLanes<N>(sm, l, fu, fv, lanes, out)) return;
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

// Lerp8 in each lane.
template <size_t N>
inline Mask<N> Lerp8Lanes(Mask<N> a, Mask<N> b, Mask<N> f) {
    const Mask<N> g = 256u - f;
    const Mask<N> rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const Mask<N> ag = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// SampleLevel on a level of four-byte packed texels for every lane, by the
// point or the linear filter, for address modes that have a vector form;
// `alpha` is ORed into each texel (X8R8G8B8 reads as opaque).
template <size_t N>
ColorLanes<N> SampleLevel4Lanes(const SamplerSetup& sm, const sampling::Level& l, bool linear, uint32_t alpha,
                                Lanes<float, N> u, Lanes<float, N> v) {
    const int w = int(l.s->width), h = int(l.s->height), pitch = int(l.s->pitch);
    auto texel = [&](Lanes<int32_t, N> x, Lanes<int32_t, N> y) {
        AddressLanes<N>(sm.addressU, w, x);
        AddressLanes<N>(sm.addressV, h, y);
        return GatherTexels<N>(l, y * pitch + x * 4) | alpha;
    };
    if (!linear) return ColorFromArgbLanes<N>(texel(FloorLanes<N>(u * float(w)), FloorLanes<N>(v * float(h))));
    const LinearLanes<N> x(u, w), y(v, h);
    const Lanes<int32_t, N> x1 = x.whole + 1, y1 = y.whole + 1;
    const Mask<N> top = Lerp8Lanes<N>(texel(x.whole, y.whole), texel(x1, y.whole), x.weight);
    const Mask<N> bottom = Lerp8Lanes<N>(texel(x.whole, y1), texel(x1, y1), x.weight);
    return ColorFromArgbLanes<N>(Lerp8Lanes<N>(top, bottom, y.weight));
}

// SampleTextureAtLod(sampler, (u[i], v[i]), lod[i]) for the lanes of `lanes`
// (the others 0) of a 2D texture of A8R8G8B8 or X8R8G8B8 texels read as
// stored whose address modes have vector forms: the level or two levels each
// lane's level of detail picks as Mipmapped picks them, each level sampled
// once for all the lanes that read it by one filter. False, with nothing
// done, for any other texture.
template <size_t N>
bool SampleMipmappedLanes(const SamplerSetup& sm, Lanes<float, N> u, Lanes<float, N> v, Lanes<float, N> lod,
                          Mask<N> lanes, ColorLanes<N>& out) {
    using namespace sampling;
    using F = Lanes<float, N>;
    using I = Lanes<int32_t, N>;
    if (sm.type != D3DRTYPE_TEXTURE || sm.srgb) return false;
    const SurfaceStorage& top = *sm.texture->Level(0, 0);
    if (top.format != D3DFMT_A8R8G8B8 && top.format != D3DFMT_X8R8G8B8) return false;
    // A power of two halves to powers of two, so WRAP has its vector form on every level.
    auto vectorForm = [](DWORD mode, UINT size) {
        return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (size & (size - 1)) == 0);
    };
    if (!vectorForm(sm.addressU, top.width) || !vectorForm(sm.addressV, top.height)) return false;
    const uint32_t alpha = top.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    const Mask<N> live = BitsAs<Mask<N>>(lanes != 0u);
    u = FiniteLanes<N>(u), v = FiniteLanes<N>(v);

    // Each lane's level, its second level and the second's weight (0: none),
    // and whether it is minified (the min filter) or magnified.
    const int levels = int(sm.texture->LevelCount());
    const int first = std::min(int(sm.maxMipLevel), levels - 1);
    auto pick = [](Mask<N> m, I a, I b) { return BitsAs<I>(Select<N>(m, BitsAs<Mask<N>>(a), BitsAs<Mask<N>>(b))); };
    auto atMostLast = [&](I i) { return pick(BitsAs<Mask<N>>(i > levels - 1), Splat<int32_t, N>(levels - 1), i); };
    I level0 = Splat<int32_t, N>(first), level1 = level0;
    F blend{};
    Mask<N> minified{};
    if (sm.needsLod) {
        const F l = lod + sm.lodBias;
        minified = BitsAs<Mask<N>>(l > 0.0f);
        if (sm.mipFilter != D3DTEXF_NONE && levels > 1) {
            const float last = float(levels - 1);
            F level = float(first) + l;
            level = Select<N>(BitsAs<Mask<N>>(level > last), Splat<float, N>(last), level);
            if (sm.mipFilter == D3DTEXF_POINT) {
                level0 = pick(minified, atMostLast(FloorLanes<N>(level + 0.5f)), level0);
            } else {
                const I i0 = FloorLanes<N>(level);
                const I i1 = atMostLast(i0 + 1);
                const F f = level - __builtin_convertvector(i0, F);
                level0 = pick(minified, i0, level0);
                level1 = pick(minified, i1, level1);
                blend = Select<N>(minified & BitsAs<Mask<N>>(f > 0.0f) & BitsAs<Mask<N>>(i1 != i0), f, F{});
            }
        }
    }
    const bool magLinear = IsLinear(sm.magFilter), minLinear = IsLinear(sm.minFilter);
    const Mask<N> linear0 = (minified & (minLinear ? ~0u : 0u)) | (~minified & (magLinear ? ~0u : 0u));

    // The lanes of `which` at their `level`, one level (and filter) at a time.
    auto gathered = [&](I level, Mask<N> linear, Mask<N> which) {
        ColorLanes<N> c{};
        while (AnyLane<N>(which)) {
            size_t i = 0;
            while (!which[i]) ++i;
            const Mask<N> group = which & BitsAs<Mask<N>>(level == level[i]) & BitsAs<Mask<N>>(linear == linear[i]);
            const ColorLanes<N> s =
                SampleLevel4Lanes<N>(sm, LevelOf(sm, size_t(level[i])), linear[i] != 0, alpha, u, v);
            c = {Select<N>(group, s.r, c.r), Select<N>(group, s.g, c.g), Select<N>(group, s.b, c.b),
                 Select<N>(group, s.a, c.a)};
            which &= ~group;
        }
        return c;
    };
    const ColorLanes<N> a = gathered(level0, linear0, live);
    const Mask<N> second = live & BitsAs<Mask<N>>(blend > 0.0f);
    ColorLanes<N> result = a;
    if (AnyLane<N>(second)) {
        const ColorLanes<N> b = gathered(level1, Splat<uint32_t, N>(minLinear ? ~0u : 0u), second);
        auto mix = [&](const F& p, const F& q) { return Select<N>(second, p + (q - p) * blend, p); };
        result = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
    }
    out = result;
    return true;
}

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
