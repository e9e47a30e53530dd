// The geometry stages of a draw, carried out at once when it is recorded:
// vertex fetch, vertex processing (fixed function or a vertex program),
// primitive assembly, clipping, viewport mapping, culling and triangle set-up.
#pragma once

#include "frame.h"

namespace umbra::d3d9 {

HRESULT RecordDraw(const PipelineState& state, const DrawInput& input, const SurfaceStorage* color,
                   const SurfaceStorage* depth, Frame& frame);

}  // namespace umbra::d3d9
