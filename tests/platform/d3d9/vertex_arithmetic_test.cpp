// Direct3D 9's vertex arithmetic in the fixed-function transform: a product
// with a zero factor is zero whatever the other factor holds, so a coordinate
// that the matrices ignore may be anything. Programs rely on it (Nuklear's
// Direct3D 9 renderer never writes z).
#include "device_fixture.h"

#include <cmath>
#include <limits>

namespace {

using d3d9test::DeviceTest;

struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};

TEST_F(DeviceTest, ACoordinateTheMatricesIgnoreMayHoldAnything) {
    CreateDefault();
    // A projection onto the 64 x 32 target that reads x and y only.
    D3DMATRIX projection{};
    projection._11 = 2.0f / 64, projection._22 = -2.0f / 32;
    projection._41 = -1.0f, projection._42 = 1.0f, projection._44 = 1.0f;
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float z : {nan, inf, -inf}) {
        const Vertex quad[4] = {
            {0, 0, z, 0xFFFF0000}, {64, 0, z, 0xFFFF0000}, {0, 32, z, 0xFFFF0000}, {64, 32, z, 0xFFFF0000}};
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        device_->EndScene();
        const std::vector<uint32_t> pixels = d3d9test::ReadBackBuffer(device_);
        EXPECT_EQ(pixels[16 * 64 + 32], 0xFF0000u) << "z = " << z;
        EXPECT_EQ(pixels[1 * 64 + 1], 0xFF0000u) << "z = " << z;
    }
}

}  // namespace
