// D3DXCheckTextureRequirements and D3DXCreateTexture: the caller's wishes
// fitted to the device's caps and formats, as texture loading also uses them.
#include "texture/requirements.h"

#include <algorithm>
#include <array>

namespace umbra::d3dx {
namespace {

// One row of the fallback table. A format with a row here also counts as writable, so adding one
// changes what IsWritableFormat lets loading, filling and saving accept.
struct NearFormats {
    D3DFORMAT format;
    // D3DFMT_UNKNOWN is 0, so a row with fewer than five formats is filled up with it and needs no
    // explicit end.
    std::array<D3DFORMAT, 5> near;  // after the format itself, best first; D3DFMT_UNKNOWN ends the list
};

// Near means: the same channels first (alpha kept when there is alpha, no
// colour made up for luminance), then more bits of them, then fewer.
constexpr NearFormats kNearFormats[] = {
    {D3DFMT_A8R8G8B8, {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}},
    {D3DFMT_X8R8G8B8, {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4}},
    {D3DFMT_R5G6B5, {D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4}},
    {D3DFMT_X1R5G5B5, {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X4R4G4B4}},
    {D3DFMT_A1R5G5B5, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}},
    {D3DFMT_A4R4G4B4, {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4, D3DFMT_X8R8G8B8}},
    {D3DFMT_X4R4G4B4, {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}},
    {D3DFMT_L8, {D3DFMT_A8L8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
    {D3DFMT_A8L8, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
    {D3DFMT_A8, {D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
    {D3DFMT_A2R10G10B10, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A16B16G16R16F}},
    {D3DFMT_A16B16G16R16F, {D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8}},
    {D3DFMT_R32F, {D3DFMT_A16B16G16R16F, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}},
    // Compressed: the other compressed format of the same alpha first, then uncompressed ones.
    {D3DFMT_DXT1, {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}},
    {D3DFMT_DXT2, {D3DFMT_DXT3, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}},
    {D3DFMT_DXT3, {D3DFMT_DXT2, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}},
    {D3DFMT_DXT4, {D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}},
    {D3DFMT_DXT5, {D3DFMT_DXT4, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}},
};

// A linear search of the table. The pointer refers to static data and stays valid; null means the
// format has no row.
const NearFormats* NearFormatsOf(D3DFORMAT format) {
    for (const NearFormats& n : kNearFormats)
        if (n.format == format) return &n;
    return nullptr;
}

// The number of levels down to 1x1. The larger side decides, since the smaller one stays at 1 once
// it gets there: 256x64 halves eight times and has 9 levels.
UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

// The smallest power of two not below v: 300 gives 512, 256 stays, and 0 gives 1. The bound on p
// keeps the shift from running over to 0 and looping for ever; a v above 0x80000000 gives
// 0x80000000.
UINT NextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// The device's caps and texture formats, or nothing when the device cannot
// tell (then everything is taken as asked).
class DeviceFormats {
public:
    DeviceFormats(IDirect3DDevice9* device, DWORD usage, D3DPOOL pool, D3DRESOURCETYPE type)
        // A system-memory texture is never sampled, so any format it can hold will do.
        : usage_(pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH ? 0 : usage), type_(type) {
        // The interface is fetched last, so when an earlier query fails there is no reference to
        // give back, and d3d_ stays null to mark the device as unknown.
        if (FAILED(device->GetDeviceCaps(&caps_)) || FAILED(device->GetCreationParameters(&creation_)) ||
            FAILED(device->GetDirect3D(&d3d_)))
            return;
        // Without the display mode CheckDeviceFormat can't be asked, so the interface is dropped
        // and the object counts as unknown, although its caps were read.
        if (FAILED(d3d_->GetAdapterDisplayMode(creation_.AdapterOrdinal, &mode_))) ReleaseAndForget();
    }
    ~DeviceFormats() { ReleaseAndForget(); }
    // The object owns one reference to d3d_; a copy would release it a second time.
    DeviceFormats(const DeviceFormats&) = delete;
    DeviceFormats& operator=(const DeviceFormats&) = delete;

    // The interface pointer doubles as the flag that all the constructor's queries succeeded.
    bool Known() const { return d3d_ != nullptr; }
    const D3DCAPS9& Caps() const { return caps_; }
    // An unknown device accepts every format, so NearestFormat then returns the wanted one at
    // once. Otherwise the question is put for the adapter's current display mode, with the usage
    // and resource type given at construction.
    bool Offers(D3DFORMAT format) const {
        return !d3d_ || SUCCEEDED(d3d_->CheckDeviceFormat(creation_.AdapterOrdinal, creation_.DeviceType, mode_.Format,
                                                          usage_, type_, format));
    }

private:
    // Setting the pointer to null keeps the destructor from releasing again after the constructor
    // has already given up.
    void ReleaseAndForget() {
        if (d3d_) d3d_->Release();
        d3d_ = nullptr;
    }

    DWORD usage_;
    D3DRESOURCETYPE type_;
    D3DCAPS9 caps_{};
    D3DDEVICE_CREATION_PARAMETERS creation_{};
    D3DDISPLAYMODE mode_{};
    IDirect3D9* d3d_ = nullptr;
};

}  // namespace

D3DFORMAT NearestFormat(D3DFORMAT wanted, const std::function<bool(D3DFORMAT)>& offered) {
    // The wanted format is tried before the table is searched, so one without a row still passes
    // if it is offered.
    if (offered(wanted)) return wanted;
    if (const NearFormats* n = NearFormatsOf(wanted))
        for (D3DFORMAT f : n->near)
            if (f != D3DFMT_UNKNOWN && offered(f)) return f;
    return D3DFMT_UNKNOWN;
}

bool IsWritableFormat(D3DFORMAT format) { return NearFormatsOf(format) != nullptr; }  // those of the table

bool HasAlpha(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_A8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_DXT1:  // one bit of it
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

}  // namespace umbra::d3dx

using namespace umbra::d3dx;

namespace {

// The fitting of both kinds: a cube texture's faces are square and follow
// the cube map caps.
HRESULT CheckRequirements(IDirect3DDevice9* pDevice, D3DRESOURCETYPE type, UINT* pWidth, UINT* pHeight,
                          UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool) {
    if (!pDevice) return D3DERR_INVALIDCALL;
    const bool cube = type == D3DRTYPE_CUBETEXTURE;
    // True when the caller left the side open: a null pointer, 0 or one of the two default values.
    auto given = [](const UINT* p) { return !p || *p == 0 || *p == D3DX_DEFAULT || *p == D3DX_DEFAULT_NONPOW2; };
    // From here on 0 stands for an open side.
    UINT width = given(pWidth) ? 0 : *pWidth, height = given(pHeight) ? 0 : *pHeight;
    // Read from the caller's values, because the line above has already turned
    // D3DX_DEFAULT_NONPOW2 into 0.
    const bool keepNonPowerOfTwo =
        (pWidth && *pWidth == D3DX_DEFAULT_NONPOW2) || (pHeight && *pHeight == D3DX_DEFAULT_NONPOW2);
    // Both sides open give 256x256; one open side copies the other, so a width of 512 alone gives
    // 512x512.
    if (!width && !height) width = height = 256;
    if (!width) width = height;
    if (!height) height = width;

    const DeviceFormats device(pDevice, Usage, Pool, type);
    const D3DCAPS9& caps = device.Caps();
    // When the device is unknown, the size is kept as asked and the level count is limited only by
    // the full chain.
    const bool asked = device.Known();
    if (asked) {
        // For a 2D texture the conditional cap lifts the power-of-two rule only if the caller
        // passed D3DX_DEFAULT_NONPOW2 for a side. A cube map has its own cap and no such
        // exception.
        const bool powersOfTwo =
            cube ? (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0
                 : (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                       !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL && keepNonPowerOfTwo);
        // Rounding goes up, never down: 300x200 becomes 512x256.
        if (powersOfTwo) {
            width = NextPowerOfTwo(width);
            height = NextPowerOfTwo(height);
        }
        // Squaring takes the larger side, so 512x256 becomes 512x512 and nothing asked for is cut
        // off.
        if (cube || (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)) width = height = std::max(width, height);
        // The limits come after the rounding, which may have pushed a side past them. A limit of 0
        // is taken as none.
        if (caps.MaxTextureWidth) width = std::min<UINT>(width, caps.MaxTextureWidth);
        if (caps.MaxTextureHeight) height = std::min<UINT>(height, caps.MaxTextureHeight);
        // The two limits may differ, so the faces are made square again, this time by the smaller
        // side to stay within both.
        if (cube) width = height = std::min(width, height);
    }

    if (pNumMipLevels) {
        // Counted from the fitted size, not the one asked for: 300x200 raised to 512x256 has 10
        // levels, where the original would have 9.
        const UINT full = FullChainLength(width, height);
        // 0 and D3DX_DEFAULT ask for the whole chain; a larger count is cut to it, so 20 levels
        // for 256x256 become 9.
        UINT levels = *pNumMipLevels == 0 || *pNumMipLevels == D3DX_DEFAULT ? full : std::min(*pNumMipLevels, full);
        const DWORD mipCaps = cube ? D3DPTEXTURECAPS_MIPCUBEMAP : D3DPTEXTURECAPS_MIPMAP;
        if (asked && !(caps.TextureCaps & mipCaps)) levels = 1;
        *pNumMipLevels = levels;
    }
    if (pFormat) {
        // An open format starts the search from A8R8G8B8.
        const D3DFORMAT wanted =
            *pFormat == D3DFMT_UNKNOWN || *pFormat == D3DFORMAT(D3DX_DEFAULT) ? D3DFMT_A8R8G8B8 : *pFormat;
        const D3DFORMAT chosen = NearestFormat(wanted, [&](D3DFORMAT f) { return device.Offers(f); });
        if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
        *pFormat = chosen;
    }
    // The size is written back only once a format has been found.
    if (pWidth) *pWidth = width;
    if (pHeight) *pHeight = height;
    return S_OK;
}

}  // namespace

HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight, UINT* pNumMipLevels,
                                            DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool) {
    return CheckRequirements(pDevice, D3DRTYPE_TEXTURE, pWidth, pHeight, pNumMipLevels, Usage, pFormat, Pool);
}

HRESULT WINAPI D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pSize, UINT* pNumMipLevels,
                                                DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool) {
    // A null pSize becomes 0, which the fitting reads as an open side. Both sides start equal and
    // a cube's come back equal, so the width alone is the answer.
    UINT width = pSize ? *pSize : 0, height = width;
    HRESULT hr = CheckRequirements(pDevice, D3DRTYPE_CUBETEXTURE, &width, &height, pNumMipLevels, Usage, pFormat, Pool);
    if (SUCCEEDED(hr) && pSize) *pSize = width;
    return hr;
}

HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 pDevice, UINT Size, UINT MipLevels, DWORD Usage,
                                     D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    // The out pointer is cleared before any other check, so a caller that gets a failure from
    // those checks finds null there.
    if (!ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (!pDevice) return D3DERR_INVALIDCALL;
    // Size, MipLevels and Format are this function's own copies; the check rewrites them in place,
    // and the creation below uses the fitted values.
    HRESULT hr = D3DXCheckCubeTextureRequirements(pDevice, &Size, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr)) return hr;
    return pDevice->CreateCubeTexture(Size, MipLevels, Usage, Format, Pool, ppCubeTexture, nullptr);
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE9* ppTexture) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (!pDevice) return D3DERR_INVALIDCALL;
    // The arguments are fitted in place as for the cube texture, so the new texture may differ
    // from the request in size, levels and format.
    HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr)) return hr;
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
}
