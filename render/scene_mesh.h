// The drawable mesh: one .x file's geometry with its materials and textures,
// kept as a system-memory source (survives resets, read by the shadow volume
// builder) and a default-pool clone for drawing (rebuilt after every reset).
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

class CSceneMesh {
public:
    CSceneMesh();
    virtual ~CSceneMesh();

    // Loads, optimises in place, copies the materials and loads their textures.
    HRESULT LoadFromFile(IDirect3DDevice9* device, const char* fileName);
    // Clones the source into the default pool; E_FAIL without a source or when the clone fails.
    HRESULT RestoreDeviceResources(IDirect3DDevice9* device);
    HRESULT ReleaseVolatileResources();
    HRESULT DestroyDeviceResources();
    // The opaque pass draws subsets with diffuse alpha 1.0 and above, the
    // translucent pass every alpha other than exactly 1.0. Sets no render states.
    HRESULT DrawSubsets(IDirect3DDevice9* device, bool drawOpaque, bool drawTranslucent);
    ID3DXMesh* GetSourceMesh() { return sourceMesh; }

    ID3DXMesh* sourceMesh;
    ID3DXMesh* deviceMesh;
    DWORD materialCount;
    D3DMATERIAL9* materials;       // materialCount entries; the owner may change colours
    IDirect3DTexture9** textures;  // materialCount entries, null where there is no texture

private:
    void DrawSubset(IDirect3DDevice9* device, DWORD i);
};
