// The tile work (tile_work.h) at the width of the including file: included by
// spans_width.cpp after its instruction-set pragma, in the namespace of its
// width. The byte steps of counting work on a whole tile row as one vector,
// which the compiler splits into as many registers as the width needs.
#pragma once

#include "pixel_block.h"
#include "tile_work.h"

#include <array>
#include <cstring>

#include <immintrin.h>

#ifndef UMBRA_LANES_ISA
#define UMBRA_LANES_ISA baseline
#endif

namespace umbra::d3d9 {
inline namespace UMBRA_LANES_ISA {

template <size_t N>
void FillLanes(uint32_t* p, size_t count, uint32_t value) {
    const Mask<N> v = Splat<uint32_t, N>(value);
    size_t i = 0;
    for (; i + N <= count; i += N) Store<N>(v, p + i);
    for (; i < count; ++i) p[i] = value;
}

template <size_t N>
void BandRangesLanes(const uint32_t* depth, int rows, uint32_t lo[kDepthBlocks], uint32_t hi[kDepthBlocks]) {
    using B = Lanes<uint32_t, kDepthBlock>;  // a block's row
    for (int b = 0; b < kDepthBlocks; ++b) {
        B least = ~B{}, largest = B{};
        for (int y = 0; y < rows; ++y) {
            B v;
            std::memcpy(&v, depth + y * kSpanRowPixels + b * kDepthBlock, sizeof v);
            least = v < least ? v : least;
            largest = v > largest ? v : largest;
        }
        // The halves together until one lane is left.
        B t = __builtin_shufflevector(least, least, 4, 5, 6, 7, 0, 1, 2, 3);
        least = t < least ? t : least;
        t = __builtin_shufflevector(least, least, 2, 3, 0, 1, 6, 7, 4, 5);
        least = t < least ? t : least;
        t = __builtin_shufflevector(least, least, 1, 0, 3, 2, 5, 4, 7, 6);
        least = t < least ? t : least;
        t = __builtin_shufflevector(largest, largest, 4, 5, 6, 7, 0, 1, 2, 3);
        largest = t > largest ? t : largest;
        t = __builtin_shufflevector(largest, largest, 2, 3, 0, 1, 6, 7, 4, 5);
        largest = t > largest ? t : largest;
        t = __builtin_shufflevector(largest, largest, 1, 0, 3, 2, 5, 4, 7, 6);
        largest = t > largest ? t : largest;
        lo[b] = least[0];
        hi[b] = largest[0];
    }
}

// 0 for the first kSpanRowPixels bytes, then all ones: the bytes from
// kRamp + kSpanRowPixels - c are all ones exactly at the columns >= c.
// (Comparing a vector of the columns instead, GCC folds the constant and
// compares byte by byte in the general registers.)
inline constexpr auto kRamp = [] {
    std::array<uint8_t, 2 * kSpanRowPixels> r{};
    for (int i = kSpanRowPixels; i < 2 * kSpanRowPixels; ++i) r[size_t(i)] = 0xFF;
    return r;
}();

template <size_t N>
void CountLanes(const CountedRows& rows) {
    using B = Lanes<uint8_t, kSpanRowPixels>;  // a tile row
    B step;
    std::memcpy(&step, rows.step, sizeof step);
    const B keep = B{} + uint8_t(~rows.writeMask);
    auto from = [](int c) {
        B v;
        std::memcpy(&v, kRamp.data() + kSpanRowPixels - c, sizeof v);
        return v;
    };
    for (int y = 0; y < rows.count; ++y) {
        if (rows.from[y] >= rows.to[y]) continue;
        uint8_t* p = rows.stencil + size_t(y) * kSpanRowPixels;
        B s;
        std::memcpy(&s, p, sizeof s);
        const B covered = from(rows.from[y]) & ~from(rows.to[y]);
        const B stepped = s + (step & covered);
        s = (s & keep) | (stepped & ~keep);
        std::memcpy(p, &s, sizeof s);
    }
}

template <size_t N>
void StreamLanes(const uint8_t* from, size_t bytes, int rows, uint8_t* to, size_t pitch) {
    for (int y = 0; y < rows; ++y, from += kSpanRowPixels * 4, to += pitch) {
        size_t done = 0;
#if defined(UMBRA_LANES_AVX512)
        if ((reinterpret_cast<uintptr_t>(to) & 63) == 0)
            for (; done + 64 <= bytes; done += 64)
                _mm512_stream_si512(reinterpret_cast<__m512i*>(to + done),
                                    _mm512_load_si512(reinterpret_cast<const __m512i*>(from + done)));
#endif
#if defined(UMBRA_LANES_AVX2)
        if ((reinterpret_cast<uintptr_t>(to) & 31) == 0)
            for (; done + 32 <= bytes; done += 32)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(to + done),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(from + done)));
#endif
        if ((reinterpret_cast<uintptr_t>(to + done) & 15) == 0)
            for (; done + 16 <= bytes; done += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(to + done),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(from + done)));
        std::memcpy(to + done, from + done, bytes - done);
    }
}

template <size_t N>
inline constexpr TileWork kTileWork{&FillLanes<N>, &BandRangesLanes<N>, &CountLanes<N>, &StreamLanes<N>};

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
