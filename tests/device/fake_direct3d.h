// A table-driven stand-in for the Direct3D object: each test lists adapters,
// their desktop and display modes, the caps of each device type and the answer
// to each capability check, so enumeration and choice rules can be set up
// directly. Device creation answers through `createDevice` (refused unless a
// test installs one).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct FakeAdapter {
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;    // in enumeration order, any formats
    std::map<D3DDEVTYPE, D3DCAPS9> caps;  // a missing type fails GetDeviceCaps
    std::string description = "Fake adapter";
};

// Caps of a capable device: hardware T&L, pure device, every present interval.
inline D3DCAPS9 CapableCaps(D3DDEVTYPE type, UINT ordinal = 0) {
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.AdapterOrdinal = ordinal;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                                 D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    return caps;
}

class FakeDirect3D : public IDirect3D9 {
public:
    std::vector<FakeAdapter> adapters;

    // Answers of the checks; the defaults accept every back buffer whose colour
    // layout matches the display's 16- or 32-bit size, D16/D24S8/D24X8/D32
    // depth formats and no multisampling beyond NONE (one quality level).
    std::function<bool(UINT, D3DDEVTYPE, D3DFORMAT adapter, D3DFORMAT backBuffer, BOOL windowed)> deviceType =
        [](UINT, D3DDEVTYPE, D3DFORMAT adapter, D3DFORMAT backBuffer, BOOL) {
            const bool wide = adapter == D3DFMT_X8R8G8B8 || adapter == D3DFMT_A2R10G10B10;
            const bool backWide =
                backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8 || backBuffer == D3DFMT_A2R10G10B10;
            return wide == backWide;
        };
    std::function<bool(UINT, D3DDEVTYPE, D3DFORMAT adapter, D3DFORMAT depth)> depthFormat =
        [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT depth) {
            return depth == D3DFMT_D16 || depth == D3DFMT_D24S8 || depth == D3DFMT_D24X8 || depth == D3DFMT_D32;
        };
    std::function<bool(UINT, D3DDEVTYPE, D3DFORMAT adapter, D3DFORMAT target, D3DFORMAT depth)> depthMatch =
        [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) { return true; };
    std::function<bool(UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL windowed, D3DMULTISAMPLE_TYPE, DWORD* qualities)>
        multisample = [](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* qualities) {
            if (type != D3DMULTISAMPLE_NONE) return false;
            if (qualities) *qualities = 1;
            return true;
        };

    std::function<HRESULT(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**)> createDevice =
        [](UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) { return D3DERR_NOTAVAILABLE; };

    // Every capability check in call order, for tests of what was tried.
    struct Call {
        std::string name;
        D3DFORMAT first;
        D3DFORMAT second;
    };
    std::vector<Call> calls;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter >= adapters.size() || id == nullptr) return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof *id);
        std::strncpy(id->Description, adapters[adapter].description.c_str(), sizeof id->Description - 1);
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        UINT count = 0;
        if (adapter < adapters.size())
            for (const auto& mode : adapters[adapter].modes) count += mode.Format == format;
        return count;
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override {
        if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
        for (const auto& mode : adapters[adapter].modes)
            if (mode.Format == format && index-- == 0) {
                *out = mode;
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
        *mode = adapters[adapter].desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT af, D3DFORMAT bb, BOOL windowed) override {
        calls.push_back({"CheckDeviceType", af, bb});
        return deviceType(adapter, type, af, bb, windowed) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT af, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT format) override {
        calls.push_back({"CheckDeviceFormat", af, format});
        if (usage != D3DUSAGE_DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
        return depthFormat(adapter, type, af, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE sampleType, DWORD* qualities) override {
        return multisample(adapter, type, format, windowed, sampleType, qualities) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT af, D3DFORMAT target,
                                   D3DFORMAT depth) override {
        return depthMatch(adapter, type, af, target, depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override { return D3DERR_NOTAVAILABLE; }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
        auto found = adapters[adapter].caps.find(type);
        if (found == adapters[adapter].caps.end()) return D3DERR_NOTAVAILABLE;
        *caps = found->second;
        return D3D_OK;
    }
    HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        return createDevice(adapter, type, focus, flags, params, device);
    }
};

// A display mode in X8R8G8B8 (or the given format).
inline D3DDISPLAYMODE Mode(UINT width, UINT height, UINT rate, D3DFORMAT format = D3DFMT_X8R8G8B8) {
    return D3DDISPLAYMODE{width, height, rate, format};
}

// One adapter with a 1024x768 desktop, three 32-bit modes and HAL plus REF.
inline FakeAdapter TypicalAdapter(UINT ordinal = 0) {
    FakeAdapter adapter;
    adapter.modes = {Mode(640, 480, 60), Mode(800, 600, 60), Mode(1024, 768, 60)};
    adapter.caps[D3DDEVTYPE_HAL] = CapableCaps(D3DDEVTYPE_HAL, ordinal);
    adapter.caps[D3DDEVTYPE_REF] = CapableCaps(D3DDEVTYPE_REF, ordinal);
    return adapter;
}
