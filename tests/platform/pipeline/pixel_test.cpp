// Pixel stages: blending with every factor and operation, the colour write
// mask, alpha test, depth comparisons and bias, scissor, the texture stage
// operations with their argument modifiers, and texture sampling.
#include "test_support.h"

#include "pipeline/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pipeline_test;

namespace {

// A full-target quad of one colour.
std::vector<RhwVertex> Quad(float w, float h, D3DCOLOR c, float z = 0.5f) {
    // The corners run bottom-left, top-left, bottom-right, top-right, so as a strip the first
    // triangle is clockwise on the screen and the two cover w by h pixels. An rhw of 1 leaves
    // colour and depth free of any perspective effect.
    return {{0, h, z, 1, c}, {0, 0, z, 1, c}, {w, h, z, 1, c}, {w, 0, z, 1, c}};
}

// Only the target flag is passed, so depth and stencil keep their contents and the 1 and 0 given
// for them play no part. The empty rectangle list clears the whole viewport.
void ClearColor(Target& t, D3DCOLOR c) {
    D3DVIEWPORT9 vp{0, 0, t.width, t.height, 0, 1};
    t.pipeline.Clear({}, D3DCLEAR_TARGET, c, 1, 0, vp, nullptr);
}

// Builds a texture with a single level; a caller wanting mip levels appends more to the result.
// There must be at least w * h texels, one array element for each, whatever the format's size.
std::shared_ptr<TextureStorage> MakeTexture(D3DFORMAT f, UINT w, UINT h, const std::vector<uint32_t>& texels) {
    auto t = std::make_shared<TextureStorage>();
    t->format = f;
    auto s = MakeSurface(f, w, h);
    // Copies the low bytes of each element, so a 16-bit or 8-bit texel is written as a plain
    // number. The offset treats the rows as packed, with no padding between them.
    for (UINT i = 0; i < w * h; ++i) std::memcpy(s->bits.data() + i * BytesPerPixel(f), &texels[i], BytesPerPixel(f));
    t->levels.push_back(s);
    return t;
}

// The shift is 0 for blue, 8 for green, 16 for red and 24 for alpha. The result is signed so that
// differences between channels may be negative.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Compares channel by channel with a tolerance of one step in 255, which absorbs rounding in the
// blend and stage arithmetic. Comparing whole words could not express that, as one step of red is
// 0x10000.
void ExpectColorNear(uint32_t got, uint32_t want, const std::string& what) {
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(Channel(got, shift), Channel(want, shift), 1)
            << what << std::hex << " got " << got << " want " << want;
}

}  // namespace

TEST(Blend, EveryFactorAndOperation) {
    // Both colours use multiples of 0.2, which 8 bits hold exactly (0x33 is 0.2), so the inputs
    // add no rounding of their own.
    const D3DCOLOR src = 0x99CC6633;  // a .6, r .8, g .4, b .2
    const D3DCOLOR dst = 0x663399FF;  // a .4, r .2, g .6, b 1
    struct Case {
        DWORD srcBlend, dstBlend, op;
        uint32_t expected;
    };
    // For SRCALPHA/INVSRCALPHA red is .8 * .6 + .2 * .4 = .56, or 0x8F. BOTHSRCALPHA expects the
    // same result although its destination factor says ZERO, because it sets both factors.
    // SRCALPHASAT uses min(.6, 1 - .4) = .6 for colour, giving red .8 * .6 + .2 = .68 or 0xAD, but
    // 1 for alpha. The subtractions clamp at 0 and the sums at 1.
    const Case cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x99CC6633},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x858F7A85},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFFFFFFFF},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x33990000},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x000033CC},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, 0x66336633},  // factors are ignored
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0x99CC99FF},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x3D293D33},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x3D293D33},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, 0x858F7A85},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x858F7A85},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x7A7085AD},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFFADD6FF},
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD, 0x7A527A29},
        {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD, 0x7A527A33},
    };
    for (const Case& c : cases) {
        // A fresh target for each case keeps one case's state and pixels out of the next.
        Target t(2, 2);
        // The clear has to come before the draw, since it supplies the destination colour that the
        // quad is blended with.
        ClearColor(t, dst);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_ZENABLE] = FALSE;
        rs[D3DRS_ALPHABLENDENABLE] = TRUE;
        rs[D3DRS_SRCBLEND] = c.srcBlend;
        rs[D3DRS_DESTBLEND] = c.dstBlend;
        rs[D3DRS_BLENDOP] = c.op;
        // Only the two BLENDFACTOR cases read this. Red there is .8 * .2 + .2 * (1 - .2) = .32, or
        // 0x52.
        rs[D3DRS_BLENDFACTOR] = 0x663399FF;
        // Source alpha has to be the quad's own .6, because many of the factors and the alpha
        // channel of the results depend on it.
        t.state->stageState[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        t.state->stageState[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, src));
        ExpectColorNear(
            t.Color(1, 1), c.expected,
            "blend " + std::to_string(c.srcBlend) + "/" + std::to_string(c.dstBlend) + " op " + std::to_string(c.op));
    }
}

TEST(Blend, SeparateAlphaWriteMaskAndTargetsWithoutAlpha) {
    Target t(2, 2);
    ClearColor(t, 0x663399FF);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_ZENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
    // Alpha becomes source * 0 + destination * 1, so 0x66 survives, while the colour channels
    // still blend by the source alpha of .6.
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ONE;
    t.state->stageState[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0x99CC6633));
    ExpectColorNear(t.Color(0, 0), 0x668F7A85, "separate alpha keeps the destination alpha");

    // This draw builds on the pixels left by the previous one. With blending off, red and alpha
    // are replaced by 0x22 and 0x11, while the masked green and blue must still be the 0x7A and
    // 0x85 blended before.
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0x11223344));
    EXPECT_EQ(t.Color(0, 0), 0x11227A85u);

    // On X8R8G8B8 the destination alpha reads as one.
    auto x = MakeSurface(D3DFMT_X8R8G8B8, 2, 2);
    // A separate pipeline is used here because the target is an X8R8G8B8 surface with no depth
    // buffer attached.
    Pipeline p(1);
    p.SetTargets(x, nullptr);
    D3DVIEWPORT9 vp{0, 0, 2, 2, 0, 1};
    // The clear colour has an alpha of 0 on purpose. If that value were used as destination alpha,
    // the factors below would be 1 and 0 and the quad would come out white; with alpha read as one
    // they are 0 and 1 and the grey stays.
    p.Clear({}, D3DCLEAR_TARGET, 0x00404040, 1, 0, vp, nullptr);
    auto s = DefaultState(2, 2);
    s->renderState[D3DRS_LIGHTING] = FALSE;
    s->renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
    s->renderState[D3DRS_SRCBLEND] = D3DBLEND_INVDESTALPHA;
    s->renderState[D3DRS_DESTBLEND] = D3DBLEND_DESTALPHA;
    DrawUp(p, *s, kRhwFvf, D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0xFFFFFFFF));
    // The surface is read directly below and not through the pipeline, so the draw has to be
    // finished first.
    p.Flush();
    // The grey must be unchanged, and the unused top byte must read back as 0xFF.
    EXPECT_EQ(Read(*x, 1, 1), 0xFF404040u);
}

TEST(AlphaTest, EveryComparisonAgainstTheReference) {
    struct Case {
        DWORD func, ref;
        bool drawn;
    };
    // The quad's alpha is 0x80 and stands on the left of the comparison, the reference on the
    // right: LESS passes against 0x81 but not against 0x80. The references sit at or one step
    // beside 0x80 where the boundary matters.
    const Case cases[] = {
        {D3DCMP_NEVER, 0, false},      {D3DCMP_LESS, 0x81, true},       {D3DCMP_LESS, 0x80, false},
        {D3DCMP_EQUAL, 0x80, true},    {D3DCMP_LESSEQUAL, 0x7F, false}, {D3DCMP_GREATER, 0x7F, true},
        {D3DCMP_GREATER, 0x80, false}, {D3DCMP_NOTEQUAL, 0x80, false},  {D3DCMP_GREATEREQUAL, 0x80, true},
        {D3DCMP_ALWAYS, 0xFF, true},
    };
    for (const Case& c : cases) {
        Target t(2, 2);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_ALPHATESTENABLE] = TRUE;
        rs[D3DRS_ALPHAFUNC] = c.func;
        rs[D3DRS_ALPHAREF] = c.ref;
        // The stencil serves as a counter of pixels that got through, which shows whether a
        // rejected pixel had a side effect that the colour alone would not reveal.
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
        t.state->stageState[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
        // A depth of 0.25 differs from the untouched far value, so a depth write is visible: 0.25
        // * 0xFFFFFF rounds to 0x400000.
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0x80FFFFFF, 0.25f));
        EXPECT_EQ(t.Color(0, 0), c.drawn ? 0x80FFFFFFu : 0u) << c.func << " " << c.ref;
        // A pixel that fails the alpha test changes neither depth nor stencil.
        EXPECT_EQ(t.Stencil(0, 0), c.drawn ? 1u : 0u) << c.func;
        EXPECT_EQ(t.Depth(0, 0), c.drawn ? 0x400000u : 0xFFFFFFu) << c.func;
    }
}

TEST(Depth, ComparisonsWritesBiasAndScissor) {
    struct Case {
        DWORD func;
        float z;  // against the stored 0.5
        bool drawn;
    };
    // The new depth stands on the left of the comparison and the stored 0.5 on the right, so LESS
    // passes for 0.25 and GREATER for 0.75. The cases at exactly 0.5 separate the strict
    // comparisons from those that include equality.
    const Case cases[] = {
        {D3DCMP_NEVER, 0.25f, false},  {D3DCMP_LESS, 0.5f, false},     {D3DCMP_LESS, 0.25f, true},
        {D3DCMP_EQUAL, 0.5f, true},    {D3DCMP_LESSEQUAL, 0.5f, true}, {D3DCMP_GREATER, 0.75f, true},
        {D3DCMP_GREATER, 0.5f, false}, {D3DCMP_NOTEQUAL, 0.5f, false}, {D3DCMP_GREATEREQUAL, 0.5f, true},
        {D3DCMP_ALWAYS, 0.9f, true},
    };
    for (const Case& c : cases) {
        Target t(2, 2);
        D3DVIEWPORT9 vp{0, 0, 2, 2, 0, 1};
        // Sets the stored depth that the quad is tested against. 0.5 * 0xFFFFFF is 8388607.5,
        // which rounds up to the 0x800000 expected when nothing is drawn.
        t.pipeline.Clear({}, D3DCLEAR_ZBUFFER, 0, 0.5f, 0, vp, nullptr);
        t.state->renderState[D3DRS_ZFUNC] = c.func;
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0xFFFFFFFF, c.z));
        // The quad is white and the untouched target is 0, so any non-zero colour means that it
        // was drawn.
        EXPECT_EQ(t.Color(0, 0) != 0, c.drawn) << c.func << " " << c.z;
        // A passing pixel stores its own depth even when it lies farther away, as ALWAYS does with
        // 0.9.
        EXPECT_EQ(t.Depth(0, 0), c.drawn ? QuantizeDepth(c.z, 0xFFFFFF) : 0x800000u) << c.func;
    }
    // From here on one target is shared, and each step relies on the render states and pixels left
    // by the steps before it.
    Target t(8, 8);
    DWORD* rs = t.state->renderState;
    rs[D3DRS_ZWRITEENABLE] = FALSE;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 0xFF00FF00, 0.5f));
    EXPECT_EQ(t.Depth(0, 0), 0xFFFFFFu) << "no depth write";
    // Writes are turned on again before the test is turned off, so that the unchanged depth
    // checked below can only come from ZENABLE.
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ZENABLE] = FALSE;
    // A depth of 2 lies beyond the far value in the buffer and would fail an ordinary
    // nearer-or-equal test, so the colour appears only if depth is not tested.
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 0xFF0000FF, 2.0f));
    EXPECT_EQ(t.Color(0, 0), 0xFF0000FFu) << "no depth test";
    EXPECT_EQ(t.Depth(0, 0), 0xFFFFFFu) << "and no depth write without the test";
    // A bias moves a surface in front of an equal one.
    rs[D3DRS_ZENABLE] = TRUE;
    // Lays down red with a stored depth of 0.5 for the biased quad to compete with.
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 0xFFFF0000, 0.5f));
    // With LESS a second quad at 0.5 fails against its equal, so the white below can only come
    // from the bias, which makes it about 0.499.
    rs[D3DRS_ZFUNC] = D3DCMP_LESS;
    // Render states are DWORDs, so the float is passed as its bit pattern and not converted to an
    // integer.
    rs[D3DRS_DEPTHBIAS] = Bits(-0.001f);
    rs[D3DRS_SCISSORTESTENABLE] = TRUE;
    // Left, top, right and bottom, with the right and bottom edges excluded: columns 2 to 4 and
    // rows 3 to 6 make 3 * 4 = 12 pixels.
    t.state->scissorRect = {2, 3, 5, 7};
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(8, 8, 0xFFFFFFFF, 0.5f));
    int white = 0;
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            EXPECT_EQ(t.Color(x, y), inside ? 0xFFFFFFFFu : 0xFFFF0000u) << x << "," << y;
            white += inside;
        }
    // Checks that the loop's own idea of the rectangle has the expected area.
    EXPECT_EQ(white, 12);
}

TEST(TextureStages, OperationsAndArguments) {
    // The members are in the order red, green, blue, alpha, unlike the packed ARGB form that the
    // pipeline is given.
    const Color4 diffuse{0.8f, 0.4f, 0.2f, 0.6f}, factor{0.2f, 0.6f, 1.0f, 0.4f};
    using Fn = std::function<float(float, float, float)>;  // (arg1, arg2, alpha used by blends)
    // The lambdas in the table capture this by reference, so it has to outlive them.
    auto sat = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    struct Case {
        const char* what;
        DWORD op, arg1, arg2;
        Fn color;
        float blendAlpha;
    };
    // Each lambda states the formula for one channel, taking arguments whose modifiers are already
    // applied. For addsigned, green is .4 + (1 - .6) - .5 = .3. The blends take k from the source
    // they name: .6 for diffuse, .4 for the factor, .6 for current, which is still the diffuse
    // colour in stage 0, and 1 for a missing texture, which leaves arg1 alone.
    const Case cases[] = {
        {"selectarg1", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TFACTOR, [](float a, float, float) { return a; }, 0},
        {"selectarg2", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TFACTOR, [](float, float b, float) { return b; }, 0},
        {"modulate", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR, [](float a, float b, float) { return a * b; }, 0},
        {"modulate2x", D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [&](float a, float b, float) { return sat(2 * a * b); }, 0},
        {"modulate4x", D3DTOP_MODULATE4X, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [&](float a, float b, float) { return sat(4 * a * b); }, 0},
        {"add", D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, [&](float a, float b, float) { return sat(a + b); }, 0},
        {"addsigned", D3DTOP_ADDSIGNED, D3DTA_DIFFUSE, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
         [&](float a, float b, float) { return sat(a + b - 0.5f); }, 0},
        {"addsigned2x", D3DTOP_ADDSIGNED2X, D3DTA_DIFFUSE, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
         [&](float a, float b, float) { return sat(2 * (a + b - 0.5f)); }, 0},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR, [&](float a, float b, float) { return sat(a - b); },
         0},
        {"addsmooth", D3DTOP_ADDSMOOTH, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [&](float a, float b, float) { return sat(a + b - a * b); }, 0},
        {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float a, float b, float k) { return a * k + b * (1 - k); }, 0.6f},
        {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float a, float b, float k) { return a * k + b * (1 - k); }, 0.4f},
        {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float a, float b, float k) { return a * k + b * (1 - k); }, 0.6f},
        {"blendtexturealpha, no texture", D3DTOP_BLENDTEXTUREALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         [](float a, float b, float k) { return a * k + b * (1 - k); }, 1.0f},
        {"complement", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_TFACTOR,
         [](float a, float, float) { return a; }, 0},
        {"alphareplicate", D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE,
         [](float, float, float) { return 0.4f; }, 0},
        {"texture without a texture", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         [](float a, float b, float) { return a * b; }, 0},
    };
    for (const Case& c : cases) {
        Target t(2, 2);
        t.state->renderState[D3DRS_TEXTUREFACTOR] = ArgbFromColor(factor);
        DWORD* ts = t.state->stageState[0];
        ts[D3DTSS_COLOROP] = c.op;
        ts[D3DTSS_COLORARG1] = c.arg1;
        ts[D3DTSS_COLORARG2] = c.arg2;
        // Alpha uses the same operation and arguments as colour, so a single formula predicts all
        // four channels.
        ts[D3DTSS_ALPHAOP] = c.op;
        ts[D3DTSS_ALPHAARG1] = c.arg1;
        ts[D3DTSS_ALPHAARG2] = c.arg2;
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, ArgbFromColor(diffuse)));
        // Works out a stage argument independently of the pipeline: pick the source, spread its
        // alpha if asked, then complement. A texture argument gives white because no texture is
        // bound. For example, the complement of diffuse red is 1 - .8 = .2.
        auto value = [&](DWORD arg, int channel) {
            Color4 src = (arg & D3DTA_SELECTMASK) == D3DTA_DIFFUSE   ? diffuse
                         : (arg & D3DTA_SELECTMASK) == D3DTA_TFACTOR ? factor
                                                                     : Color4{1, 1, 1, 1};
            float v[4] = {src.r, src.g, src.b, src.a};
            float x = (arg & D3DTA_ALPHAREPLICATE) ? v[3] : v[channel];
            return (arg & D3DTA_COMPLEMENT) ? 1 - x : x;
        };
        Color4 want;
        // Walks the colour as an array, which needs r, g, b and a to be adjacent floats in that
        // order, matching the channel numbers used by value().
        float* w = &want.r;
        for (int ch = 0; ch < 4; ++ch) w[ch] = c.color(value(c.arg1, ch), value(c.arg2, ch), c.blendAlpha);
        ExpectColorNear(t.Color(0, 0), ArgbFromColor(want), c.what);
    }
}

TEST(TextureStages, DotProductChainsTempRegisterAndSpecular) {
    Target t(2, 2);
    t.state->renderState[D3DRS_TEXTUREFACTOR] = 0x80FF8000;
    DWORD* s0 = t.state->stageState[0];
    DWORD* s1 = t.state->stageState[1];
    // 4·((.8-.5)² + (.4-.5)² + (.2-.5)²) = 0.76 in every channel, alpha too.
    s0[D3DTSS_COLOROP] = D3DTOP_DOTPRODUCT3;
    // Using the same colour for both arguments makes the products squares, so the result is
    // positive; .76 * 255 rounds to 194, or 0xC2.
    s0[D3DTSS_COLORARG1] = s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0x99CC6633));
    ExpectColorNear(t.Color(0, 0), 0xC2C2C2C2, "dot product");
    // Stage 0 puts the factor into TEMP; stage 1 adds it to the diffuse colour.
    s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s0[D3DTSS_COLORARG1] = D3DTA_TFACTOR;
    s0[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    s0[D3DTSS_ALPHAARG1] = D3DTA_TFACTOR;
    // Because the result goes to TEMP, CURRENT is not overwritten and stage 1 can still read the
    // diffuse colour from it.
    s0[D3DTSS_RESULTARG] = D3DTA_TEMP;
    s1[D3DTSS_COLOROP] = D3DTOP_ADD;
    s1[D3DTSS_COLORARG1] = D3DTA_TEMP;
    s1[D3DTSS_COLORARG2] = D3DTA_CURRENT;  // still the diffuse colour
    // Alpha is taken from CURRENT and so is the diffuse 0x10, not the factor's 0x80 held in TEMP.
    // In colour, FF8000 plus 102030 gives FFA030, with red clamped.
    s1[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    s1[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t.Rhw(D3DPT_TRIANGLESTRIP, 2, Quad(2, 2, 0x10102030));
    ExpectColorNear(t.Color(0, 0), 0x10FFA030, "temp register");
    // Specular is added after the stages.
    Target sp(2, 2);
    sp.state->renderState[D3DRS_SPECULARENABLE] = TRUE;
    sp.state->stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    sp.state->stageState[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    // The fields have to follow the order of the vertex format flags given to DrawUp: position
    // with rhw, diffuse, then specular.
    struct SpecVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    std::vector<SpecVertex> q = {{0, 2, 0.5f, 1, 0xFF402010, 0x00101010},
                                 {0, 0, 0.5f, 1, 0xFF402010, 0x00101010},
                                 {2, 2, 0.5f, 1, 0xFF402010, 0x00101010},
                                 {2, 0, 0.5f, 1, 0xFF402010, 0x00101010}};
    // Each colour channel gains 0x10, so 402010 becomes 503020, while alpha stays at the diffuse
    // 0xFF.
    DrawUp(sp.pipeline, *sp.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, D3DPT_TRIANGLESTRIP, 2, q);
    ExpectColorNear(sp.Color(1, 1), 0xFF503020, "specular add");
}

TEST(Sampling, AddressModesFiltersFormatsAndMipLevels) {
    // A 2 x 1 texture, red then green; an 8-pixel strip with u from -1 to 1,
    // so the pixel centres fall on texel coordinates -2, -1.5, ..., 1.5.
    auto tex = MakeTexture(D3DFMT_A8R8G8B8, 2, 1, {0xFFFF0000, 0xFF00FF00});
    const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
    struct Case {
        DWORD mode;
        uint32_t expected[8];
    };
    // The coordinates round down to texels -2, -2, -1, -1, 0, 0, 1, 1. WRAP takes them modulo 2,
    // CLAMP turns the negative ones into 0, and MIRROR reflects -1 to 0 and -2 to 1. MIRRORONCE
    // agrees with MIRROR here because u stays within -1 to 1.
    const Case cases[] = {
        {D3DTADDRESS_WRAP, {R, R, G, G, R, R, G, G}},       {D3DTADDRESS_CLAMP, {R, R, R, R, R, R, G, G}},
        {D3DTADDRESS_MIRROR, {G, G, R, R, R, R, G, G}},     {D3DTADDRESS_BORDER, {B, B, B, B, R, R, G, G}},
        {D3DTADDRESS_MIRRORONCE, {G, G, R, R, R, R, G, G}},
    };
    for (const Case& c : cases) {
        Target t(8, 1);
        t.state->textures[0] = tex;
        t.state->samplerState[0][D3DSAMP_ADDRESSU] = c.mode;
        t.state->samplerState[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
        // Blue appears in neither texel, so a border sample cannot be mistaken for a texture
        // sample.
        t.state->samplerState[0][D3DSAMP_BORDERCOLOR] = B;
        // The quad reaches from y = -1 to 1 so that the single row at y = 0 lies inside it and not
        // on its edge. v is constant, which leaves u as the only coordinate under test.
        std::vector<TexVertex> q = {{0, 1, 0.5f, 1, 0xFFFFFFFF, -1, 0.5f},
                                    {0, -1, 0.5f, 1, 0xFFFFFFFF, -1, 0.5f},
                                    {8, 1, 0.5f, 1, 0xFFFFFFFF, 1, 0.5f},
                                    {8, -1, 0.5f, 1, 0xFFFFFFFF, 1, 0.5f}};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, q);
        for (UINT x = 0; x < 8; ++x) EXPECT_EQ(t.Color(x, 0), c.expected[x]) << "mode " << c.mode << " x " << x;
    }
    // Linear filtering halfway between the two texel centres.
    Target lin(4, 1);
    lin.state->textures[0] = tex;
    // The coordinates are the same at every vertex, so nothing is minified and the magnification
    // filter is the one that applies.
    lin.state->samplerState[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
    lin.state->samplerState[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    // u = 0.5 is texel coordinate 1.0, midway between the centres at 0.5 and 1.5. Red and green
    // each weigh one half, and 127.5 rounds to 0x80.
    std::vector<TexVertex> q = {{0, 1, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f},
                                {0, -1, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f},
                                {4, 1, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f},
                                {4, -1, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f}};
    DrawUp(lin.pipeline, *lin.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, q);
    ExpectColorNear(lin.Color(2, 0), 0xFF808000, "bilinear midpoint");

    // Minification picks the smaller level with a mip filter; MAXMIPLEVEL
    // sets the largest level used, and only with a mip filter (without one
    // level 0 is sampled, as in Direct3D 9).
    auto mips = MakeTexture(D3DFMT_X8R8G8B8, 8, 8, std::vector<uint32_t>(64, 0xFFFF0000));
    // The helper makes one level at a time, so the level is taken from a temporary texture and
    // shared. Levels must be appended from largest to smallest; red, green and blue then tell
    // levels 0, 1 and 2 apart.
    mips->levels.push_back(MakeTexture(D3DFMT_X8R8G8B8, 4, 4, std::vector<uint32_t>(16, 0xFF00FF00))->levels[0]);
    mips->levels.push_back(MakeTexture(D3DFMT_X8R8G8B8, 2, 2, std::vector<uint32_t>(4, 0xFF0000FF))->levels[0]);
    // The whole 8-texel texture is squeezed into size pixels: 8 gives one texel a pixel and level
    // 0, 4 gives two and level 1, 2 gives four and level 2. A maximum level of 1 lifts the first
    // of these to level 1.
    for (auto [size, mip, maxLevel, expected] :
         {std::tuple{8.0f, D3DTEXF_POINT, 0u, R}, std::tuple{4.0f, D3DTEXF_POINT, 0u, G},
          std::tuple{2.0f, D3DTEXF_POINT, 0u, B}, std::tuple{2.0f, D3DTEXF_NONE, 0u, R},
          std::tuple{8.0f, D3DTEXF_POINT, 1u, G}, std::tuple{8.0f, D3DTEXF_NONE, 1u, R},
          std::tuple{2.0f, D3DTEXF_NONE, 2u, R}}) {
        Target m(8, 8);
        m.state->textures[0] = mips;
        m.state->samplerState[0][D3DSAMP_MIPFILTER] = mip;
        m.state->samplerState[0][D3DSAMP_MAXMIPLEVEL] = maxLevel;
        std::vector<TexVertex> quad = {{0, size, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                       {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                       {size, size, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                       {size, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
        DrawUp(m.pipeline, *m.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLESTRIP, 2, quad);
        // Pixel (0, 0) is covered at every size, even by the quad of 2 x 2 pixels.
        EXPECT_EQ(m.Color(0, 0), expected) << size << " mip filter " << mip << " max level " << maxLevel;
    }

    // Texel formats.
    struct Fmt {
        D3DFORMAT format;
        uint32_t texel;
        uint32_t argb;
    };
    // Narrow channels are widened to the full range: in 0x8F0A each 4-bit digit is repeated,
    // giving 88, FF, 00 and AA. The single alpha bit becomes 0xFF or 0. Formats without alpha read
    // as opaque, L8 copies its value to the three colours, and A8 has black for its colour.
    const Fmt formats[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, 0x80112233},
        {D3DFMT_X8R8G8B8, 0x00112233, 0xFF112233},
        {D3DFMT_A4R4G4B4, 0x8F0A, 0x88FF00AA},
        {D3DFMT_R5G6B5, 0xF800, 0xFFFF0000},
        {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
        {D3DFMT_A1R5G5B5, 0x801F, 0xFF0000FF},
        {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000},
        {D3DFMT_L8, 0x40, 0xFF404040},
        {D3DFMT_A8, 0x40, 0x40000000},
    };
    for (const Fmt& f : formats) {
        uint8_t bytes[4];
        // The low byte comes first in memory, so shorter texels occupy the leading bytes and the
        // decoder ignores the rest.
        std::memcpy(bytes, &f.texel, 4);
        // Calls the decoder directly, with no drawing, so filtering and blending cannot affect the
        // result.
        EXPECT_EQ(ArgbFromColor(DecodeTexel(f.format, bytes)), f.argb) << f.format;
    }
}
