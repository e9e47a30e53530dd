// Fuzz target for the image readers (DDS and the stb_image formats) and the
// mip filter that runs on every decoded image.
#include "texture/image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    umbra::d3dx::Image image;
    if (FAILED(umbra::d3dx::DecodeImage(std::span(reinterpret_cast<const std::byte*>(data), size), image))) return 0;
    if (image.argb.size() != size_t(image.width) * image.height) std::abort();
    while (image.width > 1 || image.height > 1) image = umbra::d3dx::Halve(image);
    return 0;
}
