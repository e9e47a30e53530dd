// Span functions: the pixel work of one row of a triangle inside a tile. All
// of them are instantiations of one template (span_template.h), each fixed
// for a SpanShape, compiled once per vector width; ChooseSpan picks the
// first shape that fits a draw's key, for the width in use, and caches it.
#pragma once

#include "span_key.h"

#include <cstdint>

namespace umbra::d3d9 {

struct DrawContext;
struct Plane;
struct Triangle;

// The rows of a triangle in a tile: their colour, depth and stencil in the
// tile's own memory, rows kSpanRowPixels pixels apart, each row's pixels
// indexed by x - tileX. One call per triangle and tile, so that the work a
// span function does before its first pixel is done once for all its rows.
constexpr int kSpanRowPixels = 64;  // the tile's width (frame.h)

struct SpanRows {
    const Triangle* triangle;
    const DrawContext* draw;
    const Plane* planes;  // the triangle's varying planes
    uint32_t* depth;      // row y0 of the tile's depth values
    uint8_t* stencil;     // row y0 of the tile's stencil values
    uint8_t* color;       // row y0 of the tile's colour, in the target's format (4 bytes a pixel of room), or null
    int tileX;            // the column of the rows' first pixel
    int y0, count;        // rows y0 to y0 + count - 1
    const int32_t* x0;    // row i's pixels are [x0[i], x1[i]); none when x0[i] >= x1[i]
    const int32_t* x1;
};

// Shades the pixels of the rows.
using SpanFunction = void (*)(const SpanRows& rows);

// What a span function is fixed for. Each member is one choice the template
// makes at compile time; its kAny value leaves the choice to the draw's state
// at run time.
enum class DepthWork : uint8_t { kNone, kLessEqual, kLess, kAny };
enum class StencilWork : uint8_t {
    kNone,
    kCount,     // the test always passes and pass/zfail only KEEP, INCR or DECR: a step per depth result
    kTestOnly,  // every operation KEEP: the test decides, nothing is written
    kAny,
};
enum class ColorWork : uint8_t {
    kNone,              // no colour is written
    kWrite,             // a 32-bit target, all channels, no blending
    kBlendSourceAlpha,  // the same, blended by source alpha (BlendsSourceAlpha)
    kAny,
};
// The Combiner without specular, or a pixel program, which runs on two rows at once.
enum class ShadeWork : uint8_t { kDiffuse, kModulate, kProgram, kAny };

struct SpanShape {
    DepthWork depth;
    int8_t depthWrite;  // 0, 1, or -1 for any
    StencilWork stencil;
    ColorWork color;
    ShadeWork shade;
    bool alphaTest;  // false: only draws without one; true: any
};

// The shapes there are span functions for, the most specific first: the
// first that fits a key is chosen. The last, every member kAny, fits every
// key: the general span.
inline constexpr SpanShape kSpanShapes[] = {
    // Depth and stencil only: the shadow volumes, depth-only passes.
    {DepthWork::kLessEqual, 0, StencilWork::kCount, ColorWork::kNone, ShadeWork::kAny, false},
    {DepthWork::kLess, 0, StencilWork::kCount, ColorWork::kNone, ShadeWork::kAny, false},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kNone, ShadeWork::kAny, false},
    // Lit and textured surfaces.
    {DepthWork::kLessEqual, 1, StencilWork::kNone, ColorWork::kWrite, ShadeWork::kDiffuse, false},
    {DepthWork::kLessEqual, 1, StencilWork::kNone, ColorWork::kWrite, ShadeWork::kModulate, false},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kWrite, ShadeWork::kDiffuse, false},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kWrite, ShadeWork::kModulate, false},
    // Translucent quads where the stencil says so (the darkening of shadows), and text.
    {DepthWork::kNone, 0, StencilWork::kTestOnly, ColorWork::kBlendSourceAlpha, ShadeWork::kDiffuse, false},
    {DepthWork::kNone, 0, StencilWork::kNone, ColorWork::kBlendSourceAlpha, ShadeWork::kModulate, true},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kBlendSourceAlpha, ShadeWork::kDiffuse, true},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kBlendSourceAlpha, ShadeWork::kModulate, true},
    // Pixel programs: opaque surfaces, and translucent ones.
    {DepthWork::kLessEqual, 1, StencilWork::kNone, ColorWork::kWrite, ShadeWork::kProgram, false},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kWrite, ShadeWork::kProgram, true},
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kBlendSourceAlpha, ShadeWork::kProgram, true},
    // The general span.
    {DepthWork::kAny, -1, StencilWork::kAny, ColorWork::kAny, ShadeWork::kAny, true},
};

// The shape with every member kAny, which does the work of every key.
constexpr bool IsGeneral(const SpanShape& s) {
    return s.depth == DepthWork::kAny && s.depthWrite < 0 && s.stencil == StencilWork::kAny &&
           s.color == ColorWork::kAny && s.shade == ShadeWork::kAny && s.alphaTest;
}

// Whether a span function of `shape` does the work of `key`.
bool ShapeFits(const SpanShape& shape, const SpanKey& key);

// The vector widths the span functions are compiled for; kScalar computes
// one pixel per step and gives the same bits as the others.
enum class VectorWidth : uint8_t { kScalar, kSse2, kAvx2, kAvx512 };

// The widest the machine runs, or UMBRA_SIMD (scalar, sse2, avx2, avx512)
// when it is set to one the machine runs.
VectorWidth DefaultVectorWidth();

// Whether this machine runs `width`.
bool MachineRuns(VectorWidth width);

// The span functions of one width, in the order of kSpanShapes: defined by
// spans_width.cpp, compiled once per width.
template <VectorWidth W>
const SpanFunction* SpanTable();

// The shape of the span function ChooseSpan gives for a key.
const SpanShape& ShapeOf(const SpanKey& key);

// The span function for a key, at `width` (the default width when omitted).
SpanFunction ChooseSpan(const SpanKey& key);
SpanFunction ChooseSpan(const SpanKey& key, VectorWidth width);

// The span function for a key in vectors half as wide as the default (or
// UseVectorWidth's) width, for rows of at most `pixels` pixels (0 where the
// width has no narrower one worth taking).
SpanFunction ChooseNarrowSpan(const SpanKey& key, int& pixels);

// For tests: every draw recorded while it is set takes the general span
// (every shape member kAny) at the scalar width, the reference that each
// chosen span must match; and the width of the draws recorded from now on.
void UseReferenceSpans(bool on);
void UseVectorWidth(VectorWidth width);

}  // namespace umbra::d3d9
