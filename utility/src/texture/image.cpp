// Dispatch of image files to their decoder, and the box filter of the mip chain.
#include "texture/image.h"

#include <cstring>

namespace umbra::d3dx {

HRESULT DecodeImage(std::span<const std::byte> file, Image& out) {
    // Whatever the caller's image held before is dropped, so the decoder starts from the defaults.
    out = Image{};
    // The size test comes first so that the comparison never reads past a short file.
    if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0) return DecodeDds(file, out);
    if (file.size() >= 2 && file[0] == std::byte{0xFF} && file[1] == std::byte{0xD8}) return DecodeJpeg(file, out);
    return DecodeWithStb(file, out);
}

Image Halve(const Image& image) {
    Image next;
    next.width = image.width > 1 ? image.width / 2 : 1;
    next.height = image.height > 1 ? image.height / 2 : 1;
    next.alpha = image.alpha;
    next.argb.resize(size_t(next.width) * next.height);
    // A side of 1 stays 1 and is stepped by 1, so no texel outside the image is read. A side of 5
    // becomes 2, and its last column goes unused.
    const UINT sx = image.width > 1 ? 2 : 1, sy = image.height > 1 ? 2 : 1;
    for (UINT y = 0; y < next.height; ++y)
        for (UINT x = 0; x < next.width; ++x) {
            uint32_t sum[4] = {};
            for (UINT dy = 0; dy < sy; ++dy)
                for (UINT dx = 0; dx < sx; ++dx) {
                    const uint32_t t = image.argb[size_t(y * sy + dy) * image.width + x * sx + dx];
                    // Channels are summed apart so that none carries into its neighbour.
                    for (int c = 0; c < 4; ++c) sum[c] += (t >> (8 * c)) & 0xff;
                }
            const uint32_t n = sx * sy;
            uint32_t t = 0;
            // Adding n / 2 rounds to nearest: 0, 0, 1, 1 sum to 2, and (2 + 2) / 4 gives 1.
            for (int c = 0; c < 4; ++c) t |= ((sum[c] + n / 2) / n) << (8 * c);
            next.argb[size_t(y) * next.width + x] = t;
        }
    return next;
}

}  // namespace umbra::d3dx
