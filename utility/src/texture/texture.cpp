// D3DXCreateTextureFromFile*, D3DXCreateCubeTextureFromFile* and
// D3DXGetImageInfoFromFile*: a decoded image (each face of a DDS cube map)
// written into every level of a new texture in the format chosen for it,
// each level the box-filtered half of the one above. A DDS file's own levels
// go in as stored when the texture keeps the file's format and size.
#include "common/file.h"
#include "texture/block_encode.h"
#include "texture/image.h"
#include "texture/requirements.h"

#include "umbra/block_format.h"
#include "umbra/pixel_format.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

using namespace umbra::d3dx;

namespace {

// Zero and both D3DX defaults count as no size given, so the caller takes that dimension from the
// image. Width and height are tested separately, so one may be fixed while the other follows the
// file.
bool TakesImageSize(UINT size) { return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2; }

// Nearest-texel scaling: a target texel reads the source texel at floor(x * source width / w), and
// likewise for rows. Going from 4 to 8 texels wide, x = 5 reads source column 5 * 4 / 8 = 2. The
// result stays inside the source because x is below w. Products are taken in 64 bits before the
// division so that large sides cannot wrap.
Image Resample(const Image& image, UINT w, UINT h) {
    // Copying the whole image first carries over the alpha flag and the source description; the
    // texels are then overwritten from the untouched original.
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

// The source's description: of the DDS file when the data is one, else of the image.
void FillInfo(const Image& image, const DdsSurfaces* dds, D3DXIMAGE_INFO* info) {
    // Callers may pass no info structure, which makes this a no-op.
    if (!info) return;
    *info = {image.width, image.height, 1, image.sourceLevels, image.sourceFormat, D3DRTYPE_TEXTURE, image.fileFormat};
    // The image alone is described as a 2D texture; only the DDS description can turn that into a
    // cube map.
    if (dds) info->ResourceType = dds->type;
}

// Writes the image into a locked level: texel by texel, or block by block.
void WriteTexels(const D3DLOCKED_RECT& rect, const Image& image, D3DFORMAT format) {
    // This mask is OR-ed into the texels. For a format without alpha it forces alpha to 255, so
    // 0x00123456 is written as 0xFF123456; otherwise it is 0 and changes nothing.
    const uint32_t opaque = HasAlpha(format) ? 0 : 0xFF000000u;
    // A nonzero block size marks a block-compressed format. Its locked rows are rows of 4x4
    // blocks, so Pitch advances four texel rows at a time, and partial blocks are rounded up: a
    // width of 6 gives (6 + 3) / 4 = 2 blocks.
    if (const UINT blockBytes = umbra::BlockBytes(format)) {
        for (UINT by = 0; by < (image.height + 3) / 4; ++by) {
            auto* row = static_cast<uint8_t*>(rect.pBits) + size_t(by) * rect.Pitch;
            for (UINT bx = 0; bx < (image.width + 3) / 4; ++bx) {
                // A level smaller than a block repeats its edge texels.
                uint32_t texels[16];
                // Index i walks the block row by row: i % 4 is the column and i / 4 the row. In a
                // 2x2 level, i = 15 asks for (3, 3) and is clamped to (1, 1), which keeps the read
                // inside the image.
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = std::min(bx * 4 + i % 4, image.width - 1),
                               y = std::min(by * 4 + i / 4, image.height - 1);
                    texels[i] = image.argb[size_t(y) * image.width + x] | opaque;
                }
                EncodeBlock(format, texels, row + size_t(bx) * blockBytes);
            }
        }
        return;
    }
    // Uncompressed formats are written one texel at a time. Rows start at multiples of Pitch,
    // which the device chooses and which can be larger than width * bytes.
    const UINT bytes = umbra::BytesPerPixel(format);
    for (UINT y = 0; y < image.height; ++y) {
        auto* row = static_cast<uint8_t*>(rect.pBits) + size_t(y) * rect.Pitch;
        const uint32_t* src = &image.argb[size_t(y) * image.width];
        for (UINT x = 0; x < image.width; ++x) umbra::WriteColor(format, row + x * bytes, src[x] | opaque);
    }
}

// Copies a surface stored in the level's own format, row by row (of blocks).
void CopyStored(const D3DLOCKED_RECT& rect, std::span<const std::byte> bytes, UINT height, D3DFORMAT format) {
    // The file's rows are packed without padding, so their length is the surface size divided by
    // the row count. An 8x8 DXT1 surface of 32 bytes has 2 block rows of 16 bytes. Source and
    // target advance separately because the locked Pitch may be wider than that.
    const size_t rows = umbra::RowCount(format, height);
    const size_t rowBytes = bytes.size() / rows;
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch, bytes.data() + y * rowBytes, rowBytes);
}

// A face's levels through `lock` and `unlock` (of a 2D texture or a cube
// face), from the image or, where the file holds the level in the texture's
// format and size, from the file.
using LockLevel = std::function<HRESULT(UINT level, D3DLOCKED_RECT* rect)>;
using UnlockLevel = std::function<HRESULT(UINT level)>;

// Fills one face from the largest level down, locking and unlocking a level before going on to the
// next. The image is taken by value because it is replaced by its own half on the way. It must
// already have the size of level 0, and a non-null `stored` must match the texture's format and
// size, which StoredFor checks. The first failure ends the work; the caller releases the texture.
HRESULT FillLevels(const LockLevel& lock, const UnlockLevel& unlock, Image image, UINT levels, D3DFORMAT format,
                   const DdsSurfaces* stored, UINT face) {
    for (UINT level = 0; level < levels; ++level) {
        // Halving also happens for levels copied from the file, because CopyStored needs the
        // height of the current level.
        if (level) image = Halve(image);
        D3DLOCKED_RECT rect;
        if (HRESULT hr = lock(level, &rect); FAILED(hr)) return hr;
        // The texture may have more levels than the file. With 3 stored levels and 5 wanted,
        // levels 0 to 2 are copied and levels 3 and 4 are filtered.
        const bool fromFile = stored && level < stored->levels;
        if (fromFile)
            CopyStored(rect, stored->Surface(face, level), image.height, format);
        else
            WriteTexels(rect, image, format);
        // Unlocking comes before the decode below, so a decoding failure does not leave the level
        // locked.
        if (HRESULT hr = unlock(level); FAILED(hr)) return hr;
        // The first level the file lacks is filtered from the last it has.
        if (fromFile && level + 1 == stored->levels && level + 1 < levels)
            if (HRESULT hr = DecodeDdsSurface(*stored, face, level, image); FAILED(hr)) return hr;
    }
    return S_OK;
}

// What a loader asks of its source and its texture.
struct Wishes {
    // A size may be one of the values TakesImageSize accepts, mipLevels may be D3DX_FROM_FILE,
    // format may be D3DFMT_UNKNOWN, and a colorKey of 0 turns keying off.
    UINT width, height, mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    D3DCOLOR colorKey;
};

// Texels equal to the key in all 32 bits, alpha included, become transparent black. A key of
// 0xFF000000 clears opaque black but leaves 0x80000000 alone. The alpha flag is set even when no
// texel matched, so FormatFor falls back to A8R8G8B8 and not to X8R8G8B8.
void ApplyColorKey(Image& image, D3DCOLOR key) {
    if (!key) return;
    for (uint32_t& t : image.argb)
        if (t == key) t = 0;
    image.alpha = true;
}

// The format a texture of the image gets before the device is asked: the
// one wished for when it can be written, else the file's own (a DDS file's
// stored format), else A8R8G8B8 or X8R8G8B8 by the image's alpha.
D3DFORMAT FormatFor(const Image& image, const DdsSurfaces* dds, D3DFORMAT wished) {
    // A wished format that cannot be written skips the file's own format as well and ends at the
    // 32-bit choice below. The stored format is considered only when no format was wished for.
    if (wished != D3DFMT_UNKNOWN && IsWritableFormat(wished)) return wished;
    if (wished == D3DFMT_UNKNOWN && dds && dds->format != D3DFMT_UNKNOWN) return dds->format;
    return image.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Whether the file's surfaces go in as they are: the texture keeps their
// format and size, and no colour key changes them.
const DdsSurfaces* StoredFor(const DdsSurfaces* dds, D3DFORMAT format, UINT w, UINT h, D3DCOLOR key) {
    // The number of levels is not compared, since FillLevels makes up the missing ones. The result
    // points at the caller's DdsSurfaces, which has to outlive the filling.
    return dds && dds->format == format && dds->width == w && dds->height == h && !key ? dds : nullptr;
}

// Decodes the file, settles size, format and level count with the device, then creates and fills
// the texture. The order matters: the source is described before keying or scaling alters the
// image, and the choice between stored and encoded levels waits for the final values. `*out` stays
// null unless everything succeeded.
HRESULT CreateFromMemory(IDirect3DDevice9* device, std::span<const std::byte> file, const Wishes& wish,
                         D3DXIMAGE_INFO* info, IDirect3DTexture9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    try {
        Image image;
        if (HRESULT hr = DecodeImage(file, image); FAILED(hr)) return hr;
        DdsSurfaces dds;
        // The DDS surfaces are read in addition to the decoded image, because the image holds only
        // converted texels. If that read fails, the file is handled like any other image.
        const bool isDds = image.fileFormat == D3DXIFF_DDS && SUCCEEDED(ReadDds(file, dds));
        FillInfo(image, isDds ? &dds : nullptr, info);
        UINT w = TakesImageSize(wish.width) ? image.width : wish.width;
        UINT h = TakesImageSize(wish.height) ? image.height : wish.height;
        // Checked here because a size from the caller has not passed the decoder's limits, and
        // Resample would allocate w * h texels for it.
        if (w > kMaxImageSide || h > kMaxImageSide) return D3DERR_INVALIDCALL;
        // Keying comes before FormatFor, which reads the alpha flag it sets, and before Resample,
        // so it compares the file's own texels.
        ApplyColorKey(image, wish.colorKey);
        D3DFORMAT format = FormatFor(image, isDds ? &dds : nullptr, wish.format);
        UINT levels = wish.mipLevels == D3DX_FROM_FILE ? image.sourceLevels : wish.mipLevels;
        // The check gets pointers to size, levels and format and may adjust them to what the
        // device supports. Code after it must use these variables, not the values in `wish`.
        if (HRESULT hr = D3DXCheckTextureRequirements(device, &w, &h, &levels, wish.usage, &format, wish.pool);
            FAILED(hr))
            return hr;
        const DdsSurfaces* stored = StoredFor(isDds ? &dds : nullptr, format, w, h, wish.colorKey);
        // FillLevels takes its level sizes from the image, so the image has to match the size the
        // texture is created with.
        if (w != image.width || h != image.height) image = Resample(image, w, h);

        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = device->CreateTexture(w, h, levels, wish.usage, format, wish.pool, &texture, nullptr);
        if (FAILED(hr)) return hr;
        hr = FillLevels([&](UINT level, D3DLOCKED_RECT* rect) { return texture->LockRect(level, rect, nullptr, 0); },
                        [&](UINT level) { return texture->UnlockRect(level); }, std::move(image), levels, format,
                        stored, 0);
        // The texture is not yet visible to the caller, so its only reference is dropped here.
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
        *out = texture;
        return S_OK;
    } catch (const std::bad_alloc&) {
        // Allocation failures become a result code, so that this exception does not leave through
        // the exported functions.
        return E_OUTOFMEMORY;
    }
}

// A cube texture from a DDS cube map: each face as the 2D loader writes a texture.
HRESULT CreateCubeFromMemory(IDirect3DDevice9* device, std::span<const std::byte> file, const Wishes& wish,
                             D3DXIMAGE_INFO* info, IDirect3DCubeTexture9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    try {
        DdsSurfaces dds;
        // Only DDS data is accepted. A DDS file that holds no cube map is refused on the next
        // line.
        if (HRESULT hr = ReadDds(file, dds); FAILED(hr)) return hr;
        if (dds.type != D3DRTYPE_CUBETEXTURE) return D3DXERR_INVALIDDATA;
        Image faces[6];
        // The top level of all six faces is decoded before anything is created, because the format
        // choice below depends on the alpha of the whole set.
        for (UINT f = 0; f < 6; ++f) {
            if (HRESULT hr = DecodeDdsSurface(dds, f, 0, faces[f]); FAILED(hr)) return hr;
            ApplyColorKey(faces[f], wish.colorKey);
        }
        FillInfo(faces[0], &dds, info);
        // Cube faces are square, so only the wished width is read; the exported functions pass the
        // same Size for both sides.
        UINT size = TakesImageSize(wish.width) ? dds.width : wish.width;
        if (size > kMaxImageSide) return D3DERR_INVALIDCALL;
        bool alpha = false;
        // One format serves the whole cube. If only face 3 has alpha, the flag is still set on
        // face 0, which FormatFor examines, so that face does not lose its alpha in an X8R8G8B8
        // texture.
        for (const Image& face : faces) alpha |= face.alpha;
        faces[0].alpha = alpha;
        D3DFORMAT format = FormatFor(faces[0], &dds, wish.format);
        UINT levels = wish.mipLevels == D3DX_FROM_FILE ? dds.levels : wish.mipLevels;
        if (HRESULT hr = D3DXCheckCubeTextureRequirements(device, &size, &levels, wish.usage, &format, wish.pool);
            FAILED(hr))
            return hr;
        // As in the 2D loader, this must follow the requirements check, which may have changed
        // size and format.
        const DdsSurfaces* stored = StoredFor(&dds, format, size, size, wish.colorKey);

        IDirect3DCubeTexture9* cube = nullptr;
        HRESULT hr = device->CreateCubeTexture(size, levels, wish.usage, format, wish.pool, &cube, nullptr);
        if (FAILED(hr)) return hr;
        // The loop condition stops at the first face that fails, leaving its result in `hr` for
        // the cleanup below.
        for (UINT f = 0; f < 6 && SUCCEEDED(hr); ++f) {
            const auto face = D3DCUBEMAP_FACES(f);
            // A decoded face is used once, so it is moved when no scaling is needed, which avoids
            // copying its texels.
            Image image = size != dds.width ? Resample(faces[f], size, size) : std::move(faces[f]);
            hr = FillLevels(
                [&](UINT level, D3DLOCKED_RECT* rect) { return cube->LockRect(face, level, rect, nullptr, 0); },
                [&](UINT level) { return cube->UnlockRect(face, level); }, std::move(image), levels, format, stored, f);
        }
        if (FAILED(hr)) {
            cube->Release();
            return hr;
        }
        *out = cube;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Null data gives an empty span whatever size was claimed, so nothing is read through the null
// pointer.
std::span<const std::byte> BytesOf(LPCVOID data, UINT size) {
    return {static_cast<const std::byte*>(data), data ? size : 0};
}

}  // namespace

// Tries the data as DDS first, then as any other image. The top level is decoded in both cases, so
// a header with undecodable texels reports an error, and the info structure is written only on
// success.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pSrcInfo) return D3DERR_INVALIDCALL;
    const std::span<const std::byte> file = BytesOf(pSrcData, SrcDataSize);
    Image image;
    DdsSurfaces dds;
    // A cube map is described by its first face.
    if (SUCCEEDED(ReadDds(file, dds))) {
        if (HRESULT hr = DecodeDdsSurface(dds, 0, 0, image); FAILED(hr)) return hr;
        FillInfo(image, &dds, pSrcInfo);
        return S_OK;
    }
    HRESULT hr = DecodeImage(file, image);
    if (SUCCEEDED(hr)) FillInfo(image, nullptr, pSrcInfo);
    return hr;
}

// The file is read before pSrcInfo is checked, so an unreadable file is reported ahead of a null
// info pointer.
HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    std::vector<std::byte> bytes;
    if (HRESULT hr = ReadWholeFile(pSrcFile, kMaxImageFileBytes, bytes); FAILED(hr)) return hr;
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), pSrcInfo);
}

// The data is used only during the call; BytesOf wraps it without copying.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                   LPDIRECT3DTEXTURE9* ppTexture) {
    return CreateFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize),
                            {Width, Height, MipLevels, Usage, Format, Pool, ColorKey}, pSrcInfo, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    // A failed read returns before CreateFromMemory could clear the output, so it is cleared here
    // first.
    if (ppTexture) *ppTexture = nullptr;
    std::vector<std::byte> bytes;
    if (HRESULT hr = ReadWholeFile(pSrcFile, kMaxImageFileBytes, bytes); FAILED(hr)) return hr;
    return CreateFromMemory(pDevice, bytes, {Width, Height, MipLevels, Usage, Format, Pool, ColorKey}, pSrcInfo,
                            ppTexture);
}

// The defaults take the size from the image, leave the format to FormatFor, use the managed pool
// and apply no colour key.
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture) {
    return CreateFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize),
                            {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0}, nullptr,
                            ppTexture);
}

// Passes the same defaults as the in-memory variant, but through the Ex function, which reads the
// file.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture) {
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

// The one Size is stored as both width and height of the wishes.
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                       D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    return CreateCubeFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize),
                                {Size, Size, MipLevels, Usage, Format, Pool, ColorKey}, pSrcInfo, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    // Cleared before reading for the same reason as in the 2D version: a failed read never reaches
    // CreateCubeFromMemory.
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    std::vector<std::byte> bytes;
    if (HRESULT hr = ReadWholeFile(pSrcFile, kMaxImageFileBytes, bytes); FAILED(hr)) return hr;
    return CreateCubeFromMemory(pDevice, bytes, {Size, Size, MipLevels, Usage, Format, Pool, ColorKey}, pSrcInfo,
                                ppCubeTexture);
}

// A size of D3DX_DEFAULT resolves to the width stored in the DDS file.
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                     LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    return CreateCubeFromMemory(pDevice, BytesOf(pSrcData, SrcDataSize),
                                {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0},
                                nullptr, ppCubeTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    return D3DXCreateCubeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            ppCubeTexture);
}
