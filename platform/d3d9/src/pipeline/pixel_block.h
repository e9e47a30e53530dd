// Blocks of pixels for the span loops. A span is worked through kLanes pixels
// at a time, each step of the work being one loop over all lanes with a fixed
// trip count and no branch in it, so that the compiler can turn the step into
// vector instructions. Masks (all ones or zero per lane) take the place of
// the per-pixel branches; lanes past the span's end are computed but never
// stored. Every lane computes exactly the expression a pixel-at-a-time loop
// would, so the results are the same bits.
#pragma once

#include "pixel_stages.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace umbra::d3d9 {

constexpr int kLanes = 8;

template <class T>
using Lanes = std::array<T, kLanes>;

// The first `n` pixels at `p` widened to 32 bits; the other lanes hold 0.
template <class Pixel>
inline void LoadLanes(const Pixel* p, int n, Lanes<uint32_t>& out) {
    if (n == kLanes) {
        for (int i = 0; i < kLanes; ++i) out[i] = p[i];
        return;
    }
    out.fill(0);
    for (int i = 0; i < n; ++i) out[i] = p[i];
}

// The first `n` lanes back to the pixels at `p`.
template <class Pixel>
inline void StoreLanes(const Lanes<uint32_t>& in, int n, Pixel* p) {
    if (n == kLanes) {
        for (int i = 0; i < kLanes; ++i) p[i] = Pixel(in[i]);
        return;
    }
    for (int i = 0; i < n; ++i) p[i] = Pixel(in[i]);
}

// QuantizeDepth(double(plane(float(x + i)))) for each lane i: the same values,
// with the range checks as selects. Each select has a loop of its own: where
// one loop holds both a select and arithmetic, the compiler moves the
// arithmetic into branches and the loop no longer vectorises. Buffers of up
// to 31 depth bits convert through int32, which has a vector instruction;
// `kWide` (32 bits) needs int64.
template <bool kWide, class PlaneAt>
inline void QuantizeDepthLanes(PlaneAt plane, int x, uint32_t depthMax, Lanes<uint32_t>& out) {
    const double scale = double(depthMax);
    Lanes<double> z;
    for (int i = 0; i < kLanes; ++i) z[i] = double(plane(float(x + i)));
    for (int i = 0; i < kLanes; ++i) z[i] = z[i] > 0.0 ? z[i] : 0.0;  // NaN too
    for (int i = 0; i < kLanes; ++i) z[i] = z[i] < 1.0 ? z[i] : 1.0;  // 1 · depthMax + 0.5 truncates to depthMax
    for (int i = 0; i < kLanes; ++i) {
        double v = z[i] * scale + 0.5;
        out[i] = kWide ? uint32_t(int64_t(v)) : uint32_t(int32_t(v));
    }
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
    for (int i = 0; i < kLanes; ++i) mask[i] = test(value[i], reference[i]) ? ~0u : 0u;
}

}  // namespace umbra::d3d9
