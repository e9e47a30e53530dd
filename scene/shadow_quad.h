// The darkening quad: a translucent black rectangle over the whole back buffer,
// drawn where the stencil pass left a shadow count.
#pragma once

#include <d3d9.h>

struct ShadowQuadVertex {
    float x, y, z, rhw;  // screen pixels, origin top left
    D3DCOLOR diffuse;
};

#define SHADOWQUADVERTEX_FVF (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

class CShadowQuad {
public:
    CShadowQuad() = default;
    ~CShadowQuad();
    CShadowQuad(const CShadowQuad&) = delete;
    CShadowQuad& operator=(const CShadowQuad&) = delete;

    HRESULT CreateDeviceResources(IDirect3DDevice9* device);
    // Moves the corners onto the edges of a back buffer of this size.
    void SetScreenSize(float width, float height);
    HRESULT Draw(IDirect3DDevice9* device);
    void DestroyDeviceResources();

private:
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
};
