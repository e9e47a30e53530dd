// Effect syntax in common use, one fixture each (fixtures/*.fx), on the real
// device: state assignments with brace initialisers, array casts and locals,
// shader arrays chosen by a parameter, loops counted by a uniform, shared and
// static globals, a constant matrix as a transform, a profile from a macro.
#include "device_effect.h"

#include <cmath>

using namespace effect_test;

namespace {

// Loads or compiles an effect, applies a technique, then compares either the device state or the
// result of running the bound shader with values worked out in C++. Several tests change a
// parameter between Apply and End and expect the device or the next run to follow without applying
// again. End closes a technique before another is applied, and in the first test it must also put
// the earlier state back.
class Syntax : public DeviceEffectTest {};

// Exact comparison works here because the colours used, such as 0.25 and 0.5, have exact float
// representations.
bool SameColor(const D3DCOLORVALUE& c, float r, float g, float b, float a) {
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

TEST_F(Syntax, StateBracesSetMaterialLightsAndColoursAndEndRestoresThem) {
    ASSERT_EQ(Load("fixed_function_states.fx"), S_OK) << errors_;
    D3DMATERIAL9 before{};
    // A marker that differs from both zero and the effect's 8, so the check after End proves that
    // this very material came back.
    before.Power = 3;
    device_->SetMaterial(&before);
    Apply("Lit");
    D3DMATERIAL9 m{};
    ASSERT_EQ(device_->GetMaterial(&m), S_OK);
    EXPECT_TRUE(SameColor(m.Ambient, 1, 1, 1, 1));
    EXPECT_TRUE(SameColor(m.Diffuse, 0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(m.Power, 8.f);
    DWORD ambient = 0, factor = 0;
    device_->GetRenderState(D3DRS_AMBIENT, &ambient);
    device_->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    // The macro truncates each channel after multiplying by 255: 0.25 gives 63.75 and so 63, and
    // 0.5 gives 127. A conversion that rounds to 64 and 128 would fail here.
    EXPECT_EQ(ambient, D3DCOLOR_COLORVALUE(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(factor, D3DCOLOR_COLORVALUE(0.5f, 0.25f, 1.0f, 1.0f)) << "a float4 parameter as a colour";
    D3DLIGHT9 light{};
    ASSERT_EQ(device_->GetLight(0, &light), S_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Position.y, 2.f);
    EXPECT_EQ(light.Range, 100.f);
    EXPECT_EQ(light.Attenuation0, 1.f);
    EXPECT_TRUE(SameColor(light.Diffuse, 0.5f, 0.25f, 1.0f, 1.0f));
    BOOL on = FALSE;
    device_->GetLightEnable(0, &on);
    EXPECT_TRUE(on);
    ASSERT_EQ(device_->GetLight(1, &light), S_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL) << "a light never set starts as Direct3D's default";
    EXPECT_EQ(light.Direction.y, -1.f);

    D3DXVECTOR4 red(1, 0, 0, 1);
    ASSERT_EQ(effect_->SetVector("LightColor", &red), S_OK);
    // Read straight after SetVector, with no further call on the effect, so the setter itself must
    // have updated light 0.
    device_->GetLight(0, &light);
    EXPECT_TRUE(SameColor(light.Diffuse, 1, 0, 0, 1)) << "a parameter change reaches the applied pass";

    End();
    device_->GetMaterial(&m);
    EXPECT_EQ(m.Power, 3.f);
    EXPECT_TRUE(SameColor(m.Ambient, 0, 0, 0, 0));
    // The variable still holds TRUE from the earlier query, so this passes only if the call really
    // reports the light as off.
    device_->GetLightEnable(0, &on);
    EXPECT_FALSE(on);
}

TEST_F(Syntax, ArrayCastsAndArrayLocalsSpreadComponentsOverElements) {
    ASSERT_EQ(Load("array_locals.fx"), S_OK) << errors_;
    D3DXVECTOR4 weights(10, 20, 30, 40);
    ASSERT_EQ(effect_->SetVector("Weights", &weights), S_OK);
    // 2.9 tells truncation from rounding: the cast must give index 2, where rounding would give 3.
    Apply("T");
    // idx = (int[4])(2.9, 3, 1.2, 0) = {2, 3, 1, 0}
    EXPECT_EQ(RunBound({{0, 0, 0, 1}, {2.9f, 3, 1.2f, 0}}).texcoord[0], (Vec4{40, 20, 5, 2}));
}

TEST_F(Syntax, ShaderArraysAreChosenByAnIntParameterAndCompiledWithLiteralArguments) {
    ASSERT_EQ(Load("shader_array.fx"), S_OK) << errors_;
    const Vec4 p = {1, 2, 3, 1};
    // Scales w along with xyz, matching a shader that multiplies the whole vector; a factor of 2
    // turns p into {2, 4, 6, 2}. Different factors reveal which shader ran.
    auto scaled = [&](float k) { return Vec4{p[0] * k, p[1] * k, p[2] * k, p[3] * k}; };
    Apply("Chosen");
    EXPECT_EQ(RunBound({p}).position, scaled(2));
    ASSERT_EQ(effect_->SetInt("Choice", 2), S_OK);
    EXPECT_EQ(RunBound({p}).position, scaled(3)) << "a new index binds another shader at once";
    EXPECT_EQ(BoundTokens()[0], D3DVS_VERSION(1, 1));
    // Setting the index succeeds even though it is out of range; the error surfaces when the pass
    // is applied.
    ASSERT_EQ(effect_->SetInt("Choice", 4), S_OK);
    EXPECT_EQ(effect_->Pass(0), D3DERR_INVALIDCALL) << "an index outside the array";
    End();
    for (auto [technique, k] : {std::pair{"Fixed", 4.f}, std::pair{"Named", 3.f}, std::pair{"Inline", 2.f}}) {
        Apply(technique);
        EXPECT_EQ(RunBound({p}).position, scaled(k)) << technique;
        End();
    }
}

TEST_F(Syntax, LoopsCountedByAUniformRunOnTheIntegerRegisters) {
    ASSERT_EQ(Load("uniform_loop.fx"), S_OK) << errors_;
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 0.5f, 0, 1}, {0, 0, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    const float dirs[4][3] = {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    ASSERT_EQ(effect_->SetVectorArray("LightColors", reinterpret_cast<const D3DXVECTOR4*>(colors), 4), S_OK);
    // Twelve packed floats, three per direction with no padding, unlike the colours, which are
    // passed as whole four-float vectors.
    ASSERT_EQ(effect_->SetFloatArray("LightDirs", &dirs[0][0], 12), S_OK);
    Apply("T");
    EXPECT_EQ(BoundTokens()[0], D3DVS_VERSION(2, 0));
    const Vec4 n = {0.6f, 0.8f, 0, 0};
    // Covers both ends of the range: zero lights, where the body must not run at all and {0.125,
    // 0, 0, 1} remains, and all four array elements.
    for (int count = 0; count <= 4; ++count) {
        ASSERT_EQ(effect_->SetInt("NumLights", count), S_OK);
        Vec4 want = {0.125f, 0, 0, 1};
        for (int i = 0; i < count; ++i) {
            // The four lights give 0.8, 0.6, 0 and a negative -0.8 that max turns into 0. One
            // light therefore makes red 0.125 + 0.8 = 0.925, the second adds 0.5 * 0.6 = 0.3 to
            // green, and the last would darken the result if the clamp were lost.
            float d = std::max(0.f, -(n[0] * dirs[i][0] + n[1] * dirs[i][1] + n[2] * dirs[i][2]));
            for (int c = 0; c < 3; ++c) want[c] += colors[i][c] * d;
        }
        for (float& c : want) c = std::min(c, 1.f);  // colour outputs are clamped
        Vec4 got = RunBound({{0, 0, 0, 1}, n}).d0;
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << count << " lights, component " << c;
    }
}

// Every variable a counted loop writes is carried from run to run: swapped
// pairs, struct members, static globals written by a called function, and
// the counter of an inner counted loop.
TEST_F(Syntax, CountedLoopsNestAndCarryWhatTheyWrite) {
    // The sum mixes both counters as i * 10 + j, so a stale or wrongly restarted counter changes
    // the total, while Calls counts the inner iterations separately.
    ASSERT_EQ(Compile(R"(
        int Outer = 2, Inner = 3;
        static float Calls = 0;
        void Count() { Calls += 1; }
        float4 VS(float4 p : POSITION, out float4 t : TEXCOORD0) : POSITION
        {
            float a = 1, b = 10;
            float sum = 0;
            for (int i = 0; i < Outer; i++) {
                float swap = a;
                a = b;
                b = swap;
                for (int j = 0; j < Inner; j++) {
                    sum += i * 10 + j;
                    Count();
                }
            }
            t = float4(a, b, sum, Calls);
            return p;
        }
        technique T { pass P { VertexShader = compile vs_2_0 VS(); } }
    )"),
              S_OK)
        << errors_;
    Apply("T");
    // Includes a zero count for each loop. With 2 x 0 the swaps still happen although sum and
    // Calls stay 0. With 2 x 3 two swaps restore a = 1 and b = 10, sum is 0+1+2+10+11+12 = 36 and
    // Calls is 6.
    for (auto [outer, inner] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 2}, std::pair{2, 0}}) {
        ASSERT_EQ(effect_->SetInt("Outer", outer), S_OK);
        ASSERT_EQ(effect_->SetInt("Inner", inner), S_OK);
        // Reset for each pair, because the shader's locals and its static global must also start
        // afresh on every run.
        float a = 1, b = 10, sum = 0, calls = 0;
        for (int i = 0; i < outer; i++) {
            std::swap(a, b);
            for (int j = 0; j < inner; j++) sum += static_cast<float>(i * 10 + j), calls += 1;
        }
        EXPECT_EQ(RunBound({{0, 0, 0, 1}}).texcoord[0], (Vec4{a, b, sum, calls})) << outer << " x " << inner;
    }
}

TEST_F(Syntax, StaticConstMatricesAreTransformsAndMacrosNameProfiles) {
    // The null pair ends the list, since a D3DXMACRO array carries no count.
    const D3DXMACRO macros[] = {{"VS_PROFILE", "vs_2_0"}, {nullptr, nullptr}};
    ASSERT_EQ(Load("globals.fx", macros), S_OK) << errors_;
    Apply("FixedFunction");
    D3DMATRIX world{}, view{};
    device_->GetTransform(D3DTS_WORLDMATRIX(0), &world);
    device_->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(world.m[1][1], -1.f);
    // Direct3D multiplies row vectors from the left, so translation sits in the fourth row and
    // m[3][2] is the z offset.
    EXPECT_EQ(world.m[3][2], 5.f);
    EXPECT_EQ(view.m[3][2], 5.f);
    End();

    D3DXMATRIX v;
    D3DXMatrixTranslation(&v, 1, 2, 3);
    ASSERT_EQ(effect_->SetMatrix("View", &v), S_OK) << "a shared global is a parameter";
    EXPECT_EQ(effect_->GetParameterByName(nullptr, "Scale"), nullptr) << "a static global is not";
    Apply("Shader");
    // Doubling gives {2, 2, 2, 2}, and the translation is weighted by w = 2: x = 2 + 2 * 1 = 4, y
    // = 2 + 2 * 2 = 6, z = 2 + 2 * 3 = 8.
    EXPECT_EQ(RunBound({{1, 1, 1, 1}}).position, (Vec4{4, 6, 8, 2})) << "(p * 2) moved by the view";
}

// Loads the same fixture as the test above but passes no macros, and pins both the result code and
// the message text.
TEST_F(Syntax, AProfileMacroThatIsNotDefinedIsAnUnknownProfile) {
    EXPECT_EQ(Load("globals.fx"), D3DXERR_INVALIDDATA);
    EXPECT_NE(errors_.find("error X3506: unknown shader profile 'VS_PROFILE'"), std::string::npos) << errors_;
}

}  // namespace
