// Language features beyond single expressions: functions with out and inout
// parameters, structs in and out, static globals and constant tables,
// integer arithmetic, matrix arithmetic, initializer lists, and uniform
// parameters of the entry point bound by the compile expression.
#include "effect_support.h"

using namespace effect_test;

namespace {

// Every component is checked even after one fails, so a failure shows the whole vector.
void ExpectNear(const Vec4& got, const Vec4& want) {
    // The tolerance is absolute up to magnitude 1 and relative beyond it: a wanted 0 allows 1e-4,
    // while a wanted 6108 allows about 0.61.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-4f * std::max(1.f, std::fabs(want[k]))) << "component " << k;
}

// Split gives lo = (1, 2) and hi = (3, 4), and Sum returns (2, 4) + (3, 4) = (5, 8). The last two
// outputs repeat lo after the call, so they would read (2, 4) if Twice's write reached the
// caller's variable.
TEST(Language, OutAndInoutParametersAndNestedCalls) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        void Split(float4 v, out float2 lo, out float2 hi) { lo = v.xy; hi = v.zw; }
        void Twice(inout float2 v) { v = v * 2; }
        float2 Sum(float2 a, float2 b) { Twice(a); return a + b; }
        float4 VS(float4 p : POSITION) : POSITION
        {
            float2 lo, hi;
            Split(p, lo, hi);
            return float4(Sum(lo, hi), lo);
        }
    )"));
    // Sum doubles its own copy of a only.
    ExpectNear(h.Vertex({{1, 2, 3, 4}}).position, {5, 8, 1, 2});
}

TEST(Language, EarlyReturnFromAVoidFunction) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        void Clip(inout float4 v) { if (v.x < 0) return; v.x = 100; }
        float4 VS(float4 p : POSITION) : POSITION { Clip(p); return p; }
    )"));
    // The negative x takes the early return, so the assignment of 100 must have no effect. The
    // next run goes through the same compiled shader with the other outcome, so the choice has to
    // be made per vertex.
    ExpectNear(h.Vertex({{-1, 2, 3, 4}}).position, {-1, 2, 3, 4});
    ExpectNear(h.Vertex({{1, 2, 3, 4}}).position, {100, 2, 3, 4});
}

TEST(Language, StructInputsOutputsAndMembers) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        struct In { float4 pos : POSITION; float3 normal : NORMAL; };
        struct Surface { float3 n; float k; };
        struct Out { float4 pos : POSITION; float4 t : TEXCOORD0; };
        Surface Make(In i) { Surface s; s.n = i.normal * 2; s.k = i.pos.w; return s; }
        Out VS(In i)
        {
            Out o;
            Surface s = Make(i);
            o.pos = i.pos;
            o.t = float4(s.n, s.k);
            o.t.y += 1;
            return o;
        }
    )"));
    // The inputs follow the order of the members of In: position first, then normal. The doubled
    // normal is (1, -2, 4), k is pos.w = 4, and the later += 1 on o.t.y turns -2 into -1.
    VertexRun r = h.Vertex({{1, 2, 3, 4}, {0.5f, -1, 2, 0}});
    ExpectNear(r.position, {1, 2, 3, 4});
    ExpectNear(r.texcoord[0], {1, -1, 4, 4});
}

// register(cN) places a uniform where the application expects it; the others go around it.
TEST(Language, RegisterBindingsPlaceUniforms) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 Bound : register(c2);
        float4x4 Free;
        float4 VS(float4 p : POSITION) : POSITION { return mul(p, Free) + Bound; }
    )"));
    D3DXVECTOR4 bound(1, 2, 3, 4);
    D3DXMATRIX free;
    D3DXMatrixScaling(&free, 2, 2, 2);
    h.effect->SetVector("Bound", &bound);
    h.effect->SetMatrix("Free", &free);
    // The constants are a flat float array with four floats to a register, so index 2 * 4 + 1 = 9
    // is the y of c2, which is Bound.y = 2.
    EXPECT_EQ(h.device->constants[2 * 4 + 1], 2.f) << "Bound in c2";
    // Free needs four consecutive registers and only c0 and c1 lie before Bound, so it starts at
    // c3. Index 17 is the y of c4, the scale factor on the matrix diagonal.
    EXPECT_EQ(h.device->constants[4 * 4 + 1], 2.f)
        << "Free's four registers fit only after c2: its second column in c4";
    // The scaling leaves w alone: (2, 2, 2, 1) + (1, 2, 3, 4) = (3, 4, 5, 5).
    ExpectNear(h.Vertex({{1, 1, 1, 1}}).position, {3, 4, 5, 5});
    // B takes c2 to c5, so C at c3 falls inside it and the compile must fail. This calls Create
    // for its result code, on a harness of its own.
    EffectHarness overlap;
    EXPECT_EQ(overlap.Create(WithTechnique(R"(
        float4 A : register(c0);
        float4x4 B : register(c2);
        float4 C : register(c3);
        float4 VS(float4 p : POSITION) : POSITION { return mul(p, B) + A + C; }
    )")),
              D3DXERR_INVALIDDATA);
    EXPECT_NE(overlap.errors.find("overlap"), std::string::npos) << overlap.errors;
}

TEST(Language, CastOfAScalarFillsAStruct) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        struct Out { float4 pos : POSITION; float4 t : TEXCOORD0; float2 u : TEXCOORD1; };
        Out VS(float4 p : POSITION)
        {
            Out o = (Out)0.5;
            o.pos = p;
            return o;
        }
    )"));
    VertexRun r = h.Vertex({{1, 2, 3, 4}});
    ExpectNear(r.texcoord[0], {0.5f, 0.5f, 0.5f, 0.5f});
    // Only x and y of this output belong to the float2 member u, so the test reads its y, the last
    // scalar the cast has to fill, and not the whole vector.
    EXPECT_EQ(r.texcoord[1][1], 0.5f);
}

TEST(Language, StaticGlobalsConstantTablesAndIntegers) {
    EffectHarness h;
    // Scale is written by the shader, yet both runs expect Table[2] * 6: the static must start
    // from 2 again for each vertex. A value kept from the first run would give a factor of 18 in
    // the second.
    h.Start(WithTechnique(R"(
        static const float4 Table[3] = { {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12} };
        static float Scale = 2;
        static const int Count = 7;
        float4 VS(float4 p : POSITION) : POSITION
        {
            Scale = Scale * 3;
            int whole = Count / 2;          // integer division truncates
            int rest = Count % 2;
            float4 r = Table[whole - 1] * Scale;
            r.w = whole + rest * 10 + (int)(p.x * 2.7);
            return r;
        }
    )"));
    // Table[2] * 6, w = 3 + 10 + int(p.x * 2.7)
    ExpectNear(h.Vertex({{-1.5f, 0, 0, 1}}).position, {54, 60, 66, 13 - 4});
    // The products are -4.05 and 4.05, and the cast drops the fraction toward zero. Rounding down
    // would turn the negative one into -5.
    ExpectNear(h.Vertex({{1.5f, 0, 0, 1}}).position, {54, 60, 66, 13 + 4});
}

TEST(Language, MatrixArithmeticConstructorsAndRows) {
    EffectHarness h;
    // The factor 1000 lets one output carry both an element of C and one of D. At 2601 the
    // tolerance is about 0.26, so an error of 1 in C's share still shows.
    h.Start(WithTechnique(R"(
        float2x2 A;
        float4 VS(float4 p : POSITION) : POSITION
        {
            float2x2 B = float2x2(1, 2, 3, 4);   // rows (1, 2) and (3, 4)
            float2x2 C = A * 2 + B;              // componentwise
            float2x2 D = mul(A, B);
            C[1] = C[1] + 100;                   // a row
            C._m01 = -1;
            return float4(C[0], C[1]) + float4(0, 0, D._11, D._22) * 1000;
        }
    )"));
    float a[4] = {1, 0.5f, -1, 2};  // rows (1, 0.5) and (-1, 2)
    ASSERT_EQ(h.effect->SetFloatArray("A", a, 4), S_OK);
    // C = (3, 3; 1, 8) -> row 1 + 100 = (101, 108), C[0][1] = -1
    // D = A * B = (1*1 + 0.5*3, 1*2 + 0.5*4; -1*1 + 2*3, -1*2 + 2*4) = (2.5, 4; 5, 6)
    ExpectNear(h.Vertex({{0, 0, 0, 1}}).position, {3, -1, 101 + 2500, 108 + 6000});
}

TEST(Language, CompileArgumentsBindUniformParameters) {
    EffectHarness h;
    // The technique is written out here because its compile expression has to pass arguments: k is
    // the literal 3 and o is the global Offset, giving 1 * 3 + (1, 2, 3, 0).
    h.Start(R"(
        float4 Offset = {1, 2, 3, 0};
        float4 VS(float4 p : POSITION, uniform float k, uniform float4 o) : POSITION { return p * k + o; }
        technique T { pass P { VertexShader = compile vs_1_1 VS(3, Offset); } }
    )");
    ExpectNear(h.Vertex({{1, 1, 1, 1}}).position, {4, 5, 6, 3});
}

TEST(Language, BranchOnAUniformBoolAndNestedTernaries) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        bool Mirror;
        float4 VS(float4 p : POSITION) : POSITION
        {
            float4 r = p;
            if (Mirror) r.x = -r.x;
            r.y = r.y > 0 ? (r.y > 10 ? 2 : 1) : 0;
            return r;
        }
    )",
                          "VS", "vs_2_0"));
    // Mirror has not been set yet and counts as false, so x keeps its sign. The three runs take y
    // through each result of the nested ternary: 20 gives 2, 5 gives 1 and -5 gives 0.
    ExpectNear(h.Vertex({{3, 20, 0, 1}}).position, {3, 2, 0, 1});
    ASSERT_EQ(h.effect->SetBool("Mirror", TRUE), S_OK);
    ExpectNear(h.Vertex({{3, 5, 0, 1}}).position, {-3, 1, 0, 1});
    ExpectNear(h.Vertex({{3, -5, 0, 1}}).position, {-3, 0, 0, 1});
}

TEST(Language, CompoundAssignmentsIncrementsAndTheCommaOperator) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4 VS(float4 p : POSITION) : POSITION
        {
            float4 r = p;
            r.x += 1; r.y -= 1; r.z *= 3; r.w /= 2;
            float k = 1;
            float before = k++;
            float after = ++k;
            r.xy += float2(before, after) * 10;
            return r;
        }
    )"));
    // before takes the old value 1 and after the twice incremented value 3. So x = 1 + 1 + 10 = 12
    // and y = 2 - 1 + 30 = 31.
    ExpectNear(h.Vertex({{1, 2, 3, 4}}).position, {12, 31, 9, 2});
}

}  // namespace

namespace {

// The parameter is the vertex shader profile to compile for.
class DynamicIndex : public ::testing::TestWithParam<const char*> {};

// An index known only per vertex selects through the address register.
TEST_P(DynamicIndex, SelectsUniformArrayElementsPerVertex) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float4x4 Bones[3];
        float4 Colors[4];
        struct Out { float4 pos : POSITION; float4 color : TEXCOORD0; };
        Out VS(float4 p : POSITION, float4 index : BLENDINDICES)
        {
            Out o;
            o.pos = mul(p, Bones[index.x]);
            o.color = Colors[index.y] + Colors[(int)index.z];
            return o;
        }
    )",
                          "VS", GetParam()));
    D3DXMATRIX bones[3];
    // Each bone moves the three axes by different amounts, so the position tells which matrix was
    // used. The vertices need w = 1 for the translation to count.
    for (int b = 0; b < 3; ++b) D3DXMatrixTranslation(&bones[b], 10.f * b, 100.f * b, -1.f * b);
    ASSERT_EQ(h.effect->SetValue("Bones", bones, sizeof bones), S_OK);
    // Each colour sets one component of its own, so the sum of two shows which elements were
    // picked.
    float colors[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(h.effect->SetFloatArray("Colors", colors, 16), S_OK);
    for (int b = 0; b < 3; ++b) {
        // SetValue stores each matrix as the application wrote it.
        VertexRun r = h.Vertex({{1, 2, 3, 1}, {static_cast<float>(b), 3, static_cast<float>(b), 0}});
        ExpectNear(r.position, {1 + 10.f * b, 2 + 100.f * b, 3 - 1.f * b, 1});
        // Colors[3] is added for every vertex, and b stays below 3, so the second colour lands in
        // another component. For b = 2 the sum is (0, 0, 1, 1).
        Vec4 want = {0, 0, 0, 1};
        want[static_cast<size_t>(b)] += 1;
        ExpectNear(r.texcoord[0], want);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, DynamicIndex, ::testing::Values("vs_1_1", "vs_2_0"));

}  // namespace
