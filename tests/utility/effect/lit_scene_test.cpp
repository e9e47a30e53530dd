// A scene lit per pixel by shaders compiled from HLSL: the HAL and REF
// devices draw the same bits, so do the spans at every vector width and the
// 2.0 and 3.0 profiles, and the colour on the back wall is the lighting of
// the very point each pixel shows, computed here.
#include "../../platform/d3d9/device_fixture.h"

#include "lit_scene.h"
#include "pipeline/spans.h"

#include <d3dx9.h>

#include <cmath>

namespace {

using umbra::d3d9::VectorWidth;
using umbra_test::LitScene;
using umbra_test::LitSceneLayout;

constexpr UINT kWidth = 160, kHeight = 120;

class LitSceneTest : public d3d9test::DeviceTest {
protected:
    // The scene drawn on a new device of `type` with the two profiles.
    std::vector<uint32_t> Picture(D3DDEVTYPE type, const char* vs, const char* ps, bool plain = false) {
        if (device_) device_->Release();
        device_ = nullptr;
        EXPECT_EQ(
            Create(Windowed(kWidth, kHeight), type,
                   type == D3DDEVTYPE_REF ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING),
            D3D_OK);
        if (!device_) return {};
        std::vector<uint32_t> pixels;
        {
            LitScene scene;
            std::string error;
            EXPECT_TRUE(scene.Create(device_, vs, ps, &error, plain)) << error;
            scene.Draw(kWidth, kHeight);
            pixels = d3d9test::ReadBackBuffer(device_);
        }
        return pixels;
    }
};

TEST_F(LitSceneTest, HalAndRefDrawTheSameBitsWithEitherProfile) {
    for (auto [vs, ps] : {std::pair{"vs_2_0", "ps_2_0"}, std::pair{"vs_3_0", "ps_3_0"}}) {
        std::vector<uint32_t> hal = Picture(D3DDEVTYPE_HAL, vs, ps);
        std::vector<uint32_t> ref = Picture(D3DDEVTYPE_REF, vs, ps);
        ASSERT_EQ(hal.size(), size_t(kWidth) * kHeight);
        EXPECT_TRUE(hal == ref) << ps << ": HAL and REF pictures differ";
        // Something of each material is there: the red and green walls, the lit grey.
        size_t red = 0, green = 0;
        for (uint32_t p : hal) {
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            red += r > 2 * g + 20 && r > 2 * b + 20;
            green += g > 2 * r + 20 && g > 2 * b + 20;
        }
        EXPECT_GT(red, hal.size() / 20) << ps;
        EXPECT_GT(green, hal.size() / 20) << ps;
    }
}

TEST_F(LitSceneTest, EveryVectorWidthDrawsTheScalarSpansBits) {
    umbra::d3d9::UseVectorWidth(VectorWidth::kScalar);
    const std::vector<uint32_t> scalar = Picture(D3DDEVTYPE_HAL, "vs_3_0", "ps_3_0");
    for (VectorWidth width : {VectorWidth::kSse2, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
        if (!umbra::d3d9::MachineRuns(width)) continue;
        umbra::d3d9::UseVectorWidth(width);
        EXPECT_TRUE(Picture(D3DDEVTYPE_HAL, "vs_3_0", "ps_3_0") == scalar) << "width " << int(width);
        EXPECT_TRUE(Picture(D3DDEVTYPE_HAL, "vs_2_0", "ps_2_0") == Picture(D3DDEVTYPE_REF, "vs_2_0", "ps_2_0"))
            << "width " << int(width);
    }
    umbra::d3d9::UseVectorWidth(umbra::d3d9::DefaultVectorWidth());
}

TEST_F(LitSceneTest, ThePixelShadersOfBothProfilesComputeTheSameColours) {
    EXPECT_TRUE(Picture(D3DDEVTYPE_HAL, "vs_2_0", "ps_2_0") == Picture(D3DDEVTYPE_HAL, "vs_3_0", "ps_3_0"));
}

// With a white texture each back-wall pixel is the lighting of the point of
// the wall on its ray: per pixel, not interpolated from the corners.
TEST_F(LitSceneTest, EachPixelIsLitAtThePointItShows) {
    const std::vector<uint32_t> p = Picture(D3DDEVTYPE_HAL, "vs_2_0", "ps_2_0", true);
    ASSERT_EQ(p.size(), size_t(kWidth) * kHeight);
    D3DXMATRIX view, proj, viewProj, inverse;
    D3DXVECTOR3 eye(LitSceneLayout::kEye[0], LitSceneLayout::kEye[1], LitSceneLayout::kEye[2]), at(0, 2.73f, 0),
        up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.21f * 3.14159265f, float(kWidth) / kHeight, 1, 100);
    viewProj = view * proj;
    D3DXMatrixInverse(&inverse, nullptr, &viewProj);
    const D3DXVECTOR3 light(LitSceneLayout::kLight[0], LitSceneLayout::kLight[1], LitSceneLayout::kLight[2]);
    int checked = 0;
    // Pixels high on the back wall, above the boxes, from one side to the other.
    for (int y = 2; y < 60; y += 3)
        for (int x = 4; x < int(kWidth) - 4; x += 5) {
            // The ray through the point a pixel samples (its whole coordinates in
            // Direct3D 9), from the near plane to the far one, meets the wall at z = kRoomZ.
            float nx = float(x) / kWidth * 2 - 1, ny = 1 - float(y) / kHeight * 2;
            D3DXVECTOR3 nearP(nx, ny, 0), farP(nx, ny, 1), a, b;
            D3DXVec3TransformCoord(&a, &nearP, &inverse);
            D3DXVec3TransformCoord(&b, &farP, &inverse);
            float t = (LitSceneLayout::kRoomZ - a.z) / (b.z - a.z);
            D3DXVECTOR3 w = a + (b - a) * t;
            if (std::fabs(w.x) > LitSceneLayout::kRoomX - 0.05f || w.y > LitSceneLayout::kRoomY - 0.05f || w.y < 4.0f)
                continue;
            D3DXVECTOR3 n(0, 0, -1), l = light - w, v = eye - w, h;
            D3DXVec3Normalize(&l, &l);
            D3DXVec3Normalize(&v, &v);
            h = l + v;
            D3DXVec3Normalize(&h, &h);
            float diffuse = std::clamp(D3DXVec3Dot(&n, &l), 0.f, 1.f);
            float specular = std::pow(std::clamp(D3DXVec3Dot(&n, &h), 0.f, 1.f), 24.f);
            float grey = std::clamp(0.8f * (0.25f + 0.75f * diffuse) + 0.4f * specular, 0.f, 1.f) * 255;
            uint32_t c = p[size_t(y) * kWidth + size_t(x)];
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(double((c >> shift) & 0xFF), grey, 1.5) << "pixel " << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 60);
}

}  // namespace
