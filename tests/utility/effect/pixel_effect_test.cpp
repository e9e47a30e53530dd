// Effects with pixel shaders on the real device: a sampler_state binds the
// texture parameter and its filtering to the shader's sampler, the pixel
// shader's constants follow the parameters, a pixel shader array is chosen
// by an int, End gives back the sampler states, the pixel shader and its
// constants; pixel shaders 3.0 read vPos, vertex shaders 3.0 vertex textures.
#include "device_effect.h"

#include "../../platform/d3d9/device_fixture.h"

using namespace effect_test;

namespace {

class PixelEffect : public DeviceEffectTest {
protected:
    void SetUp() override {
        DeviceEffectTest::SetUp();
        ASSERT_EQ(Load("pixel_shaders.fx"), S_OK) << errors_;
    }
    void TearDown() override {
        for (IDirect3DTexture9* t : textures_) t->Release();
        DeviceEffectTest::TearDown();
    }

    // A 2x2 texture: red, green on top, blue, white below.
    IDirect3DTexture9* Checker() {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        if (!t) return nullptr;
        D3DLOCKED_RECT r{};
        t->LockRect(0, &r, nullptr, 0);
        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &texels[2 * y], 8);
        t->UnlockRect(0);
        textures_.push_back(t);
        return t;
    }

    // The whole 64x32 target, uv 0 at the top left and 1 at the bottom right.
    void DrawQuad() {
        struct V {
            float x, y, z, u, v;
        };
        const V quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    }

    // Draws the quad with `technique` and reads the target back.
    std::vector<uint32_t> Draw(const char* technique) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        device_->BeginScene();
        Apply(technique);
        DrawQuad();
        End();
        device_->EndScene();
        return d3d9test::ReadBackBuffer(device_);
    }

    std::vector<IDirect3DTexture9*> textures_;
};

uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * 64 + size_t(x)]; }

TEST_F(PixelEffect, TheSamplerStateBindsTheTextureParameterWithItsFiltering) {
    ASSERT_EQ(effect_->SetTexture("Checker", Checker()), S_OK);
    std::vector<uint32_t> p = Draw("Textured20");
    // Point sampling: each quarter of the target is one texel.
    EXPECT_EQ(At(p, 5, 5), 0xFF0000u);
    EXPECT_EQ(At(p, 60, 5), 0x00FF00u);
    EXPECT_EQ(At(p, 5, 28), 0x0000FFu);
    EXPECT_EQ(At(p, 60, 28), 0xFFFFFFu);
    EXPECT_EQ(At(p, 31, 15), 0xFF0000u);
    EXPECT_EQ(At(p, 32, 16), 0xFFFFFFu);
}

TEST_F(PixelEffect, VertexAndPixelShaders30DrawWhatTheir20FormsDraw) {
    ASSERT_EQ(effect_->SetTexture("Checker", Checker()), S_OK);
    std::vector<uint32_t> twenty = Draw("Textured20");
    std::vector<uint32_t> thirty = Draw("Textured30");
    EXPECT_TRUE(twenty == thirty);
}

TEST_F(PixelEffect, ConstantsAndTexturesSetInAPassReachTheNextDraw) {
    ASSERT_EQ(effect_->SetTexture("Checker", Checker()), S_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device_->BeginScene();
    Apply("Textured20");
    D3DXVECTOR4 half(0.5f, 1, 0, 1);
    ASSERT_EQ(effect_->SetVector("Tint", &half), S_OK);
    DrawQuad();
    std::vector<uint32_t> tinted = d3d9test::ReadBackBuffer(device_);
    EXPECT_EQ(At(tinted, 5, 5), 0x800000u);
    EXPECT_EQ(At(tinted, 60, 28), 0x80FF00u);
    // Another texture for the parameter rebinds the sampler at once.
    IDirect3DTexture9* other = Checker();
    D3DLOCKED_RECT r{};
    other->LockRect(0, &r, nullptr, 0);
    *static_cast<D3DCOLOR*>(r.pBits) = 0xFF00FFFF;
    other->UnlockRect(0);
    ASSERT_EQ(effect_->SetTexture("Checker", other), S_OK);
    DrawQuad();
    std::vector<uint32_t> retextured = d3d9test::ReadBackBuffer(device_);
    EXPECT_EQ(At(retextured, 5, 5), 0x00FF00u) << "cyan tinted (0.5, 1, 0)";
    End();
    device_->EndScene();
}

TEST_F(PixelEffect, EndGivesBackTheSamplerStatesThePixelShaderAndItsConstants) {
    ASSERT_EQ(effect_->SetTexture("Checker", Checker()), S_OK);
    const float before[4] = {9, 8, 7, 6};
    device_->SetPixelShaderConstantF(0, before, 1);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Apply("Textured20");
    DWORD address = 0, filter = 0;
    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(address, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
    IDirect3DPixelShader9* shader = nullptr;
    device_->GetPixelShader(&shader);
    ASSERT_NE(shader, nullptr);
    UINT size = 0;
    shader->GetFunction(nullptr, &size);
    std::vector<DWORD> tokens(size / 4);
    shader->GetFunction(tokens.data(), &size);
    shader->Release();
    EXPECT_EQ(tokens[0], D3DPS_VERSION(2, 0));
    IDirect3DBaseTexture9* bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, textures_[0]);
    if (bound) bound->Release();
    End();

    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(address, DWORD(D3DTADDRESS_MIRROR));
    EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));
    device_->GetPixelShader(&shader);
    EXPECT_EQ(shader, nullptr);
    float after[4] = {};
    device_->GetPixelShaderConstantF(0, after, 1);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(PixelEffect, APassDescribesItsPixelShader) {
    D3DXHANDLE pass = effect_->GetPass("Textured30", 0);
    D3DXPASS_DESC d{};
    ASSERT_EQ(effect_->GetPassDesc(pass, &d), S_OK);
    ASSERT_NE(d.pPixelShaderFunction, nullptr);
    ASSERT_NE(d.pVertexShaderFunction, nullptr);
    EXPECT_EQ(D3DXGetShaderVersion(d.pPixelShaderFunction), DWORD(D3DPS_VERSION(3, 0)));
    EXPECT_EQ(D3DXGetShaderVersion(d.pVertexShaderFunction), DWORD(D3DVS_VERSION(3, 0)));
}

TEST_F(PixelEffect, AnIntParameterChoosesThePixelShaderOfAnArray) {
    EXPECT_EQ(At(Draw("Chosen"), 10, 10), 0xFF0000u);
    ASSERT_EQ(effect_->SetInt("Choice", 1), S_OK);
    EXPECT_EQ(At(Draw("Chosen"), 10, 10), 0x0000FFu);
    // Changed while the pass is applied, the next draw has the other shader.
    device_->BeginScene();
    Apply("Chosen");
    ASSERT_EQ(effect_->SetInt("Choice", 0), S_OK);
    DrawQuad();
    End();
    device_->EndScene();
    EXPECT_EQ(At(d3d9test::ReadBackBuffer(device_), 10, 10), 0xFF0000u);
}

TEST_F(PixelEffect, VposIsEachPixelsPositionOnTheTarget) {
    std::vector<uint32_t> p = Draw("Positions");
    for (int y : {0, 7, 31})
        for (int x : {0, 13, 63}) {
            uint32_t c = At(p, x, y);
            EXPECT_NEAR(double((c >> 16) & 0xFF), x / 64.0 * 255, 1.0) << x << "," << y;
            EXPECT_NEAR(double((c >> 8) & 0xFF), y / 32.0 * 255, 1.0) << x << "," << y;
        }
}

TEST_F(PixelEffect, AVertexShader30ReadsTheVertexTextureItsSamplerStateBinds) {
    ASSERT_EQ(effect_->SetTexture("Height", Checker()), S_OK);
    std::vector<uint32_t> p = Draw("VertexTexture");
    // Each corner's vertex fetched its own texel; the colours blend between them.
    EXPECT_EQ(At(p, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(p, 63, 0) & 0xF0F0F0, 0x00F000u);
    EXPECT_EQ(At(p, 0, 31) & 0xF0F0F0, 0x0000F0u);
    EXPECT_EQ(At(p, 63, 31) & 0xF0F0F0, 0xF0F0F0u);
    // The middle is on the edge between the green and the blue corners.
    uint32_t middle = At(p, 32, 16);
    EXPECT_LT((middle >> 16) & 0xFF, 0x10u);
    EXPECT_GT((middle >> 8) & 0xFF, 0x60u);
    EXPECT_GT(middle & 0xFF, 0x60u);
}

}  // namespace
