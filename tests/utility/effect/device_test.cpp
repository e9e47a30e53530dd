// The effect on the real device: its shaders are accepted, a pass draws
// through the CPU pipeline with the values set after Pass, and End gives the
// device back its states.
#include "../../platform/d3d9/device_fixture.h"

#include <d3dx9.h>

#include "interface_checks.h"

namespace {

// Each test gets its effect from CreateColorEffect, or loads one itself after CreateDefault, and
// has to release it before it ends.
class EffectOnDevice : public d3d9test::DeviceTest {
protected:
    // The colour effect below on the default device; null, with the
    // compiler's errors reported, when it does not compile.
    ID3DXEffect* CreateColorEffect();
};

// M and Color have no initial values, so a test sets both before it draws. CullMode and ZEnable
// let the triangle through whatever its winding and depth, and SelectArg1 with Diffuse passes the
// vertex colour on unchanged.
const char* const kColorEffect = R"(
    float4x4 M;
    float4 Color;
    struct Out { float4 pos : POSITION; float4 color : COLOR0; };
    Out VS(float3 p : POSITION)
    {
        Out o;
        o.pos = mul(float4(p, 1), M);
        o.color = Color;
        return o;
    }
    technique T
    {
        pass P
        {
            VertexShader = compile vs_1_1 VS();
            CullMode = None;
            ZEnable = FALSE;
            ColorOp[0] = SelectArg1;
            ColorArg1[0] = Diffuse;
        }
    }
)";

D3DCOLOR CenterPixel(IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT r{};
    // Stays 0 when the back buffer cannot be fetched or locked, so the colour comparisons fail.
    D3DCOLOR c = 0;
    if (back && SUCCEEDED(back->LockRect(&r, nullptr, D3DLOCK_READONLY))) {
        // Pitch counts bytes, so the row offset is added before the cast: 16 rows down, then 32
        // pixels of 4 bytes, or 128 bytes, across. The target must be larger than that and hold
        // 32-bit pixels.
        c = reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(r.pBits) + 16 * r.Pitch)[32];
        back->UnlockRect();
    }
    if (back) back->Release();
    return c;
}

ID3DXEffect* EffectOnDevice::CreateColorEffect() {
    CreateDefault();
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // EXPECT is needed here because ASSERT returns no value and cannot be used in a function that
    // returns one. The message is read only on failure, before errors is released.
    EXPECT_EQ(D3DXCreateEffect(device_, kColorEffect, static_cast<UINT>(strlen(kColorEffect)), nullptr, nullptr, 0,
                               nullptr, &effect, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    return effect;
}

TEST_F(EffectOnDevice, AnswersBothEffectInterfacesAndNoOther) {
    ID3DXEffect* effect = CreateColorEffect();
    ASSERT_NE(effect, nullptr);
    umbra_test::ExpectAnswersOnly(effect, {IID_IUnknown, IID_ID3DXBaseEffect, IID_ID3DXEffect}, IID_ID3DXMesh);
    // A count of 0 shows that the interface queries left no reference behind.
    EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectOnDevice, DrawsWithValuesSetAfterPassAndRestoresOnEnd) {
    ID3DXEffect* effect = CreateColorEffect();
    ASSERT_NE(effect, nullptr);

    // A triangle over the whole target in clip space.
    const float triangle[] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device_->BeginScene();
    device_->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->Pass(0), D3D_OK);
    D3DXVECTOR4 green(0, 1, 0, 1);
    // No other effect call comes between these setters and the draw, so they must themselves bring
    // the values to the device while the pass is active.
    effect->SetMatrix("M", &identity);
    effect->SetVector("Color", &green);
    // The stride is 12 bytes: three floats, as D3DFVF_XYZ lays them out.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    device_->EndScene();
    // The mask drops the top byte, so 0xFF00FF00 compares as 0x00FF00.
    EXPECT_EQ(CenterPixel(device_) & 0xFFFFFF, 0x00FF00u);

    DWORD cull = 0, z = 0, op = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    device_->GetRenderState(D3DRS_ZENABLE, &z);
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(z, DWORD(D3DZB_TRUE)) << "the device's default with a depth buffer";
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
    // Starts as a non-null marker, so the null check passes only if GetVertexShader wrote the
    // pointer.
    IDirect3DVertexShader9* shader = reinterpret_cast<IDirect3DVertexShader9*>(1);
    device_->GetVertexShader(&shader);
    EXPECT_EQ(shader, nullptr);
    effect->Release();
}

// Nothing of an effect blocks a reset, and it works after one.
TEST_F(EffectOnDevice, SurvivesAResetBetweenOnLostDeviceAndOnResetDevice) {
    ID3DXEffect* effect = CreateColorEffect();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS p = Windowed();
    // Direct3D 9 refuses a Reset while default-pool resources are alive, hence OnLostDevice before
    // it and OnResetDevice after.
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);

    // The long edge runs from (-1,3) to (3,-1) through (1,1), so the whole clip square lies
    // inside.
    const float triangle[] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR4 blue(0, 0, 1, 1);
    // Here the values are set before Begin, the opposite order to the test above, so applying the
    // pass must upload them.
    effect->SetMatrix("M", &identity);
    effect->SetVector("Color", &blue);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device_->BeginScene();
    device_->SetFVF(D3DFVF_XYZ);
    effect->Begin(nullptr, 0);
    effect->Pass(0);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);
    effect->End();
    device_->EndScene();
    EXPECT_EQ(CenterPixel(device_) & 0xFFFFFF, 0x0000FFu);
    effect->Release();
}

TEST_F(EffectOnDevice, TheScenesEffectFileLoads) {
    CreateDefault();
    ID3DXEffect* effect = nullptr;
    std::string path = std::string(UMBRA_SOURCE_DIR) + "/media/hlsl.fx";
    ASSERT_EQ(D3DXCreateEffectFromFileA(device_, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, nullptr), D3D_OK);
    effect->Release();
}

}  // namespace
