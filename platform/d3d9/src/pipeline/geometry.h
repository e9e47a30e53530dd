// The geometry stages of a draw, carried out at once when it is recorded:
// vertex fetch, vertex processing (fixed function or a vertex program),
// primitive assembly, clipping, viewport mapping, culling and triangle set-up.
#pragma once

#include "frame.h"

namespace umbra::d3d9 {

// The viewport's mapping of clip space onto the screen.
struct ScreenMapping {
    float x, y, w, h, minZ, maxZ;

    explicit ScreenMapping(const D3DVIEWPORT9& v)
        : x(float(v.X)), y(float(v.Y)), w(float(v.Width)), h(float(v.Height)), minZ(v.MinZ), maxZ(v.MaxZ) {}

    // x and y in pixels and z in [minZ, maxZ] of a clip-space position whose 1/w is `iw`.
    void Map(const float clip[4], float iw, float screen[3]) const {
        screen[0] = x + (1.0f + clip[0] * iw) * w * 0.5f;
        screen[1] = y + (1.0f - clip[1] * iw) * h * 0.5f;
        screen[2] = minZ + clip[2] * iw * (maxZ - minZ);
    }
};

HRESULT RecordDraw(const PipelineState& state, const DrawInput& input, const SurfaceStorage* color,
                   const SurfaceStorage* depth, Frame& frame);

}  // namespace umbra::d3d9
