// Texture stages whose texture is not bound, as Direct3D 9 runs them: an
// operation that names D3DTA_TEXTURE in colour (or alpha) passes the colour
// (or alpha) it is given through to its result register, in any stage and
// with any modifier; an operation that only blends by the texture's alpha
// reads it as 1. The expected values were read from Direct3D 9 running the
// same stages (diffuse 0x80C04020, specular 0xFF102030, factor 0x40608090, a
// bound texture 0xFF3050A0).
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

// The hard-coded expectations are built from these channels, so changing a constant means
// recomputing them. For example, 0x80608090 is the factor's colour under the diffuse alpha.
constexpr D3DCOLOR kDiffuse = 0x80C04020, kSpecular = 0xFF102030, kFactor = 0x40608090, kTexel = 0xFF3050A0;

// The field order must follow the FVF passed to DrawUp below: position with rhw, diffuse,
// specular, then one coordinate set. DrawUp takes sizeof as the stride, so an extra or reordered
// field would make the pipeline read the wrong bytes.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};

// Every texel is the same and there is a single level, so the sampled value does not depend on
// coordinates or filtering.
std::shared_ptr<TextureStorage> SolidTexture() {
    auto t = std::make_shared<TextureStorage>();
    t->format = D3DFMT_A8R8G8B8;
    auto level = MakeSurface(D3DFMT_A8R8G8B8, 4, 4);
    // MakeSurface can only repeat one byte value, so the four-byte texel is copied in pixel by
    // pixel.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) std::memcpy(level->Row(y) + x * 4, &kTexel, 4);
    t->levels.push_back(level);
    return t;
}

// The case rows initialise this by position: six required values, then optionally arg0, result and
// textured. A row that binds the texture must therefore spell out the two before it.
struct Stage {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    // arg0 goes to the colour operation only; the alpha operation's third argument is left at its
    // default.
    DWORD arg0 = D3DTA_CURRENT, result = D3DTA_CURRENT;
    bool textured = false;
};

// In stage 0 there is no earlier result, so D3DTA_CURRENT reads the diffuse colour. That is why an
// unbound first stage is expected to yield kDiffuse.
constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, F = D3DTA_TFACTOR, S = D3DTA_SPECULAR;
constexpr DWORD kTemp = D3DTA_TEMP;

// Worked example for the bound later stage: stage 0 passes C04020 with alpha 80, then stage 1
// multiplies by 3050A0. Red is 0xC0 * 0x30 / 255 = 0x24, green and blue both come to 0x14, and
// alpha is kept, giving 0x80241414.
TEST(TextureStages, AStageWithoutItsTexturePassesItsInputThrough) {
    struct Case {
        const char* what;
        std::vector<Stage> stages;
        D3DCOLOR expected;
    } cases[] = {
        {"the default stage states give the diffuse colour and alpha",
         {{D3DTOP_MODULATE, T, C, D3DTOP_SELECTARG1, T, C}},
         kDiffuse},
        {"colour from the factor, alpha passed", {{D3DTOP_SELECTARG1, F, C, D3DTOP_SELECTARG1, T, C}}, 0x80608090},
        {"colour passed, alpha from the factor", {{D3DTOP_SELECTARG1, T, C, D3DTOP_SELECTARG1, F, C}}, 0x40C04020},
        {"with modifiers", {{D3DTOP_SELECTARG1, T | D3DTA_COMPLEMENT, C, D3DTOP_SUBTRACT, F, T}}, kDiffuse},
        {"the texture as argument 0", {{D3DTOP_MULTIPLYADD, F, F, D3DTOP_SELECTARG1, F, C, T}}, 0x40C04020},
        {"blending by the texture's alpha reads 1",
         {{D3DTOP_BLENDTEXTUREALPHA, F, D, D3DTOP_SELECTARG1, F, C}},
         kFactor},
        {"specular is an argument as usual", {{D3DTOP_SELECTARG1, S, C, D3DTOP_SELECTARG1, S, C}}, kSpecular},
        {"a later stage with its texture works on what was passed",
         {{D3DTOP_MODULATE, T, D, D3DTOP_SELECTARG1, T, D},
          {D3DTOP_MODULATE, T, C, D3DTOP_SELECTARG1, C, C, C, C, true}},
         0x80241414},
        {"a later stage without one passes the current colour",
         {{D3DTOP_SELECTARG1, T, C, D3DTOP_SELECTARG1, T, C, C, C, true}, {D3DTOP_ADD, T, C, D3DTOP_ADD, T, C}},
         kTexel},
        {"a later stage without texture reads its arguments",
         {{D3DTOP_SELECTARG1, F, C, D3DTOP_SELECTARG1, F, C}, {D3DTOP_SELECTARG1, D, C, D3DTOP_SELECTARG1, D, C}},
         kDiffuse},
        {"what passes lands in the result register",
         {{D3DTOP_SELECTARG1, T, C, D3DTOP_SELECTARG1, T, C, C, kTemp},
          {D3DTOP_SELECTARG1, kTemp, C, D3DTOP_SELECTARG1, kTemp, C}},
         kDiffuse},
    };
    auto texture = SolidTexture();
    for (const Case& c : cases) {
        // A fresh target per case keeps stage states and bound textures from leaking into the next
        // one. Stages beyond those listed keep their defaults, where a disabled colour operation
        // ends the chain.
        Target t(4, 4);
        t.state->renderState[D3DRS_ZENABLE] = FALSE;
        t.state->renderState[D3DRS_TEXTUREFACTOR] = kFactor;
        for (size_t s = 0; s < c.stages.size(); ++s) {
            const Stage& st = c.stages[s];
            DWORD* ts = t.state->stageState[s];
            ts[D3DTSS_COLOROP] = st.colorOp;
            ts[D3DTSS_COLORARG1] = st.colorArg1;
            ts[D3DTSS_COLORARG2] = st.colorArg2;
            ts[D3DTSS_COLORARG0] = st.arg0;
            ts[D3DTSS_ALPHAOP] = st.alphaOp;
            ts[D3DTSS_ALPHAARG1] = st.alphaArg1;
            ts[D3DTSS_ALPHAARG2] = st.alphaArg2;
            ts[D3DTSS_RESULTARG] = st.result;
            // By default stage n uses coordinate set n, but these vertices carry only set 0, so a
            // textured stage 1 has to be pointed at it.
            ts[D3DTSS_TEXCOORDINDEX] = 0;
            if (st.textured) t.state->textures[s] = texture;
        }
        // The strip is wound clockwise, so default culling keeps it, and all corners share the
        // same colours, so interpolation cannot alter the result.
        std::vector<Vertex> quad = {{0, 4, 0.5f, 1, kDiffuse, kSpecular, 0, 1},
                                    {0, 0, 0.5f, 1, kDiffuse, kSpecular, 0, 0},
                                    {4, 4, 0.5f, 1, kDiffuse, kSpecular, 1, 1},
                                    {4, 0, 0.5f, 1, kDiffuse, kSpecular, 1, 0}};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
               D3DPT_TRIANGLESTRIP, 2, quad);
        EXPECT_EQ(t.Color(2, 2), c.expected) << c.what << std::hex << " got " << t.Color(2, 2);
    }
}

// The default stages without a texture blend and alpha-test by the vertex
// alpha: a quad of 0xBF-alpha red over green, SRCALPHA over INVSRCALPHA.
TEST(TextureStages, WithoutATextureTheVertexAlphaBlendsAndTests) {
    Target t(4, 4);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_ZENABLE] = FALSE;
    D3DVIEWPORT9 vp{0, 0, 4, 4, 0, 1};
    t.pipeline.Clear({}, D3DCLEAR_TARGET, 0x0000FF00, 1, 0, vp, nullptr);
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    const std::vector<RhwVertex> quad = {{0, 4, 0.5f, 1, 0xBFFF0000},
                                         {0, 0, 0.5f, 1, 0xBFFF0000},
                                         {4, 4, 0.5f, 1, 0xBFFF0000},
                                         {4, 0, 0.5f, 1, 0xBFFF0000}};
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, quad);
    // Red is 0xFF * 0xBF / 255 = 0xBF and green is 0xFF * (0xFF - 0xBF) / 255 = 0x40. The mask
    // leaves the target's alpha out of the comparison.
    EXPECT_EQ(t.Color(1, 1) & 0xFFFFFF, 0xBF4000u);

    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_ALPHATESTENABLE] = TRUE;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    // The reference is one above the quad's alpha, so GREATER must reject every pixel.
    rs[D3DRS_ALPHAREF] = 0xC0;
    // The blended draw left 0xBF4000 behind; clearing to green again means that surviving green
    // proves the second quad wrote nothing.
    t.pipeline.Clear({}, D3DCLEAR_TARGET, 0x0000FF00, 1, 0, vp, nullptr);
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, quad);
    EXPECT_EQ(t.Color(1, 1) & 0xFFFFFF, 0x00FF00u) << "alpha 0xBF is not above 0xC0";
}

}  // namespace
