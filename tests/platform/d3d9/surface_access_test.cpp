// The application's ways into a surface's pixels: LockRect with the
// rectangles Direct3D 9 takes (it points at the top-left corner without
// checking the rest; here a rectangle reaching outside the surface is
// refused), and GetDC/ReleaseDC for GDI drawing, which excludes a lock.
#include "device_fixture.h"

namespace {

using d3d9test::DeviceTest;

// Offsets are measured by subtracting the address of an earlier lock of the whole surface from the
// one a rectangle's lock returns, so the test needs the surface's memory to stay in place between
// locks.
TEST_F(DeviceTest, LockRectPointsAtTheRectanglesCornerAndRefusesOnesReachingOutside) {
    CreateDefault();
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(128, 128, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
              D3D_OK);
    D3DLOCKED_RECT whole{};
    // This lock ends at once because the surface must be free for the locks in the loop. Its
    // pointer is kept as a base address for the subtraction and is not read through.
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    surface->UnlockRect();
    constexpr long kRefused = -1;
    // A row is 128 pixels of 4 bytes, so 512 bytes, and a corner at (60, 60) lies 60 * 512 + 60 *
    // 4 = 30960 bytes in. Empty and inverted rectangles such as {60, 60, 52, 68} are accepted,
    // since their edges all lie within 0 to 128. One edge beyond that, as the right edge of 129,
    // is enough for a refusal.
    struct Case {
        RECT rect;
        long offset;  // bytes from the surface's first pixel, or kRefused
    } cases[] = {
        {{60, 60, 68, 68}, 60 * 512 + 60 * 4},
        {{60, 60, 60, 68}, 60 * 512 + 60 * 4},
        {{60, 60, 68, 60}, 60 * 512 + 60 * 4},
        {{60, 60, 52, 68}, 60 * 512 + 60 * 4},
        {{68, 60, 60, 68}, 60 * 512 + 68 * 4},
        {{120, 60, 128, 68}, 60 * 512 + 120 * 4},
        {{0, 0, 128, 128}, 0},
        {{-8, 60, 0, 68}, kRefused},
        {{60, -8, 68, 0}, kRefused},
        {{120, 60, 136, 68}, kRefused},
        {{60, 120, 68, 136}, kRefused},
        {{128, 60, 136, 68}, kRefused},
        {{0, 0, 129, 128}, kRefused},
    };
    for (const Case& c : cases) {
        D3DLOCKED_RECT locked{};
        HRESULT hr = surface->LockRect(&locked, &c.rect, 0);
        const RECT& r = c.rect;
        if (c.offset == kRefused) {
            EXPECT_EQ(hr, D3DERR_INVALIDCALL) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            // The struct is zeroed anew for each case, so a null pointer here means the refused
            // call handed out no address.
            EXPECT_EQ(locked.pBits, nullptr);
            continue;
        }
        // A fatal check, because the subtraction below has no meaning without a lock.
        ASSERT_EQ(hr, D3D_OK) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(static_cast<BYTE*>(locked.pBits) - static_cast<BYTE*>(whole.pBits), c.offset)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        surface->UnlockRect();
    }
    EXPECT_EQ(surface->Release(), 0u);
}

// DXT1 is addressed by 4x4 blocks, so pitch, offsets and permitted rectangles are all counted in
// blocks here and not in texels.
TEST_F(DeviceTest, CompressedSurfacesLockWholeBlocksInRowsOfBlocks) {
    CreateDefault();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The chain is 16x8, 8x4, 4x2, 2x1 and 1x1.
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    // The pitch is the bytes of a row of 4x4 blocks, each block of DXT1 eight bytes, every block counted whole.
    const INT pitches[] = {32, 16, 8, 8, 8};
    for (UINT level = 0; level < 5; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // Level 0 is 16 / 4 = 4 blocks wide, hence 32 bytes, and level 1 has 2 blocks. Widths 4, 2
        // and 1 each take one whole block, so the pitch stays at 8.
        EXPECT_EQ(locked.Pitch, pitches[level]) << "level " << level;
        texture->UnlockRect(level);
    }
    D3DLOCKED_RECT whole{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    constexpr long kRefused = -1;
    // Edges have to fall on multiples of four. {4, 4, 8, 8} starts one block row down and one
    // block across, 32 + 8 = 40 bytes in, while a left edge of 1, a top of 2 or a right edge of 6
    // cuts through a block and is refused.
    struct Case {
        RECT rect;
        long offset;
    } cases[] = {
        {{4, 4, 8, 8}, 32 + 8},   {{12, 0, 16, 8}, 3 * 8},  {{0, 4, 16, 8}, 32},
        {{1, 0, 4, 4}, kRefused}, {{0, 2, 4, 4}, kRefused}, {{0, 0, 6, 4}, kRefused},
    };
    for (const Case& c : cases) {
        D3DLOCKED_RECT locked{};
        const HRESULT hr = texture->LockRect(0, &locked, &c.rect, 0);
        const RECT& r = c.rect;
        if (c.offset == kRefused) {
            EXPECT_EQ(hr, D3DERR_INVALIDCALL) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            continue;
        }
        ASSERT_EQ(hr, D3D_OK) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(static_cast<BYTE*>(locked.pBits) - static_cast<BYTE*>(whole.pBits), c.offset);
        texture->UnlockRect(0);
    }
    // A level smaller than a block locks to its own edge.
    const RECT small{0, 0, 2, 1};
    // Level 3 is 2x1, so the rectangle ends where the level ends, and its edges 2 and 1 are
    // accepted although they are no multiples of four.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(3, &locked, &small, 0), D3D_OK);
    texture->UnlockRect(3);
    EXPECT_EQ(texture->Release(), 0u);
    // Blocks are neither filled nor stretched.
    IDirect3DSurface9 *plain = nullptr, *target = nullptr;
    // Both surfaces are in the default pool and of equal size, which leaves the compressed format
    // as the reason for the refusals below.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 8, D3DFMT_DXT5, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    EXPECT_EQ(device_->ColorFill(plain, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->StretchRect(plain, nullptr, target, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    plain->Release();
    target->Release();
}

// Pixels are checked in both directions: one written under a lock is read through GDI, then GDI's
// drawing is read back under a lock.
TEST_F(DeviceTest, GetDcDrawsWithGdiIntoTheSurfaceAndExcludesALock) {
    CreateDefault();
    struct Case {
        D3DFORMAT format;
        bool offered;
    } formats[] = {
        {D3DFMT_A8R8G8B8, true}, {D3DFMT_X8R8G8B8, true},  {D3DFMT_R5G6B5, true}, {D3DFMT_X1R5G5B5, true},
        {D3DFMT_A1R5G5B5, true}, {D3DFMT_A4R4G4B4, false}, {D3DFMT_L8, false},    {D3DFMT_A8L8, false},
    };
    for (const Case& c : formats) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, c.format, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
        HDC dc = nullptr;
        EXPECT_EQ(surface->GetDC(&dc), c.offered ? D3D_OK : D3DERR_INVALIDCALL) << c.format;
        // A DC that was handed out has to go back before the surface is released; a refused format
        // leaves nothing to return.
        if (dc) {
            EXPECT_EQ(surface->ReleaseDC(dc), D3D_OK);
        }
        surface->Release();
    }

    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // This is pixel (1, 0) with red 0x12 in bits 16 to 23. GDI's COLORREF keeps red in the low
    // byte instead, so the check below builds its value with RGB().
    static_cast<DWORD*>(locked.pBits)[1] = 0x00123456;
    HDC dc = reinterpret_cast<HDC>(1);
    EXPECT_EQ(surface->GetDC(&dc), D3DERR_INVALIDCALL) << "while locked";
    surface->UnlockRect();

    ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
    HDC second = nullptr;
    EXPECT_EQ(surface->GetDC(&second), D3DERR_INVALIDCALL) << "one DC at a time";
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "no lock while the DC is out";
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x12, 0x34, 0x56)) << "GDI sees the pixels";
    RECT square{0, 0, 4, 4};
    // FillRect leaves out the right and bottom edges, so columns and rows 0 to 3 turn white.
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(dc, 5, 5, RGB(255, 0, 0));
    // A foreign handle must not end the loan: the real DC is still accepted on the next line.
    EXPECT_EQ(surface->ReleaseDC(reinterpret_cast<HDC>(0x1234)), D3DERR_INVALIDCALL) << "not its DC";
    ASSERT_EQ(surface->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), D3DERR_INVALIDCALL) << "already given back";

    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes and is divided by 4 to step in DWORDs. The mask drops the top byte, which
    // carries no colour in X8R8G8B8.
    auto pixel = [&](int x, int y) { return static_cast<DWORD*>(locked.pBits)[y * locked.Pitch / 4 + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(5, 5), 0xFF0000u);
    // This pixel is in a filled row but right of the square, so it still has the zero the surface
    // started with.
    EXPECT_EQ(pixel(7, 0), 0u);
    surface->UnlockRect();
    EXPECT_EQ(surface->Release(), 0u);

    // A render target that cannot be locked still gives a DC.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(target->GetDC(&dc), D3D_OK);
    EXPECT_EQ(target->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(target->Release(), 0u);
}

}  // namespace
