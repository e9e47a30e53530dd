// Geometry stages of a draw.
#include "geometry.h"

namespace umbra::d3d9 {

HRESULT RecordDraw(const PipelineState&, const DrawInput&, const SurfaceStorage*, const SurfaceStorage*, Frame&) {
    return S_OK;
}

}  // namespace umbra::d3d9
