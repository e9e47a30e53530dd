// Sampling beyond the plain 2D texture: cube textures (the face of the
// direction's largest component, each face's edges clamped) by given
// directions and by the fixed-function reflection vector, volume textures
// with their third address mode, the anisotropic filter, the mip level bias,
// sRGB texels read as linear and colours written as sRGB; and every vector
// width and thread count giving the same bits for all of it.
#include "pipeline/pixel_program.h"
#include "pipeline/spans.h"
#include "shader_assembly.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace pipeline_test;

namespace {

struct Tex3Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v, w;
};
constexpr DWORD kTex3Fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// A quad over the whole target whose every vertex has the coordinates (u, v, w).
std::vector<Tex3Vertex> Quad(float w, float h, float s, float t, float r, D3DCOLOR color = 0xFFFFFFFF) {
    return {{0, h, 0.5f, 1, color, s, t, r},
            {0, 0, 0.5f, 1, color, s, t, r},
            {w, h, 0.5f, 1, color, s, t, r},
            {w, 0, 0.5f, 1, color, s, t, r}};
}

// A cube texture of `edge` texels, one level, texel (x, y) of face f as `texel(f, x, y)`.
std::shared_ptr<TextureStorage> Cube(UINT edge, const std::function<uint32_t(UINT, UINT, UINT)>& texel) {
    auto t = std::make_shared<TextureStorage>();
    t->format = D3DFMT_A8R8G8B8;
    t->type = D3DRTYPE_CUBETEXTURE;
    for (UINT f = 0; f < 6; ++f) {
        auto s = MakeSurface(D3DFMT_A8R8G8B8, edge, edge);
        for (UINT y = 0; y < edge; ++y)
            for (UINT x = 0; x < edge; ++x) {
                const uint32_t v = texel(f, x, y);
                std::memcpy(s->Row(y) + 4 * x, &v, 4);
            }
        t->levels.push_back(s);
    }
    return t;
}

// A volume texture of one level, texel (x, y, z) as `texel(x, y, z)`.
std::shared_ptr<TextureStorage> Volume(UINT w, UINT h, UINT d, const std::function<uint32_t(UINT, UINT, UINT)>& texel) {
    auto s = std::make_shared<SurfaceStorage>();
    s->format = D3DFMT_A8R8G8B8;
    s->width = w, s->height = h, s->depth = d;
    s->pitch = 4 * w;
    s->slicePitch = s->pitch * h;
    s->memory.reset(new uint8_t[size_t(s->slicePitch) * d]);
    s->bits = std::span<uint8_t>(s->memory.get(), size_t(s->slicePitch) * d);
    for (UINT z = 0; z < d; ++z)
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const uint32_t v = texel(x, y, z);
                std::memcpy(s->bits.data() + z * s->slicePitch + y * s->pitch + 4 * x, &v, 4);
            }
    auto t = std::make_shared<TextureStorage>();
    t->format = D3DFMT_A8R8G8B8;
    t->type = D3DRTYPE_VOLUMETEXTURE;
    t->levels.push_back(s);
    return t;
}

// A 2D texture of one format with its levels, each `texel(level, x, y)` as A8R8G8B8.
std::shared_ptr<TextureStorage> Texture2D(UINT size, UINT levels,
                                          const std::function<uint32_t(UINT, UINT, UINT)>& texel) {
    auto t = std::make_shared<TextureStorage>();
    t->format = D3DFMT_X8R8G8B8;
    for (UINT l = 0; l < levels; ++l) {
        const UINT side = std::max(1u, size >> l);
        auto s = MakeSurface(D3DFMT_X8R8G8B8, side, side);
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x) {
                const uint32_t v = texel(l, x, y);
                std::memcpy(s->Row(y) + 4 * x, &v, 4);
            }
        t->levels.push_back(s);
    }
    return t;
}

void ExpectNear(uint32_t got, uint32_t want, int tolerance, const std::string& what) {
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
            << what << std::hex << " got " << got << " want " << want;
}

uint32_t Sample(const std::shared_ptr<TextureStorage>& texture, float s, float t, float r,
                const std::function<void(PipelineState&)>& set = {}) {
    Target target(1, 1);
    target.state->textures[0] = texture;
    if (set) set(*target.state);
    DrawUp(target.pipeline, *target.state, kTex3Fvf, D3DPT_TRIANGLESTRIP, 2, Quad(1, 1, s, t, r));
    return target.Color(0, 0);
}

}  // namespace

TEST(CubeSampling, TheLargestComponentChoosesTheFaceAndTheOtherTwoThePlaceOnIt) {
    // Texel (x, y) of face f reads f in red and 2y + x in green.
    const auto cube = Cube(2, [](UINT f, UINT x, UINT y) { return 0xFF000000u | f << 16 | (2 * y + x) << 8; });
    struct Case {
        float s, t, r;
        UINT face, x, y;
    } cases[] = {
        // Each face seen from inside: +X has u along -z and v along -y, and so on.
        {1, 0.5f, 0.5f, D3DCUBEMAP_FACE_POSITIVE_X, 0, 0},
        {1, -0.5f, -0.5f, D3DCUBEMAP_FACE_POSITIVE_X, 1, 1},
        {-1, 0.5f, 0.5f, D3DCUBEMAP_FACE_NEGATIVE_X, 1, 0},
        {0.5f, 1, 0.5f, D3DCUBEMAP_FACE_POSITIVE_Y, 1, 1},
        {0.5f, -1, 0.5f, D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 0},
        {0.5f, 0.5f, 1, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0},
        {0.5f, 0.5f, -1, D3DCUBEMAP_FACE_NEGATIVE_Z, 0, 0},
        {-0.5f, -0.5f, -3, D3DCUBEMAP_FACE_NEGATIVE_Z, 1, 1},  // the length does not matter
        // Ties: z before y before x.
        {1, 1, 1, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0},
        {1, -1, 0.5f, D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sample(cube, c.s, c.t, c.r), 0xFF000000u | c.face << 16 | (2 * c.y + c.x) << 8)
            << c.s << "," << c.t << "," << c.r;
}

TEST(CubeSampling, FaceEdgesClampWhateverTheAddressModes) {
    // +X: the left column red, the right green. At its left edge a wrapping
    // linear filter would take in the green column; a cube face is clamped.
    const auto cube =
        Cube(2, [](UINT f, UINT x, UINT) { return f == 0 ? (x ? 0xFF00FF00u : 0xFFFF0000u) : 0xFF0000FFu; });
    const uint32_t edge = Sample(cube, 1, 0, 0.999f, [](PipelineState& s) {
        s.samplerState[0][D3DSAMP_MAGFILTER] = s.samplerState[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
        s.samplerState[0][D3DSAMP_ADDRESSU] = s.samplerState[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    });
    EXPECT_EQ(edge, 0xFFFF0000u);
}

TEST(CubeSampling, TheFixedFunctionReflectionVectorLooksUpTheCube) {
    // A quad facing the eye at z = 5 reflects the view straight back: the -Z face.
    const auto cube = Cube(1, [](UINT f, UINT, UINT) { return 0xFF000000u | (f * 40) << 16; });
    Target t(16, 16);
    D3DMATRIX projection{};
    projection._11 = projection._22 = projection._33 = projection._34 = 1;
    projection._43 = -1;  // clip z = eye z - 1, w = eye z
    t.state->projection = projection;
    t.state->textures[0] = cube;
    t.state->stageState[0][D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
    t.state->stageState[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT3;
    t.state->textureTransform[0] = Identity();
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    };
    const std::vector<NormalVertex> quad = {
        {-1, -1, 5, 0, 0, -1}, {-1, 1, 5, 0, 0, -1}, {1, -1, 5, 0, 0, -1}, {1, 1, 5, 0, 0, -1}};
    t.state->renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    ASSERT_EQ(DrawUp(t.pipeline, *t.state, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPT_TRIANGLESTRIP, 2, quad), D3D_OK);
    EXPECT_EQ(t.Color(8, 8), 0xFF000000u | (D3DCUBEMAP_FACE_NEGATIVE_Z * 40) << 16);
}

TEST(CubeSampling, APixelProgramsTexldReadsCubeAndVolumeSamplers) {
    using namespace umbra_test;
    // ps_2_0: dcl t0.xyz; dcl_cube (or dcl_volume) s0; texld r0, t0, s0; mov oC0, r0.
    auto program = [](DWORD type) {
        std::string why;
        auto p = CompilePixelProgram(
            Program(kPs20)
                .DclPlain(D3DSPR_TEXTURE, 0, 0x7)
                .DclSampler(0, type)
                .I(D3DSIO_TEX, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_TEXTURE, 0), Src(D3DSPR_SAMPLER, 0)})
                .I(D3DSIO_MOV, {Dst(D3DSPR_COLOROUT, 0), Src(D3DSPR_TEMP, 0)})
                .End(),
            &why);
        EXPECT_NE(p, nullptr) << why;
        return p;
    };
    const auto cube = Cube(2, [](UINT f, UINT x, UINT y) { return 0xFF000000u | f << 16 | (2 * y + x) << 8; });
    const auto volume = Volume(2, 2, 2, [](UINT x, UINT y, UINT z) { return 0xFF000000u | x << 16 | y << 8 | z; });
    auto set = [](std::shared_ptr<const PixelProgram> p) { return [p](PipelineState& s) { s.pixelShader = p; }; };
    EXPECT_EQ(Sample(cube, -1, 0.5f, 0.5f, set(program(D3DSTT_CUBE))), 0xFF000000u | 1u << 16 | 1u << 8);
    EXPECT_EQ(Sample(volume, 0.75f, 0.25f, 0.75f, set(program(D3DSTT_VOLUME))), 0xFF010001u);
}

TEST(VolumeSampling, ThreeCoordinatesWithTheirOwnAddressModes) {
    // Texel (x, y, z) is red where x is 1, green where y is, blue where z is.
    const auto volume = Volume(2, 2, 2, [](UINT x, UINT y, UINT z) {
        return 0xFF000000u | (x ? 0xFF0000u : 0) | (y ? 0xFF00u : 0) | (z ? 0xFFu : 0);
    });
    EXPECT_EQ(Sample(volume, 0.25f, 0.75f, 0.75f), 0xFF00FFFFu);
    EXPECT_EQ(Sample(volume, 0.75f, 0.25f, 0.25f), 0xFFFF0000u);
    auto linear = [](PipelineState& s) {
        s.samplerState[0][D3DSAMP_MAGFILTER] = s.samplerState[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    };
    ExpectNear(Sample(volume, 0.25f, 0.25f, 0.5f, linear), 0xFF000080u, 1, "halfway between the slices");
    for (auto [mode, blue] : {std::pair{D3DTADDRESS_WRAP, 0u}, std::pair{D3DTADDRESS_CLAMP, 0xFFu}}) {
        const uint32_t got = Sample(volume, 0.25f, 0.25f, 1.25f,
                                    [mode](PipelineState& s) { s.samplerState[0][D3DSAMP_ADDRESSW] = mode; });
        EXPECT_EQ(got, 0xFF000000u | blue) << "address mode " << mode;
    }
}

TEST(Filtering, AnisotropicSamplesAlongTheLongAxisAtTheShortOnesLevel) {
    // 64 x 64, every level red over blue but the last, 1 x 1 and purple.
    const auto texture = Texture2D(64, 7, [](UINT level, UINT, UINT y) {
        if (level == 6) return 0xFF800080u;
        return y < (32u >> level) ? 0xFFFF0000u : 0xFF0000FFu;
    });
    // Four pixels across sixteen repeats (256 texels a pixel), one texel a pixel down.
    auto draw = [&](DWORD minFilter, DWORD maxAnisotropy) {
        Target t(4, 64);
        t.state->textures[0] = texture;
        DWORD* ss = t.state->samplerState[0];
        ss[D3DSAMP_MINFILTER] = minFilter;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MAXANISOTROPY] = maxAnisotropy;
        std::vector<TexVertex> quad = {{0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                       {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                       {4, 64, 0.5f, 1, 0xFFFFFFFF, 16, 1},
                                       {4, 0, 0.5f, 1, 0xFFFFFFFF, 16, 0}};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, quad);
        return std::pair{t.Color(1, 8), t.Color(1, 56)};
    };
    // Isotropic: the level of the long axis, all of the picture in one texel.
    EXPECT_EQ(draw(D3DTEXF_LINEAR, 16), std::pair(0xFF800080u, 0xFF800080u));
    EXPECT_EQ(draw(D3DTEXF_ANISOTROPIC, 1), std::pair(0xFF800080u, 0xFF800080u));
    // Sixteen samples along the long axis: level 4, where red and blue are still apart.
    EXPECT_EQ(draw(D3DTEXF_ANISOTROPIC, 16), std::pair(0xFFFF0000u, 0xFF0000FFu));
}

TEST(Filtering, TheMipLevelBiasMovesTheLevelOfDetail) {
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    const auto texture = Texture2D(8, 4, [&](UINT level, UINT, UINT) { return colors[level]; });
    // A 4-pixel quad over the 8-texel level: level of detail 1.
    for (auto [bias, level] : {std::pair{0.0f, 1}, std::pair{-1.0f, 0}, std::pair{1.0f, 2}, std::pair{-0.4f, 1},
                               std::pair{-0.6f, 0}, std::pair{5.0f, 3}}) {
        Target t(4, 4);
        t.state->textures[0] = texture;
        t.state->samplerState[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
        t.state->samplerState[0][D3DSAMP_MIPMAPLODBIAS] = Bits(bias);
        std::vector<TexVertex> quad = {{0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                       {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                       {4, 4, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                       {4, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, quad);
        EXPECT_EQ(t.Color(1, 1), colors[level]) << "bias " << bias;
    }
}

namespace {

float FromSrgb(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f; }
uint32_t Byte(float v) { return uint32_t(std::lround(v * 255)); }

}  // namespace

TEST(Srgb, TexelsReadAsLinearAndColoursWriteAsSrgbBlendedInLinear) {
    const auto grey = Texture2D(1, 1, [](UINT, UINT, UINT) { return 0xFF808080u; });
    const uint32_t linear = Byte(FromSrgb(128 / 255.0f));  // 55
    EXPECT_EQ(Sample(grey, 0.5f, 0.5f, 0, [](PipelineState& s) { s.samplerState[0][D3DSAMP_SRGBTEXTURE] = TRUE; }),
              0xFF000000u | linear * 0x010101u);
    EXPECT_EQ(Sample(grey, 0.5f, 0.5f, 0), 0xFF808080u) << "without the state the texel is read as it is";

    // Half grey written as sRGB; then white at half alpha over a dark target, blended as linear.
    Target t(2, 1);
    t.state->renderState[D3DRS_SRGBWRITEENABLE] = TRUE;
    t.state->stageState[0][D3DTSS_COLOROP] = t.state->stageState[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    DrawUp(t.pipeline, *t.state, kTex3Fvf, D3DPT_TRIANGLESTRIP, 2, Quad(1, 1, 0, 0, 0, 0xFF808080));
    EXPECT_EQ(t.Color(0, 0), 0xFF000000u | Byte(ToSrgb(128 / 255.0f)) * 0x010101u);
    D3DVIEWPORT9 vp{0, 0, 2, 1, 0, 1};
    t.pipeline.Clear({}, D3DCLEAR_TARGET, 0xFF404040, 1, 0, vp, nullptr);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE, rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA,
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    std::vector<Tex3Vertex> quad = Quad(2, 1, 0, 0, 0, 0x80FFFFFF);
    DrawUp(t.pipeline, *t.state, kTex3Fvf, D3DPT_TRIANGLESTRIP, 2, quad);
    const float a = 128 / 255.0f, dst = FromSrgb(64 / 255.0f);
    ExpectNear(t.Color(1, 0) & 0xFFFFFF, Byte(ToSrgb(a + dst * (1 - a))) * 0x010101u, 1, "blended");
}

namespace {

// Random textured triangles with three random coordinates a vertex, over
// random sampler states, textures of every kind and format here, sRGB and
// blending: the target's bytes.
std::vector<uint8_t> RenderRandomSampling(unsigned threads) {
    const UINT w = 70, h = 45;
    Pipeline p(threads);
    auto color = MakeSurface(D3DFMT_A8R8G8B8, w, h), depth = MakeSurface(D3DFMT_D24S8, w, h);
    p.SetTargets(color, depth);
    D3DVIEWPORT9 vp{0, 0, w, h, 0, 1};
    p.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF304050, 1, 0, vp, nullptr);
    std::mt19937 rng(7);
    auto pick = [&](std::initializer_list<DWORD> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
    };
    auto bytes = [&](UINT, UINT, UINT) { return std::uniform_int_distribution<uint32_t>()(rng); };
    auto dxt = std::make_shared<TextureStorage>();
    dxt->format = D3DFMT_DXT1;
    for (UINT side : {8u, 4u, 2u, 1u}) {
        auto s = MakeSurface(D3DFMT_DXT1, side, side);
        for (uint8_t& b : s->bits) b = uint8_t(rng());
        dxt->levels.push_back(s);
    }
    const std::shared_ptr<TextureStorage> textures[] = {Texture2D(8, 4, bytes), dxt, Cube(4, bytes),
                                                        Volume(4, 4, 4, bytes)};
    auto s = DefaultState(w, h);
    s->renderState[D3DRS_LIGHTING] = FALSE;
    std::uniform_real_distribution<float> X(-8.0f, float(w) + 8), Y(-8.0f, float(h) + 8), Q(0.2f, 2.0f), U(-1.5f, 2.5f);
    for (int state = 0; state < 40; ++state) {
        s->textures[0] = textures[state % 4];
        DWORD* ss = s->samplerState[0];
        ss[D3DSAMP_MINFILTER] = pick({D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC});
        ss[D3DSAMP_MAGFILTER] = pick({D3DTEXF_POINT, D3DTEXF_LINEAR});
        ss[D3DSAMP_MIPFILTER] = pick({D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR});
        ss[D3DSAMP_MAXANISOTROPY] = pick({1, 4, 16});
        ss[D3DSAMP_MIPMAPLODBIAS] = Bits(float(pick({0, 1, 2})) - 1);
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] =
            pick({D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR});
        ss[D3DSAMP_SRGBTEXTURE] = pick({FALSE, TRUE});
        DWORD* rs = s->renderState;
        rs[D3DRS_SRGBWRITEENABLE] = pick({FALSE, TRUE});
        rs[D3DRS_ALPHABLENDENABLE] = pick({FALSE, TRUE});
        rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA, rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        std::vector<Tex3Vertex> v;
        for (int i = 0; i < 30; ++i)
            v.push_back({X(rng), Y(rng), 0.5f, Q(rng), uint32_t(rng()), U(rng), U(rng), U(rng)});
        DrawUp(p, *s, kTex3Fvf, D3DPT_TRIANGLELIST, 10, v);
    }
    p.Flush();
    return {color->bits.begin(), color->bits.end()};
}

}  // namespace

TEST(Filtering, EveryWidthAndThreadCountGivesTheSameBitsForEveryKindOfSampling) {
    UseReferenceSpans(true);
    const std::vector<uint8_t> reference = RenderRandomSampling(1);
    EXPECT_TRUE(RenderRandomSampling(4) == reference) << "four threads differ from one";
    UseReferenceSpans(false);
    for (VectorWidth width : {VectorWidth::kScalar, VectorWidth::kSse2, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
        if (!MachineRuns(width)) continue;
        UseVectorWidth(width);
        EXPECT_TRUE(RenderRandomSampling(1) == reference) << "width " << int(width) << " differs from the reference";
    }
    UseVectorWidth(DefaultVectorWidth());
}
