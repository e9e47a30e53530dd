// Work on a tile's memory that vectors speed up, compiled once per vector
// width beside the span functions (spans_width.cpp): the fills of clears,
// the depth range of each block, the whole-block steps of a counting draw,
// and the copy of a finished tile out to its surface. Every width gives the
// same bytes; the width decides only how fast.
#pragma once

#include "spans.h"

#include <cstddef>
#include <cstdint>

namespace umbra::d3d9 {

// The side of the square blocks of a tile that keep a depth range.
constexpr int kDepthBlock = 8;
constexpr int kDepthBlocks = kSpanRowPixels / kDepthBlock;  // per side of a tile

// The rows of a band of blocks (at most kDepthBlock rows) that a counting
// draw covers, with what each of the band's blocks adds to the stencil of
// its covered pixels.
struct CountedRows {
    uint8_t* stencil;  // the first row's stencil, rows kSpanRowPixels apart
    int count;
    const uint8_t* from;  // per row, its covered columns of the tile are [from, to)
    const uint8_t* to;
    const uint8_t* step;  // per column of the tile, what its block adds (0, 1 or 0xFF: modulo 256)
    uint8_t writeMask;    // the bits of the stencil that may change
};

struct TileWork {
    // `count` values from `p` set to `value`.
    void (*fill)(uint32_t* p, size_t count, uint32_t value);
    // The least and the largest depth of each block of a band of the tile:
    // `rows` rows of kSpanRowPixels values from `depth`, every column of them
    // inside the tile.
    void (*bandRanges)(const uint32_t* depth, int rows, uint32_t lo[kDepthBlocks], uint32_t hi[kDepthBlocks]);
    // Steps the stencil of the covered pixels of each row by its column's step.
    void (*count)(const CountedRows& rows);
    // `rows` rows of `bytes` from `from` (kSpanRowPixels · 4 bytes apart) to
    // `to` (`pitch` bytes apart), with stores that bypass the cache where the
    // destination is aligned for them (the caller fences).
    void (*stream)(const uint8_t* from, size_t bytes, int rows, uint8_t* to, size_t pitch);
};

// The tile work of one width: defined by spans_width.cpp.
template <VectorWidth W>
const TileWork& TileWorkOf();

// The tile work of the width draws are recorded with (UseVectorWidth, else
// the default).
const TileWork& CurrentTileWork();

}  // namespace umbra::d3d9
