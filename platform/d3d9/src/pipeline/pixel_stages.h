// The named pixel stages after rasterisation: texture stages (colour of a
// pixel from its varyings and textures), alpha test, depth and stencil tests
// with their updates, and blending with the colour write mask.
#pragma once

#include "draw_context.h"

namespace umbra::d3d9 {

// Varyings of one pixel, already divided by 1/w (colours too unless flat).
struct PixelInputs {
    float v[kMaxVaryings];
    float lod[D3D_MAX_TEXTURE_STAGES];  // per textured stage, when its sampler needs one
};

Color4 RunTextureStages(const DrawContext& d, const PixelInputs& in);

bool Compare(DWORD func, uint32_t value, uint32_t reference);

// New stencil value after `op` (KEEP ... DECR), within the buffer's `max`.
uint32_t StencilOp(DWORD op, uint32_t stencil, uint32_t ref, uint32_t max);

// Blended colour of the source over the destination (both unclamped floats).
Color4 Blend(const DrawContext& d, const Color4& src, const Color4& dst);

}  // namespace umbra::d3d9
