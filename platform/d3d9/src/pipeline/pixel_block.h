// Blocks of pixels for the span loops. A span is worked through kLanes pixels
// at a time, each step of the work being one loop over all lanes with a fixed
// trip count and no branch in it, so that the compiler can turn the step into
// vector instructions. Masks (all ones or zero per lane) take the place of
// the per-pixel branches; lanes past the span's end are computed but never
// stored. Every lane computes exactly the expression a pixel-at-a-time loop
// would, so the results are the same bits.
#pragma once

#include "pixel_stages.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace umbra::d3d9 {

// Two vectors of 32-bit values on the baseline instruction set, one with 256-bit vectors.
constexpr int kLanes = 8;

template <class T>
using Lanes = std::array<T, kLanes>;

// Runs f(i) for every lane i, as a loop the vectoriser sees whole: GCC
// unrolls short loops before it vectorises, and once unrolled, a select
// becomes a branch and the step runs lane by lane. A loop holds either
// arithmetic or selects: with both together, the arithmetic moves into
// branches and the loop stays scalar.
template <class F>
inline void ForLanes(F f) {
#pragma GCC unroll 1
    for (int i = 0; i < kLanes; ++i) f(i);
}

// A mask of the first `n` lanes.
inline void FirstLanes(int n, Lanes<uint32_t>& mask) {
    ForLanes([&](int i) { mask[i] = i < n ? ~0u : 0u; });
}

// Whether any lane of a mask is set.
inline bool AnyLane(const Lanes<uint32_t>& mask) {
    uint32_t any = 0;
    ForLanes([&](int i) { any |= mask[i]; });
    return any != 0;
}

// The first `n` pixels at `p` widened to 32 bits; the other lanes hold 0.
template <class Pixel>
inline void LoadLanes(const Pixel* p, int n, Lanes<uint32_t>& out) {
    if (n == kLanes) {
        ForLanes([&](int i) { out[i] = p[i]; });
        return;
    }
    out.fill(0);
    for (int i = 0; i < n; ++i) out[i] = p[i];
}

// The first `n` lanes back to the pixels at `p`.
template <class Pixel>
inline void StoreLanes(const Lanes<uint32_t>& in, int n, Pixel* p) {
    if (n == kLanes) {
        ForLanes([&](int i) { p[i] = Pixel(in[i]); });
        return;
    }
    for (int i = 0; i < n; ++i) p[i] = Pixel(in[i]);
}

// mask ? a : b for each lane, as bit operations.
inline void SelectLanes(const Lanes<uint32_t>& mask, const Lanes<uint32_t>& a, const Lanes<uint32_t>& b,
                        Lanes<uint32_t>& out) {
    ForLanes([&](int i) { out[i] = (a[i] & mask[i]) | (b[i] & ~mask[i]); });
}

// QuantizeDepth(double(plane(float(x + i)))) for each lane i: the same values,
// with the range checks as selects. Buffers of up to 31 depth bits convert
// through int32, which has a vector instruction; `kWide` (32 bits) needs int64.
template <bool kWide, class PlaneAt>
inline void QuantizeDepthLanes(PlaneAt plane, int x, uint32_t depthMax, Lanes<uint32_t>& out) {
    const double scale = double(depthMax);
    Lanes<double> z;
    ForLanes([&](int i) { z[i] = double(plane(float(x + i))); });
    ForLanes([&](int i) {
        double t = z[i] > 0.0 ? z[i] : 0.0;  // NaN too
        z[i] = t < 1.0 ? t : 1.0;            // 1 · depthMax + 0.5 truncates to depthMax
    });
    ForLanes([&](int i) {
        double v = z[i] * scale + 0.5;
        out[i] = kWide ? uint32_t(int64_t(v)) : uint32_t(int32_t(v));
    });
}

// The same for a buffer of any width.
template <class PlaneAt>
inline void QuantizeDepthLanes(PlaneAt plane, int x, uint32_t depthMax, Lanes<uint32_t>& out) {
    if (depthMax > 0x7FFFFFFFu)
        QuantizeDepthLanes<true>(plane, x, depthMax, out);
    else
        QuantizeDepthLanes<false>(plane, x, depthMax, out);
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
template <class Test>
inline void CompareLanes(Test test, const Lanes<uint32_t>& value, const Lanes<uint32_t>& reference,
                         Lanes<uint32_t>& mask) {
    ForLanes([&](int i) { mask[i] = test(value[i], reference[i]) ? ~0u : 0u; });
}

// The same with the function chosen at run time.
inline void CompareLanes(DWORD func, const Lanes<uint32_t>& value, const Lanes<uint32_t>& reference,
                         Lanes<uint32_t>& mask) {
    WithCompare(func, [&](auto test) { CompareLanes(test, value, reference, mask); });
}

// StencilOp(op, s[i], ref, max) for each lane, with the operation fixed for
// the loop so that its dispatch folds away.
inline void StencilOpLanes(DWORD op, const Lanes<uint32_t>& s, uint32_t ref, uint32_t max, Lanes<uint32_t>& out) {
    auto each = [&](auto kOp) { ForLanes([&](int i) { out[i] = StencilOp(kOp(), s[i], ref, max); }); };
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
struct ColorLanes {
    Lanes<float> r, g, b, a;

    Color4 At(int i) const { return {r[i], g[i], b[i], a[i]}; }
    void Set(int i, const Color4& c) { r[i] = c.r, g[i] = c.g, b[i] = c.b, a[i] = c.a; }
};

// q != 0 ? 1 / q : 0 for each lane, without dividing by zero.
inline void ReciprocalLanes(const Lanes<float>& q, Lanes<float>& out) {
    ForLanes([&](int i) { out[i] = q[i] != 0.0f ? q[i] : 1.0f; });
    ForLanes([&](int i) { out[i] = 1.0f / out[i]; });
    ForLanes([&](int i) { out[i] = q[i] != 0.0f ? out[i] : 0.0f; });
}

// std::clamp(v, 0, 1) for each lane; NaN stays NaN, as there.
inline void ClampUnitLanes(Lanes<float>& v) {
    ForLanes([&](int i) {
        float t = v[i] < 0.0f ? 0.0f : v[i];
        v[i] = 1.0f < t ? 1.0f : t;
    });
}

// UnitToByte of each lane (NaN lands on 0).
inline void UnitToByteLanes(const Lanes<float>& v, Lanes<uint32_t>& out) {
    Lanes<float> t;
    ForLanes([&](int i) {
        float c = v[i] > 0.0f ? v[i] : 0.0f;
        t[i] = c < 1.0f ? c : 1.0f;
    });
    ForLanes([&](int i) { out[i] = uint32_t(int32_t(t[i] * 255.0f + 0.5f)); });
}

// ArgbFromColor of each lane.
inline void ArgbFromColorLanes(const ColorLanes& c, Lanes<uint32_t>& out) {
    Lanes<uint32_t> r, g, b, a;
    UnitToByteLanes(c.r, r);
    UnitToByteLanes(c.g, g);
    UnitToByteLanes(c.b, b);
    UnitToByteLanes(c.a, a);
    ForLanes([&](int i) { out[i] = (a[i] << 24) | (r[i] << 16) | (g[i] << 8) | b[i]; });
}

// ColorFromArgb of each lane.
inline void ColorFromArgbLanes(const Lanes<uint32_t>& argb, ColorLanes& c) {
    constexpr float k = 1.0f / 255.0f;
    ForLanes([&](int i) { c.r[i] = float(int32_t((argb[i] >> 16) & 0xFF)) * k; });
    ForLanes([&](int i) { c.g[i] = float(int32_t((argb[i] >> 8) & 0xFF)) * k; });
    ForLanes([&](int i) { c.b[i] = float(int32_t(argb[i] & 0xFF)) * k; });
    ForLanes([&](int i) { c.a[i] = float(int32_t(argb[i] >> 24)) * k; });
}

}  // namespace umbra::d3d9
