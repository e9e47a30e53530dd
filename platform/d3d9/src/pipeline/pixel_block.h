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

// N values at `p` (the memory holds all N), widened to 32 bits; and back.
template <size_t N, class T>
inline Mask<N> Load(const T* p) {
    Lanes<T, N> v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (sizeof(T) == 4)
        return BitsAs<Mask<N>>(v);
    else
        return __builtin_convertvector(v, Mask<N>);
}

template <size_t N, class T>
inline void Store(Mask<N> v, T* p) {
    if constexpr (sizeof(T) == 4) {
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

// QuantizeDepth(za · (x + i) + zRow) for each lane i (formats.h): the same
// values, the range checks as selects.
template <size_t N>
inline Mask<N> QuantizeDepthLanes(float za, float zRow, int x, float scale, uint32_t depthMax) {
    using F = Lanes<float, N>;
    const F z = za * __builtin_convertvector(LaneIndex<N>() + x, F) + zRow;
    F v = Select<N>(BitsAs<Mask<N>>(z > 0.0f), z, F{});  // NaN too
    v = Select<N>(BitsAs<Mask<N>>(v < 1.0f), v, F{} + 1.0f);
    v = v * scale + 0.5f;
    const Mask<N> low = BitsAs<Mask<N>>(v < kDepthHalf);
    const Mask<N> lowValue = BitsAs<Mask<N>>(__builtin_convertvector(Select<N>(low, v, F{}), Lanes<int32_t, N>));
    const Mask<N> highValue =
        BitsAs<Mask<N>>(__builtin_convertvector(Select<N>(low, F{}, v - kDepthHalf), Lanes<int32_t, N>)) + 0x80000000u;
    return Select<N>(BitsAs<Mask<N>>(z >= 1.0f), Splat<uint32_t, N>(depthMax), Select<N>(low, lowValue, highValue));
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
inline void WithCompare(DWORD func, F&& f) {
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

// StencilOp(op, s, ref, max) of each lane.
template <size_t N>
inline Mask<N> StencilOpLanes(DWORD op, Mask<N> s, uint32_t ref, uint32_t max) {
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
    const Lanes<float, N> t = Select<N>(BitsAs<Mask<N>>(v < 0.0f), Lanes<float, N>{}, v);
    return Select<N>(BitsAs<Mask<N>>(1.0f < t), Splat<float, N>(1.0f), t);
}

// UnitToByte of each lane (NaN lands on 0).
template <size_t N>
inline Mask<N> UnitToByteLanes(Lanes<float, N> v) {
    const Lanes<float, N> c = Select<N>(BitsAs<Mask<N>>(v > 0.0f), v, Lanes<float, N>{});
    const Lanes<float, N> t = Select<N>(BitsAs<Mask<N>>(c < 1.0f), c, Splat<float, N>(1.0f));
    return BitsAs<Mask<N>>(__builtin_convertvector(t * 255.0f + 0.5f, Lanes<int32_t, N>));
}

// ArgbFromColor of each lane.
template <size_t N>
inline Mask<N> ArgbFromColorLanes(const ColorLanes<N>& c) {
    return (UnitToByteLanes<N>(c.a) << 24) | (UnitToByteLanes<N>(c.r) << 16) | (UnitToByteLanes<N>(c.g) << 8) |
           UnitToByteLanes<N>(c.b);
}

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
