// The span functions at one width: one pixel per step, the baseline instruction set: the reference that every width matches.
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

#define UMBRA_LANES_ISA scalar
#include "pixel_block.h"
#include "sampler_lanes.h"
#include "span_template.h"

namespace umbra::d3d9 {

const SpanFunction* ScalarSpanTable() { return scalar::kSpanTable<1>.data(); }

}  // namespace umbra::d3d9
