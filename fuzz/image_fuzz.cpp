// Fuzz target for the image readers (DDS and the stb_image formats), every
// surface of a DDS file, the mip filter that runs on every decoded image and
// the block compression of its texels.
#include "texture/block_encode.h"
#include "texture/image.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span file(reinterpret_cast<const std::byte*>(data), size);
    umbra::d3dx::DdsSurfaces dds;
    if (SUCCEEDED(umbra::d3dx::ReadDds(file, dds))) {
        const UINT faces = dds.type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
        for (UINT face = 0; face < faces; ++face)
            for (UINT level = 0; level < dds.levels; ++level) {
                umbra::d3dx::Image surface;
                if (SUCCEEDED(umbra::d3dx::DecodeDdsSurface(dds, face, level, surface)) &&
                    surface.argb.size() != size_t(surface.width) * surface.height)
                    std::abort();
            }
    }
    umbra::d3dx::Image image;
    if (FAILED(umbra::d3dx::DecodeImage(file, image))) return 0;
    if (image.argb.size() != size_t(image.width) * image.height) std::abort();
    uint32_t texels[16];
    uint8_t block[16];
    for (size_t i = 0; i < 16; ++i) texels[i] = image.argb[std::min(i, image.argb.size() - 1)];
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT5}) umbra::d3dx::EncodeBlock(format, texels, block);
    while (image.width > 1 || image.height > 1) image = umbra::d3dx::Halve(image);
    return 0;
}
