// A stand-in device that keeps the states, shaders and shader constants an
// effect sets, so Begin / Pass / End and the constant uploads can be checked,
// and the bound shader can be run on the reference interpreter.
#pragma once

#include "../mesh/fake_device.h"

#include <map>
#include <utility>
#include <vector>

namespace effect_test {

// Stores what is set on the device in maps and arrays and hands the same values back through the
// matching getters. Creating a vertex shader copies its token stream, and BoundShader exposes the
// tokens of whichever shader is currently bound, so they can be inspected or executed. A shader
// holds a reference on its device while the device holds one on the bound shader, so the two keep
// each other counted until another shader or null is bound.
class VertexShader : public fake::Unknown<IDirect3DVertexShader9> {
public:
    VertexShader(IDirect3DDevice9* d, std::vector<DWORD> t) : device(d), tokens(std::move(t)) { device->AddRef(); }
    ~VertexShader() override { device->Release(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override {
        *ppDevice = device;
        device->AddRef();
        return S_OK;
    }
    HRESULT GetFunction(void*, UINT*) override { return E_NOTIMPL; }
    IDirect3DDevice9* device;
    std::vector<DWORD> tokens;
};

// State, texture and transform getters answer zero or null for an entry that was never set, not
// Direct3D's default, so a test that relies on a default has to set it first.
class StateDevice : public fake::DeviceBase {
public:
    StateDevice() { constants.assign(256 * 4, 0.f); }
    ~StateDevice() override {
        if (vertexShader) vertexShader->Release();
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        renderStates[s] = v;
        return S_OK;
    }
    // The count test comes first because operator[] inserts missing keys; without it, a mere read
    // would make renderStates list a state nobody set.
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
        *v = renderStates.count(s) ? renderStates[s] : 0;
        return S_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
        stageStates[{stage, s}] = v;
        return S_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD* v) override {
        *v = stageStates.count({stage, s}) ? stageStates[{stage, s}] : 0;
        return S_OK;
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE s, DWORD v) override {
        samplerStates[{sampler, s}] = v;
        return S_OK;
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE s, DWORD* v) override {
        *v = samplerStates.count({sampler, s}) ? samplerStates[{sampler, s}] : 0;
        return S_OK;
    }
    // Counts tokens up to and including the end token, since the stream carries no length. For
    // {version, end}, n goes from 1 to 2 and both tokens are copied. A stream without an end token
    // would be read past its end.
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override {
        size_t n = 1;
        while (function[n - 1] != D3DVS_END()) ++n;
        *shader = new VertexShader(this, std::vector<DWORD>(function, function + n));
        return S_OK;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
        // The new shader is referenced before the old one is released, so rebinding the same
        // shader cannot drop its count to zero in between.
        if (shader) shader->AddRef();
        if (vertexShader) vertexShader->Release();
        vertexShader = shader;
        ++vertexShaderSets;
        return S_OK;
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override {
        if (vertexShader) vertexShader->AddRef();
        *shader = vertexShader;
        return S_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        // Tells a pixel shader explicitly set to null apart from one never set, as the pointer is
        // null in both cases.
        pixelShaderSet = true;
        pixelShader = shader;
        return S_OK;
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override {
        *shader = pixelShader;
        return S_OK;
    }
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
        // Rejected before copying, so a failed call leaves the constants unchanged. Start 254 with
        // count 2 just fits and fills floats 1016 to 1023.
        if (start + count > 256) return D3DERR_INVALIDCALL;
        std::copy(data, data + count * 4, constants.begin() + start * 4);
        return S_OK;
    }
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override {
        if (start + count > 256) return D3DERR_INVALIDCALL;
        std::copy(constants.begin() + start * 4, constants.begin() + (start + count) * 4, data);
        return S_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        textures[stage] = t;
        return S_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** t) override {
        *t = textures.count(stage) ? textures[stage] : nullptr;
        // The caller gets its own reference and must release it, although the map itself holds
        // none.
        if (*t) (*t)->AddRef();
        return S_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m) override {
        transforms[type] = *m;
        return S_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) override {
        *m = transforms.count(type) ? transforms[type] : D3DMATRIX{};
        return S_OK;
    }

    // Needs a bound shader that came from CreateVertexShader, because the cast is unchecked. The
    // reference is valid only while that shader lives.
    const std::vector<DWORD>& BoundShader() const { return static_cast<VertexShader*>(vertexShader)->tokens; }

    std::map<D3DRENDERSTATETYPE, DWORD> renderStates;
    std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stageStates;
    std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD> samplerStates;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    bool pixelShaderSet = false;
    // Counts calls, including those that bind null or the shader already bound, so redundant sets
    // show up.
    int vertexShaderSets = 0;
    // Four floats per register: register n starts at index n * 4.
    std::vector<float> constants;
    std::map<DWORD, IDirect3DBaseTexture9*> textures;  // not referenced: the tests own them
    std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms;
};

}  // namespace effect_test
