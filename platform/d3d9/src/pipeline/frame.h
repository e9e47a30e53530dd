// The commands recorded since the last flush (clears and draws, in order) and
// what the flush makes of them. The flush first runs the draws' geometry in
// chunks of primitives on all threads; each thread bins the triangles it sets
// up into its own per-tile lists, tagged with the chunk's place in the
// recording order. A tile then merges the threads' lists by that tag, so it
// renders exactly as the commands came, whichever thread set them up.
#pragma once

#include "pipeline.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace umbra::d3d9 {

constexpr int kTileShift = 6;
constexpr int kTileSize = 1 << kTileShift;
constexpr int kSubPixelBits = 8;
constexpr int kSubPixelScale = 1 << kSubPixelBits;

struct DrawContext;
class RecordedDraw;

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
    const Plane* planes;  // draw->varyingCount attribute planes
    int64_t edgeA[3], edgeB[3], edgeC[3];
    int x0, y0, x1, y1;  // pixel bounds, end exclusive, inside the viewport
    Plane z;             // depth in [0, 1] before the buffer's quantisation
    Plane invW;          // 1/w; attributes are interpolated as attribute/w
    bool backFace;       // counter-clockwise on the screen
};

// One command of a tile: a triangle, or (triangle null) the clear `clear`.
// `order` is the place in the recording order of the work that binned it.
struct BinEntry {
    uint32_t order;
    uint32_t clear;
    const Triangle* triangle;
};

// Storage handed out in blocks that never move, reused from flush to flush,
// so that what points into it stays valid while more is added.
template <class T, size_t kBlock>
class BlockStore {
public:
    // `n` (at most kBlock) consecutive elements.
    T* Take(size_t n) {
        if (used_ + n > kBlock) {  // the block in use is full, or there is none yet
            if (++current_ == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kBlock));
            used_ = 0;
        }
        T* p = blocks_[current_].get() + used_;
        used_ += n;
        return p;
    }
    void Reset() {
        current_ = size_t(-1);
        used_ = kBlock;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t current_ = size_t(-1), used_ = kBlock;
};

// The tiles of a target.
struct TileGrid {
    int width = 0, height = 0;
    int tilesX = 0, tilesY = 0;
    unsigned Count() const { return unsigned(tilesX) * unsigned(tilesY); }
};

// What one thread's geometry work makes during a flush.
class Bins {
public:
    // Forgets the triangles of the last flush (their tiles' lists are
    // emptied as the tiles take them) and sizes the lists for `tileCount` tiles.
    void Reset(unsigned tileCount);

    // Storage for the planes of a triangle about to be added.
    Plane* Planes(int count) { return planes_.Take(size_t(count)); }
    // Bins a triangle into the tiles it may cover.
    void AddTriangle(const TileGrid& grid, const Triangle& triangle, uint32_t order);
    // Bins a clear into the tiles it covers.
    void AddClear(const TileGrid& grid, const ClearCommand& clear, uint32_t index, uint32_t order);

    // Per tile, this thread's commands in recording order.
    std::vector<std::vector<BinEntry>> tiles;

private:
    BlockStore<Triangle, 1024> triangles_;
    BlockStore<Plane, 4096> planes_;
};

class Frame {
public:
    explicit Frame(unsigned threads);
    ~Frame();

    void Reset(int width, int height);
    bool Empty() const { return commands.empty(); }

    void AddClear(const ClearCommand& clear);
    void AddDraw(std::unique_ptr<RecordedDraw> draw);

    // A tile's commands from all threads' bins, in recording order, into
    // `out`; the bins' lists of the tile are left empty for the next flush.
    void TakeTile(unsigned tile, std::vector<BinEntry>& out);

    TileGrid grid;
    // The commands in recording order: a clear (high bit, index into
    // `clears`) or a draw (index into `draws`).
    std::vector<uint32_t> commands;
    std::vector<ClearCommand> clears;
    std::vector<std::unique_ptr<RecordedDraw>> draws;
    std::vector<Bins> bins;  // one per thread

    static constexpr uint32_t kClearBit = 0x80000000u;
};

}  // namespace umbra::d3d9
