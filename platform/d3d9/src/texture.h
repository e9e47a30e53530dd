// IDirect3DTexture9: a 2D texture with its mip chain; each level is a
// surface whose storage the samplers read.
#pragma once

#include "resource.h"
#include "surface.h"

#include <memory>
#include <vector>

namespace umbra::d3d9 {

class Direct3DTexture9 final : public Resource<IDirect3DTexture9> {
public:
    // Validates the arguments as CreateTexture does.
    static HRESULT Create(Direct3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Direct3DTexture9** texture);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }

    // IDirect3DBaseTexture9
    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override;
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override;
    void GenerateMipSubLevels() override;

    // IDirect3DTexture9
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

    // Internal methods
    std::shared_ptr<const TextureStorage> Storage() const { return storage_; }
    Direct3DSurface9* Level(UINT level) const { return level < levels_.size() ? levels_[level] : nullptr; }
    D3DFORMAT Format() const { return storage_->format; }

private:
    Direct3DTexture9(Direct3DDevice9* device, D3DPOOL pool, DWORD usage);
    ~Direct3DTexture9() override;
    bool Implements(REFIID riid) const override;

    DWORD usage_;
    DWORD lod_ = 0;
    std::shared_ptr<TextureStorage> storage_;
    std::vector<Direct3DSurface9*> levels_;  // owned; they hold no reference while the texture dies
};

}  // namespace umbra::d3d9
