// The darkening quad on a recording device: its buffer, its corners for each
// back-buffer size, and its draw.
#include "shadow_quad.h"

#include "../recording_device.h"

#include <gtest/gtest.h>

namespace {

class ShadowQuadTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(device_->Release(), 0u) << "the quad still holds a buffer"; }

    // The corners as the buffer holds them.
    const ShadowQuadVertex* Corners() {
        EXPECT_EQ(device_->unindexed.size(), 0u);
        quad_.Draw(device_);
        auto* buffer = static_cast<fake::VertexBuffer*>(device_->unindexed.back().stream);
        device_->unindexed.clear();
        return reinterpret_cast<const ShadowQuadVertex*>(buffer->bytes.data());
    }

    scene_test::RecordingDevice* device_ = new scene_test::RecordingDevice;
    CShadowQuad quad_;
};

TEST_F(ShadowQuadTest, BufferHoldsFourVerticesInTheManagedPool) {
    ASSERT_EQ(quad_.CreateDeviceResources(device_), S_OK);
    quad_.Draw(device_);
    ASSERT_EQ(device_->unindexed.size(), 1u);
    auto* buffer = static_cast<fake::VertexBuffer*>(device_->unindexed[0].stream);
    EXPECT_EQ(buffer->desc.Size, 80u);
    EXPECT_EQ(buffer->desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(buffer->desc.Usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(buffer->desc.FVF, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    // A strip of two triangles from the start of the buffer, 20 bytes a vertex.
    EXPECT_EQ(device_->unindexed[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(device_->unindexed[0].startVertex, 0u);
    EXPECT_EQ(device_->unindexed[0].primitives, 2u);
    EXPECT_EQ(device_->unindexed[0].stride, 20u);
    EXPECT_EQ(device_->unindexed[0].fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    quad_.DestroyDeviceResources();
}

// The corners lie on the back buffer's edges, in strip order (0, h), (0, 0),
// (w, h), (w, 0), so that both triangles are clockwise; a later size replaces
// them all.
TEST_F(ShadowQuadTest, CornersFollowTheBackBufferSize) {
    ASSERT_EQ(quad_.CreateDeviceResources(device_), S_OK);
    struct Size {
        float w, h;
    };
    for (const Size size : {Size{500, 375}, Size{640, 480}, Size{320, 200}}) {
        quad_.SetScreenSize(size.w, size.h);
        const ShadowQuadVertex* v = Corners();
        const float expected[4][2] = {{0, size.h}, {0, 0}, {size.w, size.h}, {size.w, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, expected[i][0]) << size.w << "x" << size.h << " corner " << i;
            EXPECT_EQ(v[i].y, expected[i][1]) << size.w << "x" << size.h << " corner " << i;
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].rhw, 1.0f);
            EXPECT_EQ(v[i].diffuse, 0x7F000000u);
        }
    }
    quad_.DestroyDeviceResources();
}

TEST_F(ShadowQuadTest, DestroyIsRepeatableAndHarmlessBeforeCreate) {
    quad_.DestroyDeviceResources();
    quad_.SetScreenSize(500, 375);  // no buffer: nothing to write
    ASSERT_EQ(quad_.CreateDeviceResources(device_), S_OK);
    quad_.DestroyDeviceResources();
    quad_.DestroyDeviceResources();
}

}  // namespace
