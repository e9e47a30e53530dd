// Texture sampling: addressing modes, point and linear filters, and mip level
// selection from the level of detail. Texel centres lie at (i + 0.5) / size.
#pragma once

#include "draw_context.h"
#include "pixel_block.h"

namespace umbra::d3d9 {

// `lod` is log2 of the texels covered per pixel; ignored unless needsLod.
Color4 SampleTexture(const SamplerSetup& sampler, float u, float v, float lod);

// SampleTexture(sampler, u[i], v[i], 0) into `out` for the lanes of `lanes`
// (a mask), the others left as they are; for a sampler that needs no level
// of detail. The level and the filter are chosen once for the block, and the
// coordinates worked out for all lanes at once.
void SampleTextureLanes(const SamplerSetup& sampler, const Lanes<float>& u, const Lanes<float>& v,
                        const Lanes<uint32_t>& lanes, ColorLanes& out);

}  // namespace umbra::d3d9
