// Blocks of pixels for the span functions. A span is worked through N pixels
// at a time (N: the vector width it is compiled for, 1 for the scalar path),
// each step of the work one loop over all lanes with a fixed trip count and
// no branch in it, which the compiler turns into vector instructions of the
// width's instruction set. Masks (all ones or zero per lane) take the place
// of per-pixel branches. Every lane computes exactly the expression a
// pixel-at-a-time loop would, and nothing is contracted or reassociated
// (the pipeline builds with -ffp-contract=off), so every width gives the
// same bits.
#pragma once

#include "pixel_stages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace umbra::d3d9 {

template <class T, size_t N>
using Lanes = std::array<T, N>;

// Runs f(i) for every lane i, as a loop the vectoriser sees whole: GCC
// unrolls short loops before it vectorises, and once unrolled, a select
// becomes a branch and the step runs lane by lane. A loop holds either
// arithmetic or selects: with both together, the arithmetic moves into
// branches and the loop stays scalar.
template <size_t N, class F>
inline void ForLanes(F f) {
#pragma GCC unroll 1
    for (size_t i = 0; i < N; ++i) f(i);
}

// A mask of the first `n` lanes.
template <size_t N>
inline void FirstLanes(int n, Lanes<uint32_t, N>& mask) {
    ForLanes<N>([&](size_t i) { mask[i] = int(i) < n ? ~0u : 0u; });
}

// Whether any lane of a mask is set.
template <size_t N>
inline bool AnyLane(const Lanes<uint32_t, N>& mask) {
    uint32_t any = 0;
    ForLanes<N>([&](size_t i) { any |= mask[i]; });
    return any != 0;
}

// N values at `p` widened to 32 bits (the memory holds all N).
template <size_t N, class T>
inline void LoadLanes(const T* p, Lanes<uint32_t, N>& out) {
    ForLanes<N>([&](size_t i) { out[i] = p[i]; });
}

template <size_t N, class T>
inline void StoreLanes(const Lanes<uint32_t, N>& in, T* p) {
    ForLanes<N>([&](size_t i) { p[i] = T(in[i]); });
}

// The first `n` values only, for memory that ends with the span.
template <size_t N, class T>
inline void LoadFirstLanes(const T* p, int n, Lanes<uint32_t, N>& out) {
    if (n == int(N)) return LoadLanes<N>(p, out);
    out.fill(0);
    for (int i = 0; i < n; ++i) out[size_t(i)] = p[i];
}

template <size_t N, class T>
inline void StoreFirstLanes(const Lanes<uint32_t, N>& in, int n, T* p) {
    if (n == int(N)) return StoreLanes<N>(in, p);
    for (int i = 0; i < n; ++i) p[i] = T(in[size_t(i)]);
}

// mask ? a : b for each lane, as bit operations.
template <size_t N>
inline void SelectLanes(const Lanes<uint32_t, N>& mask, const Lanes<uint32_t, N>& a, const Lanes<uint32_t, N>& b,
                        Lanes<uint32_t, N>& out) {
    ForLanes<N>([&](size_t i) { out[i] = (a[i] & mask[i]) | (b[i] & ~mask[i]); });
}

// QuantizeDepth(za · (x + i) + zRow) for each lane i (formats.h): the same
// values, the range checks as selects.
template <size_t N>
inline void QuantizeDepthLanes(float za, float zRow, int x, float scale, uint32_t depthMax, Lanes<uint32_t, N>& out) {
    Lanes<float, N> z, v;
    ForLanes<N>([&](size_t i) { z[i] = za * float(x + int(i)) + zRow; });
    ForLanes<N>([&](size_t i) {
        float t = z[i] > 0.0f ? z[i] : 0.0f;  // NaN too
        v[i] = t < 1.0f ? t : 1.0f;
    });
    ForLanes<N>([&](size_t i) { v[i] = v[i] * scale + 0.5f; });
    Lanes<uint32_t, N> low, high;
    ForLanes<N>([&](size_t i) { low[i] = uint32_t(int32_t(v[i] < kDepthHalf ? v[i] : 0.0f)); });
    ForLanes<N>([&](size_t i) { high[i] = uint32_t(int32_t(v[i] >= kDepthHalf ? v[i] - kDepthHalf : 0.0f)); });
    ForLanes<N>([&](size_t i) { out[i] = v[i] < kDepthHalf ? low[i] : high[i] + 0x80000000u; });
    ForLanes<N>([&](size_t i) { out[i] = z[i] >= 1.0f ? depthMax : out[i]; });
}

// A comparison function fixed at compile time, as a function object.
template <DWORD kFunc>
struct CompareWith {
    bool operator()(uint32_t value, uint32_t reference) const { return Compare(kFunc, value, reference); }
};

// Calls `f` with the CompareWith of `func`, so that the loops in `f` are
// compiled once per comparison and test without a dispatch.
template <class F>
inline void WithCompare(DWORD func, F&& f) {
    switch (func) {
    case D3DCMP_NEVER: f(CompareWith<D3DCMP_NEVER>{}); break;
    case D3DCMP_LESS: f(CompareWith<D3DCMP_LESS>{}); break;
    case D3DCMP_EQUAL: f(CompareWith<D3DCMP_EQUAL>{}); break;
    case D3DCMP_LESSEQUAL: f(CompareWith<D3DCMP_LESSEQUAL>{}); break;
    case D3DCMP_GREATER: f(CompareWith<D3DCMP_GREATER>{}); break;
    case D3DCMP_NOTEQUAL: f(CompareWith<D3DCMP_NOTEQUAL>{}); break;
    case D3DCMP_GREATEREQUAL: f(CompareWith<D3DCMP_GREATEREQUAL>{}); break;
    default: f(CompareWith<D3DCMP_ALWAYS>{}); break;
    }
}

// test(value[i], reference[i]) as a mask per lane.
template <size_t N, class Test>
inline void CompareLanes(Test test, const Lanes<uint32_t, N>& value, const Lanes<uint32_t, N>& reference,
                         Lanes<uint32_t, N>& mask) {
    ForLanes<N>([&](size_t i) { mask[i] = test(value[i], reference[i]) ? ~0u : 0u; });
}

// The same with the function chosen at run time.
template <size_t N>
inline void CompareLanes(DWORD func, const Lanes<uint32_t, N>& value, const Lanes<uint32_t, N>& reference,
                         Lanes<uint32_t, N>& mask) {
    WithCompare(func, [&](auto test) { CompareLanes<N>(test, value, reference, mask); });
}

// StencilOp(op, s[i], ref, max) for each lane, with the operation fixed for
// the loop so that its dispatch folds away.
template <size_t N>
inline void StencilOpLanes(DWORD op, const Lanes<uint32_t, N>& s, uint32_t ref, uint32_t max, Lanes<uint32_t, N>& out) {
    auto each = [&](auto kOp) { ForLanes<N>([&](size_t i) { out[i] = StencilOp(kOp(), s[i], ref, max); }); };
    switch (op) {
    case D3DSTENCILOP_ZERO: each(std::integral_constant<DWORD, D3DSTENCILOP_ZERO>{}); break;
    case D3DSTENCILOP_REPLACE: each(std::integral_constant<DWORD, D3DSTENCILOP_REPLACE>{}); break;
    case D3DSTENCILOP_INCRSAT: each(std::integral_constant<DWORD, D3DSTENCILOP_INCRSAT>{}); break;
    case D3DSTENCILOP_DECRSAT: each(std::integral_constant<DWORD, D3DSTENCILOP_DECRSAT>{}); break;
    case D3DSTENCILOP_INVERT: each(std::integral_constant<DWORD, D3DSTENCILOP_INVERT>{}); break;
    case D3DSTENCILOP_INCR: each(std::integral_constant<DWORD, D3DSTENCILOP_INCR>{}); break;
    case D3DSTENCILOP_DECR: each(std::integral_constant<DWORD, D3DSTENCILOP_DECR>{}); break;
    default: out = s; break;  // KEEP
    }
}

// Colours of a block, one array per channel.
template <size_t N>
struct ColorLanes {
    Lanes<float, N> r, g, b, a;

    Color4 At(size_t i) const { return {r[i], g[i], b[i], a[i]}; }
    void Set(size_t i, const Color4& c) { r[i] = c.r, g[i] = c.g, b[i] = c.b, a[i] = c.a; }
};

// q != 0 ? 1 / q : 0 for each lane, without dividing by zero.
template <size_t N>
inline void ReciprocalLanes(const Lanes<float, N>& q, Lanes<float, N>& out) {
    ForLanes<N>([&](size_t i) { out[i] = q[i] != 0.0f ? q[i] : 1.0f; });
    ForLanes<N>([&](size_t i) { out[i] = 1.0f / out[i]; });
    ForLanes<N>([&](size_t i) { out[i] = q[i] != 0.0f ? out[i] : 0.0f; });
}

// std::clamp(v, 0, 1) for each lane; NaN stays NaN, as there.
template <size_t N>
inline void ClampUnitLanes(Lanes<float, N>& v) {
    ForLanes<N>([&](size_t i) {
        float t = v[i] < 0.0f ? 0.0f : v[i];
        v[i] = 1.0f < t ? 1.0f : t;
    });
}

// UnitToByte of each lane (NaN lands on 0).
template <size_t N>
inline void UnitToByteLanes(const Lanes<float, N>& v, Lanes<uint32_t, N>& out) {
    Lanes<float, N> t;
    ForLanes<N>([&](size_t i) {
        float c = v[i] > 0.0f ? v[i] : 0.0f;
        t[i] = c < 1.0f ? c : 1.0f;
    });
    ForLanes<N>([&](size_t i) { out[i] = uint32_t(int32_t(t[i] * 255.0f + 0.5f)); });
}

// ArgbFromColor of each lane.
template <size_t N>
inline void ArgbFromColorLanes(const ColorLanes<N>& c, Lanes<uint32_t, N>& out) {
    Lanes<uint32_t, N> r, g, b, a;
    UnitToByteLanes<N>(c.r, r);
    UnitToByteLanes<N>(c.g, g);
    UnitToByteLanes<N>(c.b, b);
    UnitToByteLanes<N>(c.a, a);
    ForLanes<N>([&](size_t i) { out[i] = (a[i] << 24) | (r[i] << 16) | (g[i] << 8) | b[i]; });
}

// ColorFromArgb of each lane.
template <size_t N>
inline void ColorFromArgbLanes(const Lanes<uint32_t, N>& argb, ColorLanes<N>& c) {
    constexpr float k = 1.0f / 255.0f;
    ForLanes<N>([&](size_t i) { c.r[i] = float(int32_t((argb[i] >> 16) & 0xFF)) * k; });
    ForLanes<N>([&](size_t i) { c.g[i] = float(int32_t((argb[i] >> 8) & 0xFF)) * k; });
    ForLanes<N>([&](size_t i) { c.b[i] = float(int32_t(argb[i] & 0xFF)) * k; });
    ForLanes<N>([&](size_t i) { c.a[i] = float(int32_t(argb[i] >> 24)) * k; });
}

}  // namespace umbra::d3d9
