// The span functions chosen by key: every width the machine runs gives the
// bits of the general span at the scalar width on random states and
// triangles, and every span computes depth by the one formula, so that a
// depth-only pass and an EQUAL pass of the same triangles agree.
#include "pipeline/draw_context.h"
#include "pipeline/pixel_program.h"
#include "pipeline/spans.h"
#include "shader_assembly.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace pipeline_test;
using namespace umbra_test;

namespace {

// Random pre-transformed triangles over a w × h target, with depths and
// colours of their own, some reaching past the edges.
std::vector<TexVertex> RandomTriangles(std::mt19937& rng, int count, UINT w, UINT h) {
    std::uniform_real_distribution<float> X(-8.0f, float(w) + 8), Y(-8.0f, float(h) + 8), Z(0.0f, 1.0f), Q(0.2f, 2.0f),
        U(-1.5f, 2.5f);
    std::uniform_int_distribution<uint32_t> C;
    std::vector<TexVertex> v;
    for (int i = 0; i < 3 * count; ++i) v.push_back({X(rng), Y(rng), Z(rng), Q(rng), C(rng), U(rng), U(rng)});
    return v;
}

constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::shared_ptr<TextureStorage> SmallTexture(D3DFORMAT format = D3DFMT_A8R8G8B8, UINT w = 8, UINT h = 8) {
    auto tex = std::make_shared<TextureStorage>();
    tex->format = format;
    auto level = MakeSurface(format, w, h);
    for (size_t i = 0; i < level->bits.size(); ++i) level->bits[i] = uint8_t(i * 53 + 11);
    tex->levels.push_back(level);
    return tex;
}

// Pixel programs for the random states: a texture times the colour; one
// with derivatives, texkill and a biased fetch; one with a branch on a
// predicate, vPos, vFace and oDepth; one with a loop through aL left by
// breakc and a fetch at a given level.
std::vector<std::shared_ptr<const PixelProgram>> Programs() {
    const DWORD r0 = Dst(D3DSPR_TEMP, 0), r1 = Dst(D3DSPR_TEMP, 1), r2 = Dst(D3DSPR_TEMP, 2);
    const DWORD r0s = Src(D3DSPR_TEMP, 0), r1s = Src(D3DSPR_TEMP, 1), r2s = Src(D3DSPR_TEMP, 2);
    const DWORD t0 = Src(D3DSPR_TEXTURE, 0), v0 = Src(D3DSPR_INPUT, 0);
    const DWORD s0 = Src(D3DSPR_SAMPLER, 0), oC0 = Dst(D3DSPR_COLOROUT, 0);
    auto c = [](unsigned i, DWORD swizzle = D3DVS_NOSWIZZLE) { return Src(D3DSPR_CONST, i, swizzle); };
    const std::vector<DWORD> sources[] = {
        Program(kPs20)
            .DclPlain(D3DSPR_INPUT, 0)
            .DclPlain(D3DSPR_TEXTURE, 0, 0x3)
            .DclSampler(0)
            .I(D3DSIO_TEX, {r0, t0, s0})
            .I(D3DSIO_MUL, {oC0, r0s, v0})
            .End(),
        Program(kPs2x)
            .DclPlain(D3DSPR_INPUT, 0)
            .DclPlain(D3DSPR_TEXTURE, 0, 0x3)
            .DclSampler(0)
            .I(D3DSIO_DSX, {r1, t0})
            .I(D3DSIO_DSY, {r2, t0})
            .I(D3DSIO_ADD, {r1, r1s, r2s})
            .I(D3DSIO_MAD, {r0, r1s, c(0), v0})
            .I(D3DSIO_SUB, {r2, t0, c(1, kX)})
            .I(D3DSIO_TEXKILL, {Dst(D3DSPR_TEMP, 2, 0x1)})
            .I(D3DSIO_TEX, {r1, t0, s0}, 2)
            .I(D3DSIO_MUL, {oC0, r0s, r1s})
            .End(),
        Program(kPs30)
            .Dcl(D3DDECLUSAGE_COLOR, 0, 0)
            .Dcl(D3DDECLUSAGE_TEXCOORD, 0, 1, D3DSPR_INPUT, 0x3)
            .DclPlain(D3DSPR_MISCTYPE, D3DSMO_POSITION, 0x3)
            .DclPlain(D3DSPR_MISCTYPE, D3DSMO_FACE, 0x1)
            .I(D3DSIO_SETP, {Dst(D3DSPR_PREDICATE, 0, 0x1), Src(D3DSPR_INPUT, 1, kX), c(0, kX)}, D3DSPC_GT)
            .I(D3DSIO_IF, {Src(D3DSPR_PREDICATE, 0, kX)})
            .I(D3DSIO_MUL,
               {r0, Src(D3DSPR_MISCTYPE, D3DSMO_POSITION, D3DVS_X_X | D3DVS_Y_Y | D3DVS_Z_X | D3DVS_W_Y), c(2)})
            .I(D3DSIO_ELSE, {})
            .I(D3DSIO_MOV, {r0, v0})
            .I(D3DSIO_ENDIF, {})
            .I(D3DSIO_CMP, {r1, Src(D3DSPR_MISCTYPE, D3DSMO_FACE, kX), c(3), c(4)})
            .I(D3DSIO_MUL, {oC0, r0s, r1s})
            .I(D3DSIO_MOV, {Dst(D3DSPR_DEPTHOUT, 0, 0x1), Src(D3DSPR_INPUT, 1, kY)})
            .End(),
        Program(kPs30)
            .Dcl(D3DDECLUSAGE_TEXCOORD, 0, 0, D3DSPR_INPUT, 0x3)
            .DclSampler(0)
            .DefI(0, 4, 5, 1, 0)
            .I(D3DSIO_MOV, {r0, c(0, kX)})
            .I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)})
            .I(D3DSIO_ADD, {r0, r0s, Src(D3DSPR_CONST, 0) | D3DVS_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)})
            .I(D3DSIO_BREAKC, {Src(D3DSPR_TEMP, 0, kX), Src(D3DSPR_INPUT, 0, kX)}, D3DSPC_GT)
            .I(D3DSIO_ENDLOOP, {})
            .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 1, 0x3), v0})
            .I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 1, 0xC), c(1, kX)})
            .I(D3DSIO_TEXLDL, {r2, r1s, s0})
            .I(D3DSIO_ADD, {oC0, r0s, r2s})
            .End(),
    };
    std::vector<std::shared_ptr<const PixelProgram>> programs;
    for (const auto& tokens : sources) {
        std::string why;
        programs.push_back(CompilePixelProgram(tokens, &why));
        EXPECT_NE(programs.back(), nullptr) << why;
    }
    return programs;
}

// A random state of everything the span key holds.
void RandomState(std::mt19937& rng, PipelineState& s, const std::shared_ptr<TextureStorage>& texture) {
    auto pick = [&](std::initializer_list<DWORD> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
    };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const DWORD funcs[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                           D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    auto func = [&] { return funcs[std::uniform_int_distribution<int>(0, 7)(rng)]; };
    auto op = [&] { return DWORD(std::uniform_int_distribution<int>(D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR)(rng)); };
    auto count = [&] { return pick({D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR}); };
    DWORD* rs = s.renderState;
    rs[D3DRS_CULLMODE] = pick({D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW});
    rs[D3DRS_SHADEMODE] = chance(20) ? DWORD(D3DSHADE_FLAT) : DWORD(D3DSHADE_GOURAUD);
    rs[D3DRS_ZENABLE] = chance(80);
    rs[D3DRS_ZFUNC] = chance(50) ? pick({D3DCMP_LESSEQUAL, D3DCMP_LESS}) : func();
    rs[D3DRS_ZWRITEENABLE] = chance(60);
    rs[D3DRS_STENCILENABLE] = chance(60);
    rs[D3DRS_TWOSIDEDSTENCILMODE] = chance(50);
    const bool counting = chance(40), testOnly = chance(30);
    for (D3DRENDERSTATETYPE f : {D3DRS_STENCILFUNC, D3DRS_CCW_STENCILFUNC})
        rs[f] = counting ? DWORD(D3DCMP_ALWAYS) : func();
    for (D3DRENDERSTATETYPE o : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                                 D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
        rs[o] = testOnly ? DWORD(D3DSTENCILOP_KEEP) : counting ? count() : op();
    rs[D3DRS_STENCILREF] = pick({0, 1, 2, 0x15, 0x1FF});
    rs[D3DRS_STENCILMASK] = pick({0xFFFFFFFF, 0x0F, 0xF1});
    rs[D3DRS_STENCILWRITEMASK] = pick({0xFFFFFFFF, 0x0F, 0x3C});
    rs[D3DRS_COLORWRITEENABLE] = chance(20) ? 0 : chance(80) ? 0xF : pick({1, 2, 4, 8, 5});
    rs[D3DRS_ALPHABLENDENABLE] = chance(50);
    const bool sourceAlpha = chance(60);
    rs[D3DRS_SRCBLEND] =
        sourceAlpha ? DWORD(D3DBLEND_SRCALPHA) : pick({D3DBLEND_ONE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO});
    rs[D3DRS_DESTBLEND] = sourceAlpha ? DWORD(D3DBLEND_INVSRCALPHA) : pick({D3DBLEND_ONE, D3DBLEND_SRCCOLOR});
    rs[D3DRS_BLENDOP] =
        sourceAlpha ? DWORD(D3DBLENDOP_ADD) : pick({D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_MAX});
    rs[D3DRS_ALPHATESTENABLE] = chance(25);
    rs[D3DRS_ALPHAFUNC] = func();
    rs[D3DRS_ALPHAREF] = pick({0, 0x40, 0x80, 0xFF});
    rs[D3DRS_SPECULARENABLE] = chance(10);
    DWORD* ts = s.stageState[0];
    // The diffuse colour alone, the texture modulating it (or, when none is
    // set, the stage passing the diffuse colour through), or a combination
    // only the general span does.
    const int combiner = std::uniform_int_distribution<int>(0, 3)(rng);
    s.textures[0] = combiner == 1 ? nullptr : texture;
    const DWORD colorOps[] = {D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTOP_ADDSIGNED};
    ts[D3DTSS_COLOROP] = colorOps[combiner];
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    ts[D3DTSS_ALPHAOP] =
        combiner == 0 ? DWORD(D3DTOP_SELECTARG2) : pick({D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_SELECTARG2});
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    s.samplerState[0][D3DSAMP_MAGFILTER] = s.samplerState[0][D3DSAMP_MINFILTER] = pick({D3DTEXF_POINT, D3DTEXF_LINEAR});
    // A third of the states are the passes of a shadow-volume frame, the
    // common work that the specialised spans are for.
    switch (std::uniform_int_distribution<int>(0, 8)(rng)) {
    case 0:  // lit surfaces, half of them textured
        rs[D3DRS_ZENABLE] = TRUE, rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL, rs[D3DRS_ZWRITEENABLE] = TRUE;
        rs[D3DRS_STENCILENABLE] = rs[D3DRS_ALPHABLENDENABLE] = rs[D3DRS_ALPHATESTENABLE] = FALSE;
        rs[D3DRS_COLORWRITEENABLE] = 0xF, rs[D3DRS_SPECULARENABLE] = FALSE;
        ts[D3DTSS_COLOROP] = ts[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
        if (chance(50)) s.textures[0] = texture, ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        break;
    case 1:  // shadow volumes
        rs[D3DRS_ZENABLE] = TRUE, rs[D3DRS_ZWRITEENABLE] = FALSE, rs[D3DRS_COLORWRITEENABLE] = 0;
        rs[D3DRS_ZFUNC] = pick({D3DCMP_LESSEQUAL, D3DCMP_LESS});
        rs[D3DRS_STENCILENABLE] = TRUE, rs[D3DRS_ALPHATESTENABLE] = FALSE;
        rs[D3DRS_STENCILFUNC] = rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
        rs[D3DRS_STENCILPASS] = count(), rs[D3DRS_STENCILZFAIL] = count();
        rs[D3DRS_CCW_STENCILPASS] = count(), rs[D3DRS_CCW_STENCILZFAIL] = count();
        break;
    case 2:  // the darkening where the stencil counts
        rs[D3DRS_ZENABLE] = FALSE, rs[D3DRS_STENCILENABLE] = TRUE, rs[D3DRS_ALPHATESTENABLE] = FALSE;
        rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
        rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
        rs[D3DRS_ALPHABLENDENABLE] = TRUE, rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA, rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        rs[D3DRS_COLORWRITEENABLE] = 0xF, rs[D3DRS_SPECULARENABLE] = FALSE;
        ts[D3DTSS_COLOROP] = ts[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
        break;
    case 3:  // text
        rs[D3DRS_ZENABLE] = FALSE, rs[D3DRS_STENCILENABLE] = FALSE, rs[D3DRS_ALPHATESTENABLE] = TRUE;
        rs[D3DRS_ALPHABLENDENABLE] = TRUE, rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA, rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        rs[D3DRS_COLORWRITEENABLE] = 0xF, rs[D3DRS_SPECULARENABLE] = FALSE;
        s.textures[0] = texture, ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        break;
    default: break;
    }
    // A quarter of the states shade by a pixel program.
    static const std::vector<std::shared_ptr<const PixelProgram>> programs = Programs();
    s.pixelShader = chance(25) ? programs[std::uniform_int_distribution<size_t>(0, programs.size() - 1)(rng)] : nullptr;
    if (s.pixelShader) s.textures[0] = texture;
    const float constants[][4] = {{0.5f, 0.25f, 2, 1},      {0.3f, 0.1f, 0.9f, 2},  {0.02f, 0.03f, 0.5f, 1},
                                  {1, 0.5f, 0.25f, 1},      {0.25f, 1, 0.5f, 0.5f}, {0.2f, 0.1f, 0.4f, 0.3f},
                                  {0.3f, 0.2f, 0.1f, 0.5f}, {0.25f, 0.5f, 0.1f, 1}, {0.4f, 0.3f, 0.2f, 0.1f}};
    std::memcpy(s.psConstantsF, constants, sizeof constants);
}

struct Picture {
    std::vector<uint8_t> color, depth;
};

// Forty random states, each with ten triangles, into the given targets.
Picture RenderRandomScene(D3DFORMAT colorFormat, D3DFORMAT depthFormat) {
    const UINT w = 70, h = 45;  // two tiles by one, and a part
    Pipeline p(1);
    auto color = MakeSurface(colorFormat, w, h), depth = MakeSurface(depthFormat, w, h);
    p.SetTargets(color, depth);
    D3DVIEWPORT9 vp{0, 0, w, h, 0, 1};
    p.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (depthFormat == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0), 0xFF304050,
            0.75f, 3, vp, nullptr);
    std::mt19937 rng(12);
    // The packed formats the block sampler reads, one of them in a level of
    // two bytes, the least there is.
    const std::shared_ptr<TextureStorage> textures[] = {
        SmallTexture(), SmallTexture(D3DFMT_A4R4G4B4), SmallTexture(D3DFMT_X8R8G8B8, 4, 2),
        SmallTexture(D3DFMT_A4R4G4B4, 1, 1), SmallTexture(D3DFMT_A4R4G4B4, 2, 1)};
    auto s = DefaultState(w, h);
    s->renderState[D3DRS_LIGHTING] = FALSE;
    for (int state = 0; state < 40; ++state) {
        RandomState(rng, *s, textures[state % std::size(textures)]);
        std::vector<TexVertex> triangles = RandomTriangles(rng, 10, w, h);
        // Every fourth draw is of one colour at one 1/w, as translucent quads
        // and text are: colours that do not change along a row.
        if (state % 4 == 0)
            for (TexVertex& v : triangles) v.rhw = 1, v.color = triangles[0].color;
        DrawUp(p, *s, kTexFvf, D3DPT_TRIANGLELIST, 10, triangles);
    }
    p.Flush();
    return {{color->bits.begin(), color->bits.end()}, {depth->bits.begin(), depth->bits.end()}};
}

const char* WidthName(VectorWidth w) {
    switch (w) {
    case VectorWidth::kScalar: return "scalar";
    case VectorWidth::kSse2: return "sse2";
    case VectorWidth::kAvx2: return "avx2";
    default: return "avx512";
    }
}

}  // namespace

TEST(Spans, EveryChosenSpanAtEveryWidthGivesTheGeneralScalarSpansBits) {
    const std::pair<D3DFORMAT, D3DFORMAT> targets[] = {{D3DFMT_A8R8G8B8, D3DFMT_D24S8},
                                                       {D3DFMT_X8R8G8B8, D3DFMT_D16},
                                                       {D3DFMT_R5G6B5, D3DFMT_D32},
                                                       {D3DFMT_X8R8G8B8, D3DFMT_D24X8}};
    for (auto [colorFormat, depthFormat] : targets) {
        UseReferenceSpans(true);
        const Picture reference = RenderRandomScene(colorFormat, depthFormat);
        UseReferenceSpans(false);
        for (VectorWidth width : {VectorWidth::kScalar, VectorWidth::kSse2, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
            if (!MachineRuns(width)) continue;
            UseVectorWidth(width);
            const Picture chosen = RenderRandomScene(colorFormat, depthFormat);
            EXPECT_TRUE(chosen.color == reference.color)
                << WidthName(width) << ": colour differs, target format " << colorFormat;
            EXPECT_TRUE(chosen.depth == reference.depth)
                << WidthName(width) << ": depth or stencil differs, depth format " << depthFormat;
        }
        UseVectorWidth(DefaultVectorWidth());
    }
}

TEST(Spans, TheBlockSamplerReadsEveryTexelOfThePackedFormatsAsTheGeneralSpan) {
    // Point-filtered quads over small textures, each texel on a few pixels
    // and the texture repeated, modulating one colour: the block sampler's
    // texel reads (gathers where the width has them, a load for texels in a
    // row) and its four-bit tables against the general span, the first and
    // the last texel of a level included, a level of two bytes, and alpha
    // from each source the combiner takes, written, blended and alpha tested.
    struct Case {
        D3DFORMAT format;
        UINT w, h;
    };
    const Case cases[] = {{D3DFMT_A4R4G4B4, 1, 1},
                          {D3DFMT_A4R4G4B4, 2, 1},
                          {D3DFMT_A4R4G4B4, 8, 8},
                          {D3DFMT_A8R8G8B8, 8, 8},
                          {D3DFMT_X8R8G8B8, 4, 2}};
    // What is done with the alpha: blending, and the alpha test (0: none);
    // and the diffuse colour, once opaque, so that whole blocks blend opaque.
    struct AlphaUse {
        bool blend;
        DWORD alphaFunc, alphaRef;
        D3DCOLOR diffuse = 0xB0C04020;
    };
    const AlphaUse uses[] = {{false, 0, 0},
                             {true, 0, 0},
                             {true, D3DCMP_GREATEREQUAL, 0x88},
                             {false, D3DCMP_LESS, 0x44},
                             {true, D3DCMP_EQUAL, 0xB0},
                             {true, 0, 0, 0xFFC04020}};
    auto render = [](const std::shared_ptr<TextureStorage>& texture, DWORD alphaOp, const AlphaUse& use) {
        const UINT w = 48, h = 40;
        Pipeline p(1);
        auto color = MakeSurface(D3DFMT_A8R8G8B8, w, h, 0x5A);
        p.SetTargets(color, nullptr);
        auto s = DefaultState(w, h);
        DWORD* rs = s->renderState;
        rs[D3DRS_LIGHTING] = FALSE, rs[D3DRS_ZENABLE] = FALSE, rs[D3DRS_CULLMODE] = D3DCULL_NONE;
        rs[D3DRS_ALPHABLENDENABLE] = use.blend, rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        rs[D3DRS_ALPHATESTENABLE] = use.alphaFunc != 0;
        rs[D3DRS_ALPHAFUNC] = use.alphaFunc, rs[D3DRS_ALPHAREF] = use.alphaRef;
        s->textures[0] = texture;
        s->stageState[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
        s->stageState[0][D3DTSS_ALPHAOP] = alphaOp;
        const float x1 = float(w) - 0.5f, y1 = float(h) - 0.5f;
        const D3DCOLOR c = use.diffuse;
        const std::vector<TexVertex> quad = {{-0.5f, -0.5f, 0.5f, 1, c, -1, -1},
                                             {x1, -0.5f, 0.5f, 1, c, 2, -1},
                                             {-0.5f, y1, 0.5f, 1, c, -1, 2},
                                             {x1, y1, 0.5f, 1, c, 2, 2}};
        DrawUp(p, *s, kTexFvf, D3DPT_TRIANGLESTRIP, 2, quad);
        p.Flush();
        return std::vector<uint8_t>(color->bits.begin(), color->bits.end());
    };
    for (const Case& c : cases) {
        const auto texture = SmallTexture(c.format, c.w, c.h);
        for (DWORD alphaOp : {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2}) {
            for (const AlphaUse& use : uses) {
                UseReferenceSpans(true);
                const std::vector<uint8_t> reference = render(texture, alphaOp, use);
                UseReferenceSpans(false);
                for (VectorWidth width :
                     {VectorWidth::kScalar, VectorWidth::kSse2, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
                    if (!MachineRuns(width)) continue;
                    UseVectorWidth(width);
                    EXPECT_TRUE(render(texture, alphaOp, use) == reference)
                        << WidthName(width) << ": format " << c.format << ", " << c.w << " x " << c.h
                        << ", alpha operation " << alphaOp << (use.blend ? ", blended" : "") << ", alpha test "
                        << use.alphaFunc << " against " << use.alphaRef << ", diffuse " << std::hex << use.diffuse
                        << std::dec;
                }
                UseVectorWidth(DefaultVectorWidth());
            }
        }
    }
}

TEST(Spans, TheRandomStatesReachEveryKindOfSpan) {
    // The comparison above means something only if its states are spread
    // over the shapes: each must be chosen by at least one key.
    std::mt19937 rng(12);
    auto texture = SmallTexture();
    auto s = DefaultState(64, 64);
    auto color = MakeSurface(D3DFMT_A8R8G8B8, 4, 4), depth = MakeSurface(D3DFMT_D24S8, 4, 4);
    std::vector<bool> reached(std::size(kSpanShapes));
    for (int i = 0; i < 400; ++i) {
        RandomState(rng, *s, texture);
        const SpanKey key = BuildDrawContext(*s, color.get(), depth.get())->key;
        size_t k = 0;
        while (!ShapeFits(kSpanShapes[k], key)) ++k;
        reached[k] = true;
    }
    for (size_t k = 0; k < reached.size(); ++k) EXPECT_TRUE(reached[k]) << "no random state chooses shape " << k;
}

TEST(Spans, DepthOnlyThenEqualPassDrawsEveryCoveredPixelInEveryDepthFormat) {
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) {
        const UINT w = 150, h = 110;
        Target t(w, h, 1, format);
        std::mt19937 rng(99);
        const std::vector<TexVertex> triangles = RandomTriangles(rng, 20, w, h);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_CULLMODE] = D3DCULL_NONE;
        // The depth-only pass: the depth/stencil span.
        rs[D3DRS_COLORWRITEENABLE] = 0;
        DrawUp(t.pipeline, *t.state, kTexFvf, D3DPT_TRIANGLELIST, 20, triangles);
        // The colour pass: a shading span, with EQUAL and no depth writes.
        rs[D3DRS_COLORWRITEENABLE] = 0xF;
        rs[D3DRS_ZFUNC] = D3DCMP_EQUAL;
        rs[D3DRS_ZWRITEENABLE] = FALSE;
        t.state->stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG2;  // the diffuse colour, opaque
        t.state->stageState[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
        std::vector<TexVertex> opaque = triangles;
        for (TexVertex& v : opaque) v.color |= 0xFF000000u;
        DrawUp(t.pipeline, *t.state, kTexFvf, D3DPT_TRIANGLELIST, 20, opaque);
        t.pipeline.Flush();
        const DepthLayout layout = DepthLayoutOf(format);
        const uint32_t far = layout.DepthMax();
        int covered = 0, lost = 0;
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                if (((Read(*t.depth, x, y) >> layout.depthShift) & far) == far) continue;
                ++covered;
                lost += Read(*t.color, x, y) == 0;
            }
        }
        EXPECT_GT(covered, 5000) << "format " << format;
        EXPECT_EQ(lost, 0) << "of " << covered << " covered pixels, format " << format;
    }
}
