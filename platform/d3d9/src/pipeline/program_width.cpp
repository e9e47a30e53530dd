// The pixel program interpreter at one vector width (see spans_width.cpp for
// how the widths are compiled): two rows of UMBRA_SPAN_LANES lanes a block,
// two at the scalar width, whose quads need two columns. A file of its own,
// so that the span functions keep their helpers inlined.
#include "draw_context.h"
#include "pixel_program.h"
#include "sampler.h"
#include "spans.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "width_begin.h"

#include "pixel_block.h"
#include "pixel_program_run.h"

#include "width_end.h"

namespace umbra::d3d9 {
inline namespace UMBRA_LANES_ISA {

template void RunPixelProgram <
    UMBRA_SPAN_LANES<2 ? 2 : UMBRA_SPAN_LANES>(const PixelProgram&, const PixelConstants&, const SamplerSetup*,
                                               ProgramLanes < UMBRA_SPAN_LANES < 2 ? 2 : UMBRA_SPAN_LANES > &);

}  // namespace UMBRA_LANES_ISA
}  // namespace umbra::d3d9
