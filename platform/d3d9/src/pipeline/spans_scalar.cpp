// The span functions at one width: one pixel per step, the baseline instruction set: the reference that every width matches.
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

#define UMBRA_SPAN_NAMESPACE scalar
#include "span_template.h"

namespace umbra::d3d9 {

const SpanFunction* ScalarSpanTable() { return scalar::kSpanTable<1>.data(); }

}  // namespace umbra::d3d9
