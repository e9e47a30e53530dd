// Compression of texels into DXT1-DXT5 blocks, for the levels the loaders
// make (a file's further mip levels, images of other formats asked for in a
// compressed one). The end points are the block's two colours (alphas)
// farthest apart; each texel takes the nearest value the block can hold.
#pragma once

#include <d3d9types.h>

#include <cstdint>

namespace umbra::d3dx {

// Sixteen texels (row by row, 0xAARRGGBB, straight alpha) as one block of
// `format`. DXT1 makes texels of alpha below 128 transparent; DXT2 and DXT4
// store colours multiplied by alpha, as those formats are defined.
void EncodeBlock(D3DFORMAT format, const uint32_t texels[16], uint8_t* block);

}  // namespace umbra::d3dx
