// Tile rendering: clears and triangles in recording order.
#include "raster.h"

#include "formats.h"

#include <algorithm>
#include <cstring>

namespace umbra::d3d9 {

static void ClearColor(SurfaceStorage& s, int x0, int y0, int x1, int y1, uint32_t argb) {
    unsigned bpp = BytesPerPixel(s.format);
    uint8_t probe[4] = {};
    WriteTargetPixel(s.format, probe, argb);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = s.Row(UINT(y)) + size_t(x0) * bpp;
        if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, probe, 4);
            std::fill_n(reinterpret_cast<uint32_t*>(p), x1 - x0, v);
        } else {
            for (int x = x0; x < x1; ++x, p += bpp) std::memcpy(p, probe, bpp);
        }
    }
}

static void ClearDepthStencil(SurfaceStorage& s, int x0, int y0, int x1, int y1, DWORD flags, double z,
                              uint32_t stencil) {
    DepthLayout l = DepthLayoutOf(s.format);
    if (l.bytes == 0) return;
    uint32_t all = l.bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    uint32_t stencilMask = l.StencilMax();
    uint32_t keep = all, set = 0;
    if (flags & D3DCLEAR_ZBUFFER) {
        // The depth part and any unused bits beside it.
        keep = stencilMask;
        set = QuantizeDepth(z, l.DepthMax()) << l.depthShift;
    }
    if ((flags & D3DCLEAR_STENCIL) && stencilMask) {
        keep &= ~stencilMask;
        set |= stencil & stencilMask;
    }
    if (keep == all) return;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = s.Row(UINT(y));
        if (l.bytes == 2) {
            auto* p = reinterpret_cast<uint16_t*>(row) + x0;
            for (int x = x0; x < x1; ++x, ++p) *p = uint16_t((*p & keep) | set);
        } else {
            auto* p = reinterpret_cast<uint32_t*>(row) + x0;
            if (keep == 0)
                std::fill_n(p, x1 - x0, set);
            else
                for (int x = x0; x < x1; ++x, ++p) *p = (*p & keep) | set;
        }
    }
}

static void RunClear(const ClearCommand& c, int tx0, int ty0, int tx1, int ty1, const RenderTargets& t) {
    int x0 = std::max(c.x0, tx0), y0 = std::max(c.y0, ty0);
    int x1 = std::min(c.x1, tx1), y1 = std::min(c.y1, ty1);
    if (x0 >= x1 || y0 >= y1) return;
    if ((c.flags & D3DCLEAR_TARGET) && t.color) ClearColor(*t.color, x0, y0, x1, y1, c.color);
    if ((c.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && t.depth)
        ClearDepthStencil(*t.depth, x0, y0, x1, y1, c.flags, c.depth, c.stencil);
}

void RenderTile(const Frame& frame, unsigned tile, const RenderTargets& targets) {
    int tx0 = int(tile % unsigned(frame.tilesX)) << kTileShift;
    int ty0 = int(tile / unsigned(frame.tilesX)) << kTileShift;
    int tx1 = std::min(tx0 + kTileSize, frame.width);
    int ty1 = std::min(ty0 + kTileSize, frame.height);
    for (uint32_t cmd : frame.tiles[tile]) {
        if (cmd & Frame::kClearBit) {
            RunClear(frame.clears[cmd & ~Frame::kClearBit], tx0, ty0, tx1, ty1, targets);
        }
    }
}

}  // namespace umbra::d3d9
