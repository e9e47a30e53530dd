// The scene's own effect file: it compiles as the program loads it, and its
// vertex program extrudes exactly the vertices whose normal faces away from
// the light, transformed by mWVP in the row-vector convention.
#include "effect_support.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace effect_test;

namespace {

std::string ReadMediaEffect() {
    std::ifstream in(std::string(UMBRA_SOURCE_DIR) + "/media/hlsl.fx", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SceneEffect, CompilesFromFileWithTheSceneArguments) {
    StateDevice* device = new StateDevice;
    ID3DXEffect* effect = nullptr;
    std::string path = std::string(UMBRA_SOURCE_DIR) + "/media/hlsl.fx";
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, nullptr), S_OK);
    EXPECT_NE(effect->GetTechniqueByName("TShader"), nullptr);
    EXPECT_NE(effect->GetParameterByName(nullptr, "mWVP"), nullptr);
    EXPECT_NE(effect->GetParameterByName(nullptr, "vLightPos"), nullptr);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("TShader", 0), &pass), S_OK);
    ASSERT_NE(pass.pVertexShaderFunction, nullptr);
    EXPECT_EQ(pass.pVertexShaderFunction[0], D3DVS_VERSION(1, 1));
    effect->Release();
    EXPECT_EQ(device->Release(), 0u);
}

TEST(SceneEffect, ExtrudesVerticesFacingAwayFromTheLight) {
    std::string source = ReadMediaEffect();
    ASSERT_FALSE(source.empty());
    EffectHarness h;
    ASSERT_EQ(h.Create(source), S_OK) << h.errors;
    ASSERT_EQ(h.effect->SetTechnique(h.effect->GetTechniqueByName("TShader")), S_OK);
    ASSERT_EQ(h.effect->Begin(nullptr, 0), S_OK);
    h.begun = true;
    ASSERT_EQ(h.effect->Pass(0), S_OK);

    D3DXMATRIX world, view, proj, wvp;
    D3DXMatrixTranslation(&world, 0.5f, 0, 1);
    D3DXVECTOR3 eye(0, 2.73f, -8), at(0, 2.73f, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.6597344f, 4.f / 3, 1, 100);
    wvp = world * view * proj;
    D3DXVECTOR4 light(0, 5.488f, 2.77f, 1);
    // Parameters set after Pass take effect for the next draw.
    ASSERT_EQ(h.effect->SetMatrix(h.effect->GetParameterByName(nullptr, "mWVP"), &wvp), S_OK);
    ASSERT_EQ(h.effect->SetVector(h.effect->GetParameterByName(nullptr, "vLightPos"), &light), S_OK);

    struct Case {
        Vec4 pos, normal;
        bool away;
    };
    const Case cases[] = {
        {{0, 1, 0, 1}, {0, 1, 0, 0}, false},    // top face, light above
        {{0, 1, 0, 1}, {0, -1, 0, 0}, true},    // bottom face
        {{1, 0.5f, 0, 1}, {1, 0, 0, 0}, true},  // side face seen edge-on or from behind
        {{0, 0.5f, 3, 1}, {0, 0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        VertexRun run = h.Vertex({c.pos, c.normal});
        D3DXVECTOR3 fromLight(c.pos[0] - light.x, c.pos[1] - light.y, c.pos[2] - light.z);
        float facing = c.normal[0] * fromLight.x + c.normal[1] * fromLight.y + c.normal[2] * fromLight.z;
        ASSERT_EQ(facing >= 0, c.away);
        // Dark-side vertices go along the light's ray down to the plane y = -0.05.
        float k = c.away ? (light.y + 0.05f) / std::max(light.y - c.pos[1], 0.0001f) - 1.f : 0.f;
        D3DXVECTOR4 moved(c.pos[0] + fromLight.x * k, c.pos[1] + fromLight.y * k, c.pos[2] + fromLight.z * k, 1), want;
        D3DXVec4Transform(&want, &moved, &wvp);
        EXPECT_NEAR(run.position[0], want.x, 1e-3f * std::max(1.f, std::fabs(want.x)));
        EXPECT_NEAR(run.position[1], want.y, 1e-3f * std::max(1.f, std::fabs(want.y)));
        EXPECT_NEAR(run.position[2], want.z + want.w * 0.0001f, 1e-3f * std::max(1.f, std::fabs(want.z)));
        EXPECT_NEAR(run.position[3], want.w, 1e-3f * std::max(1.f, std::fabs(want.w)));
    }
}

}  // namespace
