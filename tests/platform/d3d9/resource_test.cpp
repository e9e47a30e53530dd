// What resources share and how their memory is laid out: private data (bytes,
// or an interface held while attached), and the levels of a texture lying one
// after the other in one block, as Direct3D 9 lays out a lockable texture.
#include "device_fixture.h"

#include <cstring>

namespace {

using d3d9test::DeviceTest;

constexpr GUID kTag = {0x5a17e0b1, 0x2c4d, 0x4e6f, {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8}};

ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

TEST_F(DeviceTest, PrivateDataHoldsTheInterfaceItIsGivenUntilFreedOrReplaced) {
    CreateDefault();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* held = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &held, nullptr), D3D_OK);

    // The data pointer is the interface itself, not a pointer to one.
    ASSERT_EQ(texture->SetPrivateData(kTag, held, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
    EXPECT_EQ(References(held), 2u) << "attaching holds a reference";
    EXPECT_EQ(texture->SetPrivateData(kTag, held, 3, D3DSPD_IUNKNOWN), D3DERR_INVALIDCALL) << "not a pointer's size";

    void* out = nullptr;
    DWORD size = sizeof out;
    ASSERT_EQ(texture->GetPrivateData(kTag, &out, &size), D3D_OK);
    EXPECT_EQ(out, static_cast<void*>(held));
    EXPECT_EQ(size, sizeof(IUnknown*));
    EXPECT_EQ(References(held), 3u) << "reading hands out a reference";
    held->Release();
    size = 2;
    EXPECT_EQ(texture->GetPrivateData(kTag, &out, &size), D3DERR_MOREDATA);
    EXPECT_EQ(size, sizeof(IUnknown*));

    // Replacing the data lets the interface go; so does freeing it, and the
    // resource's end.
    const DWORD bytes = 0x01020304;
    ASSERT_EQ(texture->SetPrivateData(kTag, &bytes, sizeof bytes, 0), D3D_OK);
    EXPECT_EQ(References(held), 1u);
    ASSERT_EQ(texture->SetPrivateData(kTag, held, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
    ASSERT_EQ(texture->FreePrivateData(kTag), D3D_OK);
    EXPECT_EQ(References(held), 1u);
    ASSERT_EQ(texture->SetPrivateData(kTag, held, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(References(held), 1u);
    EXPECT_EQ(held->Release(), 0u);
}

// Level offsets from the first level's memory, and pitches, for textures of
// a 4-byte and a 2-byte format (pitches are whole 4-byte words).
TEST_F(DeviceTest, TextureLevelsLieOneAfterTheOtherInOneBlock) {
    CreateDefault();
    struct Case {
        UINT width, height;
        D3DFORMAT format;
        D3DPOOL pool;
        std::vector<long> offsets;
        std::vector<INT> pitches;
    } cases[] = {
        {16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, {0, 1024, 1280, 1344, 1360}, {64, 32, 16, 8, 4}},
        {5, 3, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, {0, 36, 40}, {12, 4, 4}},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(c.width, c.height, 0, 0, c.format, c.pool, &texture, nullptr), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), c.offsets.size());
        D3DLOCKED_RECT first{};
        ASSERT_EQ(texture->LockRect(0, &first, nullptr, 0), D3D_OK);
        texture->UnlockRect(0);
        for (UINT level = 0; level < c.offsets.size(); ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            EXPECT_EQ(static_cast<BYTE*>(locked.pBits) - static_cast<BYTE*>(first.pBits), c.offsets[level])
                << c.width << "x" << c.height << " level " << level;
            EXPECT_EQ(locked.Pitch, c.pitches[level]) << c.width << "x" << c.height << " level " << level;
            texture->UnlockRect(level);
        }

        // Filling every level through the lock of the first reaches them all.
        ASSERT_EQ(texture->LockRect(0, &first, nullptr, 0), D3D_OK);
        const long end = c.offsets.back() + c.pitches.back();
        std::memset(first.pBits, 0x5A, size_t(end));
        texture->UnlockRect(0);
        D3DLOCKED_RECT last{};
        ASSERT_EQ(texture->LockRect(UINT(c.offsets.size() - 1), &last, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<BYTE*>(last.pBits)[0], 0x5A);
        texture->UnlockRect(UINT(c.offsets.size() - 1));
        EXPECT_EQ(texture->Release(), 0u);
    }
}

}  // namespace
