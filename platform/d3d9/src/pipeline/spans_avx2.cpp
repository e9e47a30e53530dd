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

#pragma GCC push_options
#pragma GCC target("avx2")
#define UMBRA_LANES_ISA avx2
#define UMBRA_LANES_AVX2 1
#include "pixel_block.h"
#include "sampler_lanes.h"
#include "span_template.h"
#pragma GCC pop_options

namespace umbra::d3d9 {

const SpanFunction* Avx2SpanTable() { return avx2::kSpanTable<8>.data(); }

}  // namespace umbra::d3d9
