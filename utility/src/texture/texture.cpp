// D3DXCreateTextureFromFile* and D3DXGetImageInfoFromFile*: a decoded image
// written into every level of a new texture in the format chosen for it,
// each level the box-filtered half of the one above.
#include "common/file.h"
#include "texture/image.h"
#include "texture/requirements.h"

#include "umbra/pixel_format.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace umbra::d3dx;

namespace {

bool TakesImageSize(UINT size) { return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2; }

Image Resample(const Image& image, UINT w, UINT h) {
    Image out = image;
    out.width = w;
    out.height = h;
    out.argb.resize(size_t(w) * h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            out.argb[size_t(y) * w + x] =
                image.argb[size_t(uint64_t(y) * image.height / h) * image.width + uint64_t(x) * image.width / w];
    return out;
}

void FillInfo(const Image& image, D3DXIMAGE_INFO* info) {
    if (!info) return;
    *info = {image.width, image.height, 1, image.sourceLevels, image.sourceFormat, D3DRTYPE_TEXTURE, image.fileFormat};
}

HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const Image& image, D3DFORMAT format) {
    D3DLOCKED_RECT rect;
    HRESULT hr = texture->LockRect(level, &rect, nullptr, 0);
    if (FAILED(hr)) return hr;
    const UINT bytes = umbra::BytesPerPixel(format);
    const uint32_t opaque = HasAlpha(format) ? 0 : 0xFF000000u;
    for (UINT y = 0; y < image.height; ++y) {
        auto* row = static_cast<uint8_t*>(rect.pBits) + size_t(y) * rect.Pitch;
        const uint32_t* src = &image.argb[size_t(y) * image.width];
        for (UINT x = 0; x < image.width; ++x) umbra::WriteColor(format, row + x * bytes, src[x] | opaque);
    }
    return texture->UnlockRect(level);
}

HRESULT CreateFromMemory(IDirect3DDevice9* device, std::span<const std::byte> file, UINT width, UINT height,
                         UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                         D3DXIMAGE_INFO* info, IDirect3DTexture9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    try {
        Image image;
        if (HRESULT hr = DecodeImage(file, image); FAILED(hr)) return hr;
        FillInfo(image, info);
        UINT w = TakesImageSize(width) ? image.width : width;
        UINT h = TakesImageSize(height) ? image.height : height;
        if (w > kMaxImageSide || h > kMaxImageSide) return D3DERR_INVALIDCALL;
        if (colorKey)
            for (uint32_t& t : image.argb)
                if (t == colorKey) t = 0;
        if (colorKey) image.alpha = true;

        // Formats we do not write (the compressed ones) load uncompressed.
        if (format == D3DFMT_UNKNOWN || !IsWritableFormat(format))
            format = image.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        UINT levels = mipLevels == D3DX_FROM_FILE ? image.sourceLevels : mipLevels;
        if (HRESULT hr = D3DXCheckTextureRequirements(device, &w, &h, &levels, usage, &format, pool); FAILED(hr))
            return hr;
        if (w != image.width || h != image.height) image = Resample(image, w, h);

        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = device->CreateTexture(w, h, levels, usage, format, pool, &texture, nullptr);
        if (FAILED(hr)) return hr;
        for (UINT level = 0; level < levels && SUCCEEDED(hr); ++level) {
            if (level) image = Halve(image);
            hr = WriteLevel(texture, level, image, format);
        }
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
        *out = texture;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::span<const std::byte> BytesOf(LPCVOID data, UINT size) {
    return {static_cast<const std::byte*>(data), data ? size : 0};
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pSrcInfo) return D3DERR_INVALIDCALL;
    Image image;
    HRESULT hr = DecodeImage(BytesOf(pSrcData, SrcDataSize), image);
    if (SUCCEEDED(hr)) FillInfo(image, pSrcInfo);
    return hr;
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    std::vector<std::byte> bytes;
    if (HRESULT hr = ReadWholeFile(pSrcFile, kMaxImageFileBytes, bytes); FAILED(hr)) return hr;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), pSrcInfo);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   LPDIRECT3DTEXTURE9* ppTexture) {
    return CreateFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize), Width, Height, MipLevels, Usage, Format, Pool,
                            ColorKey, pSrcInfo, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    std::vector<std::byte> bytes;
    if (HRESULT hr = ReadWholeFile(pSrcFile, kMaxImageFileBytes, bytes); FAILED(hr)) return hr;
    return CreateFromMemory(pDevice, bytes, Width, Height, MipLevels, Usage, Format, Pool, ColorKey, pSrcInfo,
                            ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture) {
    return CreateFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture) {
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}
