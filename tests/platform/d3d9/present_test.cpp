// Present: the back buffer reaches the window's client area, stretched to
// it, with the device cursor blended over the picture and not into the back
// buffer. The picture is read back through GDI from the window.
#include "device_fixture.h"

namespace {

using d3d9test::DeviceTest;

// The window's own DC makes the coordinates client-relative. The result is a COLORREF, so it
// compares with RGB() and not with D3DCOLOR, whose red and blue lie the other way round. A point
// outside the visible region gives CLR_INVALID, which equals none of the expected colours.
COLORREF ClientPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
}

// Left and top of a client rectangle are zero, so right and bottom serve as width and height in
// these tests.
RECT ClientRect(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

TEST_F(DeviceTest, PresentStretchesTheBackBufferOverTheClientArea) {
    const RECT client = ClientRect(window_);
    // Half the client size each way, so the picture must be enlarged by two; copied without
    // stretching it would fill the top-left quarter.
    ASSERT_EQ(Create(Windowed(UINT(client.right / 2), UINT(client.bottom / 2))), D3D_OK);
    // Half of the back buffer's width, which is itself half the client's. With a client 200 wide
    // the buffer is 100 wide and red covers columns 0 to 49, shown at 0 to 99.
    const LONG half = client.right / 4;
    const D3DRECT left{0, 0, half, client.bottom / 2};
    // Blue covers the whole target first and red then replaces the left half; in the other order
    // the blue clear would wipe out the red.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // For a client 200 wide this is x = 50, the middle of the stretched red half. Unstretched,
    // column 50 would already be blue.
    EXPECT_EQ(ClientPixel(window_, client.right / 4, client.bottom / 2), RGB(255, 0, 0));
    EXPECT_EQ(ClientPixel(window_, client.right * 3 / 4, client.bottom / 2), RGB(0, 0, 255));
    EXPECT_EQ(ClientPixel(window_, client.right - 1, client.bottom - 1), RGB(0, 0, 255));
    // A source rectangle is accepted only with D3DSWAPEFFECT_COPY, so this relies on Windowed()
    // choosing another swap effect.
    RECT source{0, 0, 4, 4};
    EXPECT_EQ(device_->Present(&source, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "rectangles need COPY";
}

TEST_F(DeviceTest, TheCursorIsDrawnOverThePictureOnly) {
    // Away from the desktop's corner, client and screen coordinates differ, so a mix-up of the two
    // would move the cursor in the picture.
    SetWindowPos(window_, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const RECT client = ClientRect(window_);
    // With the back buffer as large as the client area, pixels map one to one and the cursor can
    // be checked to the exact pixel.
    ASSERT_EQ(Create(Windowed(UINT(client.right), UINT(client.bottom))), D3D_OK);
    IDirect3DSurface9* image = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    // Pitch counts bytes, so y * Pitch / 4 is the index of a row's first pixel: with a pitch of
    // 16, row 2 starts at 8.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)  // opaque green, with a transparent last column
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = x == 3 ? 0 : 0xFF00FF00u;
    image->UnlockRect();
    // The columns run from 0 to 3, so 4 is the first value out of range.
    EXPECT_EQ(device_->SetCursorProperties(4, 0, image), D3DERR_INVALIDCALL) << "hot spot outside the image";
    // The hot spot (1, 1) puts the image's corner one pixel up and left of the position: at (20,
    // 10) the image covers x 19 to 22 and y 9 to 12.
    ASSERT_EQ(device_->SetCursorProperties(1, 1, image), D3D_OK);
    image->Release();
    // A window's device takes the position on the desktop.
    POINT position{20, 10};
    ClientToScreen(window_, &position);
    device_->SetCursorPosition(position.x, position.y, 0);
    // ShowCursor returns the previous visibility, hence FALSE for the first call and TRUE for the
    // second.
    EXPECT_FALSE(device_->ShowCursor(TRUE));
    EXPECT_TRUE(device_->ShowCursor(TRUE));

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ClientPixel(window_, 19, 9), RGB(0, 255, 0)) << "the hot spot's pixel sits at the position";
    // Image pixel (2, 3): the last opaque column in the last row.
    EXPECT_EQ(ClientPixel(window_, 21, 12), RGB(0, 255, 0));
    EXPECT_EQ(ClientPixel(window_, 22, 10), RGB(0, 0, 0)) << "transparent column";
    EXPECT_EQ(ClientPixel(window_, 18, 10), RGB(0, 0, 0));

    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row 10, column 20 lies under the cursor, where the window showed green. The mask drops the
    // top byte, which holds no colour.
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[10 * locked.Pitch / 4 + 20] & 0xFFFFFF, 0u)
        << "back buffer untouched";
    back->UnlockRect();
    back->Release();

    // Nothing is redrawn before the second Present, so the cursor's disappearance shows that it is
    // blended at each Present.
    device_->ShowCursor(FALSE);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ClientPixel(window_, 20, 10), RGB(0, 0, 0));
}

}  // namespace

namespace {

using d3d9test::DeviceTest;

TEST_F(DeviceTest, ASixteenBitFullscreenPictureIsConvertedForTheWindow) {
    D3DPRESENT_PARAMETERS p = Windowed(640, 480);
    p.Windowed = FALSE;
    p.BackBufferFormat = D3DFMT_R5G6B5;
    p.Flags = 0;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
              D3D_OK);
    D3DDISPLAYMODE mode{};
    device_->GetDisplayMode(0, &mode);
    // In fullscreen the display mode takes the back buffer's format and size.
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(mode.Width, 640u);
    // Full red and blue with no green survive the trip through 5-6-5 exactly (255 becomes 31 and
    // then 255 again), so the comparison needs no tolerance.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const RECT client = ClientRect(window_);
    EXPECT_EQ(ClientPixel(window_, client.right / 2, client.bottom / 2), RGB(255, 0, 255));
}

// An additional swap chain draws into a second window: a zero size takes that
// window's client size, it is not one of the device's implicit chains, and
// it holds Reset off while it lives, like any default-pool object.
TEST_F(DeviceTest, AnAdditionalSwapChainPresentsIntoItsOwnWindow) {
    CreateDefault();
    HWND second = umbra_test::CreateTestWindow(
        {.className = "D3D9Second", .style = WS_OVERLAPPEDWINDOW, .width = 120, .height = 90});
    ASSERT_NE(second, nullptr);
    // GetPixel can read the picture only from a visible window.
    ShowWindow(second, SW_SHOW);
    const RECT client = ClientRect(second);
    // The zeros are part of the request: size and format are left open, and
    // CreateAdditionalSwapChain writes its choices back into p.
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = second;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device_->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    EXPECT_EQ(LONG(p.BackBufferWidth), client.right);
    EXPECT_EQ(LONG(p.BackBufferHeight), client.bottom);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's format";
    EXPECT_EQ(device_->GetNumberOfSwapChains(), 1u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    IDirect3DSurface9* own = nullptr;
    device_->GetRenderTarget(0, &own);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0), D3D_OK);
    // The device's own target goes back before the chain's buffer is released, because the device
    // holds a reference to whatever target is bound.
    device_->SetRenderTarget(0, own);
    own->Release();
    back->Release();
    ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    EXPECT_EQ(ClientPixel(second, client.right / 2, client.bottom / 2), RGB(0, 255, 0));

    D3DPRESENT_PARAMETERS again = Windowed();
    EXPECT_EQ(device_->Reset(&again), D3DERR_INVALIDCALL) << "the chain holds Reset off";
    // The same parameters that Reset refused are accepted after this release, so the chain alone
    // was in the way.
    EXPECT_EQ(chain->Release(), 0u);
    EXPECT_EQ(device_->Reset(&again), D3D_OK);
    DestroyWindow(second);
}

}  // namespace
