// Recording of the commands of one flush, and the binning of what their
// geometry makes.
#include "frame.h"

#include "geometry.h"
#include "worker_pool.h"

#include <algorithm>

namespace umbra::d3d9 {

void Bins::Reset(unsigned tileCount) {
    triangles_.Reset();
    planes_.Reset();
    if (tiles.size() != tileCount) {
        tiles.clear();
        tiles.resize(tileCount);
    }
}

void Bins::AddClear(const TileGrid& grid, const ClearCommand& clear, uint32_t index, uint32_t order) {
    if (clear.x0 >= clear.x1 || clear.y0 >= clear.y1) return;
    for (int ty = clear.y0 >> kTileShift; ty <= (clear.y1 - 1) >> kTileShift; ++ty)
        for (int tx = clear.x0 >> kTileShift; tx <= (clear.x1 - 1) >> kTileShift; ++tx)
            tiles[size_t(ty) * grid.tilesX + tx].push_back({order, index, nullptr});
}

void Bins::AddTriangle(const TileGrid& grid, const Triangle& tri, uint32_t order) {
    if (tri.x0 >= tri.x1 || tri.y0 >= tri.y1) return;
    const Triangle* stored = nullptr;
    int tx0 = tri.x0 >> kTileShift, tx1 = (tri.x1 - 1) >> kTileShift;
    int ty0 = tri.y0 >> kTileShift, ty1 = (tri.y1 - 1) >> kTileShift;
    bool single = tx0 == tx1 && ty0 == ty1;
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
                    outside = tri.edgeA[e] * x + tri.edgeB[e] * y + tri.edgeC[e] < 0;
                }
                if (outside) continue;
            }
            if (!stored) {
                Triangle* t = triangles_.Take(1);
                *t = tri;
                stored = t;
            }
            tiles[size_t(ty) * grid.tilesX + tx].push_back({order, 0, stored});
        }
    }
}

Frame::Frame(unsigned threads) : bins(threads) {}
Frame::~Frame() = default;

void Frame::Reset(int w, int h) {
    grid.width = w;
    grid.height = h;
    grid.tilesX = (w + kTileSize - 1) >> kTileShift;
    grid.tilesY = (h + kTileSize - 1) >> kTileShift;
    commands.clear();
    clears.clear();
    draws.clear();
    for (Bins& b : bins) b.Reset(grid.Count());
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
    struct Cursor {
        std::vector<BinEntry>* list;
        size_t at;
    } cursors[kMaxThreads];
    unsigned n = 0;
    for (Bins& b : bins)
        if (!b.tiles[tile].empty()) cursors[n++] = {&b.tiles[tile], 0};
    while (n > 0) {
        unsigned first = 0;
        for (unsigned i = 1; i < n; ++i)
            if ((*cursors[i].list)[cursors[i].at].order < (*cursors[first].list)[cursors[first].at].order) first = i;
        Cursor& c = cursors[first];
        const std::vector<BinEntry>& l = *c.list;
        const uint32_t order = l[c.at].order;
        do out.push_back(l[c.at++]);
        while (c.at < l.size() && l[c.at].order == order);
        if (c.at == l.size()) {
            c.list->clear();
            c = cursors[--n];
        }
    }
}

}  // namespace umbra::d3d9
