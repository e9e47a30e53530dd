// IDirect3DTexture9 (see texture.h).
#include "texture.h"

#include "device.h"
#include "format.h"

#include <algorithm>
#include <new>

namespace umbra::d3d9 {

namespace {

constexpr UINT kMaxTextureSize = 4096;

UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

}  // namespace

HRESULT Direct3DTexture9::Create(Direct3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, Direct3DTexture9** texture) {
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP;
    if (usage & ~known) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (!IsColorFormat(format)) return D3DERR_INVALIDCALL;
    UINT chain = FullChainLength(width, height);
    if (levels == 0 || levels > chain) levels = levels == 0 ? chain : 0;
    if (levels == 0) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;

    auto* created = new (std::nothrow) Direct3DTexture9(device, pool, usage);
    if (!created) return E_OUTOFMEMORY;
    created->storage_ = std::make_shared<TextureStorage>();
    created->storage_->format = format;
    // Texture levels are always lockable, except render targets in the default
    // pool and static default-pool textures, which Direct3D 9 does not let an
    // application lock either.
    Direct3DSurface9::Kind kind{DWORD(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)), pool,
                                pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC)};
    auto storages = MakeMipChainStorage(format, width, height, levels);
    if (storages.empty()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    for (auto& storage : storages) {
        auto* surface = new (std::nothrow) Direct3DSurface9(device, created, true, storage, kind);
        if (!surface) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        created->storage_->levels.push_back(std::move(storage));
        created->levels_.push_back(surface);
    }
    *texture = created;
    return D3D_OK;
}

Direct3DTexture9::Direct3DTexture9(Direct3DDevice9* device, D3DPOOL pool, DWORD usage)
    : Resource(device, nullptr, false, pool), usage_(usage) {}

Direct3DTexture9::~Direct3DTexture9() {
    for (Direct3DSurface9* level : levels_) delete level;
}

// IDirect3DBaseTexture9

DWORD Direct3DTexture9::SetLOD(DWORD LODNew) {
    if (Pool() != D3DPOOL_MANAGED) return 0;
    DWORD old = lod_;
    lod_ = std::min<DWORD>(LODNew, DWORD(levels_.size()) - 1);
    return old;
}

DWORD Direct3DTexture9::GetLOD() { return Pool() == D3DPOOL_MANAGED ? lod_ : 0; }

DWORD Direct3DTexture9::GetLevelCount() { return DWORD(levels_.size()); }

HRESULT Direct3DTexture9::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) {
    return (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? D3D_OK : D3DERR_INVALIDCALL;
}

D3DTEXTUREFILTERTYPE Direct3DTexture9::GetAutoGenFilterType() { return D3DTEXF_LINEAR; }

void Direct3DTexture9::GenerateMipSubLevels() {}

// IDirect3DTexture9

HRESULT Direct3DTexture9::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DTexture9::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    Direct3DSurface9* surface = this->Level(Level);
    if (!surface) return D3DERR_INVALIDCALL;
    surface->AddRef();
    *ppSurfaceLevel = surface;
    return D3D_OK;
}

HRESULT Direct3DTexture9::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Direct3DTexture9::UnlockRect(UINT Level) {
    Direct3DSurface9* surface = this->Level(Level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

HRESULT Direct3DTexture9::AddDirtyRect(const RECT*) { return D3D_OK; }

// Internal methods

bool Direct3DTexture9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DTexture9) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
           IsEqualGUID(riid, IID_IDirect3DResource9);
}

}  // namespace umbra::d3d9
