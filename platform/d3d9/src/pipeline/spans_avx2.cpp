// The span functions at one width: eight pixels per step in AVX2.
// The headers of other code come before the instruction-set pragma; the
// lanes, the block sampler and the span template after it, in a namespace of
// their own.
#include "draw_context.h"
#include "pixel_stages.h"
#include "sampler.h"
#include "spans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

// Clang takes the instruction set as an attribute on every function that follows.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define UMBRA_LANES_ISA avx2
#define UMBRA_LANES_AVX2 1
#include "pixel_block.h"
#include "sampler_lanes.h"
#include "span_template.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace umbra::d3d9 {

const SpanFunction* Avx2SpanTable() { return avx2::kSpanTable<8>.data(); }

}  // namespace umbra::d3d9
