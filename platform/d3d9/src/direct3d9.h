// IDirect3D9: the adapters and what they support, and device creation.
#pragma once

#include "adapter.h"

#include <d3d9.h>

#include <atomic>
#include <vector>

namespace umbra::d3d9 {

// Answers adapter and format queries from a list of adapters read once at construction, and passes
// device creation on to Direct3DDevice9. Adapter ordinals index that list through AdapterAt, whose
// null becomes an error code, a zero count or a null monitor. Methods that take a device type run
// CheckAdapterAndType before using the ordinal. The object lives by its reference count.
class Direct3D9 final : public IDirect3D9 {
public:
    Direct3D9();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    // Tests the value the atomic decrement returned, not a second read, so just one caller sees
    // zero and deletes.
    ULONG Release() override;

    // IDirect3D9
    HRESULT RegisterSoftwareDevice(void* pInitializeFunction) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    // Mode indexes one list shared by the display formats; the copy's Format is overwritten with
    // the one asked for.
    HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    // Windowed is ignored, and pQualityLevels is written on success only.
    HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                       D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                        D3DFORMAT TargetFormat) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HMONITOR GetAdapterMonitor(UINT Adapter) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    // Internal methods
    const Adapter* AdapterAt(UINT ordinal) const;
    // D3D_OK when the adapter exists and the device type is registered;
    // D3DERR_NOTAVAILABLE for a known but unregistered type; INVALIDCALL otherwise.
    HRESULT CheckAdapterAndType(UINT ordinal, D3DDEVTYPE type) const;

private:
    // Private, so that outside code must end the object through Release.
    ~Direct3D9() = default;

    // Starts at one: the reference Direct3DCreate9 hands to its caller without an AddRef.
    std::atomic<ULONG> references_{1};
    std::vector<Adapter> adapters_;
};

}  // namespace umbra::d3d9
