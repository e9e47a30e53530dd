// A device stand-in for the framework's lifecycle: it answers cooperation,
// reset and present as a test scripts them, describes its back buffer from the
// present parameters, keeps scratch surfaces in memory for the cursor, and
// notes its own release in a shared log.
#pragma once

#include "../../utility/mesh/fake_device.h"

#include <string>
#include <vector>

namespace shell_test {

// A surface held in plain memory. Locking exposes the pixel vector itself, so writes land there at
// once and UnlockRect has nothing to copy back.
class Surface : public fake::Resource<IDirect3DSurface9> {
public:
    // Each pixel takes one zeroed DWORD whatever the format, so reading and writing suits 32-bit
    // formats. A 32 x 32 surface has 1024 entries and a pitch of 128 bytes.
    Surface(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc)
        : Resource(device), desc(desc), pixels(size_t(desc.Width) * desc.Height) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* out) override {
        *out = desc;
        return S_OK;
    }
    // The rectangle and flags are ignored: the pointer leads to the top-left pixel of the whole
    // surface.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
        locked->Pitch = static_cast<INT>(desc.Width * 4);
        locked->pBits = pixels.data();
        return S_OK;
    }
    HRESULT UnlockRect() override { return S_OK; }
    HRESULT GetDC(HDC*) override { return E_NOTIMPL; }
    HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }

    D3DSURFACE_DESC desc;
    std::vector<DWORD> pixels;
};

class Device : public fake::DeviceBase {
public:
    // The log may be null, in which case nothing is noted. Otherwise it must outlive the device,
    // because the destructor writes to it.
    Device(std::vector<std::string>* log, const D3DPRESENT_PARAMETERS& params) : log(log), params(params) {}
    ~Device() override {
        if (log != nullptr) log->push_back("device released");
    }

    HRESULT TestCooperativeLevel() override { return cooperation; }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        *caps = D3DCAPS9{};
        return S_OK;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
        // Noted before the result is looked at, so failed attempts appear in the log as well.
        if (log != nullptr) log->push_back("Reset");
        // A scripted failure leaves the old parameters in place, and with them the back buffer's
        // description.
        if (FAILED(resetResult)) return resetResult;
        params = *p;
        return S_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        ++presents;
        return presentResult;
    }
    // Builds a new surface on each call, whatever index is asked for. The caller owns the
    // reference and has to release it.
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) override {
        D3DSURFACE_DESC desc{params.BackBufferFormat, D3DRTYPE_SURFACE,       D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT,         params.MultiSampleType, 0,
                             params.BackBufferWidth,  params.BackBufferHeight};
        *out = new Surface(this, desc);
        return S_OK;
    }
    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out,
                                        HANDLE*) override {
        *out = new Surface(this, D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, w, h});
        return S_OK;
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out,
                          HANDLE*) override {
        *out = new fake::Texture(this, w, h, levels, format, pool);
        return S_OK;
    }
    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* surface) override {
        hotspotX = x;
        hotspotY = y;
        // The cast holds only for surfaces made by this fake. Description and pixels are copied so
        // that tests can read them after the surface is gone.
        auto* s = static_cast<Surface*>(surface);
        cursorDesc = s->desc;
        cursorPixels = s->pixels;
        return S_OK;
    }
    void SetCursorPosition(int x, int y, DWORD) override {
        cursorX = x;
        cursorY = y;
    }
    // Direct3D returns the previous visibility here; the fake records the request and answers
    // FALSE.
    BOOL ShowCursor(BOOL show) override {
        cursorShown = show;
        return FALSE;
    }

    std::vector<std::string>* log;
    D3DPRESENT_PARAMETERS params;
    // Tests change these three results between calls to script a lost device, a failing reset or a
    // failing present.
    HRESULT cooperation = D3D_OK;
    HRESULT resetResult = D3D_OK;
    HRESULT presentResult = D3D_OK;
    int presents = 0;
    UINT hotspotX = 0, hotspotY = 0;
    D3DSURFACE_DESC cursorDesc{};
    std::vector<DWORD> cursorPixels;
    // Starts at -1, so a position of 0, 0 can be told from one that was not set.
    int cursorX = -1, cursorY = -1;
    BOOL cursorShown = FALSE;
};

}  // namespace shell_test
