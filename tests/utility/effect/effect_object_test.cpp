// The effect object: handles, parameter values, and the Begin / Pass / End
// cycle that applies a pass's states and shaders and restores the device.
#include "effect_support.h"

using namespace effect_test;

namespace {

// Several tests share this source and rely on its order: WVP is parameter 0, Shadow is technique 0
// and so the default, and UIMax is annotation 1 of Tint. Moving a declaration or adding a pass,
// member or annotation changes the indexes and counts they expect.
const char* const kStatesEffect = R"(
    float4x4 WVP : WORLDVIEWPROJECTION;
    float4 Tint < string UIName = "Tint colour"; float UIMax = 2; > = {0.5, 0.25, 1, 1};
    int Count = 3;
    bool Enabled = true;
    struct Light { float4 pos; float range; };
    Light Lamp;
    float4 VS(float4 p : POSITION, out float4 c : TEXCOORD0) : POSITION { c = Tint * Lamp.range; return mul(p, WVP); }
    technique Shadow
    {
        pass P0
        {
            VertexShader = compile vs_1_1 VS();
            PixelShader = NULL;
            ZWriteEnable = FALSE;
            CullMode = None;
            StencilPass = Incr;
            SrcBlend = SrcAlpha;
            ColorWriteEnable = RED | GREEN;
            DepthBias = 0.5;
            SlopeScaleDepthBias = 2;
            ColorOp[1] = SelectArg1;
            MinFilter[2] = Linear;
        }
        pass P1 { ZFunc = Always; VertexShader = NULL; }
    }
    technique Other < int Version = 2; > { pass Only < bool Debug = true; > { Lighting = false; } }
)";

// Render states are DWORDs, and float states such as DepthBias travel as their bit pattern, not as
// a converted number: 0.5f becomes 0x3F000000, where a cast would give 0.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

TEST(EffectObject, PassAppliesItsStatesAndEndRestoresThem) {
    EffectHarness h;
    ASSERT_EQ(h.Create(kStatesEffect), S_OK) << h.errors;
    StateDevice& d = *h.device;
    // Each seeded value differs from what the passes or the other technique would set, so both a
    // missing change and a missing restore show up.
    d.renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    d.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    d.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    d.renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    d.renderStates[D3DRS_LIGHTING] = TRUE;
    d.stageStates[{1, D3DTSS_COLOROP}] = D3DTOP_MODULATE;
    // A copy, taken after seeding. The loop at the end walks its entries, so a state without an
    // entry here is not compared there.
    auto before = d.renderStates;
    auto stagesBefore = d.stageStates;

    ASSERT_EQ(h.effect->SetTechnique("Shadow"), S_OK);
    UINT passes = 0;
    // Calling Begin directly leaves the harness's begun flag false, so its destructor will not
    // call End; the test must do that itself.
    ASSERT_EQ(h.effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(h.effect->SetTechnique("Other"), D3DERR_INVALIDCALL) << "no technique change between Begin and End";
    ASSERT_EQ(h.effect->Pass(0), S_OK);
    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], FALSE);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(d.renderStates[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_INCR));
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    // The state expression is evaluated before it is applied: RED | GREEN is 1 | 2, giving 3.
    EXPECT_EQ(d.renderStates[D3DRS_COLORWRITEENABLE], DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN));
    EXPECT_EQ(d.renderStates[D3DRS_DEPTHBIAS], Bits(0.5f));
    EXPECT_EQ(d.renderStates[D3DRS_SLOPESCALEDEPTHBIAS], Bits(2.f));
    EXPECT_EQ((d.stageStates[{1, D3DTSS_COLOROP}]), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ((d.samplerStates[{2, D3DSAMP_MINFILTER}]), DWORD(D3DTEXF_LINEAR));
    EXPECT_NE(d.vertexShader, nullptr);
    // The pass assigns NULL, so the pointer alone could not tell an assigned shader from an
    // untouched one.
    EXPECT_TRUE(d.pixelShaderSet);
    // The second pass follows without an End between. End must therefore undo the states of both
    // passes: ZFUNC comes from P1 only, CULLMODE from P0 only.
    ASSERT_EQ(h.effect->Pass(1), S_OK);
    EXPECT_EQ(d.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(d.vertexShader, nullptr);
    ASSERT_EQ(h.effect->End(), S_OK);

    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], TRUE);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(d.renderStates[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_KEEP));
    EXPECT_EQ(d.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(d.renderStates[D3DRS_LIGHTING], TRUE) << "a state of another technique is not touched";
    EXPECT_EQ((d.stageStates[{1, D3DTSS_COLOROP}]), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(d.vertexShader, nullptr) << "the shader bound before Begin (none) is back";
    for (auto [state, value] : before) EXPECT_EQ(d.renderStates[state], value) << "render state " << state;
    EXPECT_EQ(h.effect->Pass(0), D3DERR_INVALIDCALL) << "Pass outside Begin/End";
}

TEST(EffectObject, DoNotSaveStateLeavesThePassStatesInPlace) {
    EffectHarness h;
    ASSERT_EQ(h.Create(kStatesEffect), S_OK) << h.errors;
    h.device->renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    // No technique was chosen, so this begins the first one, Shadow.
    ASSERT_EQ(h.effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
    ASSERT_EQ(h.effect->Pass(0), S_OK);
    ASSERT_EQ(h.effect->End(), S_OK);
    EXPECT_EQ(h.device->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_NE(h.device->vertexShader, nullptr) << "the pass's shader stays bound";
    // End did not unbind the shader, so the test does. Otherwise the bound shader could still hold
    // the device when the harness destructor expects its last reference to go.
    h.device->SetVertexShader(nullptr);
}

// Registers c0..c3 hold mWVP's columns: the transpose of the row-vector matrix.
TEST(EffectObject, ParametersSetDuringAPassReachTheConstantRegistersAtOnce) {
    EffectHarness h;
    // Start also applies pass 0 and sets begun, so the values below change inside an active pass
    // and the harness destructor calls End.
    h.Start(kStatesEffect);
    D3DXMATRIX m;
    // Fills the matrix row by row with 1 to 16; i = 6 lands in m[1][2] as 7. With all elements
    // different, a swapped row and column cannot go unnoticed.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    // The source spells the semantic in capitals, so the lookup must ignore case.
    ASSERT_EQ(h.effect->SetMatrix(h.effect->GetParameterBySemantic(nullptr, "WorldViewProjection"), &m), S_OK);
    // The x axis picks out row 0, (1,2,3,4). A matrix uploaded the wrong way round would give
    // (1,5,9,13).
    VertexRun run = h.Vertex({{1, 0, 0, 0}});
    EXPECT_EQ(run.position, (Vec4{1, 2, 3, 4})) << "x axis maps to the first row";
    D3DXVECTOR4 tint(1, 2, 3, 4);
    h.effect->SetVector("Tint", &tint);
    // A struct member is found by using the struct's handle as the parent. Setting that member
    // alone must refresh the constants the shader reads.
    h.effect->SetFloat(h.effect->GetParameterByName(h.effect->GetParameterByName(nullptr, "Lamp"), "range"), 0.5f);
    // The shader writes Tint * Lamp.range, so (1,2,3,4) * 0.5 gives (0.5,1,1.5,2).
    EXPECT_EQ(h.Vertex({{0, 0, 0, 1}}).texcoord[0], (Vec4{0.5f, 1, 1.5f, 2}));
}

TEST(EffectObject, ValuesKeepTheirDefaultsAndConvert) {
    EffectHarness h;
    ASSERT_EQ(h.Create(kStatesEffect), S_OK) << h.errors;
    D3DXVECTOR4 v;
    ASSERT_EQ(h.effect->GetVector("Tint", &v), S_OK);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.25f);
    INT n = 0;
    ASSERT_EQ(h.effect->GetInt("Count", &n), S_OK);
    EXPECT_EQ(n, 3);
    // Conversion to int cuts the fraction off: 7.9 reads back as 7, not 8.
    ASSERT_EQ(h.effect->SetFloat("Count", 7.9f), S_OK);
    ASSERT_EQ(h.effect->GetInt("Count", &n), S_OK);
    EXPECT_EQ(n, 7);
    // This value needs 31 bits and a float keeps 24, so a trip through float would come back as
    // 0x7F3F1F00.
    ASSERT_EQ(h.effect->SetInt("Count", 0x7F3F1F0F), S_OK);
    ASSERT_EQ(h.effect->GetInt("Count", &n), S_OK);
    EXPECT_EQ(n, 0x7F3F1F0F) << "an int passes whole, not through a float";
    BOOL b = FALSE;
    ASSERT_EQ(h.effect->GetBool("Enabled", &b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(h.effect->GetBool("Enabled", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(h.effect->GetInt("Count", nullptr), D3DERR_INVALIDCALL);

    D3DXMATRIX m, back, t;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i);
    // The setter transposes on the way in and GetMatrix does not transpose back, so the result is
    // the transpose of m: element [0][1] reads 4, which is m[1][0].
    ASSERT_EQ(h.effect->SetMatrixTranspose("WVP", &m), S_OK);
    ASSERT_EQ(h.effect->GetMatrix("WVP", &back), S_OK);
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(back, t);

    char big[128] = {};
    // Tint holds 16 bytes. A size of 128 is refused outright instead of being cut down to fit, and
    // the 8-byte read below is refused too, not filled in part.
    EXPECT_EQ(h.effect->SetValue("Tint", big, sizeof big), D3DERR_INVALIDCALL) << "never writes past a parameter";
    float small[2];
    EXPECT_EQ(h.effect->GetValue("Tint", small, sizeof small), D3DERR_INVALIDCALL);
}

TEST(EffectObject, HandlesAndDescriptions) {
    EffectHarness h;
    ASSERT_EQ(h.Create(kStatesEffect), S_OK) << h.errors;
    ID3DXEffect* e = h.effect;
    EXPECT_EQ(e->GetParameterByName(nullptr, "Missing"), nullptr);
    EXPECT_EQ(e->GetTechniqueByName("Missing"), nullptr);
    // Without a SetTechnique call the current technique is the first in the source.
    EXPECT_EQ(e->GetCurrentTechnique(), e->GetTechnique(0));
    D3DXHANDLE wvp = e->GetParameterByName(nullptr, "WVP");
    // Lookup by name and by index must give the same handle, so callers may compare handles
    // directly.
    EXPECT_EQ(wvp, e->GetParameter(nullptr, 0));
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(e->GetParameterDesc(wvp, &desc), S_OK);
    EXPECT_STREQ(desc.Name, "WVP");
    // A float4x4 without a packing keyword is column-major. Its size is 4 * 4 floats of 4 bytes,
    // 64 in all.
    EXPECT_EQ(desc.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(desc.Type, D3DXPT_FLOAT);
    EXPECT_EQ(desc.Rows, 4u);
    EXPECT_EQ(desc.Bytes, 64u);
    D3DXHANDLE lamp = e->GetParameterByName(nullptr, "Lamp");
    ASSERT_EQ(e->GetParameterDesc(lamp, &desc), S_OK);
    EXPECT_EQ(desc.Class, D3DXPC_STRUCT);
    EXPECT_EQ(desc.StructMembers, 2u);
    D3DXTECHNIQUE_DESC tech;
    ASSERT_EQ(e->GetTechniqueDesc(e->GetTechniqueByName("Shadow"), &tech), S_OK);
    EXPECT_EQ(tech.Passes, 2u);
    // Names stand in for handles here: "Shadow" is passed where a technique handle is expected, as
    // "Tint" is for a parameter below.
    EXPECT_NE(e->GetPassByName("Shadow", "P1"), nullptr);
    // Index 2 is one past the last of the two passes and yields null.
    EXPECT_EQ(e->GetPass("Shadow", 2), nullptr);
    // Annotations read like parameters.
    D3DXHANDLE name = e->GetAnnotationByName("Tint", "UIName");
    LPCSTR text = nullptr;
    ASSERT_EQ(e->GetString(name, &text), S_OK);
    EXPECT_STREQ(text, "Tint colour");
    FLOAT max = 0;
    // Annotations are numbered in the order they are declared, so index 1 is UIMax and index 2 is
    // past the end.
    ASSERT_EQ(e->GetFloat(e->GetAnnotation("Tint", 1), &max), S_OK);
    EXPECT_EQ(max, 2.f);
    EXPECT_EQ(e->GetAnnotation("Tint", 2), nullptr);
    INT version = 0;
    ASSERT_EQ(e->GetInt(e->GetAnnotationByName(e->GetTechniqueByName("Other"), "Version"), &version), S_OK);
    EXPECT_EQ(version, 2);
    BOOL debug = FALSE;
    // Annotations hang on passes as well as on parameters and techniques, and the same call reads
    // them through the pass handle.
    ASSERT_EQ(e->GetBool(e->GetAnnotation(e->GetPass("Other", 0), 0), &debug), S_OK);
    EXPECT_TRUE(debug);
    ASSERT_EQ(e->GetParameterDesc("Tint", &desc), S_OK);
    EXPECT_EQ(desc.Annotations, 2u);
    EXPECT_EQ(e->GetParameterByName(nullptr, "UIName"), nullptr) << "annotations are not parameters";

    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(e->GetDevice(&device), S_OK);
    EXPECT_EQ(device, h.device);
    // GetDevice adds a reference. Keeping it would make the harness destructor's count check fail.
    device->Release();
    EXPECT_EQ(e->OnLostDevice(), S_OK);
    EXPECT_EQ(e->OnResetDevice(), S_OK);
}

// States may name parameters: their values are read when the pass is applied,
// and again when they change while it is.
TEST(EffectObject, StatesFromParametersFollowTheirValues) {
    EffectHarness h;
    // The pass names parameters both in angle brackets and, for DepthBias, as a plain expression;
    // both forms must read the current value.
    ASSERT_EQ(h.Create(R"(
        texture Tex;
        float4x4 View;
        int Cull = 1;
        float Bias = 0.25;
        int Factor = 0;
        technique T { pass P { Texture[1] = <Tex>; ViewTransform = <View>; CullMode = <Cull>; DepthBias = Bias;
                               TextureFactor = <Factor>; } }
    )"),
              S_OK)
        << h.errors;
    StateDevice& d = *h.device;
    // The test keeps the first reference to the texture until the last line, where the count shows
    // whether the effect still holds one.
    auto* texture = new fake::Texture(h.device, 4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_EQ(h.effect->SetTexture("Tex", texture), S_OK);
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    h.effect->SetMatrix("View", &view);
    d.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    ASSERT_EQ(h.effect->Begin(nullptr, 0), S_OK);
    ASSERT_EQ(h.effect->Pass(0), S_OK);
    EXPECT_EQ(d.textures[1], texture);
    // D3DX matrices keep the translation in the last row, so the z offset of 3 is at m[3][2].
    EXPECT_EQ(d.transforms[D3DTS_VIEW].m[3][2], 3.f);
    // Cull starts as 1, the value of D3DCULL_NONE.
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(d.renderStates[D3DRS_DEPTHBIAS], Bits(0.25f));
    // The pass is still active, so the new value must reach the device without another Pass call.
    h.effect->SetInt("Cull", D3DCULL_CW);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CW));
    h.effect->SetInt("Factor", 0x7F3F1F0F);
    EXPECT_EQ(d.renderStates[D3DRS_TEXTUREFACTOR], 0x7F3F1F0Fu) << "every bit of a colour held in an int";
    ASSERT_EQ(h.effect->End(), S_OK);
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    // Nothing was bound to stage 1 before Begin, so restoring means unbinding the texture.
    EXPECT_EQ(d.textures[1], nullptr);
    IDirect3DBaseTexture9* back = nullptr;
    ASSERT_EQ(h.effect->GetTexture("Tex", &back), S_OK);
    EXPECT_EQ(back, texture);
    // GetTexture hands out its own reference, which has to go before the final count.
    back->Release();
    // Setting null makes the effect drop its reference, leaving the test's own as the last.
    h.effect->SetTexture("Tex", nullptr);
    EXPECT_EQ(texture->Release(), 0u) << "the effect let its reference go";
}

TEST(EffectObject, CreationRejectsBadArguments) {
    // A non-null marker, so the later null check shows that a failing creation call cleared the
    // output pointer.
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
    EXPECT_EQ(D3DXCreateEffect(nullptr, "x", 1, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    StateDevice* device = new StateDevice;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, "/nonexistent/none.fx", nullptr, nullptr, 0, nullptr, &effect, &errors),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        << "the code the mesh and texture loaders give for a missing file";
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("none.fx"), std::string::npos);
    errors->Release();
    // This test uses no harness, so it releases the device itself. A count of 0 shows that the
    // failed creation kept no reference to it.
    EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
