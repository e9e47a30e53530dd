// The span functions at one width: four pixels per step in SSE2, the x86-64 baseline.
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

#define UMBRA_SPAN_NAMESPACE sse2
#include "span_template.h"

namespace umbra::d3d9 {

const SpanFunction* Sse2SpanTable() { return sse2::kSpanTable<4>.data(); }

}  // namespace umbra::d3d9
