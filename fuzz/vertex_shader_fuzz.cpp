// Fuzz target for vertex shaders on the device: the bytecode validator and
// the interpreter. An input whose first byte is even is effect source,
// compiled by D3DXCreateEffect and drawn with every pass of every technique;
// an odd one is raw bytecode for CreateVertexShader (an end token appended
// where a caller's buffer has it), drawn with constants from the input.
#include <d3dx9.h>

#include "fuzz_device.h"
#include "pipeline/vertex_program.h"

#include <cstring>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A triangle over the target and one with values a shader may divide by.
constexpr Vertex kTriangles[6] = {
    {-1, -1, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0},     {-1, 1, 0.5f, 0, 1, 0, 0xFF00FF00, 0, 1},
    {1, -1, 0.5f, 1, 0, 0, 0xFF0000FF, 1, 0},       {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1e30f, -1e30f, 1, 0, 0, 0, 0x80808080, -1, 2}, {0, 1, -1, 1, 1, 1, 0xFFFFFFFF, 0.5f, 0.5f},
};

void DrawTriangles(IDirect3DDevice9* device) {
    device->SetFVF(kFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kTriangles, sizeof(Vertex));
}

void RunEffect(IDirect3DDevice9* device, const uint8_t* data, size_t size) {
    ID3DXEffect* effect = nullptr;
    if (FAILED(D3DXCreateEffect(device, data, UINT(size), nullptr, nullptr, 0, nullptr, &effect, nullptr))) return;
    D3DXEFFECT_DESC desc{};
    effect->GetDesc(&desc);
    for (UINT t = 0; t < desc.Techniques && t < 4; ++t) {
        D3DXHANDLE technique = effect->GetTechnique(t);
        if (FAILED(effect->SetTechnique(technique))) continue;
        UINT passes = 0;
        if (FAILED(effect->Begin(&passes, 0))) continue;
        for (UINT p = 0; p < passes && p < 4; ++p) {
            if (FAILED(effect->BeginPass(p))) continue;
            DrawTriangles(device);
            effect->EndPass();
        }
        effect->End();
    }
    effect->Release();
}

void RunBytecode(IDirect3DDevice9* device, const uint8_t* data, size_t size) {
    std::vector<DWORD> tokens(size / 4 + 1);
    std::memcpy(tokens.data(), data, size / 4 * 4);
    tokens.back() = D3DVS_END();
    // The device reads up to the end token, which a comment or a literal may
    // step over; a caller's buffer holds it where the stepping lands.
    if (umbra::d3d9::ShaderTokenCount(tokens.data(), tokens.size()) == 0) return;
    IDirect3DVertexShader9* shader = nullptr;
    if (FAILED(device->CreateVertexShader(tokens.data(), &shader))) return;
    // The input's bytes again as constants, so that values reach the program.
    float constants[16 * 4] = {};
    std::memcpy(constants, data, std::min(size, sizeof constants));
    device->SetVertexShaderConstantF(0, constants, 16);
    device->SetVertexShader(shader);
    DrawTriangles(device);
    device->SetVertexShader(nullptr);
    shader->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* device = umbra_fuzz::FuzzDevice();
    if (size == 0) return 0;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    if (FAILED(device->BeginScene())) return 0;
    if (data[0] % 2 == 0)
        RunEffect(device, data + 1, size - 1);
    else
        RunBytecode(device, data + 1, size - 1);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return 0;
}
