// Rendering of one screen tile: its clears and triangles, in recording order,
// straight into the target surfaces (tiles never share a pixel).
#pragma once

#include "frame.h"

#include <span>

namespace umbra::d3d9 {

// Where each tile copies its finished colour (32-bit pixels) for a Present.
struct ColorCopy {
    uint32_t* pixels;
    size_t pitchBytes;
    bool only;  // the target is not stored: its content is undefined after the Present
};

struct RenderTargets {
    SurfaceStorage* color = nullptr;
    SurfaceStorage* depth = nullptr;
    bool discardDepth = false;  // the depth surface is not stored into
    const ColorCopy* copy = nullptr;
};

// Renders tile `tile` of the frame: `commands`, the tile's commands in recording order.
void RenderTile(const Frame& frame, unsigned tile, std::span<const BinEntry> commands, const RenderTargets& targets);

}  // namespace umbra::d3d9
