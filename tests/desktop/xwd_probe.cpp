// Reads X window dumps (xwd's format) for the desktop test and answers one
// question about a rectangle of the picture:
//   xwd_probe FILE colours X Y W H   fractions of red-wall, green-wall and black pixels
//   xwd_probe FILE changed OTHER X Y W H   fraction of pixels that differ between two dumps
//   xwd_probe FILE pixel X Y   the pixel as RRGGBB
// A rectangle is clipped to the picture; W or H of 0 means to its edge.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};

// Joins four bytes, most significant first, so 00 00 00 6B reads as 107. It does no bounds check:
// the caller must make sure that at + 3 lies inside the data.
uint32_t Big(const std::vector<unsigned char>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// Writes to *out only once every check has passed, so a false return leaves the picture as it was.
// A file that cannot be opened gives no bytes and fails the size test below.
bool Read(const char* path, Picture* out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return false;
    const uint32_t headerSize = Big(d, 0), width = Big(d, 16), height = Big(d, 20), byteOrder = Big(d, 28);
    const uint32_t bitsPerPixel = Big(d, 44), bytesPerLine = Big(d, 48), colours = Big(d, 76);
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    // The pixels come after the header and a colour map of 12 bytes an entry: a header of 107
    // bytes with 256 colours puts them at 107 + 3072 = 3179.
    const size_t start = size_t(headerSize) + size_t(colours) * 12, bytes = bitsPerPixel / 8;
    // These bounds keep every index of the loops below inside d. A row may be longer than its
    // pixels, because of padding, but never shorter.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        start + size_t(bytesPerLine) * height > d.size() || bytesPerLine < width * bytes)
        return false;
    out->width = int(width), out->height = int(height);
    out->pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &d[start + size_t(y) * bytesPerLine + x * bytes];
            uint32_t v = 0;
            // Byte order 0 means the least significant byte comes first: 33 22 11 00 and, in the
            // other order, 00 11 22 33 both give 0x112233.
            for (size_t i = 0; i < bytes; ++i) v |= uint32_t(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
            out->pixels[size_t(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

struct Area {
    int x0, y0, x1, y1;
};

// The far edges are reckoned from the unclipped corner: X = -10 with W = 30 covers columns 0 to
// 19. A rectangle wholly outside ends up with x1 <= x0 or y1 <= y0, which the callers' loops treat
// as empty.
Area Clip(const Picture& p, char** args) {
    int x = std::atoi(args[0]), y = std::atoi(args[1]), w = std::atoi(args[2]), h = std::atoi(args[3]);
    Area a{std::max(0, x), std::max(0, y), w > 0 ? x + w : p.width, h > 0 ? y + h : p.height};
    a.x1 = std::min(a.x1, p.width), a.y1 = std::min(a.y1, p.height);
    return a;
}

}  // namespace

// Exits with 0 after printing an answer and with 2 when there is none.
int main(int argc, char** argv) {
    Picture a;
    if (argc < 3 || !Read(argv[1], &a)) {
        std::fprintf(stderr, "xwd_probe: cannot read %s\n", argc > 1 ? argv[1] : "(nothing)");
        return 2;
    }
    const std::string question = argv[2];
    if (question == "pixel" && argc == 5) {
        int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= a.width || y >= a.height) return 2;
        std::printf("%06X\n", a.pixels[size_t(y) * a.width + x]);
        return 0;
    }
    if (question == "colours" && argc == 7) {
        Area r = Clip(a, argv + 3);
        double red = 0, green = 0, black = 0, all = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                uint32_t p = a.pixels[size_t(y) * a.width + x];
                int R = p >> 16, G = (p >> 8) & 255, B = p & 255;
                // The three classes cannot overlap, and a pixel may belong to none, so the
                // fractions can add up to less than 1.
                red += R > 120 && G < 60 && B < 60;
                green += G > 90 && R < 80 && B < 80;
                black += R < 8 && G < 8 && B < 8;
                ++all;
            }
        // An empty rectangle has no fractions; stopping here avoids dividing by zero.
        if (all == 0) return 2;
        std::printf("%.3f %.3f %.3f\n", red / all, green / all, black / all);
        return 0;
    }
    if (question == "changed" && argc == 8) {
        Picture b;
        // One index serves both pictures, so their sizes must agree.
        if (!Read(argv[3], &b) || b.width != a.width || b.height != a.height) return 2;
        Area r = Clip(a, argv + 4);
        double changed = 0, all = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x, ++all) {
                uint32_t p = a.pixels[size_t(y) * a.width + x], q = b.pixels[size_t(y) * a.width + x];
                int d = std::abs(int(p >> 16) - int(q >> 16)) + std::abs(int((p >> 8) & 255) - int((q >> 8) & 255)) +
                        std::abs(int(p & 255) - int(q & 255));
                // The channel differences are added up: 16 in each makes 48 and still counts as
                // equal, 17 + 16 + 16 = 49 counts as changed.
                changed += d > 48;
            }
        if (all == 0) return 2;
        std::printf("%.3f\n", changed / all);
        return 0;
    }
    std::fprintf(stderr, "xwd_probe: unknown question\n");
    return 2;
}
