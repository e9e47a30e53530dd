// Texture sampling: addressing modes, point and linear filters, and mip level
// selection from the level of detail. Texel centres lie at (i + 0.5) / size.
#pragma once

#include "draw_context.h"

namespace umbra::d3d9 {

// `lod` is log2 of the texels covered per pixel; ignored unless needsLod.
Color4 SampleTexture(const SamplerSetup& sampler, float u, float v, float lod);

}  // namespace umbra::d3d9
