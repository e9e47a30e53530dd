// Fill rates of the span functions at each vector width the machine runs: a
// full-target quad drawn through the renderer with the states of the shadow
// frame's passes (lit surfaces, the two-sided stencil count of the volumes,
// the darkening where the stencil says so), and text (glyph quads of 8 x 16
// pixels from a four-bit atlas, alpha tested and blended) over the whole
// target, one thread. The widths give the same pixels; these figures say
// what each is worth.
#include "pipeline/pipeline.h"
#include "pipeline/spans.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace umbra::d3d9;

namespace {

// Static initialization registers one benchmark for each pairing of pass and vector width, and
// each of them runs Fill. Fill selects the width, builds a one-thread pipeline over a color and a
// depth surface, lets SetPass write the states, then times a clear, four draws and a flush per
// iteration. The width is not a property of the pipeline object, so Fill sets it before building
// the pipeline and puts the default back at the end. The text pass draws its own quads and atlas;
// the other passes share one strip.
constexpr UINT kWidth = 1920, kHeight = 1080;

// Rows are packed, so bytes must be the pixel size of the format: 1920 pixels of 4 bytes give a
// pitch of 7,680. The memory starts zeroed, and bits is a view that holds only while memory lives.
std::shared_ptr<SurfaceStorage> Surface(D3DFORMAT format, UINT bytes) {
    auto s = std::make_shared<SurfaceStorage>();
    s->format = format;
    s->width = kWidth;
    s->height = kHeight;
    s->pitch = kWidth * bytes;
    s->memory.reset(new uint8_t[size_t(s->pitch) * kHeight]());
    s->bits = std::span<uint8_t>(s->memory.get(), size_t(s->pitch) * kHeight);
    return s;
}

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// The field order must match the vertex format SetPass gives the text pass: position, diffuse
// color, then one pair of texture coordinates, 28 bytes in all.
struct TextVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

enum class Pass { kLit, kVolume, kDarken, kText };

constexpr int kGlyphW = 8, kGlyphH = 16, kAtlas = 128;

// Sixteen by eight glyphs of 8 x 16 texels, each texel on or off by a hash
// of its place, in A4R4G4B4 as a glyph atlas is.
std::shared_ptr<TextureStorage> GlyphAtlas() {
    auto level = std::make_shared<SurfaceStorage>();
    level->format = D3DFMT_A4R4G4B4;
    level->width = level->height = kAtlas;
    level->pitch = kAtlas * 2;
    level->memory.reset(new uint8_t[size_t(level->pitch) * kAtlas]());
    level->bits = std::span<uint8_t>(level->memory.get(), size_t(level->pitch) * kAtlas);
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            // Texel (0, 0) hashes to 0 and is opaque white; (1, 0) hashes to 7, which leaves 1,
            // and is fully transparent. The alpha test thus sees both outcomes.
            const uint16_t on = ((x * 7 + y * 13) ^ (x * y)) % 3 == 0 ? 0xFFFF : 0;
            std::memcpy(level->Row(UINT(y)) + x * 2, &on, 2);
        }
    auto atlas = std::make_shared<TextureStorage>();
    atlas->format = D3DFMT_A4R4G4B4;
    atlas->levels.push_back(level);
    return atlas;
}

// A glyph quad at every 8 x 16 cell of the target, two triangles each.
std::vector<TextVertex> TextQuads() {
    std::vector<TextVertex> v;
    const D3DCOLOR yellow = 0xFFFFFF00;
    // Integer division keeps whole cells only: 67 rows of 240 columns make 16,080 quads, or 32,160
    // triangles.
    for (int row = 0; row < int(kHeight) / kGlyphH; ++row)
        for (int col = 0; col < int(kWidth) / kGlyphW; ++col) {
            // The remainder keeps the code within the 128 glyphs. Row 1, column 0 gives code 31,
            // the glyph in atlas column 15 and row 1, so u0 is 120/128 and v0 is 16/128.
            const int code = (row * 31 + col) % 128;
            // Direct3D 9 puts pixel centers at whole coordinates. The half-pixel shift makes each
            // center fall on a texel center, so point sampling never has to decide between two
            // texels.
            const float x0 = float(col * kGlyphW) - 0.5f, y0 = float(row * kGlyphH) - 0.5f;
            const float x1 = x0 + kGlyphW, y1 = y0 + kGlyphH;
            const float u0 = float(code % 16 * kGlyphW) / kAtlas, v0 = float(code / 16 * kGlyphH) / kAtlas;
            const float u1 = u0 + float(kGlyphW) / kAtlas, v1 = v0 + float(kGlyphH) / kAtlas;
            v.insert(v.end(), {{x0, y1, 0.9f, 1, yellow, u0, v1},
                               {x0, y0, 0.9f, 1, yellow, u0, v0},
                               {x1, y1, 0.9f, 1, yellow, u1, v1},
                               {x1, y0, 0.9f, 1, yellow, u1, v0},
                               {x1, y1, 0.9f, 1, yellow, u1, v1},
                               {x0, y0, 0.9f, 1, yellow, u0, v0}});
        }
    return v;
}

// The passes' states on top of the device's defaults that matter here.
void SetPass(PipelineState& s, Pass pass) {
    // Only the plain data in front of textures may be zeroed bytewise; textures holds owning
    // pointers. States not set below stay 0, which leaves blending, stencil and alpha test off.
    std::memset(static_cast<void*>(&s), 0, offsetof(PipelineState, textures));
    DWORD* rs = s.renderState;
    rs[D3DRS_ZENABLE] = TRUE;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    // Zero is not a valid comparison or stencil operation, so both faces get explicit values here,
    // and the passes override just what they need.
    rs[D3DRS_STENCILFUNC] = rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    for (auto op : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                    D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS})
        rs[op] = D3DSTENCILOP_KEEP;
    s.stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG2;
    s.stageState[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    s.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    s.stageState[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    s.stageState[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    s.viewport = {0, 0, kWidth, kHeight, 0, 1};
    s.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    switch (pass) {
    case Pass::kLit: break;
    case Pass::kVolume:
        // Depth is tested but not written, so all four draws meet the same cleared depth. The
        // strip is clockwise and takes the increment: where it passes, the stencil goes from 1 to
        // 5.
        rs[D3DRS_ZWRITEENABLE] = FALSE;
        rs[D3DRS_COLORWRITEENABLE] = 0;
        rs[D3DRS_STENCILENABLE] = TRUE;
        rs[D3DRS_TWOSIDEDSTENCILMODE] = TRUE;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
        rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_DECR;
        break;
    case Pass::kDarken:
        rs[D3DRS_ZENABLE] = FALSE;
        rs[D3DRS_STENCILENABLE] = TRUE;
        // The reference is the left operand: 1 <= stencil. Fill clears the stencil to 1, so the
        // whole target passes and is blended.
        rs[D3DRS_STENCILFUNC] = D3DCMP_LESSEQUAL;
        rs[D3DRS_STENCILREF] = 1;
        rs[D3DRS_ALPHABLENDENABLE] = TRUE;
        rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        break;
    case Pass::kText:
        rs[D3DRS_ZENABLE] = FALSE;
        rs[D3DRS_ALPHABLENDENABLE] = TRUE;
        rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
        rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
        rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        rs[D3DRS_ALPHATESTENABLE] = TRUE;
        rs[D3DRS_ALPHAREF] = 8;
        rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
        s.stageState[0][D3DTSS_COLOROP] = s.stageState[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
        s.stageState[0][D3DTSS_COLORARG1] = s.stageState[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
        s.samplerState[0][D3DSAMP_ADDRESSU] = s.samplerState[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s.samplerState[0][D3DSAMP_MAGFILTER] = s.samplerState[0][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s.samplerState[0][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        break;
    }
}

void Fill(benchmark::State& bench, Pass pass, VectorWidth width) {
    if (!MachineRuns(width)) {
        bench.SkipWithError("this machine does not run the width");
        return;
    }
    UseVectorWidth(width);
    Pipeline pipeline(1);
    auto color = Surface(D3DFMT_X8R8G8B8, 4), depth = Surface(D3DFMT_D24S8, 4);
    pipeline.SetTargets(color, depth);
    auto state = std::make_unique<PipelineState>();
    SetPass(*state, pass);
    // A quad over the whole target, its depth sloping so that half of it is
    // in front of the cleared depth and half behind; or the glyph quads.
    const float w = float(kWidth), h = float(kHeight);
    const std::vector<Vertex> quad = {{0, h, 0.25f, 1, 0x80FF8040},
                                      {0, 0, 0.25f, 1, 0x80FF8040},
                                      {w, h, 0.75f, 1, 0x8040FF80},
                                      {w, 0, 0.75f, 1, 0x8040FF80}};
    const std::vector<TextVertex> text = TextQuads();
    DrawInput input;
    if (pass == Pass::kText) {
        state->textures[0] = GlyphAtlas();
        input.type = D3DPT_TRIANGLELIST;
        input.primitiveCount = UINT(text.size() / 3);
        // The stream is a raw pointer into the vector, which therefore has to stay unchanged until
        // the last draw is flushed.
        input.streams[0] = {reinterpret_cast<const uint8_t*>(text.data()), text.size() * sizeof(TextVertex),
                            sizeof(TextVertex)};
    } else {
        input.type = D3DPT_TRIANGLESTRIP;
        input.primitiveCount = 2;
        input.streams[0] = {reinterpret_cast<const uint8_t*>(quad.data()), quad.size() * sizeof(Vertex),
                            sizeof(Vertex)};
    }
    const D3DVIEWPORT9 vp{0, 0, kWidth, kHeight, 0, 1};
    for (auto _ : bench) {
        pipeline.Clear({}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202020, 0.5f, 1, vp, nullptr);
        // The four draws must agree with the factor 4 in the pixel counter. In the lit pass the
        // later draws repeat equal depths, which LESSEQUAL still lets through.
        for (int i = 0; i < 4; ++i) pipeline.Draw(*state, input);
        pipeline.Flush(Pipeline::Depth::kDiscard);
    }
    // One iteration counts 4 x 1920 x 1080 = 8,294,400 pixels, including those a depth or alpha
    // test rejects. Starting the product with a double avoids integer overflow.
    bench.counters["pixels/s"] =
        benchmark::Counter(double(bench.iterations()) * 4 * kWidth * kHeight, benchmark::Counter::kIsRate);
    UseVectorWidth(DefaultVectorWidth());
}

void Register() {
    const std::pair<const char*, Pass> passes[] = {
        {"Lit", Pass::kLit}, {"StencilCount", Pass::kVolume}, {"Darken", Pass::kDarken}, {"Text", Pass::kText}};
    const std::pair<const char*, VectorWidth> widths[] = {{"scalar", VectorWidth::kScalar},
                                                          {"sse2", VectorWidth::kSse2},
                                                          {"avx2", VectorWidth::kAvx2},
                                                          {"avx512", VectorWidth::kAvx512}};
    for (auto [passName, pass] : passes)
        for (auto [widthName, width] : widths)
            benchmark::RegisterBenchmark((std::string("SpanFill/") + passName + "/" + widthName).c_str(),
                                         [pass = pass, width = width](benchmark::State& s) { Fill(s, pass, width); })
                ->Unit(benchmark::kMillisecond);
}

// The initializer runs before main, so the benchmarks are registered by the time the library looks
// for them.
const bool kRegistered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
