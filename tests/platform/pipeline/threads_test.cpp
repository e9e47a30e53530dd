// One thread and many render the same bits: a busy scene of random
// triangles with every kind of pixel work, clears in between, and a flush
// in the middle of it.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>

using namespace pipeline_test;

namespace {

// Renders fixed scenes twice, on a pipeline of one thread and on one of eight, and compares the
// colour and depth-stencil surfaces byte for byte. Each scene function takes its pipeline and
// surfaces from the test, seeds its own generator with a constant so that both calls submit
// identical work, and ends in a flush, after which the test reads the pixels. Since two blank
// surfaces would match as well, the tests also count stencilled pixels. A separate test sets an
// environment variable to see how the default thread count follows it, and restores the old value
// at the end.
void BusyScene(Pipeline& p, std::shared_ptr<SurfaceStorage> color, std::shared_ptr<SurfaceStorage> depth) {
    const UINT w = color->width, h = color->height;
    p.SetTargets(color, depth);
    D3DVIEWPORT9 vp{0, 0, w, h, 0, 1};
    p.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 1, 0, vp, nullptr);
    auto s = DefaultState(w, h);
    s->renderState[D3DRS_LIGHTING] = FALSE;
    s->renderState[D3DRS_CULLMODE] = D3DCULL_NONE;
    auto tex = std::make_shared<TextureStorage>();
    tex->format = D3DFMT_A4R4G4B4;
    for (UINT size = 16; size >= 1; size /= 2) {
        auto level = MakeSurface(D3DFMT_A4R4G4B4, size, size);
        // The pattern depends on the level's size, so the levels differ: byte 0 is 16 in the
        // largest and 8 in the next.
        for (size_t i = 0; i < level->bits.size(); ++i) level->bits[i] = uint8_t(i * 37 + size);
        tex->levels.push_back(level);
    }
    std::mt19937 rng(7);
    // Positions reach 20 pixels past each edge of the target, so triangles can cross it, and
    // texture coordinates run beyond one copy of the texture.
    std::uniform_real_distribution<float> X(-20.0f, float(w) + 20), Y(-20.0f, float(h) + 20), Z(0, 1), U(-2, 2);
    for (int pass = 0; pass < 6; ++pass) {
        DWORD* rs = s->renderState;
        rs[D3DRS_ALPHABLENDENABLE] = pass % 2;
        rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        rs[D3DRS_ALPHATESTENABLE] = pass == 3;
        rs[D3DRS_ALPHAREF] = 0x40;
        rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
        rs[D3DRS_STENCILENABLE] = pass >= 2;
        // With culling off both windings are drawn, and one counts the stencil up while the other
        // counts it down. Both operations wrap, so counting down from 0 gives 255.
        rs[D3DRS_TWOSIDEDSTENCILMODE] = TRUE;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
        rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_DECR;
        // The last pass draws only where 1 <= stencil, so its pixels depend on the counts that the
        // passes before it left.
        rs[D3DRS_STENCILFUNC] = pass == 5 ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS;
        rs[D3DRS_STENCILREF] = 1;
        // Pass 4 writes neither colour nor depth and leaves only stencil counts.
        rs[D3DRS_COLORWRITEENABLE] = pass == 4 ? 0 : 0xF;
        rs[D3DRS_ZWRITEENABLE] = pass != 4;
        rs[D3DRS_SHADEMODE] = pass == 1 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
        s->textures[0] = pass % 3 == 0 ? nullptr : tex;
        s->samplerState[0][D3DSAMP_MINFILTER] = s->samplerState[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
        s->samplerState[0][D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
        s->stageState[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
        s->stageState[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        std::vector<TexVertex> v;
        for (int i = 0; i < 300; ++i) {
            // Staying between 0.2 and 1.2 keeps rhw away from 0, and its variation within a
            // triangle calls for perspective in the interpolation.
            float rhw = 0.2f + Z(rng);
            v.push_back({X(rng), Y(rng), Z(rng), rhw, D3DCOLOR(rng()), U(rng), U(rng)});
        }
        DrawUp(p, *s, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_TRIANGLELIST, 100, v);
        if (pass == 2) p.Flush();
        // The rectangle is 37 pixels wide and moves right by 10 a pass, from 0..37 to 50..87. The
        // clear has to take effect between two draws, since it changes which later pixels pass the
        // depth test.
        const D3DRECT rect{LONG(pass * 10), 5, LONG(pass * 10 + 37), 71};
        p.Clear(std::span(&rect, 1), D3DCLEAR_ZBUFFER, 0, 0.7f, 0, vp, nullptr);
    }
    p.Flush();
}

// Long strips, fans, lines and points, indexed and not, of transformed
// vertices: with several threads each draw is cut into chunks of primitives,
// which must meet exactly where one draw would (a strip's alternate winding,
// a fan's centre, vertices shared across the cut).
void PrimitiveKinds(Pipeline& p, std::shared_ptr<SurfaceStorage> color, std::shared_ptr<SurfaceStorage> depth) {
    const UINT w = color->width, h = color->height;
    p.SetTargets(color, depth);
    D3DVIEWPORT9 vp{0, 0, w, h, 0, 1};
    p.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1, 0, vp, nullptr);
    auto s = DefaultState(w, h);
    DWORD* rs = s->renderState;
    rs[D3DRS_LIGHTING] = FALSE;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;  // a strip's every second triangle is culled unless its winding flips
    rs[D3DRS_STENCILENABLE] = TRUE;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
    // With the depth test always passing, each layer counts in the stencil and adds its colour, so
    // a primitive lost or drawn twice at a cut shows.
    rs[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ONE;
    s->fvf = kXyzFvf;
    s->projection = Identity();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(-1.2f, 1.2f), Z(0.05f, 0.95f);
    std::vector<XyzVertex> v;
    // The mask limits each channel to 63, so four layers add up to at most 252 and only a fifth
    // can saturate.
    for (int i = 0; i < 900; ++i) v.push_back({U(rng), U(rng), Z(rng), D3DCOLOR(rng()) & 0x3F3F3F3Fu});
    // A strip that winds as it should: a zigzag with every triangle clockwise once flipped.
    for (int i = 0; i < 300; ++i) {
        // Vertices go in pairs that share x: 0 and 1 stand at -0.9, 298 and 299 at -0.9 + 1.8 *
        // 149 / 150 = 0.888.
        const float x = -0.9f + 1.8f * float(i / 2) / 150, y = i % 2 ? 0.3f : -0.3f;
        v[size_t(i)] = {x, y, 0.5f, D3DCOLOR(0x01020304u * (i % 7 + 1))};
    }
    std::vector<uint16_t> indices;
    // With baseVertex 300 these indices reach vertices 300 to 359, behind the strip's. The longest
    // indexed draw, 500 triangles from index 7 on, needs 1507 of the 2000.
    for (int i = 0; i < 2000; ++i) indices.push_back(uint16_t(rng() % 60));  // much sharing
    struct Draw {
        D3DPRIMITIVETYPE type;
        UINT primitives;
        bool indexed;
        DWORD fill;
    } draws[] = {
        {D3DPT_TRIANGLESTRIP, 298, false, D3DFILL_SOLID}, {D3DPT_TRIANGLEFAN, 400, false, D3DFILL_SOLID},
        {D3DPT_TRIANGLELIST, 500, true, D3DFILL_SOLID},   {D3DPT_TRIANGLESTRIP, 600, true, D3DFILL_WIREFRAME},
        {D3DPT_TRIANGLEFAN, 700, true, D3DFILL_SOLID},    {D3DPT_LINESTRIP, 800, false, D3DFILL_SOLID},
        {D3DPT_LINELIST, 700, true, D3DFILL_SOLID},       {D3DPT_POINTLIST, 900, false, D3DFILL_SOLID},
    };
    for (const Draw& d : draws) {
        rs[D3DRS_FILLMODE] = d.fill;
        DrawInput in;
        in.type = d.type;
        in.primitiveCount = d.primitives;
        in.streams[0] = {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(XyzVertex),
                         UINT(sizeof(XyzVertex))};
        if (d.indexed) {
            in.indices = reinterpret_cast<const uint8_t*>(indices.data());
            in.indexBytes = indices.size() * 2;
            in.startIndex = 7;
            in.baseVertex = 300;
        }
        // A failed ASSERT_EQ leaves only this function: the flush is skipped and the calling test
        // goes on.
        ASSERT_EQ(p.Draw(*s, in), S_OK);
    }
    p.Flush();
}

}  // namespace

TEST(Threads, ChunksOfOneDrawMeetWhereTheDrawWould) {
    auto c1 = MakeSurface(D3DFMT_A8R8G8B8, 190, 150), d1 = MakeSurface(D3DFMT_D24S8, 190, 150);
    auto c8 = MakeSurface(D3DFMT_A8R8G8B8, 190, 150), d8 = MakeSurface(D3DFMT_D24S8, 190, 150);
    Pipeline one(1), many(8);
    PrimitiveKinds(one, c1, d1);
    PrimitiveKinds(many, c8, d8);
    EXPECT_TRUE(std::ranges::equal(c1->bits, c8->bits));
    EXPECT_TRUE(std::ranges::equal(d1->bits, d8->bits));
    // The strip drew all of its triangles: its band is covered without gaps.
    int covered = 0;
    // The strip spans about x = 9.5 to 179 around the middle row, so 20 to 169 lies inside it. The
    // stencil is the low byte of a D24S8 value.
    for (UINT x = 20; x < 170; ++x) covered += (Read(*d1, x, 75) & 0xFF) != 0;
    EXPECT_EQ(covered, 150);
}

TEST(Threads, OneAndManyThreadsRenderTheSameBits) {
    auto c1 = MakeSurface(D3DFMT_A8R8G8B8, 203, 141), d1 = MakeSurface(D3DFMT_D24S8, 203, 141);
    auto c8 = MakeSurface(D3DFMT_A8R8G8B8, 203, 141), d8 = MakeSurface(D3DFMT_D24S8, 203, 141);
    Pipeline one(1), many(8);
    BusyScene(one, c1, d1);
    BusyScene(many, c8, d8);
    EXPECT_EQ(one.ThreadCount(), 1u);
    EXPECT_EQ(many.ThreadCount(), 8u);
    EXPECT_TRUE(std::ranges::equal(c1->bits, c8->bits));
    EXPECT_TRUE(std::ranges::equal(d1->bits, d8->bits));
    // The scene did draw: many distinct colours and some stencil counts.
    int counted = 0;
    for (UINT y = 0; y < 141; ++y)
        for (UINT x = 0; x < 203; ++x) counted += (Read(*d1, x, y) & 0xFF) != 0;
    EXPECT_GT(counted, 1000);
}

TEST(Threads, HalThreadCountFollowsTheEnvironmentAndSaysWhenItCannot) {
    // A later setenv may invalidate the string getenv returned, so the text is copied now.
    // Afterwards old only tells an unset variable from an empty one.
    const char* old = std::getenv("UMBRA_THREADS");
    std::string saved = old ? old : "";
    // hardware_concurrency may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // An empty value counts as unset and gives no message. The value of twenty digits does not fit
    // 64 bits, yet has to be reported as too many threads, not as no number.
    const struct {
        const char* value;
        unsigned threads;
        const char* says;  // on standard error, once
    } cases[] = {
        {"3", 3, ""},
        {"", cores, ""},
        {"abc", cores, "UMBRA_THREADS=abc is not a number of threads from 1 to 256; using all"},
        {"0", cores, "UMBRA_THREADS=0 is not a number of threads from 1 to 256; using all"},
        {"-1", cores, "UMBRA_THREADS=-1 is not a number of threads from 1 to 256; using all"},
        {"4x", cores, "UMBRA_THREADS=4x is not a number"},
        {"99999999999999999999", 256, "UMBRA_THREADS=99999999999999999999 is more than 256 threads; using 256"},
        {"1000", 256, "UMBRA_THREADS=1000 is more than 256 threads; using 256"},
    };
    for (const auto& c : cases) {
        setenv("UMBRA_THREADS", c.value, 1);
        ::testing::internal::CaptureStderr();
        // The second call must return the same count without repeating the message. All cases run
        // in one process, so the count has to follow each new value.
        EXPECT_EQ(DefaultHalThreadCount(), c.threads) << c.value;
        EXPECT_EQ(DefaultHalThreadCount(), c.threads) << c.value;
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (*c.says) {
            EXPECT_NE(said.find(std::string("umbra: ") + c.says), std::string::npos) << said;
            // Equal first and last positions mean that the prefix occurs exactly once.
            EXPECT_EQ(said.find("umbra:"), said.rfind("umbra:")) << "once: " << said;
        } else {
            EXPECT_EQ(said, "") << c.value;
        }
    }
    if (old)
        setenv("UMBRA_THREADS", saved.c_str(), 1);
    else
        unsetenv("UMBRA_THREADS");
}
