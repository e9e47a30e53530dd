// Clears and viewports at their edges, as Direct3D 9 takes them: the
// rectangle count and pointer, rectangles outside the target, a depth buffer
// smaller than the target; viewports that reach past the target (accepted and
// clipped) and depth ranges with MinZ at or above MaxZ.
#include "device_fixture.h"

#include <vector>

namespace {

using d3d9test::DeviceTest;
using d3d9test::ReadBackBuffer;

// Drives a 64 x 32 device with rectangles, depth buffers and viewports that do not fit the target,
// and judges the result by pixels read back. Where a test has to see what stayed untouched, it
// paints the target blue first and then clears or draws in another colour. ReadBackBuffer strips
// the top byte, so these constants hold no alpha although the colours passed to the device do.
// Pixel (x, y) is found at y * 64 + x, which ties the tests to the size that CreateDefault gives.
constexpr uint32_t kBlue = 0x0000FF, kGreen = 0x00FF00, kRed = 0xFF0000;

// The viewport is reset first because Clear does not reach outside it, and an earlier step may
// have left a smaller one. The full viewport stays set for the caller. Clearing stencil needs a
// depth buffer that has it, as the fixture's default D24S8 does.
void ClearAll(IDirect3DDevice9* device, uint32_t colour) {
    D3DVIEWPORT9 all{0, 0, 64, 32, 0.0f, 1.0f};
    device->SetViewport(&all);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, 1.0f, 0);
}

TEST_F(DeviceTest, ClearTakesItsRectanglesAsDirect3D9Does) {
    CreateDefault();  // 64 x 32
    // A rectangle holds left, top, right and bottom, with the last two exclusive. The overhanging
    // one therefore leaves columns and rows 0 to 4 on the target, and (2, 2) lies among them.
    const D3DRECT inside{10, 10, 20, 20}, inverted{20, 20, 10, 10}, overhanging{-10, -10, 5, 5};
    // The second rectangle is inverted; it must neither fail the call nor keep the first from
    // being cleared.
    const D3DRECT pair[2] = {{0, 0, 5, 5}, {20, 20, 10, 10}};
    struct Case {
        const char* what;
        DWORD count;
        const D3DRECT* rects;
        int x, y;  // a pixel that shows whether the clear happened there
        uint32_t expected;
        uint32_t elsewhere;  // pixel (40, 25)
    } cases[] = {
        {"rectangles without a count clear nothing", 0, &inside, 15, 15, kBlue, kBlue},
        {"a count without rectangles clears everything", 1, nullptr, 15, 15, kGreen, kGreen},
        {"a rectangle clears inside it", 1, &inside, 15, 15, kGreen, kBlue},
        {"an inverted rectangle clears nothing", 1, &inverted, 15, 15, kBlue, kBlue},
        {"a rectangle over the edge clears what is on the target", 1, &overhanging, 2, 2, kGreen, kBlue},
        {"a good rectangle and a bad one", 2, pair, 2, 2, kGreen, kBlue},
    };
    // Each case starts from blue again, since a green area left by the previous one would hide a
    // clear that did not happen.
    for (const Case& c : cases) {
        ClearAll(device_, kBlue);
        EXPECT_EQ(device_->Clear(c.count, c.rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK) << c.what;
        std::vector<uint32_t> pixels = ReadBackBuffer(device_);
        EXPECT_EQ(pixels[size_t(c.y) * 64 + c.x], c.expected) << c.what;
        EXPECT_EQ(pixels[25 * 64 + 40], c.elsewhere) << c.what;
    }
}

TEST_F(DeviceTest, AZClearWithASmallerDepthBufferClearsThePartThatExists) {
    CreateDefault();  // 64 x 32
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(
        device_->CreateDepthStencilSurface(16, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE, &small, nullptr),
        D3D_OK);
    // From here on the depth buffer covers only the top left 16 x 8 pixels of the target.
    ASSERT_EQ(device_->SetDepthStencilSurface(small), D3D_OK);
    // Filling it with 1 first means that the 0 found later has to come from the second clear and
    // not from the surface's initial contents.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 0.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(small->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes but the pointer steps by two, hence the division. With a pitch of 32 the
    // offset is 112 values, which is 7 rows of 16, and row[15] is the last value of the last row.
    const auto* row = static_cast<const uint16_t*>(locked.pBits) + 7 * locked.Pitch / 2;
    EXPECT_EQ(row[15], 0) << "the depth buffer's far corner is cleared to 0 (it was 1)";
    small->UnlockRect();
    EXPECT_EQ(ReadBackBuffer(device_)[31 * 64 + 63], kGreen) << "the colour is cleared on the whole target";
    // The device lets go of the surface before the test gives up its own reference.
    device_->SetDepthStencilSurface(nullptr);
    small->Release();
}

TEST_F(DeviceTest, ViewportsMayReachPastTheTargetAndAreClipped) {
    CreateDefault();  // 64 x 32
    // In turn: larger than the target, far larger, overhanging from an offset, wholly outside
    // (column 70 of 64), an empty depth range and a reversed one.
    const D3DVIEWPORT9 accepted[] = {
        {0, 0, 128, 64, 0.0f, 1.0f}, {0, 0, 8192, 8192, 0.0f, 1.0f}, {32, 16, 64, 32, 0.0f, 1.0f},
        {70, 0, 10, 10, 0.0f, 1.0f}, {0, 0, 10, 10, 0.5f, 0.5f},     {0, 0, 10, 10, 0.8f, 0.2f},
    };
    for (const D3DVIEWPORT9& v : accepted) {
        EXPECT_EQ(device_->SetViewport(&v), D3D_OK) << v.X << "," << v.Y << " " << v.Width << "x" << v.Height;
        D3DVIEWPORT9 read{};
        device_->GetViewport(&read);
        // The viewport must be reported as it was set: a width of 128 stays 128, so clipping may
        // not alter the stored values.
        EXPECT_EQ(read.Width, v.Width);
        EXPECT_EQ(read.X, v.X);
    }

    // A clear in an offset viewport that reaches past the target.
    ClearAll(device_, kBlue);
    // It spans columns 32 to 95 and rows 16 to 47, of which 32 to 63 and 16 to 31 are on the
    // target. Pixel (63, 31) is the last one inside, and (40, 15) lies one row above.
    const D3DVIEWPORT9 offset{32, 16, 64, 32, 0.0f, 1.0f};
    device_->SetViewport(&offset);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = ReadBackBuffer(device_);
    EXPECT_EQ(pixels[31 * 64 + 63], kGreen);
    EXPECT_EQ(pixels[15 * 64 + 40], kBlue);

    // A draw in a viewport twice the target's size: the left half of clip
    // space, top quarter, covers the target's columns 0-63 and rows 0-15.
    ClearAll(device_, kBlue);
    const D3DVIEWPORT9 twice{0, 0, 128, 64, 0.0f, 1.0f};
    device_->SetViewport(&twice);
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    } quad[4] = {
        {-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000}, {-1, 0.5f, 0.5f, 0xFFFF0000}, {0, 0.5f, 0.5f, 0xFFFF0000}};
    // Without lighting the vertex colour is used as it is. The transforms keep their identity
    // defaults, so the positions act as clip coordinates.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    pixels = ReadBackBuffer(device_);
    // Here x goes to (x + 1) * 64 and y to (1 - y) * 32, so the quad ends at column 64 and row 16.
    // Row 15 is the last red one and row 16 must still be blue; scaling to the clipped size would
    // move that edge.
    EXPECT_EQ(pixels[10 * 64 + 10], kRed);
    EXPECT_EQ(pixels[15 * 64 + 63], kRed);
    EXPECT_EQ(pixels[16 * 64 + 10], kBlue);
}

// Depth goes to MinZ + z (MaxZ - MinZ), whichever of the two is larger, for
// transformed and pre-transformed vertices alike; the depth test (LESS
// against a cleared depth) shows where the quad landed.
TEST_F(DeviceTest, ADepthRangeWithMinZAtOrAboveMaxZDrawsAtItsDepth) {
    CreateDefault();
    // With MinZ 0.8, MaxZ 0.2 and z 0.25 the depth is 0.8 - 0.25 * 0.6 = 0.65, which passes
    // against 0.7 and fails against 0.6. Equal limits of 0.3 give 0.3 for any z. In the last case
    // 1.0 is not less than 1.0, so nothing is drawn.
    struct Case {
        float minZ, maxZ, z, cleared;
        bool drawn;
    } cases[] = {
        {0.3f, 0.3f, 0.9f, 0.35f, true}, {0.3f, 0.3f, 0.9f, 0.25f, false}, {0.3f, 0.3f, 0.1f, 1.0f, true},
        {0.8f, 0.2f, 0.25f, 0.7f, true}, {0.8f, 0.2f, 0.25f, 0.6f, false}, {0.0f, 0.5f, 0.5f, 0.3f, true},
        {1.0f, 1.0f, 0.5f, 1.0f, false},
    };
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
    };
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    for (bool pretransformed : {false, true})
        for (const Case& c : cases) {
            // The clear runs under the plain 0 to 1 range, so the range being tested affects only
            // the draw.
            D3DVIEWPORT9 all{0, 0, 64, 32, 0.0f, 1.0f};
            device_->SetViewport(&all);
            device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, c.cleared, 0);
            D3DVIEWPORT9 range{0, 0, 64, 32, c.minZ, c.maxZ};
            ASSERT_EQ(device_->SetViewport(&range), D3D_OK);
            // Both quads cover the whole target at one constant depth, so the centre pixel alone
            // tells whether the depth test passed.
            Vertex quad[4] = {
                {-1, 1, c.z, 0xFFFF0000}, {1, 1, c.z, 0xFFFF0000}, {-1, -1, c.z, 0xFFFF0000}, {1, -1, c.z, 0xFFFF0000}};
            ScreenVertex screen[4] = {{0, 0, c.z, 1, 0xFFFF0000},
                                      {64, 0, c.z, 1, 0xFFFF0000},
                                      {0, 32, c.z, 1, 0xFFFF0000},
                                      {64, 32, c.z, 1, 0xFFFF0000}};
            ASSERT_EQ(device_->BeginScene(), D3D_OK);
            device_->SetFVF(pretransformed ? D3DFVF_XYZRHW | D3DFVF_DIFFUSE : D3DFVF_XYZ | D3DFVF_DIFFUSE);
            if (pretransformed)
                ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, screen, sizeof(ScreenVertex)), D3D_OK);
            else
                ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
            device_->EndScene();
            EXPECT_EQ(ReadBackBuffer(device_)[16 * 64 + 32], c.drawn ? kRed : kBlue)
                << (pretransformed ? "pre-transformed" : "transformed") << " MinZ " << c.minZ << " MaxZ " << c.maxZ
                << " z " << c.z << " against " << c.cleared;
        }
}

}  // namespace
