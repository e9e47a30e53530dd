// A stand-in device for the text renderer: it keeps render, texture-stage and
// sampler states and texture bindings, records state blocks as Direct3D 9
// does (Set calls between BeginStateBlock and EndStateBlock go into the block,
// not the device), holds 16-bit textures with a padded pitch, and logs every
// draw with the vertices and states it drew with. Caps and failures can be set.
#pragma once

#include "../../utility/mesh/fake_device.h"
#include "glyph_font.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace glyph_test {

// Lets tests see which Direct3D 9 states were in force at each draw. Render, stage, sampler and
// texture settings all pass through StateDevice::Set into one map keyed by kind, stage and state
// type. While a recording is open they go into a separate map, which EndStateBlock moves into a
// StateBlock. That block later reads the device's map in Capture and writes to it in Apply.
// DrawPrimitive copies the map, vertex format, stride and vertices into a DrawCall, so later
// changes leave the logged draw as it was.
enum StateKind { kRender, kStage, kSampler, kTexture };
using StateKey = std::tuple<int, DWORD, DWORD>;  // kind, stage or 0, state type
using StateMap = std::map<StateKey, uintptr_t>;

// The kind leads the key, so a render state and a sampler state with the same number stay separate
// entries. Render states have no stage and use 0.
inline StateKey Rs(D3DRENDERSTATETYPE s) { return {kRender, 0, (DWORD)s}; }
inline StateKey Tss(DWORD stage, D3DTEXTURESTAGESTATETYPE s) { return {kStage, stage, (DWORD)s}; }
inline StateKey Samp(DWORD sampler, D3DSAMPLERSTATETYPE s) { return {kSampler, sampler, (DWORD)s}; }
// A binding has no state type, so the last part is 0. Its value is the texture pointer itself,
// which is why StateMap holds uintptr_t and not DWORD.
inline StateKey Tex(DWORD stage) { return {kTexture, stage, 0}; }

class StateDevice;

// Holds the device by plain pointer and takes no reference in its constructor, so the device must
// outlive the block.
class StateBlock : public fake::Unknown<IDirect3DStateBlock9> {
public:
    explicit StateBlock(StateDevice* d) : device(d) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT Capture() override;
    HRESULT Apply() override;
    StateDevice* device;
    // The set of keys is fixed when recording ends; Capture and Apply work through these keys and
    // leave the device's other states alone.
    StateMap values;
};

// A texture of 16-bit texels whose rows are 8 bytes longer than the texels need.
class Texture16 : public fake::Resource<IDirect3DTexture9> {
public:
    // A width of 10 gives a pitch of 28: 20 bytes of texels and 8 of padding, so code that takes
    // the pitch to be width * 2 writes to the wrong rows. The 0xCD fill makes an unwritten texel
    // read 0xCDCD and not 0. Keep pitch declared above bytes: members are initialised in
    // declaration order, and bytes is sized from it.
    Texture16(IDirect3DDevice9* d, UINT w, UINT h, D3DFORMAT f, D3DPOOL p)
        : Resource(d), width(w), height(h), format(f), pool(p), pitch(w * 2 + 8), bytes((size_t)pitch * h, 0xCD) {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return E_NOTIMPL; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override {
        *desc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        return S_OK;
    }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return E_NOTIMPL; }
    // A second lock before UnlockRect is refused. The rectangle and flags are ignored, so pBits is
    // the start of the texture whatever area was asked for.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* rect, const RECT*, DWORD) override {
        if (level != 0 || locked) return D3DERR_INVALIDCALL;
        locked = true;
        rect->Pitch = (INT)pitch;
        rect->pBits = bytes.data();
        return S_OK;
    }
    HRESULT UnlockRect(UINT) override {
        locked = false;
        return S_OK;
    }
    HRESULT AddDirtyRect(const RECT*) override { return S_OK; }
    // Puts the low byte first. With a width of 10 and so a pitch of 28, At(3, 2) reads bytes 62
    // and 63. The coordinates are not checked.
    WORD At(UINT x, UINT y) const {
        return (WORD)(bytes[(size_t)y * pitch + x * 2] | bytes[(size_t)y * pitch + x * 2 + 1] << 8);
    }

    UINT width, height;
    D3DFORMAT format;
    D3DPOOL pool;
    UINT pitch;
    std::vector<BYTE> bytes;
    bool locked = false;
};

class FailingBuffer : public fake::VertexBuffer {
public:
    using fake::VertexBuffer::VertexBuffer;
    // The switch is tested before the base class is called, so a refused lock leaves the buffer's
    // own lock state unchanged.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        if (failLocks) return D3DERR_INVALIDCALL;
        return fake::VertexBuffer::Lock(offset, size, data, flags);
    }
    bool failLocks = false;
};

struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT start;
    UINT primitives;
    // Empty when no buffer had been created or the buffer was still locked at the draw.
    std::vector<GlyphVertex> vertices;
    StateMap states;  // the device's states at the draw
    DWORD fvf;
    UINT stride;
};

class StateDevice : public fake::DeviceBase {
public:
    StateDevice() { caps.MaxTextureWidth = caps.MaxTextureHeight = 4096; }

    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override {
        *pCaps = caps;
        return S_OK;
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE*) override {
        if (levels != 1 || usage != 0) return D3DERR_INVALIDCALL;
        // The member is a plain pointer kept for tests to look into; it is good only while
        // somebody still holds the texture.
        texture = new Texture16(this, w, h, format, pool);
        *out = texture;
        ++texturesCreated;
        return S_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE*) override {
        if (failVertexBuffer) return E_OUTOFMEMORY;
        buffer = new FailingBuffer(this, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
        *out = buffer;
        return S_OK;
    }

    HRESULT BeginStateBlock() override {
        if (recording) return D3DERR_INVALIDCALL;
        recording = std::make_unique<StateMap>();
        return S_OK;
    }
    HRESULT EndStateBlock(IDirect3DStateBlock9** out) override {
        if (!recording) return D3DERR_INVALIDCALL;
        auto* block = new StateBlock(this);
        // The map must be moved out before the reset below, and the reset is what sends later Set
        // calls to the device again.
        block->values = std::move(*recording);
        recording.reset();
        *out = block;
        return S_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override { return Set(Rs(s), v); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return Get(Rs(s), v); }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        return Set(Tss(stage, s), v);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD* v) override {
        return Get(Tss(stage, s), v);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE s, DWORD v) override { return Set(Samp(sampler, s), v); }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE s, DWORD* v) override {
        return Get(Samp(sampler, s), v);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        return Set(Tex(stage), reinterpret_cast<uintptr_t>(t));
    }
    HRESULT SetFVF(DWORD v) override {
        ++calls;
        fvf = v;
        return S_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        ++calls;
        pixelShader = shader;
        pixelShaderSet = true;
        return S_OK;
    }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9* data, UINT, UINT s) override {
        ++calls;
        stream = data;
        stride = s;
        return S_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT9* v) override {
        *v = viewport;
        return S_OK;
    }
    // Copies three vertices for each primitive, as in a triangle list: start 6 with 2 primitives
    // logs vertices 6 to 11. They come from the last buffer created, not from the one bound by
    // SetStreamSource.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT primitives) override {
        ++calls;
        DrawCall draw{type, start, primitives, {}, states, fvf, stride};
        if (buffer && !buffer->locked) {
            const auto* v = reinterpret_cast<const GlyphVertex*>(buffer->bytes.data());
            const size_t count = std::min<size_t>((size_t)primitives * 3, buffer->bytes.size() / sizeof(GlyphVertex));
            draw.vertices.assign(v + start, v + start + count);
        }
        draws.push_back(std::move(draw));
        return S_OK;
    }

    // A state that was never set reads as 0, not as its Direct3D default. Using find keeps a query
    // from adding an entry to the map.
    uintptr_t State(const StateKey& key) const {
        auto it = states.find(key);
        return it == states.end() ? 0 : it->second;
    }

    // Counts the call whether it is recorded or takes effect at once.
    HRESULT Set(const StateKey& key, uintptr_t value) {
        ++calls;
        if (recording)
            (*recording)[key] = value;
        else
            states[key] = value;
        return S_OK;
    }
    // Reads the device's map even during a recording, so a value just recorded does not show here.
    // Reads are not counted in calls.
    HRESULT Get(const StateKey& key, DWORD* value) {
        *value = (DWORD)State(key);
        return S_OK;
    }

    D3DCAPS9 caps{};
    D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    StateMap states;
    std::unique_ptr<StateMap> recording;
    Texture16* texture = nullptr;  // the last one created
    int texturesCreated = 0;
    FailingBuffer* buffer = nullptr;
    bool failVertexBuffer = false;
    std::vector<DrawCall> draws;
    int calls = 0;  // state, stream and draw calls made
    DWORD fvf = 0;
    UINT stride = 0;
    IDirect3DVertexBuffer9* stream = nullptr;
    // Starts as a non-null marker, so a renderer that sets a null shader leaves a visible change.
    // It must never be dereferenced.
    IDirect3DPixelShader9* pixelShader = reinterpret_cast<IDirect3DPixelShader9*>(1);
    bool pixelShaderSet = false;
};

inline HRESULT StateBlock::GetDevice(IDirect3DDevice9** ppDevice) {
    *ppDevice = device;
    device->AddRef();
    return S_OK;
}

// If a block was recorded with 1 and the device now holds 5, Capture stores 5 and a later Apply
// puts 5 back. A state the device never had set is captured as 0.
inline HRESULT StateBlock::Capture() {
    ++device->calls;
    for (auto& [key, value] : values) value = device->State(key);
    return S_OK;
}

// Writes to the device's map directly and not through Set, so the whole block counts as one call
// and does not leak into an open recording.
inline HRESULT StateBlock::Apply() {
    ++device->calls;
    for (const auto& [key, value] : values) device->states[key] = value;
    return S_OK;
}

}  // namespace glyph_test
