// The textures: IDirect3DTexture9 (a 2D mip chain), IDirect3DCubeTexture9
// (six faces, each a mip chain) and IDirect3DVolumeTexture9 (a mip chain of
// volumes). Each level is a surface or volume whose storage the samplers
// read. What they share: the base texture methods, the checks of Create, and
// the dirty region that UpdateTexture copies.
#pragma once

#include "resource.h"
#include "surface.h"
#include "volume.h"

#include <memory>
#include <vector>

namespace umbra::d3d9 {

// What the device keeps of a texture it may sample, whatever its kind.
class TextureObject {
public:
    virtual std::shared_ptr<const TextureStorage> Storage() const = 0;
    virtual IDirect3DBaseTexture9* BaseInterface() = 0;
    virtual DeviceObject& Object() = 0;
    virtual D3DPOOL TexturePool() const = 0;

    // The region that changed since UpdateTexture last copied this texture
    // (per face), in level 0's texels: the bounding box of the locks that
    // could write and of AddDirtyRect/AddDirtyBox. All of it at first.
    struct Dirty {
        D3DBOX box{};
        bool any = false;
    };
    const Dirty& DirtyRegion(UINT face) const { return dirty_[face]; }
    void Clean() {
        for (Dirty& d : dirty_) d = {};
    }
    // Adds `box` of level `level` (null: the whole level) to the region.
    void AddDirty(UINT face, UINT level, const D3DBOX* box);

protected:
    ~TextureObject() = default;
    void MakeAllDirty(UINT faces);

private:
    Dirty dirty_[6];
};

template <class I>
class BaseTexture : public Resource<I>, public TextureObject {
public:
    // IDirect3DBaseTexture9
    DWORD SetLOD(DWORD LODNew) override {
        if (this->Pool() != D3DPOOL_MANAGED) return 0;
        DWORD old = lod_;
        lod_ = std::min<DWORD>(LODNew, DWORD(levelCount_) - 1);
        return old;
    }
    DWORD GetLOD() override { return this->Pool() == D3DPOOL_MANAGED ? lod_ : 0; }
    DWORD GetLevelCount() override { return DWORD(levelCount_); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override {
        return (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    void GenerateMipSubLevels() override {}

    // TextureObject
    std::shared_ptr<const TextureStorage> Storage() const override { return storage_; }
    IDirect3DBaseTexture9* BaseInterface() override { return this; }
    DeviceObject& Object() override { return *this; }
    D3DPOOL TexturePool() const override { return this->Pool(); }

    // Internal methods
    D3DFORMAT Format() const { return storage_->format; }

protected:
    BaseTexture(Direct3DDevice9* device, D3DPOOL pool, DWORD usage)
        : Resource<I>(device, nullptr, false, pool), usage_(usage) {}

    DWORD usage_;
    DWORD lod_ = 0;
    UINT levelCount_ = 0;
    std::shared_ptr<TextureStorage> storage_;
};

// Checks what CreateTexture, CreateCubeTexture and CreateVolumeTexture share
// and settles the level count (0: the whole chain down to 1 x 1).
HRESULT CheckTextureArguments(D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT& levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool);

class Direct3DTexture9 final : public BaseTexture<IDirect3DTexture9> {
public:
    // Validates the arguments as CreateTexture does.
    static HRESULT Create(Direct3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Direct3DTexture9** texture);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }

    // IDirect3DTexture9
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

    // Internal methods
    Direct3DSurface9* Level(UINT level) const { return level < levels_.size() ? levels_[level] : nullptr; }

private:
    using BaseTexture::BaseTexture;
    ~Direct3DTexture9() override;
    bool Implements(REFIID riid) const override;

    std::vector<Direct3DSurface9*> levels_;  // owned; they hold no reference while the texture dies
};

class Direct3DCubeTexture9 final : public BaseTexture<IDirect3DCubeTexture9> {
public:
    static HRESULT Create(Direct3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Direct3DCubeTexture9** texture);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }

    // IDirect3DCubeTexture9
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) override;

    // Internal methods
    Direct3DSurface9* Surface(D3DCUBEMAP_FACES face, UINT level) const;

private:
    using BaseTexture::BaseTexture;
    ~Direct3DCubeTexture9() override;
    bool Implements(REFIID riid) const override;

    std::vector<Direct3DSurface9*> surfaces_;  // face-major, as the storage; owned
};

class Direct3DVolumeTexture9 final : public BaseTexture<IDirect3DVolumeTexture9> {
public:
    static HRESULT Create(Direct3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, Direct3DVolumeTexture9** texture);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }

    // IDirect3DVolumeTexture9
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox(UINT Level) override;
    HRESULT AddDirtyBox(const D3DBOX* pDirtyBox) override;

    // Internal methods
    Direct3DVolume9* Level(UINT level) const { return level < levels_.size() ? levels_[level] : nullptr; }

private:
    using BaseTexture::BaseTexture;
    ~Direct3DVolumeTexture9() override;
    bool Implements(REFIID riid) const override;

    std::vector<Direct3DVolume9*> levels_;  // owned
};

}  // namespace umbra::d3d9
