// Tile rendering: clears and triangles in recording order. A tile's colour,
// depth and stencil live in the rendering thread's own tile memory while the
// tile is worked on (depth as 32-bit values, stencil as bytes), loaded from
// the surfaces at the start unless a clear covers the tile, and stored back
// at the end with stores that bypass the cache, so that neither a clear nor
// the store reads the surface from memory. Each row of a triangle is one span, its ends solved exactly
// from the three edge functions, shaded by the span function the draw's key
// chose (spans.h).
#include "raster.h"

#include "draw_context.h"
#include "formats.h"
#include "pixel_stages.h"
#include "spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <emmintrin.h>

namespace umbra::d3d9 {

namespace {

// A tile's colour, depth and stencil while it renders, row by row kTileSize
// pixels apart (colour in the target's format, kColorPitch bytes a row). The
// padding lets a block of the widest vectors at the end of the last row load
// and store whole.
struct TileMemory {
    static constexpr int kPixels = kTileSize * kTileSize;
    static constexpr int kPadding = 64;
    static constexpr size_t kColorPitch = kTileSize * 4;
    alignas(64) uint32_t depth[kPixels + kPadding];
    alignas(64) uint8_t stencil[kPixels + kPadding];
    alignas(64) uint8_t color[(kPixels + kPadding) * 4];
};

TileMemory& ThreadTileMemory() {
    thread_local std::unique_ptr<TileMemory> memory = std::make_unique<TileMemory>();
    return *memory;
}

struct TileRect {
    int x0, y0, x1, y1;
};

// The depth surface's pixels of the tile into tile memory, and back; one
// loop per pixel width, which the compiler vectorises.
template <class Pixel>
void LoadRows(const SurfaceStorage& s, const DepthLayout& l, const TileRect& r, TileMemory& m) {
    const unsigned shift = l.depthShift;
    const uint32_t depthMax = l.DepthMax(), stencilMax = l.StencilMax();
    const int n = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; ++y) {
        uint32_t* z = m.depth + (y - r.y0) * kTileSize;
        uint8_t* st = m.stencil + (y - r.y0) * kTileSize;
        const Pixel* p = reinterpret_cast<const Pixel*>(s.Row(UINT(y))) + r.x0;
        for (int i = 0; i < n; ++i) z[i] = (uint32_t(p[i]) >> shift) & depthMax;
        for (int i = 0; i < n; ++i) st[i] = uint8_t(p[i] & stencilMax);
    }
}

template <class Pixel>
void StoreRows(SurfaceStorage& s, const DepthLayout& l, const TileRect& r, const TileMemory& m) {
    const unsigned shift = l.depthShift;
    const uint32_t stencilMax = l.StencilMax();
    const int n = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; ++y) {
        const uint32_t* z = m.depth + (y - r.y0) * kTileSize;
        const uint8_t* st = m.stencil + (y - r.y0) * kTileSize;
        Pixel* p = reinterpret_cast<Pixel*>(s.Row(UINT(y))) + r.x0;
        for (int i = 0; i < n; ++i) p[i] = Pixel((z[i] << shift) | (st[i] & stencilMax));
    }
}

void LoadTile(const SurfaceStorage& s, const DepthLayout& l, const TileRect& r, TileMemory& m) {
    if (l.bytes == 2)
        LoadRows<uint16_t>(s, l, r, m);
    else
        LoadRows<uint32_t>(s, l, r, m);
}

void StoreTile(SurfaceStorage& s, const DepthLayout& l, const TileRect& r, const TileMemory& m) {
    if (l.bytes == 2)
        StoreRows<uint16_t>(s, l, r, m);
    else
        StoreRows<uint32_t>(s, l, r, m);
}

void ClearTile(const ClearCommand& c, const DepthLayout& l, const TileRect& r, TileMemory& m) {
    const int x0 = std::max(c.x0, r.x0), y0 = std::max(c.y0, r.y0);
    const int x1 = std::min(c.x1, r.x1), y1 = std::min(c.y1, r.y1);
    const uint32_t z = QuantizeDepth(c.depth, l.DepthMax());
    const uint8_t stencil = uint8_t(c.stencil & l.StencilMax());
    for (int y = y0; y < y1; ++y) {
        const int at = (y - r.y0) * kTileSize + (x0 - r.x0);
        if (c.flags & D3DCLEAR_ZBUFFER) std::fill_n(m.depth + at, x1 - x0, z);
        if ((c.flags & D3DCLEAR_STENCIL) && l.stencilBits) std::fill_n(m.stencil + at, x1 - x0, stencil);
    }
}

// Whether the first of the tile's commands that touches `touched` (clear
// flags) clears all of `needed` over `r`, so that nothing needs loading.
bool StartsWithFullClear(const Frame& frame, unsigned tile, DWORD touched, DWORD needed, const TileRect& r) {
    for (uint32_t cmd : frame.tiles[tile]) {
        if (!(cmd & Frame::kClearBit)) return false;
        const ClearCommand& c = frame.clears[cmd & ~Frame::kClearBit];
        if (!(c.flags & touched)) continue;  // a clear of the other buffer: look on
        return (c.flags & needed) == needed && c.x0 <= r.x0 && c.y0 <= r.y0 && c.x1 >= r.x1 && c.y1 >= r.y1;
    }
    return false;
}

// The colour target's pixels of the tile into tile memory.
void LoadColor(const SurfaceStorage& s, unsigned bpp, const TileRect& r, TileMemory& m) {
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(m.color + size_t(y - r.y0) * TileMemory::kColorPitch, s.Row(UINT(y)) + size_t(r.x0) * bpp,
                    size_t(r.x1 - r.x0) * bpp);
}

void ClearColor(const ClearCommand& c, D3DFORMAT format, unsigned bpp, const TileRect& r, TileMemory& m) {
    const int x0 = std::max(c.x0, r.x0), y0 = std::max(c.y0, r.y0);
    const int x1 = std::min(c.x1, r.x1), y1 = std::min(c.y1, r.y1);
    uint8_t probe[4] = {};
    WriteTargetPixel(format, probe, c.color);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = m.color + size_t(y - r.y0) * TileMemory::kColorPitch + size_t(x0 - r.x0) * bpp;
        if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, probe, 4);
            std::fill_n(reinterpret_cast<uint32_t*>(p), x1 - x0, v);
        } else {
            for (int x = x0; x < x1; ++x, p += bpp) std::memcpy(p, probe, bpp);
        }
    }
}

// `rows` rows of `bytes` from `from` (kColorPitch apart) to `to` (`pitch`
// apart), with stores that do not read the destination into the cache
// first where it is aligned for them.
void StreamRows(const uint8_t* from, size_t bytes, int rows, uint8_t* to, size_t pitch) {
    for (int y = 0; y < rows; ++y, from += TileMemory::kColorPitch, to += pitch) {
        size_t done = 0;
        if ((reinterpret_cast<uintptr_t>(to) & 15) == 0) {
            for (; done + 16 <= bytes; done += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(to + done),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(from + done)));
        }
        std::memcpy(to + done, from + done, bytes - done);
    }
}

// Narrows [lo, hi) to the pixels where A·i + R >= 0. The crossing is
// estimated in double precision (`negInvA` is -1/A, worked out once per
// triangle), kept near the span, then settled exactly with integer edge
// values (a step or two, and never outside [lo, hi]); the estimate only
// decides where the settling starts.
void EdgeSpan(int64_t A, double negInvA, int64_t R, int64_t& lo, int64_t& hi) {
    if (A == 0) {
        if (R < 0) hi = lo;
        return;
    }
    double estimate = double(R) * negInvA;
    estimate = std::clamp(estimate, double(lo - 2), double(hi + 2));
    int64_t i = int64_t(estimate);  // the loops below settle the rounding
    if (A > 0) {
        // Smallest i with A·i + R >= 0.
        while (i < hi && A * i + R < 0) ++i;
        while (i > lo && A * (i - 1) + R >= 0) --i;
        lo = std::max(lo, i);
    } else {
        // Largest i with A·i + R >= 0, plus one.
        while (i >= lo && A * i + R < 0) --i;
        while (i + 1 < hi && A * (i + 1) + R >= 0) ++i;
        hi = std::min(hi, i + 1);
    }
}

void DrawTriangle(const Triangle& t, const Frame& frame, const TileRect& r, bool color, TileMemory& m) {
    const DrawContext& d = *t.draw;
    SpanRow row{&t, &d, frame.planes.data() + t.planeOffset, nullptr, nullptr, nullptr, r.x0, 0};
    const int y0 = std::max(t.y0, r.y0), y1 = std::min(t.y1, r.y1);
    const int64_t bx0 = std::max(t.x0, r.x0), bx1 = std::min(t.x1, r.x1);
    if (y0 >= y1 || bx0 >= bx1) return;
    // The edges that cut this part of the tile: one whose smallest value over
    // it (at the corner its gradient points away from) is inside leaves every
    // row whole, and is not solved again row by row.
    int cutting[3], cuts = 0;
    double negInvA[3];
    for (int e = 0; e < 3; ++e) {
        const int64_t x = t.edgeA[e] > 0 ? bx0 : bx1 - 1, y = t.edgeB[e] > 0 ? y0 : y1 - 1;
        if (t.edgeA[e] * x + t.edgeB[e] * y + t.edgeC[e] >= 0) continue;
        negInvA[cuts] = t.edgeA[e] != 0 ? -1.0 / double(t.edgeA[e]) : 0.0;
        cutting[cuts++] = e;
    }
    for (int y = y0; y < y1; ++y) {
        int64_t lo = bx0, hi = bx1;
        for (int k = 0; k < cuts && lo < hi; ++k) {
            const int e = cutting[k];
            EdgeSpan(t.edgeA[e], negInvA[k], t.edgeB[e] * y + t.edgeC[e], lo, hi);
        }
        if (lo >= hi) continue;
        row.y = y;
        row.depth = m.depth + (y - r.y0) * kTileSize;
        row.stencil = m.stencil + (y - r.y0) * kTileSize;
        row.color = color ? m.color + size_t(y - r.y0) * TileMemory::kColorPitch : nullptr;
        d.span(row, int(lo), int(hi));
    }
}

// The colour of a tile that had nothing to do, from the target into the Present's copy.
void CopyColor(const RenderTargets& targets, const TileRect& r) {
    if (!targets.copy || !targets.color) return;
    const size_t bytes = size_t(r.x1 - r.x0) * 4;
    for (int y = r.y0; y < r.y1; ++y) {
        auto* to = reinterpret_cast<uint8_t*>(targets.copy->pixels) + size_t(y) * targets.copy->pitchBytes;
        std::memcpy(to + size_t(r.x0) * 4, targets.color->Row(UINT(y)) + size_t(r.x0) * 4, bytes);
    }
}

}  // namespace

void RenderTile(const Frame& frame, unsigned tile, const RenderTargets& targets) {
    const int tx0 = int(tile % unsigned(frame.tilesX)) << kTileShift;
    const int ty0 = int(tile / unsigned(frame.tilesX)) << kTileShift;
    const TileRect r{tx0, ty0, std::min(tx0 + kTileSize, frame.width), std::min(ty0 + kTileSize, frame.height)};
    if (frame.tiles[tile].empty()) {
        CopyColor(targets, r);
        return;
    }
    const DepthLayout layout = targets.depth ? DepthLayoutOf(targets.depth->format) : DepthLayout{};
    TileMemory& m = ThreadTileMemory();
    // The part of the tile the depth surface has: a depth buffer smaller
    // than the target is cleared where it exists (the device draws with none).
    const bool depth = layout.bytes != 0;
    const TileRect dr = depth ? TileRect{r.x0, r.y0, std::min(r.x1, int(targets.depth->width)),
                                         std::min(r.y1, int(targets.depth->height))}
                              : r;
    const bool depthInTile = depth && dr.x0 < dr.x1 && dr.y0 < dr.y1;
    const DWORD depthFlags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    const DWORD depthNeeded = D3DCLEAR_ZBUFFER | (layout.stencilBits ? D3DCLEAR_STENCIL : 0);
    if (depthInTile && !StartsWithFullClear(frame, tile, depthFlags, depthNeeded, dr))
        LoadTile(*targets.depth, layout, dr, m);
    const bool color = targets.color != nullptr;
    const unsigned bpp = color ? BytesPerPixel(targets.color->format) : 0;
    if (color && !StartsWithFullClear(frame, tile, D3DCLEAR_TARGET, D3DCLEAR_TARGET, r))
        LoadColor(*targets.color, bpp, r, m);
    for (uint32_t cmd : frame.tiles[tile]) {
        if (!(cmd & Frame::kClearBit)) {
            DrawTriangle(frame.triangles[cmd], frame, r, color, m);
            continue;
        }
        const ClearCommand& c = frame.clears[cmd & ~Frame::kClearBit];
        if (std::max(c.x0, r.x0) >= std::min(c.x1, r.x1) || std::max(c.y0, r.y0) >= std::min(c.y1, r.y1)) continue;
        if ((c.flags & D3DCLEAR_TARGET) && color) ClearColor(c, targets.color->format, bpp, r, m);
        if ((c.flags & depthFlags) && depthInTile) ClearTile(c, layout, r, m);
    }
    if (depthInTile && !targets.discardDepth) StoreTile(*targets.depth, layout, dr, m);
    if (color) {
        const size_t bytes = size_t(r.x1 - r.x0) * bpp;
        if (!targets.copy || !targets.copy->only)
            StreamRows(m.color, bytes, r.y1 - r.y0, targets.color->Row(UINT(r.y0)) + size_t(r.x0) * bpp,
                       targets.color->pitch);
        if (targets.copy)
            StreamRows(m.color, bytes, r.y1 - r.y0,
                       reinterpret_cast<uint8_t*>(targets.copy->pixels) + size_t(r.y0) * targets.copy->pitchBytes +
                           size_t(r.x0) * 4,
                       targets.copy->pitchBytes);
        _mm_sfence();  // the streamed stores are seen by the threads that read the surfaces next
    }
}

}  // namespace umbra::d3d9
