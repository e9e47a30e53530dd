// The darkening quad's four corners in a managed vertex buffer, rewritten for
// every back-buffer size and drawn as a strip of two clockwise triangles.
#include "shadow_quad.h"

namespace {

// Black at alpha 127: blending leaves about half of the colour underneath.
constexpr D3DCOLOR SHADOW_COLOUR = 0x7F000000;
constexpr UINT QUAD_VERTICES = 4;

}  // namespace

CShadowQuad::~CShadowQuad() { DestroyDeviceResources(); }

HRESULT CShadowQuad::CreateDeviceResources(IDirect3DDevice9* device) {
    if (FAILED(device->CreateVertexBuffer(QUAD_VERTICES * sizeof(ShadowQuadVertex), D3DUSAGE_WRITEONLY,
                                          SHADOWQUADVERTEX_FVF, D3DPOOL_MANAGED, &vertexBuffer, nullptr)))
        return E_FAIL;
    return S_OK;
}

void CShadowQuad::SetScreenSize(float width, float height) {
    // A buffer that is missing or cannot be locked keeps its old corners.
    void* data = nullptr;
    if (vertexBuffer == nullptr || FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || data == nullptr) return;
    const ShadowQuadVertex corners[QUAD_VERTICES] = {
        {0.0f, height, 0.0f, 1.0f, SHADOW_COLOUR},
        {0.0f, 0.0f, 0.0f, 1.0f, SHADOW_COLOUR},
        {width, height, 0.0f, 1.0f, SHADOW_COLOUR},
        {width, 0.0f, 0.0f, 1.0f, SHADOW_COLOUR},
    };
    auto* out = static_cast<ShadowQuadVertex*>(data);
    for (UINT i = 0; i < QUAD_VERTICES; ++i) out[i] = corners[i];
    vertexBuffer->Unlock();
}

HRESULT CShadowQuad::Draw(IDirect3DDevice9* device) {
    device->SetFVF(SHADOWQUADVERTEX_FVF);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(ShadowQuadVertex));
    return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void CShadowQuad::DestroyDeviceResources() {
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
}
