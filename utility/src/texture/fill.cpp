// D3DXFillTexture: every texel of every level from a function of its centre.
#include "texture/requirements.h"

#include "umbra/pixel_format.h"

#include <algorithm>

namespace {

// A channel of 0..1 as 0..255, rounded; outside the range clamped.
uint32_t Channel(FLOAT value) { return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData) {
    if (!pTexture || !pFunction) return D3DERR_INVALIDCALL;
    for (DWORD level = 0; level < pTexture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (HRESULT hr = pTexture->GetLevelDesc(level, &desc); FAILED(hr)) return hr;
        // The format is checked before the level is locked, so a refusal here has no lock to undo.
        if (!umbra::d3dx::IsWritableFormat(desc.Format)) return D3DERR_INVALIDCALL;
        D3DLOCKED_RECT locked;
        if (HRESULT hr = pTexture->LockRect(level, &locked, nullptr, 0); FAILED(hr)) return hr;
        const UINT bytes = umbra::BytesPerPixel(desc.Format);
        // The size of one texel in texture coordinates. A level 4 texels wide has size.x 0.25 and
        // centres at 0.125, 0.375, 0.625 and 0.875.
        const D3DXVECTOR2 size(1.0f / desc.Width, 1.0f / desc.Height);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are found through Pitch, since the driver may pad them beyond width times
            // bytes.
            auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x) {
                const D3DXVECTOR2 centre((x + 0.5f) * size.x, (y + 0.5f) * size.y);
                // Components the callback leaves unwritten stay 0.
                D3DXVECTOR4 colour(0, 0, 0, 0);
                pFunction(&colour, &centre, &size, pData);
                // x is red, y green, z blue and w alpha: (1, 0.5, 0, 1) packs to 0xFFFF8000.
                const D3DCOLOR argb =
                    Channel(colour.w) << 24 | Channel(colour.x) << 16 | Channel(colour.y) << 8 | Channel(colour.z);
                umbra::WriteColor(desc.Format, row + x * bytes, argb);
            }
        }
        if (HRESULT hr = pTexture->UnlockRect(level); FAILED(hr)) return hr;
    }
    return S_OK;
}
