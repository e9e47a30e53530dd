// D3DXSaveSurfaceTo* and D3DXSaveTextureTo*: a surface's texels read back
// (through a system-memory copy for a render target) and written as BMP,
// PNG, TGA, JPEG or PPM through stb_image_write, or as DDS in their own format.
#include "common/file.h"
#include "texture/requirements.h"

#include "umbra/block_format.h"
#include "umbra/pixel_format.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace umbra::d3dx;

namespace {

// A surface's texels in its own format, rows (of blocks) packed.
struct Texels {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0, height = 0;
    // RowBytes() * Rows() bytes, with no padding between rows; At, CopyLocked and EncodeDds all
    // rely on that.
    std::vector<uint8_t> bytes;

    // The bytes of one row as stored: a row of texels, or for a compressed format a row of 4x4
    // blocks. An A8R8G8B8 row of 10 texels takes 40.
    UINT RowBytes() const {
        return umbra::IsBlockFormat(format) ? umbra::RowPitch(format, width) : width * umbra::BytesPerPixel(format);
    }
    // Rows of blocks for a compressed format, so this may be less than height. Loops over the
    // stored bytes use Rows(), loops over texels use height.
    UINT Rows() const { return umbra::RowCount(format, height); }
    // One texel as ARGB, with no check of x and y against the size.
    D3DCOLOR At(UINT x, UINT y) const {
        // A block size other than 0 marks a compressed format. Texel (5, 6) lies in block (1, 1),
        // at (1, 2) inside it.
        if (const UINT block = umbra::BlockBytes(format))
            return umbra::DecodeBlockTexel(format, bytes.data() + size_t(y / 4) * RowBytes() + size_t(x / 4) * block,
                                           x % 4, y % 4);
        return umbra::ReadColor(format, bytes.data() + size_t(y) * RowBytes() + x * umbra::BytesPerPixel(format));
    }
};

// Copies a locked area into out. The caller must have set the format and size of out and sized its
// bytes to match, since this only fills them.
HRESULT CopyLocked(IDirect3DSurface9* surface, const RECT& area, Texels& out) {
    D3DLOCKED_RECT locked;
    // Locking just the area makes pBits point at its first texel, so the copy needs no offset.
    HRESULT hr = surface->LockRect(&locked, &area, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    // Row by row, because the surface's Pitch may be wider than the packed rows of out.
    for (UINT y = 0; y < out.Rows(); ++y)
        std::memcpy(out.bytes.data() + size_t(y) * out.RowBytes(),
                    static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, out.RowBytes());
    // A failed unlock counts as a failed copy.
    return surface->UnlockRect();
}

// The texels of `area` (the whole surface when null). A render target that
// cannot be locked is copied into system memory first.
HRESULT ReadTexels(IDirect3DSurface9* surface, const RECT* area, Texels& out) {
    D3DSURFACE_DESC desc;
    if (HRESULT hr = surface->GetDesc(&desc); FAILED(hr)) return hr;
    if (!IsWritableFormat(desc.Format)) return D3DERR_INVALIDCALL;
    // Also the bounds that a caller's rectangle is checked against.
    const RECT whole = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    const RECT r = area ? *area : whole;
    // An empty, reversed or outlying rectangle is refused rather than clipped. After this both
    // differences below are at least 1 and fit UINT.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    out.format = desc.Format;
    out.width = UINT(r.right - r.left);
    out.height = UINT(r.bottom - r.top);
    // RowBytes and Rows read the format and size, so these had to be set first.
    out.bytes.resize(size_t(out.RowBytes()) * out.Rows());
    // The direct lock is tried on every surface. Its error code is not passed on: a failure leads
    // to the copy for a render target and to D3DERR_INVALIDCALL for anything else.
    if (SUCCEEDED(CopyLocked(surface, r, out))) return S_OK;
    if (!(desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr = surface->GetDevice(&device);
    // The copy has the size and format of the whole surface, as GetRenderTargetData requires; the
    // area is applied only when the copy is locked.
    if (SUCCEEDED(hr))
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr);
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy);
    // Runs only if every step before it succeeded; hr carries the first failure down to the
    // return.
    if (SUCCEEDED(hr)) hr = CopyLocked(copy, r, out);
    // Both references are released on success and failure alike, and the null checks cover steps
    // that were never reached.
    if (copy) copy->Release();
    if (device) device->Release();
    return hr;
}

// The write callback of stb_image_write, with the output vector as its context. The library hands
// over a file in pieces, so each call adds to the end.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::byte>*>(context);
    out->insert(out->end(), static_cast<std::byte*>(data), static_cast<std::byte*>(data) + size);
}

// Texels as 8-bit channels for stb_image_write: grey, grey and alpha, RGB or RGBA.
std::vector<uint8_t> Channels(const Texels& t, int channels) {
    std::vector<uint8_t> out;
    out.reserve(size_t(t.width) * t.height * channels);
    for (UINT y = 0; y < t.height; ++y)
        for (UINT x = 0; x < t.width; ++x) {
            const D3DCOLOR c = t.At(x, y);
            // A D3DCOLOR holds alpha in its top byte, while the writers want bytes with red first:
            // 0x80FF4020 becomes FF 40 20 80 with four channels.
            const uint8_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            switch (channels) {
            // Grey is taken from the red channel. Encode asks for one or two channels only for
            // luminance formats.
            case 1: out.push_back(r); break;
            case 2: out.insert(out.end(), {r, a}); break;
            case 3: out.insert(out.end(), {r, g, b}); break;
            default: out.insert(out.end(), {r, g, b, a}); break;
            }
        }
    return out;
}

// The channels a file keeps of a format: luminance as grey, alpha where there is alpha.
int ChannelsOf(D3DFORMAT format, bool greyAllowed) {
    const bool luminance = format == D3DFMT_L8 || format == D3DFMT_A8L8;
    // L8 gives 1 and A8L8 gives 2. Where the file has no grey they fall through to 3 and 4 like
    // the colour formats.
    if (luminance && greyAllowed) return HasAlpha(format) ? 2 : 1;
    return HasAlpha(format) ? 4 : 3;
}

// The DDS pixel format of a surface format: flags, bits and the four masks,
// or the format itself as the four-character code.
struct DdsPixelFormat {
    // bits is the size of a texel and the masks tell where each channel lies in it; all are 0 when
    // fourCC names the format.
    uint32_t flags, bits, r, g, b, a;
    // The default lets the formats described by masks leave it out.
    uint32_t fourCC = 0;
};

DdsPixelFormat DdsPixelFormatOf(D3DFORMAT format) {
    constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kLuminance = 0x20000;
    switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    case D3DFMT_A16B16G16R16F:
    // The D3DFMT value itself goes into the field: for the DXT formats it already is the four
    // characters, for the two float formats a plain number.
    case D3DFMT_R32F: return {kFourCC, 0, 0, 0, 0, 0, uint32_t(format)};
    case D3DFMT_A2R10G10B10: return {kRgb | kAlphaPixels, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
    case D3DFMT_A8R8G8B8: return {kRgb | kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    case D3DFMT_X8R8G8B8: return {kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    case D3DFMT_R5G6B5: return {kRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
    case D3DFMT_X1R5G5B5: return {kRgb, 16, 0x7C00, 0x03E0, 0x001F, 0};
    case D3DFMT_A1R5G5B5: return {kRgb | kAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    case D3DFMT_A4R4G4B4: return {kRgb | kAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    case D3DFMT_X4R4G4B4: return {kRgb, 16, 0x0F00, 0x00F0, 0x000F, 0};
    // Luminance uses the red mask and leaves green and blue at 0.
    case D3DFMT_L8: return {kLuminance, 8, 0xFF, 0, 0, 0};
    case D3DFMT_A8L8: return {kLuminance | kAlphaPixels, 16, 0xFF, 0, 0, 0xFF00};
    // ReadTexels lets only formats of the near-format table through, and A8 is the one of them
    // without a case above.
    default: return {kAlphaOnly, 8, 0, 0, 0, 0xFF};  // A8
    }
}

// A DDS file of the levels given, largest first, in their own format.
std::vector<std::byte> EncodeDds(const std::vector<Texels>& levels) {
    // Needs at least one level. The header describes the first; the sizes of the others follow
    // from it.
    const Texels& top = levels.front();
    // The 4-byte signature and the 124-byte header as 32 words, so header[i] lies at byte 4 * i.
    // Words not set below stay 0.
    uint32_t header[32] = {};
    constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                       kMipMapCount = 0x20000, kLinearSize = 0x80000, kTexture = 0x1000, kComplex = 0x8,
                       kMipMap = 0x400000;
    const bool chain = levels.size() > 1, blocks = umbra::IsBlockFormat(top.format);
    std::memcpy(&header[0], "DDS ", 4);
    header[1] = 124;
    // The choice between linear size and pitch must match what header[5] holds.
    header[2] = kCaps | kHeight | kWidth | (blocks ? kLinearSize : kPitch) | kPixelFormat | (chain ? kMipMapCount : 0);
    header[3] = top.height;
    header[4] = top.width;
    // Compressed files give the top level's size, the others a row's.
    header[5] = blocks ? uint32_t(top.bytes.size()) : top.RowBytes();
    // Written for a single level too, though the mip count flag is set only for a chain.
    header[7] = static_cast<uint32_t>(levels.size());
    const DdsPixelFormat pf = DdsPixelFormatOf(top.format);
    // The size in bytes of the pixel format block, which is the eight words from here to
    // header[26].
    header[19] = 32;
    header[20] = pf.flags;
    header[21] = pf.fourCC;
    header[22] = pf.bits;
    header[23] = pf.r;
    header[24] = pf.g;
    header[25] = pf.b;
    header[26] = pf.a;
    header[27] = kTexture | (chain ? kComplex | kMipMap : 0);
    std::vector<std::byte> out(sizeof header);
    std::memcpy(out.data(), header, sizeof header);
    // The levels follow each other with no offsets or padding, so a reader finds each by adding up
    // the sizes before it. Their order and packing are part of the format.
    for (const Texels& level : levels) {
        const auto* p = reinterpret_cast<const std::byte*>(level.bytes.data());
        out.insert(out.end(), p, p + level.bytes.size());
    }
    return out;
}

// The file of `format` for the levels (all of them go into a DDS file, only
// the first into the others).
HRESULT Encode(D3DXIMAGE_FILEFORMAT format, const std::vector<Texels>& levels, std::vector<std::byte>& out) {
    const Texels& t = levels.front();
    const int w = int(t.width), h = int(t.height);
    // Set by the stb writers, which return 0 on failure. PPM and DDS return on their own and never
    // use it.
    int ok = 0;
    switch (format) {
    case D3DXIFF_BMP:
    case D3DXIFF_DIB: {
        // Grey is not allowed here, so L8 is written with three channels and A8L8 with four.
        const int n = ChannelsOf(t.format, false);
        // The temporary vector lives until the end of the full statement, so its data stays valid
        // during the call.
        ok = stbi_write_bmp_to_func(Append, &out, w, h, n, Channels(t, n).data());
        break;
    }
    case D3DXIFF_PNG: {
        const int n = ChannelsOf(t.format, true);
        // The last argument is the length of a row in bytes; the rows from Channels have no
        // padding.
        ok = stbi_write_png_to_func(Append, &out, w, h, n, Channels(t, n).data(), w * n);
        break;
    }
    case D3DXIFF_TGA: {
        const int n = ChannelsOf(t.format, true);
        ok = stbi_write_tga_to_func(Append, &out, w, h, n, Channels(t, n).data());
        break;
    }
    case D3DXIFF_JPG: {
        // JPEG has no alpha, so only L8 stays grey; A8L8 and the formats with four channels go out
        // as RGB.
        const int n = ChannelsOf(t.format, true) == 1 ? 1 : 3;
        // 90 is the quality, on the library's scale of 1 to 100.
        ok = stbi_write_jpg_to_func(Append, &out, w, h, n, Channels(t, n).data(), 90);
        break;
    }
    case D3DXIFF_PPM: {
        // The text header of a binary PPM, with 255 as the highest value. A 2x1 image gets "P6",
        // "2 1" and "255" on lines of their own, then 6 bytes of RGB.
        const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        const std::vector<uint8_t> rgb = Channels(t, 3);
        const auto* p = reinterpret_cast<const std::byte*>(head.data());
        out.assign(p, p + head.size());
        out.insert(out.end(), reinterpret_cast<const std::byte*>(rgb.data()),
                   reinterpret_cast<const std::byte*>(rgb.data() + rgb.size()));
        return S_OK;
    }
    case D3DXIFF_DDS: out = EncodeDds(levels); return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
    return ok ? S_OK : E_FAIL;
}

// Copies the finished file into a new D3DXBuffer of exactly its size, which the caller then owns.
HRESULT IntoBuffer(const std::vector<std::byte>& bytes, LPD3DXBUFFER* ppDestBuf) {
    if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes.size()), ppDestBuf); FAILED(hr)) return hr;
    std::memcpy((*ppDestBuf)->GetBufferPointer(), bytes.data(), bytes.size());
    return S_OK;
}

HRESULT SaveSurface(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* area,
                    std::vector<std::byte>& out) {
    if (!surface) return D3DERR_INVALIDCALL;
    // The vectors may run out of memory; the exception is turned into an HRESULT here so that it
    // does not leave through the exported functions.
    try {
        std::vector<Texels> levels(1);
        if (HRESULT hr = ReadTexels(surface, area, levels[0]); FAILED(hr)) return hr;
        return Encode(format, levels, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT SaveTexture(D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* base, std::vector<std::byte>& out) {
    // The type check is what makes the cast below valid; cube and volume textures are refused.
    if (!base || base->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
    auto* texture = static_cast<IDirect3DTexture9*>(base);
    try {
        // A DDS file keeps the whole chain; the other files show the top level.
        const DWORD count = format == D3DXIFF_DDS ? texture->GetLevelCount() : 1;
        std::vector<Texels> levels(count);
        for (DWORD i = 0; i < count; ++i) {
            // GetSurfaceLevel adds a reference, which is released before hr is looked at, so the
            // early return for a failed level leaves none behind.
            IDirect3DSurface9* surface = nullptr;
            HRESULT hr = texture->GetSurfaceLevel(i, &surface);
            if (SUCCEEDED(hr)) hr = ReadTexels(surface, nullptr, levels[i]);
            if (surface) surface->Release();
            if (FAILED(hr)) return hr;
        }
        return Encode(format, levels, out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT WINAPI D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY*,
                                             const RECT* pSrcRect) {
    // The result pointer is cleared before any work and filled only after encoding succeeds, so a
    // failed read or encode leaves it null. The palette argument is ignored.
    if (!ppDestBuf) return D3DERR_INVALIDCALL;
    *ppDestBuf = nullptr;
    std::vector<std::byte> bytes;
    if (HRESULT hr = SaveSurface(DestFormat, pSrcSurface, pSrcRect, bytes); FAILED(hr)) return hr;
    return IntoBuffer(bytes, ppDestBuf);
}

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                                      const PALETTEENTRY*, const RECT* pSrcRect) {
    if (!pDestFile) return D3DERR_INVALIDCALL;
    std::vector<std::byte> bytes;
    // The file is encoded in memory first, so a surface that cannot be read or encoded never
    // touches the destination on disk.
    if (HRESULT hr = SaveSurface(DestFormat, pSrcSurface, pSrcRect, bytes); FAILED(hr)) return hr;
    return WriteWholeFile(pDestFile, bytes);
}

HRESULT WINAPI D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DBASETEXTURE9 pSrcTexture, const PALETTEENTRY*) {
    if (!ppDestBuf) return D3DERR_INVALIDCALL;
    *ppDestBuf = nullptr;
    std::vector<std::byte> bytes;
    // A null texture is caught inside SaveTexture, after the result pointer has been cleared.
    if (HRESULT hr = SaveTexture(DestFormat, pSrcTexture, bytes); FAILED(hr)) return hr;
    return IntoBuffer(bytes, ppDestBuf);
}

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, const PALETTEENTRY*) {
    if (!pDestFile) return D3DERR_INVALIDCALL;
    std::vector<std::byte> bytes;
    // As with surfaces, nothing is written to disk until every level needed has been read and
    // encoded.
    if (HRESULT hr = SaveTexture(DestFormat, pSrcTexture, bytes); FAILED(hr)) return hr;
    return WriteWholeFile(pDestFile, bytes);
}
