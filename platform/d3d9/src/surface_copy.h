// Pixel copies between surfaces: same-format copies row by row (rows of
// blocks for a compressed format, whose rectangles lie on block boundaries),
// and stretching or format conversion through 8-bit ARGB with point or
// linear filtering, which compressed formats do not take. Rectangles must
// lie inside their surfaces (callers check).
#pragma once

#include "pipeline/pipeline.h"

#include <d3d9.h>

namespace umbra::d3d9 {

void CopyPixels(const SurfaceStorage& source, const RECT& sourceRect, SurfaceStorage& dest, const RECT& destRect,
                D3DTEXTUREFILTERTYPE filter);

// The texels of `box` of level `level` of `source` into the same place of
// `dest`, a surface or volume of the same format and size; the box is in
// level 0's texels, scaled down and widened to whole texels (and blocks).
void CopyBox(const SurfaceStorage& source, SurfaceStorage& dest, const D3DBOX& box, UINT level);

// Whether CopyPixels takes these formats and rectangles.
bool CanCopyPixels(D3DFORMAT source, const RECT& sourceRect, D3DFORMAT dest, const RECT& destRect);

// Fills `rect` of every sample plane.
void FillPixels(SurfaceStorage& dest, const RECT& rect, D3DCOLOR color);

// The colour of pixel (x, y) of a multisampled surface: each channel the
// mean of its samples', rounded.
D3DCOLOR ResolvedColor(const SurfaceStorage& source, UINT x, UINT y);

// A multisampled surface's pixels resolved into a surface of one sample a
// pixel, of the same size.
void ResolvePixels(const SurfaceStorage& source, SurfaceStorage& dest);

}  // namespace umbra::d3d9
