// Parameter values: the defaults of arrays of every numeric type, the array
// views of the interface, elements and paths as handles, and the values that
// reach a shader's constants.
#include "effect_support.h"

#include <cstring>
#include <vector>

using namespace effect_test;

namespace {

struct ArrayDefault {
    const char* name;
    const char* declaration;  // of a global named A
    std::vector<float> values;
};

const ArrayDefault kArrayDefaults[] = {
    {"Float", "float A[3] = {3, 5, 7};", {3, 5, 7}},
    {"Float3", "float3 A[2] = {float3(1, 2, 3), float3(4, 5, 6)};", {1, 2, 3, 4, 5, 6}},
    {"Float4", "float4 A[2] = {1, 2, 3, 4, 5, 6, 7, 8};", {1, 2, 3, 4, 5, 6, 7, 8}},
    {"Half2", "half2 A[2] = {{0.5, 1}, {1.5, 2}};", {0.5f, 1, 1.5f, 2}},
    {"Int", "int A[3] = {3, -5, 7};", {3, -5, 7}},
    {"Int2", "int2 A[2] = {{1, 2}, {3, 4}};", {1, 2, 3, 4}},
    {"Bool", "bool A[3] = {true, false, true};", {1, 0, 1}},
    {"Float2x2", "float2x2 A[2] = {1, 2, 3, 4, 5, 6, 7, 8};", {1, 2, 3, 4, 5, 6, 7, 8}},
    {"Float4x4",
     "float4x4 A[1] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};",
     {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1}},
};

void PrintTo(const ArrayDefault& c, std::ostream* os) { *os << c.declaration; }

class ArrayDefaults : public ::testing::TestWithParam<ArrayDefault> {};

TEST_P(ArrayDefaults, KeepTheirInitialisersInEveryView) {
    const ArrayDefault& c = GetParam();
    EffectHarness h;
    ASSERT_EQ(h.Create(c.declaration), S_OK) << h.errors;
    size_t n = c.values.size();
    std::vector<float> floats(n + 1, -1.f);
    ASSERT_EQ(h.effect->GetFloatArray("A", floats.data(), static_cast<UINT>(n + 1)), S_OK);
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(floats[k], c.values[k]) << "value " << k;
    EXPECT_EQ(floats[n], 0.f) << "room beyond the parameter reads zero";

    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(h.effect->GetParameterDesc("A", &desc), S_OK);
    ASSERT_EQ(desc.Bytes, 4 * n);
    std::vector<uint8_t> raw(n * 4);
    ASSERT_EQ(h.effect->GetValue("A", raw.data(), desc.Bytes), S_OK);
    for (size_t k = 0; k < n; ++k) {
        float f;
        INT i;
        std::memcpy(&f, &raw[4 * k], 4);
        std::memcpy(&i, &raw[4 * k], 4);
        EXPECT_EQ(desc.Type == D3DXPT_FLOAT ? f : static_cast<float>(i), c.values[k]) << "stored value " << k;
    }

    UINT rows = desc.Class == D3DXPC_MATRIX_COLUMNS ? desc.Rows : 1, cols = desc.Columns;
    for (UINT e = 0; e < desc.Elements; ++e) {
        if (desc.Class == D3DXPC_MATRIX_COLUMNS) {
            std::vector<D3DXMATRIX> m(desc.Elements);
            ASSERT_EQ(h.effect->GetMatrixArray("A", m.data(), desc.Elements), S_OK);
            for (UINT r = 0; r < 4; ++r)
                for (UINT k = 0; k < 4; ++k)
                    EXPECT_EQ(m[e].m[r][k], r < rows && k < cols ? c.values[(e * rows + r) * cols + k] : 0.f);
        } else {
            std::vector<D3DXVECTOR4> v(desc.Elements);
            ASSERT_EQ(h.effect->GetVectorArray("A", v.data(), desc.Elements), S_OK);
            for (UINT k = 0; k < 4; ++k) EXPECT_EQ((&v[e].x)[k], k < cols ? c.values[e * cols + k] : 0.f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNumericType, ArrayDefaults, ::testing::ValuesIn(kArrayDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parameters, ArrayDefaultsReachTheShader) {
    EffectHarness h;
    h.Start(WithTechnique(R"(
        float Arr[3] = {3, 5, 7};
        float3 Dirs[2] = {float3(1, 2, 3), float3(4, 5, 6)};
        float4 Colors[2] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
        int Counts[2] = {2, 9};
        float4x4 Moves[2] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
        float4 VS(float4 p : POSITION, out float4 a : TEXCOORD0, out float4 b : TEXCOORD1) : POSITION
        {
            a = float4(Arr[2], Dirs[1]);
            b = Colors[1] + Counts[1];
            return mul(p, Moves[1]);
        }
    )",
                          "VS", "vs_2_0"));
    VertexRun run = h.Vertex({{1, 2, 3, 1}});
    EXPECT_EQ(run.texcoord[0], (Vec4{7, 4, 5, 6}));
    EXPECT_EQ(run.texcoord[1], (Vec4{9.5f, 9.6f, 9.7f, 9.8f}));
    EXPECT_EQ(run.position, (Vec4{11, 22, 33, 1}));
}

TEST(Parameters, ArrayViewsSetElementsAndRefuseCountsBeyondThem) {
    EffectHarness h;
    ASSERT_EQ(h.Create("float3 V[3]; float4x4 M[2]; float S;"), S_OK) << h.errors;
    D3DXVECTOR4 in[3] = {{1, 2, 3, 99}, {4, 5, 6, 99}, {7, 8, 9, 99}};
    ASSERT_EQ(h.effect->SetVectorArray("V", in, 3), S_OK);
    float flat[9];
    ASSERT_EQ(h.effect->GetFloatArray("V", flat, 9), S_OK);
    EXPECT_EQ(flat[3], 4.f) << "a float3 element takes three components of each vector";
    EXPECT_EQ(flat[8], 9.f);
    EXPECT_EQ(h.effect->SetVectorArray("V", in, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(h.effect->SetVectorArray("M", in, 1), D3DERR_INVALIDCALL) << "a matrix is no vector";

    D3DXMATRIX m[2];
    D3DXMatrixTranslation(&m[0], 1, 2, 3);
    D3DXMatrixScaling(&m[1], 4, 5, 6);
    ASSERT_EQ(h.effect->SetMatrixTransposeArray("M", m, 2), S_OK);
    D3DXMATRIX back[2], row;
    ASSERT_EQ(h.effect->GetMatrixArray("M", back, 2), S_OK);
    EXPECT_EQ(back[0].m[0][3], 1.f) << "stored transposed";
    EXPECT_EQ(back[1].m[2][2], 6.f);
    D3DXMATRIX* pointers[1] = {&row};
    ASSERT_EQ(h.effect->GetMatrixTransposePointerArray("M", pointers, 1), S_OK);
    EXPECT_EQ(row, m[0]);
    EXPECT_EQ(h.effect->GetMatrixArray("M", back, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(h.effect->SetMatrixArray("S", m, 1), D3DERR_INVALIDCALL) << "a scalar is no matrix";

    INT ints[3] = {1, 0, -2};
    BOOL truths[3] = {};
    ASSERT_EQ(h.effect->SetIntArray("V", ints, 3), S_OK);
    ASSERT_EQ(h.effect->GetBoolArray("V", truths, 3), S_OK);
    EXPECT_EQ(truths[0], TRUE);
    EXPECT_EQ(truths[1], FALSE);
    EXPECT_EQ(truths[2], TRUE);
}

TEST(Parameters, ElementsAndPathsAreHandles) {
    EffectHarness h;
    ASSERT_EQ(h.Create("struct L { float4 pos; float range; }; L Lamps[2]; float W[4] = {1, 2, 3, 4};"), S_OK)
        << h.errors;
    ID3DXEffect* e = h.effect;
    D3DXHANDLE second = e->GetParameterElement("Lamps", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(e->GetParameterElement("Lamps", 2), nullptr);
    D3DXHANDLE range = e->GetParameterByName(second, "range");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "Lamps[1].range"), range);
    EXPECT_EQ(e->GetParameterByName("Lamps", "[1].range"), range);
    ASSERT_EQ(e->SetFloat(range, 2.5f), S_OK);
    float all[10];
    ASSERT_EQ(e->GetValue("Lamps", all, sizeof all), S_OK);
    EXPECT_EQ(all[9], 2.5f) << "the element's member is the last value of the array";
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(e->GetParameterDesc(second, &desc), S_OK);
    EXPECT_STREQ(desc.Name, "Lamps");
    EXPECT_EQ(desc.Elements, 0u);
    EXPECT_EQ(desc.Class, D3DXPC_STRUCT);
    FLOAT w = 0;
    ASSERT_EQ(e->GetFloat(e->GetParameterElement("W", 2), &w), S_OK);
    EXPECT_EQ(w, 3.f);
}

}  // namespace
