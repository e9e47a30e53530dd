// Compiled programs run on the reference interpreter against the same
// computation done in C++: transforms, flattened branches, loops, swizzles,
// matrices and intrinsics, for both vertex shader profiles.
#include "effect_support.h"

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

INSTANTIATE_TEST_SUITE_P(Both, Profiles, ::testing::Values("vs_1_1", "vs_2_0"));
INSTANTIATE_TEST_SUITE_P(Both, Intrinsics,
                         ::testing::Combine(::testing::Values("vs_1_1", "vs_2_0"), ::testing::ValuesIn(kIntrinsics)));

}  // namespace
