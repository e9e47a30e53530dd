// IDirect3D9 over the adapter model: every answer comes from the adapter table
// (one adapter per host display, X8R8G8B8 display modes and R5G6B5 ones for
// fullscreen, A8R8G8B8/X8R8G8B8/R5G6B5 back buffers, D16/D24X8/D24S8/D32
// depth; 2, 4 and 8 samples, and NONMASKABLE of those as its three
// qualities) and the formats the device stores and samples.
#include "direct3d9.h"

#include "device.h"
#include "format.h"
#include "umbra/win32_bridge.h"

#include <new>

namespace umbra::d3d9 {

namespace {

// What this device does not do with any format.
bool IsRefusedUsageQuery(DWORD usage) { return usage & (D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_DMAP); }

// sRGB texels are read as linear in every format of integer channels; sRGB
// colours are written to the render-target formats.
bool ReadsSrgb(D3DFORMAT format) {
    return IsColorFormat(format) && format != D3DFMT_A16B16G16R16F && format != D3DFMT_R32F;
}

}  // namespace

Direct3D9::Direct3D9() : adapters_(ReadAdapters()) {}

// IUnknown

HRESULT Direct3D9::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3D9)) {
        *ppvObject = static_cast<IDirect3D9*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3D9::AddRef() { return ++references_; }

ULONG Direct3D9::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// IDirect3D9

HRESULT Direct3D9::RegisterSoftwareDevice(void* pInitializeFunction) {
    return pInitializeFunction ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

UINT Direct3D9::GetAdapterCount() { return UINT(adapters_.size()); }

HRESULT Direct3D9::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) {
    const auto* adapter = AdapterAt(Adapter);
    if (!adapter || !pIdentifier || (Flags & ~DWORD(D3DENUM_WHQL_LEVEL | D3DENUM_NO_DRIVERVERSION)))
        return D3DERR_INVALIDCALL;
    *pIdentifier = IdentifierOf(*adapter, Flags);
    return D3D_OK;
}

UINT Direct3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
    const auto* adapter = AdapterAt(Adapter);
    if (!adapter || !IsDisplayFormat(Format)) return 0;
    return UINT(adapter->modes.size());
}

HRESULT Direct3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
    const auto* adapter = AdapterAt(Adapter);
    if (!adapter || !pMode) return D3DERR_INVALIDCALL;
    if (!IsDisplayFormat(Format)) return D3DERR_NOTAVAILABLE;
    if (Mode >= adapter->modes.size()) return D3DERR_INVALIDCALL;
    // Every size and rate is offered in each display format.
    *pMode = adapter->modes[Mode];
    pMode->Format = Format;
    return D3D_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
    const auto* adapter = AdapterAt(Adapter);
    if (!adapter || !pMode) return D3DERR_INVALIDCALL;
    *pMode = CurrentDesktopMode(Adapter, adapter->desktop);
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT BackBufferFormat, BOOL bWindowed) {
    if (HRESULT hr = CheckAdapterAndType(Adapter, DevType); FAILED(hr)) return hr;
    if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
    // A window shows on the desktop, whose format it cannot change.
    if (bWindowed && AdapterFormat != CurrentDesktopMode(Adapter, adapters_[Adapter].desktop).Format)
        return D3DERR_NOTAVAILABLE;
    if (BackBufferFormat == D3DFMT_UNKNOWN) return bWindowed ? D3D_OK : D3DERR_INVALIDCALL;
    return IsBackBufferFormatFor(AdapterFormat, BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
    if (IsRefusedUsageQuery(Usage)) return D3DERR_NOTAVAILABLE;
    if ((Usage & D3DUSAGE_QUERY_SRGBREAD) && !ReadsSrgb(CheckFormat)) return D3DERR_NOTAVAILABLE;
    if ((Usage & D3DUSAGE_QUERY_SRGBWRITE) && !IsRenderTargetFormat(CheckFormat)) return D3DERR_NOTAVAILABLE;
    switch (RType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
    case D3DRTYPE_VOLUME:
    case D3DRTYPE_VOLUMETEXTURE: {
        const bool volume = RType == D3DRTYPE_VOLUME || RType == D3DRTYPE_VOLUMETEXTURE;
        if (Usage & D3DUSAGE_DEPTHSTENCIL)
            return RType == D3DRTYPE_SURFACE && IsDepthFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING))
            if (volume || !IsRenderTargetFormat(CheckFormat)) return D3DERR_NOTAVAILABLE;
        // Volumes hold no compressed blocks.
        if (!IsColorFormat(CheckFormat) || (volume && IsBlockFormat(CheckFormat))) return D3DERR_NOTAVAILABLE;
        // Mip levels are filled by the application, never generated for it.
        if (Usage & D3DUSAGE_AUTOGENMIPMAP) return D3DOK_NOAUTOGEN;
        return D3D_OK;
    }
    case D3DRTYPE_VERTEXBUFFER: return CheckFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
        return CheckFormat == D3DFMT_INDEX16 || CheckFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) {
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    if (DWORD(MultiSampleType) > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
    // Render targets and depth buffers that are not lockable take samples; other surfaces none.
    const bool depth = IsDepthFormat(SurfaceFormat);
    const bool sampled = IsRenderTargetFormat(SurfaceFormat) || (depth && !IsLockableDepthFormat(SurfaceFormat));
    if (!sampled && !depth && !IsColorFormat(SurfaceFormat)) return D3DERR_NOTAVAILABLE;
    const DWORD levels = sampled ? QualityLevelsOf(MultiSampleType) : MultiSampleType == D3DMULTISAMPLE_NONE;
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (pQualityLevels) *pQualityLevels = levels;
    return D3D_OK;
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                          D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    if (!IsDisplayFormat(AdapterFormat) || !IsRenderTargetFormat(RenderTargetFormat) ||
        !IsDepthFormat(DepthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                               D3DFORMAT TargetFormat) {
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    return IsRenderTargetFormat(SourceFormat) && IsRenderTargetFormat(TargetFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    *pCaps = DeviceCapsOf(Adapter, DeviceType);
    return D3D_OK;
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT Adapter) {
    // A monitor handle is the display's ordinal plus one, so that none is null.
    return AdapterAt(Adapter) ? reinterpret_cast<HMONITOR>(uintptr_t(Adapter) + 1) : nullptr;
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface) {
    if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (HRESULT hr = CheckAdapterAndType(Adapter, DeviceType); FAILED(hr)) return hr;
    return Direct3DDevice9::Create(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters,
                                   ppReturnedDeviceInterface);
}

// Internal methods

const Adapter* Direct3D9::AdapterAt(UINT ordinal) const {
    return ordinal < adapters_.size() ? &adapters_[ordinal] : nullptr;
}

HRESULT Direct3D9::CheckAdapterAndType(UINT ordinal, D3DDEVTYPE type) const {
    if (!AdapterAt(ordinal)) return D3DERR_INVALIDCALL;
    if (IsRegisteredDeviceType(type)) return D3D_OK;
    return type == D3DDEVTYPE_SW || type == D3DDEVTYPE_NULLREF ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

}  // namespace umbra::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    if (SDKVersion != D3D_SDK_VERSION) return nullptr;
    return new (std::nothrow) umbra::d3d9::Direct3D9();
}

// Direct3D 9Ex is not offered: programs that try it first get the documented
// refusal and go on with Direct3DCreate9.
HRESULT WINAPI Direct3DCreate9Ex(UINT, IDirect3D9Ex** ppD3D) {
    if (ppD3D) *ppD3D = nullptr;
    return D3DERR_NOTAVAILABLE;
}

namespace {

// What GetProcAddress finds in "d3d9.dll", registered with the Win32 layer
// from here, the file every Direct3D program links.
const umbra::win32::ModuleExport kExports[] = {
    {"Direct3DCreate9", umbra::win32::AsFarProc(&Direct3DCreate9)},
    {"Direct3DCreate9Ex", umbra::win32::AsFarProc(&Direct3DCreate9Ex)},
};
[[maybe_unused]] const bool kExportsRegistered = (umbra::win32::RegisterModuleExports("d3d9.dll", kExports), true);

}  // namespace
