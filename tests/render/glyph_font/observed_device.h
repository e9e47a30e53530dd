// The real device on the headless host, seen by the text renderer through a
// thin proxy. Every call the renderer makes goes on to the real device, which
// records and applies the state blocks and holds the texture and the vertex
// buffer; the proxy only watches (the vertices and states of each draw, the
// calls made) and injects what the real device cannot be made to do: a
// smaller maximum texture size, a failing vertex buffer creation or lock, and
// a texture whose rows are longer than its texels need.
#pragma once

#include "../../utility/mesh/fake_device.h"
#include "glyph_font.h"
#include "headless_device.h"
#include "headless_host.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace glyph_test {

enum StateKind { kRender, kStage, kSampler, kTexture };
using StateKey = std::tuple<int, DWORD, DWORD>;  // kind, stage or 0, state type
using StateMap = std::map<StateKey, uintptr_t>;

inline StateKey Rs(D3DRENDERSTATETYPE s) { return {kRender, 0, (DWORD)s}; }
inline StateKey Samp(DWORD sampler, D3DSAMPLERSTATETYPE s) { return {kSampler, sampler, (DWORD)s}; }
inline StateKey Tex(DWORD stage) { return {kTexture, stage, 0}; }

// Every render, texture-stage and sampler state and texture binding of the
// eight stages, read back from the device.
inline StateMap ReadStates(IDirect3DDevice9* device) {
    StateMap states;
    for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s) {
        DWORD value = 0;
        if (SUCCEEDED(device->GetRenderState(D3DRENDERSTATETYPE(s), &value))) states[{kRender, 0, s}] = value;
    }
    for (DWORD stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        for (DWORD s = 0; s < D3D_TEXTURESTAGESTATE_COUNT; ++s) {
            DWORD value = 0;
            if (SUCCEEDED(device->GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(s), &value)))
                states[{kStage, stage, s}] = value;
        }
        for (DWORD s = 0; s < D3D_SAMPLERSTATE_COUNT; ++s) {
            DWORD value = 0;
            if (SUCCEEDED(device->GetSamplerState(stage, D3DSAMPLERSTATETYPE(s), &value)))
                states[{kSampler, stage, s}] = value;
        }
        IDirect3DBaseTexture9* texture = nullptr;
        device->GetTexture(stage, &texture);
        states[Tex(stage)] = reinterpret_cast<uintptr_t>(texture);
        if (texture) texture->Release();
    }
    return states;
}

// A vertex buffer of the real device whose locks can be made to fail.
class LockFailingBuffer : public fake::Unknown<IDirect3DVertexBuffer9> {
public:
    explicit LockFailingBuffer(IDirect3DVertexBuffer9* real) : real(real) {}
    ~LockFailingBuffer() override { real->Release(); }

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return real->GetDevice(ppDevice); }
    HRESULT SetPrivateData(REFGUID g, const void* d, DWORD s, DWORD f) override {
        return real->SetPrivateData(g, d, s, f);
    }
    HRESULT GetPrivateData(REFGUID g, void* d, DWORD* s) override { return real->GetPrivateData(g, d, s); }
    HRESULT FreePrivateData(REFGUID g) override { return real->FreePrivateData(g); }
    DWORD SetPriority(DWORD p) override { return real->SetPriority(p); }
    DWORD GetPriority() override { return real->GetPriority(); }
    void PreLoad() override { real->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return real->GetType(); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        if (failLocks) return D3DERR_INVALIDCALL;
        return real->Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return real->Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return real->GetDesc(desc); }

    IDirect3DVertexBuffer9* real;
    bool failLocks = false;
};

// A texture of 16-bit texels whose rows are 8 bytes longer than the texels
// need, as drivers pad them; it is only filled, never drawn with.
class PaddedTexture : public fake::Resource<IDirect3DTexture9> {
public:
    PaddedTexture(IDirect3DDevice9* d, UINT w, UINT h)
        : Resource(d), width(w), height(h), pitch(w * 2 + 8), bytes((size_t)pitch * h, 0xCD) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return E_NOTIMPL; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return E_NOTIMPL; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return E_NOTIMPL; }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* rect, const RECT*, DWORD) override {
        if (level != 0) return D3DERR_INVALIDCALL;
        rect->Pitch = (INT)pitch;
        rect->pBits = bytes.data();
        return S_OK;
    }
    HRESULT UnlockRect(UINT) override { return S_OK; }
    HRESULT AddDirtyRect(const RECT*) override { return S_OK; }

    UINT width, height, pitch;
    std::vector<BYTE> bytes;
};

struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT start;
    UINT primitives;
    std::vector<GlyphVertex> vertices;
    StateMap states;  // the device's states at the draw
    DWORD fvf;
    UINT stride;
};

// The proxy. Methods the text renderer does not call stay E_NOTIMPL.
class ObservedDevice : public fake::DeviceBase {
public:
    // A 640 x 480 windowed device on a new headless host.
    ObservedDevice() {
        umbra_test::StartHeadlessHost(nullptr);
        created = umbra_test::CreateWindowedDevice("GlyphFont", 640, 480, &windowed);
        real = windowed.device;
    }
    ~ObservedDevice() override {
        if (real) real->Release();
        if (windowed.d3d) windowed.d3d->Release();
        if (windowed.window) DestroyWindow(windowed.window);
    }

    // Gives up the real device; what is left is what others still hold on it.
    ULONG ReleaseReal() {
        const ULONG left = real->Release();
        real = nullptr;
        return left;
    }

    HRESULT GetDirect3D(IDirect3D9** out) override { return real->GetDirect3D(out); }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        const HRESULT hr = real->GetDeviceCaps(caps);
        caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize;
        return hr;
    }
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override {
        return real->GetDisplayMode(swapChain, mode);
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override { return real->GetRenderTarget(index, out); }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return real->GetViewport(viewport); }

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE* shared) override {
        ++texturesCreated;
        if (padTextureRows) {
            *out = new PaddedTexture(this, w, h);
            padded = static_cast<PaddedTexture*>(*out);
            return S_OK;
        }
        const HRESULT hr = real->CreateTexture(w, h, levels, usage, format, pool, out, shared);
        texture = SUCCEEDED(hr) ? *out : nullptr;
        return hr;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE* shared) override {
        if (failVertexBuffer) return E_OUTOFMEMORY;
        IDirect3DVertexBuffer9* made = nullptr;
        const HRESULT hr = real->CreateVertexBuffer(length, usage, fvf, pool, &made, shared);
        if (FAILED(hr)) return hr;
        buffer = new LockFailingBuffer(made);
        *out = buffer;
        return hr;
    }

    HRESULT BeginStateBlock() override {
        ++calls;
        return real->BeginStateBlock();
    }
    HRESULT EndStateBlock(IDirect3DStateBlock9** out) override {
        ++calls;
        return real->EndStateBlock(out);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        ++calls;
        return real->SetRenderState(s, v);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        ++calls;
        return real->SetTextureStageState(stage, s, v);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE s, DWORD v) override {
        ++calls;
        return real->SetSamplerState(sampler, s, v);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        ++calls;
        return real->SetTexture(stage, t);
    }
    HRESULT SetFVF(DWORD fvf) override {
        ++calls;
        return real->SetFVF(fvf);
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        ++calls;
        pixelShader = shader;
        pixelShaderSet = true;
        return real->SetPixelShader(shader);
    }
    HRESULT SetStreamSource(UINT index, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) override {
        ++calls;
        stream = data;
        auto* proxied = data == buffer ? buffer->real : data;
        return real->SetStreamSource(index, proxied, offset, stride);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT primitives) override {
        ++calls;
        DrawCall draw{type, start, primitives, {}, ReadStates(real), 0, 0};
        real->GetFVF(&draw.fvf);
        IDirect3DVertexBuffer9* bound = nullptr;
        UINT offset = 0;
        real->GetStreamSource(0, &bound, &offset, &draw.stride);
        void* data = nullptr;
        if (bound && SUCCEEDED(bound->Lock(0, 0, &data, D3DLOCK_READONLY))) {
            D3DVERTEXBUFFER_DESC desc{};
            bound->GetDesc(&desc);
            const auto* v = reinterpret_cast<const GlyphVertex*>(static_cast<const BYTE*>(data) + offset);
            const size_t count =
                std::min<size_t>((size_t)primitives * 3, (desc.Size - offset) / sizeof(GlyphVertex) - start);
            draw.vertices.assign(v + start, v + start + count);
            bound->Unlock();
        }
        if (bound) bound->Release();
        draws.push_back(std::move(draw));
        return real->DrawPrimitive(type, start, primitives);
    }

    umbra_test::WindowedDevice windowed;
    HRESULT created = E_FAIL;
    IDirect3DDevice9* real = nullptr;
    UINT maxTextureSize = 4096;
    bool padTextureRows = false;
    bool failVertexBuffer = false;
    IDirect3DTexture9* texture = nullptr;  // the last one created on the real device
    PaddedTexture* padded = nullptr;
    int texturesCreated = 0;
    LockFailingBuffer* buffer = nullptr;
    std::vector<DrawCall> draws;
    int calls = 0;  // state, state-block, stream and draw calls made
    IDirect3DVertexBuffer9* stream = nullptr;
    IDirect3DPixelShader9* pixelShader = reinterpret_cast<IDirect3DPixelShader9*>(1);  // as last set
    bool pixelShaderSet = false;
};

}  // namespace glyph_test
