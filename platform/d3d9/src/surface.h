// IDirect3DSurface9: a back buffer, depth/stencil buffer, render target,
// offscreen plain surface or texture level over one SurfaceStorage.
#pragma once

#include "pipeline/pipeline.h"
#include "resource.h"

#include <memory>
#include <vector>

namespace umbra::d3d9 {

class TextureObject;

// Zeroed pixel memory for a surface of `samples` samples a pixel (NONMASKABLE
// ones when not `maskable`); null for a format we cannot store.
std::shared_ptr<SurfaceStorage> MakeSurfaceStorage(D3DFORMAT format, UINT width, UINT height, UINT samples = 1,
                                                   bool maskable = true);

// The levels of `faces` mip chains (six for a cube texture) in one zeroed
// block, each level right after the one before (as Direct3D 9 lays out a
// lockable texture, so that a program that fills every level through the
// lock of the first writes into memory the texture owns); levels of a volume
// texture halve `depth` too. Empty for a format we cannot store.
std::vector<std::shared_ptr<SurfaceStorage>> MakeMipChainStorage(D3DFORMAT format, UINT width, UINT height, UINT levels,
                                                                 UINT depth = 1, UINT faces = 1);

class Direct3DSurface9 final : public Resource<IDirect3DSurface9> {
public:
    struct Kind {
        DWORD usage = 0;  // D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL, D3DUSAGE_DYNAMIC
        D3DPOOL pool = D3DPOOL_DEFAULT;
        bool lockable = true;  // never for a multisampled surface
        D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
        DWORD multisampleQuality = 0;
    };

    // `container` is the texture or swap chain a surface belongs to, which
    // owns it (null for a surface of its own or one of the device's); such
    // surfaces are implicit and their references and bindings hold the container.
    Direct3DSurface9(Direct3DDevice9* device, DeviceObject* container, bool implicit,
                     std::shared_ptr<SurfaceStorage> storage, const Kind& kind);
    ~Direct3DSurface9() override;

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }

    // IDirect3DSurface9
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;

    // Internal methods
    const std::shared_ptr<SurfaceStorage>& Storage() const { return storage_; }
    D3DFORMAT Format() const { return storage_->format; }
    UINT Width() const { return storage_->width; }
    UINT Height() const { return storage_->height; }
    DWORD Usage() const { return kind_.usage; }
    UINT Samples() const { return storage_->samples; }
    // Locked, or drawn into through GDI (GetDC): either way the application
    // owns the pixels until it gives them back.
    bool IsLocked() const { return locked_ || dc_.dc; }
    bool IsRenderTarget() const { return kind_.usage & D3DUSAGE_RENDERTARGET; }
    bool IsDepthStencil() const { return kind_.usage & D3DUSAGE_DEPTHSTENCIL; }
    // The whole surface when `rect` is null; false when it does not lie inside.
    bool ResolveRect(const RECT* rect, RECT* out) const;
    // The texture whose dirty region the locks of this level (face `face`,
    // level `level`) add to.
    void ReportLocksTo(TextureObject* texture, UINT face, UINT level) {
        texture_ = texture;
        face_ = face;
        level_ = level;
    }

private:
    bool Implements(REFIID riid) const override;
    // Copies the pixels into the GDI view (true) or back from it.
    void CopyForGdi(bool toGdi);
    void CloseGdiView();

    // A GDI device context over a 32-bit copy of the pixels, written back at ReleaseDC.
    struct GdiView {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ previous = nullptr;
        uint32_t* bits = nullptr;
    };

    std::shared_ptr<SurfaceStorage> storage_;
    Kind kind_;
    bool locked_ = false;
    GdiView dc_;
    TextureObject* texture_ = nullptr;
    UINT face_ = 0, level_ = 0;
};

}  // namespace umbra::d3d9
