// Recording of the commands of one flush, and the binning of what their
// geometry makes.
#include "frame.h"

#include "draw_context.h"
#include "geometry.h"
#include "worker_pool.h"

#include <algorithm>
#include <cstdlib>

namespace umbra::d3d9 {

BlockPool::BlockPool() = default;
BlockPool::~BlockPool() = default;

BlockPool::Block* BlockPool::Take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
        blocks_.push_back(std::make_unique<Block>());
        return blocks_.back().get();
    }
    Block* b = free_.back();
    free_.pop_back();
    return b;
}

void BlockPool::TakeBackAll(bool release) {
    std::lock_guard lock(mutex_);
    free_.clear();
    if (release) blocks_.clear();
    for (const auto& b : blocks_) free_.push_back(b.get());
}

void Bins::Reset(unsigned tileCount) {
    links_.Reset();
    triangles_.Reset();
    planes_.Reset();
    if (heads_.size() != tileCount) {
        // Lists for another size of target: the old ones go with their memory.
        std::vector<Link*>(tileCount).swap(heads_);
        std::vector<Link*>(tileCount).swap(tails_);
    }
}

void Bins::Add(unsigned tile, const BinEntry& entry) {
    Link* link = links_.Take(1, *pool_);
    *link = {entry, nullptr};
    if (heads_[tile])
        tails_[tile]->next = link;
    else
        heads_[tile] = link;
    tails_[tile] = link;
}

void Bins::AddClear(const TileGrid& grid, const ClearCommand& clear, uint32_t index, uint32_t order) {
    if (clear.x0 >= clear.x1 || clear.y0 >= clear.y1) return;
    for (int ty = clear.y0 >> kTileShift; ty <= (clear.y1 - 1) >> kTileShift; ++ty)
        for (int tx = clear.x0 >> kTileShift; tx <= (clear.x1 - 1) >> kTileShift; ++tx)
            Add(unsigned(ty * grid.tilesX + tx), {order, index, nullptr});
}

void Bins::AddTriangle(const TileGrid& grid, const Triangle& tri, uint32_t order) {
    if (tri.x0 >= tri.x1 || tri.y0 >= tri.y1) return;
    const Triangle* stored = nullptr;
    int tx0 = tri.x0 >> kTileShift, tx1 = (tri.x1 - 1) >> kTileShift;
    int ty0 = tri.y0 >> kTileShift, ty1 = (tri.y1 - 1) >> kTileShift;
    bool single = tx0 == tx1 && ty0 == ty1;
    // A multisampled target's samples lie up to half a pixel from the centres.
    const bool samples = tri.draw->samples > 1;
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            if (!single) {
                // Skip tiles that lie wholly outside one edge: test the corner
                // of the tile (pixel centres) where that edge's value is largest.
                int px0 = std::max(tx << kTileShift, tri.x0), px1 = std::min((tx + 1) << kTileShift, tri.x1) - 1;
                int py0 = std::max(ty << kTileShift, tri.y0), py1 = std::min((ty + 1) << kTileShift, tri.y1) - 1;
                bool outside = false;
                for (int e = 0; e < 3 && !outside; ++e) {
                    int64_t x = tri.edgeA[e] > 0 ? px1 : px0;
                    int64_t y = tri.edgeB[e] > 0 ? py1 : py0;
                    const int64_t margin = samples ? (std::abs(tri.edgeA[e]) + std::abs(tri.edgeB[e])) / 2 : 0;
                    outside = tri.edgeA[e] * x + tri.edgeB[e] * y + tri.edgeC[e] + margin < 0;
                }
                if (outside) continue;
            }
            if (!stored) {
                Triangle* t = triangles_.Take(1, *pool_);
                *t = tri;
                stored = t;
            }
            Add(unsigned(ty * grid.tilesX + tx), {order, 0, stored});
        }
    }
}

Frame::Frame(unsigned threads) {
    bins.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) bins.emplace_back(pool);
}

Frame::~Frame() = default;

void Frame::Reset(int w, int h) {
    const unsigned tiles = grid.Count();
    grid.width = w;
    grid.height = h;
    grid.tilesX = (w + kTileSize - 1) >> kTileShift;
    grid.tilesY = (h + kTileSize - 1) >> kTileShift;
    commands.clear();
    clears.clear();
    draws.clear();
    for (Bins& b : bins) b.Reset(grid.Count());
    // What the flushes of a large target needed is not kept for a small one.
    pool.TakeBackAll(grid.Count() != tiles);
}

void Frame::AddClear(const ClearCommand& clear) {
    if (clear.x0 >= clear.x1 || clear.y0 >= clear.y1) return;
    commands.push_back(uint32_t(clears.size()) | kClearBit);
    clears.push_back(clear);
}

void Frame::AddDraw(std::unique_ptr<RecordedDraw> draw) {
    commands.push_back(uint32_t(draws.size()));
    draws.push_back(std::move(draw));
}

void Frame::TakeTile(unsigned tile, std::vector<BinEntry>& out) {
    out.clear();
    // The threads' lists of the tile, each in recording order. A chunk of
    // work is one thread's, so the entries of one order lie together in one
    // list: the merge takes them a run at a time.
    const Bins::Link* cursors[kMaxThreads];
    unsigned n = 0;
    for (Bins& b : bins)
        if (const Bins::Link* head = b.Head(tile)) cursors[n++] = head;
    while (n > 0) {
        unsigned first = 0;
        for (unsigned i = 1; i < n; ++i)
            if (cursors[i]->entry.order < cursors[first]->entry.order) first = i;
        const Bins::Link*& c = cursors[first];
        const uint32_t order = c->entry.order;
        do {
            out.push_back(c->entry);
            c = c->next;
        } while (c && c->entry.order == order);
        if (!c) c = cursors[--n];
    }
    for (Bins& b : bins) b.Forget(tile);
}

}  // namespace umbra::d3d9
