// Cube and volume textures: their levels, faces and volumes with the
// interfaces and containers Direct3D 9 gives them, locks with the pitches of
// rows and slices, binding as any texture, and UpdateTexture copying only
// the dirty region of each kind.
#include "device_fixture.h"

#include <cstring>
#include <vector>

namespace {

using d3d9test::DeviceTest;

// Every texel of a 32-bit level (face) of a lockable texture set to `value`.
void FillLevel(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, UINT level, uint32_t value, DWORD flags = 0) {
    // The flags go straight to the lock. With D3DLOCK_NO_DIRTY_UPDATE the texels change while the
    // dirty region stays as it was, which the UpdateTexture test depends on.
    D3DSURFACE_DESC desc{};
    cube->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(cube->LockRect(face, level, &locked, nullptr, flags), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
    cube->UnlockRect(face, level);
}

// Reads one texel of a 32-bit format; x and y are not checked against the level. A refused lock
// gives 0xDEADBEEF, a value no test here writes, so the caller's comparison fails. The lock is
// read-only and so does not mark the texture dirty.
uint32_t TexelOf(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT locked{};
    uint32_t v = 0;
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xDEADBEEF;
    std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    texture->UnlockRect(level);
    return v;
}

uint32_t TexelOf(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT locked{};
    uint32_t v = 0;
    if (cube->LockRect(face, level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return 0xDEADBEEF;
    std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    cube->UnlockRect(face, level);
    return v;
}

// An edge of 16 gives the levels 16, 8, 4, 2 and 1, so level 2 is 4x4 and level 5 is the first
// that does not exist.
TEST_F(DeviceTest, CubeTexturesHaveSixFacesEachAMipChainOfItsOwn) {
    CreateDefault();
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->GetLevelCount(), 5u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(cube->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(cube->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);

    // All six faces are written before one is read, so faces sharing memory would show a later
    // face's number. Level 1 is 8x8, which makes (7, 7) its last texel.
    for (DWORD f = 0; f < 6; ++f) FillLevel(cube, D3DCUBEMAP_FACES(f), 1, 0xFF000000u | f);
    for (DWORD f = 0; f < 6; ++f) EXPECT_EQ(TexelOf(cube, D3DCUBEMAP_FACES(f), 1, 7, 7), 0xFF000000u | f) << f;
    // Level 0 was not written and still reads as the zero a new texture starts with.
    EXPECT_EQ(TexelOf(cube, D3DCUBEMAP_FACE_POSITIVE_Y, 0, 0, 0), 0u) << "another level of the face";

    IDirect3DSurface9 *face = nullptr, *again = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &face), D3D_OK);
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &again), D3D_OK);
    // Asking twice gives the same surface object, but each call adds a reference, so the second is
    // released separately.
    EXPECT_EQ(face, again);
    again->Release();
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(6), 0, &again), D3DERR_INVALIDCALL);
    // The variable still held the earlier surface's address, so null shows that the refused call
    // cleared it.
    EXPECT_EQ(again, nullptr);
    IDirect3DCubeTexture9* container = nullptr;
    ASSERT_EQ(face->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    container->Release();
    face->Release();

    IDirect3DBaseTexture9* base = nullptr;
    ASSERT_EQ(cube->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base)), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, base), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, base);
    bound->Release();
    base->Release();
    // The count reaches zero while the cube is still bound to stage 0. The pointer is not used
    // again, and the next line removes the binding.
    EXPECT_EQ(cube->Release(), 0u) << "the binding holds it, not an application reference";
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

// The first lock's address serves as the base for measuring where a smaller box begins.
TEST_F(DeviceTest, VolumeTexturesLockBoxesWithRowAndSlicePitches) {
    CreateDefault();
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetType(), D3DRTYPE_VOLUMETEXTURE);
    ASSERT_EQ(texture->GetLevelCount(), 4u) << "8x4x2, 4x2x1, 2x1x1, 1x1x1";
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Depth, 1u);

    D3DLOCKED_BOX whole{};
    ASSERT_EQ(texture->LockBox(0, &whole, nullptr, 0), D3D_OK);
    // A row is 8 texels of 4 bytes, 32 in all, and a slice is 4 such rows, 128 bytes.
    EXPECT_EQ(whole.RowPitch, 32);
    EXPECT_EQ(whole.SlicePitch, 128);
    D3DLOCKED_BOX again{};
    EXPECT_EQ(texture->LockBox(0, &again, nullptr, 0), D3DERR_INVALIDCALL) << "locked already";
    ASSERT_EQ(texture->UnlockBox(0), D3D_OK);
    EXPECT_EQ(texture->UnlockBox(0), D3DERR_INVALIDCALL);

    // D3DBOX lists left, top, right, bottom and then front, back. This box starts at x = 1, y = 1,
    // z = 1, so one slice, one row and one texel in: 128 + 32 + 4 = 164 bytes.
    const D3DBOX inner{1, 1, 3, 3, 1, 2};
    D3DLOCKED_BOX part{};
    ASSERT_EQ(texture->LockBox(0, &part, &inner, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 128 + 32 + 4);
    texture->UnlockBox(0);
    // The first box is too wide and the second too deep. The third has no width, and here, unlike
    // the rectangles of a plain surface, an empty region is refused.
    for (const D3DBOX& outside : {D3DBOX{0, 0, 9, 4, 0, 2}, D3DBOX{0, 0, 8, 4, 0, 3}, D3DBOX{2, 0, 2, 4, 0, 2}})
        EXPECT_EQ(texture->LockBox(0, &part, &outside, 0), D3DERR_INVALIDCALL);

    IDirect3DVolume9* volume = nullptr;
    ASSERT_EQ(texture->GetVolumeLevel(3, &volume), D3D_OK);
    ASSERT_EQ(volume->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width * desc.Height * desc.Depth, 1u);
    IDirect3DVolumeTexture9* container = nullptr;
    ASSERT_EQ(volume->GetContainer(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    container->Release();
    volume->Release();
    EXPECT_EQ(texture->GetVolumeLevel(4, &volume), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

// Dirty regions belong to the source texture and are used up by each UpdateTexture. Every step
// therefore builds on the copy before it, and the steps cannot be reordered.
TEST_F(DeviceTest, UpdateTextureCopiesTheDirtyRegionOnly) {
    CreateDefault();
    IDirect3DTexture9 *system = nullptr, *video = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateTexture(8, 8, 2, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr),
              D3D_OK);
    // Both levels get the same value, 8x8 texels and then 4x4. The flags decide whether the change
    // is marked dirty.
    auto fill = [&](uint32_t value, DWORD flags) {
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(system->LockRect(level, &locked, nullptr, flags), D3D_OK);
            for (UINT y = 0; y < 8u >> level; ++y)
                for (UINT x = 0; x < 8u >> level; ++x)
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &value, 4);
            system->UnlockRect(level);
        }
    };
    fill(1, 0);
    ASSERT_EQ(device_->UpdateTexture(system, video), D3D_OK);
    EXPECT_EQ(TexelOf(video, 0, 7, 7), 1u);
    // Changed without marking, then a corner marked: only the corner goes, in level 1 too.
    fill(2, D3DLOCK_NO_DIRTY_UPDATE);
    ASSERT_EQ(device_->UpdateTexture(system, video), D3D_OK);
    EXPECT_EQ(TexelOf(video, 0, 0, 0), 1u) << "nothing was dirty";
    const RECT corner{0, 0, 4, 4};
    // The rectangle is in texels of level 0 and is halved for level 1, where it covers 0 to 1.
    // Texel (1, 1) is therefore copied there and (2, 2) is not.
    ASSERT_EQ(system->AddDirtyRect(&corner), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(system, video), D3D_OK);
    EXPECT_EQ(TexelOf(video, 0, 3, 3), 2u);
    EXPECT_EQ(TexelOf(video, 0, 4, 4), 1u);
    EXPECT_EQ(TexelOf(video, 1, 1, 1), 2u);
    EXPECT_EQ(TexelOf(video, 1, 2, 2), 1u);
    // A lock that can write marks what it locked.
    fill(3, D3DLOCK_NO_DIRTY_UPDATE);
    D3DLOCKED_RECT locked{};
    const RECT lower{4, 4, 8, 8};
    // Nothing is written under this lock; taking it without the read-only flag is enough to mark
    // the rectangle. The source holds 3 everywhere, but only the lower right quarter arrives, and
    // (3, 3) keeps the 2 from the previous copy.
    ASSERT_EQ(system->LockRect(0, &locked, &lower, 0), D3D_OK);
    system->UnlockRect(0);
    ASSERT_EQ(device_->UpdateTexture(system, video), D3D_OK);
    EXPECT_EQ(TexelOf(video, 0, 4, 4), 3u);
    EXPECT_EQ(TexelOf(video, 0, 3, 3), 2u);
    EXPECT_EQ(device_->UpdateTexture(video, system), D3DERR_INVALIDCALL) << "from the default pool";
    // The video texture is kept for the check below that a cube cannot be copied into it.
    system->Release();

    // Cube faces keep their own regions.
    IDirect3DCubeTexture9 *cubeSystem = nullptr, *cubeVideo = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &cubeSystem, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateCubeTexture(4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cubeVideo, nullptr),
              D3D_OK);
    for (DWORD f = 0; f < 6; ++f) FillLevel(cubeSystem, D3DCUBEMAP_FACES(f), 0, 10 + f);
    ASSERT_EQ(device_->UpdateTexture(cubeSystem, cubeVideo), D3D_OK);
    // The faces now differ from the copy by 10 each, with nothing marked.
    for (DWORD f = 0; f < 6; ++f) FillLevel(cubeSystem, D3DCUBEMAP_FACES(f), 0, 20 + f, D3DLOCK_NO_DIRTY_UPDATE);
    // A null rectangle marks the whole face. NEGATIVE_Y is face 3, so it alone changes to 20 + 3 =
    // 23 and the others stay at 10 + f.
    ASSERT_EQ(cubeSystem->AddDirtyRect(D3DCUBEMAP_FACE_NEGATIVE_Y, nullptr), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(cubeSystem, cubeVideo), D3D_OK);
    for (DWORD f = 0; f < 6; ++f)
        EXPECT_EQ(TexelOf(cubeVideo, D3DCUBEMAP_FACES(f), 0, 1, 1), f == D3DCUBEMAP_FACE_NEGATIVE_Y ? 23u : 10 + f)
            << f;
    EXPECT_EQ(device_->UpdateTexture(cubeSystem, video), D3DERR_INVALIDCALL) << "a cube into a 2D texture";
    video->Release();
    cubeSystem->Release();
    cubeVideo->Release();

    // Volumes: the dirty box's slices.
    IDirect3DVolumeTexture9 *volumeSystem = nullptr, *volumeVideo = nullptr;
    ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &volumeSystem, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volumeVideo,
                                           nullptr),
              D3D_OK);
    // A new texture counts as wholly dirty. This copy uses that up while the texels are still
    // zero; without it, the next one would carry all four slices.
    ASSERT_EQ(device_->UpdateTexture(volumeSystem, volumeVideo), D3D_OK);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volumeSystem->LockBox(0, &box, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    // Only the first byte of each slice is set, to 1 through 4, under a lock that leaves the dirty
    // region empty.
    for (UINT z = 0; z < 4; ++z) static_cast<uint8_t*>(box.pBits)[z * box.SlicePitch] = uint8_t(z + 1);
    volumeSystem->UnlockBox(0);
    // Front 2 and back 4 cover slices 2 and 3, as the back is exclusive. Those arrive as 3 and 4,
    // while slices 0 and 1 keep the zeros of the first copy.
    const D3DBOX slices{0, 0, 2, 2, 2, 4};
    ASSERT_EQ(volumeSystem->AddDirtyBox(&slices), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(volumeSystem, volumeVideo), D3D_OK);
    ASSERT_EQ(volumeVideo->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT z = 0; z < 4; ++z)
        EXPECT_EQ(static_cast<uint8_t*>(box.pBits)[z * box.SlicePitch], z >= 2 ? z + 1 : 0u) << "slice " << z;
    volumeVideo->UnlockBox(0);
    volumeSystem->Release();
    volumeVideo->Release();
}

}  // namespace
