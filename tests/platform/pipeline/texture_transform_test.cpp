// Texture transforms of pre-transformed vertices, as Direct3D 9 runs them:
// screen-space vertices skip the texture matrix, and D3DTTFF_PROJECTED with
// a count of 3 or 4 still divides by that coordinate. The texels are
// Direct3D 9's for the same quads (a 4 x 4 texture, coordinates (0.6, 0.4,
// 2, 4), a matrix that would halve and shift them).
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

// Column goes into red and row into green in steps of 60, so each texel of the 4 x 4 texture has
// its own colour: Texel(2, 1) is 0xFF783C00.
uint32_t Texel(int x, int y) { return 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8; }

// All four coordinates are stored whatever the case declares; the undeclared ones trail, so the
// offsets of the others hold.
struct Vertex4 {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float t[4];
};

TEST(TextureTransforms, ScreenSpaceVerticesSkipTheMatrixButNotTheProjection) {
    auto texture = std::make_shared<TextureStorage>();
    texture->format = D3DFMT_A8R8G8B8;
    auto level = MakeSurface(D3DFMT_A8R8G8B8, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t c = Texel(x, y);
            std::memcpy(level->Row(UINT(y)) + x * 4, &c, 4);
        }
    texture->levels.push_back(level);
    // The dims field is how many coordinates the vertex format declares, and (tx, ty) the texel
    // expected. Undivided, (0.6, 0.4) times 4 is (2.4, 1.6), texel (2, 1); dividing by the third
    // coordinate, 2, gives (1.2, 0.8), texel (1, 0).
    struct Case {
        int dims;
        DWORD flags;
        int tx, ty;
    } cases[] = {
        {2, D3DTTFF_COUNT2, 2, 1},
        {2, D3DTTFF_COUNT4, 2, 1},
        {3, D3DTTFF_COUNT3, 2, 1},
        {3, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED, 2, 1},
        {3, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 1, 0},  // (0.3, 0.2)
        {4, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 1, 0},
        {4, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, 0, 0},  // (0.15, 0.1)
    };
    for (const Case& c : cases) {
        Target t(8, 8);
        t.state->renderState[D3DRS_ZENABLE] = FALSE;
        t.state->textures[0] = texture;
        DWORD* ts = t.state->stageState[0];
        ts[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = c.flags;
        t.state->samplerState[0][D3DSAMP_ADDRESSU] = t.state->samplerState[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
        // Applied to all four coordinates, this matrix would give u = 0.3 + 0.5 + 0.5 = 1.3 and v
        // = 0.2 + 1.5 = 1.7, clamped to texel (3, 3) rather than (2, 1).
        D3DMATRIX& m = t.state->textureTransform[0];
        m = {};
        m._11 = m._22 = 0.5f;
        m._33 = m._44 = 1;
        m._31 = 0.25f;
        m._41 = 0.125f;
        m._42 = 0.375f;
        const float tc[4] = {0.6f, 0.4f, 2, 4};
        // The corners share one set of coordinates, so interpolation cannot shift the texel read
        // at the pixel checked.
        std::vector<Vertex4> quad;
        for (auto [x, y] : {std::pair{0, 8}, {0, 0}, {8, 8}, {8, 0}})
            quad.push_back({float(x), float(y), 0.5f, 1, ~0u, {tc[0], tc[1], tc[2], tc[3]}});
        // Indexed by dims; the first two entries are only padding, as no case declares fewer than
        // two coordinates.
        const DWORD sizes[] = {0, 0, D3DFVF_TEXCOORDSIZE2(0), D3DFVF_TEXCOORDSIZE3(0), D3DFVF_TEXCOORDSIZE4(0)};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | sizes[c.dims], D3DPT_TRIANGLESTRIP,
               2, quad);
        EXPECT_EQ(t.Color(4, 4), Texel(c.tx, c.ty)) << c.dims << " coordinates, flags " << std::hex << c.flags;
    }
}

}  // namespace
