// Recording and binning of the commands of one flush.
#include "frame.h"

#include <algorithm>

namespace umbra::d3d9 {

void Frame::Reset(int w, int h) {
    width = w;
    height = h;
    tilesX = (w + kTileSize - 1) >> kTileShift;
    tilesY = (h + kTileSize - 1) >> kTileShift;
    clears.clear();
    triangles.clear();
    planes.clear();
    draws.clear();
    tiles.resize(size_t(tilesX) * tilesY);
    for (auto& t : tiles) t.clear();
}

void Frame::AddClear(const ClearCommand& clear) {
    if (clear.x0 >= clear.x1 || clear.y0 >= clear.y1) return;
    uint32_t index = uint32_t(clears.size()) | kClearBit;
    clears.push_back(clear);
    for (int ty = clear.y0 >> kTileShift; ty <= (clear.y1 - 1) >> kTileShift; ++ty)
        for (int tx = clear.x0 >> kTileShift; tx <= (clear.x1 - 1) >> kTileShift; ++tx)
            tiles[size_t(ty) * tilesX + tx].push_back(index);
}

void Frame::AddTriangle(const Triangle& tri) {
    if (tri.x0 >= tri.x1 || tri.y0 >= tri.y1) return;
    uint32_t index = uint32_t(triangles.size());
    triangles.push_back(tri);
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
            tiles[size_t(ty) * tilesX + tx].push_back(index);
        }
    }
}

}  // namespace umbra::d3d9
