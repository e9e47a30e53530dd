// Pixel copies between surfaces: same-format copies row by row, and
// stretching or format conversion through 8-bit ARGB with point or linear
// filtering. Rectangles must lie inside their surfaces (callers check).
#pragma once

#include "pipeline/pipeline.h"

#include <d3d9.h>

namespace umbra::d3d9 {

void CopyPixels(const SurfaceStorage& source, const RECT& sourceRect, SurfaceStorage& dest, const RECT& destRect,
                D3DTEXTUREFILTERTYPE filter);

void FillPixels(SurfaceStorage& dest, const RECT& rect, D3DCOLOR color);

}  // namespace umbra::d3d9
