// Sampled texture formats: for each format, colours encoded here by the
// format's layout, drawn through a textured quad that samples every texel
// at its centre, and compared with what this file's own decoder says
// Direct3D 9 reads from those bits (missing channels read 1); and DXT1-DXT5
// blocks against the published decoding rules, computed here in floats.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace pipeline_test;

namespace {

struct Rgba {
    float r, g, b, a;
};

uint32_t Quantize(float v, int bits) { return uint32_t(std::lround(v * float((1u << bits) - 1))); }
float Level(uint64_t bits, int shift, int width) {
    return float((bits >> shift) & ((1u << width) - 1)) / float((1u << width) - 1);
}

// A half of a value that has one (the test colours do): sign, exponent, ten bits of mantissa.
uint64_t Half(float v) {
    if (v == 0) return 0;
    int e = 0;
    const float m = std::frexp(v, &e);  // v = m · 2^e, m in [0.5, 1)
    return uint64_t(e + 14) << 10 | uint64_t(std::lround((m * 2 - 1) * 1024));
}
float FromHalf(uint64_t h) {
    h &= 0xFFFF;
    if (h == 0) return 0;
    return std::ldexp(1 + float(h & 1023) / 1024, int(h >> 10) - 15);
}

struct FormatCase {
    D3DFORMAT format;
    std::function<uint64_t(const Rgba&)> encode;
    std::function<Rgba(uint64_t)> decode;
};

const FormatCase kFormats[] = {
    {D3DFMT_A8R8G8B8,
     [](const Rgba& c) {
         return uint64_t(Quantize(c.a, 8) << 24 | Quantize(c.r, 8) << 16 | Quantize(c.g, 8) << 8 | Quantize(c.b, 8));
     },
     [](uint64_t p) {
         return Rgba{Level(p, 16, 8), Level(p, 8, 8), Level(p, 0, 8), Level(p, 24, 8)};
     }},
    {D3DFMT_X8R8G8B8,
     [](const Rgba& c) { return uint64_t(Quantize(c.r, 8) << 16 | Quantize(c.g, 8) << 8 | Quantize(c.b, 8)); },
     [](uint64_t p) {
         return Rgba{Level(p, 16, 8), Level(p, 8, 8), Level(p, 0, 8), 1};
     }},
    {D3DFMT_R5G6B5,
     [](const Rgba& c) { return uint64_t(Quantize(c.r, 5) << 11 | Quantize(c.g, 6) << 5 | Quantize(c.b, 5)); },
     [](uint64_t p) {
         return Rgba{Level(p, 11, 5), Level(p, 5, 6), Level(p, 0, 5), 1};
     }},
    {D3DFMT_X1R5G5B5,
     [](const Rgba& c) { return uint64_t(Quantize(c.r, 5) << 10 | Quantize(c.g, 5) << 5 | Quantize(c.b, 5)); },
     [](uint64_t p) {
         return Rgba{Level(p, 10, 5), Level(p, 5, 5), Level(p, 0, 5), 1};
     }},
    {D3DFMT_A1R5G5B5,
     [](const Rgba& c) {
         return uint64_t((c.a >= 0.5f) << 15 | Quantize(c.r, 5) << 10 | Quantize(c.g, 5) << 5 | Quantize(c.b, 5));
     },
     [](uint64_t p) {
         return Rgba{Level(p, 10, 5), Level(p, 5, 5), Level(p, 0, 5), Level(p, 15, 1)};
     }},
    {D3DFMT_A4R4G4B4,
     [](const Rgba& c) {
         return uint64_t(Quantize(c.a, 4) << 12 | Quantize(c.r, 4) << 8 | Quantize(c.g, 4) << 4 | Quantize(c.b, 4));
     },
     [](uint64_t p) {
         return Rgba{Level(p, 8, 4), Level(p, 4, 4), Level(p, 0, 4), Level(p, 12, 4)};
     }},
    {D3DFMT_X4R4G4B4,
     [](const Rgba& c) { return uint64_t(Quantize(c.r, 4) << 8 | Quantize(c.g, 4) << 4 | Quantize(c.b, 4)); },
     [](uint64_t p) {
         return Rgba{Level(p, 8, 4), Level(p, 4, 4), Level(p, 0, 4), 1};
     }},
    {D3DFMT_A8, [](const Rgba& c) { return uint64_t(Quantize(c.a, 8)); },
     [](uint64_t p) {
         return Rgba{0, 0, 0, Level(p, 0, 8)};
     }},
    {D3DFMT_L8, [](const Rgba& c) { return uint64_t(Quantize(c.r, 8)); },
     [](uint64_t p) {
         return Rgba{Level(p, 0, 8), Level(p, 0, 8), Level(p, 0, 8), 1};
     }},
    {D3DFMT_A8L8, [](const Rgba& c) { return uint64_t(Quantize(c.a, 8) << 8 | Quantize(c.r, 8)); },
     [](uint64_t p) {
         return Rgba{Level(p, 0, 8), Level(p, 0, 8), Level(p, 0, 8), Level(p, 8, 8)};
     }},
    {D3DFMT_A2R10G10B10,
     [](const Rgba& c) {
         return uint64_t(Quantize(c.a, 2)) << 30 | Quantize(c.r, 10) << 20 | Quantize(c.g, 10) << 10 |
                Quantize(c.b, 10);
     },
     [](uint64_t p) {
         return Rgba{Level(p, 20, 10), Level(p, 10, 10), Level(p, 0, 10), Level(p, 30, 2)};
     }},
    {D3DFMT_A16B16G16R16F,
     [](const Rgba& c) { return Half(c.a) << 48 | Half(c.b) << 32 | Half(c.g) << 16 | Half(c.r); },
     [](uint64_t p) {
         return Rgba{FromHalf(p), FromHalf(p >> 16), FromHalf(p >> 32), FromHalf(p >> 48)};
     }},
    {D3DFMT_R32F,
     [](const Rgba& c) {
         uint32_t bits;
         std::memcpy(&bits, &c.r, 4);
         return uint64_t(bits);
     },
     [](uint64_t p) {
         float r;
         const uint32_t bits = uint32_t(p);
         std::memcpy(&r, &bits, 4);
         return Rgba{r, 1, 1, 1};
     }},
};

uint32_t ArgbOf(const Rgba& c) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

void ExpectNear(uint32_t got, uint32_t want, const std::string& what) {
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
            << what << std::hex << " got " << got << " want " << want;
}

// Every texel of a texture through a quad whose pixel centres fall on the
// texel centres, point sampled, modulated by white: the target's pixels, row by row.
std::vector<uint32_t> SampleEveryTexel(const std::shared_ptr<SurfaceStorage>& level) {
    auto texture = std::make_shared<TextureStorage>();
    texture->format = level->format;
    texture->levels.push_back(level);
    const UINT w = level->width, h = level->height;
    Target t(w, h);
    t.state->textures[0] = texture;
    const float x1 = float(w) - 0.5f, y1 = float(h) - 0.5f;
    std::vector<TexVertex> quad = {{-0.5f, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                   {-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                   {x1, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
    DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, quad);
    std::vector<uint32_t> out;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) out.push_back(t.Color(x, y));
    return out;
}

}  // namespace

TEST(TextureFormats, EachFormatSamplesWhatItsBitsSay) {
    const Rgba colors[] = {{1, 0, 0, 1}, {0.25f, 0.5f, 0.75f, 0.5f}, {0, 0, 0, 0}, {0.75f, 0.25f, 0.125f, 0.25f}};
    for (const FormatCase& f : kFormats) {
        auto level = MakeSurface(f.format, 4, 1);
        const UINT bytes = BytesPerPixel(f.format);
        std::vector<uint64_t> bits;
        for (UINT i = 0; i < 4; ++i) {
            bits.push_back(f.encode(colors[i]));
            std::memcpy(level->Row(0) + i * bytes, &bits.back(), bytes);
        }
        const std::vector<uint32_t> got = SampleEveryTexel(level);
        for (UINT i = 0; i < 4; ++i)
            ExpectNear(got[i], ArgbOf(f.decode(bits[i])),
                       "format " + std::to_string(f.format) + " texel " + std::to_string(i));
    }
}

namespace {

// The published rules: 5:6:5 end points scaled to [0, 1]; four colours c0,
// c1, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1 when c0 > c1 or in DXT2-5, else c0,
// c1, 1/2 (c0 + c1) and transparent black; DXT2/3 alpha a/15; DXT4/5 alpha
// eight steps from a0 to a1 when a0 > a1, else six, then 0 and 1.
Rgba PublishedColor(uint16_t c0, uint16_t c1, unsigned index, bool fourColors) {
    auto unpack = [](uint16_t c) {
        return Rgba{float(c >> 11) / 31, float((c >> 5) & 63) / 63, float(c & 31) / 31, 1};
    };
    const Rgba a = unpack(c0), b = unpack(c1);
    auto mix = [&](float wa, float wb) {
        return Rgba{wa * a.r + wb * b.r, wa * a.g + wb * b.g, wa * a.b + wb * b.b, 1};
    };
    if (index == 0) return a;
    if (index == 1) return b;
    if (fourColors || c0 > c1) return index == 2 ? mix(2.0f / 3, 1.0f / 3) : mix(1.0f / 3, 2.0f / 3);
    return index == 2 ? mix(0.5f, 0.5f) : Rgba{0, 0, 0, 0};
}

float PublishedAlpha(uint8_t a0, uint8_t a1, unsigned index) {
    const float f0 = a0 / 255.0f, f1 = a1 / 255.0f;
    if (index == 0) return f0;
    if (index == 1) return f1;
    if (a0 > a1) return (float(8 - index) * f0 + float(index - 1) * f1) / 7;
    if (index < 6) return (float(6 - index) * f0 + float(index - 1) * f1) / 5;
    return index == 6 ? 0.0f : 1.0f;
}

struct Block {
    uint16_t c0, c1;
    uint32_t colorIndices;  // two bits per texel, texel 0 lowest
    uint8_t a0, a1;         // DXT4/5 end points
    uint64_t alphaBits;     // DXT2/3: four bits per texel; DXT4/5: three
};

std::vector<uint8_t> Encode(D3DFORMAT format, const Block& b) {
    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) put(b.alphaBits, 8);
    if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        put(b.a0, 1);
        put(b.a1, 1);
        put(b.alphaBits, 6);
    }
    put(b.c0, 2);
    put(b.c1, 2);
    put(b.colorIndices, 4);
    return out;
}

Rgba Published(D3DFORMAT format, const Block& b, unsigned texel) {
    const bool dxt1 = format == D3DFMT_DXT1;
    Rgba c = PublishedColor(b.c0, b.c1, (b.colorIndices >> (2 * texel)) & 3, !dxt1);
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) c.a = float((b.alphaBits >> (4 * texel)) & 15) / 15;
    if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5)
        c.a = PublishedAlpha(b.a0, b.a1, (b.alphaBits >> (3 * texel)) & 7);
    return c;
}

}  // namespace

TEST(TextureFormats, CompressedBlocksDecodeByThePublishedRules) {
    // Every index of each mode over the sixteen texels; the second block of
    // each pair swaps the end points into the other mode.
    const uint32_t indices = 0xE4E4E4E4;  // 0, 1, 2, 3 in every row
    const Block blocks[] = {
        {0xF81F, 0x07E0, indices, 200, 40, 0xFEDCBA9876543210ull},  // c0 > c1, a0 > a1
        {0x07E0, 0xF81F, indices, 40, 200, 0x0123456789ABCDEFull},  // c0 < c1, a0 < a1
        {0x8410, 0x8410, 0x1B1B1B1B, 255, 0, 0x00FAC688FAC688ull},  // equal end points
        {0x001F, 0xFFE0, 0x55AAFF00, 0, 255, 0xFAC688FAC688FAull},
    };
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
        // Four blocks side by side: a 16 x 4 texture.
        auto level = MakeSurface(format, 16, 4);
        std::vector<uint8_t> row;
        for (const Block& b : blocks) {
            const auto bytes = Encode(format, b);
            row.insert(row.end(), bytes.begin(), bytes.end());
        }
        ASSERT_EQ(row.size(), level->pitch);
        std::memcpy(level->Row(0), row.data(), row.size());
        const std::vector<uint32_t> got = SampleEveryTexel(level);
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 16; ++x)
                ExpectNear(
                    got[y * 16 + x], ArgbOf(Published(format, blocks[x / 4], y * 4 + x % 4)),
                    "format " + std::to_string(format) + " texel " + std::to_string(x) + "," + std::to_string(y));
    }
}

TEST(TextureFormats, CompressedLevelsSmallerThanABlockReadItsFirstTexels) {
    // A 2 x 2 level is one block, of which it shows the top-left 2 x 2 texels.
    auto level = MakeSurface(D3DFMT_DXT1, 2, 2);
    const Block b{0xF800, 0x001F, 0x00000E04, 0, 0, 0};  // row 0: 0, 1; row 1: 2, 3 (c0 > c1: four colours)
    const auto bytes = Encode(D3DFMT_DXT1, b);
    std::memcpy(level->Row(0), bytes.data(), bytes.size());
    const std::vector<uint32_t> got = SampleEveryTexel(level);
    for (UINT i = 0; i < 4; ++i)
        ExpectNear(got[i], ArgbOf(Published(D3DFMT_DXT1, b, (i / 2) * 4 + i % 2)), "texel " + std::to_string(i));
}
