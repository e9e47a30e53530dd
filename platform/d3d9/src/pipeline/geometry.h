// The geometry stages of a draw: vertex fetch, vertex processing (fixed
// function or a vertex program), primitive assembly, clipping, viewport
// mapping, culling and triangle set-up. A draw is recorded with what these
// stages need of its state and data, and run at the flush, in chunks of its
// primitives that any thread may take.
#pragma once

#include "frame.h"

#include <memory>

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

struct RecordedDrawData;

// A draw as recorded: its pixel state, its vertex processing with the
// draw's constants, its vertex and index data (held by reference count where
// the caller hands an owner, else copied), and the set-up's settings.
class RecordedDraw {
public:
    explicit RecordedDraw(std::unique_ptr<RecordedDrawData> data);
    ~RecordedDraw();

    UINT PrimitiveCount() const;

    // The geometry of primitives [first, first + count): their vertices
    // processed, the primitives assembled, clipped, set up and binned into
    // `bins` under `order`. Any thread may run any chunk; the triangles of a
    // chunk come out in the order of its primitives.
    void Run(UINT first, UINT count, uint32_t order, const TileGrid& grid, Bins& bins) const;

private:
    std::unique_ptr<RecordedDrawData> data_;
};

// Checks a draw and records it for targets of `grid`'s size: null with
// S_OK when it draws nothing, null with an error for a draw that is invalid.
std::unique_ptr<RecordedDraw> RecordDraw(const PipelineState& state, const DrawInput& input,
                                         const SurfaceStorage* color, const SurfaceStorage* depth, const TileGrid& grid,
                                         HRESULT* result);

}  // namespace umbra::d3d9
