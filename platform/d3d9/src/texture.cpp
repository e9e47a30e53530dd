// The textures (see texture.h).
#include "texture.h"

#include "adapter.h"
#include "device.h"
#include "format.h"

#include <algorithm>
#include <new>

namespace umbra::d3d9 {

namespace {

// Builds 2D, cube and volume textures over one block of pixel memory and tracks which part of each
// face has changed. Each Create checks its arguments, allocates the mip storage, makes the
// texture, wraps every level in a surface or volume that reports its locks back, and ends by
// marking everything dirty. Level locks and the AddDirty calls of the API meet in
// TextureObject::AddDirty, which keeps one box per face in level 0's texels. A texture owns its
// level objects and deletes them in its destructor.
UINT FullChainLength(UINT width, UINT height, UINT depth) {
    UINT levels = 1;
    // Runs until every extent is 1: 16x4 is followed by 8x2, 4x1, 2x1 and 1x1, five levels in all.
    while (width > 1 || height > 1 || depth > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        depth = std::max(1u, depth / 2);
        ++levels;
    }
    return levels;
}

// Texture levels are always lockable, except render targets in the default
// pool and static default-pool textures, which Direct3D 9 does not let an
// application lock either.
Direct3DSurface9::Kind LevelKind(DWORD usage, D3DPOOL pool) {
    // The mask drops D3DUSAGE_AUTOGENMIPMAP, so a level's description does not show it; the
    // multisample fields keep their defaults.
    return {DWORD(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)), pool,
            pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC)};
}

D3DBOX BoxOf(const RECT* rect) {
    // The zeroed box for a null rectangle is only a placeholder: callers test the rectangle again
    // and pass null to AddDirty, which means the whole level.
    return rect ? D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1} : D3DBOX{};
}

}  // namespace

// AddDirty reads the texture's storage, so Create can call this only after that has been set.
void TextureObject::MakeAllDirty(UINT faces) {
    for (UINT face = 0; face < faces; ++face) AddDirty(face, 0, nullptr);
}

void TextureObject::AddDirty(UINT face, UINT level, const D3DBOX* box) {
    // Holding the pointer in a local keeps the storage alive for as long as `top` refers into it.
    const std::shared_ptr<const TextureStorage> storage = Storage();
    const SurfaceStorage& top = *storage->Level(face, 0);
    // A level's box scaled up to level 0, the whole level when none is given.
    D3DBOX b{0, 0, top.width, top.height, 0, top.depth};
    if (box) {
        // Locks take inverted rectangles as Direct3D does; their region is the one they span.
        auto span = [&](UINT a, UINT c, UINT size, UINT& lo, UINT& hi) {
            // Orders the two ends, scales them and cuts them to level 0's size. The cut matters
            // for levels whose extent stopped at 1: level 2 of an 8x2 texture is 2x1, so a bottom
            // of 1 scales to 4 and is cut to 2.
            lo = std::min(std::min(a, c) << level, size);
            hi = std::min(std::max(a, c) << level, size);
        };
        span(box->Left, box->Right, top.width, b.Left, b.Right);
        span(box->Top, box->Bottom, top.height, b.Top, b.Bottom);
        span(box->Front, box->Back, top.depth, b.Front, b.Back);
    }
    Dirty& d = dirty_[face];
    // Without this flag the first region would be merged with whatever the box held before.
    if (!d.any) {
        d = {b, true};
        return;
    }
    // A face keeps one bounding box, so distant changes also cover what lies between them: corners
    // 0,0 to 4,4 and 60,60 to 64,64 of a 64x64 face make all of it dirty.
    d.box = {std::min(d.box.Left, b.Left),     std::min(d.box.Top, b.Top),     std::max(d.box.Right, b.Right),
             std::max(d.box.Bottom, b.Bottom), std::min(d.box.Front, b.Front), std::max(d.box.Back, b.Back)};
}

// `levels` goes in and out: 0 asks for the full chain, and the caller gets back the number of
// levels to create. Flat textures pass a depth of 1. The order of the checks decides which error
// is returned: a depth/stencil usage gives D3DERR_NOTAVAILABLE only when size, pool and usage bits
// have passed.
HRESULT CheckTextureArguments(D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT& levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool) {
    const UINT maxSize = type == D3DRTYPE_VOLUMETEXTURE ? kMaxVolumeExtent : kMaxTextureSize;
    if (width == 0 || height == 0 || depth == 0 || width > maxSize || height > maxSize || depth > maxSize)
        return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP;
    if (usage & ~known) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) &&
        (type == D3DRTYPE_VOLUMETEXTURE || pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    // Direct3D 9 does not allow dynamic textures in the managed pool.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (!IsColorFormat(format) || (type == D3DRTYPE_VOLUMETEXTURE && IsBlockFormat(format))) return D3DERR_INVALIDCALL;
    const UINT chain = FullChainLength(width, height, depth);
    // A 16x16 texture has at most 5 levels. This test precedes the automatic mipmap case, so too
    // large a count is refused there too.
    if (levels > chain) return D3DERR_INVALIDCALL;
    if (levels == 0) levels = chain;
    // With automatic mipmaps the application sees only the top level, so storage and a level
    // object are made for that one alone.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
    return D3D_OK;
}

// IDirect3DTexture9

HRESULT Direct3DTexture9::Create(Direct3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, Direct3DTexture9** texture) {
    *texture = nullptr;
    // The check replaces a `levels` of 0 with the real count, which the allocation and the loop
    // below depend on.
    if (HRESULT hr = CheckTextureArguments(D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool); FAILED(hr))
        return hr;
    auto storages = MakeMipChainStorage(format, width, height, levels);
    // Whatever left the chain empty, the caller sees E_OUTOFMEMORY.
    if (storages.empty()) return E_OUTOFMEMORY;
    auto* created = new (std::nothrow) Direct3DTexture9(device, pool, usage);
    if (!created) return E_OUTOFMEMORY;
    created->storage_ = std::make_shared<TextureStorage>();
    created->storage_->format = format;
    created->storage_->levels = storages;
    created->levelCount_ = levels;
    for (UINT level = 0; level < levels; ++level) {
        auto* surface =
            new (std::nothrow) Direct3DSurface9(device, created, true, storages[level], LevelKind(usage, pool));
        if (!surface) {
            // Gives up the creation reference; the destructor then deletes the surfaces already
            // added to `levels_`.
            created->Release();
            return E_OUTOFMEMORY;
        }
        // A 2D texture has one face, so its locks all count towards face 0.
        surface->ReportLocksTo(created, 0, level);
        created->levels_.push_back(surface);
    }
    created->MakeAllDirty(1);
    *texture = created;
    return D3D_OK;
}

Direct3DTexture9::~Direct3DTexture9() {
    // References to a level hold its texture (see surface.h), so none is left by now and the
    // surfaces can be deleted outright.
    for (Direct3DSurface9* level : levels_) delete level;
}

HRESULT Direct3DTexture9::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DTexture9::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    Direct3DSurface9* surface = this->Level(Level);
    if (!surface) return D3DERR_INVALIDCALL;
    // The caller has to release this reference.
    surface->AddRef();
    *ppSurfaceLevel = surface;
    return D3D_OK;
}

// Goes through the level's surface, so a lock made here and one made on the surface from
// GetSurfaceLevel share the same lock flag and dirty tracking.
HRESULT Direct3DTexture9::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DTexture9::UnlockRect(UINT Level) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

// The rectangle is in level 0's texels. AddDirty cuts it to the texture instead of refusing it, so
// this call always succeeds.
HRESULT Direct3DTexture9::AddDirtyRect(const RECT* pDirtyRect) {
    const D3DBOX box = BoxOf(pDirtyRect);
    AddDirty(0, 0, pDirtyRect ? &box : nullptr);
    return D3D_OK;
}

bool Direct3DTexture9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DTexture9) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
           IsEqualGUID(riid, IID_IDirect3DResource9);
}

// IDirect3DCubeTexture9

HRESULT Direct3DCubeTexture9::Create(Direct3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, Direct3DCubeTexture9** texture) {
    *texture = nullptr;
    if (HRESULT hr = CheckTextureArguments(D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, usage, format, pool);
        FAILED(hr))
        return hr;
    // Six faces of one slice each, in a single block.
    auto storages = MakeMipChainStorage(format, edge, edge, levels, 1, 6);
    if (storages.empty()) return E_OUTOFMEMORY;
    auto* created = new (std::nothrow) Direct3DCubeTexture9(device, pool, usage);
    if (!created) return E_OUTOFMEMORY;
    created->storage_ = std::make_shared<TextureStorage>();
    created->storage_->type = D3DRTYPE_CUBETEXTURE;
    created->storage_->format = format;
    created->storage_->levels = storages;
    created->levelCount_ = levels;
    for (UINT i = 0; i < storages.size(); ++i) {
        auto* surface = new (std::nothrow) Direct3DSurface9(device, created, true, storages[i], LevelKind(usage, pool));
        if (!surface) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        // Undoes the face-by-face order of the storages: with three levels per face, index 7 is
        // face 2, level 1.
        surface->ReportLocksTo(created, i / levels, i % levels);
        created->surfaces_.push_back(surface);
    }
    created->MakeAllDirty(6);
    *texture = created;
    return D3D_OK;
}

Direct3DCubeTexture9::~Direct3DCubeTexture9() {
    for (Direct3DSurface9* surface : surfaces_) delete surface;
}

Direct3DSurface9* Direct3DCubeTexture9::Surface(D3DCUBEMAP_FACES face, UINT level) const {
    // The unsigned cast turns a negative face into a large number, so one comparison covers both
    // ends of the range.
    if (DWORD(face) > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount_) return nullptr;
    // The same order as in Create: face 2 of a three-level cube starts at index 6.
    return surfaces_[size_t(face) * levelCount_ + level];
}

HRESULT Direct3DCubeTexture9::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    // Every face has the same sizes and format, so the first one answers for all six.
    Direct3DSurface9* surface = Surface(D3DCUBEMAP_FACE_POSITIVE_X, Level);
    return surface ? surface->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                                IDirect3DSurface9** ppCubeMapSurface) {
    if (!ppCubeMapSurface) return D3DERR_INVALIDCALL;
    *ppCubeMapSurface = nullptr;
    Direct3DSurface9* surface = Surface(FaceType, Level);
    if (!surface) return D3DERR_INVALIDCALL;
    surface->AddRef();
    *ppCubeMapSurface = surface;
    return D3D_OK;
}

HRESULT Direct3DCubeTexture9::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                                       const RECT* pRect, DWORD Flags) {
    Direct3DSurface9* surface = Surface(FaceType, Level);
    return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) {
    Direct3DSurface9* surface = Surface(FaceType, Level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

HRESULT Direct3DCubeTexture9::AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) {
    // Checked here because AddDirty indexes `dirty_` by face without a check.
    if (DWORD(FaceType) > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    const D3DBOX box = BoxOf(pDirtyRect);
    AddDirty(UINT(FaceType), 0, pDirtyRect ? &box : nullptr);
    return D3D_OK;
}

bool Direct3DCubeTexture9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DCubeTexture9) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
           IsEqualGUID(riid, IID_IDirect3DResource9);
}

// IDirect3DVolumeTexture9

HRESULT Direct3DVolumeTexture9::Create(Direct3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels,
                                       DWORD usage, D3DFORMAT format, D3DPOOL pool, Direct3DVolumeTexture9** texture) {
    *texture = nullptr;
    if (HRESULT hr = CheckTextureArguments(D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, usage, format, pool);
        FAILED(hr))
        return hr;
    // Depth halves along with width and height: 8x8x4 is followed by 4x4x2, 2x2x1 and 1x1x1.
    auto storages = MakeMipChainStorage(format, width, height, levels, depth);
    if (storages.empty()) return E_OUTOFMEMORY;
    auto* created = new (std::nothrow) Direct3DVolumeTexture9(device, pool, usage);
    if (!created) return E_OUTOFMEMORY;
    created->storage_ = std::make_shared<TextureStorage>();
    created->storage_->type = D3DRTYPE_VOLUMETEXTURE;
    created->storage_->format = format;
    created->storage_->levels = storages;
    created->levelCount_ = levels;
    for (UINT level = 0; level < levels; ++level) {
        auto* volume = new (std::nothrow) Direct3DVolume9(device, created, storages[level], pool, usage);
        if (!volume) {
            // As for a 2D texture, the destructor frees the volumes made so far.
            created->Release();
            return E_OUTOFMEMORY;
        }
        // No face is passed, as a volume texture has just one dirty region.
        volume->ReportLocksTo(created, level);
        created->levels_.push_back(volume);
    }
    created->MakeAllDirty(1);
    *texture = created;
    return D3D_OK;
}

Direct3DVolumeTexture9::~Direct3DVolumeTexture9() {
    for (Direct3DVolume9* level : levels_) delete level;
}

HRESULT Direct3DVolumeTexture9::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) {
    Direct3DVolume9* volume = this->Level(Level);
    return volume ? volume->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DVolumeTexture9::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) {
    if (!ppVolumeLevel) return D3DERR_INVALIDCALL;
    *ppVolumeLevel = nullptr;
    Direct3DVolume9* volume = this->Level(Level);
    if (!volume) return D3DERR_INVALIDCALL;
    volume->AddRef();
    *ppVolumeLevel = volume;
    return D3D_OK;
}

// The volume itself checks the box and flags; only a level that does not exist is refused here.
HRESULT Direct3DVolumeTexture9::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) {
    Direct3DVolume9* volume = this->Level(Level);
    return volume ? volume->LockBox(pLockedVolume, pBox, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DVolumeTexture9::UnlockBox(UINT Level) {
    Direct3DVolume9* volume = this->Level(Level);
    return volume ? volume->UnlockBox() : D3DERR_INVALIDCALL;
}

HRESULT Direct3DVolumeTexture9::AddDirtyBox(const D3DBOX* pDirtyBox) {
    // The box is already in the form AddDirty takes, with its own depth range, so it passes
    // straight through, and null again means the whole volume.
    AddDirty(0, 0, pDirtyBox);
    return D3D_OK;
}

bool Direct3DVolumeTexture9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DVolumeTexture9) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
           IsEqualGUID(riid, IID_IDirect3DResource9);
}

}  // namespace umbra::d3d9
