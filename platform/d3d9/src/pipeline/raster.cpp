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
    static_assert(kTileSize == kSpanRowPixels, "the span functions step rows by the tile's width");
    alignas(64) uint32_t depth[kPixels + kPadding];
    alignas(64) uint8_t stencil[kPixels + kPadding];
    alignas(64) uint8_t color[(kPixels + kPadding) * 4];
    // Per block of kBlock × kBlock pixels, the least and the largest depth in
    // it, while `rangeKnown`: a draw that writes depth, a clear or a load
    // forgets them, and the first draw that asks works them out again.
    static constexpr int kBlock = 8, kBlocks = kTileSize / kBlock;
    uint32_t depthMin[kBlocks * kBlocks], depthMax[kBlocks * kBlocks];
    bool rangeKnown[kBlocks * kBlocks];

    void ForgetRanges() { std::fill_n(rangeKnown, kBlocks * kBlocks, false); }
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
    m.ForgetRanges();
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
    if (c.flags & D3DCLEAR_ZBUFFER) m.ForgetRanges();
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

// The least and the largest depth of block (bx, by) of the tile, worked out
// when not known.
void BlockRange(const TileRect& r, int bx, int by, TileMemory& m, uint32_t& lo, uint32_t& hi) {
    const int at = by * TileMemory::kBlocks + bx;
    if (!m.rangeKnown[at]) {
        const int x0 = bx * TileMemory::kBlock, x1 = std::min(x0 + TileMemory::kBlock, r.x1 - r.x0);
        const int y0 = by * TileMemory::kBlock, y1 = std::min(y0 + TileMemory::kBlock, r.y1 - r.y0);
        uint32_t mn = ~0u, mx = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t z = m.depth[y * kTileSize + x];
                mn = std::min(mn, z);
                mx = std::max(mx, z);
            }
        m.depthMin[at] = mn;
        m.depthMax[at] = mx;
        m.rangeKnown[at] = true;
    }
    lo = m.depthMin[at];
    hi = m.depthMax[at];
}

// The span's depth of pixel (x, y): its formula exactly (span_template.h).
uint32_t DepthAt(const Triangle& t, const DrawContext& d, int x, int y) {
    return QuantizeDepth(t.z.a * float(x) + (t.z.b * float(y) + t.z.c), d.depthScale, d.depthMax);
}

// The change a counting operation makes: KEEP, INCR or DECR within 8 bits.
uint32_t CountStep(DWORD op) { return op == D3DSTENCILOP_INCR ? 1u : op == D3DSTENCILOP_DECR ? 0xFFu : 0u; }

// A counting draw (the shadow volumes: a depth test without writes, a
// stencil test that always passes, counting operations) in bands of block
// rows. A block where the triangle's depth passes everywhere, or fails
// everywhere, against the block's depth range takes one step on the stencil
// of its covered pixels, without a depth test; the others go to the span
// function. The span's depth is monotonic in x and in y (each sum and the
// quantisation round monotonically), so the triangle's least and largest
// depth over a block are those of two of its corners.
void CountByBlocks(const Triangle& t, const DrawContext& d, SpanRows& rows, const TileRect& r, TileMemory& m, int y0,
                   int y1, int64_t bx0, int64_t bx1, const int* cutting, const double* negInvA, int cuts) {
    constexpr int kB = TileMemory::kBlock;
    const StencilFace& face = d.stencilFace[d.twoSided && t.backFace ? 1 : 0];
    const uint32_t passStep = CountStep(face.pass), failStep = CountStep(face.zfail);
    const uint8_t writeMask = uint8_t(d.stencilWriteMask);
    const bool less = d.shape.depth == DepthWork::kLess;
    const bool usable = std::isfinite(t.z.a) && std::isfinite(t.z.b) && std::isfinite(t.z.c);
    enum : uint8_t { kMixed, kPass, kFail };
    for (int band = (y0 - r.y0) / kB; band * kB + r.y0 < y1; ++band) {
        const int ry0 = std::max(y0, r.y0 + band * kB), ry1 = std::min(y1, r.y0 + band * kB + kB);
        int64_t lo[kB], hi[kB], spanLo = bx1, spanHi = bx0;
        for (int y = ry0; y < ry1; ++y) {
            int64_t& a = lo[y - ry0];
            int64_t& b = hi[y - ry0];
            a = bx0, b = bx1;
            for (int k = 0; k < cuts && a < b; ++k) {
                const int e = cutting[k];
                EdgeSpan(t.edgeA[e], negInvA[k], t.edgeB[e] * y + t.edgeC[e], a, b);
            }
            if (a < b) spanLo = std::min(spanLo, a), spanHi = std::max(spanHi, b);
        }
        if (spanLo >= spanHi) continue;
        // Each block column's verdict for this band.
        uint8_t verdict[TileMemory::kBlocks] = {};
        const int bFirst = int(spanLo - r.x0) / kB, bLast = int(spanHi - 1 - r.x0) / kB;
        for (int b = bFirst; usable && b <= bLast; ++b) {
            const int px0 = r.x0 + b * kB, px1 = std::min(px0 + kB, r.x1) - 1;
            const int py0 = r.y0 + band * kB, py1 = std::min(py0 + kB, r.y1) - 1;
            const uint32_t triMin = DepthAt(t, d, t.z.a >= 0 ? px0 : px1, t.z.b >= 0 ? py0 : py1);
            const uint32_t triMax = DepthAt(t, d, t.z.a >= 0 ? px1 : px0, t.z.b >= 0 ? py1 : py0);
            uint32_t zMin, zMax;
            BlockRange(r, b, band, m, zMin, zMax);
            if (less ? triMax < zMin : triMax <= zMin)
                verdict[b] = kPass;
            else if (less ? triMin >= zMax : triMin > zMax)
                verdict[b] = kFail;
        }
        for (int y = ry0; y < ry1; ++y) {
            const int64_t a = lo[y - ry0], b = hi[y - ry0];
            if (a >= b) continue;
            uint8_t* stencil = m.stencil + (y - r.y0) * kTileSize - r.x0;  // indexed by x
            for (int x = int(a); x < int(b);) {
                const int blk = (x - r.x0) / kB;
                const uint8_t v = verdict[blk];
                // The run of blocks with this verdict, within the row's span.
                int end = x;
                while (end < int(b) && verdict[(end - r.x0) / kB] == v)
                    end = std::min(int(b), r.x0 + ((end - r.x0) / kB + 1) * kB);
                if (v == kMixed) {
                    // One row of the span function.
                    const int32_t from = x, to = end;
                    rows.y0 = y, rows.count = 1, rows.x0 = &from, rows.x1 = &to;
                    rows.depth = m.depth + (y - r.y0) * kTileSize;
                    rows.stencil = m.stencil + (y - r.y0) * kTileSize;
                    d.span(rows);
                } else {
                    const uint32_t step = v == kPass ? passStep : failStep;
                    if (step)
                        for (int i = x; i < end; ++i)
                            stencil[i] = uint8_t((stencil[i] & ~writeMask) | ((stencil[i] + step) & writeMask));
                }
                x = end;
            }
        }
    }
}

void DrawTriangle(const Triangle& t, const Frame& frame, const TileRect& r, bool color, TileMemory& m) {
    const DrawContext& d = *t.draw;
    SpanRows rows{&t, &d, frame.planes.data() + t.planeOffset, nullptr, nullptr, nullptr, r.x0, 0, 0, nullptr, nullptr};
    const int y0 = std::max(t.y0, r.y0), y1 = std::min(t.y1, r.y1);
    int64_t bx0 = std::max(t.x0, r.x0), bx1 = std::min(t.x1, r.x1);
    if (y0 >= y1 || bx0 >= bx1) return;
    // The edges that cut this part of the tile: one whose smallest value over
    // it (at the corner its gradient points away from) is inside leaves every
    // row whole, and is not solved again row by row; a vertical edge cuts
    // every row at the same column, solved once.
    int cutting[3], cuts = 0;
    double negInvA[3];
    for (int e = 0; e < 3; ++e) {
        const int64_t x = t.edgeA[e] > 0 ? bx0 : bx1 - 1, y = t.edgeB[e] > 0 ? y0 : y1 - 1;
        if (t.edgeA[e] * x + t.edgeB[e] * y + t.edgeC[e] >= 0) continue;
        const double inverse = t.edgeA[e] != 0 ? -1.0 / double(t.edgeA[e]) : 0.0;
        if (t.edgeB[e] == 0) {
            EdgeSpan(t.edgeA[e], inverse, t.edgeC[e], bx0, bx1);
            if (bx0 >= bx1) return;
            continue;
        }
        negInvA[cuts] = inverse;
        cutting[cuts++] = e;
    }
    if (d.shape.stencil == StencilWork::kCount &&
        (d.shape.depth == DepthWork::kLessEqual || d.shape.depth == DepthWork::kLess)) {
        CountByBlocks(t, d, rows, r, m, y0, y1, bx0, bx1, cutting, negInvA, cuts);
        return;
    }
    int32_t from[kTileSize], to[kTileSize];
    for (int y = y0; y < y1; ++y) {
        int64_t lo = bx0, hi = bx1;
        for (int k = 0; k < cuts && lo < hi; ++k) {
            const int e = cutting[k];
            EdgeSpan(t.edgeA[e], negInvA[k], t.edgeB[e] * y + t.edgeC[e], lo, hi);
        }
        from[y - y0] = int32_t(lo);
        to[y - y0] = int32_t(hi);
    }
    rows.y0 = y0;
    rows.count = y1 - y0;
    rows.x0 = from;
    rows.x1 = to;
    rows.depth = m.depth + (y0 - r.y0) * kTileSize;
    rows.stencil = m.stencil + (y0 - r.y0) * kTileSize;
    rows.color = color ? m.color + size_t(y0 - r.y0) * TileMemory::kColorPitch : nullptr;
    d.span(rows);
    if (d.depthTest && d.depthWrite) {
        for (int y = y0; y < y1; ++y) {
            if (from[y - y0] >= to[y - y0]) continue;
            bool* known = m.rangeKnown + ((y - r.y0) / TileMemory::kBlock) * TileMemory::kBlocks;
            for (int b = (from[y - y0] - r.x0) / TileMemory::kBlock; b <= (to[y - y0] - 1 - r.x0) / TileMemory::kBlock;
                 ++b)
                known[b] = false;
        }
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
    m.ForgetRanges();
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
