// The span functions and the tile work at one vector width. CMake compiles
// this file once per width, with UMBRA_SPAN_LANES set to the pixels a step
// works on: 1 (the
// baseline instruction set, one pixel at a time: the reference every width
// matches), 4 (SSE2, the x86-64 baseline), 8 (AVX2) or 16 (AVX-512).
// The headers of other code come before the instruction-set pragma; the
// lanes, the block sampler and the span template after it, in a namespace of
// the width's own, so that nothing compiled for one width stands in for
// another's.
#include "draw_context.h"
#include "pixel_stages.h"
#include "sampler.h"
#include "spans.h"
#include "tile_work.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

#if !defined(UMBRA_SPAN_LANES)
#error "compiled once per width with UMBRA_SPAN_LANES (platform/d3d9/CMakeLists.txt)"
#elif UMBRA_SPAN_LANES == 16
#define UMBRA_LANES_ISA avx512
#define UMBRA_LANES_AVX512 1
#define UMBRA_SPAN_WIDTH VectorWidth::kAvx512
#elif UMBRA_SPAN_LANES == 8
#define UMBRA_LANES_ISA avx2
#define UMBRA_LANES_AVX2 1
#define UMBRA_SPAN_WIDTH VectorWidth::kAvx2
#elif UMBRA_SPAN_LANES == 4
#define UMBRA_LANES_ISA sse2
#define UMBRA_SPAN_WIDTH VectorWidth::kSse2
#elif UMBRA_SPAN_LANES == 1
#define UMBRA_LANES_ISA scalar
#define UMBRA_SPAN_WIDTH VectorWidth::kScalar
#else
#error "UMBRA_SPAN_LANES is 1, 4, 8 or 16"
#endif

// The instruction sets beyond the baseline: clang takes them as an attribute
// on every function that follows, GCC as a target pragma.
#if defined(UMBRA_LANES_AVX512) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#elif defined(UMBRA_LANES_AVX512)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,prefer-vector-width=512")
#elif defined(UMBRA_LANES_AVX2) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(UMBRA_LANES_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "pixel_block.h"
#include "sampler_lanes.h"
#include "span_template.h"
#include "tile_lanes.h"

#if (defined(UMBRA_LANES_AVX512) || defined(UMBRA_LANES_AVX2)) && defined(__clang__)
#pragma clang attribute pop
#elif defined(UMBRA_LANES_AVX512) || defined(UMBRA_LANES_AVX2)
#pragma GCC pop_options
#endif

namespace umbra::d3d9 {

template <>
const SpanFunction* SpanTable<UMBRA_SPAN_WIDTH>() {
    return UMBRA_LANES_ISA::kSpanTable<UMBRA_SPAN_LANES>.data();
}

template <>
const TileWork& TileWorkOf<UMBRA_SPAN_WIDTH>() {
    return UMBRA_LANES_ISA::kTileWork<UMBRA_SPAN_LANES>;
}

}  // namespace umbra::d3d9
