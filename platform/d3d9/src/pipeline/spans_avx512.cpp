// The span functions at one width: sixteen pixels per step in AVX-512.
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
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,prefer-vector-width=512")
#define UMBRA_SPAN_NAMESPACE avx512
#include "span_template.h"
#pragma GCC pop_options

namespace umbra::d3d9 {

const SpanFunction* Avx512SpanTable() { return avx512::kSpanTable<16>.data(); }

}  // namespace umbra::d3d9
