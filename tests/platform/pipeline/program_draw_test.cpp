// Pixel programs drawn through the pipeline: the level of detail texld
// takes from a quad's derivatives (and texldb, texldp, texldl and texldd from
// what they are given), vPos, vFace and oDepth, and fixed-function vertices
// feeding a program's colour and coordinate inputs.
#include "pipeline/pixel_program.h"
#include "shader_assembly.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pipeline_test;
using namespace umbra_test;

namespace {

constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

const uint32_t kLevelColors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};

// A 16 x 16 texture whose five levels are each one colour of kLevelColors.
std::shared_ptr<TextureStorage> LevelColoredTexture() {
    auto t = std::make_shared<TextureStorage>();
    t->format = D3DFMT_A8R8G8B8;
    for (UINT size = 16, level = 0; size >= 1; size /= 2, ++level) {
        auto s = MakeSurface(D3DFMT_A8R8G8B8, size, size);
        for (UINT i = 0; i < size * size; ++i) std::memcpy(s->bits.data() + 4 * i, &kLevelColors[level], 4);
        t->levels.push_back(s);
    }
    return t;
}

std::shared_ptr<const PixelProgram> Compile(const std::vector<DWORD>& tokens) {
    std::string why;
    auto p = CompilePixelProgram(tokens, &why);
    EXPECT_NE(p, nullptr) << why;
    return p;
}

// A quad over the whole target whose coordinates run from 0 to (su, sv).
std::vector<TexVertex> Quad(float w, float h, float su, float sv, D3DCOLOR color = 0xFFFFFFFF) {
    return {{0, h, 0.5f, 1, color, 0, sv},
            {0, 0, 0.5f, 1, color, 0, 0},
            {w, h, 0.5f, 1, color, su, sv},
            {w, 0, 0.5f, 1, color, su, 0}};
}

const DWORD r0 = Dst(D3DSPR_TEMP, 0), r0s = Src(D3DSPR_TEMP, 0), r1 = Dst(D3DSPR_TEMP, 1);
const DWORD r1s = Src(D3DSPR_TEMP, 1), t0 = Src(D3DSPR_TEXTURE, 0), s0 = Src(D3DSPR_SAMPLER, 0);
const DWORD oC0 = Dst(D3DSPR_COLOROUT, 0);
DWORD C(unsigned i, DWORD swizzle = D3DVS_NOSWIZZLE) { return Src(D3DSPR_CONST, i, swizzle); }

}  // namespace

TEST(ProgramDraw, TextureLevelsFollowTheQuadsDerivatives) {
    // c0.x is what each case puts in the coordinates' w (bias, divisor or level).
    auto fetch = [](DWORD control) {
        return Program(kPs2x)
            .DclPlain(D3DSPR_TEXTURE, 0, 0x3)
            .DclSampler(0)
            .I(D3DSIO_MOV, {r0, t0})
            .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 0x8), C(0, kX)})
            .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 0x3), t0})
            .I(D3DSIO_TEX, {r1, r0s, s0}, control)
            .I(D3DSIO_MOV, {oC0, r1s})
            .End();
    };
    const std::vector<DWORD> texld = fetch(0), texldp = fetch(1), texldb = fetch(2);
    const std::vector<DWORD> texldl = Program(kPs30)
                                          .Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x3)
                                          .DclSampler(0)
                                          .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 0x3), Src(D3DSPR_INPUT, 0)})
                                          .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 0x8), C(0, kX)})
                                          .I(D3DSIO_TEXLDL, {r1, r0s, s0})
                                          .I(D3DSIO_MOV, {oC0, r1s})
                                          .End();
    // texldd with d/dx = c1 and d/dy = c2, whatever the quad's own are.
    const std::vector<DWORD> texldd = Program(kPs2x)
                                          .DclPlain(D3DSPR_TEXTURE, 0, 0x3)
                                          .DclSampler(0)
                                          .I(D3DSIO_TEXLDD, {r1, t0, s0, C(1), C(2)})
                                          .I(D3DSIO_MOV, {oC0, r1s})
                                          .End();
    struct Case {
        const char* what;
        const std::vector<DWORD>& program;
        float su, sv, c0;  // texels a pixel along u and v; c0.x
        uint32_t expected;
        DWORD mipFilter = D3DTEXF_POINT;
    };
    const Case cases[] = {
        {"a texel a pixel", texld, 1, 1, 0, kLevelColors[0]},
        {"two texels a pixel", texld, 2, 2, 0, kLevelColors[1]},
        {"the longer of the two directions", texld, 4, 1, 0, kLevelColors[2]},
        {"magnified", texld, 0.25f, 0.25f, 0, kLevelColors[0]},
        {"past the last level", texld, 64, 64, 0, kLevelColors[4]},
        {"texldb adds w", texldb, 2, 2, 1, kLevelColors[2]},
        {"texldb subtracts a negative w", texldb, 8, 8, -2, kLevelColors[1]},
        {"texldp divides by w first", texldp, 8, 8, 2, kLevelColors[2]},
        {"texldl takes w", texldl, 1, 1, 3, kLevelColors[3]},
        {"texldd takes the derivatives it is given", texldd, 1, 1, 0, kLevelColors[2]},
        {"a linear mip filter between two levels", texld, 2 * std::sqrt(2.0f), 2 * std::sqrt(2.0f), 0, 0xFF008080,
         D3DTEXF_LINEAR},
    };
    auto texture = LevelColoredTexture();
    for (const Case& c : cases) {
        Target t(16, 16);
        t.state->pixelShader = Compile(c.program);
        t.state->textures[0] = texture;
        t.state->samplerState[0][D3DSAMP_MIPFILTER] = c.mipFilter;
        t.state->psConstantsF[0][0] = c.c0;
        const float ddx[4] = {4.0f / 16, 0, 0, 0}, ddy[4] = {0, 1.0f / 16, 0, 0};  // four texels along x
        std::memcpy(t.state->psConstantsF[1], ddx, sizeof ddx);
        std::memcpy(t.state->psConstantsF[2], ddy, sizeof ddy);
        DrawUp(t.pipeline, *t.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, Quad(16, 16, c.su, c.sv));
        const uint32_t got = t.Color(5, 6);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1) << c.what;
    }
}

TEST(ProgramDraw, DerivativesThroughThePipelineArePerPixelSteps) {
    // dsx and dsy of the coordinates, scaled by 16: u runs 0..2 over 16 pixels along x, v 0..1 along y.
    Target t(16, 16);
    t.state->pixelShader = Compile(Program(kPs2x)
                                       .DclPlain(D3DSPR_TEXTURE, 0, 0x3)
                                       .Def(0, 16, 16, 0, 1)
                                       .I(D3DSIO_DSX, {r0, t0})
                                       .I(D3DSIO_DSY, {r1, t0})
                                       .I(D3DSIO_MUL, {Dst(D3DSPR_TEMP, 0, 0x1), Src(D3DSPR_TEMP, 0, kX), C(0)})
                                       .I(D3DSIO_MUL, {Dst(D3DSPR_TEMP, 0, 0x2), Src(D3DSPR_TEMP, 1, kY), C(0)})
                                       .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 0xC), C(0, kZ)})
                                       .I(D3DSIO_MUL, {oC0, r0s, Src(D3DSPR_CONST, 1)})
                                       .Def(1, 0.25f, 0.5f, 1, 1)
                                       .End());
    DrawUp(t.pipeline, *t.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, Quad(16, 16, 2, 1));
    // r = 2 · 0.25, g = 1 · 0.5.
    for (UINT y : {0u, 7u, 15u})
        for (UINT x : {0u, 6u, 15u}) EXPECT_EQ(t.Color(x, y), 0x00808000u) << x << "," << y;
}

TEST(ProgramDraw, PositionFaceAndDepthOutput) {
    // vPos: the pixel's integer position; vFace: above 0 for clockwise triangles.
    Target pos(8, 8);
    pos.state->pixelShader = Compile(Program(kPs30)
                                         .DclPlain(D3DSPR_MISCTYPE, D3DSMO_POSITION, 0x3)
                                         .Def(0, 1.0f / 255, 1.0f / 255, 0, 1)
                                         .I(D3DSIO_MUL, {oC0, Src(D3DSPR_MISCTYPE, D3DSMO_POSITION), C(0)})
                                         .End());
    DrawUp(pos.pipeline, *pos.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 1, 1));
    EXPECT_EQ(pos.Color(5, 3) & 0x00FFFF00, 0x00050300u);
    EXPECT_EQ(pos.Color(7, 6) & 0x00FFFF00, 0x00070600u);

    Target face(8, 4);
    face.state->renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    face.state->pixelShader = Compile(Program(kPs30)
                                          .DclPlain(D3DSPR_MISCTYPE, D3DSMO_FACE, 0x1)
                                          .Def(0, 0, 1, 0, 1)
                                          .Def(1, 1, 0, 0, 1)
                                          .I(D3DSIO_CMP, {oC0, Src(D3DSPR_MISCTYPE, D3DSMO_FACE, kX), C(0), C(1)})
                                          .End());
    const std::vector<TexVertex> both = {
        {0, 0, 0.5f, 1, 0, 0, 0}, {4, 0, 0.5f, 1, 0, 0, 0}, {0, 4, 0.5f, 1, 0, 0, 0},   // clockwise on the screen
        {4, 0, 0.5f, 1, 0, 0, 0}, {4, 4, 0.5f, 1, 0, 0, 0}, {8, 0, 0.5f, 1, 0, 0, 0}};  // counter-clockwise
    DrawUp(face.pipeline, *face.state, kTexFvf, D3DPT_TRIANGLELIST, 2, both);
    EXPECT_EQ(face.Color(1, 1), 0xFF00FF00u) << "front";
    EXPECT_EQ(face.Color(5, 1), 0xFFFF0000u) << "back";

    // oDepth replaces the interpolated depth in the test and the buffer.
    Target depth(8, 8);
    depth.state->pixelShader = Compile(Program(kPs20)
                                           .Def(0, 0.25f, 0, 0, 0)
                                           .I(D3DSIO_MOV, {Dst(D3DSPR_DEPTHOUT, 0, 0x1), C(0, kX)})
                                           .I(D3DSIO_MOV, {oC0, C(0)})
                                           .End());
    DrawUp(depth.pipeline, *depth.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 1, 1));
    EXPECT_EQ(depth.Depth(3, 3), uint32_t(std::lround(0.25 * 0xFFFFFF)));
    // A quad in front (z 0.5 > 0.25 fails LESSEQUAL against the program's depth) draws nothing.
    depth.state->pixelShader = nullptr;
    DrawUp(depth.pipeline, *depth.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 1, 1, 0xFFFFFFFF));
    EXPECT_EQ(depth.Color(3, 3), 0x00400000u);
}

TEST(ProgramDraw, FixedFunctionVerticesFeedColoursAndCoordinatesFlatWhenAsked) {
    // ps_2_0 reading v0 and t0 from pre-transformed vertices: colour times (u, v, 0, 1).
    const std::vector<DWORD> tokens = Program(kPs20)
                                          .DclPlain(D3DSPR_INPUT, 0)
                                          .DclPlain(D3DSPR_TEXTURE, 0)
                                          .I(D3DSIO_MUL, {oC0, Src(D3DSPR_INPUT, 0), t0})
                                          .End();
    for (bool flat : {false, true}) {
        Target t(16, 16);
        t.state->pixelShader = Compile(tokens);
        t.state->renderState[D3DRS_SHADEMODE] = flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
        std::vector<TexVertex> q = Quad(16, 16, 1, 1);
        q[0].color = 0xFFFFFFFF, q[1].color = q[2].color = q[3].color = 0xFF000000;
        for (TexVertex& v : q) v.rhw = 2;  // w of 1/2 everywhere: a flat colour is not divided by it
        DrawUp(t.pipeline, *t.state, kTexFvf, D3DPT_TRIANGLESTRIP, 2, q);
        // At (4, 12), inside the first triangle: u = 0.25, v = 0.75, and the
        // colour is the first vertex's white when flat, half of it when not;
        // the coordinates' z and w read 0 (blue and alpha).
        EXPECT_EQ(t.Color(4, 12), flat ? 0x0040BF00u : 0x00206000u) << (flat ? "flat" : "smooth");
    }
}
