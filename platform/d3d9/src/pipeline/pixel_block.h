// Blocks of pixels for the span functions, as vectors of N lanes (N: the
// width a span is compiled for, 1 for the scalar path). The lanes are GCC's
// vector types, so every operation here is one vector instruction (or a
// few) of the instruction set the caller is compiled for: SSE2, AVX2 or
// AVX-512 alike, from one expression. Masks hold all ones or zero per lane
// and take the place of per-pixel branches. Each lane computes exactly what
// a pixel-at-a-time loop would, and nothing is contracted (the pipeline
// builds with -ffp-contract=off), so every width gives the same bits.
#pragma once

#include "pixel_stages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#ifndef UMBRA_LANES_ISA
#define UMBRA_LANES_ISA baseline
#endif

namespace umbra::d3d9 {
// One namespace per instruction set that includes this, so that the
// functions compiled for one never stand in for those of another.
inline namespace UMBRA_LANES_ISA {

template <class T, size_t N>
struct VectorOf {
    typedef T type __attribute__((vector_size(sizeof(T) * N)));
};

template <class T, size_t N>
using Lanes = typename VectorOf<T, N>::type;

template <size_t N>
using Mask = Lanes<uint32_t, N>;

template <class T, size_t N>
inline Lanes<T, N> Splat(T value) {
    return Lanes<T, N>{} + value;
}

// 0, 1, ..., N - 1.
template <size_t N>
inline Lanes<int32_t, N> LaneIndex() {
    Lanes<int32_t, N> v{};
    for (size_t i = 0; i < N; ++i) v[i] = int32_t(i);
    return v;
}

// Lanes of the same size as bits of another type, unchanged.
template <class To, class From>
inline To BitsAs(const From& v) {
    static_assert(sizeof(To) == sizeof(From));
    return (To)v;
}

// mask ? a : b for each lane, as bit operations.
template <size_t N>
inline Mask<N> Select(Mask<N> mask, Mask<N> a, Mask<N> b) {
    return (a & mask) | (b & ~mask);
}

template <size_t N>
inline Lanes<float, N> Select(Mask<N> mask, Lanes<float, N> a, Lanes<float, N> b) {
    return BitsAs<Lanes<float, N>>(Select<N>(mask, BitsAs<Mask<N>>(a), BitsAs<Mask<N>>(b)));
}

// A mask of the first `n` lanes.
template <size_t N>
inline Mask<N> FirstLanes(int n) {
    return BitsAs<Mask<N>>(LaneIndex<N>() < n);
}

// Whether any lane of a mask is set: one test where the width compiled for
// has one (UMBRA_LANES_AVX2, UMBRA_LANES_AVX512), else the halves or-ed
// down to one lane.
template <size_t N>
inline bool AnyLane(Mask<N> m) {
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16) return _mm512_test_epi32_mask(__m512i(m), __m512i(m)) != 0;
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) return !_mm256_testz_si256(__m256i(m), __m256i(m));
#endif
    if constexpr (N == 1) {
        return m[0] != 0;
    } else if constexpr (N == 2) {  // a pixel program's quads at the scalar width
        return (m[0] | m[1]) != 0;
    } else if constexpr (N == 4) {
        return _mm_movemask_epi8(__m128i(m)) != 0;  // SSE2, the x86-64 baseline
    } else if constexpr (N == 8) {
        return AnyLane<4>(
            Mask<4>(__builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7)));
    } else {
        static_assert(N == 16, "the widths are 1, 4, 8 and 16 lanes");
        return AnyLane<8>(Mask<8>(__builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7) |
                                  __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15)));
    }
}

// N bytes at `p`, each widened to a 32-bit lane; and the low byte of each
// lane back. One widening or narrowing instruction (or a few) per width:
// GCC's generic conversion of byte vectors goes through the general
// registers byte by byte. (The AVX-512 forms with a full mask are the same
// instructions; GCC 12 warns of an uninitialised value in the plain ones.)
template <size_t N>
inline Mask<N> LoadBytes(const uint8_t* p) {
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16)
        return Mask<N>(_mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) return Mask<N>(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
#endif
    if constexpr (N == 4) {
        int32_t bytes;
        std::memcpy(&bytes, p, 4);
        const __m128i zero = _mm_setzero_si128();
        return Mask<N>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
    } else {
        Mask<N> v;
        for (size_t i = 0; i < N; ++i) v[i] = p[i];
        return v;
    }
}

// The same for N 16-bit values.
template <size_t N>
inline Mask<N> LoadWords(const uint16_t* p) {
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16)
        return Mask<N>(_mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) return Mask<N>(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#endif
    if constexpr (N == 4) {
        return Mask<N>(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()));
    } else {
        Mask<N> v;
        for (size_t i = 0; i < N; ++i) v[i] = p[i];
        return v;
    }
}

template <size_t N>
inline void StoreBytes(Mask<N> v, uint8_t* p) {
#if defined(UMBRA_LANES_AVX512)
    if constexpr (N == 16)
        return _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_maskz_cvtepi32_epi8(0xFFFF, __m512i(v)));
#endif
#if defined(UMBRA_LANES_AVX2)
    if constexpr (N == 8) {
        // Byte 0 of each lane to the front of its half, then the halves together.
        const __m256i low = _mm256_shuffle_epi8(
            __m256i(v), _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        const __m256i joined = _mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
        return _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
    }
#endif
    if constexpr (N == 4) {
        const __m128i words = _mm_packs_epi32(__m128i(v & 0xFFu), __m128i(v & 0xFFu));
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &bytes, 4);
    } else {
        for (size_t i = 0; i < N; ++i) p[i] = uint8_t(v[i]);
    }
}

// N values at `p` (the memory holds all N), widened to 32 bits; and back.
template <size_t N, class T>
inline Mask<N> Load(const T* p) {
    if constexpr (sizeof(T) == 1) {
        return LoadBytes<N>(reinterpret_cast<const uint8_t*>(p));
    } else if constexpr (sizeof(T) == 2) {
        return LoadWords<N>(reinterpret_cast<const uint16_t*>(p));
    } else {
        Lanes<T, N> v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (sizeof(T) == 4)
            return BitsAs<Mask<N>>(v);
        else
            return __builtin_convertvector(v, Mask<N>);
    }
}

template <size_t N, class T>
inline void Store(Mask<N> v, T* p) {
    if constexpr (sizeof(T) == 1) {
        StoreBytes<N>(v, reinterpret_cast<uint8_t*>(p));
    } else if constexpr (sizeof(T) == 4) {
        std::memcpy(p, &v, sizeof v);
    } else {
        Lanes<T, N> narrow = __builtin_convertvector(v, Lanes<T, N>);
        std::memcpy(p, &narrow, sizeof narrow);
    }
}

// The first `n` 32-bit values only, for memory that ends with the span; the
// other lanes read as 0.
template <size_t N>
inline Mask<N> LoadFirst(const uint32_t* p, int n) {
    if (n == int(N)) return Load<N>(p);
    Mask<N> v{};
    for (int i = 0; i < n; ++i) v[i] = p[i];
    return v;
}

template <size_t N>
inline void StoreFirst(Mask<N> v, int n, uint32_t* p) {
    if (n == int(N)) return Store<N>(v, p);
    for (int i = 0; i < n; ++i) p[i] = v[i];
}

// QuantizeDepth of each lane's z (formats.h): the same values, the range
// checks as selects. A buffer of fewer than 32 bits (`kNarrow`) never
// reaches the top half of the conversion, so its lanes skip it.
template <size_t N, bool kNarrow = false>
inline Mask<N> QuantizeLanes(Lanes<float, N> z, float scale, uint32_t depthMax) {
    using F = Lanes<float, N>;
    F v = z > 0.0f ? z : F{};  // NaN too
    v = v < 1.0f ? v : F{} + 1.0f;
    v = v * scale + 0.5f;
    Mask<N> q;
    if constexpr (kNarrow) {
        q = BitsAs<Mask<N>>(__builtin_convertvector(v, Lanes<int32_t, N>));
    } else {
        const Mask<N> low = BitsAs<Mask<N>>(v < kDepthHalf);
        const Mask<N> lowValue = BitsAs<Mask<N>>(__builtin_convertvector(Select<N>(low, v, F{}), Lanes<int32_t, N>));
        const Mask<N> highValue =
            BitsAs<Mask<N>>(__builtin_convertvector(Select<N>(low, F{}, v - kDepthHalf), Lanes<int32_t, N>)) +
            0x80000000u;
        q = Select<N>(low, lowValue, highValue);
    }
    return z >= 1.0f ? Splat<uint32_t, N>(depthMax) : q;
}

// QuantizeDepth(za · (x + i) + zRow) for each lane i.
template <size_t N, bool kNarrow = false>
inline Mask<N> QuantizeDepthLanes(float za, float zRow, int x, float scale, uint32_t depthMax) {
    using F = Lanes<float, N>;
    return QuantizeLanes<N, kNarrow>(za * __builtin_convertvector(LaneIndex<N>() + x, F) + zRow, scale, depthMax);
}

// Compare(kFunc, value, reference) of each lane as a mask, the function
// fixed at compile time.
template <DWORD kFunc, size_t N>
inline Mask<N> CompareLanes(Mask<N> value, Mask<N> reference) {
    switch (kFunc) {
    case D3DCMP_NEVER: return Mask<N>{};
    case D3DCMP_LESS: return BitsAs<Mask<N>>(value < reference);
    case D3DCMP_EQUAL: return BitsAs<Mask<N>>(value == reference);
    case D3DCMP_LESSEQUAL: return BitsAs<Mask<N>>(value <= reference);
    case D3DCMP_GREATER: return BitsAs<Mask<N>>(value > reference);
    case D3DCMP_NOTEQUAL: return BitsAs<Mask<N>>(value != reference);
    case D3DCMP_GREATEREQUAL: return BitsAs<Mask<N>>(value >= reference);
    default: return ~Mask<N>{};
    }
}

// Calls f(std::integral_constant<DWORD, func>) with the function made a
// constant, so that the loops in `f` are compiled once per comparison.
template <class F>
[[gnu::always_inline]] inline void WithCompare(DWORD func, F&& f) {
    switch (func) {
    case D3DCMP_NEVER: f(std::integral_constant<DWORD, D3DCMP_NEVER>{}); break;
    case D3DCMP_LESS: f(std::integral_constant<DWORD, D3DCMP_LESS>{}); break;
    case D3DCMP_EQUAL: f(std::integral_constant<DWORD, D3DCMP_EQUAL>{}); break;
    case D3DCMP_LESSEQUAL: f(std::integral_constant<DWORD, D3DCMP_LESSEQUAL>{}); break;
    case D3DCMP_GREATER: f(std::integral_constant<DWORD, D3DCMP_GREATER>{}); break;
    case D3DCMP_NOTEQUAL: f(std::integral_constant<DWORD, D3DCMP_NOTEQUAL>{}); break;
    case D3DCMP_GREATEREQUAL: f(std::integral_constant<DWORD, D3DCMP_GREATEREQUAL>{}); break;
    default: f(std::integral_constant<DWORD, D3DCMP_ALWAYS>{}); break;
    }
}

// The same with the function chosen at run time.
template <size_t N>
inline Mask<N> CompareLanes(DWORD func, Mask<N> value, Mask<N> reference) {
    Mask<N> out;
    WithCompare(func, [&](auto kFunc) { out = CompareLanes<kFunc(), N>(value, reference); });
    return out;
}

// A comparison function chosen at run time, without a branch per block: the
// outcomes (less, equal, greater) it passes, as masks of every lane.
template <size_t N>
struct CompareMasks {
    Mask<N> less, equal, greater;

    explicit CompareMasks(DWORD func) {
        auto all = [](bool on) { return on ? ~Mask<N>{} : Mask<N>{}; };
        less = all(Compare(func, 0, 1));
        equal = all(Compare(func, 1, 1));
        greater = all(Compare(func, 1, 0));
    }

    // Compare(func, value, reference) of each lane, for values below 2^31
    // (stencil, alpha), which compare as signed numbers: one instruction
    // where unsigned lanes would take three on SSE2 and AVX2.
    Mask<N> Small(Mask<N> value, Mask<N> reference) const {
        using I = Lanes<int32_t, N>;
        const Mask<N> lt = BitsAs<Mask<N>>(BitsAs<I>(value) < BitsAs<I>(reference));
        const Mask<N> eq = BitsAs<Mask<N>>(value == reference);
        return (lt & less) | (eq & equal) | (~(lt | eq) & greater);
    }

    // The same for any 32-bit values (depth).
    Mask<N> Any(Mask<N> value, Mask<N> reference) const {
        const Mask<N> lt = BitsAs<Mask<N>>(value < reference);
        const Mask<N> eq = BitsAs<Mask<N>>(value == reference);
        return (lt & less) | (eq & equal) | (~(lt | eq) & greater);
    }
};

// StencilOp(op, s, ref, max) of each lane.
template <size_t N>
[[gnu::always_inline]] inline Mask<N> StencilOpLanes(DWORD op, Mask<N> s, uint32_t ref, uint32_t max) {
    const Mask<N> top = Splat<uint32_t, N>(max);
    switch (op) {
    case D3DSTENCILOP_ZERO: return Mask<N>{};
    case D3DSTENCILOP_REPLACE: return Splat<uint32_t, N>(ref & max);
    case D3DSTENCILOP_INCRSAT: return Select<N>(BitsAs<Mask<N>>(s < top), s + 1u, top);
    case D3DSTENCILOP_DECRSAT: return Select<N>(BitsAs<Mask<N>>(s > 0u), s - 1u, Mask<N>{});
    case D3DSTENCILOP_INVERT: return ~s & max;
    case D3DSTENCILOP_INCR: return (s + 1u) & max;
    case D3DSTENCILOP_DECR: return (s - 1u) & max;
    default: return s;  // KEEP
    }
}

// Colours of a block, one vector per channel.
template <size_t N>
struct ColorLanes {
    Lanes<float, N> r, g, b, a;

    Color4 At(size_t i) const { return {r[i], g[i], b[i], a[i]}; }
    void Set(size_t i, const Color4& c) { r[i] = c.r, g[i] = c.g, b[i] = c.b, a[i] = c.a; }
};

// q != 0 ? 1 / q : 0 for each lane, without dividing by zero.
template <size_t N>
inline Lanes<float, N> ReciprocalLanes(Lanes<float, N> q) {
    const Mask<N> nonzero = BitsAs<Mask<N>>(q != 0.0f);
    const Lanes<float, N> one = Splat<float, N>(1.0f);
    return Select<N>(nonzero, one / Select<N>(nonzero, q, one), Lanes<float, N>{});
}

// std::clamp(v, 0, 1) for each lane; NaN stays NaN, as there.
template <size_t N>
inline Lanes<float, N> ClampUnitLanes(Lanes<float, N> v) {
    const Lanes<float, N> t = v < 0.0f ? Lanes<float, N>{} : v;
    return 1.0f < t ? Splat<float, N>(1.0f) : t;
}

// UnitToByte of each lane (NaN lands on 0). Of a clamped value the same as
// of the value itself, so the colours written need no clamp before it.
template <size_t N>
inline Mask<N> UnitToByteLanes(Lanes<float, N> v) {
    const Lanes<float, N> c = v > 0.0f ? v : Lanes<float, N>{};
    const Lanes<float, N> t = c < 1.0f ? c : Splat<float, N>(1.0f);
    return BitsAs<Mask<N>>(__builtin_convertvector(t * 255.0f + 0.5f, Lanes<int32_t, N>));
}

// ArgbFromColor of each lane.
template <size_t N>
inline Mask<N> ArgbFromColorLanes(const ColorLanes<N>& c) {
    return (UnitToByteLanes<N>(c.a) << 24) | (UnitToByteLanes<N>(c.r) << 16) | (UnitToByteLanes<N>(c.g) << 8) |
           UnitToByteLanes<N>(c.b);
}

// BlendSourceAlpha8 (pixel_stages.h) of each lane: source-alpha blending of
// A8R8G8B8 pixels by bytes, two channels to a 32-bit lane as 16-bit halves,
// the source's terms worked out once for as many blocks as share them.
template <size_t N>
struct SourceAlphaBlendLanes {
    using W = Lanes<uint16_t, 2 * N>;
    W sourceRb, sourceAg, inverse;  // s · a + 128 for red and blue, alpha and green; 255 - a for both halves

    explicit SourceAlphaBlendLanes(Mask<N> source) {
        const Mask<N> a = source >> 24, ia = 255u - a;
        const W a2 = BitsAs<W>(a | (a << 16));
        inverse = BitsAs<W>(ia | (ia << 16));
        sourceRb = BitsAs<W>(source & 0x00FF00FFu) * a2 + 128;
        sourceAg = BitsAs<W>((source >> 8) & 0x00FF00FFu) * a2 + 128;
    }

    Mask<N> Over(Mask<N> destination) const {
        const W rb = sourceRb + BitsAs<W>(destination & 0x00FF00FFu) * inverse;
        const W ag = sourceAg + BitsAs<W>((destination >> 8) & 0x00FF00FFu) * inverse;
        return BitsAs<Mask<N>>((rb + (rb >> 8)) >> 8) | (BitsAs<Mask<N>>((ag + (ag >> 8)) >> 8) << 8);
    }
};

// ColorFromArgb of each lane.
template <size_t N>
inline ColorLanes<N> ColorFromArgbLanes(Mask<N> argb) {
    constexpr float k = 1.0f / 255.0f;
    auto channel = [&](unsigned shift) {
        return __builtin_convertvector(BitsAs<Lanes<int32_t, N>>((argb >> shift) & 0xFFu), Lanes<float, N>) * k;
    };
    return {channel(16), channel(8), channel(0), channel(24)};
}

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
