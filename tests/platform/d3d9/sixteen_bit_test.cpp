// A desktop of 16-bit pixels: the adapter reports it as R5G6B5, windows get
// R5G6B5 back buffers, and devices draw into R5G6B5 and X1R5G5B5 back buffers
// (the latter fullscreen) and present them.
#include "device_fixture.h"

#include <cstring>
#include <vector>

namespace {

// SetUp replaces the base version without calling it and fills window_ and d3d_ itself, so
// anything added to DeviceTest::SetUp does not reach these tests. DrawAndRead needs a device with
// a lockable 16-bit back buffer.
class SixteenBitTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        // The 16-bit mode is requested before the window and the Direct3D object are created, so
        // both start out on that desktop.
        umbra_test::StartHeadlessHost(nullptr, "1024x768x16@60");
        window_ = d3d9test::MakeTestWindow();
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }

    // A red clear with a green triangle over the top-left half of the back buffer, read back.
    std::vector<uint16_t> DrawAndRead(UINT w, UINT h) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_ZENABLE, FALSE);
        // The triangle is drawn whatever its winding, and with the depth test off its z does not
        // matter.
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        struct V {
            // Positions are already in pixels. The slanted edge runs from (w, 0) to (0, h), so
            // pixel (0, 0) turns green and the opposite corner keeps the red clear.
            float x, y, z, rhw;
            D3DCOLOR c;
        } v[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {float(w), 0, 0.5f, 1, 0xFF00FF00}, {0, float(h), 0.5f, 1, 0xFF00FF00}};
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device_->BeginScene();
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V));
        device_->EndScene();
        // Starts as zeros and stays so if the lock fails, which matches neither expected colour.
        std::vector<uint16_t> pixels(size_t(w) * h);
        IDirect3DSurface9* back = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            // Rows are copied one by one because the pitch may exceed the 2 * w bytes of pixels.
            for (UINT y = 0; y < h; ++y)
                std::memcpy(&pixels[size_t(y) * w], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 2 * w);
            back->UnlockRect();
        }
        back->Release();
        // Presented after the read, since a discarding swap effect leaves the back buffer
        // undefined. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return pixels;
    }
};

TEST_F(SixteenBitTest, TheDesktopIsR5G6B5AndAWindowDrawsInIt) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE)
        << "a window shows in the desktop's format";
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                                      D3DFMT_R5G6B5),
              D3D_OK);

    D3DPRESENT_PARAMETERS p = Windowed(8, 4);
    // Only a windowed device may leave the format open; fullscreen needs an explicit one.
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5) << "the desktop's format fills in an unknown one";
    const std::vector<uint16_t> pixels = DrawAndRead(8, 4);
    EXPECT_EQ(pixels[0], 0x07E0) << "green in 5-6-5";
    // Index 31 is pixel (7, 3), the corner outside the triangle. 0xF800 is the five red bits full;
    // 0x07E0 above is the six green ones.
    EXPECT_EQ(pixels[4 * 8 - 1], 0xF800) << "red in 5-6-5";
}

TEST_F(SixteenBitTest, FullscreenX1R5G5B5BackBuffersDrawAndPresent) {
    // The final FALSE asks about fullscreen, where the format need not match the desktop's.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), D3D_OK);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X1R5G5B5;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window_;
    p.Windowed = FALSE;
    // DrawAndRead locks the back buffer, which Direct3D 9 allows only with this flag.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(Create(p), D3D_OK);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X1R5G5B5);
    const std::vector<uint16_t> pixels = DrawAndRead(640, 480);
    // The mask drops the unused top bit, whose value is not defined. Green fills bits 5 to 9,
    // giving 0x03E0, and red bits 10 to 14, giving 0x7C00.
    EXPECT_EQ(pixels[0] & 0x7FFF, 0x03E0) << "green in 1-5-5-5";
    EXPECT_EQ(pixels[640 * 480 - 1] & 0x7FFF, 0x7C00) << "red in 1-5-5-5";
}

}  // namespace
