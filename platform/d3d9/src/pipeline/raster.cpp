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
#include "tile_work.h"

#include <algorithm>
#include <bit>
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
    static constexpr int kBlock = kDepthBlock, kBlocks = kDepthBlocks;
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

void ClearTile(const ClearCommand& c, const DepthLayout& l, const TileRect& r, const TileWork& work, TileMemory& m) {
    if (c.flags & D3DCLEAR_ZBUFFER) m.ForgetRanges();
    const int x0 = std::max(c.x0, r.x0), y0 = std::max(c.y0, r.y0);
    const int x1 = std::min(c.x1, r.x1), y1 = std::min(c.y1, r.y1);
    const uint32_t z = QuantizeDepth(c.depth, l.DepthMax());
    const uint8_t stencil = uint8_t(c.stencil & l.StencilMax());
    for (int y = y0; y < y1; ++y) {
        const int at = (y - r.y0) * kTileSize + (x0 - r.x0);
        if (c.flags & D3DCLEAR_ZBUFFER) work.fill(m.depth + at, size_t(x1 - x0), z);
        if ((c.flags & D3DCLEAR_STENCIL) && l.stencilBits) std::fill_n(m.stencil + at, x1 - x0, stencil);
    }
}

// Whether the first of the tile's commands that touches `touched` (clear
// flags) clears all of `needed` over `r`, so that nothing needs loading.
bool StartsWithFullClear(const Frame& frame, std::span<const BinEntry> commands, DWORD touched, DWORD needed,
                         const TileRect& r) {
    for (const BinEntry& cmd : commands) {
        if (cmd.triangle) return false;
        const ClearCommand& c = frame.clears[cmd.clear];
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

void ClearColor(const ClearCommand& c, D3DFORMAT format, unsigned bpp, const TileRect& r, const TileWork& work,
                TileMemory& m) {
    const int x0 = std::max(c.x0, r.x0), y0 = std::max(c.y0, r.y0);
    const int x1 = std::min(c.x1, r.x1), y1 = std::min(c.y1, r.y1);
    uint8_t probe[4] = {};
    WriteTargetPixel(format, probe, c.color);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = m.color + size_t(y - r.y0) * TileMemory::kColorPitch + size_t(x0 - r.x0) * bpp;
        if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, probe, 4);
            work.fill(reinterpret_cast<uint32_t*>(p), size_t(x1 - x0), v);
        } else {
            for (int x = x0; x < x1; ++x, p += bpp) std::memcpy(p, probe, bpp);
        }
    }
}

// Where an edge of a triangle crosses its rows, exactly, stepped from row to
// row in integers. With the edge's value A·i + B·y + C at pixel (i, y) and R
// = B·y + C, the pixels of a row inside it are i >= -floor(R / A) when A > 0
// and i <= floor(R / -A) when A < 0; the floor is kept as a quotient and a
// remainder and stepped by B at each row, without a branch. (An edge with
// A = 0 keeps or drops whole rows by the sign of R: RowWalker steps it.)
class EdgeWalker {
public:
    EdgeWalker() = default;
    EdgeWalker(int64_t a, int64_t b, int64_t c, int y) : divisor_(a > 0 ? a : -a) {
        FloorDivide(b * y + c, divisor_, q_, rest_);
        FloorDivide(b, divisor_, stepQ_, stepRest_);
    }

    // floor(R / |A|) of the row.
    int64_t Floor() const { return q_; }

    // Steps two rows at a time from here on.
    void StepTwoRows() {
        stepQ_ *= 2;
        stepRest_ *= 2;
        const bool carry = stepRest_ >= divisor_;
        stepRest_ -= carry ? divisor_ : 0;
        stepQ_ += carry;
    }

    void NextRow() {
        q_ += stepQ_;
        rest_ += stepRest_;
        const bool carry = rest_ >= divisor_;
        rest_ -= carry ? divisor_ : 0;
        q_ += carry;
    }

private:
    // q = floor(n / d) and n - q·d, for d > 0: estimated in double
    // precision, which is near enough that a step settles it, and settled
    // exactly in integers (cheaper than an integer division).
    static void FloorDivide(int64_t n, int64_t d, int64_t& q, int64_t& rest) {
        q = int64_t(double(n) / double(d));
        rest = n - q * d;
        while (rest < 0) rest += d, --q;
        while (rest >= d) rest -= d, ++q;
    }

    int64_t divisor_ = 1, q_ = 0, rest_ = 0, stepQ_ = 0, stepRest_ = 0;
};

// Row by row, the bound a sloped edge puts on one side of the row's pixels
// (left: A > 0), kept within [x0, x1].
template <bool kLeft>
void Bound(EdgeWalker& e, int32_t& lo, int32_t& hi, int64_t x0, int64_t x1) {
    if constexpr (kLeft)
        lo = int32_t(std::clamp<int64_t>(-e.Floor(), lo, x1));
    else
        hi = int32_t(std::clamp<int64_t>(e.Floor() + 1, x0, hi));
    e.NextRow();
}

// Two edges down the rows together, so that their steps overlap.
template <bool kLeft0, bool kLeft1>
void BoundRows(EdgeWalker e0, EdgeWalker e1, int n, int64_t x0, int64_t x1, int32_t* lo, int32_t* hi) {
    for (int i = 0; i < n; ++i) {
        Bound<kLeft0>(e0, lo[i], hi[i], x0, x1);
        Bound<kLeft1>(e1, lo[i], hi[i], x0, x1);
    }
}

// One edge: the even and the odd rows walked apart, for the same overlap.
template <bool kLeft>
void BoundRows(EdgeWalker even, int n, int64_t x0, int64_t x1, int32_t* lo, int32_t* hi) {
    EdgeWalker odd = even;
    odd.NextRow();
    even.StepTwoRows();
    odd.StepTwoRows();
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        Bound<kLeft>(even, lo[i], hi[i], x0, x1);
        Bound<kLeft>(odd, lo[i + 1], hi[i + 1], x0, x1);
    }
    if (i < n) Bound<kLeft>(even, lo[i], hi[i], x0, x1);
}

// The pixels of rows y0 .. y1 - 1 of a triangle inside columns [x0, x1):
// row i's are [lo[i], hi[i]), none when lo[i] >= hi[i], and every bound lies
// in [x0, x1]. An edge whose least value over the part (at the corner its
// gradient points away from) is inside leaves every row whole; a vertical
// edge cuts every row at the same column and narrows [x0, x1) once; a
// horizontal one (A = 0) keeps or drops whole rows by the sign of its value;
// the others bound the rows on their side. False when the part has no pixel.
bool CoveredRows(const Triangle& t, int y0, int y1, int64_t& x0, int64_t& x1, int32_t* lo, int32_t* hi) {
    EdgeWalker sloped[3];
    bool left[3];
    int slopedCount = 0;
    int64_t level[3], levelStep[3];
    int levels = 0;
    for (int e = 0; e < 3; ++e) {
        const int64_t a = t.edgeA[e], b = t.edgeB[e], c = t.edgeC[e];
        const int64_t x = a > 0 ? x0 : x1 - 1, y = b > 0 ? y0 : y1 - 1;
        if (a * x + b * y + c >= 0) continue;
        if (a == 0) {
            level[levels] = b * y0 + c, levelStep[levels++] = b;
            continue;
        }
        const EdgeWalker edge(a, b, c, y0);
        if (b != 0) {
            left[slopedCount] = a > 0;
            sloped[slopedCount++] = edge;
        } else if (a > 0) {
            x0 = std::max(x0, -edge.Floor());
        } else {
            x1 = std::min(x1, edge.Floor() + 1);
        }
        if (x0 >= x1) return false;
    }
    const int n = y1 - y0;
    for (int i = 0; i < n; ++i) lo[i] = int32_t(x0), hi[i] = int32_t(x1);
    for (int k = 0; k < levels; ++k)
        for (int i = 0; i < n; ++i, level[k] += levelStep[k]) hi[i] = level[k] < 0 ? int32_t(x0) : hi[i];
    int k = 0;
    for (; k + 1 < slopedCount; k += 2) {
        const EdgeWalker &e0 = sloped[k], &e1 = sloped[k + 1];
        if (left[k])
            left[k + 1] ? BoundRows<true, true>(e0, e1, n, x0, x1, lo, hi)
                        : BoundRows<true, false>(e0, e1, n, x0, x1, lo, hi);
        else
            left[k + 1] ? BoundRows<false, true>(e0, e1, n, x0, x1, lo, hi)
                        : BoundRows<false, false>(e0, e1, n, x0, x1, lo, hi);
    }
    if (k < slopedCount)
        left[k] ? BoundRows<true>(sloped[k], n, x0, x1, lo, hi) : BoundRows<false>(sloped[k], n, x0, x1, lo, hi);
    return true;
}

// The least and the largest depth of block (bx, by) of the tile, worked out
// when not known: for the whole band of blocks at once where every column of
// the band is in the tile.
void BlockRange(const TileRect& r, int bx, int by, const TileWork& work, TileMemory& m, uint32_t& lo, uint32_t& hi) {
    constexpr int kB = TileMemory::kBlock;
    const int at = by * TileMemory::kBlocks + bx;
    if (!m.rangeKnown[at]) {
        const int y0 = by * kB, y1 = std::min(y0 + kB, r.y1 - r.y0);
        if (r.x1 - r.x0 == kTileSize) {
            const int band = by * TileMemory::kBlocks;
            work.bandRanges(m.depth + y0 * kTileSize, y1 - y0, m.depthMin + band, m.depthMax + band);
            std::fill_n(m.rangeKnown + band, TileMemory::kBlocks, true);
        } else {
            const int x0 = bx * kB, x1 = std::min(x0 + kB, r.x1 - r.x0);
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
    }
    lo = m.depthMin[at];
    hi = m.depthMax[at];
}

// The span's depth at column x of a row whose part of the sum is `row`
// (b·y + c): its formula exactly (span_template.h).
uint32_t DepthAt(const Triangle& t, const DrawContext& d, int x, float row) {
    return QuantizeDepth(t.z.a * float(x) + row, d.depthScale, d.depthMax);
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
                   int y1, const int32_t* rowLo, const int32_t* rowHi, const TileWork& work) {
    constexpr int kB = TileMemory::kBlock;
    const StencilFace& face = d.stencilFace[d.twoSided && t.backFace ? 1 : 0];
    const uint8_t passStep = uint8_t(CountStep(face.pass)), failStep = uint8_t(CountStep(face.zfail));
    const bool less = d.shape.depth == DepthWork::kLess;
    const bool usable = std::isfinite(t.z.a) && std::isfinite(t.z.b) && std::isfinite(t.z.c);
    for (int band = (y0 - r.y0) / kB; band * kB + r.y0 < y1; ++band) {
        const int ry0 = std::max(y0, r.y0 + band * kB), ry1 = std::min(y1, r.y0 + band * kB + kB);
        // The rows' covered columns, relative to the tile.
        uint8_t from[kB], to[kB];
        int spanLo = kTileSize, spanHi = 0;
        for (int y = ry0; y < ry1; ++y) {
            const int32_t lo = rowLo[y - y0], hi = rowHi[y - y0];
            from[y - ry0] = uint8_t(lo - r.x0);
            to[y - ry0] = uint8_t(hi - r.x0);
            if (lo < hi) spanLo = std::min(spanLo, int(lo - r.x0)), spanHi = std::max(spanHi, int(hi - r.x0));
        }
        if (spanLo >= spanHi) continue;
        // Each block column's step for this band; the blocks left to the span function.
        const int bFirst = spanLo / kB, bLast = (spanHi - 1) / kB;
        alignas(64) uint8_t step[kTileSize] = {};
        unsigned mixed = 0;  // one bit per block column
        bool steps = false;
        // The rows of the band's least and largest depth, their part of the sum once.
        const int py0 = r.y0 + band * kB, py1 = std::min(py0 + kB, r.y1) - 1;
        const float rowMin = t.z.b * float(t.z.b >= 0 ? py0 : py1) + t.z.c;
        const float rowMax = t.z.b * float(t.z.b >= 0 ? py1 : py0) + t.z.c;
        for (int b = bFirst; b <= bLast; ++b) {
            bool pass = false, fail = false;
            if (usable) {
                const int px0 = r.x0 + b * kB, px1 = std::min(px0 + kB, r.x1) - 1;
                const uint32_t triMin = DepthAt(t, d, t.z.a >= 0 ? px0 : px1, rowMin);
                const uint32_t triMax = DepthAt(t, d, t.z.a >= 0 ? px1 : px0, rowMax);
                uint32_t zMin, zMax;
                BlockRange(r, b, band, work, m, zMin, zMax);
                pass = less ? triMax < zMin : triMax <= zMin;
                fail = !pass && (less ? triMin >= zMax : triMin > zMax);
            }
            if (!pass && !fail) {
                mixed |= 1u << b;
                continue;
            }
            const uint8_t s = pass ? passStep : failStep;
            std::memset(step + b * kB, s, kB);
            steps |= s != 0;
        }
        const size_t rowAt = size_t(ry0 - r.y0) * kTileSize;
        if (steps) work.count({m.stencil + rowAt, ry1 - ry0, from, to, step, uint8_t(d.stencilWriteMask)});
        if (!mixed) continue;
        // The runs of mixed blocks of each row, one row of the span function each.
        for (int y = ry0; y < ry1; ++y) {
            const int a = from[y - ry0], b = to[y - ry0];
            for (int x = a; x < b;) {
                const int blk = x / kB;
                if (!(mixed >> blk & 1)) {
                    x = (blk + 1) * kB;
                    continue;
                }
                int end = x;
                while (end < b && (mixed >> (end / kB) & 1)) end = std::min(b, (end / kB + 1) * kB);
                const int32_t lo = r.x0 + x, hi = r.x0 + end;
                rows.y0 = y, rows.count = 1, rows.x0 = &lo, rows.x1 = &hi;
                rows.depth = m.depth + size_t(y - r.y0) * kTileSize;
                rows.stencil = m.stencil + size_t(y - r.y0) * kTileSize;
                d.SpanFor(end - x)(rows);
                x = end;
            }
        }
    }
}

void DrawTriangle(const Triangle& t, const TileRect& r, bool color, const TileWork& work, TileMemory& m) {
    const DrawContext& d = *t.draw;
    SpanRows rows{&t, &d, t.planes, nullptr, nullptr, nullptr, r.x0, 0, 0, nullptr, nullptr};
    const int y0 = std::max(t.y0, r.y0), y1 = std::min(t.y1, r.y1);
    const int64_t bx0 = std::max(t.x0, r.x0), bx1 = std::min(t.x1, r.x1);
    if (y0 >= y1 || bx0 >= bx1) return;
    int32_t from[kTileSize], to[kTileSize];
    int64_t x0 = bx0, x1 = bx1;
    if (!CoveredRows(t, y0, y1, x0, x1, from, to)) return;
    if (d.shape.stencil == StencilWork::kCount &&
        (d.shape.depth == DepthWork::kLessEqual || d.shape.depth == DepthWork::kLess)) {
        CountByBlocks(t, d, rows, r, m, y0, y1, from, to, work);
        return;
    }
    rows.y0 = y0;
    rows.count = y1 - y0;
    rows.x0 = from;
    rows.x1 = to;
    rows.depth = m.depth + (y0 - r.y0) * kTileSize;
    rows.stencil = m.stencil + (y0 - r.y0) * kTileSize;
    rows.color = color ? m.color + size_t(y0 - r.y0) * TileMemory::kColorPitch : nullptr;
    d.SpanFor(x1 - x0)(rows);
    // The depth ranges of the blocks the rows wrote are forgotten: in each
    // band of block rows, those from its rows' leftmost pixel to their rightmost.
    if (d.depthTest && d.depthWrite) {
        constexpr int kB = TileMemory::kBlock;
        for (int y = y0; y < y1;) {
            const int band = (y - r.y0) / kB, end = std::min(y1, r.y0 + (band + 1) * kB);
            int lo = kTileSize, hi = 0;
            for (; y < end; ++y)
                if (from[y - y0] < to[y - y0])
                    lo = std::min(lo, from[y - y0] - r.x0), hi = std::max(hi, to[y - y0] - r.x0);
            if (lo < hi)
                std::fill(m.rangeKnown + band * TileMemory::kBlocks + lo / kB,
                          m.rangeKnown + band * TileMemory::kBlocks + (hi - 1) / kB + 1, false);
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

// The triangle as sample `sample` of its pixels sees it: pixel (i, j) is
// covered, and has its depth, where the point (i + x/16, j + y/16) is, (x,
// y) being the sample's position. The edges move exactly: their A and B are
// multiples of 16.
Triangle AtSample(const Triangle& t, unsigned sample) {
    const DrawContext& d = *t.draw;
    const int sx = d.sampleX[sample], sy = d.sampleY[sample];
    Triangle s = t;
    for (int e = 0; e < 3; ++e) s.edgeC[e] += (t.edgeA[e] * sx + t.edgeB[e] * sy) / 16;
    s.z.c += (t.z.a * float(sx) + t.z.b * float(sy)) * (1.0f / 16);
    return s;
}

// Per byte of a tile's 32-bit colour, the sum over the samples rendered so far.
struct SampleSums {
    alignas(64) uint16_t bytes[TileMemory::kPixels * 4];
};

// Sample `sample`'s colour of the tile, from tile memory, into the sums:
// sixteen bytes a step, the rows' room past the tile's columns taking the
// last step's rest.
void AddToSums(const TileMemory& m, const TileRect& r, unsigned sample, SampleSums& sums) {
    const size_t n = size_t(r.x1 - r.x0) * 4;
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < r.y1 - r.y0; ++y) {
        const uint8_t* from = m.color + size_t(y) * TileMemory::kColorPitch;
        uint16_t* to = sums.bytes + size_t(y) * TileMemory::kColorPitch;
        for (size_t i = 0; i < n; i += 16) {
            const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(from + i));
            __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
            auto* at = reinterpret_cast<__m128i*>(to + i);
            if (sample != 0) {
                lo = _mm_add_epi16(lo, _mm_load_si128(at));
                hi = _mm_add_epi16(hi, _mm_load_si128(at + 1));
            }
            _mm_store_si128(at, lo);
            _mm_store_si128(at + 1, hi);
        }
    }
}

// The tile's commands into targets of one sample a pixel, or into sample
// `sample` of multisampled ones (whose planes `targets` then are), its
// colour added to `sums` when there are sums.
void RenderSample(const Frame& frame, const TileRect& r, std::span<const BinEntry> commands,
                  const RenderTargets& targets, unsigned sample, SampleSums* sums = nullptr) {
    if (commands.empty()) {
        CopyColor(targets, r);
        return;
    }
    const DepthLayout layout = targets.depth ? DepthLayoutOf(targets.depth->format) : DepthLayout{};
    TileMemory& m = ThreadTileMemory();
    const TileWork& work = CurrentTileWork();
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
    if (depthInTile && !StartsWithFullClear(frame, commands, depthFlags, depthNeeded, dr))
        LoadTile(*targets.depth, layout, dr, m);
    const bool color = targets.color != nullptr;
    const unsigned bpp = color ? BytesPerPixel(targets.color->format) : 0;
    if (color && !StartsWithFullClear(frame, commands, D3DCLEAR_TARGET, D3DCLEAR_TARGET, r))
        LoadColor(*targets.color, bpp, r, m);
    for (const BinEntry& cmd : commands) {
        if (cmd.triangle) {
            const Triangle& t = *cmd.triangle;
            if (t.draw->samples == 1)
                DrawTriangle(t, r, color, work, m);
            else if (t.draw->sampleMask >> sample & 1)
                DrawTriangle(AtSample(t, sample), r, color, work, m);
            continue;
        }
        const ClearCommand& c = frame.clears[cmd.clear];
        if (std::max(c.x0, r.x0) >= std::min(c.x1, r.x1) || std::max(c.y0, r.y0) >= std::min(c.y1, r.y1)) continue;
        if ((c.flags & D3DCLEAR_TARGET) && color) ClearColor(c, targets.color->format, bpp, r, work, m);
        if ((c.flags & depthFlags) && depthInTile) ClearTile(c, layout, r, work, m);
    }
    if (depthInTile && !targets.discardDepth) StoreTile(*targets.depth, layout, dr, m);
    if (color) {
        if (sums) AddToSums(m, r, sample, *sums);
        const size_t bytes = size_t(r.x1 - r.x0) * bpp;
        if (!targets.copy || !targets.copy->only)
            work.stream(m.color, bytes, r.y1 - r.y0, targets.color->Row(UINT(r.y0)) + size_t(r.x0) * bpp,
                        targets.color->pitch);
        if (targets.copy)
            work.stream(m.color, bytes, r.y1 - r.y0,
                        reinterpret_cast<uint8_t*>(targets.copy->pixels) + size_t(r.y0) * targets.copy->pitchBytes +
                            size_t(r.x0) * 4,
                        targets.copy->pitchBytes);
        _mm_sfence();  // the streamed stores are seen by the threads that read the surfaces next
    }
}

// The mean of each pixel's samples of a multisampled 32-bit target, from
// the stored samples, into the Present's copy.
void ResolveColor(const SurfaceStorage& color, const TileRect& r, const ColorCopy& copy) {
    uint32_t values[kMaxSamples];
    const unsigned n = std::min(color.samples, kMaxSamples);
    for (int y = r.y0; y < r.y1; ++y) {
        auto* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(copy.pixels) + size_t(y) * copy.pitchBytes);
        for (int x = r.x0; x < r.x1; ++x) {
            for (unsigned s = 0; s < n; ++s) std::memcpy(&values[s], color.Row(UINT(y), s) + size_t(x) * 4, 4);
            to[x] = MeanColor({values, n});
        }
    }
}

}  // namespace

void RenderTile(const Frame& frame, unsigned tile, std::span<const BinEntry> commands, const RenderTargets& targets) {
    const TileGrid& g = frame.grid;
    const int tx0 = int(tile % unsigned(g.tilesX)) << kTileShift;
    const int ty0 = int(tile / unsigned(g.tilesX)) << kTileShift;
    const TileRect r{tx0, ty0, std::min(tx0 + kTileSize, g.width), std::min(ty0 + kTileSize, g.height)};
    const unsigned colorSamples = targets.color ? targets.color->samples : 0;
    const unsigned depthSamples = targets.depth ? targets.depth->samples : 0;
    const unsigned samples = std::min(std::max(colorSamples, depthSamples), kMaxSamples);
    if (samples <= 1) {
        RenderSample(frame, r, commands, targets, 0);
        return;
    }
    // Each sample's planes render as a target of their own, the triangles
    // moved to the sample's position; the shading stays at the pixel's centre.
    // A Present's copy takes the samples' mean from their sums, made while
    // each sample's colour is still in tile memory.
    const bool resolve = targets.copy && colorSamples > 1;
    if (resolve && commands.empty()) {
        ResolveColor(*targets.color, r, *targets.copy);
        return;
    }
    thread_local std::unique_ptr<SampleSums> threadSums;
    if (resolve && !threadSums) threadSums = std::make_unique_for_overwrite<SampleSums>();
    for (unsigned s = 0; s < samples; ++s) {
        SurfaceStorage color, depth;
        if (s < colorSamples) color = targets.color->SamplePlane(s);
        if (s < depthSamples) depth = targets.depth->SamplePlane(s);
        const RenderTargets plane{s < colorSamples ? &color : nullptr, s < depthSamples ? &depth : nullptr,
                                  targets.discardDepth, nullptr};
        RenderSample(frame, r, commands, plane, s, resolve && s < colorSamples ? threadSums.get() : nullptr);
    }
    if (!resolve) return;
    // The samples' count is a power of two: the mean rounded to nearest, as MeanColor gives it.
    const unsigned n = std::min(colorSamples, samples), shift = unsigned(std::countr_zero(n));
    const __m128i half = _mm_set1_epi16(short(n / 2)), count = _mm_cvtsi32_si128(int(shift));
    const size_t bytes = size_t(r.x1 - r.x0) * 4, whole = bytes & ~size_t(15);
    for (int y = r.y0; y < r.y1; ++y) {
        const uint16_t* sum = threadSums->bytes + size_t(y - r.y0) * TileMemory::kColorPitch;
        uint8_t* to =
            reinterpret_cast<uint8_t*>(targets.copy->pixels) + size_t(y) * targets.copy->pitchBytes + size_t(r.x0) * 4;
        for (size_t i = 0; i < whole; i += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(sum + i);
            const __m128i lo = _mm_srl_epi16(_mm_add_epi16(_mm_load_si128(at), half), count);
            const __m128i hi = _mm_srl_epi16(_mm_add_epi16(_mm_load_si128(at + 1), half), count);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(lo, hi));
        }
        for (size_t i = whole; i < bytes; ++i) to[i] = uint8_t((sum[i] + n / 2) >> shift);
    }
}

}  // namespace umbra::d3d9
