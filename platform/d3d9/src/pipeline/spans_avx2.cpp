// The span functions at one width: eight pixels per step in AVX2.
// Every header comes before the instruction-set pragma, so that only the
// template's own functions are compiled for it.
#include "draw_context.h"
#include "pixel_block.h"
#include "pixel_stages.h"
#include "sampler_lanes.h"
#include "spans.h"

#include <algorithm>
#include <array>
#include <utility>

#pragma GCC push_options
#pragma GCC target("avx2")
#define UMBRA_SPAN_NAMESPACE avx2
#include "span_template.h"
#pragma GCC pop_options

namespace umbra::d3d9 {

const SpanFunction* Avx2SpanTable() { return avx2::kSpanTable<8>.data(); }

}  // namespace umbra::d3d9
