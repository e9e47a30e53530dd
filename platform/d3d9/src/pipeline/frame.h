// The commands recorded since the last flush: clears and set-up triangles,
// binned into screen tiles. Each tile keeps the indices of the commands that
// touch it in recording order, so a tile renders exactly as the draws came.
#pragma once

#include "pipeline.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace umbra::d3d9 {

constexpr int kTileShift = 6;
constexpr int kTileSize = 1 << kTileShift;
constexpr int kSubPixelBits = 8;
constexpr int kSubPixelScale = 1 << kSubPixelBits;

struct DrawContext;

// value(x, y) = a·x + b·y + c at the pixel centre (x, y).
struct Plane {
    float a = 0, b = 0, c = 0;
};

struct ClearCommand {
    int x0, y0, x1, y1;  // pixel rectangle, end exclusive
    DWORD flags;
    uint32_t color;  // A8R8G8B8
    float depth;
    uint32_t stencil;
};

// A triangle ready to rasterise. A pixel (i, j) is covered when every edge
// value A·i + B·j + C is at least 0; C carries the fill-rule bias.
struct Triangle {
    const DrawContext* draw;
    int64_t edgeA[3], edgeB[3], edgeC[3];
    int x0, y0, x1, y1;    // pixel bounds, end exclusive, inside the viewport
    Plane z;               // depth in [0, 1] before the buffer's quantisation
    Plane invW;            // 1/w; attributes are interpolated as attribute/w
    uint32_t planeOffset;  // first of draw->varyingCount planes in Frame::planes
    bool backFace;         // counter-clockwise on the screen
};

class Frame {
public:
    void Reset(int width, int height);
    bool Empty() const { return clears.empty() && triangles.empty(); }

    void AddClear(const ClearCommand& clear);
    void AddTriangle(const Triangle& triangle);

    int width = 0, height = 0;
    int tilesX = 0, tilesY = 0;
    std::vector<ClearCommand> clears;
    std::vector<Triangle> triangles;
    std::vector<Plane> planes;
    std::deque<std::shared_ptr<const DrawContext>> draws;
    // Per tile: command indices; the high bit marks a clear.
    std::vector<std::vector<uint32_t>> tiles;

    static constexpr uint32_t kClearBit = 0x80000000u;
};

}  // namespace umbra::d3d9
