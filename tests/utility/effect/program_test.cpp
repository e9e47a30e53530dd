// Compiled programs run on the reference interpreter against the same
// computation done in C++: transforms, flattened branches, loops, swizzles,
// matrices and intrinsics, for every vertex shader profile; the intrinsics
// and the flattened branches also as pixel shaders of every pixel profile,
// run on a block of the device's pixel lanes.
#include "effect/hlsl.h"
#include "effect_support.h"
#include "pixel_block.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace effect_test;

namespace {

D3DXMATRIX SampleMatrix() {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(r * 4 + c + 1) * (c % 2 ? -0.5f : 0.25f) + (r == c);
    return m;
}

Vec4 RowTimes(const Vec4& v, const D3DXMATRIX& m) {
    Vec4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c] += v[r] * m.m[r][c];
    return out;
}

void ExpectNear(const Vec4& got, const Vec4& want, float tolerance = 1e-4f) {
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance * std::max(1.f, std::fabs(want[k]))) << "component " << k;
}

class Profiles : public ::testing::TestWithParam<const char*> {};

TEST_P(Profiles, MulOfRowVectorAndMatrixMatchesRowVectorConvention) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4x4 World;
        float4 VS(float4 p : POSITION) : POSITION { return mul(p, World); }
    )",
                          "VS", GetParam()));
    D3DXMATRIX m = SampleMatrix();
    ASSERT_EQ(h.effect->SetMatrix("World", &m), S_OK);
    Vec4 p = {1.5f, -2, 0.25f, 1};
    ExpectNear(h.Vertex({p}).position, RowTimes(p, m));
}

TEST_P(Profiles, MatrixShapesAndTransposedProducts) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4x4 M;
        float3x3 R;
        struct Out { float4 pos : POSITION; float3 a : TEXCOORD0; float3 b : TEXCOORD1; float4 c : TEXCOORD2; };
        Out VS(float4 p : POSITION, float3 n : NORMAL)
        {
            Out o;
            o.pos = mul(M, p);                 // column-vector product
            o.a = mul(n, (float3x3)M);         // upper-left block
            o.b = mul(R, n);
            o.c = mul(p, transpose(M));
            return o;
        }
    )",
                          "VS", GetParam()));
    D3DXMATRIX m = SampleMatrix();
    float r[9] = {1, 2, 3, -1, 0.5f, 4, 0, -2, 1};
    h.effect->SetMatrix("M", &m);
    h.effect->SetFloatArray("R", r, 9);
    Vec4 p = {0.5f, 1, -1, 1};
    Vec4 n = {2, -1, 0.5f, 0};
    VertexRun out = h.Vertex({p, n});
    Vec4 colProduct{}, block{}, rProduct{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) colProduct[i] += m.m[i][j] * p[j];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) block[c] += n[k] * m.m[k][c];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rProduct[i] += r[i * 3 + j] * n[j];
    ExpectNear(out.position, colProduct);
    ExpectNear({out.texcoord[0][0], out.texcoord[0][1], out.texcoord[0][2], 0}, block);
    ExpectNear({out.texcoord[1][0], out.texcoord[1][1], out.texcoord[1][2], 0}, rProduct);
    ExpectNear(out.texcoord[2], colProduct);
}

// A branch on a per-vertex condition is computed on both sides and selected.
TEST_P(Profiles, FlattenedBranchTakesEachSide) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 Limit;
        float4 VS(float4 p : POSITION, out float4 c : COLOR0) : POSITION
        {
            float4 r = p;
            if (p.x > Limit.x) {
                r.y = r.y * 2;
                c = float4(1, 0, 0, 1);
            } else {
                r.z = -r.z;
                c = float4(0, 1, 0, 1);
            }
            r.w = p.y < 0 ? 5 : 7;
            return r;
        }
    )",
                          "VS", GetParam()));
    Vec4 limit = {1, 0, 0, 0};
    h.effect->SetVector("Limit", reinterpret_cast<const D3DXVECTOR4*>(limit.data()));
    VertexRun above = h.Vertex({{2, 3, 4, 1}});
    ExpectNear(above.position, {2, 6, 4, 7});
    ExpectNear(above.d0, {1, 0, 0, 1});
    VertexRun below = h.Vertex({{0.5f, -3, 4, 1}});
    ExpectNear(below.position, {0.5f, -3, -4, 5});
    ExpectNear(below.d0, {0, 1, 0, 1});
}

TEST_P(Profiles, EarlyReturnUnderUnknownConditionSelectsTheReturnedValue) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 Pick(float4 p)
        {
            if (p.x < 0) return float4(-1, -1, -1, 1);
            float4 q = p * 2;
            return q;
        }
        float4 VS(float4 p : POSITION) : POSITION { return Pick(p); }
    )",
                          "VS", GetParam()));
    ExpectNear(h.Vertex({{-3, 1, 1, 1}}).position, {-1, -1, -1, 1});
    ExpectNear(h.Vertex({{3, 1, 2, 1}}).position, {6, 2, 4, 2});
}

TEST_P(Profiles, LoopsWithConstantBoundsAreUnrolled) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 Weights[3];
        float4 VS(float4 p : POSITION) : POSITION
        {
            float4 sum = 0;
            for (int i = 0; i < 3; i++) {
                if (i == 1) continue;
                sum += Weights[i] * p.x;
            }
            int k = 0;
            while (true) { k += 2; if (k >= 6) break; }
            sum.w = k;
            return sum;
        }
    )",
                          "VS", GetParam()));
    float w[12] = {1, 2, 3, 4, 100, 100, 100, 100, 0.5f, 0.25f, -1, 2};
    ASSERT_EQ(h.effect->SetFloatArray("Weights", w, 12), S_OK);
    ExpectNear(h.Vertex({{2, 0, 0, 1}}).position, {3, 4.5f, 4, 6});
}

TEST_P(Profiles, SwizzlesWriteMasksAndConstructors) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 VS(float4 p : POSITION, float2 t : TEXCOORD0) : POSITION
        {
            float4 r = float4(p.zyx, 1);
            r.wx = t.yx;
            float3 s = r.xxy + float3(t, p.w).bgr;
            return float4(s.z, s.yx * 2, r.y);
        }
    )",
                          "VS", GetParam()));
    // r = (p.z, p.y, p.x, 1) then r.w = t.y, r.x = t.x; s = (r.x, r.x, r.y) + (p.w, t.y, t.x)
    Vec4 p = {1, 2, 3, 4};
    Vec4 t = {5, 6, 0, 0};
    Vec4 r = {t[0], p[1], p[0], t[1]};
    Vec4 s = {r[0] + p[3], r[0] + t[1], r[1] + t[0], 0};
    ExpectNear(h.Vertex({p, t}).position, {s[2], s[1] * 2, s[0] * 2, r[1]});
}

struct IntrinsicCase {
    const char* expression;  // of float4 a and b, both positive in x and y
    Vec4 (*expected)(Vec4, Vec4);
};

const IntrinsicCase kIntrinsics[] = {
    // Products read through a swizzle by the add they become a mad with.
    {"((a + 1).zxyw * (b - 2).yyxz).wzyx + (a + b).xzzy",
     [](Vec4 a, Vec4 b) {
         const Vec4 p = {(a[2] + 1) * (b[1] - 2), (a[0] + 1) * (b[1] - 2), (a[1] + 1) * (b[0] - 2),
                         (a[3] + 1) * (b[2] - 2)};
         return Vec4{p[3] + a[0] + b[0], p[2] + a[2] + b[2], p[1] + a[2] + b[2], p[0] + a[1] + b[1]};
     }},
    {"float4(dot(a.xyz, b.xyz), dot(a, b), length(a.xy), distance(a.xyz, b.xyz))",
     [](Vec4 a, Vec4 b) {
         return Vec4{
             a[0] * b[0] + a[1] * b[1] + a[2] * b[2], a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3],
             std::hypot(a[0], a[1]),
             std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]))};
     }},
    {"float4(cross(a.xyz, b.xyz), 1)",
     [](Vec4 a, Vec4 b) {
         return Vec4{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 1};
     }},
    {"float4(normalize(a.xyz), 0)",
     [](Vec4 a, Vec4) {
         float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
         return Vec4{a[0] / l, a[1] / l, a[2] / l, 0};
     }},
    {"min(a, b) + max(a, b) * 10",
     [](Vec4 a, Vec4 b) {
         Vec4 r;
         for (int k = 0; k < 4; ++k) r[k] = std::fmin(a[k], b[k]) + std::fmax(a[k], b[k]) * 10;
         return r;
     }},
    {"clamp(a, -1, 1) + saturate(b) * 4",
     [](Vec4 a, Vec4 b) {
         Vec4 r;
         for (int k = 0; k < 4; ++k)
             r[k] = std::fmax(-1.f, std::fmin(1.f, a[k])) + std::fmax(0.f, std::fmin(1.f, b[k])) * 4;
         return r;
     }},
    {"abs(a) + sign(b) * 10 + step(a, b) * 100",
     [](Vec4 a, Vec4 b) {
         Vec4 r;
         for (int k = 0; k < 4; ++k)
             r[k] = std::fabs(a[k]) + (b[k] > 0 ? 10.f : b[k] < 0 ? -10.f : 0.f) + (b[k] >= a[k] ? 100.f : 0.f);
         return r;
     }},
    {"lerp(a, b, 0.25)",
     [](Vec4 a, Vec4 b) {
         Vec4 r;
         for (int k = 0; k < 4; ++k) r[k] = a[k] + (b[k] - a[k]) * 0.25f;
         return r;
     }},
    {"float4(rsqrt(a.x), sqrt(a.y), pow(a.x, b.y), exp(b.z))",
     [](Vec4 a, Vec4 b) {
         return Vec4{1 / std::sqrt(a[0]), std::sqrt(a[1]), std::pow(a[0], b[1]), std::exp(b[2])};
     }},
    {"float4(log(a.x), exp2(b.x), log2(a.y), frac(b.w))",
     [](Vec4 a, Vec4 b) {
         return Vec4{std::log(a[0]), std::exp2(b[0]), std::log2(a[1]), b[3] - std::floor(b[3])};
     }},
    {"float4(floor(b.w), ceil(b.w), floor(a.z), ceil(a.z))",
     [](Vec4 a, Vec4 b) {
         return Vec4{std::floor(b[3]), std::ceil(b[3]), std::floor(a[2]), std::ceil(a[2])};
     }},
    {"float4(reflect(a.xyz, normalize(b.xyz)), 1)",
     [](Vec4 a, Vec4 b) {
         float l = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
         Vec4 n = {b[0] / l, b[1] / l, b[2] / l, 0};
         float d = 2 * (a[0] * n[0] + a[1] * n[1] + a[2] * n[2]);
         return Vec4{a[0] - d * n[0], a[1] - d * n[1], a[2] - d * n[2], 1};
     }},
    {"lit(a.z, b.x, 3)",
     [](Vec4 a, Vec4 b) {
         return Vec4{1, std::fmax(a[2], 0.f), (a[2] < 0 || b[0] < 0) ? 0.f : std::pow(b[0], 3.f), 1};
     }},
    {"float4(sin(a.x), cos(b.w), sin(-7.5 * b.y), cos(a.z))",
     [](Vec4 a, Vec4 b) {
         return Vec4{std::sin(a[0]), std::cos(b[3]), std::sin(-7.5f * b[1]), std::cos(a[2])};
     }},
    {"float4(a.x / b.y, fmod(b.w, 0.75), fmod(-b.w, 0.75), (int)b.w)",
     [](Vec4 a, Vec4 b) {
         return Vec4{a[0] / b[1], std::fmod(b[3], 0.75f), std::fmod(-b[3], 0.75f), std::trunc(b[3])};
     }},
    {"float4(a.x == b.x, a.y != b.y, a.z <= b.z, a.w >= b.w ? 1 : 2)",
     [](Vec4 a, Vec4 b) {
         return Vec4{a[0] == b[0] ? 1.f : 0.f, a[1] != b[1] ? 1.f : 0.f, a[2] <= b[2] ? 1.f : 0.f,
                     a[3] >= b[3] ? 1.f : 2.f};
     }},
    {"float4(tan(b.x), atan(a.z), atan2(a.x, b.z), atan2(b.w, a.z)) + atan2(-a.y, -b.y) * 10",
     [](Vec4 a, Vec4 b) {
         float q3 = std::atan2(-a[1], -b[1]) * 10;
         return Vec4{std::tan(b[0]) + q3, std::atan(a[2]) + q3, std::atan2(a[0], b[2]) + q3,
                     std::atan2(b[3], a[2]) + q3};
     }},
    {"float4(asin(a.y * 0.2), acos(b.z * 0.5), asin(-b.y * 0.4), acos(-a.z * 0.3))",
     [](Vec4 a, Vec4 b) {
         return Vec4{std::asin(a[1] * 0.2f), std::acos(b[2] * 0.5f), std::asin(-b[1] * 0.4f), std::acos(-a[2] * 0.3f)};
     }},
    {"float4(degrees(a.x), radians(b.w), determinant(float2x2(a.xy, b.xy)), determinant(float3x3(a.xyz, b.xyz, "
     "a.zxy)))",
     [](Vec4 a, Vec4 b) {
         float m[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {a[2], a[0], a[1]}};
         float d3 = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
         return Vec4{a[0] * 180 / 3.14159265f, b[3] * 3.14159265f / 180, a[0] * b[1] - a[1] * b[0], d3};
     }},
    {"determinant(float4x4(a, b, a.yzwx, b.wzyx)).xxxx",
     [](Vec4 a, Vec4 b) {
         D3DXMATRIX m(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], a[1], a[2], a[3], a[0], b[3], b[2], b[1], b[0]);
         float d = D3DXMatrixDeterminant(&m);
         return Vec4{d, d, d, d};
     }},
    {"float4(refract(normalize(a.xyz), normalize(b.xyz), 0.5), length(refract(normalize(a.xyz), normalize(b.xyz), "
     "4)))",
     [](Vec4 a, Vec4 b) {
         auto unit = [](Vec4 v) {
             float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
             return Vec4{v[0] / l, v[1] / l, v[2] / l, 0};
         };
         Vec4 i = unit(a), n = unit(b), r{};
         auto refract = [&](float eta) {
             float d = n[0] * i[0] + n[1] * i[1] + n[2] * i[2];
             float k = 1 - eta * eta * (1 - d * d);
             Vec4 out{};
             for (int c = 0; c < 3 && k >= 0; ++c) out[c] = eta * i[c] - (eta * d + std::sqrt(k)) * n[c];
             return out;
         };
         r = refract(0.5f);
         Vec4 t = refract(4);
         r[3] = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
         return r;
     }},
    {"float4(faceforward(a.xyz, b.xyz, a.zyx), 1) + D3DCOLORtoUBYTE4(saturate(b * 0.3))",
     [](Vec4 a, Vec4 b) {
         float d = b[0] * a[2] + b[1] * a[1] + b[2] * a[0];
         float sign = d > 0 ? 1.f : d < 0 ? -1.f : 0.f;
         auto byte = [&](int k) { return std::trunc(std::fmin(std::fmax(b[k] * 0.3f, 0.f), 1.f) * 255.001953f); };
         return Vec4{-a[0] * sign + byte(2), -a[1] * sign + byte(1), -a[2] * sign + byte(0), 1 + byte(3)};
     }},
    {"float4(a.x > 0 && b.z > 0, a.z > 0 || b.z > 0, !(a.z > 0), any(a.zw > 1) + all(a.xy > 0) * 2)",
     [](Vec4 a, Vec4 b) {
         return Vec4{(a[0] > 0 && b[2] > 0) ? 1.f : 0.f, (a[2] > 0 || b[2] > 0) ? 1.f : 0.f, a[2] > 0 ? 0.f : 1.f,
                     ((a[2] > 1 || a[3] > 1) ? 1.f : 0.f) + ((a[0] > 0 && a[1] > 0) ? 2.f : 0.f)};
     }},
};

class Intrinsics : public ::testing::TestWithParam<std::tuple<const char*, IntrinsicCase>> {};

TEST_P(Intrinsics, MatchTheirDefinitions) {
    auto [profile, c] = GetParam();
    EffectHarness h;
    h.Start(WithTechnique(
        std::string("float4 VS(float4 a : POSITION, float4 b : NORMAL) : POSITION { return ") + c.expression + "; }",
        "VS", profile));
    const Vec4 inputs[][2] = {{{1.5f, 0.5f, -2, 3}, {0.25f, 2, 1.5f, 2.6f}},
                              {{0.3f, 4, 0.7f, 0.5f}, {2, 0.75f, -0.5f, -1.2f}}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(c.expression);
        ExpectNear(h.Vertex({in[0], in[1]}).position, c.expected(in[0], in[1]), 2e-3f);
    }
}

TEST(Vs30, LoopsWhoseConditionIsKnownOnlyWhenTheyRunGoRoundUntilItFails) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 VS(float4 p : POSITION, out float4 r : TEXCOORD0) : POSITION
        {
            float x = abs(p.x) + 0.1, n = 0;
            while (x < 10) { x *= 1.5; n += 1; if (n > 3 && p.y > 0) break; }
            for (float t = p.z; t < 4; t += 1) { if (t < 0) continue; n += 0.25; }
            r = float4(x, n, 0, 1);
            return p;
        }
    )",
                          "VS", "vs_3_0"));
    for (const Vec4& p : {Vec4{0.3f, -1, -2.5f, 1}, Vec4{1.2f, 2, 1.5f, 1}, Vec4{-0.05f, -3, 3.5f, 1}}) {
        float x = std::fabs(p[0]) + 0.1f, n = 0;
        while (x < 10) {
            x *= 1.5f;
            n += 1;
            if (n > 3 && p[1] > 0) break;
        }
        for (float t = p[2]; t < 4; t += 1)
            if (t >= 0) n += 0.25f;
        ExpectNear(h.Vertex({p}).texcoord[0], {x, n, 0, 1});
    }
}

TEST_P(Profiles, SinCosWritesBothOutParameters) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 VS(float4 p : POSITION, out float3 s : TEXCOORD0, out float3 c : TEXCOORD1) : POSITION
        {
            sincos(p.xyz, s, c);
            return p;
        }
    )",
                          "VS", GetParam()));
    Vec4 p = {0.5f, -2, 7, 1};
    VertexRun run = h.Vertex({p});
    ExpectNear(run.texcoord[0], {std::sin(p[0]), std::sin(p[1]), std::sin(p[2]), 0}, 2e-3f);
    ExpectNear(run.texcoord[1], {std::cos(p[0]), std::cos(p[1]), std::cos(p[2]), 0}, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Every, Profiles, ::testing::Values("vs_1_1", "vs_2_0", "vs_3_0"));
INSTANTIATE_TEST_SUITE_P(Every, Intrinsics,
                         ::testing::Combine(::testing::Values("vs_1_1", "vs_2_0", "vs_3_0"),
                                            ::testing::ValuesIn(kIntrinsics)));

// ---------------------------------------------------------------- pixel shaders

// A pixel shader of `profile` made from `source` (entry PS), run on one block
// whose lane i reads inputs[i] in TEXCOORD0 and TEXCOORD1 (lanes past them
// repeat the last); the colour of each lane, and the block to look at more.
struct PixelResult {
    std::vector<Vec4> color;
    std::unique_ptr<umbra_test::PixelBlock> block;
};

PixelResult RunPixel(const std::string& source, const char* profile, const std::vector<std::array<Vec4, 2>>& inputs) {
    PixelResult out;
    umbra::fx::Diagnostics diag;
    std::optional<umbra::fx::CompiledFunction> f =
        umbra::fx::CompileFunction({"memory", source, {}, nullptr}, "PS", profile, diag);
    EXPECT_TRUE(f) << diag.Text();
    if (!f) return out;
    EXPECT_TRUE(f->shader.pixel);
    out.block = std::make_unique<umbra_test::PixelBlock>(f->shader.tokens);
    umbra_test::PixelBlock& b = *out.block;
    if (!b.program) return out;
    const bool three = b.program->code.major >= 3;
    for (const umbra::d3d9::ShaderDeclaration& d : b.program->code.declarations) {
        // TEXCOORD0 and 1: t0 and t1 (registers 2 and 3 of the inputs) before 3.0, declared v# in 3.0.
        unsigned set = d.type == D3DSPR_TEXTURE ? d.index : d.usageIndex;
        bool coordinates =
            three ? d.type == D3DSPR_INPUT && d.usage == D3DDECLUSAGE_TEXCOORD : d.type == D3DSPR_TEXTURE;
        if (!coordinates || set > 1) continue;
        unsigned reg = three ? d.index : 2 + d.index;
        for (unsigned c = 0; c < 4; ++c) {
            float lanes[8];
            for (size_t i = 0; i < 8; ++i) lanes[i] = inputs[std::min(i, inputs.size() - 1)][set][c];
            b.Input(reg, c, lanes);
        }
    }
    b.Run();
    for (size_t i = 0; i < 8; ++i) out.color.push_back({b.Out(0, i), b.Out(1, i), b.Out(2, i), b.Out(3, i)});
    return out;
}

// The two input pairs of the vertex table above, in lanes 0 and 1.
const std::vector<std::array<Vec4, 2>> kPixelInputs = {{{{1.5f, 0.5f, -2, 3}, {0.25f, 2, 1.5f, 2.6f}}},
                                                       {{{0.3f, 4, 0.7f, 0.5f}, {2, 0.75f, -0.5f, -1.2f}}}};

class PixelIntrinsics : public ::testing::TestWithParam<std::tuple<const char*, IntrinsicCase>> {};

TEST_P(PixelIntrinsics, MatchTheirDefinitions) {
    auto [profile, c] = GetParam();
    SCOPED_TRACE(c.expression);
    std::string source =
        std::string("float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR { return ") + c.expression + "; }";
    PixelResult r = RunPixel(source, profile, kPixelInputs);
    if (r.color.empty()) return;
    for (size_t i = 0; i < kPixelInputs.size(); ++i)
        ExpectNear(r.color[i], c.expected(kPixelInputs[i][0], kPixelInputs[i][1]), 2e-3f);
}

// What fits the 64 arithmetic slots of ps_2_0 runs there too.
std::vector<IntrinsicCase> FitsPs20() {
    std::vector<IntrinsicCase> fit;
    for (const IntrinsicCase& c : kIntrinsics) {
        std::string e = c.expression;
        if (e.find("atan") == std::string::npos && e.find("asin") == std::string::npos &&
            e.find("determinant(float4x4") == std::string::npos && e.find("refract") == std::string::npos)
            fit.push_back(c);
    }
    return fit;
}

INSTANTIATE_TEST_SUITE_P(Extended, PixelIntrinsics,
                         ::testing::Combine(::testing::Values("ps_2_a", "ps_2_b", "ps_3_0"),
                                            ::testing::ValuesIn(kIntrinsics)));
INSTANTIATE_TEST_SUITE_P(Ps20, PixelIntrinsics,
                         ::testing::Combine(::testing::Values("ps_2_0"), ::testing::ValuesIn(FitsPs20())));

}  // namespace

namespace {

// Eight different pairs, one a lane: the top row, then the bottom one.
std::vector<std::array<Vec4, 2>> EightLanes() {
    std::vector<std::array<Vec4, 2>> in;
    for (int i = 0; i < 8; ++i) {
        float f = static_cast<float>(i);
        in.push_back(
            {Vec4{f * 0.5f - 1, f * f * 0.25f, 3 - f, 0.125f * f}, Vec4{1 - f * 0.3f, f - 3.5f, 2, f * 0.75f}});
    }
    return in;
}

class PixelProfiles : public ::testing::TestWithParam<const char*> {};

TEST_P(PixelProfiles, DiscardAndClipUnderFlattenedBranchesKillTheirLanes) {
    const auto in = EightLanes();
    PixelResult r = RunPixel(R"(
        float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR {
            if (a.x > b.x) discard;
            float4 c = a;
            if (a.y > 2) { clip(b.y); c = b; }
            else c.x = 7;
            return c;
        })",
                             GetParam(), in);
    if (r.color.empty()) return;
    for (size_t i = 0; i < 8; ++i) {
        const Vec4 a = in[i][0], b = in[i][1];
        bool killed = a[0] > b[0] || (a[1] > 2 && b[1] < 0);
        EXPECT_EQ(r.block->Killed(i), killed) << "lane " << i;
        if (!killed) ExpectNear(r.color[i], a[1] > 2 ? b : Vec4{7, a[1], a[2], a[3]});
    }
}

TEST_P(PixelProfiles, BranchesThatReturnEarlySelectWhatEachLaneReturned) {
    const auto in = EightLanes();
    PixelResult r = RunPixel(R"(
        float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR {
            if (a.z > 1) return a * 2;
            if (b.y < 0) return b;
            return a + b;
        })",
                             GetParam(), in);
    if (r.color.empty()) return;
    for (size_t i = 0; i < 8; ++i) {
        const Vec4 a = in[i][0], b = in[i][1];
        Vec4 want = a[2] > 1   ? Vec4{a[0] * 2, a[1] * 2, a[2] * 2, a[3] * 2}
                    : b[1] < 0 ? b
                               : Vec4{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
        ExpectNear(r.color[i], want);
    }
}

// An unrolled loop that lanes leave at different points takes more than the 64 slots of ps_2_0.
class LongPixelProfiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LongPixelProfiles, BreakAndContinueUnderUnknownConditionsLeaveTheLoopForTheirLanesOnly) {
    const auto in = EightLanes();
    PixelResult r = RunPixel(R"(
        float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR {
            float4 s = 0;
            for (int i = 0; i < 6; i++) {
                if (a.y < i * 0.5) break;
                s.x += 1;
                if (b.y > i - 3) { if (a.x > 0.5) continue; s.z += i; }
                else if (a.z < i) { s.w = i; break; }
                s.y += i;
            }
            if (s.y > 100) discard;
            return s;
        })",
                             GetParam(), in);
    if (r.color.empty()) return;
    for (size_t i = 0; i < 8; ++i) {
        const Vec4 a = in[i][0], b = in[i][1];
        Vec4 s = {0, 0, 0, 0};
        for (int k = 0; k < 6; ++k) {
            if (a[1] < k * 0.5f) break;
            s[0] += 1;
            if (b[1] > float(k - 3)) {
                if (a[0] > 0.5f) continue;
                s[2] += float(k);
            } else if (a[2] < float(k)) {
                s[3] = float(k);
                break;
            }
            s[1] += float(k);
        }
        EXPECT_FALSE(r.block->Killed(i)) << "lane " << i;
        ExpectNear(r.color[i], s);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, PixelProfiles, ::testing::Values("ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"));

// The work of the loops below, one lane's: what they return, and whether the lane discards.
std::pair<Vec4, bool> DynamicLoops(const Vec4& a, const Vec4& b) {
    float x = std::fabs(a[0]) + 0.1f, n = 0;
    bool killed = false;
    while (x < 10) {
        x *= 1.5f;
        n += 1;
        if (n > 3 && b[1] > 0) break;
        if (n > 10) killed = true;
    }
    for (float t = a[2]; t < 4; t += 1) {
        if (t < 0) continue;
        n += 0.25f;
    }
    return {{x, n, 0, 1}, killed};
}

const char kDynamicLoops[] = R"(
    float4 Loops(float4 a, float4 b) {
        float x = abs(a.x) + 0.1, n = 0;
        while (x < 10) {
            x *= 1.5;
            n += 1;
            if (n > 3 && b.y > 0) break;
            if (n > 10) discard;
        }
        for (float t = a.z; t < 4; t += 1) {
            if (t < 0) continue;
            n += 0.25;
        }
        return float4(x, n, 0, 1);
    })";

TEST(Ps30, LoopsWhoseConditionIsKnownOnlyWhenTheyRunGoRoundUntilItFailsInEachLane) {
    const auto in = EightLanes();
    PixelResult r =
        RunPixel(std::string(kDynamicLoops) +
                     "float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR { return Loops(a, b); }",
                 "ps_3_0", in);
    if (r.color.empty()) return;
    for (size_t i = 0; i < 8; ++i) {
        const auto [want, killed] = DynamicLoops(in[i][0], in[i][1]);
        EXPECT_EQ(r.block->Killed(i), killed) << "lane " << i;
        ExpectNear(r.color[i], want);
    }
}

INSTANTIATE_TEST_SUITE_P(Extended, LongPixelProfiles, ::testing::Values("ps_2_a", "ps_2_b", "ps_3_0"));

class GradientProfiles : public ::testing::TestWithParam<const char*> {};

TEST_P(GradientProfiles, DdxAndDdyAreTheDifferencesAcrossEachQuad) {
    const auto in = EightLanes();
    PixelResult r = RunPixel(R"(
        float4 PS(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : COLOR {
            return float4(ddx(a.xy), ddy(a.y * b.y), ddx(7));
        })",
                             GetParam(), in);
    if (r.color.empty()) return;
    for (size_t i = 0; i < 8; ++i) {
        // A quad is two columns of the two rows; x runs along a row, y down a column.
        size_t left = i & ~size_t(1), top = i % 4;
        auto value = [&](size_t lane) { return in[lane][0][1] * in[lane][1][1]; };
        Vec4 want = {in[left + 1][0][0] - in[left][0][0], in[left + 1][0][1] - in[left][0][1],
                     value(top + 4) - value(top), 0};
        ExpectNear(r.color[i], want);
    }
}

INSTANTIATE_TEST_SUITE_P(WithGradients, GradientProfiles, ::testing::Values("ps_2_a", "ps_3_0"));

class LoopProfiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LoopProfiles, ALoopCountedByAUniformRunsItsCount) {
    umbra::fx::Diagnostics diag;
    const char* source = R"(
        int Count;
        float4 Step;
        float4 PS(float4 a : TEXCOORD0) : COLOR {
            float4 s = a;
            for (int i = 0; i < Count; i++) s = s * 0.5 + Step;
            return s;
        })";
    std::optional<umbra::fx::CompiledFunction> f =
        umbra::fx::CompileFunction({"memory", source, {}, nullptr}, "PS", GetParam(), diag);
    ASSERT_TRUE(f) << diag.Text();
    umbra_test::PixelBlock b(f->shader.tokens);
    ASSERT_NE(b.program, nullptr);
    const Vec4 step = {1, -2, 0.5f, 4}, a = {8, 16, -4, 2};
    const int count = 3;
    for (const umbra::fx::ConstantBinding& c : f->shader.constants) {
        if (c.global->name == "Count" && c.set == umbra::fx::RegisterSet::Int4) b.k.i[c.registerIndex][0] = count;
        if (c.global->name == "Step" && c.set == umbra::fx::RegisterSet::Float4)
            std::memcpy(b.k.f[c.registerIndex], step.data(), 16);
    }
    const unsigned reg = b.program->code.major >= 3 ? 0 : 2;
    for (unsigned c = 0; c < 4; ++c) {
        float lanes[8];
        std::fill(std::begin(lanes), std::end(lanes), a[c]);
        b.Input(reg, c, lanes);
    }
    b.Run();
    Vec4 want = a;
    for (int n = 0; n < count; ++n)
        for (int c = 0; c < 4; ++c) want[c] = want[c] * 0.5f + step[c];
    ExpectNear({b.Out(0, 3), b.Out(1, 3), b.Out(2, 3), b.Out(3, 3)}, want);
}

INSTANTIATE_TEST_SUITE_P(WithLoops, LoopProfiles, ::testing::Values("ps_2_a", "ps_3_0"));

}  // namespace
