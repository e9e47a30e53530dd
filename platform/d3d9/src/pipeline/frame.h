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
#include <mutex>
#include <new>
#include <type_traits>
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

// Memory for what a flush makes, in blocks of one size that the threads
// take as they need them and that all come back when the flush ends. The
// blocks stay for the next flush: as many as a flush has needed at once,
// whichever threads used them.
class BlockPool {
public:
    static constexpr size_t kBytes = 4096;
    struct alignas(64) Block {
        unsigned char bytes[kBytes];
    };

    BlockPool();
    ~BlockPool();
    Block* Take();  // any thread
    // Every block back, for the next flush; with `release`, back to the
    // system, for a flush of another size that needs other amounts.
    void TakeBackAll(bool release);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<Block*> free_;
};

// Elements handed out from blocks of the pool, that never move while more
// are added.
template <class T>
class BlockStore {
public:
    static constexpr size_t kPerBlock = BlockPool::kBytes / sizeof(T);
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 64);

    // `n` (at most kPerBlock) consecutive elements; null for none.
    T* Take(size_t n, BlockPool& pool) {
        if (n == 0) return nullptr;
        if (used_ + n > kPerBlock) {  // the block in use is full, or there is none
            block_ = pool.Take();
            used_ = 0;
        }
        T* p = reinterpret_cast<T*>(block_->bytes) + used_;
        for (size_t i = 0; i < n; ++i) new (p + i) T;
        used_ += n;
        return p;
    }
    // Forgets the block in use (the pool takes it back).
    void Reset() { used_ = kPerBlock; }

private:
    BlockPool::Block* block_ = nullptr;
    size_t used_ = kPerBlock;
};

// The tiles of a target.
struct TileGrid {
    int width = 0, height = 0;
    int tilesX = 0, tilesY = 0;
    unsigned Count() const { return unsigned(tilesX) * unsigned(tilesY); }
};

// What one thread's geometry work makes during a flush: its triangles, and
// per tile a list of its commands in recording order, all in the pool's
// blocks, so that the memory follows what the flush binned. A cache line of
// its own: its thread writes it with every triangle.
class alignas(64) Bins {
public:
    // One link of a tile's list.
    struct Link {
        BinEntry entry;
        const Link* next;
    };

    explicit Bins(BlockPool& pool) : pool_(&pool) {}

    // Forgets what the last flush made (the tiles' lists are emptied as the
    // tiles take them) and sizes the lists for `tileCount` tiles.
    void Reset(unsigned tileCount);

    // Storage for the planes of a triangle about to be added.
    Plane* Planes(int count) { return planes_.Take(size_t(count), *pool_); }
    // Bins a triangle into the tiles it may cover.
    void AddTriangle(const TileGrid& grid, const Triangle& triangle, uint32_t order);
    // Bins a clear into the tiles it covers.
    void AddClear(const TileGrid& grid, const ClearCommand& clear, uint32_t index, uint32_t order);

    // The tile's first command, or null; and empties the tile's list once it has been taken.
    const Link* Head(unsigned tile) const { return heads_[tile]; }
    void Forget(unsigned tile) { heads_[tile] = tails_[tile] = nullptr; }

private:
    void Add(unsigned tile, const BinEntry& entry);

    BlockPool* pool_;
    std::vector<Link*> heads_, tails_;  // per tile: first and last link, or null
    BlockStore<Link> links_;
    BlockStore<Triangle> triangles_;
    BlockStore<Plane> planes_;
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
    BlockPool pool;
    std::vector<Bins> bins;  // one per thread

    static constexpr uint32_t kClearBit = 0x80000000u;
};

}  // namespace umbra::d3d9
