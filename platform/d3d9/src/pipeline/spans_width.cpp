// The span functions and the tile work at one vector width. CMake compiles
// this file once per width, with UMBRA_SPAN_LANES set to the pixels a step
// works on: 1 (the baseline instruction set, one pixel at a time: the
// reference every width matches), 4 (SSE2, the x86-64 baseline), 8 (AVX2) or
// 16 (AVX-512). The headers of other code come before the instruction-set
// pragma (width_begin.h); the lanes, the block sampler, the span template and
// the tile work after it, in a namespace of the width's own, so that nothing
// compiled for one width stands in for another's.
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

#include "width_begin.h"

#include "pixel_block.h"
#include "sampler_lanes.h"
#include "span_template.h"
#include "tile_lanes.h"

#include "width_end.h"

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
